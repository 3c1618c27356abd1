#include "server_plugin.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "kest/file.h"
#include "kest/log.h"
#include "kest/text.h"

#include "clients.h"
#include "config.h"
#include "console_commands.h"
#include "logging.h"
#include "item.h"
#include "map_volumes.h"
#include "mod.h"
#include "players.h"
#include "source_engine.h"
#include "types.h"
#include "waypoint.h"
#include "waypoint_generator.h"
#include "waypoint_navigator.h"
#include "weapon.h"

namespace
{
CTarvexPlugin cPlugin;

// The folder of the plugin and the name of its configuration file.
const char* const szPluginFolderName = "tarvex";
const char* const szConfigurationName = "config.ini";
// Word of the root console command.
const char* const szRootCommand = "tarvex";
const char* const szDefaultModName = "HalfLife2Deathmatch";

const char PATH_SEPARATOR = kest::file::PATH_SEPARATOR;

// The text after the last separator of sPath (all of it without one), lower case, as an owning string.
kest::string LastComponentLowerCase(const kest::string& sPath)
{
    int iPos = sPath.rfind(PATH_SEPARATOR);
    kest::string sResult = iPos == kest::string::npos ? sPath.duplicate() : kest::string(sPath.c_str() + iPos + 1, true);
    kest::lower_case(sResult);
    return sResult;
}

// sPath without one trailing separator.
void DropTrailingSeparator(kest::string& sPath)
{
    if (!sPath.empty() && sPath[sPath.size() - 1] == PATH_SEPARATOR)
        sPath.erase(sPath.size() - 1);
}

// sFolder/name/config.ini as an owning string.
kest::string ConfigurationPathIn(const kest::string& sFolder)
{
    kest::string_buffer sPath;
    sPath.append(sFolder);
    sPath.append(PATH_SEPARATOR);
    sPath.append(szPluginFolderName);
    sPath.append(PATH_SEPARATOR);
    sPath.append(szConfigurationName);
    return kest::string(sPath.c_str(), sPath.size(), true);
}

// Folder part of a path (up to its last separator), as an owning string.
kest::string FolderOf(const kest::string& sPath)
{
    int iPos = sPath.rfind(PATH_SEPARATOR);
    if (iPos == kest::string::npos)
        return kest::string();
    return kest::string(sPath.c_str(), iPos, true);
}

} // namespace

CTarvexPlugin* CTarvexPlugin::instance = &cPlugin;
float CTarvexPlugin::fTime = 0.0f;
float CTarvexPlugin::fEngineTime = 0.0f;
kest::string CTarvexPlugin::m_sProcessPathOverride;

void* TarvexCreateInterface(const char* szName, int* pReturnCode)
{
    if (szName && std::strcmp(szName, INTERFACEVERSION_ISERVERPLUGINCALLBACKS) == 0)
    {
        if (pReturnCode)
            *pReturnCode = IFACE_OK;
        return static_cast<IServerPluginCallbacks*>(CTarvexPlugin::instance);
    }
    if (pReturnCode)
        *pReturnCode = IFACE_FAILED;
    return nullptr;
}

//------------------------------------------------------------------------------------------------------
kest::string CTarvexPlugin::GetProcessPath()
{
    if (!m_sProcessPathOverride.empty())
        return m_sProcessPathOverride.duplicate();
    char szPath[iBufferSize];
    ssize_t iLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (iLength <= 0)
        return kest::string();
    return kest::string(szPath, (int)iLength, true);
}

void CTarvexPlugin::SetProcessPathOverride(const char* szPath) { m_sProcessPathOverride.assign(szPath ? szPath : "", kest::string::npos, true); }

