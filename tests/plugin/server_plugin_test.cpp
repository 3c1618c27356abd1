// The plugin object on the simulated server: start-up, configuration search, clock, client commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kest/log.h"

#include "bot.h"
#include "config.h"
#include "console_commands.h"
#include "host/server.h"
#include "mod.h"
#include "server_plugin.h"
#include "weapon.h"
#include "item.h"
#include "source_engine.h"
#include "test_support.h"
#include "waypoint.h"
#include "waypoint_navigator.h"

namespace
{
// Runs the plugin inside an in-process simulated server and judges it by its console text, the
// files it writes and its static state. The fixture gives a test its own temporary folder tree and
// holds one server in it. A test builds the server, normally loads the plugin through its factory,
// starts a level where it needs one, runs ticks and compares. The plugin's clock, settings, player
// registry and waypoints are static and can outlive a server, so several tests set or clear them
// first. Console text piles up until it is cleared, so an expected count depends on where the last
// clearing stands.
std::string ReadFile(const std::string& sPath)
{
    // A file that can't be opened gives an empty string rather than an error, so a search for text
    // expected in it fails at the caller's check.
    std::ifstream cFile(sPath);
    std::stringstream cText;
    cText << cFile.rdbuf();
    return cText.str();
}

void WriteFile(const std::string& sPath, const std::string& sText)
{
    // Tests write into folders that don't exist yet, such as addons/tarvex, so the parents are
    // made first. Folders already there are left as they are, and an existing file is overwritten
    // whole.
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
    std::ofstream cFile(sPath);
    cFile << sText;
}

// Number of times sNeedle occurs in sText.
int Count(const std::string& sText, const std::string& sNeedle)
{
    // The search goes on one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa". The needles must not be empty, since an empty one matches at
    // each position.
    int n = 0;
    for (size_t i = sText.find(sNeedle); i != std::string::npos; i = sText.find(sNeedle, i + 1))
        ++n;
    return n;
}

// Grants STEAM_0:0:7 the waypoint and bot flags but not config. The defaults the plugin writes
// name STEAM_ID_LAN with all three, so a check of these flags tells whether this text or the
// defaults were loaded. It is also compared byte for byte with the file after a load.
const char* const szConfiguration = "[General]\n"
                                    "names = Alpha, Beta\n"
                                    "\n"
                                    "[User access]\n"
                                    "STEAM_0:0:7 = waypoint bot\n";

// A temporary server layout: ROOT/srcds/srcds_linux (the executable) and ROOT/srcds/hl2mp (the game).
class PluginTest : public ::testing::Test
{
protected:
    // Makes the game folder alone. None of the searched plugin folders exists at first, so a test
    // that writes no configuration gets the plugin's defaults. A failed assertion here keeps the
    // test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_cRoot.Created());
        m_sRoot = m_cRoot.Path();
        m_sGameDir = m_sRoot + "/srcds/hl2mp";
        std::filesystem::create_directories(m_sGameDir);
    }

    // The server goes while the temporary tree still exists, so whatever its shutdown does to
    // files still finds the folders in place.
    void TearDown() override { m_pServer.reset(); }

    // Builds a server on flat_room but neither loads the plugin nor starts the level, so a test
    // can choose the order. aWithheld names interfaces the server will not hand out. The returned
    // reference dies with the next reset of m_pServer.
    sim::CServer& MakeServer(const std::set<std::string>& aWithheld = {}, float fTickRate = 66.67f)
    {
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath("flat_room");
        cOptions.sGameDir = m_sGameDir;
        cOptions.aWithheld = aWithheld;
        cOptions.fTickRate = fTickRate;
        // The new server is constructed before reset destroys the old one. Tests that make several
        // servers therefore call m_pServer.reset() first, so that two never exist at once.
        m_pServer.reset(new sim::CServer(cOptions));
        // Whatever construction printed is dropped, so that counts in the tests start with the
        // plugin's own lines.
        m_pServer->ClearConsoleText();
        return *m_pServer;
    }

    // A dm_arena server with its shipped waypoints and this configuration, the plugin loaded and started.
    sim::CServer& StartArena(const std::string& sConfig)
    {
        // The configuration goes to the first folder searched. That folder becomes the plugin
        // folder, and the waypoints are then looked for below it, which is why the .way file is
        // copied there.
        WriteFile(m_sGameDir + "/addons/tarvex/config.ini", sConfig);
        std::filesystem::create_directories(m_sGameDir + "/addons/tarvex/waypoints");
        // copy_file throws when the target exists, so this helper can run once in a test's folder
        // tree.
        std::filesystem::copy_file(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way",
                                   m_sGameDir + "/addons/tarvex/waypoints/dm_arena.way");
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath("dm_arena");
        cOptions.sGameDir = m_sGameDir;
        m_pServer.reset(new sim::CServer(cOptions));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference. Callers check HasFailure() afterwards to stop when the load or the start
        // failed.
        EXPECT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        EXPECT_TRUE(m_pServer->Start());
        return *m_pServer;
    }

    // The four folders searched for tarvex/config.ini, in search order.
    std::vector<std::string> SearchFolders() const
    {
        // The first two lie in the game folder, the third beside the executable, the fourth one
        // level above it. The fourth is also where the defaults are written when none of them
        // holds a file.
        return {m_sGameDir + "/addons/tarvex", m_sGameDir + "/tarvex", m_sRoot + "/srcds/tarvex", m_sRoot + "/tarvex"};
    }

    // Gives null for an empty slot and for a bot. The cast to CClient is valid because IsBot() was
    // ruled out first.
    static CClient* ClientOfEdict(edict_t* pEdict)
    {
        CPlayer* p = CPlayers::Get(CPlayers::GetIndex(pEdict)).get();
        return p && !p->IsBot() ? static_cast<CClient*>(p) : nullptr;
    }

    // Declared before m_pServer: members are destroyed in reverse order, so the folder tree
    // outlives the server even without TearDown.
    CTempServerRoot m_cRoot{"tarvex_plugin"};
    std::string m_sRoot;
    std::string m_sGameDir;
    // Owns the one server of the test. References from MakeServer and StartArena point into it and
    // are invalid after a reset.
    std::unique_ptr<sim::CServer> m_pServer;
};

//------------------------------------------------------------------------------------------------------
TEST(PluginFactory, AnswersOnlyThePluginInterface)
{
    // Starts as neither result code, so a factory that forgets to write it is noticed.
    int iCode = -1;
    void* pPlugin = TarvexCreateInterface("ISERVERPLUGINCALLBACKS003", &iCode);
    // The factory returns a void pointer, which must be the address of the IServerPluginCallbacks
    // part of the object. The cast matters because the plugin is also used as an event listener,
    // and with several bases the addresses of the parts can differ.
    EXPECT_EQ(static_cast<IServerPluginCallbacks*>(CTarvexPlugin::instance), pPlugin);
    EXPECT_EQ(IFACE_OK, iCode);
    EXPECT_EQ(nullptr, TarvexCreateInterface("ISERVERPLUGINCALLBACKS002", &iCode));
    EXPECT_EQ(IFACE_FAILED, iCode);
    // Both arguments may be null: no name means no interface, and the missing result pointer must
    // not be written through.
    EXPECT_EQ(nullptr, TarvexCreateInterface(nullptr, nullptr));
    // A position of 0 makes this a prefix check. The text after "BUILD " is left open, since it
    // changes with the build.
    EXPECT_EQ(0, std::string(CTarvexPlugin::instance->GetPluginDescription()).find("Tarvex plugin v0.0.2 BUILD "));
}

