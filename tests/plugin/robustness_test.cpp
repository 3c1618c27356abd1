// Damaged and odd input from outside: configuration files, waypoint files and game events. Every case is
// drawn from a fixed seed, so a failure names a round that can be run again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kest/log.h"

#include "config.h"
#include "item.h"
#include "mod.h"
#include "players_fixture.h"
#include "test_support.h"
#include "waypoint.h"
#include "waypoint_navigator.h"
#include "weapon.h"

namespace
{
void WriteFile(const std::string& sPath, const std::string& s)
{
    std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
    f << s;
}

// Printable form of damaged text for failure messages.
std::string Visible(const std::string& s)
{
    std::string r;
    for (unsigned char c : s)
    {
        if (c == '\n')
            r += "\\n\n";
        else if (c == '\r')
            r += "\\r";
        else if (c < 32 || c >= 127)
        {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%02x", c);
            r += sz;
        }
        else
            r += (char)c;
    }
    return r;
}

//------------------------------------------------------------------------------------------------------
// Configuration.
//------------------------------------------------------------------------------------------------------
class ConfigRobustnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sFile = m_cFolder.Path() + "/config.ini";
        CLogger::iConsoleLevel = ELogLevelTrace;
        kest::log::iFileLevel = ELogLevelWarning;
        CConfiguration::Clear();
        CConfiguration::SetFileName(m_sFile.c_str());
        m_sOldModName = CMod::sModName.duplicate();
        m_aOldTeams = CMod::aTeamNames;
        m_aOldNames = CMod::aBotNames;
    }

    void TearDown() override
    {
        CConfiguration::Clear();
        CWeapons::Clear();
        CItems::ClearItemClasses();
        kest::log::close_file();
        CMod::sModName = std::move(m_sOldModName);
        CMod::aTeamNames = m_aOldTeams;
        CMod::aBotNames = m_aOldNames;
    }

    // The shipped configuration, without its (commented) log file line: a damaged copy must not open a
    // log file outside the test's folder.
    static std::string ShippedConfig()
    {
        std::string s = ReadFileBytes(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini");
        EXPECT_NE(std::string::npos, s.find("[HalfLife2Deathmatch.weapons]"));
        size_t i = s.find("; file_log = ");
        if (i != std::string::npos)
            s.erase(i, s.find('\n', i) + 1 - i);
        return s;
    }

    // What a configuration gives the rest of the plugin, as one text.
    static std::string Loaded(TModId iModId)
    {
        std::string s = "mod " + std::to_string(iModId) + " " + CMod::sModName.c_str() + "\nnames";
        for (const kest::string& sName : CMod::aBotNames)
            s += " <" + std::string(sName.c_str(), sName.size()) + ">";
        s += "\nteams";
        for (const kest::string& sTeam : CMod::aTeamNames)
            s += " <" + std::string(sTeam.c_str(), sTeam.size()) + ">";
        s += "\nweapons";
        for (int i = 0; i < CWeapons::Size(); ++i)
        {
            const CWeapon* pWeapon = CWeapons::Get(i)->GetBaseWeapon();
            s += " " + std::string(pWeapon->pWeaponClass->sClassName.c_str()) + "/" +
                 std::to_string(pWeapon->iClipSize[0]) + "/" + std::to_string(pWeapon->aAmmos[0].size());
        }
        for (int iType = 0; iType < CItems::iItemTypes; ++iType)
            s += "\nitems " + std::to_string(iType) + ": " + std::to_string(CItems::GetItemClassCount(iType));
        return s + "\n";
    }

    CTempFolder m_cFolder{"tarvex_robust_config"};
    CLogCapture m_cLog;
    std::string m_sFile;
    kest::string m_sOldModName;
    kest::vector<kest::string> m_aOldTeams, m_aOldNames;
};

