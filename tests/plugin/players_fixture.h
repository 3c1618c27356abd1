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

#include "host/server.h"

#include "bot.h"
#include "clients.h"
#include "mod.h"
#include "players.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"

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

class PluginServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string sTemplate = ::testing::TempDir() + "tarvex_players_XXXXXX";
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
        // The engine behind the plugin's console writer is gone.
        CLogger::pConsoleWriter = nullptr;
        CWaypoints::Clear();
        CTarvexPlugin::SetProcessPathOverride(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_sFolder, ec);
    }

    // Writes the configuration, loads the plugin into a new server on the map and starts the level.
    void Start(const std::string& sConfig, bool bDedicated = true, int iMaxPlayers = 8,
               const std::string& sMapFile = "")
    {
        if (m_pServer)
        {
            m_pServer->Shutdown();
            m_pServer.reset();
        }
        {
            std::ofstream f(m_sGameDir + "/addons/tarvex/config.ini", std::ios::binary);
            f << sConfig;
        }
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sMapFile.empty() ? sim::CServer::MapPath("flat_room") : sMapFile;
        cOptions.sGameDir = m_sGameDir;
        cOptions.iMaxPlayers = iMaxPlayers;
        cOptions.bDedicated = bDedicated;
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(m_pServer->Start());
        ClientLines().clear();
        CLogger::pConsoleWriter = CaptureClientLine;
        // Random choices of the plugin are repeatable from here on.
        std::srand(7);
    }

    sim::CServer& Server() { return *m_pServer; }

    // The registry's player of an edict (null when its slot is empty).
    static CPlayer* PlayerOf(edict_t* pEdict) { return CPlayers::Get(CPlayers::GetIndex(pEdict)).get(); }
    static CClient* ClientOf(edict_t* pEdict)
    {
        CPlayer* p = PlayerOf(pEdict);
        return p && !p->IsBot() ? static_cast<CClient*>(p) : nullptr;
    }

    // Whether a line addressed to that client holds the text.
    static bool ClientGot(const CClient* pClient, const std::string& sText)
    {
        for (const auto& line : ClientLines())
            if (line.first == pClient && line.second.find(sText) != std::string::npos)
                return true;
        return false;
    }

    bool ConsoleHas(const std::string& sText) const
    {
        return m_pServer->ConsoleText().find(sText) != std::string::npos;
    }

    std::string m_sFolder;
    std::string m_sGameDir;
    std::unique_ptr<sim::CServer> m_pServer;
};