TEST_F(PluginTest, ConfigurationSearchFindsEachOfTheFourFolders)
{
    // One round per folder, with the file in that folder alone. With iFound = 2, the lines for
    // folders 0, 1 and 2 must appear in that order and the line for folder 3 must be absent.
    const std::vector<std::string> aFolders = SearchFolders();
    for (size_t iFound = 0; iFound < aFolders.size(); ++iFound)
    {
        SCOPED_TRACE(aFolders[iFound]);
        // Takes the error of the removals, so that a folder that can't be removed doesn't throw
        // out of the test.
        std::error_code ec;
        for (const std::string& sFolder : aFolders)
            std::filesystem::remove_all(sFolder, ec);
        // Written after all four folders were removed. A file left by an earlier round in an
        // earlier folder would end the search too soon.
        WriteFile(aFolders[iFound] + "/config.ini", szConfiguration);

        sim::CServer& cServer = MakeServer();
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
        // Copied before anything else runs, so the positions compared below belong to the load
        // alone.
        const std::string sConsole = cServer.ConsoleText();
        // Every folder up to the one holding the file was tried, in order, and no later one.
        size_t iPos = 0;
        // iPos keeps where the last expected line began. A later folder's line must not begin
        // before it, which checks the order and not just the presence.
        for (size_t i = 0; i < aFolders.size(); ++i)
        {
            std::string sLine = "[Tarvex] Looking for configuration file " + aFolders[i] + "/config.ini\n";
            size_t iAt = sConsole.find(sLine);
            if (i <= iFound)
            {
                ASSERT_NE(std::string::npos, iAt) << sLine;
                EXPECT_GE(iAt, iPos);
                iPos = iAt;
            }
            else
                EXPECT_EQ(std::string::npos, iAt) << sLine;
        }
        // One "found" for up to four lookups: the search ends at its first hit.
        EXPECT_EQ(1, Count(sConsole, "[Tarvex]   found.\n"));
        EXPECT_EQ(0, Count(sConsole, "Configuration file not founded."));
        EXPECT_EQ(aFolders[iFound], CTarvexPlugin::instance->sPluginFolder.c_str());
        EXPECT_EQ("srcds", std::string(CTarvexPlugin::instance->sGameFolder.c_str()));
        EXPECT_EQ("hl2mp", std::string(CTarvexPlugin::instance->sModFolder.c_str()));
        // The file found is used as it is.
        EXPECT_EQ(szConfiguration, ReadFile(aFolders[iFound] + "/config.ini"));
        // The defaults don't name this id, so these flags prove that the file's contents were read
        // and not merely its place found.
        EXPECT_EQ(FCommandAccessWaypoint | FCommandAccessBot, CConfiguration::GetClientAccess(kest::string("STEAM_0:0:7")));
        // Destroys this round's server before the next round removes its folders and builds
        // another.
        m_pServer.reset();
    }
}

TEST_F(PluginTest, NoConfigurationWritesDefaults)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConsole = cServer.ConsoleText();
    // All four folders were tried before the search gave up.
    EXPECT_EQ(4, Count(sConsole, "Looking for configuration file "));
    EXPECT_NE(std::string::npos, sConsole.find("[Tarvex] Configuration file not founded.\n"
                                               "[Tarvex] Using default mod HalfLife2Deathmatch without items/weapons.\n"));
    EXPECT_NE(std::string::npos, sConsole.find("[Tarvex] Tarvex loaded. Current mod: HalfLife2Deathmatch.\n"));

    // With nothing found, the last searched folder becomes the plugin folder and is created,
    // outside the game folder.
    const std::string sFolder = m_sRoot + "/tarvex";
    EXPECT_EQ(sFolder, CTarvexPlugin::instance->sPluginFolder.c_str());
    EXPECT_EQ(EModId_HL2DM, CMod::m_iModId);
    // The two log levels have separate defaults: the file gets debug lines that the console leaves
    // out.
    EXPECT_EQ(ELogLevelInfo, CLogger::iConsoleLevel);
    EXPECT_EQ(ELogLevelDebug, kest::log::iFileLevel);
    const std::string sConfigurationText = ReadFile(sFolder + "/config.ini");
    EXPECT_NE(std::string::npos, sConfigurationText.find("[User access]"));
    EXPECT_NE(std::string::npos, sConfigurationText.find("STEAM_ID_LAN = waypoint bot config"));
    EXPECT_NE(std::string::npos, sConsole.find("[Tarvex] Log to file: " + sFolder + "/tarvex.log.\n"));

    // Later lines reach the log file.
    cServer.Start();
    // The log is read after the shutdown, so it covers the whole level from start to end.
    cServer.Shutdown();
    EXPECT_NE(std::string::npos, ReadFile(sFolder + "/tarvex.log").find("has been loaded."));
    // Nothing was written into the game folder.
    EXPECT_FALSE(std::filesystem::exists(m_sGameDir + "/tarvex"));
    EXPECT_FALSE(std::filesystem::exists(m_sGameDir + "/addons"));
}

TEST_F(PluginTest, RelativeExecutablePathStartsAtTheWorkingFolder)
{
    // The working folder belongs to the whole process, so it is remembered here and put back
    // below. Otherwise later tests would run in a folder that gets deleted.
    char szCwd[4096];
    ASSERT_NE(nullptr, getcwd(szCwd, sizeof(szCwd)));
    ASSERT_EQ(0, chdir(m_sRoot.c_str()));
    // Relative to the working folder set just above. The plugin must turn it into an absolute path
    // before it takes the parent folders from it.
    CTarvexPlugin::SetProcessPathOverride("srcds/srcds_linux");
    sim::CServer& cServer = MakeServer();
    // The result is kept and not asserted yet. An ASSERT here would leave the test before the
    // working folder is restored.
    const bool bLoaded = cServer.LoadPlugin(TarvexCreateInterface);
    EXPECT_EQ(0, chdir(szCwd));
    ASSERT_TRUE(bLoaded);
    // The working folder comes back from the system with symbolic links resolved, so the expected
    // paths are resolved the same way. Without this the test would fail where the temporary folder
    // is reached through a link.
    const std::string sRoot = std::filesystem::canonical(m_sRoot).string();
    EXPECT_NE(std::string::npos,
              cServer.ConsoleText().find("Looking for configuration file " + sRoot + "/srcds/tarvex/config.ini\n"));
    EXPECT_EQ("srcds", std::string(CTarvexPlugin::instance->sGameFolder.c_str()));
    EXPECT_EQ(sRoot + "/tarvex", CTarvexPlugin::instance->sPluginFolder.c_str());
    EXPECT_TRUE(std::filesystem::exists(m_sRoot + "/tarvex/config.ini"));
}

