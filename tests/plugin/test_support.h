#pragma once
// Support shared by the plugin tests: a temporary folder of the test's own, the capture of the plugin's log
// lines, and the plugin loaded into a simulated server whose game folder lives in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host/server.h"
#include "kest/log.h"

#include "clients.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"
#include "waypoint.h"

// The whole file as bytes; "" when it can't be read.
inline std::string ReadFileBytes(const std::string& sPath)
{
    std::ifstream cIn(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(cIn), std::istreambuf_iterator<char>());
}

// A new folder "<prefix>_XXXXXX" below ::testing::TempDir(), removed with all it holds when the object goes.
// A folder that could not be made is a test failure and leaves Path() empty.
class CTempFolder
{
public:
    explicit CTempFolder(const std::string& sPrefix)
    {
        std::string sTemplate = ::testing::TempDir() + sPrefix + "_XXXXXX";
        const char* szFolder = mkdtemp(&sTemplate[0]);
        if (szFolder)
            m_sPath = szFolder;
        else
            ADD_FAILURE() << "Cannot make the temporary folder " << sTemplate;
    }
    ~CTempFolder()
    {
        if (m_sPath.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_sPath, ec);
        EXPECT_FALSE(ec) << "Cannot remove " << m_sPath << ": " << ec.message();
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    bool Created() const { return !m_sPath.empty(); }
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
};

// A temporary server layout: the executable "lives" at ROOT/srcds/srcds_linux, so the plugin looks for (and
// writes) its configuration only below ROOT. The executable path is given back to the process at the end.
class CTempServerRoot
{
public:
    explicit CTempServerRoot(const std::string& sPrefix) : m_cFolder(sPrefix)
    {
        if (m_cFolder.Created())
            CTarvexPlugin::SetProcessPathOverride((m_cFolder.Path() + "/srcds/srcds_linux").c_str());
    }
    ~CTempServerRoot() { CTarvexPlugin::SetProcessPathOverride(nullptr); }
    CTempServerRoot(const CTempServerRoot&) = delete;
    CTempServerRoot& operator=(const CTempServerRoot&) = delete;

