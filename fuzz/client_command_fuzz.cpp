// Console command lines on a simulated server: dm_arena with its waypoints, items and two bots, and a
// player of any access level (the first byte: bits 0-2 the access flags, bit 3 a listen server, bit 4 the
// server console instead of the player). Every further line is typed after "tarvex ", and the server runs
// two ticks after each. Nothing a player types may crash the server or fail an assertion.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "host/server.h"

#include "players.h"
#include "server_plugin.h"
#include "source_engine.h"

namespace
{
const int iMaxLines = 16;

// ROOT/srcds/srcds_linux is the executable, ROOT/srcds/hl2mp the game with the shipped configuration
// and dm_arena's waypoints, and one access entry per set of flags: STEAM_0:0:<flags>.
const std::string& GameDir()
{
    static std::string sGameDir = []() {
        namespace fs = std::filesystem;
        const std::string sRoot(fuzz::Folder());
        const std::string sGame = sRoot + "/srcds/hl2mp";
        const std::string sPlugin = sGame + "/addons/tarvex";
        fs::create_directories(sPlugin + "/waypoints");
        std::string sConfig = fuzz::ReadFile(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini");
        const char* const aFlags[8] = {"",           "waypoint",        "bot",        "waypoint bot",
                                       "config",     "waypoint config", "bot config", "waypoint bot config"};
        for (int i = 1; i < 8; ++i)
            sConfig += "STEAM_0:0:" + std::to_string(i) + " = " + aFlags[i] + "\n";
        fuzz::WriteFile(sPlugin + "/config.ini", sConfig.data(), sConfig.size());
        fs::copy_file(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way",
                      sPlugin + "/waypoints/dm_arena.way", fs::copy_options::overwrite_existing);
        CTarvexPlugin::SetProcessPathOverride((sRoot + "/srcds/srcds_linux").c_str());
        return sGame;
    }();
    return sGameDir;
}

// The plugin's own console writer, watched for failed assertions.
void WatchingWriter(TLogLevel iLevel, const CClient* pClient, const char* szLine)
{
    if (std::strstr(szLine, "Assert failed") != nullptr)
        fuzz::AssertionLogged() = true;
    CUtil::ConsoleWriter(iLevel, pClient, szLine);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0)
        return 0;
    const int iFlags = pData[0] & 7;
    const bool bListen = (pData[0] & 8) != 0;
    const bool bConsole = (pData[0] & 16) != 0;

    sim::CServerOptions cOptions;
    cOptions.sMapFile = sim::CServer::MapPath("dm_arena");
    cOptions.sGameDir = GameDir();
    cOptions.iMaxPlayers = 8;
    cOptions.bDedicated = !bListen;
    sim::CServer cServer(cOptions);
    if (!cServer.LoadPlugin(TarvexCreateInterface) || !cServer.Start())
        fuzz::Fail("the server does not start");
    CLogger::pConsoleWriter = WatchingWriter;
    fuzz::AssertionLogged() = false;
    std::srand(7);
    edict_t* pPlayer = cServer.ConnectHuman("Player", "STEAM_0:0:" + std::to_string(iFlags));
    if (pPlayer == nullptr)
        fuzz::Fail("the player can't connect");
    cServer.ServerCommand("tarvex bot add; tarvex bot add");
    cServer.RunTicks(3);

    std::string sInput(reinterpret_cast<const char*>(pData) + 1, iSize - 1);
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
        cServer.ClearConsoleText();
        if (cServer.Player(pPlayer))
            cServer.ClearClientOutput(pPlayer);
        if (fuzz::AssertionLogged())
            fuzz::Fail("a command line failed an assertion");
    }
    cServer.Shutdown();
    CLogger::pConsoleWriter = nullptr;
    if (fuzz::AssertionLogged())
        fuzz::Fail("the session failed an assertion");
    return 0;
}