TEST_F(PluginTest, UnreadableConfigurationIsNotReplaced)
{
    // A folder where the file should be: found, but it can't be read.
    const std::string sPath = m_sGameDir + "/tarvex/config.ini";
    // Creates config.ini itself as a folder. It satisfies an existence check, which ends the
    // search, but can't be read as a file.
    std::filesystem::create_directories(sPath);
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConsole = cServer.ConsoleText();
    // The unreadable file is reported by this assertion, and the load then goes on with the
    // default mod instead of failing.
    EXPECT_NE(std::string::npos, sConsole.find("Assert failed: (iModId != EModId_Invalid)"));
    EXPECT_NE(std::string::npos, sConsole.find("Using default mod HalfLife2Deathmatch without items/weapons."));
    EXPECT_EQ(EModId_HL2DM, CMod::m_iModId);
    // The plugin folder stays where the entry was found. It doesn't move to the folder used when
    // nothing is found at all.
    EXPECT_EQ(m_sGameDir + "/tarvex", CTarvexPlugin::instance->sPluginFolder.c_str());

    // Neither the load nor a later access change writes a configuration anywhere.
    CConfiguration::SetClientAccess(kest::string("STEAM_0:0:9"), FCommandAccessAll);
    // A pending change would be written by the end of the run at the latest, so the folders are
    // checked after the shutdown.
    cServer.Shutdown();
    EXPECT_TRUE(std::filesystem::is_directory(sPath));
    // Tests for a regular file, because the folder named config.ini still exists in one of these
    // places and would pass a plain existence check.
    for (const std::string& sFolder : SearchFolders())
        EXPECT_FALSE(std::filesystem::is_regular_file(sFolder + "/config.ini")) << sFolder;
}

TEST_F(PluginTest, PluginFolderThatCannotBeMadeIsReportedAndLoadGoesOn)
{
    // A file where the plugin folder would go: neither the folder, the log nor the configuration can be made.
    WriteFile(m_sRoot + "/tarvex", "not a folder");
    // The search for ROOT/tarvex/config.ini goes through a path that is a file, so it finds
    // nothing and the plugin falls back to its defaults in that same folder.
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConsole = cServer.ConsoleText();
    // The log and the configuration fail separately and each failure is named, while the load
    // itself still succeeds.
    EXPECT_NE(std::string::npos, sConsole.find("Can't open log file " + m_sRoot + "/tarvex/tarvex.log.")) << sConsole;
    EXPECT_NE(std::string::npos, sConsole.find("Error writing configuration file " + m_sRoot + "/tarvex/config.ini."))
        << sConsole;
    EXPECT_NE(std::string::npos, sConsole.find("Tarvex loaded. Current mod: HalfLife2Deathmatch."));
    EXPECT_EQ(EModId_HL2DM, CMod::m_iModId);
    // The server runs with the defaults held in memory.
    ASSERT_TRUE(cServer.Start());
    // STEAM_ID_LAN is the id the default configuration names, so this client matches an entry that
    // exists in memory alone.
    ASSERT_NE(nullptr, cServer.ConnectHuman("Alice", "STEAM_ID_LAN"));
    cServer.ServerCommand("tarvex bot add");
    EXPECT_EQ(1, CPlayers::GetBotsCount());
    cServer.RunSeconds(1.0f);
    cServer.Shutdown();
    // The blocking file keeps its contents, and no other folder is used in its place.
    EXPECT_EQ("not a folder", ReadFile(m_sRoot + "/tarvex"));
    EXPECT_FALSE(std::filesystem::exists(m_sGameDir + "/tarvex"));
}

//------------------------------------------------------------------------------------------------------
struct CInterfaceCase
{
    // Version string to withhold from the plugin. It must match the string the plugin asks for
    // exactly, or nothing is withheld and the load succeeds.
    const char* szName;
    // The expected console line without its "[Tarvex] " prefix and line end. It is compared whole,
    // so a change to the wording or to a variable name in the message must be repeated here.
    const char* szMessage;
};

TEST_F(PluginTest, EveryMissingInterfaceStopsTheLoad)
{
    // The messages differ in "interface" and "game server interface", so the text also pins which
    // kind of interface the plugin says it could not open.
    const CInterfaceCase aCases[] = {
        {"PlayerInfoManager002", "Cannot open game server interface PlayerInfoManager002 IPlayerInfoManager pPlayerInfoManager"},
        {"VEngineServer021", "Cannot open interface VEngineServer021 IVEngineServer pEngineServer"},
        {"ISERVERPLUGINHELPERS001", "Cannot open interface ISERVERPLUGINHELPERS001 IServerPluginHelpers pServerPluginHelpers"},
        {"EngineTraceServer003", "Cannot open interface EngineTraceServer003 IEngineTrace pEngineTrace"},
        {"IEffects001", "Cannot open game server interface IEffects001 IEffects pEffects"},
        {"BotManager001", "Cannot open game server interface BotManager001 IBotManager pBotManager"},
        {"GAMEEVENTSMANAGER002", "Cannot open interface GAMEEVENTSMANAGER002 IGameEventManager2 pGameEventManager"},
        {"ServerGameClients004", "Cannot open game server interface ServerGameClients004 IServerGameClients pServerGameClients"},
        {"VEngineCvar004", "Cannot open interface VEngineCvar004 ICvar pCvar"},
        {"VSERVERTOOLS003", "Cannot open game server interface VSERVERTOOLS003 IServerTools pServerTools"},
    };
    for (const CInterfaceCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Withholds a single interface and leaves the rest available, so a failure can be blamed
        // on that one.
        sim::CServer& cServer = MakeServer({c.szName});
        EXPECT_FALSE(cServer.LoadPlugin(TarvexCreateInterface));
        const std::string sConsole = cServer.ConsoleText();
        EXPECT_EQ(1, Count(sConsole, std::string("[Tarvex] ") + c.szMessage + "\n"));
        // Exactly one such line in all: the load stops at the first missing interface and doesn't
        // go on to report others.
        EXPECT_EQ(1, Count(sConsole, "[Tarvex] Cannot open "));
        // Nothing else was started: no configuration search, nothing written.
        EXPECT_EQ(0, Count(sConsole, "Looking for configuration file"));
        EXPECT_EQ(0, Count(sConsole, "Tarvex loaded."));
        EXPECT_FALSE(std::filesystem::exists(m_sRoot + "/tarvex"));
        m_pServer.reset();
    }
}

// A real game server's engine does not answer the simulated server's own interface: the library built
// against our declarations must not call into it.
TEST_F(PluginTest, SimulatedBuildRefusesAnEngineThatIsNotTheSimulatedServer)
{
    // The ordinary interfaces are all still offered. The refusal thus rests on the simulator's own
    // interface alone and not on a missing engine service.
    sim::CServer& cServer = MakeServer({TARVEX_SIM_INTERFACE_VERSION});
    EXPECT_FALSE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConsole = cServer.ConsoleText();
    // The whole message is compared, because it tells an admin how to get a library that does run.
    EXPECT_EQ(1, Count(sConsole, "[Tarvex] This tarvex.so was built for tarvex-sim and does not run on a game "
                                 "server; build it with -DTARVEX_SDK_DIR=<Source SDK 2013 checkout> for a game "
                                 "server. Not loaded.\n"));
    // Nothing else was asked for or started.
    EXPECT_EQ(0, Count(sConsole, "Cannot open "));
    EXPECT_EQ(0, Count(sConsole, "Looking for configuration file"));
    EXPECT_FALSE(std::filesystem::exists(m_sRoot + "/tarvex"));
}

TEST_F(PluginTest, MissingDebugOverlayOnlyWarns)
{
    // Unlike the interfaces in the table above, this one is optional: its absence is reported in
    // the same form, but the load goes on.
    sim::CServer& cServer = MakeServer({"VDebugOverlay003"});
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConsole = cServer.ConsoleText();
    EXPECT_EQ(1, Count(sConsole, "[Tarvex] Cannot open interface VDebugOverlay003 IVDebugOverlay pVDebugOverlay\n"));
    EXPECT_EQ(1, Count(sConsole, "Tarvex loaded."));
    // The pointer stays null for the whole run, so code that draws through it has to check it
    // first. pCvar stands for the interfaces that were obtained as usual.
    EXPECT_EQ(nullptr, pVDebugOverlay);
    EXPECT_NE(nullptr, pCvar);
}

