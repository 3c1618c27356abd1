// A tiny plugin that records every callback, for tests of the simulated server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine_sdk.h"
#include "host/server.h"

namespace simtest
{

class CFakePlugin : public IServerPluginCallbacks, public IGameEventListener2
{
public:
	static CFakePlugin& Get();
	static void* Factory(const char* pName, int* pReturnCode);

	void Reset();
	bool Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory) override;
	void Unload() override { Log("Unload"); }
	void Pause() override {}
	void UnPause() override {}
	const char* GetPluginDescription() override { return "fake"; }
	void LevelInit(const char* pMapName) override { Log(std::string("LevelInit ") + pMapName); }
	void ServerActivate(edict_t*, int, int clientMax) override { Log("ServerActivate " + std::to_string(clientMax)); }
	void GameFrame(bool) override;
	void LevelShutdown() override { Log("LevelShutdown"); }
	void ClientActive(edict_t* e) override { Log("ClientActive " + std::to_string(m_pEngine->IndexOfEdict(e))); }
	void ClientDisconnect(edict_t* e) override { Log("ClientDisconnect " + std::to_string(m_pEngine->IndexOfEdict(e))); }
	void ClientPutInServer(edict_t*, const char* name) override { Log(std::string("ClientPutInServer ") + name); }
	void SetCommandClient(int) override {}
	void ClientSettingsChanged(edict_t*) override {}
	PLUGIN_RESULT ClientConnect(bool* bAllow, edict_t*, const char* pszName, const char*, char* reject,
	                            int maxrejectlen) override;
	PLUGIN_RESULT ClientCommand(edict_t*, const CCommand& args) override;
	PLUGIN_RESULT NetworkIDValidated(const char* name, const char* id) override
	{
		Log(std::string("NetworkIDValidated ") + name + " " + id);
		return PLUGIN_CONTINUE;
	}
	void OnQueryCvarValueFinished(QueryCvarCookie_t, edict_t*, EQueryCvarValueStatus, const char*, const char*) override {}
	void OnEdictAllocated(edict_t* e) override { Log("OnEdictAllocated " + std::to_string(m_pEngine->IndexOfEdict(e))); }
	void OnEdictFreed(const edict_t* e) override { Log("OnEdictFreed " + std::to_string(m_pEngine->IndexOfEdict(e))); }
	void FireGameEvent(IGameEvent* event) override;

	// Entries that start with the prefix, in order.
	std::vector<std::string> Filter(const std::string& sPrefix) const;

	std::vector<std::string> m_aLog;
	bool m_bLogFrames = false;
	bool m_bRejectNext = false;
	std::string m_sFrameCommand; // ServerCommand issued in the next GameFrame
	IVEngineServer* m_pEngine = nullptr;
	ICvar* m_pCvar = nullptr;
	IGameEventManager2* m_pEvents = nullptr;
	IBotManager* m_pBots = nullptr;
	std::vector<std::string> m_aMissing;

private:
	void Log(const std::string& s) { m_aLog.push_back(s); }
};

// A fresh temporary folder for one test, removed with all it holds when the test program ends.
std::string TempDir();
// A running server of the map file with that many slots in a fresh folder, hosting the fake plugin (reset
// first). Null, with a test failure, when it does not start.
std::unique_ptr<sim::CServer> StartServer(const std::string& sMapFile, int iMaxPlayers);
// A running flat_room server of four slots in a fresh folder, hosting the fake plugin (reset first).
// Null, with a test failure, when it does not start.
std::unique_ptr<sim::CServer> StartFlatRoom();
// Writes a map JSON text into a temporary file and returns its path.
std::string WriteMap(const std::string& sJson);

} // namespace simtest