// One random change of the text: the kinds of damage an editor, a transfer or a careless admin leaves.
void Damage(std::string& s, std::mt19937& rng)
{
    static const char* const aInserts[] = {"\\", ";", "[", "]", "=", ",", "\r", "\n", " ", "\t", "\\,", "\\\r\n",
                                           "[General]", "[HalfLife2Deathmatch.weapons]", "default = ", "ammo ",
                                           "secondary, ", "clip 99999999999, ", "type ", " 0", "-1"};
    const int iInserts = sizeof(aInserts) / sizeof(aInserts[0]);
    if (s.empty())
    {
        s = aInserts[rng() % iInserts];
        return;
    }
    size_t iAt = rng() % s.size();
    switch (rng() % 8)
    {
    case 0: // a byte changed
        s[iAt] = (char)(rng() % 256);
        break;
    case 1: // a piece cut out
        s.erase(iAt, 1 + rng() % 40);
        break;
    case 2: // something inserted
        s.insert(iAt, aInserts[rng() % iInserts]);
        break;
    case 3: // a zero byte
        s.insert(iAt, 1, '\0');
        break;
    case 4: // cut short
        s.resize(iAt);
        break;
    case 5: // an overlong run
        s.insert(iAt, std::string(1 + rng() % 5000, "x,\\ "[rng() % 4]));
        break;
    case 6: // a line repeated
    {
        size_t iBegin = s.rfind('\n', iAt);
        iBegin = iBegin == std::string::npos ? 0 : iBegin + 1;
        size_t iEnd = s.find('\n', iAt);
        iEnd = iEnd == std::string::npos ? s.size() : iEnd + 1;
        s.insert(iBegin, s.substr(iBegin, iEnd - iBegin));
        break;
    }
    default: // line ends of another system from here on
    {
        bool bCrOnly = rng() % 2 == 0;
        for (size_t i = s.find('\n', iAt); i != std::string::npos; i = s.find('\n', i + 2))
        {
            if (bCrOnly)
                s[i] = '\r';
            else
                s.insert(i, 1, '\r');
        }
        break;
    }
    }
}

// A damaged file never opens a log file: its path would be relative to the test's working folder.
bool OpensNoLogFile(const std::string& s)
{
    for (size_t i = s.find("file_log"); i != std::string::npos; i = s.find("file_log", i + 1))
        if (s.compare(i, 14, "file_log_level") != 0)
            return false;
    return true;
}

TEST_F(ConfigRobustnessTest, DamagedConfigurationsLoadAndKeepTheirAccessChange)
{
    // Whatever a damaged copy of the shipped file holds, it loads without harm, and granting an access
    // writes it back so that the next load gives the same mod, names, teams, weapons and items, plus the
    // access.
    const std::string sShipped = ShippedConfig();
    std::mt19937 rng(5021);
    int iRounds = 0;
    for (int iRound = 0; iRound < 250; ++iRound)
    {
        std::string sText = sShipped;
        int iDamages = 1 + (int)(rng() % 6);
        for (int i = 0; i < iDamages; ++i)
            Damage(sText, rng);
        if (!OpensNoLogFile(sText))
            continue;
        ++iRounds;
        SCOPED_TRACE("round " + std::to_string(iRound) + ":\n" + Visible(sText));
        WriteFile(m_sFile, sText);

        testing::internal::CaptureStdout(); // the INI reader's syntax error reports
        TModId iModId = CConfiguration::Load("hl2mp", "hl2mp");
        std::string sBefore = Loaded(iModId);
        int iSaved = CConfiguration::SetClientAccess("STEAM_0:1:424242", FCommandAccessBot | FCommandAccessConfig);
        CConfiguration::Clear();
        TModId iAgain = CConfiguration::Load("hl2mp", "hl2mp");
        testing::internal::GetCapturedStdout();

        ASSERT_GE(iModId, 0);
        ASSERT_EQ(kest::EIniSuccess, iSaved);
        ASSERT_EQ(sBefore, Loaded(iAgain)) << Visible(ReadFileBytes(m_sFile));
        ASSERT_EQ(FCommandAccessBot | FCommandAccessConfig, CConfiguration::GetClientAccess("STEAM_0:1:424242"))
            << Visible(ReadFileBytes(m_sFile));
    }
    EXPECT_GT(iRounds, 200);
}