TEST_F(PluginTest, UnloadSavesChangesAndStopsEverything)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    const std::string sConfiguration = m_sRoot + "/tarvex/config.ini";
    // These four checks make sure that the file, the command, the listener and the log exist now.
    // Without them the checks for their absence after the unload would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(sConfiguration));
    ASSERT_NE(nullptr, pCvar->FindCommandBase("tarvex"));
    ASSERT_TRUE(pGameEventManager->FindListener(CTarvexPlugin::instance, "player_spawn"));
    ASSERT_TRUE(kest::log::is_file_open());

    // A change that was not written yet is saved by the unload.
    std::filesystem::remove(sConfiguration);
    // With the file deleted and the flag set, a file found afterwards can only come from the save
    // in Unload().
    CConfiguration::bModified = true;
    // The defaults come without items, so one class is added by hand to give the unload something
    // to clear.
    CItems::AddItemClass(EEntityTypeHealth, kest::string("item_healthkit"), 0, 0);
    CTarvexPlugin::instance->Unload();
    // The item classes and weapons of the configuration are gone with it.
    EXPECT_EQ(0, CItems::GetItemClassCount(EEntityTypeHealth));
    EXPECT_EQ(0, CWeapons::Size());
    // The file names STEAM_ID_LAN although memory no longer does, as checked below. Unload must
    // therefore save before it clears the configuration, or it would write out an empty access
    // list.
    EXPECT_NE(std::string::npos, ReadFile(sConfiguration).find("STEAM_ID_LAN = waypoint bot config"));
    EXPECT_FALSE(CConfiguration::bModified);
    // The configuration in memory, the command tree, the listener and the log file are gone.
    EXPECT_EQ(FCommandAccessNone, CConfiguration::GetClientAccess(kest::string("STEAM_ID_LAN")));
    // The command object and its registration with the engine are separate. A registration that
    // outlived the object would leave the engine with a dangling command.
    EXPECT_EQ(nullptr, CMainCommand::instance.get());
    EXPECT_EQ(nullptr, pCvar->FindCommandBase("tarvex"));
    EXPECT_FALSE(pGameEventManager->FindListener(CTarvexPlugin::instance, "player_spawn"));
    EXPECT_FALSE(kest::log::is_file_open());
}

//------------------------------------------------------------------------------------------------------
TEST_F(PluginTest, FirstFrameAfterLoadMovesClockByATenth)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.Start());
    cServer.RunSeconds(2.0f); // the engine's timer already reads more than a second
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    // Set by hand so that the next check sees the first frame's step alone.
    CTarvexPlugin::fTime = 0.0f;
    cServer.RunTicks(1);
    // A gap of more than one second in the engine's timer is not added as it is but counts as 0.1
    // s.
    EXPECT_FLOAT_EQ(0.1f, CTarvexPlugin::fTime);
    EXPECT_FLOAT_EQ(cServer.Time(), CTarvexPlugin::fEngineTime);
    cServer.RunTicks(1);
    // The second frame is an ordinary one and adds the tick itself: about 0.1 + 0.015 = 0.115 at
    // the default tick rate.
    EXPECT_NEAR(0.1f + cServer.TickInterval(), CTarvexPlugin::fTime, 1e-5f);
}

TEST_F(PluginTest, ClockOneSecondRule)
{
    // At one tick per second a frame lands exactly on the limit, and 1.0 has an exact float value,
    // so the first comparison can be an exact one.
    sim::CServer& cServer = MakeServer({}, 1.0f);
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    // The first frame only brings the stored engine time up to date. The steps measured below then
    // start from a known point.
    cServer.RunTicks(1);

    CTarvexPlugin::fTime = 0.0f;
    cServer.RunTicks(1); // exactly 1.0 s: added as it is
    // The limit itself still counts as a normal frame. Only a longer one is shortened.
    EXPECT_EQ(1.0f, CTarvexPlugin::fTime);

    cServer.InjectHitch(0.01f); // 1.01 s: counts as a hitch
    cServer.RunTicks(1);
    // 1.0 from before plus 0.1 for the frame of 1.01 s.
    EXPECT_FLOAT_EQ(1.1f, CTarvexPlugin::fTime);

    cServer.InjectHitch(30.0f);
    cServer.RunTicks(1);
    // A frame of 31 s also adds just 0.1: the step doesn't grow with the length of the hitch.
    EXPECT_FLOAT_EQ(1.2f, CTarvexPlugin::fTime);

    cServer.RunTicks(1);
    // An ordinary frame again adds its full second, 1.2 + 1.0. The time lost in the hitches is not
    // made up later.
    EXPECT_FLOAT_EQ(2.2f, CTarvexPlugin::fTime);
}

TEST_F(PluginTest, ClockAdvancesWithoutMap)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_FALSE(CTarvexPlugin::instance->bMapRunning);
    // A frame while no map runs still moves the clock.
    CTarvexPlugin::fTime = 0.0f;
    // Moves the stored engine time back instead of running the server, which makes the gap exactly
    // 0.25 s without a level.
    CTarvexPlugin::fEngineTime = cServer.Time() - 0.25f;
    CTarvexPlugin::instance->GameFrame(true);
    EXPECT_FLOAT_EQ(0.25f, CTarvexPlugin::fTime);
    // A timer that went back counts as a discontinuity, never as negative time.
    CTarvexPlugin::fEngineTime = cServer.Time() + 5.0f;
    CTarvexPlugin::instance->GameFrame(true);
    EXPECT_FLOAT_EQ(0.35f, CTarvexPlugin::fTime);
}

//------------------------------------------------------------------------------------------------------
TEST_F(PluginTest, LevelCallbacks)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    // Activation before any level: the map name is empty.
    CTarvexPlugin::instance->sMapName.clear();
    // Called directly with no edicts, as no level exists yet. The empty name must be printed and
    // not stop the activation.
    CTarvexPlugin::instance->ServerActivate(nullptr, 0, 8);
    EXPECT_NE(std::string::npos, cServer.ConsoleText().find("[Tarvex] Level \"\" has been loaded.\n"));
    // Ends the made-up level, so that the real start below begins from the stopped state.
    CTarvexPlugin::instance->LevelShutdown();

    ASSERT_TRUE(cServer.Start());
    EXPECT_TRUE(CTarvexPlugin::instance->bMapRunning);
    EXPECT_EQ(cServer.Map().m_sName, CTarvexPlugin::instance->sMapName.c_str());
    EXPECT_NE(std::string::npos, cServer.ConsoleText().find("[Tarvex] Level \"" + cServer.Map().m_sName + "\" has been loaded.\n"));
    // The sprite is set up with the level, so a positive index shows that this part of the start
    // ran too.
    EXPECT_GT(CUtil::iBeamSprite, 0);
    cServer.Shutdown();
    EXPECT_FALSE(CTarvexPlugin::instance->bMapRunning);
}

