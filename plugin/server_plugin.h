#pragma once
// The plugin object: the engine's callbacks, start-up, the frame loop with the plugin clock, and the
// dispatch of the "tarvex" command typed by a client.
#include "engine_sdk.h"
#include "kest/string.h"

class CTarvexPlugin : public IServerPluginCallbacks, public IGameEventListener2
{
public:
    // The one plugin object (a static object built when the library is loaded).
    static CTarvexPlugin* instance;

    // Plugin clock in seconds: starts at 0, never reset, advanced by every GameFrame (by the frame time, or by
    // 0.1 s when the engine's timer jumped by more than 1 s). Every timer of the plugin compares with it.
    static float fTime;
    // Engine timer read by the previous GameFrame.
    static float fEngineTime;

    // Folder holding the server executable (last path component), lower case.
    kest::string sGameFolder;
    // Last path component of the engine's game directory, lower case.
    kest::string sModFolder;
    // Absolute folder of config.ini, the waypoints and the default log file; no trailing separator.
    kest::string sPluginFolder;
    // From ServerActivate to LevelShutdown.
    bool bMapRunning = false;
    // Current map, set by LevelInit.
    kest::string sMapName;

    // Full path of the server executable. Tests point it elsewhere with SetProcessPathOverride.
    static kest::string GetProcessPath();
    // Replaces the executable path GetProcessPath reports (null: the real one again). For tests.
    static void SetProcessPathOverride(const char* szPath);

    // IServerPluginCallbacks
    bool Load(CreateInterfaceFn pInterfaceFactory, CreateInterfaceFn pGameServerFactory) override;
    void Unload() override;
    void Pause() override {}
    void UnPause() override {}
    const char* GetPluginDescription() override;
    void LevelInit(const char* szMapName) override;
    void ServerActivate(edict_t* pEdictList, int iEdictCount, int iClientMax) override;
    void GameFrame(bool bSimulating) override;
    void LevelShutdown() override;
    void ClientActive(edict_t* pEntity) override;
    void ClientDisconnect(edict_t* pEntity) override;
    void ClientPutInServer(edict_t*, const char*) override {}
    void SetCommandClient(int) override {}
    void ClientSettingsChanged(edict_t*) override {}
    PLUGIN_RESULT ClientConnect(bool*, edict_t*, const char*, const char*, char*, int) override
    {
        return PLUGIN_CONTINUE;
    }
    PLUGIN_RESULT ClientCommand(edict_t* pEntity, const CCommand& args) override;
    PLUGIN_RESULT NetworkIDValidated(const char* szUserName, const char* szNetworkId) override;
    void OnQueryCvarValueFinished(QueryCvarCookie_t, edict_t*, EQueryCvarValueStatus, const char*,
                                  const char*) override
    {
    }
    void OnEdictAllocated(edict_t* pEdict) override;
    void OnEdictFreed(const edict_t* pEdict) override;

    // IGameEventListener2
    void FireGameEvent(IGameEvent* pEvent) override;

protected:
    // True when the library was built for the engine behind the factory. A build against our own engine
    // declarations runs only in the simulated server; elsewhere it refuses with a Warning line.
    static bool BuiltForThisServer(CreateInterfaceFn pInterfaceFactory);
    // Obtains the engine interfaces in start-up order; false (with the missing one's message) at the first
    // required interface that is absent.
    bool GetInterfaces(CreateInterfaceFn pInterfaceFactory, CreateInterfaceFn pGameServerFactory);
    // Looks for tarvex/config.ini in sStartFolder, then in its parent. sLastPath gets the last path tried.
    static bool SearchConfiguration(const kest::string& sStartFolder, kest::string& sLastPath);
    // Runs as Half-Life 2 Deathmatch without items or weapons; bWriteConfiguration creates config.ini
    // granting "STEAM_ID_LAN" every access flag.
    void UseDefaults(bool bWriteConfiguration);

    static kest::string m_sProcessPathOverride;
};

// The library's interface factory: the plugin object for "ISERVERPLUGINCALLBACKS003", null for any other
// name. *pReturnCode (when given) gets IFACE_OK or IFACE_FAILED. Exported as CreateInterface by tarvex.so;
// tests that link the plugin statically call it under this name.
void* TarvexCreateInterface(const char* szName, int* pReturnCode);