//------------------------------------------------------------------------------------------------------
// Waypoint files.
//------------------------------------------------------------------------------------------------------
class WaypointFileRobustnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        CLogger::iConsoleLevel = ELogLevelTrace;
        CWaypoints::Clear();
    }
    void TearDown() override { CWaypoints::Clear(); }

    std::string File(const char* szName) const { return m_cFolder.Path() + "/" + szName; }

    // The graph as one text: waypoints with their fields, arcs with theirs, the area names.
    static std::string Graph()
    {
        std::string s;
        char sz[160];
        for (int id = 0; id < CWaypoints::Size(); ++id)
        {
            const CWaypoint& w = CWaypoints::Get(id);
            unsigned int aBits[3];
            std::memcpy(aBits, &w.vOrigin.x, 4);
            std::memcpy(aBits + 1, &w.vOrigin.y, 4);
            std::memcpy(aBits + 2, &w.vOrigin.z, 4);
            std::snprintf(sz, sizeof(sz), "%d: %08x %08x %08x f%x a%d g%d ->", id, aBits[0], aBits[1], aBits[2],
                          (unsigned)w.iFlags, (int)w.iAreaId, w.iArgument);
            s += sz;
            for (const auto& arc : CWaypoints::GetPaths(id))
            {
                std::snprintf(sz, sizeof(sz), " %d/%x/%x", arc.target, (unsigned)arc.edge.iFlags,
                              (unsigned)arc.edge.iArgument);
                s += sz;
            }
            s += "\n";
        }
        for (const kest::string& sArea : CWaypoints::GetAreas())
            s += "area <" + std::string(sArea.c_str(), sArea.size()) + ">\n";
        return s;
    }

    // A graph with areas, crossing paths and the fields of every kind used, as saved.
    std::string GoodFile()
    {
        CWaypoints::Clear();
        CWaypoints::AddAreaName(kest::string("roof"));
        CWaypoints::AddAreaName(kest::string("cellar"));
        for (int i = 0; i < 12; ++i)
            CWaypoints::Add(Vector(100.0f * i, 50.0f * (i % 3), 10.0f * (i % 2)), (TWaypointFlags)(i * 5),
                            i * 0x01020304, (TAreaId)(i % 3));
        for (int i = 0; i < 12; ++i)
        {
            CWaypoints::CreatePath(i, (i + 1) % 12, 0.0f, (TPathFlags)i);
            if (i % 4 == 0)
                CWaypoints::CreatePath(i, (i + 5) % 12);
        }
        EXPECT_TRUE(CWaypoints::Save(File("good.way").c_str(), "dm_test"));
        CWaypoints::Clear();
        return ReadFileBytes(File("good.way"));
    }

    CTempFolder m_cFolder{"tarvex_robust_way"};
    CLogCapture m_cLog;
};