TEST_F(PluginTest, LevelInitLoadsWaypointsAndShutdownClearsThem)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    // No waypoint file exists for this level in the fresh folder, so the start must leave an empty
    // graph.
    EXPECT_EQ(0, CWaypoints::Size());
    CWaypoints::Add(Vector(0, 0, 64));
    CWaypoints::Add(Vector(100, 0, 64));
    // Called without arguments, Save takes the file from the plugin folder and the running level's
    // name, as the path below spells out.
    ASSERT_TRUE(CWaypoints::Save());
    const std::string sFile = m_sRoot + "/tarvex/waypoints/" + cServer.Map().m_sName + ".way";
    EXPECT_TRUE(std::filesystem::exists(sFile));

    // The two callbacks are called directly, which imitates a change to the same level. The points
    // can then come back from the file alone, since memory was seen empty in between.
    CTarvexPlugin::instance->LevelShutdown();
    EXPECT_EQ(0, CWaypoints::Size());
    CTarvexPlugin::instance->LevelInit(cServer.Map().m_sName.c_str());
    EXPECT_EQ(2, CWaypoints::Size());
    cServer.Shutdown();
    EXPECT_EQ(0, CWaypoints::Size());
    EXPECT_TRUE(std::filesystem::exists(sFile)); // waypoints are not saved or removed by the level's end
}

TEST_F(PluginTest, ClientCommandDispatch)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    edict_t* pAlice = cServer.ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_NE(nullptr, pAlice);

    // One command line and the answer the engine gets for it. PLUGIN_STOP keeps the line from the
    // game, PLUGIN_CONTINUE passes it on.
    struct CCase
    {
        const char* szLine;
        PLUGIN_RESULT iResult;
    };
    // The first word alone decides, and it must match exactly: another case, a longer word or
    // "tarvex" as an argument goes to the game. An empty line has no first word and must be passed
    // on as well. An unknown subcommand is still the plugin's, so it is stopped and reported.
    const CCase aCases[] = {
        {"tarvex", PLUGIN_STOP},       {"tarvex no_such_command", PLUGIN_STOP}, {"Tarvex", PLUGIN_CONTINUE},
        {"tarvexx", PLUGIN_CONTINUE},  {"say tarvex", PLUGIN_CONTINUE},         {"", PLUGIN_CONTINUE},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szLine);
        // Both outputs are emptied in each round, so a report from the previous line can't be
        // counted again.
        cServer.ClearClientOutput(pAlice);
        cServer.ClearConsoleText();
        CCommand cArgs;
        cArgs.Tokenize(c.szLine);
        EXPECT_EQ(c.iResult, CTarvexPlugin::instance->ClientCommand(pAlice, cArgs));
        // A stopped line gives one report to the client and one on the server console. A passed
        // line gives none in either place.
        int iReports = c.iResult == PLUGIN_STOP ? 1 : 0;
        EXPECT_EQ(iReports, Count(cServer.ClientOutput(pAlice), "[Tarvex] Command not found.\n"));
        EXPECT_EQ(iReports, Count(cServer.ConsoleText(), "[Tarvex] Command not found.\n"));
    }

    // Through the engine: the game does not see the plugin's command.
    cServer.ClearClientOutput(pAlice);
    // The same dispatch through the server's own path. If the result were ignored, the game would
    // add its "Unknown command".
    cServer.ClientCommand(pAlice, "tarvex no_such_command");
    std::string sOutput = cServer.ClientOutput(pAlice);
    EXPECT_EQ(1, Count(sOutput, "[Tarvex] Command not found.\n"));
    EXPECT_EQ(0, Count(sOutput, "Unknown command"));

    // A command the client has no access to (no configuration: only STEAM_ID_LAN has access).
    cServer.ClearClientOutput(pAlice);
    // A refused command is still consumed: the client gets the refusal and the game never sees the
    // line.
    cServer.ClientCommand(pAlice, "tarvex bot add");
    sOutput = cServer.ClientOutput(pAlice);
    EXPECT_EQ(1, Count(sOutput, "[Tarvex] Sorry, you don't have access to this command.\n"));
    EXPECT_EQ(0, Count(sOutput, "Unknown command"));
}

TEST_F(PluginTest, ClientCommandFromFreeEdictIsRefused)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    CCommand cArgs;
    cArgs.Tokenize("tarvex");
    // There is no client to answer, so the line goes on to the game. The assertion reports it
    // without stopping the server.
    EXPECT_EQ(PLUGIN_CONTINUE, CTarvexPlugin::instance->ClientCommand(nullptr, cArgs));
    // Entity 0 is the world and players take 1 to the maximum, so this is the last player slot.
    // Its edict exists but is free, which is a different case from the null pointer above.
    edict_t* pFree = pEngineServer->PEntityOfEntIndex(cServer.Options().iMaxPlayers); // a slot nobody uses
    ASSERT_NE(nullptr, pFree);
    ASSERT_TRUE(pFree->IsFree());
    EXPECT_EQ(PLUGIN_CONTINUE, CTarvexPlugin::instance->ClientCommand(pFree, cArgs));
    // One assertion for the null pointer and one for the free edict.
    EXPECT_EQ(2, Count(cServer.ConsoleText(), "Assert failed: (pEntity && !pEntity->IsFree())"));
}

TEST_F(PluginTest, NetworkIdValidatedLogsAccess)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface)); // no configuration: STEAM_ID_LAN has every flag
    ASSERT_TRUE(cServer.Start());
    ASSERT_NE(nullptr, cServer.ConnectHuman("Alice", "STEAM_ID_LAN"));
    ASSERT_NE(nullptr, cServer.ConnectHuman("Bob", "STEAM_0:1:2"));
    const std::string sConsole = cServer.ConsoleText();
    // The flags are printed in a fixed order and with the words the configuration file uses. An id
    // without an entry prints "none" rather than an empty list.
    EXPECT_EQ(1, Count(sConsole, "[Tarvex] User id validated Alice (steam id STEAM_ID_LAN), access: waypoint bot config.\n"));
    EXPECT_EQ(1, Count(sConsole, "[Tarvex] User id validated Bob (steam id STEAM_0:1:2), access: none.\n"));
    // Carl is not connected. The callback must cope with a name and id that belong to no player it
    // tracks.
    EXPECT_EQ(PLUGIN_CONTINUE, CTarvexPlugin::instance->NetworkIDValidated("Carl", "STEAM_0:1:3"));
}

//------------------------------------------------------------------------------------------------------
// A long session as an admin runs it: level changes with humans and bots, the plugin unloaded and loaded
// again while a level runs, long frames.

// Players the registry holds now, by kind.
int TrackedHumans()
{
    // Counted by walking the slots and not taken from the registry's own counter, so that a
    // comparison with GetClientsCount() can show the two drifting apart.
    int n = 0;
    for (int i = 0; i < CPlayers::Size(); ++i)
        n += CPlayers::Get(i).get() && !CPlayers::Get(i)->IsBot();
    return n;
}

