// Console command lines on a simulated server: dm_arena with its waypoints, items and two bots, and a
// player of any access level (the first byte: bits 0-2 the access flags, bit 3 a listen server, bit 4 the
// server console instead of the player). Every further line is typed after "tarvex ", and the server runs
// two ticks after each. Nothing a player types may crash the server or fail an assertion.
//
// The process keeps one dedicated and one listen server with dm_arena loaded. Each input is a whole
// session on one of them: the plugin's folder is written back as shipped (config.ini, waypoints), the
// plugin is loaded, the level starts (map entities, game rules and items anew), the player joins with the
// input's access and two bots are added; at the end the server shuts down (level end, plugin unload). A
// server that an input quit, moved to another map or left with queued commands or events is made anew.
// Replayed as a test, every input runs twice with others in between and must say the same both times.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "fuzz_support.h"
#include "host/server.h"

#include "config.h"
#include "kest/assert.h"
#include "players.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"

namespace
{
const int iMaxLines = 16;
const char* const szMap = "dm_arena";

// ROOT/srcds/srcds_linux is the executable, ROOT/srcds/hl2mp the game with the shipped configuration and
// dm_arena's waypoints, and one access entry per set of flags: STEAM_0:0:<flags>.
struct CGameFiles
{
    std::string sGame, sPlugin, sConfig, sWaypoints;
    std::string sConfigText, sWaypointBytes;

    CGameFiles()
    {
        const std::string sRoot(fuzz::Folder());
        sGame = sRoot + "/srcds/hl2mp";
        sPlugin = sGame + "/addons/tarvex";
        sConfig = sPlugin + "/config.ini";
        sWaypoints = sPlugin + "/waypoints";
        sConfigText = fuzz::ReadFile(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini");
        const char* const aFlags[8] = {"",           "waypoint",        "bot",        "waypoint bot",
                                       "config",     "waypoint config", "bot config", "waypoint bot config"};
        for (int i = 1; i < 8; ++i)
            sConfigText += "STEAM_0:0:" + std::to_string(i) + " = " + aFlags[i] + "\n";
        sWaypointBytes = fuzz::ReadFile(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/" + szMap + ".way");
        CTarvexPlugin::SetProcessPathOverride((sRoot + "/srcds/srcds_linux").c_str());
        Restore();
    }

    // The plugin's folder as shipped: whatever a save, a rename or a new file left there goes.
    void Restore() const
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove_all(sPlugin, ec);
        fs::create_directories(sWaypoints);
        fuzz::WriteFile(sConfig, sConfigText.data(), sConfigText.size());
        fuzz::WriteFile(sWaypoints + "/" + szMap + ".way", sWaypointBytes.data(), sWaypointBytes.size());
    }
};

const CGameFiles& Files()
{
    static const CGameFiles cFiles;
    return cFiles;
}

// The plugin's own console writer, watched for failed assertions.
void WatchingWriter(TLogLevel iLevel, const CClient* pClient, const char* szLine)
{
    if (fuzz::IsAssertionLine(szLine))
        fuzz::AssertionLogged() = true;
    CUtil::ConsoleWriter(iLevel, pClient, szLine);
}

// The two servers, made on first use and kept while they stay clean. They live as long as the process:
// plain pointers, so that no destructor runs after libFuzzer's last input while the plugin's own statics
// are going away.
sim::CServer*& ServerSlot(bool bListen)
{
    static sim::CServer* aServers[2] = {nullptr, nullptr};
    return aServers[bListen ? 1 : 0];
}

// Whether a stopped server starts its next level as a new one would: an input on the console may have
// quit it, changed its map or left commands in its buffer.
bool Clean(sim::CServer& cServer)
{
    return !cServer.QuitRequested() && cServer.Map().m_sName == szMap && cServer.Console().Buffer().empty() &&
           cServer.Events().Pending() == 0;
}

// The server of that kind as the input must find it: the plugin loaded with the shipped files, the level
// just started, the player in game with its access and two bots playing.
sim::CServer& Prepare(bool bListen, int iFlags, edict_t*& pPlayer)
{
    Files().Restore();
    sim::CServer*& pServer = ServerSlot(bListen);
    if (pServer == nullptr || !Clean(*pServer))
    {
        delete pServer;
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath(szMap);
        cOptions.sGameDir = Files().sGame;
        cOptions.iMaxPlayers = 8;
        cOptions.bDedicated = !bListen;
        pServer = new sim::CServer(cOptions);
    }
    sim::CServer& cServer = *pServer;
    if (!cServer.LoadPlugin(TarvexCreateInterface) || !cServer.Start())
        fuzz::Fail("the server does not start");
    CLogger::pConsoleWriter = WatchingWriter;
    fuzz::AssertionLogged() = false;
    std::srand(7);
    const std::string sId = "STEAM_0:0:" + std::to_string(iFlags);
    pPlayer = cServer.ConnectHuman("Player", sId);
    if (pPlayer == nullptr)
        fuzz::Fail("the player can't connect");
    cServer.ServerCommand("tarvex bot add; tarvex bot add");
    cServer.RunTicks(3);
    cServer.ClearConsoleText();
    cServer.ClearClientOutput(pPlayer);
    // What the reset promises, checked, so that no input runs on what an earlier one left.
    static const int iWaypoints = CWaypoints::Size();
    if (CWaypoints::Size() != iWaypoints || iWaypoints == 0 || CPlayers::GetClientsCount() != 1 ||
        CPlayers::GetBotsCount() != 2 ||
        CConfiguration::GetClientAccess(kest::string(sId.c_str())) != TCommandAccessFlags(iFlags))
        fuzz::Fail("the server is not back to its start");
    return cServer;
}

// The end of the session: the level ends and the plugin is unloaded, as at the server's shutdown; the
// events that leaving fired are let go with no plugin to hear them.
void Stop(sim::CServer& cServer)
{
    cServer.Shutdown();
    cServer.Events().Deliver();
    CLogger::pConsoleWriter = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0)
        return 0;
    const int iFlags = pData[0] & 7;
    const bool bListen = (pData[0] & 8) != 0;
    const bool bConsole = (pData[0] & 16) != 0;

