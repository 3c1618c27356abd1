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

#include "host/server.h"

#include "bot.h"
#include "clients.h"
#include "console_commands.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"
#include "waypoint.h"

// One captured log line, without the "[Tarvex] " prefix and the line end.
struct CLoggedLine
{
    TLogLevel iLevel;
    const CClient* pClient;
    std::string sText;
};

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

class CommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string sTemplate = ::testing::TempDir() + "tarvex_commands_XXXXXX";
        char* szFolder = mkdtemp(&sTemplate[0]);
        ASSERT_NE(nullptr, szFolder);
        m_sFolder = szFolder;
        m_sGameDir = m_sFolder + "/hl2mp";
        std::filesystem::create_directories(m_sGameDir + "/addons/tarvex");
        std::filesystem::create_directories(m_sFolder + "/srcds");
        CTarvexPlugin::SetProcessPathOverride((m_sFolder + "/srcds/srcds_linux").c_str());
        CWaypoints::Clear();
    }

    void TearDown() override
    {
        if (m_pServer)
            m_pServer->Shutdown();
        m_pServer.reset();
        if (pInstance == this)
        {
            CLogger::pConsoleWriter = pForward;
            pInstance = nullptr;
        }
        CWaypoints::Clear();
        CTarvexPlugin::SetProcessPathOverride(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_sFolder, ec);
    }

    // Writes the configuration, loads the plugin into a new server on flat_room and starts the level.
    void Start(const std::string& sConfig = CommandsConfig(), bool bDedicated = true, int iMaxPlayers = 8)
    {
        {
            std::ofstream f(ConfigPath(), std::ios::binary);
            f << sConfig;
        }
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath("flat_room");
        cOptions.sGameDir = m_sGameDir;
        cOptions.iMaxPlayers = iMaxPlayers;
        cOptions.bDedicated = bDedicated;
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(m_pServer->Start());
        std::srand(7);
        // Capture every line from here on, still handing it to the plugin's own writer.
        pForward = CLogger::pConsoleWriter;
        pInstance = this;
        CLogger::pConsoleWriter = Capture;
    }

    sim::CServer& Server() { return *m_pServer; }
    std::string ConfigPath() const { return m_sGameDir + "/addons/tarvex/config.ini"; }

    static CClient* ClientOf(edict_t* pEdict)
    {
        CPlayer* p = CPlayers::Get(CPlayers::GetIndex(pEdict)).get();
        return p && !p->IsBot() ? static_cast<CClient*>(p) : nullptr;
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

    void Clear() { m_aLines.clear(); }
    const std::vector<CLoggedLine>& Lines() const { return m_aLines; }

    // Texts of the lines addressed to pClient (every line for nullptr when bAll).
    std::vector<std::string> TextsFor(const CClient* pClient) const
    {
        std::vector<std::string> a;
        for (const CLoggedLine& l : m_aLines)
            if (l.pClient == pClient)
                a.push_back(l.sText);
        return a;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> a;
        for (const CLoggedLine& l : m_aLines)
            a.push_back(l.sText);
        return a;
    }

    // A line with exactly this text, level and addressee was logged.
    bool Logged(TLogLevel iLevel, const CClient* pClient, const std::string& sText) const
    {
        for (const CLoggedLine& l : m_aLines)
            if (l.iLevel == iLevel && l.pClient == pClient && l.sText == sText)
                return true;
        return false;
    }
    bool LoggedText(const std::string& sText) const
    {
        for (const CLoggedLine& l : m_aLines)
            if (l.sText == sText)
                return true;
        return false;
    }

    std::string Dump() const
    {
        std::string s;
        for (const CLoggedLine& l : m_aLines)
            s += std::to_string(l.iLevel) + (l.pClient ? " client: " : " -: ") + l.sText + "\n";
        return s;
    }

    std::string ReadConfig() const
    {
        std::ifstream f(ConfigPath(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    static void Capture(TLogLevel iLevel, const CClient* pClient, const char* szLine)
    {
        if (pInstance)
        {
            std::string s(szLine);
            if (s.rfind("[Tarvex] ", 0) == 0)
                s.erase(0, 9);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            pInstance->m_aLines.push_back({iLevel, pClient, s});
        }
        if (pForward)
            pForward(iLevel, pClient, szLine);
    }

    static inline CommandsTest* pInstance = nullptr;
    static inline TConsoleWriter pForward = nullptr;

    std::string m_sFolder;
    std::string m_sGameDir;
    std::unique_ptr<sim::CServer> m_pServer;
    std::vector<CLoggedLine> m_aLines;
};
