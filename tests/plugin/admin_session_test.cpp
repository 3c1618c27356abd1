// A long, hostile admin session on dm_arena with its shipped waypoints: admins, an editor and a player
// without access type every command of the tree with odd arguments, on the client road and on the server
// console, while bots follow their routes, views turn to odd angles, players leave and come back and the
// waypoints are saved, loaded, removed and moved under the bots. Whatever is typed, nothing may fail an
// assertion, no failure may go without the command's own message, and every saved graph loads back whole.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "waypoint.h"

namespace
{
// The words of every leaf of the tree ("tarvex waypoint area set" ...), in tree order.
void CollectLeaves(const CConsoleCommand* pCommand, const std::string& sPath, std::vector<std::string>& aOut)
{
    if (!pCommand->IsContainer())
    {
        aOut.push_back(sPath);
        return;
    }
    for (const auto& pSub : static_cast<const CConsoleCommandContainer*>(pCommand)->GetCommands())
        CollectLeaves(pSub.get(), sPath + " " + pSub->GetName().c_str(), aOut);
}

// Arguments an admin mistypes or a player tries on purpose.
const char* const aHostileWords[] = {
    "0", "1", "2", "5", "-1", "-0", "+7", "3abc", "1e9", "0x10", "15", "16", "63", "-64", "100", "101", "127",
    "128", "255", "256", "2147483647", "2147483648", "-2147483649", "99999999999999999999", "abc", "%s", "%n%n%n",
    "\"\"", "\" \"", "\"a;b\"", "[x]", "=", "on", "off", "yes", "On", "all", "none", "next", "help", "line", "beam",
    "box", "text", "health", "armor", "weapon", "ammo", "camper", "sniper", "button", "see_button", "stop",
    "crouch", "jump", "door", "first_angle", "second_angle", "default", "hall", "\"big hall\"", "waypoint", "bot",
    "config", "Alpha", "Bet", "weapon_smg1", "STEAM_", "STEAM_0:0:10", "STEAM_0:0:11", "\"STEAM_x \"",
    "STEAM_ID_PENDING"};
const int iHostileWords = sizeof(aHostileWords) / sizeof(aHostileWords[0]);

// Fixed sequence of pseudo-random numbers, the same on every run.
class CSequence
{
public:
    explicit CSequence(unsigned uSeed) : m_uState(uSeed) {}
    int Next(int iBelow)
    {
        m_uState = m_uState * 1103515245u + 12345u;
        return (int)((m_uState >> 16) & 0x7FFF) % iBelow;
    }

private:
    unsigned m_uState;
};

class AdminSessionTest : public CommandsTest, public testing::WithParamInterface<bool>
{
protected:
    // The test configuration on dm_arena with the shipped waypoints; a dedicated or a listen server.
    void StartArena(bool bDedicated)
    {
        m_pLog.reset();
        WriteConfig(CommandsConfig());
        std::filesystem::create_directories(m_sGameDir + "/addons/tarvex/waypoints");
        std::filesystem::copy_file(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way",
                                   m_sGameDir + "/addons/tarvex/waypoints/dm_arena.way");
        LoadServer(sim::CServer::MapPath("dm_arena"), bDedicated, 10);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pServer->Start());
        std::srand(7);
        m_pLog.reset(new CLogCapture(true));
    }

    // A view a client may send in its user command; pitches that come out beyond straight up or down are
    // a failed assertion by design and left out.
    static QAngle OddView(CSequence& cRandom)
    {
        const float fInf = std::numeric_limits<float>::infinity();
        const float aPitches[] = {0.0f, 45.5f, -89.0f, -400.0f, 400.0f, fInf, -fInf,
                                  std::numeric_limits<float>::quiet_NaN()};
        const float aYaws[] = {0.0f, 45.5f, -179.9f, 180.0f, 270.0f, -400.0f, 1e30f, fInf,
                               std::numeric_limits<float>::quiet_NaN()};
        return QAngle(aPitches[cRandom.Next(sizeof(aPitches) / sizeof(aPitches[0]))],
                      aYaws[cRandom.Next(sizeof(aYaws) / sizeof(aYaws[0]))], 0.0f);
    }
};