TEST_F(PluginTest, ChangeLevelWithHumansAndBots)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    edict_t* pAlice = cServer.ConnectHuman("Alice", "STEAM_ID_LAN", 3);
    edict_t* pBob = cServer.ConnectHuman("Bob", "STEAM_0:0:2", 2);
    ASSERT_TRUE(pAlice && pBob);
    // The server splits the line at the semicolons, so this is three commands in one call.
    cServer.ServerCommand("tarvex bot add; tarvex bot add; tarvex bot add");
    ASSERT_EQ(3, CPlayers::GetBotsCount());
    cServer.RunSeconds(1.0f);
    // Cleared once here. The check at the end for assertions therefore covers both level changes
    // and the play between them.
    cServer.ClearConsoleText();

    // A bot is added in the frame the level changes: it leaves with the level like the others.
    cServer.ServerCommand("changelevel dm_arena; tarvex bot add");
    cServer.RunTicks(1);
    EXPECT_STREQ("dm_arena", CTarvexPlugin::instance->sMapName.c_str());
    EXPECT_TRUE(CTarvexPlugin::instance->bMapRunning);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    EXPECT_EQ(2, CPlayers::GetClientsCount());
    // The counter and the slots must agree after the change: a human entered twice or left behind
    // would differ in one of them.
    EXPECT_EQ(2, TrackedHumans());
    ASSERT_NE(nullptr, ClientOfEdict(pAlice));
    // Looked up through the edict from before the change: humans stay connected and keep theirs.
    // Their access flags must be worked out again for the new level.
    EXPECT_EQ(FCommandAccessAll, ClientOfEdict(pAlice)->iAccessFlags);
    EXPECT_EQ(FCommandAccessNone, ClientOfEdict(pBob)->iAccessFlags);

    // The new level plays on: bots come and go, nothing asserts.
    cServer.ServerCommand("tarvex bot add; tarvex bot add");
    cServer.RunSeconds(2.0f);
    cServer.ServerCommand("tarvex bot kick");
    cServer.RunTicks(1);
    // Two bots were added and a kick without a name removes one of them.
    EXPECT_EQ(1, CPlayers::GetBotsCount());
    cServer.ServerCommand("changelevel flat_room");
    cServer.RunSeconds(1.0f);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    EXPECT_EQ(2, CPlayers::GetClientsCount());
    EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
}

TEST_F(PluginTest, UnloadAndLoadAgainWhileTheLevelRuns)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    ASSERT_NE(nullptr, cServer.ConnectHuman("Alice", "STEAM_ID_LAN", 3));
    cServer.ServerCommand("tarvex bot add; tarvex bot add");
    cServer.RunSeconds(1.0f);

    // Unloads while the human and both bots are still in the level. The server keeps them, and the
    // plugin has to drop its own records.
    cServer.UnloadPlugin();
    EXPECT_EQ(nullptr, pCvar->FindCommandBase("tarvex"));
    EXPECT_FALSE(pGameEventManager->FindListener(CTarvexPlugin::instance, "player_spawn"));
    // Frames run without the plugin, so a command or listener left behind would be reached here.
    cServer.RunSeconds(0.5f);

    cServer.ClearConsoleText();
    ASSERT_TRUE(cServer.ReloadPlugin());
    EXPECT_EQ(1, Count(cServer.ConsoleText(), "Tarvex loaded."));
    // The engine sends no new activation in the middle of a level, so this one line comes from the
    // load itself taking up the running level.
    EXPECT_EQ(1, Count(cServer.ConsoleText(), "has been loaded."));
    EXPECT_TRUE(CTarvexPlugin::instance->bMapRunning);
    // The human and the bots of the first load are found again in the level.
    EXPECT_EQ(1, CPlayers::GetClientsCount());
    EXPECT_EQ(2, CPlayers::GetBotsCount());

    // One command and one listener per event, as after the first load.
    cServer.ServerCommand("tarvex bot add");
    ASSERT_EQ(3, CPlayers::GetBotsCount());
    cServer.RunSeconds(2.0f);
    // The console was cleared before the reload, so this counts the bot added afterwards. The two
    // that were found again are not announced, and a second registration would double the line.
    EXPECT_EQ(1, Count(cServer.ConsoleText(), "Bot added: "));
    cServer.ServerCommand("changelevel dm_arena");
    cServer.RunSeconds(1.0f);
    EXPECT_EQ(1, CPlayers::GetClientsCount());
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
    cServer.Shutdown();
    EXPECT_EQ(nullptr, pCvar->FindCommandBase("tarvex"));
}

// An unload lets go of the waypoints, grid and all: the library's own unloading would lose the grid's
// blocks (a soak with an hourly reload grew by them). The next load in the level reads the file again.
TEST_F(PluginTest, UnloadLetsGoOfTheWaypointsAndTheNextLoadReadsThemAgain)
{
    // Earlier tests in the same process may have left points behind. The baseline for the memory
    // comparison must be that of an empty grid.
    CWaypoints::Clear();
    const long iEmptyGrid = CWaypoints::GridMemory();
    sim::CServer& cServer = StartArena(szConfiguration);
    ASSERT_FALSE(HasFailure());
    const int iWaypoints = CWaypoints::Size();
    ASSERT_GT(iWaypoints, 0);
    // Shows that the shipped waypoints really take up grid memory, so that falling back to the
    // baseline below means something.
    ASSERT_GT(CWaypoints::GridMemory(), iEmptyGrid);
    // Two rounds: a block lost in one unload would raise the figure seen in the next.
    for (int iReload = 0; iReload < 2; ++iReload)
    {
        cServer.UnloadPlugin();
        EXPECT_EQ(0, CWaypoints::Size());
        // Compares the memory and not just the number of points, because an empty graph could
        // still hold the cells of its grid.
        EXPECT_EQ(iEmptyGrid, CWaypoints::GridMemory());
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
        EXPECT_EQ(iWaypoints, CWaypoints::Size());
        // The grid is filled again: the first waypoint is found where it stands.
        EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(CWaypoints::Get(0).vOrigin, nullptr, false, 1.0f));
    }
    cServer.RunSeconds(0.5f);
    EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
}

// A load starts the plugin's clock at 0, as a library loaded anew would, whatever an earlier load left.
TEST_F(PluginTest, LoadStartsThePluginClockAnew)
{
    WriteFile(m_sGameDir + "/addons/tarvex/config.ini", szConfiguration);
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    cServer.RunSeconds(30.0f);
    // A little below 30, since the first frame after a load may add 0.1 instead of its real gap.
    // What matters is that the clock is far from 0 before the unload.
    ASSERT_GT(CTarvexPlugin::fTime, 29.0f);
    cServer.UnloadPlugin();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    // Checked before any frame runs, so the 0 comes from the load itself.
    EXPECT_EQ(0.0f, CTarvexPlugin::fTime);
    cServer.RunSeconds(1.0f);
    // One second of frames plus at most a shortened first step stays well below 2. A clock that
    // went on from the old load would read above 30.
    EXPECT_LT(CTarvexPlugin::fTime, 2.0f);
}

