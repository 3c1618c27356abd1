// Saves that survive being killed: a child process saves a waypoint file and config.ini in a loop and is
// killed with SIGKILL at random moments (fixed seed); after each kill both files load and hold either the
// content they had before that save or the new one. TARVEX_SAVE_KILLS sets the number of kills (50 by
// default; scripts/kill_test.sh runs 1,000).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kest/file.h"
#include "kest/ini_file.h"

#include "config.h"
#include "test_support.h"
#include "waypoint.h"

namespace
{
// The waypoint graph: a grid of 40 by 40 waypoints, every one joined to the next, so that a save writes
// some tens of kilobytes. Its two shapes differ in where the first waypoint stands.
void MakeGraph()
{
    CWaypoints::Clear();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            CWaypoints::Add(Vector(x * 64.0f, y * 64.0f, 0.0f), FWaypointNone, y);
    for (int i = 0; i + 1 < CWaypoints::Size(); ++i)
    {
        CWaypoints::CreatePath(i, i + 1);
        CWaypoints::CreatePath(i + 1, i);
    }
}

void Shape(int iShape) { CWaypoints::Move(0, Vector(0.0f, 0.0f, iShape * 32.0f)); }

const char* const aAccess[2] = {"bot", "waypoint config"};

std::string ConfigText(int iShape)
{
    return std::string("; kept through every save\n[General]\nnames = Alpha, Beta ;\n\n[User access]\n"
                       "STEAM_0:0:1 = ") +
           aAccess[iShape] + "\nSTEAM_0:0:2 = bot ; the tester\n";
}

int KillCount()
{
    const char* sz = std::getenv("TARVEX_SAVE_KILLS");
    int n = sz ? std::atoi(sz) : 0;
    return n > 0 ? n : 50;
}

class SaveKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sWaypoints = m_cFolder.Path() + "/dm_test.way";
        m_sConfig = m_cFolder.Path() + "/config.ini";
        MakeGraph();
        for (int iShape = 0; iShape < 2; ++iShape)
        {
            Shape(iShape);
            ASSERT_TRUE(CWaypoints::Save(m_sWaypoints.c_str(), "dm_test"));
            m_aWaypoints[iShape] = ReadFileBytes(m_sWaypoints);
        }
        CConfiguration::Clear();
        CConfiguration::SetFileName(m_sConfig.c_str());
    }
    void TearDown() override
    {
        CWaypoints::Clear();
        CConfiguration::Clear();
    }

    // Saves both files over and over, alternating their two contents, and writes a byte to iReady after
    // the first round; never returns.
    [[noreturn]] void SaveForever(int iReady)
    {
        for (unsigned i = 1;; ++i)
        {
            int iShape = (int)(i % 2);
            Shape(iShape);
            CWaypoints::Save(m_sWaypoints.c_str(), "dm_test");
            CConfiguration::SetClientAccess(kest::string("STEAM_0:0:1"),
                                            iShape ? FCommandAccessWaypoint | FCommandAccessConfig : FCommandAccessBot);
            if (i == 1 && write(iReady, "r", 1) != 1)
                _exit(1);
        }
    }

    CTempFolder m_cFolder{"tarvex_kill"};
    CLogCapture m_cLog;
    std::string m_sWaypoints, m_sConfig;
    std::string m_aWaypoints[2];
};

TEST_F(SaveKillTest, EveryKillLeavesTheOldOrTheNewFiles)
{
    // The first content is on disk before the first child starts.
    {
        std::FILE* f = std::fopen(m_sConfig.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fputs(ConfigText(0).c_str(), f);
        std::fclose(f);
        Shape(0);
        ASSERT_TRUE(CWaypoints::Save(m_sWaypoints.c_str(), "dm_test"));
    }
    const int iKills = KillCount();
    std::mt19937 cRandom(20261225);
    int iMidSave = 0;
    for (int iKill = 0; iKill < iKills; ++iKill)
    {
        SCOPED_TRACE("kill " + std::to_string(iKill));
        int aPipe[2];
        ASSERT_EQ(0, pipe(aPipe));
        std::fflush(nullptr);
        pid_t iChild = fork();
        ASSERT_GE(iChild, 0);
        if (iChild == 0)
        {
            close(aPipe[0]);
            SaveForever(aPipe[1]);
        }
        close(aPipe[1]);
        // Once the child saves, a moment of up to about two rounds of saving.
        char c;
        bool bReady = read(aPipe[0], &c, 1) == 1;
        close(aPipe[0]);
        if (bReady)
            usleep(cRandom() % 3000);
        ASSERT_EQ(0, kill(iChild, SIGKILL));
        int iStatus = 0;
        ASSERT_EQ(iChild, waitpid(iChild, &iStatus, 0));
        ASSERT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGKILL) << iStatus;

        iMidSave += kest::file::exists((m_sWaypoints + ".tmp").c_str()) ||
                    kest::file::exists((m_sConfig + ".tmp").c_str());

        // Both files load and hold one of their two contents; the loads take away what a save left behind.
        const std::string sWaypoints = ReadFileBytes(m_sWaypoints);
        ASSERT_TRUE(sWaypoints == m_aWaypoints[0] || sWaypoints == m_aWaypoints[1]) << sWaypoints.size() << " bytes";
        ASSERT_TRUE(CWaypoints::Load(m_sWaypoints.c_str(), "dm_test")) << m_cLog.Text();
        EXPECT_EQ(1600, CWaypoints::Size());
        EXPECT_FLOAT_EQ(sWaypoints == m_aWaypoints[0] ? 0.0f : 32.0f, CWaypoints::Get(0).vOrigin.z);
        EXPECT_FALSE(kest::file::exists((m_sWaypoints + ".tmp").c_str()));

        const std::string sConfig = ReadFileBytes(m_sConfig);
        ASSERT_TRUE(sConfig == ConfigText(0) || sConfig == ConfigText(1)) << sConfig;
        kest::ini_file cIni(m_sConfig.c_str());
        ASSERT_EQ(kest::EIniSuccess, cIni.load());
        EXPECT_FALSE(kest::file::exists((m_sConfig + ".tmp").c_str()));
    }
    // Enough of the kills fell in the middle of a save to have tested something.
    EXPECT_GT(iMidSave, 0);
    std::printf("%d kills, %d of them in the middle of a save\n", iKills, iMidSave);
}
} // namespace
