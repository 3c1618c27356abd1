// The simulated dedicated server: hosts one plugin, runs a map tick by tick.
//
// Test use:
//   sim::CServerOptions opt; opt.sMapFile = sim::CServer::MapPath("flat_room"); opt.sGameDir = tmpdir;
//   sim::CServer server(opt);
//   server.LoadPlugin(CreateInterface);        // or LoadPluginFile("/path/tarvex.so")
//   server.Start();                            // LevelInit, map entities, ServerActivate
//   edict_t* pHuman = server.ConnectHuman("Alice", "STEAM_0:0:1");
//   server.RunTicks(10);
//   server.ClientCommand(pHuman, "tarvex waypoint create");
//   server.ClientOutput(pHuman); server.ConsoleText(); server.Drawing().All();
//   server.Shutdown();                         // LevelShutdown, Unload (also done by the destructor)
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/output.h"
#include "console/console.h"
#include "debug/drawing.h"
#include "entities/edicts.h"
#include "entities/trace.h"
#include "events/events.h"
#include "game/player.h"
#include "game/rules.h"
#include "world/map.h"

namespace sim
{

struct CServerOptions
{
	std::string sMapFile;            // JSON map; see sim/README.md
	std::string sGameDir = "hl2mp";  // made absolute against the working directory
	int iMaxPlayers = 32;            // 1..64
	float fTickRate = 66.67f;        // ticks per second
	unsigned iSeed = 1;              // game rules' random choices
	bool bDedicated = true;          // false for a listen server
	bool bEchoConsole = false;       // print the server console to stdout
	bool bEchoClients = false;       // print client console text as "[NAME] text"
	std::set<std::string> aWithheld; // interface names the factories refuse
};

class CServer
{
public:
	explicit CServer(const CServerOptions& options);
	~CServer();
	CServer(const CServer&) = delete;
	CServer& operator=(const CServer&) = delete;

	// Path of a map shipped in sim/maps ("flat_room" -> .../sim/maps/flat_room.json).
	static std::string MapPath(const std::string& sName);
	// The server that answers the interface factories (the last one constructed and alive).
	static CServer* Current();

	// Loads the map file given in the options; false with a console message when it is unusable.
	bool LoadMap();
	// Asks the factory for "ISERVERPLUGINCALLBACKS003" and calls Load. False (console message) on failure.
	// A plugin loaded while a level runs gets LevelInit and ServerActivate at once. A plugin whose Load
	// fails gets Unload at once. After a successful Load the C library's generator is seeded with the seed.
	bool LoadPlugin(CreateInterfaceFn pluginFactory);
	// Unload only, as the server's plugin_unload does: the level and its players stay. No-op without a plugin.
	void UnloadPlugin();
	// Loads again the library file or factory loaded last; false when there is none or a plugin is loaded.
	bool ReloadPlugin();
	// dlopen + dlsym("CreateInterface") + LoadPlugin.
	bool LoadPluginFile(const std::string& sPath);
	// Loads the map if needed and starts the level (LevelInit, map entities, ServerActivate).
	bool Start();
	// LevelShutdown, then Unload of the plugin. Safe to call twice.
	void Shutdown();
	// Ends the level and starts the map of that file (or name in the current map's folder or sim/maps).
	bool ChangeLevel(const std::string& sMap);

	// Runs whole ticks: plugin GameFrame, game simulation, queued server commands, event delivery.
	void RunTicks(int iTicks);
	void RunSeconds(float fSeconds);
	// The next tick takes this many extra seconds of engine time (a long frame).
	void InjectHitch(float fSeconds) { m_fPendingHitch += fSeconds; }

	// Humans. Null when the server is full or the plugin rejects the client (reason in the console).
	edict_t* ConnectHuman(const std::string& sName, const std::string& sNetworkId, int iTeam = 0);
	bool Disconnect(edict_t* pEdict, const std::string& sReason = "Disconnect by user.");
	// A bot as IBotManager::CreateBot makes it.
	edict_t* CreateBot(const std::string& sName);

	// Server console line(s), run now.
	void ServerCommand(const std::string& sLine) { m_cConsole.Execute(sLine); }
	// A client's console line: the plugin's ClientCommand, then the game's own commands.
	void ClientCommand(edict_t* pEdict, const std::string& sLine);

	const std::string& ConsoleText() const;
	void ClearConsoleText();
	std::string ClientOutput(edict_t* pEdict);
	void ClearClientOutput(edict_t* pEdict);