    bool Created() const { return m_cFolder.Created(); }
    const std::string& Path() const { return m_cFolder.Path(); }

private:
    CTempFolder m_cFolder;
};

// One captured log line: sLine as the writer got it, sText without the "[Tarvex] " prefix and the line end.
struct CLoggedLine
{
    TLogLevel iLevel;
    const CClient* pClient;
    std::string sText;
    std::string sLine;
};

// Captures every line handed to the console writer while the object lives, optionally passing it on to the
// writer that was installed before. At the end that writer, the console level and the file level are back.
class CLogCapture
{
public:
    explicit CLogCapture(bool bForward = false)
        : m_pPrevious(pActive), m_pOldWriter(CLogger::pConsoleWriter), m_iOldConsoleLevel(CLogger::iConsoleLevel),
          m_iOldFileLevel(kest::log::iFileLevel), m_bForward(bForward)
    {
        pActive = this;
        CLogger::pConsoleWriter = Write;
    }
    ~CLogCapture()
    {
        pActive = m_pPrevious;
        CLogger::pConsoleWriter = m_pOldWriter;
        CLogger::iConsoleLevel = m_iOldConsoleLevel;
        kest::log::iFileLevel = m_iOldFileLevel;
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    void Clear() { m_aLines.clear(); }
    const std::vector<CLoggedLine>& Lines() const { return m_aLines; }

    // A line of that level with exactly this text (without prefix and line end) was logged.
    bool Logged(TLogLevel iLevel, const std::string& sText) const
    {
        for (const CLoggedLine& l : m_aLines)
            if (l.iLevel == iLevel && l.sText == sText)
                return true;
        return false;
    }
    // The same, addressed to that client (nullptr: to nobody).
    bool Logged(TLogLevel iLevel, const CClient* pClient, const std::string& sText) const
    {
        for (const CLoggedLine& l : m_aLines)
            if (l.iLevel == iLevel && l.pClient == pClient && l.sText == sText)
                return true;
        return false;
    }
    // Lines of that level.
    int Count(TLogLevel iLevel) const
    {
        int n = 0;
        for (const CLoggedLine& l : m_aLines)
            n += l.iLevel == iLevel;
        return n;
    }
    // Every line as the writer got it, one after the other.
    std::string Text() const
    {
        std::string s;
        for (const CLoggedLine& l : m_aLines)
            s += l.sLine;
        return s;
    }
    // Every line with its level and whether it was addressed to a client, for failure messages.
    std::string Dump() const
    {
        std::string s;
        for (const CLoggedLine& l : m_aLines)
            s += std::to_string(l.iLevel) + (l.pClient ? " client: " : " -: ") + l.sText + "\n";
        return s;
    }

private:
    static void Write(TLogLevel iLevel, const CClient* pClient, const char* szLine)
    {
        if (!pActive)
            return;
        std::string sText(szLine);
        if (sText.rfind("[Tarvex] ", 0) == 0)
            sText.erase(0, 9);
        if (!sText.empty() && sText.back() == '\n')
            sText.pop_back();
        pActive->m_aLines.push_back({iLevel, pClient, sText, szLine});
        if (pActive->m_bForward && pActive->m_pOldWriter)
            pActive->m_pOldWriter(iLevel, pClient, szLine);
    }

    static inline CLogCapture* pActive = nullptr;

    CLogCapture* m_pPrevious;
    TConsoleWriter m_pOldWriter;
    TLogLevel m_iOldConsoleLevel;
    int m_iOldFileLevel;
    bool m_bForward;
    std::vector<CLoggedLine> m_aLines;
};

// The plugin on a simulated server, with a game folder ROOT/hl2mp (and its addons/tarvex) and the executable
// at ROOT/srcds/srcds_linux in a temporary folder of the test's own; the waypoints are cleared before and after.
class TempGameServerTest : public ::testing::Test
{
protected:
    explicit TempGameServerTest(const char* szPrefix) : m_cRoot(szPrefix) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_cRoot.Created());
        m_sFolder = m_cRoot.Path();
        m_sGameDir = m_sFolder + "/hl2mp";
        std::filesystem::create_directories(m_sGameDir + "/addons/tarvex");
        std::filesystem::create_directories(m_sFolder + "/srcds");
        CWaypoints::Clear();
    }

    void TearDown() override
    {
        StopServer();
        CWaypoints::Clear();
    }

    std::string ConfigPath() const { return m_sGameDir + "/addons/tarvex/config.ini"; }
    void WriteConfig(const std::string& sConfig) const
    {
        std::ofstream f(ConfigPath(), std::ios::binary);
        f << sConfig;
    }

    // A new server on the map with the plugin loaded; the level is not started yet.
    void LoadServer(const std::string& sMapFile, bool bDedicated, int iMaxPlayers)
    {
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sMapFile;
        cOptions.sGameDir = m_sGameDir;
        cOptions.iMaxPlayers = iMaxPlayers;
        cOptions.bDedicated = bDedicated;
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
    }

    void StopServer()
    {
        if (m_pServer)
            m_pServer->Shutdown();
        m_pServer.reset();
    }

    sim::CServer& Server() { return *m_pServer; }

    // The registry's player of an edict (null when its slot is empty), and the client when it is a human.
    static CPlayer* PlayerOf(edict_t* pEdict) { return CPlayers::Get(CPlayers::GetIndex(pEdict)).get(); }
    static CClient* ClientOf(edict_t* pEdict)
    {
        CPlayer* p = PlayerOf(pEdict);
        return p && !p->IsBot() ? static_cast<CClient*>(p) : nullptr;
    }

    bool ConsoleHas(const std::string& sText) const
    {
        return m_pServer->ConsoleText().find(sText) != std::string::npos;
    }

    CTempServerRoot m_cRoot;
    std::string m_sFolder;
    std::string m_sGameDir;
    std::unique_ptr<sim::CServer> m_pServer;
};
