#pragma once
// A simulated server with the plugin loaded from a configuration of the test's own, in a temporary game
// folder: the common ground of the player, client, event and mod tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bot.h"
#include "clients.h"
#include "mod.h"
#include "players.h"
#include "source_engine.h"
#include "test_support.h"

// A Half-Life 2 Deathmatch configuration: bot names (the key is left out when empty), the mod section's
// bot implementation and the lines of the access table.
inline std::string ConfigWithNames(const std::string& sNames, const std::string& sBot = "hl2dm",
                                   const std::string& sAccess = "")
{
    std::string s = "[General]\n"
                    "console_log_level = info\n"
                    "name_with_intelligence = on\n";
    if (!sNames.empty())
        s += "names = " + sNames + "\n";
    s += "\n[HalfLife2Deathmatch.mod]\n"
         "games = srcds\n"
         "mods = hl2mp\n";
    s += "bot = " + sBot + "\n";
    s += "teams = unassigned, spectators, Combine, Rebels\n"
         "\n[User access]\n";
    s += sAccess;
    return s;
}

// Lines the plugin addressed to a client, in order; the plugin's own console writer still gets every line.
inline std::vector<std::pair<const CClient*, std::string>>& ClientLines()
{
    static std::vector<std::pair<const CClient*, std::string>> aLines;
    return aLines;
}

inline void CaptureClientLine(TLogLevel iLevel, const CClient* pClient, const char* szLine)
{
    if (pClient)
        ClientLines().emplace_back(pClient, szLine);
    CUtil::ConsoleWriter(iLevel, pClient, szLine);
}

class PluginServerTest : public TempGameServerTest
{
protected:
    PluginServerTest() : TempGameServerTest("tarvex_players") {}

    void TearDown() override
    {
        StopServer();
        // The engine behind the plugin's console writer is gone.
        CLogger::pConsoleWriter = nullptr;
        TempGameServerTest::TearDown();
    }

    // Writes the configuration, loads the plugin into a new server on the map and starts the level.
    void Start(const std::string& sConfig, bool bDedicated = true, int iMaxPlayers = 8,
               const std::string& sMapFile = "")
    {
        StopServer();
        WriteConfig(sConfig);
        LoadServer(sMapFile.empty() ? sim::CServer::MapPath("flat_room") : sMapFile, bDedicated, iMaxPlayers);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pServer->Start());
        ClientLines().clear();
        CLogger::pConsoleWriter = CaptureClientLine;
        // Random choices of the plugin are repeatable from here on.
        std::srand(7);
    }

    // Whether a line addressed to that client holds the text.
    static bool ClientGot(const CClient* pClient, const std::string& sText)
    {
        for (const auto& line : ClientLines())
            if (line.first == pClient && line.second.find(sText) != std::string::npos)
                return true;
        return false;
    }
};