	// Player access for tests and scripts.
	CPlayer* Player(edict_t* pEdict);
	CPlayer* PlayerByName(const std::string& sName);
	CPlayer* PlayerByUserId(int iUserId);
	void Teleport(CPlayer& player, const Vector& vOrigin);
	void SetAngles(CPlayer& player, const QAngle& aAngles);
	// Humans: the command applied every tick until changed (bots use RunPlayerMove).
	void SetCommand(CPlayer& player, const CBotCmd& cmd);
	void WalkTo(CPlayer& player, const Vector& vTarget);

	// Map entities at run time (OnEdictAllocated / OnEdictFreed are called).
	edict_t* SpawnEntity(const CEntityDef& def);
	bool RemoveEntity(int iIndex);
	bool HideEntity(int iIndex, bool bHide);

	int Tick() const { return m_iTick; }
	float Time() const;
	float TickInterval() const { return m_fInterval; }
	bool QuitRequested() const { return m_bQuit; }
	bool LevelRunning() const { return m_bLevelRunning; }
	IServerPluginCallbacks* Plugin() { return m_pPlugin; }

	CMap& Map() { return m_cMap; }
	CEdicts& Edicts() { return m_cEdicts; }
	CEngineTrace& Trace() { return m_cTrace; }
	CGameEventManager& Events() { return m_cEvents; }
	CDrawingRecorder& Drawing() { return m_cDrawing; }
	CConsole& Console() { return m_cConsole; }
	CGameRules& Rules() { return *m_pRules; }
	const CServerOptions& Options() const { return m_cOptions; }

	// The two interface factories handed to the plugin's Load.
	static void* EngineFactory(const char* pName, int* pReturnCode);
	static void* GameServerFactory(const char* pName, int* pReturnCode);
	void* FindInterface(const char* pName, bool bEngine);

	// Interface implementations (public so the factory can hand them out).
	class CEngineServer;
	class CPluginHelpers;
	class CGameClients;
	class CPlayerInfoManager;
	class CBotManager;
	class CServerTools;

private:
	friend class CEngineServer;
	friend class CPluginHelpers;
	int FreePlayerSlot() const;
	void ActivatePlayer(CPlayer& player);
	void SpawnMapEntities();
	void RegisterBuiltins();
	void ExecuteGameClientCommand(CPlayer& player, const CCommand& args);
	void EndLevel();
	std::string ResolveMap(const std::string& sMap) const;
	void ClientPrint(CPlayer& player, const std::string& sText);

	CServerOptions m_cOptions;
	std::string m_sGameDir;
	CMap m_cMap;
	CEdicts m_cEdicts;
	CEngineTrace m_cTrace;
	CGameEventManager m_cEvents;
	CDrawingRecorder m_cDrawing;
	CConsole m_cConsole;
	// The game's fall damage: 0 (its default) a fixed 10 for every landing that hurts, 1 in proportion to the
	// speed, all of a player's health at the fatal speed.
	ConVar m_cFallDamage{"mp_falldamage", "0", FCVAR_NOTIFY, "Fall damage: 0 fixed 10, 1 by the landing speed"};
	std::unique_ptr<CGameRules> m_pRules;
	std::unique_ptr<CEngineServer> m_pEngine;
	std::unique_ptr<CPluginHelpers> m_pHelpers;
	std::unique_ptr<CGameClients> m_pGameClients;
	std::unique_ptr<CPlayerInfoManager> m_pInfoManager;
	std::unique_ptr<CBotManager> m_pBotManager;
	std::unique_ptr<CServerTools> m_pServerTools;

	IServerPluginCallbacks* m_pPlugin = nullptr;
	void* m_pLibrary = nullptr;
	CreateInterfaceFn m_pFactory = nullptr;
	std::string m_sLibraryPath;
	bool m_bPluginLoaded = false;
	bool m_bMapLoaded = false;
	bool m_bLevelRunning = false;
	bool m_bQuit = false;
	bool m_bShutDown = false;
	std::string m_sPendingLevel;

	int m_iTick = 0;
	float m_fInterval;
	double m_fHitchTotal = 0.0;
	float m_fPendingHitch = 0.0f;
	int m_iNextUserId = 1;
	int m_iClientCommandDepth = 0;
	std::vector<std::string> m_aModels;
};

} // namespace sim
