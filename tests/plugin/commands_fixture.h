#pragma once
// The plugin on a simulated server with a configuration of the test's own, and every log line captured with
// its level and the client it was addressed to: the common ground of the command tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "clients.h"
#include "console_commands.h"
#include "logging.h"
#include "players.h"
#include "test_support.h"

// Access entries of the test configuration.
const char* const szNoAccessId = "STEAM_0:0:10";
const char* const szWaypointId = "STEAM_0:0:11";
const char* const szBotId = "STEAM_0:0:12";
const char* const szConfigId = "STEAM_0:0:14";
const char* const szAllId = "STEAM_0:0:17";

inline std::string CommandsConfig(const std::string& sExtraSections = "")
{
    return std::string("[General]\n"
                       "console_log_level = info\n"
                       "file_log_level = error\n"
                       "name_with_intelligence = off\n"
                       "names = Alpha, Beta, Gamma, Delta\n"
                       "\n"
                       "[HalfLife2Deathmatch.mod]\n"
                       "games = srcds\n"
                       "mods = hl2mp\n"
                       "bot = hl2dm\n"
                       "teams = unassigned, spectators, Combine, Rebels\n"
                       "\n") +
           sExtraSections +
           "[User access]\n"
           "STEAM_0:0:11 = waypoint\n"
           "STEAM_0:0:12 = bot\n"
           "STEAM_0:0:14 = config\n"
           "STEAM_0:0:17 = waypoint bot config\n";
}

class CommandsTest : public TempGameServerTest
{
protected:
    CommandsTest() : TempGameServerTest("tarvex_commands") {}

    void TearDown() override
    {
        StopServer();
        m_pLog.reset();
        TempGameServerTest::TearDown();
    }

    // Writes the configuration, loads the plugin into a new server on flat_room and starts the level.
    void Start(const std::string& sConfig = CommandsConfig(), bool bDedicated = true, int iMaxPlayers = 8)
    {
        m_pLog.reset();
        WriteConfig(sConfig);
        LoadServer(sim::CServer::MapPath("flat_room"), bDedicated, iMaxPlayers);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pServer->Start());
        std::srand(7);
        // Capture every line from here on, still handing it to the plugin's own writer.
        m_pLog.reset(new CLogCapture(true));
    }

    // Connects a human and lets the server run a few ticks.
    edict_t* Connect(const std::string& sName, const std::string& sSteamId)
    {
        edict_t* pEdict = Server().ConnectHuman(sName, sSteamId);
        EXPECT_NE(nullptr, pEdict);
        Server().RunTicks(2);
        EXPECT_NE(nullptr, ClientOf(pEdict));
        return pEdict;
    }

    // Runs a line typed by a client, or on the server console, on a clean capture.
    void ClientLine(edict_t* pEdict, const std::string& sLine)
    {
        Clear();
        Server().ClearConsoleText();
        Server().ClearClientOutput(pEdict);
        Server().ClientCommand(pEdict, sLine);
    }
    void ConsoleLine(const std::string& sLine)
    {
        Clear();
        Server().ClearConsoleText();
        Server().ServerCommand(sLine);
    }

    // The root run directly, as both roads do, with words split at blanks.
    TCommandResult Run(CClient* pClient, const std::string& sWords)
    {
        Clear();
        std::vector<std::string> aWords;
        std::istringstream cIn(sWords);
        for (std::string s; cIn >> s;)
            aWords.push_back(s);
        std::vector<const char*> aArgs;
        for (const std::string& s : aWords)
            aArgs.push_back(s.c_str());
        return CMainCommand::instance->Execute(pClient, (int)aArgs.size(), aArgs.empty() ? nullptr : aArgs.data());
    }

    void Clear()
    {
        if (m_pLog)
            m_pLog->Clear();
    }
    const std::vector<CLoggedLine>& Lines() const
    {
        static const std::vector<CLoggedLine> aNone;
        return m_pLog ? m_pLog->Lines() : aNone;
    }

    // Texts of the lines addressed to pClient (every line for nullptr when bAll).
    std::vector<std::string> TextsFor(const CClient* pClient) const
    {
        std::vector<std::string> a;
        for (const CLoggedLine& l : Lines())
            if (l.pClient == pClient)
                a.push_back(l.sText);
        return a;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> a;
        for (const CLoggedLine& l : Lines())
            a.push_back(l.sText);
        return a;
    }

    // A line with exactly this text, level and addressee was logged.
    bool Logged(TLogLevel iLevel, const CClient* pClient, const std::string& sText) const
    {
        return m_pLog && m_pLog->Logged(iLevel, pClient, sText);
    }
    bool LoggedText(const std::string& sText) const
    {
        for (const CLoggedLine& l : Lines())
            if (l.sText == sText)
                return true;
        return false;
    }

    std::string Dump() const { return m_pLog ? m_pLog->Dump() : std::string(); }

    std::string ReadConfig() const
    {
        std::ifstream f(ConfigPath(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Installed once the level runs, so that the plugin's own writer is there to hand the lines on to.
    std::unique_ptr<CLogCapture> m_pLog;
};