// Settings that commands and the configuration change start at their defaults at every load, as in a library
// loaded anew, whatever an earlier load in this process left: what a later configuration does not set, or
// the defaults without one.
TEST_F(PluginTest, LoadStartsTheSettingsAnew)
{
    // Each setting differs from its default. The team list puts spectators at 0 and unassigned at
    // 1, the reverse of the defaults, so a leftover index shows up.
    const std::string sConfig = "[General]\n"
                                "names = Alpha, Beta\n"
                                "name_with_intelligence = no\n"
                                "file_log_level = trace\n"
                                "\n"
                                "[HalfLife2Deathmatch.mod]\n"
                                "teams = spectators, unassigned, Combine\n"
                                "models Combine = models/police.mdl\n"
                                "\n"
                                "[User access]\n"
                                "STEAM_0:0:7 = waypoint bot\n";
    const std::string sConfigFile = m_sGameDir + "/addons/tarvex/config.ini";
    sim::CServer& cServer = MakeServer();
    // A load with every setting changed from its default, then the next load with sNextConfig ("" none).
    auto fnChangedThenLoad = [&](const std::string& sNextConfig)
    {
        WriteFile(sConfigFile, sConfig);
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
        // The level is started in the first call only. In the second it still runs, and the plugin
        // is loaded into it.
        if (!cServer.LevelRunning())
        {
            ASSERT_TRUE(cServer.Start());
        }
        edict_t* pAlice = cServer.ConnectHuman("Alice", "STEAM_0:0:7");
        ASSERT_NE(nullptr, pAlice);
        // Allowed because sConfig gives this id the bot flag. This setting comes from a command
        // and not from the file, so reading a new file would not reset it.
        cServer.ClientCommand(pAlice, "tarvex bot drawpath all");
        // Confirms that the values were changed before the unload. A default seen afterwards is
        // then the work of the next load.
        ASSERT_EQ(FPathDrawAll, CWaypointNavigator::iPathDrawFlags);
        ASSERT_EQ(ELogLevelTrace, kest::log::iFileLevel);
        ASSERT_FALSE(CMod::bIntelligenceInBotName);
        ASSERT_EQ(2, CMod::aBotNames.size());
        ASSERT_EQ(0, CMod::iSpectatorTeam);
        // Frees Alice's slot, as the lambda connects her again when it is called a second time.
        cServer.Disconnect(pAlice);
        // The unload comes before the file is replaced, because an unload may write the
        // configuration and would undo the replacement.
        cServer.UnloadPlugin();
        if (sNextConfig.empty())
            std::filesystem::remove(sConfigFile);
        else
            WriteFile(sConfigFile, sNextConfig);
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    };

    // The next configuration sets none of them.
    fnChangedThenLoad("[General]\nnames = Gamma\n");
    EXPECT_EQ(FPathDrawNone, CWaypointNavigator::iPathDrawFlags);
    EXPECT_EQ(kest::log::iDefaultFileLevel, kest::log::iFileLevel);
    EXPECT_TRUE(CMod::bIntelligenceInBotName);
    // Gamma alone: the new list replaces Alpha and Beta instead of being added to them.
    EXPECT_EQ(1, CMod::aBotNames.size());
    // Back to the default index, as the new configuration names no teams.
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    EXPECT_EQ(0, CMod::aTeamNames.size());
    // The lambda begins with a load, so the plugin must be out before it is called again.
    cServer.UnloadPlugin();

    // No configuration at all: the defaults, with the one the plugin writes.
    fnChangedThenLoad("");
    EXPECT_EQ(FPathDrawNone, CWaypointNavigator::iPathDrawFlags);
    EXPECT_TRUE(CMod::bIntelligenceInBotName);
    EXPECT_EQ(0, CMod::aBotNames.size());
    EXPECT_EQ(0, CMod::aTeamNames.size());
    EXPECT_EQ(0, CMod::aModelNames.size());
    EXPECT_EQ(0, CMod::iUnassignedTeam);
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
}

// Loaded in the middle of a level, the plugin hears of no activation: it finds everyone in game itself.
TEST_F(PluginTest, LoadedMidLevelFindsEveryConnectedPlayer)
{
    WriteFile(m_sGameDir + "/addons/tarvex/config.ini", szConfiguration);
    // A listen server has a host among its players and a dedicated one has none, and a load in the
    // middle of a level must tell the two apart.
    for (bool bDedicated : {true, false})
    {
        SCOPED_TRACE(bDedicated ? "dedicated" : "listen");
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath("flat_room");
        cOptions.sGameDir = m_sGameDir;
        cOptions.bDedicated = bDedicated;
        m_pServer.reset(new sim::CServer(cOptions));
        sim::CServer& cServer = *m_pServer;
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(cServer.Start());
        edict_t* pHost = cServer.ConnectHuman("Host", "STEAM_0:0:1", 3);
        edict_t* pAdmin = cServer.ConnectHuman("Admin", "STEAM_0:0:7", 2);
        ASSERT_TRUE(pHost && pAdmin);
        cServer.ServerCommand("tarvex bot add; tarvex bot add; tarvex bot add");
        cServer.RunSeconds(1.0f);
        // The edicts belong to the server and remain valid while the plugin is away, so they
        // identify the same bots after the reload.
        std::vector<std::pair<edict_t*, TBotIntelligence>> aBots;
        for (int i = 0; i < CPlayers::Size(); ++i)
            if (CPlayer* p = CPlayers::Get(i).get(); p && p->IsBot())
                aBots.push_back({p->GetEdict(), static_cast<CBot*>(p)->GetIntelligence()});
        // Makes sure that the loop over aBots below is not empty and so can't pass without testing
        // anything.
        ASSERT_EQ(3u, aBots.size());

        cServer.ServerCommand("plugin_unload");
        cServer.RunSeconds(0.5f);
        cServer.ClearConsoleText();
        cServer.ServerCommand("plugin_load");
        // The load command reports no result to the test, so the server's plugin pointer shows
        // whether it worked.
        ASSERT_NE(nullptr, cServer.Plugin());

        // Every player is back in its slot, the bots with the intelligence their names carry.
        EXPECT_EQ(2, CPlayers::GetClientsCount());
        EXPECT_EQ(3, CPlayers::GetBotsCount());
        for (const auto& [pEdict, iIntelligence] : aBots)
        {
            // Looked up by edict index: a bot must be back in the slot of its own edict and not
            // merely somewhere in the registry.
            CPlayer* p = CPlayers::Get(CPlayers::GetIndex(pEdict)).get();
            ASSERT_TRUE(p && p->IsBot());
            EXPECT_EQ(iIntelligence, static_cast<CBot*>(p)->GetIntelligence());
            EXPECT_EQ(pEdict, p->GetEdict());
        }
        ASSERT_NE(nullptr, ClientOfEdict(pHost));
        ASSERT_NE(nullptr, ClientOfEdict(pAdmin));
        // The id has to be read from the engine again, as the new load gets no connection callback
        // for this player.
        EXPECT_EQ("STEAM_0:0:7", std::string(ClientOfEdict(pAdmin)->sSteamId.c_str()));
        EXPECT_EQ(FCommandAccessWaypoint | FCommandAccessBot, ClientOfEdict(pAdmin)->iAccessFlags);
        // The listen server's host is the console's player again, with every flag.
        EXPECT_EQ(bDedicated ? nullptr : ClientOfEdict(pHost), CPlayers::m_pListenServerClient);
        // The configuration gives STEAM_0:0:1 nothing, so the full access on a listen server comes
        // from being its host.
        EXPECT_EQ(bDedicated ? FCommandAccessNone : FCommandAccessAll, ClientOfEdict(pHost)->iAccessFlags);

        // The admin's commands work at once, and the bots play on.
        cServer.ClearClientOutput(pAdmin);
        cServer.ClientCommand(pAdmin, "tarvex bot add");
        // Three bots found again plus this one. The kick below brings the count back to three.
        EXPECT_EQ(4, CPlayers::GetBotsCount());
        EXPECT_EQ(std::string::npos, cServer.ClientOutput(pAdmin).find("Unknown command")) << cServer.ClientOutput(pAdmin);
        cServer.ServerCommand("tarvex bot kick");
        cServer.RunSeconds(2.0f);
        EXPECT_EQ(3, CPlayers::GetBotsCount());
        EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();

        // The next level starts as usual: nobody is entered twice.
        cServer.ServerCommand("changelevel flat_room");
        cServer.RunSeconds(1.0f);
        // Still two: the activations of the new level must not add to the records made by the
        // load.
        EXPECT_EQ(2, CPlayers::GetClientsCount());
        EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
        m_pServer.reset();
    }
}