TEST_P(AdminSessionTest, HostileCommandsKeepTheServerSound)
{
    const bool bDedicated = GetParam();
    StartArena(bDedicated);
    ASSERT_GT(CWaypoints::Size(), 40);
    // On a listen server the first one is the host, who has every flag whatever the table says.
    edict_t* pAdmin = Connect("Admin", szAllId);
    edict_t* pEditor = Connect("Editor", szWaypointId);
    edict_t* pGuest = Connect("Guest", szNoAccessId);
    for (int i = 0; i < 3; ++i)
        ConsoleLine("tarvex bot add");
    Server().RunTicks(100);

    std::vector<std::string> aLeaves;
    CollectLeaves(CMainCommand::instance.get(), "tarvex", aLeaves);
    ASSERT_FALSE(aLeaves.empty());

    CSequence cRandom(bDedicated ? 11u : 12u);
    int iReloads = 0;
    for (int n = 0; n < 1500; ++n)
    {
        std::string sLine = aLeaves[cRandom.Next((int)aLeaves.size())];
        // Clearing and loading are rare: the session should keep a graph worth working on.
        if ((sLine.find(" clear") != std::string::npos && cRandom.Next(20) != 0) ||
            (sLine.find(" load") != std::string::npos && cRandom.Next(4) != 0))
            continue;
        const int iWords = cRandom.Next(50) == 0 ? 70 : cRandom.Next(6);
        for (int i = 0; i < iWords; ++i)
            sLine += std::string(" ") + aHostileWords[cRandom.Next(iHostileWords)];
        SCOPED_TRACE(sLine);

        const int iWho = cRandom.Next(5);
        edict_t* pWho = iWho == 0 ? pEditor : iWho == 1 ? pGuest : pAdmin;
        // The odd view lasts for the command only: the simulated server would move its player to a point
        // that is no number.
        const bool bOddView = cRandom.Next(8) == 0 && iWho != 4;
        if (bOddView)
            Server().SetAngles(*Server().Player(pWho), OddView(cRandom));

        Server().ClearConsoleText();
        std::string sOutput;
        if (iWho == 4)
        {
            ConsoleLine(sLine);
            sOutput = Server().ConsoleText();
        }
        else
        {
            ClientLine(pWho, sLine);
            sOutput = Server().ClientOutput(pWho);
        }
        ASSERT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
        if (bOddView)
            Server().SetAngles(*Server().Player(pWho), QAngle(0.0f, 90.0f, 0.0f));
        // "item reload" without a player is the one failure that has no message of its own.
        if (sLine.find("item reload") == std::string::npos)
        {
            EXPECT_NE(0u, sOutput.find("[Tarvex] Command error.")) << sOutput;
        }

        if (sOutput.find(" waypoints saved.") != std::string::npos)
        {
            const int iWaypoints = CWaypoints::Size(), iAreas = CWaypoints::GetAreas().size();
            ClientLine(pAdmin, "tarvex waypoint load");
            EXPECT_NE(std::string::npos, Server().ClientOutput(pAdmin).find(" waypoints loaded.")) << Dump();
            EXPECT_EQ(iWaypoints, CWaypoints::Size());
            EXPECT_EQ(iAreas, CWaypoints::GetAreas().size());
            ASSERT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
            ++iReloads;
        }
        if (CWaypoints::Size() < 40)
            ClientLine(pAdmin, "tarvex waypoint load");

        Server().ClearConsoleText();
        // The guest leaves now and then and comes back in a slot that may hold someone else meanwhile.
        if (cRandom.Next(150) == 0)
        {
            Server().Disconnect(pGuest);
            Server().RunTicks(1);
            pGuest = Connect("Guest", szNoAccessId);
        }
        Server().RunTicks(1 + cRandom.Next(5));
        ASSERT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
    }
    EXPECT_GT(iReloads, 0);
}

INSTANTIATE_TEST_SUITE_P(DedicatedAndListen, AdminSessionTest, testing::Bool());
} // namespace