    edict_t* pPlayer = nullptr;
    sim::CServer& cServer = Prepare(bListen, iFlags, pPlayer);
    // The support library reports its own failed assertions on standard output.
    const unsigned long iKestAsserts = kest::assertions_failed();

    std::string sInput(reinterpret_cast<const char*>(pData) + 1, iSize - 1);
    std::string sTranscript; // what the server and the player saw, kept when replaying
    size_t iStart = 0;
    for (int iLine = 0; iLine < iMaxLines && iStart <= sInput.size(); ++iLine)
    {
        size_t iEnd = sInput.find('\n', iStart);
        if (iEnd == std::string::npos)
            iEnd = sInput.size();
        const std::string sLine = "tarvex " + sInput.substr(iStart, iEnd - iStart);
        iStart = iEnd + 1;
        if (bConsole)
            cServer.ServerCommand(sLine);
        else if (cServer.Player(pPlayer) != nullptr)
            cServer.ClientCommand(pPlayer, sLine);
        cServer.RunTicks(2);
        if (fuzz::Replaying())
            sTranscript += cServer.ConsoleText() + (cServer.Player(pPlayer) ? cServer.ClientOutput(pPlayer) : "");
        cServer.ClearConsoleText();
        if (cServer.Player(pPlayer))
            cServer.ClearClientOutput(pPlayer);
        if (fuzz::AssertionLogged())
            fuzz::Fail("a command line failed an assertion");
        if (kest::assertions_failed() != iKestAsserts)
            fuzz::Fail("a command line failed an assertion of the support library");
    }
    Stop(cServer);
    if (fuzz::Replaying())
    {
        static std::map<std::string, std::string> aSeen;
        auto cSeen = aSeen.emplace(std::string(reinterpret_cast<const char*>(pData), iSize), sTranscript);
        if (!cSeen.second && cSeen.first->second != sTranscript)
        {
            std::fprintf(stderr, "first run:\n%s\nafter other inputs:\n%s\n", cSeen.first->second.c_str(),
                         sTranscript.c_str());
            fuzz::Fail("an input does something else after other inputs: the reset misses some state");
        }
    }
    if (fuzz::AssertionLogged() || kest::assertions_failed() != iKestAsserts)
        fuzz::Fail("the session failed an assertion");
    return 0;
}
