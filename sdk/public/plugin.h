// The server plugin callback interface, version 3.
#pragma once

#include "public/convar.h"
#include "public/edict.h"
#include "public/interface.h"

typedef enum
{
	PLUGIN_CONTINUE = 0, // let the game and other plugins handle it too
	PLUGIN_OVERRIDE,     // run the game's handling but use this result
	PLUGIN_STOP          // handled; nobody else sees it
} PLUGIN_RESULT;

typedef enum
{
	eQueryCvarValueStatus_ValueIntact = 0,
	eQueryCvarValueStatus_CvarNotFound = 1,
	eQueryCvarValueStatus_NotACvar = 2,
	eQueryCvarValueStatus_CvarProtected = 3
} EQueryCvarValueStatus;

typedef int QueryCvarCookie_t;
#define InvalidQueryCvarCookie -1

// Callbacks the engine makes into a plugin, in the order of the virtual table.
class IServerPluginCallbacks
{
public:
	// False makes the engine unload the plugin at once.
	virtual bool Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory) = 0;
	virtual void Unload() = 0;
	virtual void Pause() = 0;
	virtual void UnPause() = 0;
	virtual const char* GetPluginDescription() = 0;
	virtual void LevelInit(const char* pMapName) = 0;
	// The map's entities exist; clientMax is the number of player slots.
	virtual void ServerActivate(edict_t* pEdictList, int edictCount, int clientMax) = 0;
	// Once per server frame.
	virtual void GameFrame(bool simulating) = 0;
	virtual void LevelShutdown() = 0;
	virtual void ClientActive(edict_t* pEntity) = 0;
	virtual void ClientDisconnect(edict_t* pEntity) = 0;
	virtual void ClientPutInServer(edict_t* pEntity, const char* playername) = 0;
	virtual void SetCommandClient(int index) = 0;
	virtual void ClientSettingsChanged(edict_t* pEdict) = 0;
	// Set *bAllowConnect false and fill reject to refuse the client.
	virtual PLUGIN_RESULT ClientConnect(bool* bAllowConnect, edict_t* pEntity, const char* pszName,
	                                    const char* pszAddress, char* reject, int maxrejectlen) = 0;
	virtual PLUGIN_RESULT ClientCommand(edict_t* pEntity, const CCommand& args) = 0;
	virtual PLUGIN_RESULT NetworkIDValidated(const char* pszUserName, const char* pszNetworkID) = 0;
	virtual void OnQueryCvarValueFinished(QueryCvarCookie_t iCookie, edict_t* pPlayerEntity,
	                                      EQueryCvarValueStatus eStatus, const char* pCvarName,
	                                      const char* pCvarValue) = 0;
	virtual void OnEdictAllocated(edict_t* edict) = 0;
	virtual void OnEdictFreed(const edict_t* edict) = 0;
};

#define INTERFACEVERSION_ISERVERPLUGINCALLBACKS "ISERVERPLUGINCALLBACKS003"