// An engine may unload the plugin in the middle of a level and load it again before the next one.
TEST_F(PluginTest, UnloadInTheMiddleOfALevelLetsGoOfItsBots)
{
    // Configured weapons and item classes, and waypoints, so that the bots hold weapons and items.
    sim::CServer& cServer = StartArena(ReadFile(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(nullptr, cServer.ConnectHuman("Alice", "STEAM_0:0:1"));
    cServer.ServerCommand("tarvex bot add; tarvex bot add; tarvex bot add");
    ASSERT_EQ(3, CPlayers::GetBotsCount());
    // Gives the bots time to move and pick things up, so the unload meets bots that refer to
    // weapons, items and waypoints.
    cServer.RunSeconds(3.0f);

    // Called on the plugin itself, so all the clearing up has to happen inside this one call and
    // not in the server's own unload steps.
    CTarvexPlugin::instance->Unload();
    EXPECT_FALSE(CTarvexPlugin::instance->bMapRunning);
    EXPECT_EQ(0, CPlayers::GetPlayersCount());
    for (int i = 0; i < CPlayers::Size(); ++i)
        EXPECT_EQ(nullptr, CPlayers::Get(i).get()) << i;

    // Loaded again, and frames arrive before the engine starts a level for it: no bot of the old load runs.
    ASSERT_TRUE(CTarvexPlugin::instance->Load(&sim::CServer::EngineFactory, &sim::CServer::GameServerFactory));
    const float fBefore = CTarvexPlugin::fTime;
    // No level is running for the plugin now. Its clock may move, but bots of the old load would
    // reach weapons and waypoints that are gone.
    for (int i = 0; i < 30; ++i)
        CTarvexPlugin::instance->GameFrame(true);
    EXPECT_GT(CTarvexPlugin::fTime, fBefore);
    // The callbacks the engine sends for a new level, in its order: the name first, then the
    // activation that uses it.
    CTarvexPlugin::instance->LevelInit("dm_arena");
    CTarvexPlugin::instance->ServerActivate(nullptr, 0, cServer.Options().iMaxPlayers);
    cServer.Shutdown();
}

TEST_F(PluginTest, AFailedLoadIsUnloadedAndTheNextLoadWorks)
{
    // A sample of interfaces from the table above, so the load breaks off with different ones
    // already obtained.
    for (const char* szWithheld : {"PlayerInfoManager002", "BotManager001", "GAMEEVENTSMANAGER002", "VEngineCvar004"})
    {
        SCOPED_TRACE(szWithheld);
        sim::CServer& cFailed = MakeServer({szWithheld});
        EXPECT_FALSE(cFailed.LoadPlugin(TarvexCreateInterface));
        // The server starts and runs frames even though the load failed, so a half-loaded plugin
        // that still got callbacks would show here.
        ASSERT_TRUE(cFailed.Start());
        cFailed.RunTicks(2);
        EXPECT_EQ(nullptr, CMainCommand::instance.get());
        m_pServer.reset();

        // A complete server after each failed one. Globals left set by the broken load must not
        // get in the way of this load.
        sim::CServer& cServer = MakeServer();
        ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(cServer.Start());
        ASSERT_NE(nullptr, cServer.ConnectHuman("Alice", "STEAM_ID_LAN"));
        cServer.ServerCommand("tarvex bot add");
        EXPECT_EQ(1, CPlayers::GetBotsCount());
        cServer.RunSeconds(1.0f);
        EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
        m_pServer.reset();
    }
}

TEST_F(PluginTest, LongFramesWithBotsMoveTheClockByATenth)
{
    sim::CServer& cServer = MakeServer();
    ASSERT_TRUE(cServer.LoadPlugin(TarvexCreateInterface));
    ASSERT_TRUE(cServer.Start());
    cServer.ServerCommand("tarvex bot add; tarvex bot add");
    cServer.RunSeconds(1.0f);
    // From just over the one-second limit to a full hour: all of them must have the same effect.
    for (float fHitch : {1.5f, 30.0f, 3600.0f})
    {
        SCOPED_TRACE(fHitch);
        float fBefore = CTarvexPlugin::fTime;
        cServer.InjectHitch(fHitch);
        cServer.RunTicks(1);
        // For the bots just 0.1 s has passed, so their timers don't all run out at once after a
        // long stall.
        EXPECT_FLOAT_EQ(fBefore + 0.1f, CTarvexPlugin::fTime);
        cServer.RunSeconds(1.0f);
        // The second after the hitch counts in full. The tolerance is a little more than one tick
        // of 0.015 s, because RunSeconds can only run whole ticks.
        EXPECT_NEAR(fBefore + 0.1f + 1.0f, CTarvexPlugin::fTime, 0.02f);
    }
    EXPECT_EQ(2, CPlayers::GetBotsCount());
    EXPECT_EQ(0, Count(cServer.ConsoleText(), "Assert failed")) << cServer.ConsoleText();
}

//------------------------------------------------------------------------------------------------------
// The shared library through dlopen, hosted by the tarvex-sim executable (which exports Msg and Warning).
TEST_F(PluginTest, SharedLibraryRunsInTheSimulator)
{
    // The first parent_path drops the test program's name and the second the folder it lies in,
    // which leaves the build folder. Moving the test program deeper in the tree would break this.
    const std::string sBuild = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
    const std::string sSim = sBuild + "/sim/tarvex-sim";
    const std::string sLibrary = sBuild + "/plugin/tarvex.so";
    // Both are separate build targets, so the test is skipped and not failed when either is
    // absent.
    if (!std::filesystem::exists(sSim) || !std::filesystem::exists(sLibrary))
        GTEST_SKIP() << "tarvex-sim or tarvex.so not built";
    // A configuration in the game folder keeps the plugin's files inside the temporary folder.
    WriteFile(m_sGameDir + "/addons/tarvex/config.ini", szConfiguration);
    // The quotes keep paths with spaces in one piece. 2>&1 sends errors into the same pipe, so
    // that they appear in the failure message.
    const std::string sCommand = "'" + sSim + "' --map '" + sim::CServer::MapPath("flat_room") + "' --plugin '" +
                                 sLibrary + "' --game-dir '" + m_sGameDir + "' --seconds 1 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
    ASSERT_NE(nullptr, pPipe);
    std::string sOutput;
    char szChunk[4096];
    size_t n;
    // Reads until the simulator closes its end. Stopping sooner could leave it blocked on a full
    // pipe or make its next write fail.
    while ((n = std::fread(szChunk, 1, sizeof(szChunk), pPipe)) > 0)
        sOutput.append(szChunk, n);
    // pclose waits for the command and returns its exit status, so 0 means the simulator ran to
    // its end and reported success.
    EXPECT_EQ(0, pclose(pPipe)) << sOutput;
    EXPECT_NE(std::string::npos, sOutput.find("[Tarvex] Looking for configuration file " + m_sGameDir +
                                              "/addons/tarvex/config.ini\n[Tarvex]   found.\n"))
        << sOutput;
    // The mod's name is left open here, as what matters is that the library loaded and reached the
    // level.
    EXPECT_NE(std::string::npos, sOutput.find("[Tarvex] Tarvex loaded. Current mod: ")) << sOutput;
    EXPECT_NE(std::string::npos, sOutput.find("has been loaded.")) << sOutput;
}
} // namespace
