// Services of the engine and the game server to plugins.
#pragma once

#include "public/edict.h"
#include "public/mathlib.h"

class IRecipientFilter;
class bf_write;

class IVEngineServer
{
public:
	virtual ~IVEngineServer() {}
	// Precaches a model or sprite; returns its index (0 on failure).
	virtual int PrecacheModel(const char* s, bool preload = false) = 0;
	// Absolute path of the game (mod) directory, cut to maxlength - 1 characters.
	virtual void GetGameDir(char* szGetGameDir, int maxlength) = 0;
	// Seconds since the server started, monotonic.
	virtual float Time() = 0;
	// Entity index of the edict, -1 for null.
	virtual int IndexOfEdict(const edict_t* pEdict) = 0;
	// Edict at the index, or null when the index is outside the table.
	virtual edict_t* PEntityOfEntIndex(int iEntIndex) = 0;
	// One past the highest index in use.
	virtual int GetEntityCount() = 0;
	// User id of a player's edict, -1 when the edict is not a connected player.
	virtual int GetPlayerUserId(const edict_t* e) = 0;
	virtual const char* GetPlayerNetworkIDString(const edict_t* e) = 0;
	virtual bool IsDedicatedServer() = 0;
	// Prints the text on one client's console.
	virtual void ClientPrintf(edict_t* pEdict, const char* szMsg) = 0;
	// Queues a server console line (ending in a newline); it runs at the end of the frame.
	virtual void ServerCommand(const char* str) = 0;
	// Runs the queued server console lines now.
	virtual void ServerExecute() = 0;
	// Visibility cluster of the point, -1 outside the world.
	virtual int GetClusterForOrigin(const Vector& org) = 0;
	// Fills the cluster's visibility bit set; returns the bytes written.
	virtual int GetPVSForCluster(int cluster, int outputpvslength, unsigned char* outputpvs) = 0;
	virtual bool CheckOriginInPVS(const Vector& org, const unsigned char* checkpvs, int checkpvssize) = 0;
	// Starts a user message; null when the message type is unknown.
	virtual bf_write* UserMessageBegin(IRecipientFilter* filter, int msg_type) = 0;
	virtual void MessageEnd() = 0;
	virtual void SetFakeClientConVarValue(edict_t* pEntity, const char* cvar, const char* value) = 0;
};

class IServerPluginHelpers
{
public:
	virtual ~IServerPluginHelpers() {}
	// Runs the command line as if the client had typed it.
	virtual void ClientCommand(edict_t* pEntity, const char* cmd) = 0;
};

class IServerGameClients
{
public:
	virtual ~IServerGameClients() {}
	// Eye position of the player: feet + 64 standing, + 28 crouched.
	virtual void ClientEarPosition(edict_t* pEntity, Vector* pEarOrigin) = 0;
};

// Temporary effects seen by every client.
class IEffects
{
public:
	virtual ~IEffects() {}
	virtual void Beam(const Vector& Start, const Vector& End, int nModelIndex, int nHaloIndex, unsigned char frameStart,
	                  unsigned char frameRate, float flLife, unsigned char width, unsigned char endWidth,
	                  unsigned char fadeLength, unsigned char noise, unsigned char red, unsigned char green,
	                  unsigned char blue, unsigned char brightness, unsigned char speed) = 0;
};

// World drawing for debugging. Durations are in seconds.
class IVDebugOverlay
{
public:
	virtual ~IVDebugOverlay() {}
	virtual void AddBoxOverlay(const Vector& origin, const Vector& mins, const Vector& max, const QAngle& orientation,
	                           int r, int g, int b, int a, float duration) = 0;
	virtual void AddLineOverlay(const Vector& origin, const Vector& dest, int r, int g, int b, bool noDepthTest,
	                            float duration) = 0;
	// Pass outside text as the argument of "%s", never as the format.
	virtual void AddTextOverlay(const Vector& origin, float duration, const char* format, ...)
	    __attribute__((format(printf, 4, 5))) = 0;
	virtual void AddTextOverlay(const Vector& origin, int line_offset, float duration, const char* format, ...)
	    __attribute__((format(printf, 5, 6))) = 0;
};

#define INTERFACEVERSION_VENGINESERVER "VEngineServer021"
#define INTERFACEVERSION_ISERVERPLUGINHELPERS "ISERVERPLUGINHELPERS001"
#define INTERFACEVERSION_SERVERGAMECLIENTS "ServerGameClients004"
#define IEFFECTS_INTERFACE_VERSION "IEffects001"
#define VDEBUG_OVERLAY_INTERFACE_VERSION "VDebugOverlay003"