//------------------------------------------------------------------------------------------------------
bool CTarvexPlugin::GetInterfaces(CreateInterfaceFn pInterfaceFactory, CreateInterfaceFn pGameServerFactory)
{
    pEngineServer = nullptr;
    pPlayerInfoManager = nullptr;
    pServerPluginHelpers = nullptr;
    pEngineTrace = nullptr;
    pEffects = nullptr;
    pBotManager = nullptr;
    pVDebugOverlay = nullptr;
    pGameEventManager = nullptr;
    pServerGameClients = nullptr;
    pCvar = nullptr;
    pServerTools = nullptr;

// The versions come from the headers the plugin is built against: our declarations in the simulated
// build, the real SDK's in the server build (where IVEngineServer is "VEngineServer023").
#define TVX_GET_INTERFACE(factory, type, pointer, version, where)                                              \
    pointer = factory ? static_cast<type*>(factory(version, nullptr)) : nullptr;                               \
    if (pointer == nullptr)                                                                                    \
    {                                                                                                          \
        TVX_LOG(ELogLevelWarning, nullptr, "%s", "Cannot open " where "interface " version " " #type " " #pointer); \
        return false;                                                                                          \
    }

    TVX_GET_INTERFACE(pGameServerFactory, IPlayerInfoManager, pPlayerInfoManager, INTERFACEVERSION_PLAYERINFOMANAGER,
                      "game server ");
    TVX_GET_INTERFACE(pInterfaceFactory, IVEngineServer, pEngineServer, INTERFACEVERSION_VENGINESERVER, "");
    TVX_GET_INTERFACE(pInterfaceFactory, IServerPluginHelpers, pServerPluginHelpers,
                      INTERFACEVERSION_ISERVERPLUGINHELPERS, "");
    TVX_GET_INTERFACE(pInterfaceFactory, IEngineTrace, pEngineTrace, INTERFACEVERSION_ENGINETRACE_SERVER, "");
    TVX_GET_INTERFACE(pGameServerFactory, IEffects, pEffects, IEFFECTS_INTERFACE_VERSION, "game server ");
    TVX_GET_INTERFACE(pGameServerFactory, IBotManager, pBotManager, INTERFACEVERSION_PLAYERBOTMANAGER, "game server ");

    pVDebugOverlay = pInterfaceFactory
                         ? static_cast<IVDebugOverlay*>(pInterfaceFactory(VDEBUG_OVERLAY_INTERFACE_VERSION, nullptr))
                         : nullptr;
    if (pVDebugOverlay == nullptr)
        TVX_LOG(ELogLevelWarning, nullptr, "%s",
                "Cannot open interface " VDEBUG_OVERLAY_INTERFACE_VERSION " IVDebugOverlay pVDebugOverlay");

    TVX_GET_INTERFACE(pInterfaceFactory, IGameEventManager2, pGameEventManager, INTERFACEVERSION_GAMEEVENTSMANAGER2,
                      "");
    TVX_GET_INTERFACE(pGameServerFactory, IServerGameClients, pServerGameClients, INTERFACEVERSION_SERVERGAMECLIENTS,
                      "game server ");
    TVX_GET_INTERFACE(pInterfaceFactory, ICvar, pCvar, CVAR_INTERFACE_VERSION, "");
    TVX_GET_INTERFACE(pGameServerFactory, IServerTools, pServerTools, VSERVERTOOLS_INTERFACE_VERSION, "game server ");
#undef TVX_GET_INTERFACE
    return true;
}

bool CTarvexPlugin::SearchConfiguration(const kest::string& sStartFolder, kest::string& sLastPath)
{
    sLastPath = ConfigurationPathIn(sStartFolder);
    TVX_LOG(ELogLevelTrace, nullptr, "Looking for configuration file %s", sLastPath.c_str());
    if (kest::file::exists(sLastPath.c_str()))
    {
        TVX_LOG(ELogLevelTrace, nullptr, "  found.");
        return true;
    }
    int iPos = sStartFolder.rfind(PATH_SEPARATOR);
    if (iPos == kest::string::npos)
        return false;
    kest::string sParent(sStartFolder.c_str(), iPos, true);
    sLastPath = ConfigurationPathIn(sParent);
    TVX_LOG(ELogLevelTrace, nullptr, "Looking for configuration file %s", sLastPath.c_str());
    if (kest::file::exists(sLastPath.c_str()))
    {
        TVX_LOG(ELogLevelTrace, nullptr, "  found.");
        return true;
    }
    return false;
}

void CTarvexPlugin::UseDefaults(bool bWriteConfiguration)
{
    TVX_LOG(ELogLevelWarning, nullptr, "Using default mod HalfLife2Deathmatch without items/weapons.");
    CMod::sModName.assign(szDefaultModName);
    CMod::m_iModId = EModId_HL2DM;
    CLogger::iConsoleLevel = ELogLevelInfo;
    kest::log::iFileLevel = ELogLevelDebug;

    kest::string_buffer sLog;
    sLog.append(sPluginFolder);
    sLog.append(PATH_SEPARATOR);
    sLog.append("tarvex.log");
    kest::log::close_file();
    if (kest::log::open_file(sLog.c_str()))
        TVX_LOG(ELogLevelInfo, nullptr, "Log to file: %s.", sLog.c_str());
    else
        TVX_LOG(ELogLevelError, nullptr, "Can't open log file %s.", sLog.c_str());

    if (bWriteConfiguration)
    {
        kest::string_buffer sConfiguration;
        sConfiguration.append(sPluginFolder);
        sConfiguration.append(PATH_SEPARATOR);
        sConfiguration.append(szConfigurationName);
        CConfiguration::SetFileName(sConfiguration.c_str());
        CConfiguration::SetClientAccess(kest::string("STEAM_ID_LAN"), FCommandAccessAll);
    }
}

bool CTarvexPlugin::BuiltForThisServer(CreateInterfaceFn pInterfaceFactory)
{
#ifdef TARVEX_REAL_SDK
    (void)pInterfaceFactory;
    return true;
#else
    // A real engine's interfaces have other virtual tables than our declarations: calling one would land on
    // another function. Only the factory (a plain function) and Warning are safe to call before this check.
    if (pInterfaceFactory && pInterfaceFactory(TARVEX_SIM_INTERFACE_VERSION, nullptr))
        return true;
    Warning("[Tarvex] This tarvex.so was built for tarvex-sim and does not run on a game server; build it with "
            "-DTARVEX_SDK_DIR=<Source SDK 2013 checkout> for a game server. Not loaded.\n");
    return false;
#endif
}

//------------------------------------------------------------------------------------------------------
bool CTarvexPlugin::Load(CreateInterfaceFn pInterfaceFactory, CreateInterfaceFn pGameServerFactory)
{
    // 1. Logging defaults: every start-up message reaches the console until the configuration says otherwise.
    CLogger::pConsoleWriter = CUtil::ConsoleWriter;
    CLogger::iConsoleLevel = ELogLevelTrace;
    kest::log::set_prefix("[Tarvex] ");
    // The first frame after loading compares with an engine time of 0. The plugin's clock starts at 0, as
    // in a library loaded anew, whatever an earlier load in this process left.
    fEngineTime = 0.0f;
    fTime = 0.0f;
    // So do the settings that commands and the configuration change: what the configuration read below
    // does not set keeps its default, not the value an earlier load left.
    kest::log::iFileLevel = kest::log::iDefaultFileLevel;
    CWaypointNavigator::iPathDrawFlags = FPathDrawNone;
    CConfiguration::ResetSettings();

    // 2. Engine interfaces.
    if (!BuiltForThisServer(pInterfaceFactory))
        return false;
    if (!GetInterfaces(pInterfaceFactory, pGameServerFactory))
        return false;

    // 3. Mod folder: the last component of the game directory.
    szMainBuffer[0] = 0;
    pEngineServer->GetGameDir(szMainBuffer, iBufferSize);
    szMainBuffer[iBufferSize - 1] = 0;
    kest::string sGameDir(szMainBuffer, true);
    DropTrailingSeparator(sGameDir);
    sModFolder = LastComponentLowerCase(sGameDir);

    // 4. Configuration under the game directory's "addons" folder, then the game directory.
    kest::string_buffer sAddons;
    sAddons.append(sGameDir);
    sAddons.append(PATH_SEPARATOR);
    sAddons.append("addons");
    kest::string sConfigurationPath;
    bool bFound = SearchConfiguration(kest::string(sAddons.c_str(), sAddons.size(), true), sConfigurationPath);
    if (bFound)
        sPluginFolder = FolderOf(sConfigurationPath);

    // 5. Game folder: the folder of the server executable.
    kest::string sExecutable = GetProcessPath();
    DropTrailingSeparator(sExecutable);
    if (!kest::file::absolute(sExecutable.c_str()))
    {
        kest::string_buffer sFull;
        char szCwd[iBufferSize];
        if (getcwd(szCwd, sizeof(szCwd)) == nullptr)
            szCwd[0] = 0;
        sFull.append(szCwd);
        if (sFull.empty() || sFull[sFull.size() - 1] != PATH_SEPARATOR)
            sFull.append(PATH_SEPARATOR);
        sFull.append(sExecutable);
        sExecutable.assign(sFull.c_str(), sFull.size(), true);
    }
    kest::string sExecutableFolder = FolderOf(sExecutable);
    sGameFolder = LastComponentLowerCase(sExecutableFolder);

    // 6. Otherwise beside the executable; the plugin folder is then where the search ended, created if missing.
    if (!bFound)
    {
        bFound = SearchConfiguration(sExecutableFolder, sConfigurationPath);
        sPluginFolder = FolderOf(sConfigurationPath);
        kest::string_buffer sFolder;
        sFolder.append(sPluginFolder);
        sFolder.append(PATH_SEPARATOR);
        if (!kest::file::make_folders(sFolder.c_str()))
            TVX_LOG(ELogLevelError, nullptr, "Can't create folder %s.", sPluginFolder.c_str());
    }

    // 7, 8. Configuration, or the defaults.
    TModId iModId = EModId_Invalid;
    if (bFound)
    {
        CConfiguration::SetFileName(sConfigurationPath.c_str());
        iModId = CConfiguration::Load(sGameFolder, sModFolder);
        TVX_ASSERT(iModId != EModId_Invalid);
        // An unreadable file is left as it is: defaults, and the configuration points nowhere, so no later
        // save can write over it.
        if (iModId == EModId_Invalid)
        {
            CConfiguration::Clear();
            CConfiguration::SetFileName("");
            UseDefaults(false);
            iModId = CMod::m_iModId;
        }
    }
    else
    {
        TVX_LOG(ELogLevelWarning, nullptr, "Configuration file not founded.");
        UseDefaults(true);
        iModId = CMod::m_iModId;
    }

    // 9. The console command tree with its root "tarvex"; the root registers the engine command "tarvex".
    CMainCommand::instance.reset(new CMainCommand());
    // 10. The mod, which registers the game events.
    CMod::Load(iModId);

    // 11, 12.
    MathLib_Init(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
    std::srand((unsigned)std::time(nullptr));

    TVX_LOG(ELogLevelInfo, nullptr, "Tarvex loaded. Current mod: %s.",
            CMod::sModName.empty() ? "unknown" : CMod::sModName.c_str());
    return true;
}

void CTarvexPlugin::Unload()
{
    // Unloaded while a level runs: bots point at the weapons and items forgotten below, so the players go
    // first, and the map counts as stopped until the engine starts one again.
    bMapRunning = false;
    CWaypointGenerator::Stop();
    CPlayers::Clear();
    // The waypoints are read again when the next load joins the level. The grid's blocks are held through
    // plain pointers, which the library's unloading would lose.
    CWaypoints::Clear();
    CConfiguration::Save();
    CConfiguration::Clear();
    // What the configuration gave: read again at the next load.
    CWeapons::Clear();
    CItems::ClearItemClasses();
    // The root unregisters the engine command "tarvex".
    CMainCommand::instance.reset();
    if (pGameEventManager)
        pGameEventManager->RemoveListener(this);
    kest::log::close_file();
}

const char* CTarvexPlugin::GetPluginDescription() { return "Tarvex plugin v0.0.2 BUILD " __DATE__; }

void CTarvexPlugin::LevelInit(const char* szMapName)
{
    sMapName.assign(szMapName ? szMapName : "", kest::string::npos, true);
    CUtil::iBeamSprite = pEngineServer->PrecacheModel("sprites/lgtning.vmt");
    CWaypoints::Load();
}

void CTarvexPlugin::ServerActivate(edict_t*, int, int iClientMax)
{
    bMapRunning = true;
    CUtil::iPlayerSlots = iClientMax;
    CPlayers::Init(iClientMax);
    CItems::MapLoaded();
    CMapVolumes::MapLoaded();
    CMod::MapLoaded();
    // Loaded while the level runs, the plugin hears of no activation for those already in game.
    CPlayers::FindPlayersInGame();
    TVX_LOG(ELogLevelInfo, nullptr, "Level \"%s\" has been loaded.", sMapName.c_str());
}

void CTarvexPlugin::GameFrame(bool)
{
    CUtil::PrintMessagesInQueue();

    float fNow = pEngineServer->Time();
    float fFrameTime = fNow - fEngineTime;
    fEngineTime = fNow;
    // A hitch, a pause, the first frame, or a timer that went back moves the clock by 0.1 s only.
    if (fFrameTime > 1.0f || fFrameTime < 0.0f)
        fTime += 0.1f;
    else
        fTime += fFrameTime;

    if (!bMapRunning)
        return;
    CItems::Update();
    CWaypointGenerator::Think();
    CPlayers::PreThink();
    CItems::FrameEnded();
}

void CTarvexPlugin::LevelShutdown()
{
    bMapRunning = false;
    CWaypointGenerator::LevelShutdown();
    CPlayers::Clear();
    CWaypoints::Clear();
    CItems::MapUnloaded();
    CMapVolumes::MapUnloaded();
    CConfiguration::Save();
}

void CTarvexPlugin::ClientActive(edict_t* pEntity) { CPlayers::PlayerConnected(pEntity); }

void CTarvexPlugin::ClientDisconnect(edict_t* pEntity) { CPlayers::PlayerDisconnected(pEntity); }

PLUGIN_RESULT CTarvexPlugin::ClientCommand(edict_t* pEntity, const CCommand& args)
{
    TVX_ASSERT_EXIT(pEntity && !pEntity->IsFree(), return PLUGIN_CONTINUE);
    if (args.ArgC() == 0 || std::strcmp(args.Arg(0), szRootCommand) != 0)
        return PLUGIN_CONTINUE;

    int iIdx = pEngineServer->IndexOfEdict(pEntity) - 1;
    TVX_ASSERT_EXIT(iIdx >= 0, return PLUGIN_CONTINUE);
    CPlayer* pPlayer = CPlayers::Get(iIdx).get();
    TVX_ASSERT_EXIT(pPlayer && !pPlayer->IsBot(), return PLUGIN_CONTINUE);
    if (!CMainCommand::instance)
        return PLUGIN_CONTINUE;
    CCommandWords cWords(args);
    TCommandResult iResult = CMainCommand::instance->Execute(static_cast<CClient*>(pPlayer), cWords.Count(),
                                                             cWords.Words());

    const CClient* pClient = static_cast<CClient*>(pPlayer);
    switch (iResult)
    {
    case ECommandNoAccess:
        TVX_LOG(ELogLevelError, pClient, "Sorry, you don't have access to this command.");
        break;
    case ECommandUnknown:
        TVX_LOG(ELogLevelError, pClient, "Command not found.");
        break;
    case ECommandFailed:
        TVX_LOG(ELogLevelError, pClient, "Command error.");
        break;
    default:
        break;
    }
    return PLUGIN_STOP;
}

PLUGIN_RESULT CTarvexPlugin::NetworkIDValidated(const char* szUserName, const char* szNetworkId)
{
    if (szUserName == nullptr)
        szUserName = "";
    if (szNetworkId == nullptr)
        szNetworkId = "";
    TCommandAccessFlags iAccess = CConfiguration::GetClientAccess(kest::string(szNetworkId));
    CClient* pClient = CClient::NetworkIDValidated(szNetworkId, iAccess);
    TVX_LOG(ELogLevelInfo, nullptr, "User id validated %s (steam id %s), access: %s%s.", szUserName, szNetworkId,
            kest::flags_text(iAccess, aCommandAccessFlagNames, iCommandAccessFlagNamesCount).c_str(),
            pClient ? pClient->HostingNote() : "");
    return PLUGIN_CONTINUE;
}

void CTarvexPlugin::OnEdictAllocated(edict_t* pEdict)
{
    if (bMapRunning)
        CItems::Allocated(pEdict);
}

void CTarvexPlugin::OnEdictFreed(const edict_t* pEdict) { CItems::Freed(pEdict); }

void CTarvexPlugin::FireGameEvent(IGameEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    if (CPlayers::m_bClientDebuggingEvents)
    {
        const char* szName = pEvent->GetName();
        CPlayers::DebugEvent("Event: %s", szName ? szName : "");
    }
    CMod::ExecuteEvent(pEvent, CMod::iEventKindGameEvent);
}