TEST_F(WaypointFileRobustnessTest, WhatADamagedFileLoadsSavesAndLoadsBackTheSame)
{
    // A damaged file either loads to a consistent graph, which then saves and loads back unchanged, or
    // is refused and leaves an empty graph.
    const std::string sGood = GoodFile();
    ASSERT_GT(sGood.size(), 300u);
    static const unsigned int aExtremes[] = {0u,          1u,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                             0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0x000000FFu,
                                             0x00000800u, 0x0000000Cu, 0x80000001u};
    std::mt19937 rng(818);
    int iLoaded = 0;
    for (int iRound = 0; iRound < 250; ++iRound)
    {
        std::string s = sGood;
        int iDamages = 1 + (int)(rng() % 3);
        for (int d = 0; d < iDamages; ++d)
        {
            size_t iAt = rng() % s.size();
            switch (rng() % 6)
            {
            case 0:
                s[iAt] = (char)(s[iAt] ^ (1 << (rng() % 8)));
                break;
            case 1: // an extreme value at any offset, aligned to no record
            {
                unsigned int v = aExtremes[rng() % (sizeof(aExtremes) / sizeof(aExtremes[0]))];
                for (int b = 0; b < 4 && iAt + b < s.size(); ++b)
                    s[iAt + b] = (char)(v >> (8 * b));
                break;
            }
            case 2:
                s.resize(iAt);
                break;
            case 3: // a piece lost in the middle
                s.erase(iAt, 1 + rng() % 30);
                break;
            case 4: // a piece written twice
                s.insert(iAt, s.substr(iAt, 1 + rng() % 30));
                break;
            default: // zeros over a piece
                for (size_t i = iAt; i < s.size() && i < iAt + 1 + rng() % 30; ++i)
                    s[i] = 0;
                break;
            }
            if (s.empty())
                break;
        }
        SCOPED_TRACE("round " + std::to_string(iRound));
        WriteFile(File("damaged.way"), s);
        if (!CWaypoints::Load(File("damaged.way").c_str(), "dm_test"))
        {
            ASSERT_EQ(0, CWaypoints::Size());
            ASSERT_EQ(1, CWaypoints::GetAreas().size());
            continue;
        }
        ++iLoaded;
        const int iAreas = CWaypoints::GetAreas().size();
        for (int id = 0; id < CWaypoints::Size(); ++id)
        {
            ASSERT_LT((int)CWaypoints::Get(id).iAreaId, iAreas);
            for (const auto& arc : CWaypoints::GetPaths(id))
                ASSERT_TRUE(CWaypoints::IsValid(arc.target));
            // Filed in the cell of its origin, whatever the origin holds.
            const Vector& v = CWaypoints::Get(id).vOrigin;
            const kest::vector<int>& cell =
                CWaypoints::GetCell(CWaypoints::CellCoord(v.x), CWaypoints::CellCoord(v.y), CWaypoints::CellCoord(v.z));
            ASSERT_GE(cell.find(id), 0) << id;
        }
        // Every search over it ends, and a route found goes along arcs.
        const int n = CWaypoints::Size();
        for (int iSearch = 0; iSearch < 3 && n >= 2; ++iSearch)
        {
            int iFrom = (int)(rng() % n), iTo = (int)(rng() % n);
            if (iFrom == iTo)
                continue;
            CWaypointNavigator cNavigator;
            ASSERT_TRUE(cNavigator.SearchSetup(iFrom, iTo, nullptr, 1));
            int iSteps = 0;
            while (!cNavigator.SearchStep())
                ASSERT_LE(++iSteps, 4 * n + 4) << iFrom << " -> " << iTo;
            if (cNavigator.PathFound())
            {
                const kest::vector<int>& aRoute = cNavigator.GetPath();
                ASSERT_GE(aRoute.size(), 2);
                EXPECT_EQ(iFrom, aRoute[0]);
                EXPECT_EQ(iTo, aRoute[aRoute.size() - 1]);
                for (int i = 0; i + 1 < aRoute.size(); ++i)
                    EXPECT_TRUE(CWaypoints::HasPath(aRoute[i], aRoute[i + 1])) << aRoute[i] << " -> " << aRoute[i + 1];
            }
        }
        const std::string sGraph = Graph();
        ASSERT_TRUE(CWaypoints::Save(File("again.way").c_str(), "dm_test"));
        const std::string sSaved = ReadFileBytes(File("again.way"));
        ASSERT_TRUE(CWaypoints::Load(File("again.way").c_str(), "dm_test")) << m_cLog.Text();
        ASSERT_EQ(sGraph, Graph());
        ASSERT_TRUE(CWaypoints::Save(File("again.way").c_str(), "dm_test"));
        ASSERT_EQ(sSaved, ReadFileBytes(File("again.way")));
        m_cLog.Clear();
    }
    // Damage in values (flags, arguments, origins) leaves a loadable file often enough to check the rest.
    EXPECT_GT(iLoaded, 25);
}

//------------------------------------------------------------------------------------------------------
// Game events.
//------------------------------------------------------------------------------------------------------
class EventRobustnessTest : public PluginServerTest
{
protected:
    void Fire(const char* szName, const std::vector<std::pair<std::string, std::string>>& aKeys)
    {
        IGameEvent* pEvent = Server().Events().CreateEvent(szName, true);
        ASSERT_NE(nullptr, pEvent) << szName;
        for (const auto& kv : aKeys)
            pEvent->SetString(kv.first.c_str(), kv.second.c_str());
        Server().Events().FireEvent(pEvent);
        Server().Events().Deliver();
    }

    // Every occupied slot holds the player of the edict with that index.
    static void ExpectConsistentSlots()
    {
        for (int i = 0; i < CPlayers::Size(); ++i)
        {
            CPlayer* pPlayer = CPlayers::Get(i).get();
            if (pPlayer)
            {
                EXPECT_EQ(i, CPlayers::GetIndex(pPlayer->GetEdict())) << "slot " << i;
            }
        }
    }
};

TEST_F(EventRobustnessTest, EventsWithOddContentsChangeNothingButTheirPlayers)
{
    // Events with keys missing, of the wrong kind, or naming players that are gone or never were, while
    // bots and humans come and go: nothing breaks, and afterwards events still reach the right players.
    Start(ConfigWithNames("Alpha, Beta, Gamma, Delta"));
    std::vector<edict_t*> aHumans = {Server().ConnectHuman("Alice", "STEAM_0:0:1"),
                                     Server().ConnectHuman("Bob", "STEAM_0:0:2")};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    Server().RunTicks(2);

    static const char* const aNames[] = {"player_activate", "player_team", "player_spawn", "player_say",
                                         "player_hurt",     "player_death", "player_disconnect"};
    static const char* const aKeys[] = {"userid", "attacker", "health", "text", "teamonly", "team"};
    std::mt19937 rng(4711);
    for (int iRound = 0; iRound < 600; ++iRound)
    {
        // User ids: of someone on the server now, of someone who left, or none anyone has.
        std::vector<std::string> aValues = {"0", "-1", "1", "999", "-2147483648", "2147483647", "", "abc", "%s%n"};
        for (int i = 0; i < CPlayers::Size(); ++i)
            if (CPlayers::Get(i).get())
                aValues.push_back(std::to_string(Server().Player(CPlayers::Get(i)->GetEdict())->m_iUserId));
        std::vector<std::pair<std::string, std::string>> aFields;
        for (const char* szKey : aKeys)
            if (rng() % 3 != 0)
                aFields.emplace_back(szKey, aValues[rng() % aValues.size()]);
        Fire(aNames[rng() % (sizeof(aNames) / sizeof(aNames[0]))], aFields);

        switch (rng() % 16)
        {
        case 0: // a human leaves and another one comes
            if (!aHumans.empty())
            {
                size_t i = rng() % aHumans.size();
                if (aHumans[i])
                    Server().Disconnect(aHumans[i]);
                aHumans.erase(aHumans.begin() + (long)i);
            }
            aHumans.push_back(Server().ConnectHuman("Guest" + std::to_string(iRound), "STEAM_0:1:" + std::to_string(iRound)));
            break;
        case 1:
            CPlayers::AddBot(EBotIntelligenceFool);
            break;
        case 2:
            Server().ServerCommand("tarvex bot kick");
            break;
        default:
            Server().RunTicks(1);
            break;
        }
        if (HasFatalFailure())
            return;
    }
    Server().RunTicks(5);
    ExpectConsistentSlots();

    // Still in step: a bot hurt by a human now learns who it was.
    edict_t* pHuman = Server().ConnectHuman("Carol", "STEAM_0:0:3");
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_TRUE(pHuman && pBot);
    Server().RunTicks(1);
    Fire("player_hurt", {{"userid", std::to_string(Server().Player(pBot->GetEdict())->m_iUserId)},
                         {"attacker", std::to_string(Server().Player(pHuman)->m_iUserId)},
                         {"health", "12"}});
    EXPECT_EQ(CPlayers::GetIndex(pHuman), pBot->m_iLastAttacker);
    EXPECT_EQ(12, pBot->m_iLastHealth);
}

TEST_F(EventRobustnessTest, MissingKeysReadAsTheirDefaults)
{
    // Integer keys default to 0, which is nobody's user id: a missing victim drops the event, a missing
    // attacker is the world.
    Start(ConfigWithNames("Alpha, Beta"));
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(1);
    const std::string sBot = std::to_string(Server().Player(pBot->GetEdict())->m_iUserId);

    Server().ClearConsoleText();
    pBot->m_iLastHealth = 77;
    Fire("player_hurt", {{"userid", sBot}});
    EXPECT_EQ(pBot->GetIndex(), pBot->m_iLastAttacker);
    EXPECT_EQ(0, pBot->m_iLastHealth);

    Fire("player_say", {});
    EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();

    Fire("player_death", {{"attacker", sBot}});
    EXPECT_TRUE(ConsoleHas("Assert failed: (iActivator >= 0)")) << Server().ConsoleText();
    EXPECT_EQ(-1, pBot->m_iLastVictim);
    EXPECT_TRUE(pBot->IsAlive());

    Server().ClearConsoleText();
    Fire("player_spawn", {});
    EXPECT_TRUE(ConsoleHas("Assert failed: (iIdx >= 0)")) << Server().ConsoleText();

    Server().ClearConsoleText();
    Fire("player_death", {{"userid", sBot}});
    EXPECT_FALSE(pBot->IsAlive());
    EXPECT_EQ(-1, pBot->m_iLastVictim);
    EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
}
} // namespace
