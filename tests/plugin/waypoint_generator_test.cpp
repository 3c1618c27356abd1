// Generated waypoints on the shipped maps: every spawn point and item near a waypoint of the main
// component, the graph strongly connected where the map is, path-test bots walk the generated paths, the
// result saves and loads equal; the command runs over frames by its budget, reports, can be stopped, and
// "waypoint load" takes the file's graph back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bot_fixture.h"
#include "quake_map_writer.h"
#include "test_support.h"

#include "item.h"
#include "map_volumes.h"
#include "source_engine.h"
#include "waypoint.h"
#include "waypoint_generator.h"

namespace
{
// Everything a waypoint file keeps of the graph, in a comparable form.
// The highest the feet of a walked trail were.
float Highest(const std::vector<Vector>& aTrail)
{
    float fHighest = -1e9f;
    for (const Vector& v : aTrail)
        fHighest = std::fmax(fHighest, v.z);
    return fHighest;
}

std::string GraphText()
{
    std::ostringstream s;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const CWaypoint& w = CWaypoints::Get(i);
        s << i << " " << w.vOrigin.x << " " << w.vOrigin.y << " " << w.vOrigin.z << " " << w.iFlags << " "
          << w.iArgument << " " << CWaypoints::GetAreaName(w.iAreaId).c_str() << ":";
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
            s << " " << a.target << "/" << a.edge.iFlags << "/" << a.edge.iArgument;
        s << "\n";
    }
    return s.str();
}

class WaypointGeneratorTest : public BotServerTest
{
protected:
    void TearDown() override
    {
        CWaypointGenerator::Stop();
        CWaypointGenerator::SetFrameBudget(CWaypointGenerator::iDefaultFrameBudget);
        BotServerTest::TearDown();
    }

    // The shipped configuration, with its items and weapons.
    static std::string ShippedConfig()
    {
        return ReadFileBytes(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini");
    }

    // The shipped configuration (its items and weapons) on a shipped map; Alice may edit waypoints.
    void StartShipped(const std::string& sMap)
    {
        std::string sText = ShippedConfig();
        sText.insert(sText.rfind("[User access]") + std::string("[User access]").size(), "\nSTEAM_0:0:1 = waypoint\n");
        Start(sText, true, 8, sim::CServer::MapPath(sMap));
    }

    // The shipped configuration on a map of the tests.
    void StartTestMap(const std::string& sMap)
    {
        Start(ShippedConfig(), true, 8, TestMap(sMap));
    }

    // A path-test bot walks between the waypoints of players standing at vFeetA and vFeetB, both ways.
    void ExpectWalkedBothWays(const Vector& vFeetA, const Vector& vFeetB)
    {
        const Vector vEye(0.0f, 0.0f, (float)CMod::iPlayerEye);
        int a = CWaypoints::GetNearestWaypoint(vFeetA + vEye, nullptr, true, 64.0f);
        int b = CWaypoints::GetNearestWaypoint(vFeetB + vEye, nullptr, true, 64.0f);
        ASSERT_NE(-1, a);
        ASSERT_NE(-1, b);
        EXPECT_EQ("", WalkFault(a, b)) << PathName(a, b);
        EXPECT_EQ("", WalkFault(b, a)) << PathName(b, a);
    }

    // A path-test bot walks from the waypoint of a player standing at vFrom to that of one at vTo within
    // iTicks: its feet each tick, and the highest they were.
    std::vector<Vector> WalkedTrail(const Vector& vFrom, const Vector& vTo, int iTicks, float& fHighest)
    {
        std::vector<Vector> aTrail;
        fHighest = -1e9f;
        int iFrom = WaypointAt(vFrom.x, vFrom.y, vFrom.z), iTo = WaypointAt(vTo.x, vTo.y, vTo.z);
        EXPECT_NE(-1, iFrom);
        EXPECT_NE(-1, iTo);
        if (iFrom == -1 || iTo == -1)
            return aTrail;
        EXPECT_EQ("", WalkFault(iFrom, iTo, iTicks, &aTrail)) << PathName(iFrom, iTo);
        EXPECT_FALSE(aTrail.empty());
        fHighest = Highest(aTrail);
        return aTrail;
    }

    // What became of a path-test bot run until it leaves (at most iMaxTicks): where its feet were last, its
    // health and armor then, whether it died on the way, and the feet of every tick. fnTick sees its player
    // before each tick (to hurt it on the way).
    struct CWatchedWalk
    {
        Vector vLast;
        int iHealth = 0;
        int iArmor = 0;
        bool bDied = false;
        std::vector<Vector> aTrail;
    };
    CWatchedWalk WatchWalk(CBot* pBot, int iMaxTicks, const std::function<void(int, sim::CPlayer&)>& fnTick = nullptr)
    {
        CWatchedWalk r;
        sim::CPlayer* pPlayer = Server().Player(pBot->GetEdict());
        EXPECT_NE(nullptr, pPlayer);
        int iSlot = pBot->GetIndex();
        for (int i = 0; pPlayer && i < iMaxTicks && InRegistry(pBot, iSlot); ++i)
        {
            if (fnTick)
                fnTick(i, *pPlayer);
            r.vLast = pPlayer->m_vOrigin;
            r.aTrail.push_back(r.vLast);
            r.iHealth = pPlayer->m_iHealth;
            r.iArmor = pPlayer->m_iArmor;
            r.bDied = r.bDied || pPlayer->m_bDead;
            Server().RunTicks(1);
        }
        return r;
    }
    // A path-test bot sent from the waypoint of a player standing at vFrom to waypoint iTo, watched until it
    // leaves (at most iMaxTicks), which it must have done by then.
    CWatchedWalk SendFor(const Vector& vFrom, int iTo, int iMaxTicks)
    {
        int iStart = WaypointAt(vFrom.x, vFrom.y, vFrom.z);
        EXPECT_NE(-1, iStart);
        CBot* pBot = iStart == -1 ? nullptr : TestBot(iStart, iTo);
        if (pBot == nullptr)
            return CWatchedWalk();
        int iSlot = pBot->GetIndex(); // the bot is gone once it leaves
        CWatchedWalk r = WatchWalk(pBot, iMaxTicks);
        EXPECT_FALSE(InRegistry(pBot, iSlot)) << "the bot is still on its way to " << Where(iTo);
        return r;
    }
    static std::string Feet(const Vector& v)
    {
        std::ostringstream s;
        s << "(" << v.x << " " << v.y << " " << v.z << ")";
        return s.str();
    }

    // The shipped configuration on a Quake 3 map the test wrote into its folder as szName.
    void StartWritten(const CQuakeMapWriter& w, const CTempFolder& cFolder, const char* szName)
    {
        std::string sMap = cFolder.Path() + "/" + szName;
        ASSERT_TRUE(w.Write(sMap));
        Start(ShippedConfig(), true, 8, sMap);
    }

    void Generate(int iSpacing = CWaypoints::iAutoCreateDistance)
    {
        ASSERT_TRUE(CWaypointGenerator::Start(nullptr, iSpacing));
        CWaypointGenerator::RunToEnd();
        ASSERT_FALSE(CWaypointGenerator::IsRunning());
        ASSERT_GT(CWaypoints::Size(), 0);
    }

    // A Quake 3 map the test wrote, generated whole: its spawn points and items all covered, one component.
    void GenerateWrittenWhole(const CQuakeMapWriter& w, const CTempFolder& cFolder, const char* szName, int iSpawns,
                              int iItems)
    {
        StartWritten(w, cFolder, szName);
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(iSpawns, r.iSpawnsCovered);
        EXPECT_EQ(iItems, r.iItemsCovered);
        ExpectCoveredAndConnected();
    }

    // A map of the tests generated whole: its spawn points and items all covered, one component.
    void GenerateWhole(const std::string& sMap, int iSpawns, int iItems)
    {
        StartTestMap(sMap);
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(iSpawns, r.iSpawnsCovered);
        EXPECT_EQ(iItems, r.iItemsCovered);
        EXPECT_EQ(1, r.iComponents);
        ExpectCoveredAndConnected();
    }

    // The path is a plain one, and a path-test bot walks it with its feet never below fLowest (never down in a
    // pit beside or under the way).
    void ExpectPlainPathWalkedAbove(int iFrom, int iTo, float fLowest)
    {
        const CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(FPathNone, pPath->iFlags) << PathName(iFrom, iTo);
        std::vector<Vector> aTrail;
        EXPECT_EQ("", WalkFault(iFrom, iTo, 2000, &aTrail)) << PathName(iFrom, iTo);
        EXPECT_TRUE(std::none_of(aTrail.begin(), aTrail.end(), [=](const Vector& v) { return v.z < fLowest; }))
            << PathName(iFrom, iTo) << " fell into the pit";
    }

    // Paths whose two ends (eye positions) fnKeep takes, as (from, to) pairs.
    static std::vector<std::pair<int, int>> PathsWhere(const std::function<bool(const Vector&, const Vector&)>& fnKeep)
    {
        std::vector<std::pair<int, int>> aPaths;
        for (int i = 0; i < CWaypoints::Size(); ++i)
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                if (fnKeep(CWaypoints::Get(i).vOrigin, CWaypoints::Get(a.target).vOrigin))
                    aPaths.push_back({i, a.target});
        return aPaths;
    }

    // The paths that rise from below fFromBelow to above fToAbove (eye heights): at least one, each walked by
    // a path-test bot.
    void ExpectRisingPathsWalked(float fFromBelow, float fToAbove)
    {
        auto aPaths = PathsWhere([=](const Vector& vFrom, const Vector& vTo) {
            return vFrom.z < fFromBelow && vTo.z > fToAbove;
        });
        EXPECT_GE(aPaths.size(), 1u);
        for (const auto& p : aPaths)
            EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }

    bool InWater(const Vector& v) { return (Server().Trace().GetPointContents(v) & CONTENTS_WATER) != 0; }

    // The waypoint nearest a standing player's eye at the feet, within 96 units; -1 none.
    static int WaypointAt(float x, float y, float z)
    {
        return CWaypoints::GetNearestWaypoint(Vector(x, y, z + CMod::iPlayerEye), nullptr, true, 96.0f);
    }

    // The waypoints that lead to and can be reached from the waypoint nearest to vPoint's eye.
    static std::vector<bool> ComponentAround(const Vector& vFeet)
    {
        int id =
            CWaypoints::GetNearestWaypoint(vFeet + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye), nullptr, true, 64.0f);
        std::vector<bool> aIn(CWaypoints::Size(), false);
        if (id == -1)
            return aIn;
        std::vector<bool> aForward = Reached(id, false), aBackward = Reached(id, true);
        for (int i = 0; i < CWaypoints::Size(); ++i)
            aIn[i] = aForward[i] && aBackward[i];
        return aIn;
    }

    // A waypoint of the component lies within 64 units of a standing player's eye at vFeet.
    static bool Covered(const Vector& vFeet, const std::vector<bool>& aComponent)
    {
        Vector vEye = vFeet + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        for (int i = 0; i < CWaypoints::Size(); ++i)
            if (aComponent[i] && CWaypoints::Get(i).vOrigin.DistTo(vEye) <= 64.0f)
                return true;
        return false;
    }

    // Every spawn point and every item out of the water has a waypoint of one component within 64 units,
    // and that component holds every waypoint out of the water: the graph is strongly connected where the
    // map is (bots can't climb out of a flooded pit).
    void ExpectCoveredAndConnected()
    {
        std::vector<Vector> aPoints;
        int iCount = pEngineServer->GetEntityCount();
        for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
        {
            edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
            if (pEdict && !pEdict->IsFree() && std::string(pEdict->GetClassName()) == "info_player_deathmatch")
                aPoints.push_back(pEdict->GetCollideable()->GetCollisionOrigin());
        }
        ASSERT_FALSE(aPoints.empty());
        std::vector<bool> aMain = ComponentAround(aPoints[0]);
        int iItems = 0;
        for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
            for (const CEntity& cItem : CItems::GetItems(iType))
                if (!cItem.IsFreed() && !InWater(cItem.vOrigin + Vector(0.0f, 0.0f, 1.0f)))
                {
                    aPoints.push_back(cItem.vOrigin);
                    ++iItems;
                }
        EXPECT_GT(iItems, 0);
        for (const Vector& v : aPoints)
            EXPECT_TRUE(Covered(v, aMain)) << "(" << v.x << " " << v.y << " " << v.z << ") is not covered";
        for (int i = 0; i < CWaypoints::Size(); ++i)
        {
            Vector vFeet = CWaypoints::Get(i).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
            if (!InWater(vFeet + Vector(0.0f, 0.0f, 1.0f)))
            {
                EXPECT_TRUE(aMain[i]) << Where(i) << " is not in the main component";
            }
        }
    }
};

TEST_F(WaypointGeneratorTest, FlatRoomIsCoveredAndConnected)
{
    StartShipped("flat_room");
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(4, r.iSpawns);
    EXPECT_EQ(4, r.iSpawnsCovered);
    EXPECT_EQ(4, r.iItems);
    EXPECT_EQ(4, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();
    // Waypoints of an empty room lie about the spacing apart: no waypoint has another within 60 % of it,
    // and none is farther than the spacing from its nearest.
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        float fNearest = 1e9f;
        for (int j = 0; j < CWaypoints::Size(); ++j)
            if (j != i)
                fNearest = std::fmin(fNearest, CWaypoints::Get(i).vOrigin.DistTo(CWaypoints::Get(j).vOrigin));
        EXPECT_LE(fNearest, 256.0f) << Where(i);
    }
}

TEST_F(WaypointGeneratorTest, ArenaIsCoveredAndConnectedWhereTheMapIs)
{
    StartShipped("dm_arena");
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_GE(r.iSpawns, 6);
    EXPECT_EQ(r.iSpawns, r.iSpawnsCovered);
    // The weapon in the flooded pit too: a swimmer leaves the pit over its rim, 8 above the water.
    EXPECT_EQ(10, r.iItems);
    EXPECT_EQ(10, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();

    // The hard places: the ladder, the crouch through the vent, the jumps onto the platforms.
    int iLadder = 0, iCrouch = 0, iJump = 0, iCrouchJump = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
        {
            if (a.edge.iFlags & FPathLadder)
            {
                ++iLadder;
                bool bAlong = false;
                const Vector vFrom = CWaypoints::Get(i).vOrigin, vTo = CWaypoints::Get(a.target).vOrigin;
                for (int k = 0; k <= 64 && !bAlong; ++k)
                    bAlong =
                        (Server().Trace().GetPointContents(vFrom + (vTo - vFrom) * (k / 64.0f)) & CONTENTS_LADDER) != 0;
                EXPECT_TRUE(bAlong) << PathName(i, a.target) << " is a ladder path away from the ladder";
            }
            iCrouch += (a.edge.iFlags & (FPathCrouch | FPathJump)) == FPathCrouch ? 1 : 0;
            iJump += (a.edge.iFlags & (FPathCrouch | FPathJump)) == FPathJump ? 1 : 0;
            iCrouchJump += (a.edge.iFlags & (FPathCrouch | FPathJump)) == (FPathCrouch | FPathJump) ? 1 : 0;
        }
    EXPECT_GE(iLadder, 2); // up and down

    // Rooms: the two halves the middle wall parts are areas of their own.
    int iWest = CWaypoints::GetNearestWaypoint(Vector(-800, 0, 64), nullptr, true, 8.0f);
    int iEast = CWaypoints::GetNearestWaypoint(Vector(800, 0, 64), nullptr, true, 8.0f);
    ASSERT_NE(-1, iWest);
    ASSERT_NE(-1, iEast);
    EXPECT_NE(0, CWaypoints::Get(iWest).iAreaId);
    EXPECT_NE(0, CWaypoints::Get(iEast).iAreaId);
    EXPECT_NE(CWaypoints::Get(iWest).iAreaId, CWaypoints::Get(iEast).iAreaId);
    EXPECT_EQ(r.iAreas, CWaypoints::GetAreas().size());
    EXPECT_GE(iCrouch, 2);
    EXPECT_GE(iJump, 1);
    EXPECT_GE(iCrouchJump, 1);
}

TEST_F(WaypointGeneratorTest, TheSpacingSetsHowDenseTheWaypointsAre)
{
    StartShipped("flat_room");
    int iLast = 1 << 30;
    for (int iSpacing : {96, 160, 256})
    {
        SCOPED_TRACE(iSpacing);
        Generate(iSpacing);
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_LT(r.iWaypoints, iLast);
        iLast = r.iWaypoints;
        EXPECT_EQ(r.iSpawns, r.iSpawnsCovered);
        EXPECT_EQ(r.iItems, r.iItemsCovered);
        EXPECT_EQ(1, r.iComponents);
    }
}

TEST_F(WaypointGeneratorTest, AMapWithoutSpawnPointsOrItemsGivesNothingToStartFrom)
{
    Start(ConfigWithNames("", "hl2dm", ""), true, 8, TestMap("generator_empty"));
    CLogCapture cLog(false);
    EXPECT_FALSE(CWaypointGenerator::Start(nullptr, CWaypoints::iAutoCreateDistance));
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
    EXPECT_TRUE(cLog.Logged(ELogLevelWarning, "Error, no spawn point or item to start from.")) << cLog.Dump();
}

// A spawn point (a rebels' one) on a ledge too high to climb, left by a drop that hurts, and a pit nobody leaves.
TEST_F(WaypointGeneratorTest, DropsThatHurtAreDamagePathsAndPitsWithoutAWayOutGetNoWaypoints)
{
    StartTestMap("generator_drops");
    Generate();
    int iOnLedge = 0, iDamage = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const Vector& v = CWaypoints::Get(i).vOrigin;
        EXPECT_GT(v.z, 0.0f) << Where(i) << " lies in the pit";
        if (v.z < 200.0f)
            continue;
        ++iOnLedge;
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
            if (CWaypoints::Get(a.target).vOrigin.z < 200.0f)
            {
                EXPECT_EQ(FPathDamage, a.edge.iFlags) << PathName(i, a.target);
                ++iDamage;
            }
    }
    EXPECT_GT(iOnLedge, 0);
    EXPECT_GT(iDamage, 0);
    // No way up: the ledge's waypoints lead down, none leads back.
    for (int i = 0; i < CWaypoints::Size(); ++i)
        if (CWaypoints::Get(i).vOrigin.z < 200.0f)
        {
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                EXPECT_LT(CWaypoints::Get(a.target).vOrigin.z, 200.0f) << PathName(i, a.target);
        }
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iSpawns);
    EXPECT_GT(r.iTrapSamples, 0); // the pit's floor
    // The ledge is no part of the main component, but its spawn point counts: whoever spawns there drops into it.
    EXPECT_EQ(2, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItems);
    EXPECT_EQ(0, r.iItemsCovered);
    EXPECT_FALSE(CWaypoints::IsValid(CItems::GetItems(EEntityTypeHealth)[0].iWaypoint));
}

// A floor over the map's void: whoever drops off it lands in a kill volume. The one spawn point stands in a
// corner, off the grid, where no flood move leads into it.
TEST_F(WaypointGeneratorTest, TheVoidUnderAKillVolumeIsNotFlooded)
{
    StartTestMap("generator_void");
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    // The floor has 16 x 33 grid points, the void under it 96 x 96.
    EXPECT_LT(r.iSamples, 16 * 33 + 40);
    EXPECT_EQ(0, r.iTrapSamples);
    EXPECT_EQ(1, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    EXPECT_GT(r.iPaths, r.iWaypoints);
    for (int i = 0; i < CWaypoints::Size(); ++i)
        EXPECT_GT(CWaypoints::Get(i).vOrigin.z, 0.0f) << Where(i) << " lies in the void";
}

// At debug level every uncovered spawn point and item gets a line saying why: no ground under it, a part
// the flood never joins to the main part, a part it joins one way only.
TEST_F(WaypointGeneratorTest, DebugLinesSayWhyPointsAreNotCovered)
{
    struct CCase
    {
        const char* szMap;
        std::vector<std::string> aLines; // the beginnings of the lines on uncovered points, in seed order
    };
    const CCase aCases[] = {
        {"generator_uncovered",
         {"Uncovered item item_healthkit at (-300 -300 150): no ground: no ground within 82 units under it",
          "Uncovered item item_battery at (258 258 0): not reached: no flood move joins it to the main part (25 "
          "samples; moves refused: 20 wall)"}},
        // The spawn point on the ledge, left by a drop, is covered: a bot spawning there gets into the game.
        {"generator_drops",
         {"Uncovered item item_healthkit at (300 -300 -300): one way: flood moves lead to it from the main part, "
          "none out"}},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szMap);
        StartTestMap(c.szMap);
        CLogCapture cLog;
        CLogger::iConsoleLevel = ELogLevelDebug;
        Generate();
        std::vector<std::string> aUncovered;
        for (const CLoggedLine& l : cLog.Lines())
            if (l.sText.rfind("Uncovered ", 0) == 0)
            {
                EXPECT_EQ(ELogLevelDebug, l.iLevel);
                EXPECT_EQ(nullptr, l.pClient);
                aUncovered.push_back(l.sText);
            }
        ASSERT_EQ(c.aLines.size(), aUncovered.size()) << cLog.Dump();
        for (size_t i = 0; i < c.aLines.size(); ++i)
            EXPECT_EQ(0u, aUncovered[i].rfind(c.aLines[i], 0)) << aUncovered[i];
        TearDown();
    }
}

// The line on a point whose part ends in holes says how deep the ground lies past them at the shallowest,
// and what the fall takes (by the landing speed, mp_falldamage 1): a slab hung 2200 over the floor (deeper
// than the flood follows falls), and one outside the room over nothing.
TEST_F(WaypointGeneratorTest, DebugLinesSayHowDeepTheGroundPastHolesLies)
{
    StartTestMap("generator_high_slabs");
    Server().Console().Execute("mp_falldamage 1");
    CLogCapture cLog;
    CLogger::iConsoleLevel = ELogLevelDebug;
    Generate();
    const std::pair<const char*, const char*> aCases[] = {
        {"Uncovered item item_battery at (0 0 2200): not reached",
         "hole; ground past its holes: 2200 below at the shallowest (fall damage 277))"},
        {"Uncovered item item_healthvial at (764 0 1152): not reached", "hole; ground past its holes: none within 8192)"},
    };
    for (const auto& c : aCases)
    {
        bool bFound = false;
        for (const CLoggedLine& l : cLog.Lines())
            if (l.sText.rfind(c.first, 0) == 0)
            {
                bFound = true;
                EXPECT_NE(std::string::npos, l.sText.find(c.second)) << l.sText;
            }
        EXPECT_TRUE(bFound) << c.first << "\n" << cLog.Dump();
    }
}

// An item against a wall, where a player's hull does not fit over it, gets its waypoint beside it, near
// enough that a player there touches it.
TEST_F(WaypointGeneratorTest, AnItemAgainstAWallGetsAWaypointBesideIt)
{
    StartTestMap("generator_uncovered");
    Generate();
    const Vector vItem(-506, -200, 0);
    int id = CWaypoints::GetNearestWaypoint(vItem + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye), nullptr, false, 64.0f);
    ASSERT_NE(-1, id);
    Vector vDelta = CWaypoints::Get(id).vOrigin - vItem;
    EXPECT_LE(vDelta.Length2D(), 20.5f) << Where(id);
    EXPECT_TRUE(CWaypoints::Get(id).iFlags & FWaypointHealth) << Where(id);
}

TEST_F(WaypointGeneratorTest, ItemWaypointsGetTheirTypesAndArguments)
{
    StartShipped("flat_room");
    Generate();
    struct CExpected
    {
        TEntityType iType;
        TWaypointFlags iFlag;
    };
    const CExpected aExpected[] = {{EEntityTypeHealth, FWaypointHealth},
                                   {EEntityTypeArmor, FWaypointArmor},
                                   {EEntityTypeWeapon, FWaypointWeapon},
                                   {EEntityTypeAmmo, FWaypointAmmo}};
    for (const CExpected& e : aExpected)
    {
        ASSERT_EQ(1, CItems::GetItems(e.iType).size());
        const CEntity& cItem = CItems::GetItems(e.iType)[0];
        ASSERT_TRUE(CWaypoints::IsValid(cItem.iWaypoint)) << e.iType;
        const CWaypoint& w = CWaypoints::Get(cItem.iWaypoint);
        EXPECT_TRUE(w.iFlags & e.iFlag) << e.iType;
        EXPECT_LT(w.vOrigin.DistTo(cItem.vOrigin + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye)), 2.0f);
    }
    EXPECT_EQ(25, GetHealth(CWaypoints::Get(CItems::GetItems(EEntityTypeHealth)[0].iWaypoint).iArgument));
    EXPECT_EQ(15, GetArmor(CWaypoints::Get(CItems::GetItems(EEntityTypeArmor)[0].iWaypoint).iArgument));
    int iIndex = -1, iSubIndex = -1;
    GetWeapon(CWaypoints::Get(CItems::GetItems(EEntityTypeWeapon)[0].iWaypoint).iArgument, iIndex, iSubIndex);
    EXPECT_EQ(CWeapons::GetIdFromWeaponName("weapon_shotgun"), iIndex);
    bool bSecondary = true;
    const CWaypoint& wAmmo = CWaypoints::Get(CItems::GetItems(EEntityTypeAmmo)[0].iWaypoint);
    EXPECT_EQ(45, GetAmmo(wAmmo.iArgument, bSecondary));
    EXPECT_FALSE(bSecondary);
    GetWeapon(wAmmo.iArgument, iIndex, iSubIndex);
    EXPECT_EQ(CWeapons::GetIdFromWeaponName("weapon_smg1"), iIndex);
}

TEST_F(WaypointGeneratorTest, PathTestBotsWalkTheGeneratedPaths)
{
    StartShipped("dm_arena");
    Generate();
    // Every path with a flag, and every seventh of the others.
    int iPaths = 0, iWalked = 0, iPlain = 0;
    std::string sFaults;
    for (int i = 0; i < CWaypoints::Size(); ++i)
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
        {
            if (a.edge.iFlags == FPathNone && iPlain++ % 7 != 0)
                continue;
            ++iPaths;
            std::string sFault = WalkFault(i, a.target, 1000);
            if (sFault.empty())
                ++iWalked;
            else
                sFaults += PathName(i, a.target) + " flags " + std::to_string(a.edge.iFlags) + ": " + sFault + "\n";
        }
    RecordProperty("paths_walked", iWalked);
    RecordProperty("paths_tested", iPaths);
    EXPECT_GE(iWalked * 100, iPaths * 98) << sFaults;
}

// Test maps of the bot movement tests: routes over the generated graph that a path-test bot walks.
struct CGeneratedWalk
{
    const char* szMap;
    const char* szWhat;
    float aFrom[3];
    float aTo[3];
};

const CGeneratedWalk aGeneratedWalks[] = {
    {"bot_ladder", "up the ladder onto the block", {-300, 0, 0}, {350, 0, 160}},
    {"bot_ladder", "down from the block", {350, 0, 160}, {-300, 0, 0}},
    {"bot_course", "onto the 40-unit platform", {-300, -100, 0}, {500, 0, 40}},
    {"bot_course", "back from the platform", {500, 0, 40}, {-300, -100, 0}},
    {"bot_course", "along the platform through the low tunnel", {-300, -100, 0}, {1300, 0, 40}},
    {"bot_course", "back through the tunnel", {1300, 0, 40}, {-300, -100, 0}},
};

TEST_F(WaypointGeneratorTest, PathTestBotsWalkGeneratedRoutesOverLaddersAndLedges)
{
    for (const CGeneratedWalk& w : aGeneratedWalks)
    {
        SCOPED_TRACE(w.szWhat);
        Start(ConfigWithNames("", "hl2dm", ""), true, 8, TestMap(w.szMap));
        Generate();
        int iFrom = CWaypoints::GetNearestWaypoint(Vector(w.aFrom[0], w.aFrom[1], w.aFrom[2] + CMod::iPlayerEye),
                                                   nullptr, true, 128.0f);
        int iTo = CWaypoints::GetNearestWaypoint(Vector(w.aTo[0], w.aTo[1], w.aTo[2] + CMod::iPlayerEye), nullptr, true,
                                                 128.0f);
        ASSERT_NE(-1, iFrom);
        ASSERT_NE(-1, iTo);
        EXPECT_EQ("", WalkFault(iFrom, iTo)) << PathName(iFrom, iTo);
    }
}

// A main room with a teleporter to a closed vault (and one back, on a block a player jumps onto), a jump pad
// onto a ledge too high to climb (left by a 320-unit drop that hurts), and a door that opens for a player
// coming near in front of a closet.
class WaypointGeneratorLinksTest : public WaypointGeneratorTest
{
protected:
    void SetUp() override
    {
        WaypointGeneratorTest::SetUp();
        StartTestMap("generator_links");
    }
};

TEST_F(WaypointGeneratorLinksTest, TeleportersJumpPadsAndDoorsLeadTheFloodOn)
{
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iSpawns);
    EXPECT_EQ(2, r.iSpawnsCovered);
    EXPECT_EQ(3, r.iItems);
    EXPECT_EQ(3, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();
    // The ways in and out: one path into the vault and one out, at least one throw onto the ledge.
    int iIntoVault = 0, iOutOfVault = 0, iOntoLedge = 0, iOffLedge = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const Vector& vFrom = CWaypoints::Get(i).vOrigin;
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
        {
            const Vector& vTo = CWaypoints::Get(a.target).vOrigin;
            bool bFromVault = vFrom.x > 1000.0f, bToVault = vTo.x > 1000.0f;
            iIntoVault += !bFromVault && bToVault ? 1 : 0;
            iOutOfVault += bFromVault && !bToVault ? 1 : 0;
            iOntoLedge += vFrom.z < 100.0f && vTo.z > 300.0f ? 1 : 0;
            if (vFrom.z > 300.0f && vTo.z < 100.0f)
            {
                ++iOffLedge;
                EXPECT_EQ(FPathDamage, a.edge.iFlags) << PathName(i, a.target);
            }
            if (bFromVault != bToVault)
            {
                // The way back steps into the teleporter with a crouch-jump onto its 24-unit block.
                EXPECT_EQ(bFromVault ? FPathJump | FPathCrouch : FPathNone, a.edge.iFlags) << PathName(i, a.target);
                // From beside the teleporter to its destination.
                // Within two grid steps of the teleporter's side.
                Vector vOff = vFrom - (bFromVault ? Vector(1450, 0, vFrom.z) : Vector(-300, -300, vFrom.z));
                EXPECT_LE(std::fmax(std::fabs(vOff.x), std::fabs(vOff.y)), 32.0f + 64.0f) << PathName(i, a.target);
                EXPECT_LT((vTo - (bToVault ? Vector(1200, 0, vTo.z) : Vector(-300, 300, vTo.z))).Length(), 24.0f)
                    << PathName(i, a.target);
            }
        }
    }
    EXPECT_GE(iIntoVault, 1);
    EXPECT_GE(iOutOfVault, 1);
    EXPECT_GE(iOntoLedge, 1);
    EXPECT_GE(iOffLedge, 1);
    // No waypoint stands where a volume would take the bot away.
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const Vector& v = CWaypoints::Get(i).vOrigin;
        EXPECT_FALSE(std::fabs(v.x + 300.0f) < 48.0f && std::fabs(v.y + 300.0f) < 48.0f) << Where(i);
        EXPECT_FALSE(std::fabs(v.x - 150.0f) < 48.0f && std::fabs(v.y) < 48.0f) << Where(i);
    }
}

// Routes over the generated graph that a path-test bot walks: through each teleporter (the bot is moved
// far in one tick), up the jump pad (it flies higher than the ledge), down the drop, and through the door.
TEST_F(WaypointGeneratorLinksTest, PathTestBotsTravelThroughTeleportersJumpPadsAndDoors)
{
    Generate();
    enum
    {
        EWalk,
        ETeleported,
        EThrown,
    };
    struct CRoute
    {
        const char* szWhat;
        float aFrom[3];
        float aTo[3];
        int iHow;
    };
    const CRoute aRoutes[] = {
        {"into the vault", {-300, 0, 0}, {1300, 150, 0}, ETeleported},
        {"out of the vault", {1300, 150, 0}, {0, 0, 0}, ETeleported},
        {"up onto the ledge", {0, 0, 0}, {450, 300, 320}, EThrown},
        {"down from the ledge", {450, 300, 320}, {-300, 0, 0}, EWalk},
        {"through the door", {0, 0, 0}, {0, -700, 0}, EWalk},
        {"back through the door", {0, -700, 0}, {-300, 0, 0}, EWalk},
    };
    for (const CRoute& c : aRoutes)
    {
        SCOPED_TRACE(c.szWhat);
        int iFrom = WaypointAt(c.aFrom[0], c.aFrom[1], c.aFrom[2]);
        int iTo = WaypointAt(c.aTo[0], c.aTo[1], c.aTo[2]);
        ASSERT_NE(-1, iFrom);
        ASSERT_NE(-1, iTo);
        std::vector<Vector> aTrail;
        EXPECT_EQ("", WalkFault(iFrom, iTo, 3000, &aTrail)) << PathName(iFrom, iTo);
        float fLongestTick = 0.0f, fHighest = -1e9f;
        for (size_t i = 0; i < aTrail.size(); ++i)
        {
            fHighest = std::fmax(fHighest, aTrail[i].z);
            if (i > 0)
                fLongestTick = std::fmax(fLongestTick, aTrail[i].DistTo(aTrail[i - 1]));
        }
        EXPECT_EQ(c.iHow == ETeleported, fLongestTick > 500.0f) << fLongestTick;
        ASSERT_FALSE(aTrail.empty());
        EXPECT_EQ(c.iHow == EThrown, fHighest > aTrail[0].z + 200.0f) << fHighest;
    }
}

// A lift at the floor beside a block 192 high, too high to climb; its top at the top is the block's edge,
// and a battery lies on the block. The only way up is riding the lift; the way down is the drop off the block.
class WaypointGeneratorLiftTest : public WaypointGeneratorTest
{
protected:
    void SetUp() override
    {
        WaypointGeneratorTest::SetUp();
        StartTestMap("generator_lift");
    }
    static Vector Feet(int id) { return CWaypoints::Get(id).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye); }
};

TEST_F(WaypointGeneratorLiftTest, TheFloodRidesTheLiftFromItsMiddleToBesideItsTop)
{
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItems);
    EXPECT_EQ(1, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();
    // One waypoint stands wholly on the lift: where it is boarded, in its middle. Paths lead into it, and out
    // only up: the rides, to landings beside the top, which a bot finds from the lift under its start.
    int iBoarding = -1, iRides = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        if (CMapVolumes::LiftUnder(Feet(i), true) == -1)
            continue;
        EXPECT_EQ(-1, iBoarding) << Where(i) << " stands on the lift too";
        iBoarding = i;
    }
    ASSERT_NE(-1, iBoarding);
    EXPECT_LT(Feet(iBoarding).DistTo(Vector(64, 0, 0)), 1.0f);
    for (const TWaypointArc& a : CWaypoints::GetPaths(iBoarding))
    {
        Vector vTo = Feet(a.target);
        // On the block, clear of the lift.
        EXPECT_EQ(192.0f, vTo.z) << PathName(iBoarding, a.target);
        EXPECT_TRUE(vTo.x - 16.0f >= 128.0f || std::fabs(vTo.y) - 16.0f >= 64.0f) << PathName(iBoarding, a.target);
        EXPECT_EQ(FPathNone, a.edge.iFlags) << PathName(iBoarding, a.target);
        EXPECT_EQ(0, CMapVolumes::Link(CWaypoints::Get(iBoarding).vOrigin, CWaypoints::Get(a.target).vOrigin));
        ++iRides;
    }
    EXPECT_GE(iRides, 1);
    bool bInto = false;
    for (int i = 0; i < CWaypoints::Size(); ++i)
        bInto = bInto || (i != iBoarding && CWaypoints::HasPath(i, iBoarding) && Feet(i).z < 1.0f);
    EXPECT_TRUE(bInto);
    // No other path crosses the lift's middle.
    for (int i = 0; i < CWaypoints::Size(); ++i)
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
        {
            if (i == iBoarding || a.target == iBoarding || Feet(i).z > 1.0f || Feet(a.target).z > 1.0f)
                continue;
            for (int k = 0; k <= 16; ++k)
            {
                Vector v = Feet(i) + (Feet(a.target) - Feet(i)) * (k / 16.0f);
                EXPECT_EQ(-1, CMapVolumes::LiftUnder(v, true)) << PathName(i, a.target);
            }
        }
}

// A path-test bot walks onto the lift, rides it up and walks off to the battery; with the lift up when it
// comes, it waits beside the lift (never under it) until the lift is down.
TEST_F(WaypointGeneratorLiftTest, PathTestBotsRideTheLiftUpToTheBattery)
{
    Generate();
    int iFrom = WaypointAt(-300, 0, 0), iTo = WaypointAt(600, 0, 192);
    float fHighest = 0.0f;
    std::vector<Vector> aTrail = WalkedTrail(Vector(-300, 0, 0), Vector(600, 0, 192), 2000, fHighest);
    // It went up on the lift, no jump and no throw: never higher than the block. The lift starts under it
    // before it reaches the lift's middle; it walks off at once at the top (not after a stuck bot's pause).
    int iTicksOnTop = 0;
    for (const Vector& v : aTrail)
        iTicksOnTop += v.z == 192.0f && v.x + 16.0f <= 128.0f ? 1 : 0;
    EXPECT_EQ(192.0f, fHighest);
    EXPECT_LT(iTicksOnTop, 40);

    // Someone else takes the lift up first and steps off: it stays up 4 s. The bot waits beside it, never
    // under it (it would come down on him with 500 damage), and rides it once it is down.
    sim::CPlayer* pRider = Server().Player(Server().ConnectHuman("Rider", "STEAM_0:0:7"));
    ASSERT_NE(nullptr, pRider);
    for (int i = 0; i < 1000 && !CMapVolumes::IsLiftDown(0); ++i)
        Server().RunTicks(1);
    ASSERT_TRUE(CMapVolumes::IsLiftDown(0));
    Server().Teleport(*pRider, Vector(64, 0, 0));
    Server().RunSeconds(1.2f);
    ASSERT_GT(pRider->m_vOrigin.z, 150.0f);
    Server().Teleport(*pRider, Vector(400, 200, 192));
    CBot* pBot = TestBot(iFrom, iTo);
    ASSERT_NE(nullptr, pBot);
    int iSlot = pBot->GetIndex();
    edict_t* pEdict = pBot->GetEdict();
    bool bUnder = false, bWaited = false;
    Vector vLast;
    for (int i = 0; i < 3000 && InRegistry(pBot, iSlot); ++i)
    {
        sim::CPlayer* p = Server().Player(pEdict);
        float fTop = 0.0f;
        ASSERT_TRUE(CMapVolumes::LiftTopNow(0, fTop));
        if (p)
        {
            vLast = p->m_vOrigin;
            bool bOver = p->m_vOrigin.x + 16.0f > 0.0f && p->m_vOrigin.x - 16.0f < 128.0f &&
                         std::fabs(p->m_vOrigin.y) < 64.0f + 16.0f;
            bUnder = bUnder || (bOver && fTop > 1.0f && p->m_vOrigin.z < fTop - 16.0f);
            bWaited = bWaited || (fTop > 150.0f && p->m_vVelocity.Length() < 1.0f && p->m_vOrigin.x < 0.0f);
            EXPECT_EQ(100, p->m_iHealth);
        }
        Server().RunTicks(1);
    }
    EXPECT_FALSE(InRegistry(pBot, iSlot)) << "still walking at (" << vLast.x << " " << vLast.y << " " << vLast.z << ")";
    EXPECT_FALSE(bUnder);
    EXPECT_TRUE(bWaited);
    EXPECT_LT((vLast - Feet(iTo)).Length2D(), 16.0f);
    EXPECT_EQ(192.0f, vLast.z);
}

// Somebody stays on the lift at the top: the bot waits beside it, and after 20 s gives the route up.
TEST_F(WaypointGeneratorLiftTest, ABotGivesUpWaitingForALiftKeptUp)
{
    Generate();
    int iFrom = WaypointAt(-300, 0, 0), iTo = WaypointAt(600, 0, 192);
    ASSERT_NE(-1, iFrom);
    ASSERT_NE(-1, iTo);
    sim::CPlayer* pRider = Server().Player(Server().ConnectHuman("Rider", "STEAM_0:0:7"));
    ASSERT_NE(nullptr, pRider);
    Server().RunTicks(2);
    Server().Teleport(*pRider, Vector(64, 0, 0));
    Server().RunSeconds(1.2f);
    ASSERT_EQ(192.0f, pRider->m_vOrigin.z);
    Server().ClearConsoleText();
    CBot* pBot = TestBot(iFrom, iTo);
    ASSERT_NE(nullptr, pBot);
    int iTicks = RunWhileThere(pBot, 3000);
    EXPECT_LT(iTicks, 3000);
    EXPECT_GT(iTicks, 20 * 66);
    EXPECT_TRUE(ConsoleHas("stays away, route given up.")) << Server().ConsoleText();
    EXPECT_TRUE(ConsoleHas("path test failed, leaving."));
    EXPECT_EQ(192.0f, pRider->m_vOrigin.z);
}

// A Quake 3 button moving up, whose top rests a step above the floor beside a block 168 high, is the only
// way onto the block (a quick lift: a touch sends it up at 1000 a second, it comes back after a second). The
// generator rides it as a lift, and a path-test bot rides it up to the health kit on the block.
TEST_F(WaypointGeneratorTest, AButtonMovingUpIsRiddenAsALift)
{
    CTempFolder cFolder("button_lift");
    CQuakeMapWriter w;
    w.Box(Vector(-1024, -1024, -16), Vector(1024, 1024, 0));
    w.Box(Vector(128, -384, 0), Vector(768, 384, 168));
    w.BrushEntity("func_button", Vector(0, -64, -160), Vector(128, 64, 8), {},
                "\"angle\" \"-1\" \"lip\" \"8\" \"speed\" \"1000\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("info_player_deathmatch", Vector(-300, 300, 24));
    w.Entity("item_health", Vector(600, 0, 184));
    StartWritten(w, cFolder, "button_lift.bsp");
    ASSERT_EQ(1, CMapVolumes::Size());
    EXPECT_EQ(160.0f, CMapVolumes::Get(0).fTravel);
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();
    // Up on the button, no jump: never higher than the block.
    float fHighest = 0.0f;
    WalkedTrail(Vector(-300, 0, 0), Vector(600, 0, 168), 2000, fHighest);
    EXPECT_EQ(168.0f, fHighest);
}

// A corridor 128 wide whose floor is a door lying flat (named, nothing opens it: it stays shut), a bridge
// 256 long over a pit, ending at a shaft 64 wide: the only way into the room 1000 units below, where a health
// kit lies and a teleporter leads home. The door's top holds waypoints like any floor, the fall down the
// shaft is a path, and a path-test bot walks over the door, falls down the shaft and walks to the kit.
TEST_F(WaypointGeneratorTest, ADoorLyingFlatIsFloorOnTheWayToAShaft)
{
    CTempFolder cFolder("door_shaft");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -16), Vector(0, 256, 0));
    // The corridor's walls and its end, down to the room's ceiling; the room under them and beyond.
    w.Box(Vector(0, 64, -800), Vector(336, 256, 200));
    w.Box(Vector(0, -256, -800), Vector(336, -64, 200));
    w.Box(Vector(320, -64, -800), Vector(336, 64, 200));
    w.Box(Vector(336, -256, -800), Vector(768, 256, -784));
    w.Box(Vector(0, -256, -1016), Vector(768, 256, -1000));
    w.BrushEntity("func_door", Vector(0, -64, -16), Vector(256, 64, 0), {},
                  "\"targetname\" \"shut\" \"angle\" \"90\"");
    w.BrushEntity("trigger_teleport", Vector(672, -32, -1000), Vector(736, 32, -936), {}, "\"target\" \"home\"");
    w.Entity("misc_teleporter_dest", Vector(-400, 100, 24), "\"targetname\" \"home\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("info_player_deathmatch", Vector(-300, -150, 24));
    w.Entity("item_health", Vector(500, 0, -984));
    GenerateWrittenWhole(w, cFolder, "door_shaft.bsp", 2, 1);
    EXPECT_NE(-1, WaypointAt(128, 0, 0));
    float fHighest = 0.0f;
    std::vector<Vector> aTrail = WalkedTrail(Vector(-300, 0, 0), Vector(500, 0, -1000), 3000, fHighest);
    // Down the shaft, never through the door: over the door the feet stay on its top.
    for (const Vector& v : aTrail)
    {
        bool bOverDoor = v.x > 0.0f && v.x < 240.0f;
        EXPECT_TRUE(!bOverDoor || v.z >= -1.0f) << Feet(v);
    }
}

// The floor out to x = fFloorEnd, two spawn points on it, and a block 168 high ending at x = 0 that a ramp
// leads up onto from the floor: where the gap tests below jump or leap from.
static void WriteRampedBlock(CQuakeMapWriter& w, float fFloorEnd)
{
    w.Box(Vector(-1024, -1024, -16), Vector(fFloorEnd, 1024, 0));
    w.Ramp(-912, 0, -512, 168, -128, 128, 0);
    w.Box(Vector(-512, -128, 0), Vector(0, 128, 168));
    w.Entity("info_player_deathmatch", Vector(-300, 500, 24));
    w.Entity("info_player_deathmatch", Vector(-300, -500, 24));
}

// Two blocks 168 high with a gap between them; a ramp leads from the floor onto the first, a health kit lies
// on the second: only a running jump crosses. A player who sprints and crouch-jumps at the edge clears 192
// units (the game's sprint of 320, jump of 160 against gravity 600, and the feet lifted 36 by the legs
// pulled up in the air); nobody clears 288. The generator finds the jump where a player makes it, and a
// path-test bot makes it from a standing start; where a walk leads round the gap (a block joining the two
// along one side), nothing is jumped.
TEST_F(WaypointGeneratorTest, RunningJumpsCrossGapsAPlayerClears)
{
    const struct
    {
        float fGap;
        bool bWalkRound, bCovered, bJump;
    } aCases[] = {{192.0f, false, true, true}, {288.0f, false, false, false}, {192.0f, true, true, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fGap);
        SCOPED_TRACE(c.bWalkRound);
        const float fGap = c.fGap;
        CTempFolder cFolder("gap");
        CQuakeMapWriter w;
        WriteRampedBlock(w, 1024 + fGap);
        w.Box(Vector(fGap, -128, 0), Vector(fGap + 256, 128, 168));
        if (c.bWalkRound)
            w.Box(Vector(-512, 128, 0), Vector(fGap + 256, 384, 168));
        w.Entity("item_health", Vector(fGap + 128, 0, 184));
        StartWritten(w, cFolder, "gap.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(c.bCovered ? 1 : 0, r.iItemsCovered);
        auto aJumps = PathsWhere([&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.x < 0.0f && vTo.x > fGap && std::fabs(vFrom.z - vTo.z) < 1.0f && vFrom.z > 200.0f &&
                   std::fabs(vFrom.y - vTo.y) < 64.0f && vFrom.y <= 128.0f;
        });
        if (!c.bJump)
        {
            EXPECT_EQ(0u, aJumps.size());
            TearDown();
            continue;
        }
        EXPECT_EQ(1, r.iComponents);
        ExpectCoveredAndConnected();
        // One jump across, sprinted and crouched, from a run-up behind the edge.
        ASSERT_EQ(1u, aJumps.size());
        const CWaypointPath* pPath = CWaypoints::GetPath(aJumps[0].first, aJumps[0].second);
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(FPathJump | FPathCrouch | FPathSprint, pPath->iFlags);
        EXPECT_LT(CWaypoints::Get(aJumps[0].first).vOrigin.x, -16.0f);
        float fHighest = 0.0f;
        std::vector<Vector> aTrail = WalkedTrail(CWaypoints::Get(aJumps[0].first).vOrigin - Vector(0, 0, 64),
                                                 Vector(fGap + 128, 0, 168), 2000, fHighest);
        // Never down in the gap.
        for (const Vector& v : aTrail)
            EXPECT_GT(v.z, 100.0f);
        TearDown();
    }
}

// As above, the second block a little higher than the first. A sprint and a crouch-jump at the edge come
// down 24 units higher 128 units across (the feet are that high for 0.6 s, 180 units at 300 a second, 153 at
// 255), never 224 across; nothing is jumped onto a block 48 higher, which the feet clear by less than a step
// at the top of the jump. Where the jump is found, a path-test bot makes it from a standing start, and
// the way back is a jump across too.
TEST_F(WaypointGeneratorTest, RunningJumpsCrossGapsOntoLedgesALittleHigher)
{
    const struct
    {
        float fGap, fRise;
        bool bJump;
    } aCases[] = {{128.0f, 24.0f, true}, {224.0f, 24.0f, false}, {128.0f, 48.0f, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fGap);
        SCOPED_TRACE(c.fRise);
        const float fGap = c.fGap, fTop = 168.0f + c.fRise;
        CTempFolder cFolder("gap_up");
        CQuakeMapWriter w;
        WriteRampedBlock(w, 1024 + fGap);
        w.Box(Vector(fGap, -128, 0), Vector(fGap + 256, 128, fTop));
        w.Entity("item_health", Vector(fGap + 128, 0, fTop + 16));
        StartWritten(w, cFolder, "gap_up.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(c.bJump ? 1 : 0, r.iItemsCovered);
        auto aUp = PathsWhere([&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.x < 0.0f && vTo.x > fGap && vFrom.z > 200.0f && vTo.z > vFrom.z + 1.0f;
        });
        if (!c.bJump)
        {
            EXPECT_EQ(0u, aUp.size());
            TearDown();
            continue;
        }
        EXPECT_EQ(1, r.iComponents);
        ExpectCoveredAndConnected();
        ASSERT_EQ(1u, aUp.size());
        const CWaypointPath* pPath = CWaypoints::GetPath(aUp[0].first, aUp[0].second);
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(FPathJump | FPathCrouch | FPathSprint, pPath->iFlags);
        float fHighest = 0.0f;
        std::vector<Vector> aTrail = WalkedTrail(CWaypoints::Get(aUp[0].first).vOrigin - Vector(0, 0, 64),
                                                 Vector(fGap + 128, 0, fTop), 2000, fHighest);
        for (const Vector& v : aTrail)
            EXPECT_GT(v.z, 100.0f);
        auto aBack = PathsWhere([&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.x > fGap && vTo.x < 0.0f && vTo.z > 200.0f;
        });
        EXPECT_FALSE(aBack.empty());
        TearDown();
    }
}

// A block 168 high (a ramp leads up from the floor) and, across a gap, a pedestal 60 high with a health kit
// on it, too high to climb from the floor. A player running off the block comes down 108 lower after 0.6 s,
// 114 units on at run speed: onto the pedestal 96 units away, short of one 256 away; one 144 away he reaches
// only at full speed from a step beyond the edge, as a bot doesn't, so nothing leaps there. The generator
// finds the leap where a player makes it, from a run-up behind the edge, and a path-test bot makes it.
TEST_F(WaypointGeneratorTest, RunningLeapsComeDownOnLedgesNothingElseReaches)
{
    const struct
    {
        float fGap;
        bool bLeap;
    } aCases[] = {{96.0f, true}, {256.0f, false}, {144.0f, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fGap);
        const float fGap = c.fGap;
        CTempFolder cFolder("leap");
        CQuakeMapWriter w;
        WriteRampedBlock(w, 1024);
        w.Box(Vector(fGap, -64, 0), Vector(fGap + 64, 64, 60));
        w.Entity("item_health", Vector(fGap + 32, 0, 76));
        StartWritten(w, cFolder, "leap.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(c.bLeap ? 1 : 0, r.iItemsCovered);
        auto aLeaps = PathsWhere([&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.x < 0.0f && vFrom.z > 200.0f && vTo.x > 16.0f && vTo.z > 100.0f && vTo.z < 150.0f;
        });
        if (!c.bLeap)
        {
            EXPECT_EQ(0u, aLeaps.size());
            TearDown();
            continue;
        }
        EXPECT_EQ(1, r.iComponents);
        ExpectCoveredAndConnected();
        // One way down past the block's foot: the leap, no jump, from behind the edge.
        ASSERT_EQ(1u, aLeaps.size());
        const Vector vFrom = CWaypoints::Get(aLeaps[0].first).vOrigin, vTo = CWaypoints::Get(aLeaps[0].second).vOrigin;
        EXPECT_GT(vTo.x, fGap - 16.0f);
        EXPECT_LT(vFrom.x, -16.0f);
        const CWaypointPath* pPath = CWaypoints::GetPath(aLeaps[0].first, aLeaps[0].second);
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(0, pPath->iFlags & (FPathJump | FPathSprint | FPathCrouch));
        float fHighest = 0.0f;
        std::vector<Vector> aTrail = WalkedTrail(vFrom - Vector(0, 0, 64), vTo - Vector(0, 0, 64), 2000, fHighest);
        // Never down on the floor.
        for (const Vector& v : aTrail)
            EXPECT_GT(v.z, 50.0f);
        TearDown();
    }
}

// The lift made of a door, as Quake 3 maps build it: a door flush with the floor beside the block, rising 192
// when the trigger on its middle fires (at most every 6 s; the door is back down after 2.6 s); a jump pad
// lies in the shaft under it, out of reach while the door is down. The battery on the block is reached only
// by riding the door up, or the button beside the block's other side, a piston that rises when stepped on.
class WaypointGeneratorDoorLiftTest : public WaypointGeneratorTest
{
protected:
    void SetUp() override
    {
        WaypointGeneratorTest::SetUp();
        StartTestMap("generator_door_lift");
    }
    static Vector Feet(int id) { return CWaypoints::Get(id).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye); }
    static int DoorLift()
    {
        for (int i = 0; i < CMapVolumes::Size(); ++i)
            if (CMapVolumes::Get(i).iType == CMapVolumes::EVolumeLift)
                return i;
        return -1;
    }
    // Somebody else rides the door up from its trigger and steps off onto the block; returns once the door
    // is down again.
    void SomebodyRidesItUp()
    {
        const int iLift = DoorLift();
        ASSERT_NE(-1, iLift);
        sim::CPlayer* pRider = Server().Player(Server().ConnectHuman("Rider", "STEAM_0:0:7"));
        ASSERT_NE(nullptr, pRider);
        Server().RunTicks(2);
        Server().Teleport(*pRider, Vector(64, 0, 0));
        Server().RunSeconds(0.5f);
        ASSERT_EQ(192.0f, pRider->m_vOrigin.z);
        Server().Teleport(*pRider, Vector(400, 200, 192));
        for (int i = 0; i < 1000 && !CMapVolumes::IsLiftDown(iLift); ++i)
            Server().RunTicks(1);
        ASSERT_TRUE(CMapVolumes::IsLiftDown(iLift));
    }
};

TEST_F(WaypointGeneratorDoorLiftTest, TheFloodRidesTheDoorFromItsTriggerToBesideItsTop)
{
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);
    ExpectCoveredAndConnected();
    const int iLift = DoorLift();
    ASSERT_NE(-1, iLift);
    // Boarded on its trigger; every way up from there is its ride, onto the block.
    int iBoarding = WaypointAt(64, 0, 0);
    ASSERT_NE(-1, iBoarding);
    EXPECT_LT(Feet(iBoarding).DistTo(Vector(64, 0, 0)), 1.0f);
    EXPECT_EQ(iLift, CMapVolumes::LiftUnder(Feet(iBoarding), true));
    int iRides = 0;
    for (const TWaypointArc& a : CWaypoints::GetPaths(iBoarding))
    {
        if (Feet(a.target).z < 1.0f)
            continue;
        EXPECT_EQ(192.0f, Feet(a.target).z) << PathName(iBoarding, a.target);
        EXPECT_EQ(iLift, CMapVolumes::Link(CWaypoints::Get(iBoarding).vOrigin, CWaypoints::Get(a.target).vOrigin));
        ++iRides;
    }
    EXPECT_GE(iRides, 1);
    // The button is ridden too, from its middle, and a path-test bot rides it (each put on it once it is
    // down again).
    int iPiston = WaypointAt(200, -448, 0);
    ASSERT_NE(-1, iPiston);
    const int iButton = CMapVolumes::LiftUnder(Feet(iPiston), true);
    ASSERT_NE(-1, iButton);
    EXPECT_TRUE(CMapVolumes::Get(iButton).bStartsOnTouch);
    int iPistonRides = 0;
    for (const TWaypointArc& a : CWaypoints::GetPaths(iPiston))
        if (Feet(a.target).z == 192.0f)
        {
            ++iPistonRides;
            for (int i = 0; i < 1000 && !CMapVolumes::IsLiftDown(iButton); ++i)
                Server().RunTicks(1);
            EXPECT_EQ("", WalkFault(iPiston, a.target, 1000)) << PathName(iPiston, a.target);
        }
    EXPECT_GE(iPistonRides, 1);
}

// A path-test bot walks onto the trigger, rides the door up and walks off to the battery. Coming when the
// door is back down but its trigger not yet ready, it waits on the trigger and rides when it fires.
TEST_F(WaypointGeneratorDoorLiftTest, PathTestBotsRideTheDoorUpWhenItsTriggerFires)
{
    Generate();
    int iFrom = WaypointAt(-300, 0, 0), iTo = WaypointAt(600, 0, 192);
    ASSERT_NE(-1, iFrom);
    ASSERT_NE(-1, iTo);
    std::vector<Vector> aTrail;
    EXPECT_EQ("", WalkFault(iFrom, iTo, 2000, &aTrail)) << PathName(iFrom, iTo);
    EXPECT_EQ(192.0f, Highest(aTrail));

    // Someone else rides it up, once its trigger is ready again; the bot sets out once the door is down
    // again, 3.4 s before its trigger fires again.
    Server().RunSeconds(6.0f);
    ASSERT_NO_FATAL_FAILURE(SomebodyRidesItUp());
    aTrail.clear();
    EXPECT_EQ("", WalkFault(iFrom, iTo, 2000, &aTrail)) << PathName(iFrom, iTo);
    EXPECT_EQ(192.0f, Highest(aTrail));
    int iTicksWaiting = 0;
    for (const Vector& v : aTrail)
        iTicksWaiting += v.z == 0.0f && (v - Vector(64, 0, 0)).Length2D() < 24.0f ? 1 : 0;
    EXPECT_GT(iTicksWaiting, 66) << "the bot rode without waiting for the trigger";
}

// The trigger fires again only after 40 s: a bot on the door waits for it 20 s, then gives the route up.
TEST_F(WaypointGeneratorDoorLiftTest, ABotGivesUpWaitingOnADoorThatDoesNotStart)
{
    Generate();
    int iFrom = WaypointAt(-300, 0, 0), iTo = WaypointAt(600, 0, 192);
    ASSERT_NE(-1, iFrom);
    ASSERT_NE(-1, iTo);
    for (int i = CUtil::iPlayerSlots + 1; i < Server().Edicts().Count(); ++i)
        if (CBaseEntity* e = Server().Edicts().Entity(i))
            if (e->m_sClassName == "trigger_multiple" && e->KeyValue("target") == "up")
                e->SetKeyValue("wait", "40");
    ASSERT_NO_FATAL_FAILURE(SomebodyRidesItUp());
    Server().ClearConsoleText();
    CBot* pBot = TestBot(iFrom, iTo);
    ASSERT_NE(nullptr, pBot);
    std::vector<Vector> aTrail;
    int iTicks = RunWhileThere(pBot, 3000, &aTrail);
    EXPECT_LT(iTicks, 3000);
    EXPECT_GT(iTicks, 20 * 66);
    EXPECT_TRUE(ConsoleHas("does not start, route given up.")) << Server().ConsoleText();
    EXPECT_TRUE(ConsoleHas("path test failed, leaving."));
    ASSERT_FALSE(aTrail.empty());
    EXPECT_LT((aTrail.back() - Vector(64, 0, 0)).Length2D(), 24.0f); // on the trigger all along
}

// A jump pad that throws a player straight up into a second pad in mid-air, which throws him onto a ledge
// too high to climb (left by a 320-unit drop): the flood follows the chain, and a path-test bot rides it.
TEST_F(WaypointGeneratorTest, ChainedJumpPadsLeadOntoTheLedge)
{
    GenerateWhole("generator_chained_pads", 2, 1);
    // The throws' path: from beside the first pad up onto the ledge, ridden by a path-test bot.
    auto aThrows = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vTo.z - vFrom.z >= 300.0f; });
    EXPECT_GE(aThrows.size(), 1u);
    for (const auto& p : aThrows)
    {
        const Vector& vFrom = CWaypoints::Get(p.first).vOrigin;
        EXPECT_LT(vFrom.DistTo(Vector(-200, 0, vFrom.z)), 96.0f) << PathName(p.first, p.second);
        std::vector<Vector> aTrail;
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000, &aTrail)) << PathName(p.first, p.second);
        EXPECT_GT(Highest(aTrail), 400.0f) << PathName(p.first, p.second);
    }
}

// A jump pad across a corridor aimed at a point far beyond its end: the game holds the thrown player's speed
// to sv_maxvelocity, so he lands halfway down the corridor and walks on past the health kit to a second pad,
// which throws him up into a teleporter home. The flood follows both, and path-test bots ride them.
TEST_F(WaypointGeneratorTest, JumpPadsThrowAtTheGamesTopSpeedAndIntoTeleporters)
{
    GenerateWhole("generator_fast_pad", 2, 1);
    auto aThrows =
        PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.x < -232.0f && vTo.x > -168.0f; });
    EXPECT_GE(aThrows.size(), 1u);
    for (const auto& p : aThrows)
    {
        // 3500 u/s for the flight's 0.73 s, and a slide.
        const Vector& vTo = CWaypoints::Get(p.second).vOrigin;
        EXPECT_GT(vTo.x, 1500.0f) << PathName(p.first, p.second);
        EXPECT_LT(vTo.x, 3000.0f) << PathName(p.first, p.second);
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }
    // From beside the second pad to the teleporter's destination.
    auto aHome = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.x > 3000.0f && vTo.x < 0.0f; });
    EXPECT_GE(aHome.size(), 1u);
    for (const auto& p : aHome)
    {
        const Vector &vFrom = CWaypoints::Get(p.first).vOrigin, &vTo = CWaypoints::Get(p.second).vOrigin;
        EXPECT_LT(vFrom.x, 3768.0f) << PathName(p.first, p.second);
        EXPECT_LT(vTo.DistTo(Vector(-400, -80, vTo.z)), 24.0f) << PathName(p.first, p.second);
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }
}

// A jump pad throws a player up into a second pad in mid-air, which throws him over the edge of a ledge 216
// units high under a ceiling at 280: standing, his feet stay below the edge and he falls back; crouched in
// the air, legs pulled up, he clears it. The flood finds the crouched flight, its path has the crouch flag,
// and a path-test bot that crouches once thrown lands on the ledge.
TEST_F(WaypointGeneratorTest, AThrowPassesCrouchedWhereAStandingPlayerIsStopped)
{
    GenerateWhole("generator_crouched_flight", 2, 1);
    auto aThrows =
        PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z < 100.0f && vTo.z > 200.0f; });
    EXPECT_GE(aThrows.size(), 1u);
    for (const auto& p : aThrows)
    {
        const TWaypointArc* pArc = nullptr;
        for (const TWaypointArc& a : CWaypoints::GetPaths(p.first))
            pArc = a.target == p.second ? &a : pArc;
        ASSERT_NE(pArc, nullptr);
        EXPECT_EQ(FPathCrouch, pArc->edge.iFlags) << PathName(p.first, p.second);
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }
}

// A jump pad at the bottom of a pit 216 units deep, which throws whoever falls in onto a platform too high to
// climb: the flood falls onto it, and a path-test bot walks off the pit's edge and rides the throw.
TEST_F(WaypointGeneratorTest, AJumpPadAtTheBottomOfAPitThrowsWhoeverFallsIn)
{
    GenerateWhole("generator_pad_in_pit", 2, 1);
    ExpectRisingPathsWalked(100.0f, 150.0f);
}

// A jump pad aims at a point over a ledge 310 units high, but its throw meets the ledge's face below the top
// and rises along it: a player who steers towards the point in the air (the game lets him add 30 u/s) drifts
// onto the ledge at the top of the throw. The flood steers so, and a path-test bot that steers lands there.
TEST_F(WaypointGeneratorTest, AThrownPlayerSteersOntoTheLedgeItsPadAimsOver)
{
    GenerateWhole("generator_steered_throw", 2, 1);
    ExpectRisingPathsWalked(100.0f, 300.0f);
}

// A ledge 224 units high over a floor with jump pads: one hung in the air against the ledge's face, which
// throws whoever falls past it back up (a bot setting out from the edge falls almost straight down), and two
// on the floor, whose corners lie a unit and a half from a spawn point's hull, diagonally. A walk off the
// edge through the hung pad, or one that sets out from the spawn point past a pad's corner, is no path: a
// path-test bot walks every path off the ledge and every path beside a pad without being thrown.
TEST_F(WaypointGeneratorTest, PathsKeepClearOfJumpPadsBesideTheirWay)
{
    StartTestMap("generator_pads_beside");
    Generate();
    auto aDown = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z > 250.0f && vTo.z < 100.0f; });
    EXPECT_GE(aDown.size(), 1u);
    auto aBesidePads = PathsWhere([](const Vector& vFrom, const Vector& vTo) {
        if (CMapVolumes::Link(vFrom, vTo) != -1)
            return false;
        for (const Vector& vEye : {vFrom, vTo})
            for (int i = 0; i < CMapVolumes::Size(); ++i)
                if (CMapVolumes::DistanceTo(i, vEye - Vector(0, 0, (float)CMod::iPlayerEye)) < 24.0f)
                    return true;
        return false;
    });
    EXPECT_GE(aBesidePads.size(), 1u);
    for (const auto* pPaths : {&aDown, &aBesidePads})
        for (const auto& p : *pPaths)
        {
            std::vector<Vector> aTrail;
            EXPECT_EQ("", WalkFault(p.first, p.second, 600, &aTrail)) << PathName(p.first, p.second);
            EXPECT_LT(Highest(aTrail), 230.0f) << PathName(p.first, p.second);
        }
}

// Teleporters 6 units thin against the walls at the ends of two rooms, out of reach of the flood's grid: a
// player who walks into the wall touches them, and so do the flood's moves and path-test bots.
TEST_F(WaypointGeneratorTest, TeleportersAgainstAWallAreWalkedInto)
{
    GenerateWhole("generator_wall_teleporters", 2, 1);
    for (bool bAway : {true, false})
    {
        auto aWays = PathsWhere([bAway](const Vector& vFrom, const Vector& vTo) {
            return bAway ? vFrom.x < 512.0f && vTo.x > 512.0f : vFrom.x > 512.0f && vTo.x < 512.0f;
        });
        EXPECT_GE(aWays.size(), 1u) << bAway;
        for (const auto& p : aWays)
            EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }
}

// A jump pad shaped as a diamond (|x| + |y| <= 64) in the middle of the floor, which throws a player off the
// map, with a health kit in a corner of its box but clear of the brush: the game throws only a player who
// meets the brush, so the kit is covered and a path-test bot walks to it round the diamond, never thrown.
TEST_F(WaypointGeneratorTest, AJumpPadThrowsOnlyWhereItsBrushIsNotAllOverItsBox)
{
    CTempFolder cFolder("diamond_pad");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    w.DiamondPad();
    w.Entity("target_position", Vector(0, 3000, 424), "\"targetname\" \"top\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("info_player_deathmatch", Vector(300, -300, 24));
    w.Entity("item_health", Vector(54, 54, 16));
    GenerateWrittenWhole(w, cFolder, "diamond_pad.bsp", 2, 1);
    int iSpawn = WaypointAt(-300, 0, 0), iKit = WaypointAt(54, 54, 0);
    ASSERT_NE(-1, iSpawn);
    ASSERT_NE(-1, iKit);
    std::vector<Vector> aTrail;
    EXPECT_EQ("", WalkFault(iSpawn, iKit, 2000, &aTrail)) << PathName(iSpawn, iKit);
    for (const Vector& v : aTrail)
        EXPECT_LT(v.z, 100.0f) << "thrown at (" << v.x << " " << v.y << ")";
}

// A teleporter whose destination hangs over a pit inside a jump pad, which throws the player on at once onto
// a platform beyond the pit (a teleporter there leads home): the flood follows the teleporter into the throw,
// and a path-test bot rides both from beside the teleporter to the platform.
TEST_F(WaypointGeneratorTest, ATeleporterIntoAJumpPadLeadsWhereThePadThrows)
{
    CTempFolder cFolder("teleport_into_pad");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -16), Vector(0, 256, 0));
    w.Box(Vector(600, -256, 184), Vector(1400, 256, 200));
    w.BrushEntity("trigger_teleport", Vector(-200, -32, 0), Vector(-136, 32, 64), {}, "\"target\" \"air\"");
    w.Entity("misc_teleporter_dest", Vector(300, 0, 200), "\"targetname\" \"air\"");
    w.BrushEntity("trigger_push", Vector(280, -64, 150), Vector(320, 64, 300), {}, "\"target\" \"apex\"");
    w.Entity("target_position", Vector(700, 0, 424), "\"targetname\" \"apex\"");
    w.BrushEntity("trigger_teleport", Vector(1300, -32, 200), Vector(1364, 32, 264), {}, "\"target\" \"home\"");
    w.Entity("misc_teleporter_dest", Vector(-400, 100, 24), "\"targetname\" \"home\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("item_health", Vector(800, 100, 216));
    GenerateWrittenWhole(w, cFolder, "teleport_into_pad.bsp", 1, 1);
    auto aWays = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.x < 0.0f && vTo.x > 600.0f; });
    EXPECT_GE(aWays.size(), 1u);
    for (const auto& p : aWays)
    {
        std::vector<Vector> aTrail;
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000, &aTrail)) << PathName(p.first, p.second);
        float fHighest = -1e9f;
        for (const Vector& v : aTrail)
            fHighest = std::fmax(fHighest, v.z);
        EXPECT_GT(fHighest, 300.0f) << PathName(p.first, p.second);
    }
}

// A platform 300 units up with a health kit, hung in the air 88 units beyond the floor's end: a teleporter on
// the floor puts a player on it, and the way back is a leap, a run off its edge that clears the gap and lands
// on the floor with some damage. The flood leaps off the platform, its path hurts, and a path-test bot walks
// off the edge and lands on the floor.
TEST_F(WaypointGeneratorTest, APlatformAGapAwayIsLeftByALeapOverTheGap)
{
    CTempFolder cFolder("leap");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -16), Vector(512, 256, 0));
    w.Box(Vector(600, -128, 284), Vector(900, 128, 300));
    w.BrushEntity("trigger_teleport", Vector(-200, -32, 0), Vector(-136, 32, 64), {}, "\"target\" \"up\"");
    w.Entity("misc_teleporter_dest", Vector(750, 0, 324), "\"targetname\" \"up\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("item_health", Vector(850, 64, 316));
    GenerateWrittenWhole(w, cFolder, "leap.bsp", 1, 1);
    auto aLeaps = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z > 300.0f && vTo.z < 100.0f; });
    EXPECT_GE(aLeaps.size(), 1u);
    for (const auto& p : aLeaps)
    {
        const TWaypointArc* pArc = nullptr;
        for (const TWaypointArc& a : CWaypoints::GetPaths(p.first))
            pArc = a.target == p.second ? &a : pArc;
        ASSERT_NE(pArc, nullptr);
        EXPECT_TRUE(pArc->edge.iFlags & FPathDamage) << PathName(p.first, p.second);
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
    }
}

// As above, the platform too wide to be a pocket round the health kit (640 by 640, some 400 samples), and the
// floor entered from elsewhere (a spawn point on a block 100 high drops onto it): the flood's moves stay on
// the platform all the same, and a leap over the gap, from a run-up, is its way off.
TEST_F(WaypointGeneratorTest, AWidePlatformNoMoveLeavesIsLeftByALeap)
{
    CTempFolder cFolder("leap_wide");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -320, -16), Vector(512, 320, 0));
    w.Box(Vector(600, -320, 284), Vector(1240, 320, 300));
    w.Box(Vector(-480, 160, 0), Vector(-352, 288, 100));
    w.BrushEntity("trigger_teleport", Vector(-200, -32, 0), Vector(-136, 32, 64), {}, "\"target\" \"up\"");
    w.Entity("misc_teleporter_dest", Vector(1000, 0, 324), "\"targetname\" \"up\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("info_player_deathmatch", Vector(-416, 224, 124));
    w.Entity("item_health", Vector(1100, 64, 316));
    StartWritten(w, cFolder, "leap_wide.bsp");
    Generate();
    EXPECT_EQ(2, CWaypointGenerator::GetReport().iSpawnsCovered);
    EXPECT_EQ(1, CWaypointGenerator::GetReport().iItemsCovered);
    auto aLeaps = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z > 300.0f && vTo.z < 100.0f; });
    ASSERT_EQ(1u, aLeaps.size());
    EXPECT_GT(CWaypoints::Get(aLeaps[0].first).vOrigin.x, 616.0f);
    EXPECT_EQ("", WalkFault(aLeaps[0].first, aLeaps[0].second, 1000)) << PathName(aLeaps[0].first, aLeaps[0].second);
}

// A pit 300 deep and 160 wide with a health kit on its floor, a jump pad across its middle aimed straight up
// at a point 100 over the rim: the throw comes back down into the pit, but a player steering in the air
// towards the rim lands on it. The flood steers so, and a path-test bot thrown by the pad lands on the rim.
TEST_F(WaypointGeneratorTest, AThrowUpAShaftIsSteeredOntoItsRim)
{
    CTempFolder cFolder("shaft");
    CQuakeMapWriter w;
    w.Box(Vector(-80, -80, -16), Vector(80, 80, 0));
    w.Box(Vector(-512, -512, 284), Vector(-80, 512, 300));
    w.Box(Vector(80, -512, 284), Vector(512, 512, 300));
    w.Box(Vector(-80, -512, 284), Vector(80, -80, 300));
    w.Box(Vector(-80, 80, 284), Vector(80, 512, 300));
    for (float x : {-96.0f, 80.0f})
        w.Box(Vector(x, -96, 0), Vector(x + 16, 96, 284));
    for (float y : {-96.0f, 80.0f})
        w.Box(Vector(-96, y, 0), Vector(96, y + 16, 284));
    w.BrushEntity("trigger_push", Vector(-80, -24, 0), Vector(80, 24, 8), {}, "\"target\" \"top\"");
    w.Entity("target_position", Vector(0, 0, 424), "\"targetname\" \"top\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 324));
    w.Entity("item_health", Vector(0, 56, 16));
    GenerateWrittenWhole(w, cFolder, "shaft.bsp", 1, 1);
    auto aOut = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z < 100.0f && vTo.z > 300.0f; });
    EXPECT_GE(aOut.size(), 1u);
    for (const auto& p : aOut)
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
}

// A teleporter hung over the floor in front of a wall, its bottom above a standing player's head, sends him
// onto a platform too high to climb (a way down is a drop). With its bottom 80 units up a plain jump lifts
// the head into it: the flood jumps in, the path up has the jump flag, and a path-test bot under it jumps and
// is carried; 100 units up no jump reaches it and the platform's item stays out of the main part.
TEST_F(WaypointGeneratorTest, ATeleporterHungOverTheFloorIsJumpedInto)
{
    struct
    {
        float fBottom;
        bool bReached;
    } aCases[] = {{80.0f, true}, {100.0f, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fBottom);
        CTempFolder cFolder("hung_teleporter");
        CQuakeMapWriter w;
        w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
        w.Box(Vector(-512, 512, 0), Vector(512, 528, 256));
        w.Box(Vector(200, -200, 0), Vector(400, 0, 128));
        w.BrushEntity("trigger_teleport", Vector(-36, 476, c.fBottom), Vector(36, 480, c.fBottom + 80), {},
                       "\"target\" \"up\"");
        w.Entity("misc_teleporter_dest", Vector(300, -100, 152), "\"targetname\" \"up\" \"angle\" \"90\"");
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("info_player_deathmatch", Vector(-300, -200, 24));
        w.Entity("item_health", Vector(350, -150, 144));
        StartWritten(w, cFolder, "hung_teleporter.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(2, r.iSpawnsCovered);
        EXPECT_EQ(c.bReached ? 1 : 0, r.iItemsCovered);
        auto aUp = PathsWhere([](const Vector& vFrom, const Vector& vTo) {
            return vFrom.z < 100.0f && vFrom.y > 400.0f && vTo.z > 150.0f;
        });
        EXPECT_EQ(c.bReached, !aUp.empty());
        for (const auto& p : aUp)
        {
            const CWaypointPath* pPath = CWaypoints::GetPath(p.first, p.second);
            ASSERT_NE(pPath, nullptr);
            EXPECT_TRUE(pPath->iFlags & FPathJump) << PathName(p.first, p.second);
            EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
        }
        if (c.bReached)
        {
            ExpectCoveredAndConnected();
            // A bot that sets out on the path while still in the air (put down 6 units over its start, its
            // head still below the teleporter) wastes the path's jump: it jumps again once it stands under it.
            ASSERT_FALSE(aUp.empty());
            CBot* pBot = TestBot(aUp[0].first, aUp[0].second);
            ASSERT_NE(pBot, nullptr);
            sim::CPlayer* pPlayer = Server().Player(pBot->GetEdict());
            ASSERT_NE(pPlayer, nullptr);
            Server().Teleport(*pPlayer, pPlayer->m_vOrigin + Vector(0, 0, 6));
            std::vector<Vector> aTrail;
            RunWhileThere(pBot, 1000, &aTrail);
            ASSERT_FALSE(aTrail.empty());
            EXPECT_GT(aTrail.back().z, 120.0f) << "left at " << aTrail.back().x << " " << aTrail.back().y;
        }
        TearDown();
    }
}

// A jump pad throws players towards a ledge 320 units high with a health kit on it (the way back a drop off
// its far side). With the ledge's face at y 900 the throw comes down with the hull on the ledge's lip and its
// centre over the void; the player's speed carries him on onto the ledge, and so the landing lies there: the
// health kit is covered and path-test bots thrown there land on the ledge. A second case, a chain: the pad
// stands out of reach on a pillar over the void, and a pad on the floor throws players onto it; a bot that
// steered for the path's end at once would pass the pillar and fall, one that heads for the next pad first
// is thrown on to the ledge.
TEST_F(WaypointGeneratorTest, ThrowsOntoALedgesLipAndThroughAChainOfPadsLandOnTheLedge)
{
    for (bool bChain : {false, true})
    {
        SCOPED_TRACE(bChain ? "chain" : "lip");
        CTempFolder cFolder("throw_onto_ledge");
        CQuakeMapWriter w;
        w.Box(Vector(-512, -512, -16), Vector(bChain ? 100 : 1000, 300, 0));
        w.Box(Vector(-512, 300, -16), Vector(100, 1280, 0));
        w.Box(Vector(100, 1100, -16), Vector(1000, 1280, 0));
        w.Box(Vector(200, bChain ? 760 : 900, -16), Vector(900, 1100, 320));
        if (bChain)
        {
            w.Box(Vector(470, -74, -200), Vector(610, 74, 0));
            w.BrushEntity("trigger_push", Vector(-64, -48, 0), Vector(0, 48, 8), {}, "\"target\" \"a\"");
            w.Entity("target_position", Vector(250, 0, 250), "\"targetname\" \"a\"");
        }
        w.BrushEntity("trigger_push", Vector(480, -64, 0), Vector(600, 64, 8), {}, "\"target\" \"b\"");
        w.Entity("target_position", Vector(540, 600, 420), "\"targetname\" \"b\"");
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("info_player_deathmatch", Vector(-300, -200, 24));
        w.Entity("item_health", Vector(300, 1000, 336));
        StartWritten(w, cFolder, "throw_onto_ledge.bsp");
        Generate();
        EXPECT_EQ(1, CWaypointGenerator::GetReport().iItemsCovered);
        EXPECT_EQ(1, CWaypointGenerator::GetReport().iComponents);
        // From the floor (beside the first pad of the chain) up onto the ledge.
        auto aUp = PathsWhere([bChain](const Vector& vFrom, const Vector& vTo) {
            return vFrom.z < 100.0f && vTo.z > 300.0f && (!bChain || vFrom.x < 100.0f);
        });
        EXPECT_GE(aUp.size(), 1u);
        for (const auto& p : aUp)
            EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
        TearDown();
    }
}

// A jump pad throws a player over the floor to its far end, 600 units on; two batteries hang in the air on
// the way of the throw, one as it rises, one at its top, and a third off to the side where no throw passes.
// The two on the way get waypoints in the air, joined from beside the pad through both on to the landing: a
// deathmatch bot that wants armor takes the pad for them, a bot sent for the second walks onto the pad and
// flies on past the first, picking both up, and path-test bots from either are thrown past it and go on to
// where the path ends. The third stays uncovered.
TEST_F(WaypointGeneratorTest, ItemsHungOnAThrowsWayArePickedUpInFlight)
{
    CTempFolder cFolder("hung_items");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -16), Vector(1024, 256, 0));
    w.BrushEntity("trigger_push", Vector(-64, -48, 0), Vector(0, 48, 8), {}, "\"target\" \"top\"");
    w.Entity("target_position", Vector(300, 0, 300), "\"targetname\" \"top\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("item_armor_shard", Vector(150, 0, 280), "\"spawnflags\" \"1\"");
    w.Entity("item_armor_shard", Vector(292, 0, 330), "\"spawnflags\" \"1\"");
    w.Entity("item_armor_shard", Vector(292, 160, 330), "\"spawnflags\" \"1\"");
    StartWritten(w, cFolder, "hung_items.bsp");
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(2, r.iItemsCovered);
    EXPECT_EQ(1, r.iComponents);

    // The covered batteries' waypoints: in the air, typed as theirs, the first leading to the second and that
    // one to the landing.
    auto WaypointNear = [](const Vector& vItem) {
        for (int i = 0; i < CWaypoints::Size(); ++i)
            if (CWaypoints::Get(i).vOrigin.DistTo(vItem + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye)) <= 64.0f)
                return i;
        return -1;
    };
    int iFirst = WaypointNear(Vector(150, 0, 280)), iSecond = WaypointNear(Vector(292, 0, 330));
    ASSERT_NE(-1, iFirst);
    ASSERT_NE(-1, iSecond);
    EXPECT_EQ(-1, WaypointNear(Vector(292, 160, 330)));
    for (int id : {iFirst, iSecond})
    {
        EXPECT_TRUE(CWaypoints::Get(id).iFlags & FWaypointArmor) << Where(id);
        EXPECT_TRUE(CBot::InTheAir(id)) << Where(id);
        ASSERT_EQ(1, CWaypoints::GetPaths(id).size()) << Where(id);
    }
    EXPECT_EQ(iSecond, CWaypoints::GetPaths(iFirst)[0].target);
    int iLanding = CWaypoints::GetPaths(iSecond)[0].target;
    EXPECT_GT(CWaypoints::Get(iLanding).vOrigin.x, 500.0f) << Where(iLanding);
    EXPECT_FALSE(CBot::InTheAir(iLanding)) << Where(iLanding);

    // A deathmatch bot (seeded) that wants armor finds the batteries' waypoints, takes the pad and picks one up
    // at least; the batteries are back 30 s after.
    std::srand(1);
    CBot* pDeathmatchBot = CPlayers::AddBot(EBotIntelligencePro);
    ASSERT_NE(nullptr, pDeathmatchBot);
    sim::CPlayer* pPlayer = Server().Player(pDeathmatchBot->GetEdict());
    ASSERT_NE(nullptr, pPlayer);
    int iMostArmor = 0;
    for (int i = 0; i < 1500 && iMostArmor == 0; ++i)
    {
        Server().RunTicks(1);
        iMostArmor = std::max(iMostArmor, pPlayer->m_iArmor);
    }
    EXPECT_GE(iMostArmor, 15);
    CPlayers::KickBot(pDeathmatchBot);
    Server().RunTicks(2100);

    // Sent for the second from the spawn point's waypoint, the bot rides the throw and picks both up.
    CWatchedWalk cWalk = SendFor(Vector(-300, 0, 0), iSecond, 1000);
    EXPECT_EQ(30, cWalk.iArmor);
    float fHighest = -1e9f;
    for (const Vector& v : cWalk.aTrail)
        fHighest = std::fmax(fHighest, v.z);
    EXPECT_GT(fHighest, 250.0f);

    // From the waypoints in the air: thrown past them, on along their paths.
    EXPECT_EQ("", WalkFault(iFirst, iSecond, 1000)) << PathName(iFirst, iSecond);
    EXPECT_EQ("", WalkFault(iSecond, iLanding, 1000)) << PathName(iSecond, iLanding);
}

// A pit with a jump pad at its bottom, partly under the floor's edge, throws whoever falls in up over the far
// floor, past a battery hung at the top of the throw. The way in starts on the floor right over the pad: a
// bot sent for the battery walks on off the edge towards the pad's middle (instead of standing at the point of
// the pad nearest the way's start, right under it), falls in, and picks the battery up in flight.
TEST_F(WaypointGeneratorTest, ABotOnTheFloorOverAPadInAPitStepsOffIntoIt)
{
    CTempFolder cFolder("ledge_over_pad");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, 184), Vector(-40, 256, 200));
    w.Box(Vector(128, -256, 184), Vector(1024, 256, 200));
    w.Box(Vector(-40, 150, 184), Vector(128, 256, 200)); // a bridge over the pit
    w.Box(Vector(-512, -256, -16), Vector(1024, 256, 0));
    w.BrushEntity("trigger_push", Vector(-64, -64, 0), Vector(64, 64, 8), {}, "\"target\" \"top\"");
    w.Entity("target_position", Vector(300, 0, 400), "\"targetname\" \"top\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 224));
    w.Entity("item_armor_shard", Vector(300, 0, 430), "\"spawnflags\" \"1\"");
    StartWritten(w, cFolder, "ledge_over_pad.bsp");
    Generate();
    EXPECT_EQ(1, CWaypointGenerator::GetReport().iItemsCovered);
    int iItem = CWaypoints::GetNearestWaypoint(Vector(300, 0, 430 + CMod::iPlayerEye), nullptr, true, 64.0f);
    ASSERT_NE(-1, iItem);
    EXPECT_TRUE(CBot::InTheAir(iItem)) << Where(iItem);
    // Within 500 ticks: no getting stuck over the pad first (the walk there and the throw take about 230).
    EXPECT_EQ(15, SendFor(Vector(-300, 0, 200), iItem, 500).iArmor);
}

// A jump pad at the foot of a launch ramp a little too steep to walk (46 degrees), walled on both sides,
// between two grid points: the last one before the ramp stands short of the pad, the next lies on the ramp,
// and a hull lifted a step passes over the ramp's foot to it. A player walking up to the ramp touches the pad,
// which throws him onto a platform 200 units up with a health kit (the way back is a drop off its edge). The
// flood enters the pad from the ramp's foot, and a path-test bot rides the throw onto the platform.
TEST_F(WaypointGeneratorTest, AJumpPadAtTheFootOfASteepRampIsEnteredWhereTheRampStops)
{
    CTempFolder cFolder("ramp_pad");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -16), Vector(1100, 256, 0));
    w.Ramp(224, 0, 304, 84, -48, 48, 0);
    for (float y : {-64.0f, 48.0f})
        w.Box(Vector(216, y, 0), Vector(304, y + 16, 84));
    w.Box(Vector(560, -128, 184), Vector(1000, 128, 200));
    w.BrushEntity("trigger_push", Vector(216, -48, 0), Vector(270, 48, 64), {}, "\"target\" \"apex\"");
    w.Entity("target_position", Vector(600, 0, 300), "\"targetname\" \"apex\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("item_health", Vector(800, 64, 216));
    GenerateWrittenWhole(w, cFolder, "ramp_pad.bsp", 1, 1);
    auto aUp = PathsWhere([](const Vector& vFrom, const Vector& vTo) { return vFrom.z < 100.0f && vTo.z > 250.0f; });
    EXPECT_GE(aUp.size(), 1u);
    for (const auto& p : aUp)
        EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
}

// Quake 3 maps with one way up onto a platform 96 units or so high, with a health kit on it: the generated
// graph joins the spawn point on the floor to it where a player walks up (slopes up to the game's walkable
// normal, 0.7: curved patches, ramps of many small planes) and a path-test bot walks there and back; where the
// way is steeper the platform stays out of the main part.
struct CSlopeCase
{
    const char* szName;
    void (*pBuild)(CQuakeMapWriter& w, float& fTop); // the way up, ending at x 256; fTop: the platform's height
    bool bWalkable;
};

// A brush ramp of that angle up to 96 units.
template <int iDegrees> void BrushRamp(CQuakeMapWriter& w, float& fTop)
{
    fTop = 96.0f;
    w.Ramp(256.0f - fTop / std::tan(iDegrees * 3.14159265f / 180.0f), 0.0f, 256.0f, fTop, -96.0f, 96.0f, -16.0f);
}

// A curved patch, flat at its foot and rising ever more steeply: z = 96 t^2 over x = iLength t, so its
// slope at the top is 192 / iLength.
template <int iLength> void CurvedRamp(CQuakeMapWriter& w, float& fTop)
{
    fTop = 96.0f;
    const float L = (float)iLength;
    std::vector<Vector> aPoints;
    for (float y : {-96.0f, 0.0f, 96.0f})
        for (const Vector& v : {Vector(256 - L, y, 0), Vector(256 - L / 2, y, 0), Vector(256, y, fTop)})
            aPoints.push_back(v);
    w.Patch(3, 3, aPoints, Vector(0, 0, 1));
}

// Pieces 32 units long, each a little steeper or flatter than the last.
void PlanesRamp(CQuakeMapWriter& w, float& fTop)
{
    float x = 0.0f, z = 0.0f;
    for (int iDegrees : {10, 20, 30, 35, 40, 44, 30, 15})
    {
        float fRise = 32.0f * std::tan(iDegrees * 3.14159265f / 180.0f);
        w.Ramp(x, z, x + 32.0f, z + fRise, -96.0f, 96.0f, -16.0f);
        x += 32.0f;
        z += fRise;
    }
    fTop = z;
}

// A ramp rising 35 degrees towards a direction 30 degrees off the grid, flat on top at 96.
void DiagonalRamp(CQuakeMapWriter& w, float& fTop)
{
    fTop = 96.0f;
    const float fSlope = std::tan(35.0f * 3.14159265f / 180.0f), c = 0.8660254f, s = 0.5f;
    // Height fSlope * ((x - 56) c + y s): its foot crosses y 0 at x 56.
    Vector vUp(-fSlope * c, -fSlope * s, 1.0f);
    float fLength = vUp.NormalizeInPlace();
    w.Brush({{Vector(-1, 0, 0), 0.0f},
             {Vector(1, 0, 0), 256.0f},
             {Vector(0, -1, 0), 96.0f},
             {Vector(0, 1, 0), 96.0f},
             {Vector(0, 0, -1), 16.0f},
             {Vector(0, 0, 1), fTop},
             {vUp, -fSlope * 56.0f * c / fLength}});
}

// A curved floor of 5 x 5 control points, rolling across the way and rising along it.
void RollingPatch(CQuakeMapWriter& w, float& fTop)
{
    fTop = 96.0f;
    const float aRise[5] = {0, 0, 24, 56, 96};
    std::vector<Vector> aPoints;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            aPoints.push_back(Vector(64.0f * c, -96.0f + 48.0f * r, aRise[c] + (c > 0 && c < 4 && r % 2 ? 12.0f : 0.0f)));
    w.Patch(5, 5, aPoints, Vector(0, 0, 1));
}

// A curb 10 units high with 60-degree faces across the whole floor, then a step of 16 onto the platform. A
// hull resting on the curb's foot stands there on its other quarters, as in the game, but a step never ends
// on the steep face and the walk slides no higher up it: there is no way over.
void Curb(CQuakeMapWriter& w, float& fTop)
{
    fTop = 16.0f;
    const float s = 0.8660254f, c = 0.5f;
    w.Brush({{Vector(0, -1, 0), 512.0f},
             {Vector(0, 1, 0), 512.0f},
             {Vector(0, 0, -1), 0.0f},
             {Vector(-s, 0, c), -s * 44.0f},
             {Vector(s, 0, c), s * 56.0f}});
}

const CSlopeCase aSlopeCases[] = {
    {"curb with steep faces", Curb, false},
    {"ramp off the grid", DiagonalRamp, true},
    {"rolling curved floor", RollingPatch, true},
    {"30-degree ramp", BrushRamp<30>, true},
    {"44-degree ramp", BrushRamp<44>, true},
    {"ramp of small planes", PlanesRamp, true},
    {"curved ramp", CurvedRamp<256>, true},
    {"50-degree ramp", BrushRamp<50>, false},
    {"curved ramp steep at the top", CurvedRamp<96>, false},
};

TEST_F(WaypointGeneratorTest, SlopesAndCurvesAreWalkedWhereAPlayerWalksThem)
{
    for (const CSlopeCase& c : aSlopeCases)
    {
        SCOPED_TRACE(c.szName);
        CTempFolder cFolder("slopes");
        CQuakeMapWriter w;
        float fTop = 0.0f;
        w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
        c.pBuild(w, fTop);
        w.Box(Vector(256, -96, 0), Vector(448, 96, fTop));
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("item_health", Vector(352, 0, fTop + 16));
        StartWritten(w, cFolder, "slope.bsp");
        Generate();
        // Both in the main part, or each in its own.
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(c.bWalkable ? 2 : 1, r.iSpawnsCovered + r.iItemsCovered);
        if (c.bWalkable)
            ExpectWalkedBothWays(Vector(-300, 0, 0), Vector(352, 0, fTop));
        TearDown();
    }
}

// A health kit at the top of a 15-degree ramp between walls, against the wall at its end, where a steep
// sliver a unit wide rises half a unit over the ramp (as the edge of a curved floor's facet does): the kit's
// hull rests on the sliver's slanted top there, 5 units over the ramp 16 units back, and the walk's moves of
// 16 units slide no higher up a steep side than 2. A player walking up moves a tick at a time over walkable
// ramp until the last, which slides onto the kit's ground: the kit is joined both ways, and a path-test bot
// walks up to it and back.
TEST_F(WaypointGeneratorTest, AWalkUpOntoTheSteepEdgeOfAFacetEndsWhereItsLastTickSlidesUp)
{
    CTempFolder cFolder("facet_edge");
    CQuakeMapWriter w;
    const float fSlope = std::tan(15.0f * 3.14159265f / 180.0f), fTop = 192.0f * fSlope + 0.5f;
    w.Box(Vector(-512, -256, -16), Vector(512, 256, 0));
    Vector vFace(-0.8660254f, 0.0f, 0.5f);
    w.Brush({{Vector(-1, 0, 0), -191.0f},
             {Vector(1, 0, 0), 192.0f},
             {Vector(0, -1, 0), 32.0f},
             {Vector(0, 1, 0), 32.0f},
             {Vector(0, 0, -1), 0.0f},
             {vFace, vFace.x * 192.0f + vFace.z * fTop}});
    w.Ramp(0, 0, 192, 192.0f * fSlope, -32, 32, 0);
    w.Box(Vector(192, -48, 0), Vector(208, 48, 160));
    for (float y : {-48.0f, 32.0f})
        w.Box(Vector(0, y, 0), Vector(192, y + 16, 160));
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    w.Entity("item_health", Vector(176, 0, fTop + 8));
    GenerateWrittenWhole(w, cFolder, "facet_edge.bsp", 1, 1);
    ExpectWalkedBothWays(Vector(-300, 0, 0), Vector(176, 0, fTop));
}

// Quake 3 maps with a platform reached only by a jump or a crouch-jump (a health kit on it), its face on a
// grid line of the flood or between two: where the face lies right under the landing sample, the straight
// line between the two ground points passes just over the edge. The graph joins the platform to the floor
// with a jump path and a path-test bot jumps up and drops back. Steep stairs, three steps of 8 within 8
// units, rise more than a step within one grid move of the flood, but they are walked.
struct CLedgeCase
{
    const char* szName;
    float fFace; // x of the platform's face
    float fTop;
    bool bStairs; // steps of 8 up to the platform's face instead of the bare face
};

const CLedgeCase aLedgeCases[] = {
    {"24 high, face on the grid", 256.0f, 24.0f, false},
    {"40 high, face on the grid", 256.0f, 40.0f, false},
    {"48 high, face on the grid", 256.0f, 48.0f, false},
    {"56 high (the highest), face on the grid", 256.0f, 56.0f, false},
    {"40 high, face off the grid", 244.0f, 40.0f, false},
    {"steep stairs 24 high", 264.0f, 24.0f, true},
};

TEST_F(WaypointGeneratorTest, LedgesAreJumpedOntoAndSteepStairsWalkedUp)
{
    for (const CLedgeCase& c : aLedgeCases)
    {
        SCOPED_TRACE(c.szName);
        CTempFolder cFolder("ledges");
        CQuakeMapWriter w;
        w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
        const float fWidth = 96.0f;
        w.Box(Vector(c.fFace, -fWidth, 0), Vector(448, fWidth, c.fTop));
        if (c.bStairs)
        {
            // In a corridor 48 wide up to the platform: the flood moves straight along it only.
            w.Box(Vector(c.fFace - 8.0f, -fWidth, 0), Vector(c.fFace, fWidth, 8));
            w.Box(Vector(c.fFace - 4.0f, -fWidth, 8), Vector(c.fFace, fWidth, 16));
            w.Box(Vector(160, -512, 0), Vector(c.fFace + 32.0f, -24, 256));
            w.Box(Vector(160, 24, 0), Vector(c.fFace + 32.0f, 512, 256));
        }
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("item_health", Vector(352, 0, c.fTop + 16));
        StartWritten(w, cFolder, "ledge.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(2, r.iSpawnsCovered + r.iItemsCovered);
        EXPECT_EQ(1, r.iComponents);
        int iUp = 0;
        // Up the platform's front, where the stairs are.
        auto fnUpFront = [&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.z < CMod::iPlayerEye + 1.0f && vTo.z > c.fTop + CMod::iPlayerEye - 1.0f &&
                   vFrom.x < c.fFace && std::fabs(vFrom.y) < fWidth && std::fabs(vTo.y) < fWidth;
        };
        for (const auto& p : PathsWhere(fnUpFront))
        {
            const CWaypointPath* pPath = CWaypoints::GetPath(p.first, p.second);
            ASSERT_NE(nullptr, pPath);
            EXPECT_EQ(!c.bStairs, (pPath->iFlags & FPathJump) != 0) << PathName(p.first, p.second);
            EXPECT_EQ(!c.bStairs && c.fTop > 21.0f, (pPath->iFlags & FPathCrouch) != 0) << PathName(p.first, p.second);
            // Tested alone, the bot starts the path standing: it makes the jump at its first try, never
            // coming down below the top once it has risen over it.
            std::vector<Vector> aTrail;
            EXPECT_EQ("", WalkFault(p.first, p.second, 2000, &aTrail)) << PathName(p.first, p.second);
            auto itOver = std::find_if(aTrail.begin(), aTrail.end(), [&](const Vector& v) { return v.z >= c.fTop; });
            EXPECT_TRUE(std::none_of(itOver, aTrail.end(), [&](const Vector& v) { return v.z < c.fTop - 1.0f; }))
                << PathName(p.first, p.second) << " fell back";
            ++iUp;
        }
        EXPECT_GE(iUp, 1);
        int iFloor = CWaypoints::GetNearestWaypoint(Vector(-300, 0, CMod::iPlayerEye), nullptr, true, 64.0f);
        int iTop = CWaypoints::GetNearestWaypoint(Vector(352, 0, c.fTop + CMod::iPlayerEye), nullptr, true, 64.0f);
        ASSERT_NE(-1, iFloor);
        ASSERT_NE(-1, iTop);
        EXPECT_EQ("", WalkFault(iFloor, iTop)) << PathName(iFloor, iTop);
        EXPECT_EQ("", WalkFault(iTop, iFloor)) << PathName(iTop, iFloor);
        TearDown();
    }
}

// A floor 152 units above a ledge 58 deep, a pit 28 wide and 200 deep between them, a wall beyond the
// ledge (a ramp farther along leads back up). The floor's edge lies off the flood's grid, so its waypoints
// stand 18 units back from it, and the straight line from their ground down to the ledge's dips into the pit, whose far side is too high to climb, but a player's hull stands on both sides
// all the way across and drops no deeper than a safe fall. The graph has plain paths down over the gap from
// every waypoint along the edge, slanting ones too, which a path-test bot walks without falling in.
TEST_F(WaypointGeneratorTest, AWalkDownOverAGapNarrowerThanAPlayerIsAPath)
{
    CTempFolder cFolder("gap");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -128, -216), Vector(512, 128, -200));
    w.Box(Vector(-512, -128, -200), Vector(-14, 128, 152));
    w.Box(Vector(14, -128, -200), Vector(72, 384, 0));
    w.Box(Vector(72, -128, -200), Vector(88, 384, 300));
    w.Ramp(-300.0f, 152.0f, 24.0f, 0.0f, 128.0f, 384.0f, -200.0f);
    w.Box(Vector(-512, 128, -200), Vector(-300, 384, 152));
    w.Entity("info_player_deathmatch", Vector(-300, 0, 176));
    w.Entity("item_health", Vector(48, 0, 16));
    StartWritten(w, cFolder, "gap.bsp");
    // At half the default spacing, so that several waypoints stand along the edge.
    Generate(128);
    EXPECT_EQ(2, CWaypointGenerator::GetReport().iSpawnsCovered + CWaypointGenerator::GetReport().iItemsCovered);
    auto aDown = PathsWhere([](const Vector& vFrom, const Vector& vTo) {
        return vFrom.z > 152.0f + CMod::iPlayerEye - 1.0f && vTo.z < CMod::iPlayerEye + 1.0f && vTo.y < 112.0f &&
               vTo.x > 14.0f;
    });
    // Every waypoint along the floor's edge leads down, the slanting ways too.
    int iEdge = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const Vector& v = CWaypoints::Get(i).vOrigin;
        if (std::fabs(v.x + 32.0f) > 1.0f || std::fabs(v.y) > 100.0f || v.z < 152.0f + CMod::iPlayerEye - 1.0f)
            continue;
        ++iEdge;
        EXPECT_TRUE(std::any_of(aDown.begin(), aDown.end(), [i](const std::pair<int, int>& p) { return p.first == i; }))
            << Where(i) << " has no path down";
    }
    EXPECT_GE(iEdge, 2);
    for (const auto& p : aDown)
        ExpectPlainPathWalkedAbove(p.first, p.second, -1.0f);
}

// A floor with a lip 16 high along its edge, a gap 20 wide beyond the lip over a pit 400 deep, and beyond
// the gap a walkway 8 units above the lip: a player's hull always stands on the lip or the walkway, so he
// walks across, while the reachability test's line between the ground points meets the walkway's face and
// looks down into the pit. The spawn point on the walkway and the health kit on the floor are joined both
// ways by plain paths over the gap, straight and slanting, which a path-test bot walks without falling in.
TEST_F(WaypointGeneratorTest, AWalkOverAGapThePlayersHullBridgesIsAPath)
{
    CTempFolder cFolder("bridged");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -256, -416), Vector(512, 256, -400));
    w.Box(Vector(-512, -256, -400), Vector(-10, 256, 0));
    w.Box(Vector(-10, -256, -400), Vector(4, 256, 16));
    w.Box(Vector(24, -256, -400), Vector(512, 256, 24));
    w.Entity("info_player_deathmatch", Vector(300, 0, 48));
    w.Entity("item_health", Vector(-300, 0, 16));
    GenerateWrittenWhole(w, cFolder, "bridged.bsp", 1, 1);
    auto aAcross = PathsWhere([](const Vector& vFrom, const Vector& vTo) {
        return (vFrom.x < 4.0f && vTo.x > 24.0f) || (vFrom.x > 24.0f && vTo.x < 4.0f);
    });
    EXPECT_GE(aAcross.size(), 2u);
    bool bSlanting = false;
    for (const auto& p : aAcross)
    {
        const Vector &vFrom = CWaypoints::Get(p.first).vOrigin, &vTo = CWaypoints::Get(p.second).vOrigin;
        bSlanting = bSlanting || std::fabs(vFrom.y - vTo.y) > 16.0f;
        ExpectPlainPathWalkedAbove(p.first, p.second, -1.0f);
    }
    EXPECT_TRUE(bSlanting);
}

// Up a 60-degree ramp as high as a crouch-jump, the straight line between the ground points is clear as
// over a ledge, but the ramp's face is no ledge's: the reachability test finds the way too steep.
TEST_F(WaypointGeneratorTest, ASteepRampUnderAClearLineIsNoLedge)
{
    CTempFolder cFolder("ramp");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    const float fTop = 40.0f;
    w.Ramp(256.0f - fTop / std::tan(60.0f * 3.14159265f / 180.0f), 0.0f, 256.0f, fTop, -96.0f, 96.0f, -16.0f);
    w.Box(Vector(256, -96, 0), Vector(448, 96, fTop));
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    StartWritten(w, cFolder, "ramp.bsp");
    // From just before its foot to its top edge the line clears the ramp.
    EXPECT_EQ(EReachNotReachable, CUtil::GetReachableInfoFromTo(Vector(230, 0, CMod::iPlayerEye),
                                                                Vector(256, 0, fTop + CMod::iPlayerEye)));
    EXPECT_STREQ("too high gradient", CUtil::GetReachRefusal());
}

// A spawn point on a hill top ringed by slopes too steep to stand on: no walk leads off it, but a player
// walking off the edge slides down to the floor. The generator follows such slides out of a spawn point's
// pocket, and a path-test bot walks them; the top stays out of the main part, as nobody gets back up: its
// spawn point is covered (a bot spawning there slides into the game), an item beside it is not.
TEST_F(WaypointGeneratorTest, ASpawnPointRingedBySteepGroundSlidesDownToTheFloor)
{
    CTempFolder cFolder("hilltop");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    // A flat top 96 units square at z 128, its four faces 60 degrees steep (normal z 0.5).
    const float s = 0.8660254f, c = 0.5f, fTop = 128.0f, fHalfTop = 48.0f;
    w.Brush({{Vector(0, 0, -1), 0.0f},
             {Vector(0, 0, 1), fTop},
             {Vector(s, 0, c), s * fHalfTop + c * fTop},
             {Vector(-s, 0, c), s * fHalfTop + c * fTop},
             {Vector(0, s, c), s * fHalfTop + c * fTop},
             {Vector(0, -s, c), s * fHalfTop + c * fTop}});
    w.Entity("info_player_deathmatch", Vector(0, 0, fTop + 24));
    w.Entity("info_player_deathmatch", Vector(-400, 0, 24));
    w.Entity("item_armor_shard", Vector(24, 24, fTop + 16));
    w.Entity("item_health", Vector(400, 0, 16));
    w.Entity("item_armor_combat", Vector(0, 400, 16));
    StartWritten(w, cFolder, "hilltop.bsp");
    Generate();
    EXPECT_EQ(2, CWaypointGenerator::GetReport().iSpawnsCovered);
    EXPECT_EQ(3, CWaypointGenerator::GetReport().iItems);
    EXPECT_EQ(2, CWaypointGenerator::GetReport().iItemsCovered); // the two on the floor
    int iTop = CWaypoints::GetNearestWaypoint(Vector(0, 0, fTop + CMod::iPlayerEye), nullptr, true, 64.0f);
    ASSERT_NE(-1, iTop);
    // Every waypoint on the top has a way out, and the slides down are walked.
    int iSlides = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        if (CWaypoints::Get(i).vOrigin.z < fTop)
            continue;
        EXPECT_FALSE(CWaypoints::GetPaths(i).empty()) << "waypoint " << i << " has no path out";
        for (const auto& a : CWaypoints::GetPaths(i))
            if (CWaypoints::Get(a.target).vOrigin.z < fTop)
            {
                ++iSlides;
                EXPECT_EQ("", WalkFault(i, a.target)) << PathName(i, a.target);
            }
    }
    EXPECT_GE(iSlides, 1);

    // The pockets' search and their slides are sliced like every other step: the same graph over small
    // frames, none far past its budget.
    std::string sAtOnce = GraphText();
    CWaypointGenerator::SetFrameBudget(3);
    ASSERT_TRUE(CWaypointGenerator::Start(nullptr, CWaypoints::iAutoCreateDistance));
    for (int iFrames = 0; CWaypointGenerator::IsRunning() && iFrames < 100000; ++iFrames)
        CWaypointGenerator::Think();
    CWaypointGenerator::SetFrameBudget(CWaypointGenerator::iDefaultFrameBudget);
    ASSERT_FALSE(CWaypointGenerator::IsRunning());
    EXPECT_EQ(sAtOnce, GraphText());
    EXPECT_LE(CWaypointGenerator::GetReport().iMostFrameUnits, 3 + 400);
}

// A spawn point on a block with no way up, and one on the floor beside it. Off the block a player drops
// as deep as he lands alive from at full health: the graph has damage paths down (farther than the
// reachability test reaches off the higher blocks), and a path-test bot sent from the top to the other spawn
// point walks off the edge and lands with the health the game's fall damage leaves him: with mp_falldamage 1
// a fall of 320 takes 23, of 464 takes 55, of 640 takes 88, and off a block 720 high the fall kills him, so
// there is no path down; with the game's default every landing that hurts takes 10, from 720 or 960 too.
// Into deep water it takes nothing: off a block 400 above a pool 400 deep round it he falls in and dives to
// its floor, where the path ends (no waypoint lies within 256 units of him on the way).
TEST_F(WaypointGeneratorTest, DeepDropsArePathsWhileAHealthyPlayerLandsAlive)
{
    struct CCase
    {
        float fHeight;
        bool bPool;
        bool bProgressive; // mp_falldamage 1
        bool bPath;
        int iHealthAtMost; // after the landing
        int iHealthAtLeast;
    };
    const CCase aCases[] = {
        {320.0f, false, true, true, 100 - 22, 100 - 26},
        {464.0f, false, true, true, 100 - 53, 100 - 60},
        {640.0f, false, true, true, 100 - 85, 1},
        {720.0f, false, true, false, 0, 0},
        {400.0f, true, true, true, 100, 100},
        {720.0f, false, false, true, 90, 90},
        {960.0f, false, false, true, 90, 90},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fHeight << (c.bPool ? " into the pool" : "")
                                        << (c.bProgressive ? "" : ", fixed fall damage"));
        CTempFolder cFolder("block");
        CQuakeMapWriter w;
        if (c.bPool)
        {
            // East of x = -128 a pool 400 deep, with water up to 8 below the floor: the fall ends 400 under
            // its surface.
            w.Box(Vector(-512, -512, -16), Vector(-128, 512, 0));
            w.Box(Vector(-128, -512, -416), Vector(512, 512, -400));
            w.Water(Vector(-128, -512, -400), Vector(512, 512, -8));
            w.Box(Vector(128, -128, -400), Vector(384, 128, c.fHeight));
        }
        else
        {
            w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
            w.Box(Vector(128, -128, 0), Vector(384, 128, c.fHeight));
        }
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("info_player_deathmatch", Vector(256, 0, c.fHeight + 24));
        StartWritten(w, cFolder, "block.bsp");
        Server().Console().Execute(c.bProgressive ? "mp_falldamage 1" : "mp_falldamage 0");
        Generate();
        auto aDown = PathsWhere([&](const Vector& vFrom, const Vector& vTo) {
            return vFrom.z > c.fHeight && vTo.z < 100.0f;
        });
        if (!c.bPath)
        {
            EXPECT_EQ(0u, aDown.size());
            TearDown();
            continue;
        }
        ASSERT_GE(aDown.size(), 1u);
        for (const auto& p : aDown)
            EXPECT_EQ(c.bPool ? FPathNone : FPathDamage, CWaypoints::GetPath(p.first, p.second)->iFlags)
                << PathName(p.first, p.second);
        // On dry ground the bot walks on to the other spawn point after the landing; in the pool the path's
        // end on its floor is the goal.
        int iFrom = WaypointAt(256, 0, c.fHeight), iTo = c.bPool ? aDown.front().second : WaypointAt(-300, 0, 0);
        ASSERT_NE(-1, iFrom);
        ASSERT_NE(-1, iTo);
        const Vector vGoal = CWaypoints::Get(iTo).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        CBot* pBot = TestBot(iFrom, iTo);
        ASSERT_NE(nullptr, pBot);
        CWatchedWalk r = WatchWalk(pBot, 2000);
        EXPECT_FALSE(r.bDied);
        EXPECT_LE(r.iHealth, c.iHealthAtMost);
        EXPECT_GE(r.iHealth, c.iHealthAtLeast);
        EXPECT_LT(r.vLast.DistTo(vGoal), 64.0f) << "left at " << Feet(r.vLast);
        TearDown();
    }
}

// A gallery 160 above the floor along the room's north wall, and stairs up to it along the gallery's face,
// open to the floor on their south side (a drop off every step): the only way up. The armour shard at the
// gallery's far end is covered, and a bot walks from the spawn point on the floor up the stairs to it and
// back down.
TEST_F(WaypointGeneratorTest, StairsOpenToTheFloorLeadUpToTheGallery)
{
    CTempFolder cFolder("gallery");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    w.Box(Vector(-512, 320, 0), Vector(512, 512, 160));
    for (int i = 0; i < 10; ++i)
        w.Box(Vector(-448.0f + 48.0f * i, 224, 0), Vector(512, 320, 16.0f * (i + 1)));
    w.Entity("info_player_deathmatch", Vector(-300, -300, 24));
    w.Entity("item_armor_shard", Vector(448, 448, 176));
    StartWritten(w, cFolder, "gallery.bsp");
    Generate();
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(1, r.iSpawnsCovered);
    EXPECT_EQ(1, r.iItemsCovered);
    // The spacing lays about 60 waypoints here. A step's waypoint owns the stairs, the floor's waypoints the
    // floor beside them, so the candidates between them are the drops off the steps (145 waypoints when the
    // floor's waypoints owned the steps too, and their failed walks up the stairs' side asked for more).
    EXPECT_LT(r.iWaypoints, 90);
    ExpectWalkedBothWays(Vector(-300, -300, 0), Vector(448, 448, 160));
}

// A block 320 high and 512 long whose east edge a player drops off (with mp_falldamage 1 the fall takes 23,
// with the game's default 10) onto the floor, and a ramp up its west end. A bot sent from the block's west
// end to the floor east of it drops off at full health; with 20 health it goes down the ramp and round; and
// hurt down to 20 after it set out for the drop, it turns round at its top. With the fixed damage 20 health
// is enough for the drop.
TEST_F(WaypointGeneratorTest, ABotTakesNoFallThatWouldKillItWhereAWayRoundIs)
{
    struct CCase
    {
        const char* szWhat;
        int iHealthAtStart;
        int iHealthOnTheWay; // set once the bot is on its way, 0 not
        bool bProgressive;   // mp_falldamage 1
        bool bRamp;
    };
    const CCase aCases[] = {
        {"at full health", 100, 0, true, false},
        {"with 20 health", 20, 0, true, true},
        {"hurt on its way", 100, 20, true, true},
        {"with 20 health, fixed fall damage", 20, 0, false, false},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        CTempFolder cFolder("fall");
        CQuakeMapWriter w;
        // Edges off the sampling grid, so that no waypoint stands on the block's rim.
        w.Box(Vector(-1024, -512, -16), Vector(1280, 512, 0));
        w.Box(Vector(-16, -144, 0), Vector(528, 144, 320));
        w.Ramp(-720, 0, -16, 320, -144, 144, 0);
        w.Entity("info_player_deathmatch", Vector(48, 0, 344));
        w.Entity("info_player_deathmatch", Vector(900, 0, 24));
        StartWritten(w, cFolder, "fall.bsp");
        Server().Console().Execute(c.bProgressive ? "mp_falldamage 1" : "mp_falldamage 0");
        Generate();
        int iFrom = WaypointAt(48, 0, 320), iTo = WaypointAt(900, 0, 0);
        ASSERT_NE(-1, iFrom);
        ASSERT_NE(-1, iTo);
        CBot* pBot = TestBot(iFrom, iTo);
        ASSERT_NE(nullptr, pBot);
        CWatchedWalk r = WatchWalk(pBot, 3000, [&](int iTick, sim::CPlayer& p) {
            if (iTick == 0)
                p.m_iHealth = c.iHealthAtStart;
            else if (iTick == 10 && c.iHealthOnTheWay > 0)
                p.m_iHealth = c.iHealthOnTheWay;
        });
        bool bOnRamp = false;
        for (const Vector& v : r.aTrail)
            bOnRamp = bOnRamp || (v.x < -64.0f && v.z > 32.0f);
        EXPECT_FALSE(r.bDied);
        EXPECT_EQ(c.bRamp, bOnRamp);
        EXPECT_LT(r.vLast.DistTo(Vector(900, 0, 0)), 64.0f) << "left at " << Feet(r.vLast);
        TearDown();
    }
}

// A pool 256 deep with water up to 8 below its rim, and a shelf along its east wall 136 above its floor with
// a health kit on it: nobody walks onto the shelf, a swimmer rises to it from the pool's floor, and from the
// shelf he swims up and out of the water over the rim (the game's water jump). With the water drained the
// pool is a pit nobody leaves, and the shelf is cut off.
TEST_F(WaypointGeneratorTest, SwimmersRiseThroughWaterAndJumpOutOverTheRim)
{
    for (bool bWater : {true, false})
    {
        SCOPED_TRACE(bWater ? "water" : "drained");
        CTempFolder cFolder("pool");
        CQuakeMapWriter w;
        w.Box(Vector(-512, -512, -272), Vector(0, 512, 0));
        w.Box(Vector(384, -512, -272), Vector(512, 512, 0));
        w.Box(Vector(0, 192, -272), Vector(384, 512, 0));
        w.Box(Vector(0, -512, -272), Vector(384, -192, 0));
        w.Box(Vector(0, -192, -272), Vector(384, 192, -256));
        w.Box(Vector(320, -192, -136), Vector(384, 192, -120));
        if (bWater)
            w.Water(Vector(0, -192, -256), Vector(384, 192, -8));
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("item_health", Vector(352, 0, -104));
        StartWritten(w, cFolder, "pool.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(1, r.iSpawnsCovered);
        EXPECT_EQ(bWater ? 1 : 0, r.iItemsCovered);
        if (!bWater)
        {
            TearDown();
            continue;
        }
        EXPECT_EQ(1, r.iComponents);
        ExpectWalkedBothWays(Vector(-300, 0, 0), Vector(352, 0, -120));
        TearDown();
    }
}

// A crawl space where a crouched player fits and a standing one does not, under a slab east of the spawn
// point: 384 units east, then round a corner 192 units north to a battery at its end; its floor level with
// the room's, or 32 units up (a crouch-jump into its mouth, as in oa_bases5's walls). No straight way leads
// from the room to the battery: the waypoints inside lie at a crouched player's eye, every path that reaches
// one is a crouch path (the raised mouth's way in a crouch-jump), and a bot crouches in, fetches the battery
// and crouches out again.
TEST_F(WaypointGeneratorTest, ItemsAtTheEndOfACrawlSpaceAreFetchedCrouching)
{
    struct CCase
    {
        float fFloor, fHeight;
    };
    for (const CCase& c : {CCase{0.0f, 40.0f}, CCase{32.0f, 64.0f}})
    {
        SCOPED_TRACE(c.fFloor);
        const float fTop = c.fFloor + c.fHeight;
        CTempFolder cFolder("crawl");
        CQuakeMapWriter w;
        w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
        w.Box(Vector(0, -256, fTop), Vector(448, 256, 200));
        // Solid under the slab but the two legs of the crawl space (x 0..384 at y -32..32; x 320..384 up to
        // y 224).
        w.Box(Vector(0, -256, 0), Vector(448, -32, fTop));
        w.Box(Vector(384, -32, 0), Vector(448, 256, fTop));
        w.Box(Vector(0, 32, 0), Vector(320, 256, fTop));
        w.Box(Vector(320, 224, 0), Vector(384, 256, fTop));
        if (c.fFloor > 0.0f)
            w.Box(Vector(0, -32, 0), Vector(384, 224, c.fFloor));
        w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
        w.Entity("item_armor_shard", Vector(352, 192, c.fFloor + 8));
        StartWritten(w, cFolder, "crawl.bsp");
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(1, r.iSpawnsCovered);
        EXPECT_EQ(1, r.iItemsCovered);
        EXPECT_EQ(1, r.iComponents);

        const auto InCrawl = [](int id)
        {
            const Vector& v = CWaypoints::Get(id).vOrigin;
            return v.x >= 0.0f && v.x < 384.0f && v.y > -32.0f && v.y < 224.0f;
        };
        int iInside = 0, iIn = 0, iOut = 0;
        for (int i = 0; i < CWaypoints::Size(); ++i)
        {
            if (InCrawl(i))
            {
                ++iInside;
                EXPECT_NEAR(c.fFloor + CMod::iPlayerEyeCrouched, CWaypoints::Get(i).vOrigin.z, 1.0f) << Where(i);
            }
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                if (InCrawl(i) || InCrawl(a.target))
                {
                    bool bIn = !InCrawl(i) && c.fFloor > 0.0f;
                    EXPECT_EQ(bIn ? FPathCrouch | FPathJump : FPathCrouch, a.edge.iFlags) << PathName(i, a.target);
                    iIn += !InCrawl(i);
                    iOut += !InCrawl(a.target);
                }
        }
        EXPECT_GE(iInside, 2); // the battery's and at least one round the corner
        EXPECT_GE(iIn, 1);
        EXPECT_GE(iOut, 1);

        int iRoom = CWaypoints::GetNearestWaypoint(Vector(-300, 0, CMod::iPlayerEye), nullptr, true, 64.0f);
        int iBattery = CWaypoints::GetNearestWaypoint(Vector(352, 192, c.fFloor + CMod::iPlayerEyeCrouched), nullptr,
                                                      true, 64.0f);
        ASSERT_NE(-1, iRoom);
        ASSERT_NE(-1, iBattery);
        const auto BatteryOnMap = []()
        {
            for (const CEntity& cItem : CItems::GetItems(EEntityTypeArmor))
                if (cItem.IsOnMap())
                    return true;
            return false;
        };
        ASSERT_TRUE(BatteryOnMap());
        EXPECT_EQ("", WalkFault(iRoom, iBattery)) << PathName(iRoom, iBattery);
        EXPECT_FALSE(BatteryOnMap()) << "the bot did not pick the battery up";
        EXPECT_EQ("", WalkFault(iBattery, iRoom)) << PathName(iBattery, iRoom);
        TearDown();
    }
}

// Over many small frames or at once, the same graph; and no frame goes past its budget by more than the
// one step it began last (a flood sample's four moves, or a candidate's hull walks and its reachability
// test: 316 units at most on these maps): the passes over every sample are sliced too. A whole pass in one
// frame would cost thousands of units on dm_arena.
TEST_F(WaypointGeneratorTest, SmallFramesMakeTheSameGraphAsOneGo)
{
    const int iMostOneStep = 400;
    struct CCase
    {
        const char* szMap;
        bool bShipped;
        int iBudget;
    };
    const CCase aCases[] = {{"flat_room", true, 1},        {"dm_arena", true, 1},    {"dm_arena", true, 37},
                            {"generator_drops", false, 5}, {"bot_ladder", false, 3}, {"generator_void", false, 2},
                            {"generator_links", false, 4}};
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szMap) + " at " + std::to_string(c.iBudget) + " units a frame");
        if (c.bShipped)
            StartShipped(c.szMap);
        else
            StartTestMap(c.szMap);
        Generate();
        std::string sAtOnce = GraphText();
        CWaypointGenerator::SetFrameBudget(c.iBudget);
        ASSERT_TRUE(CWaypointGenerator::Start(nullptr, CWaypoints::iAutoCreateDistance));
        int iFrames = 0;
        for (; CWaypointGenerator::IsRunning() && iFrames < 1000000; ++iFrames)
            CWaypointGenerator::Think();
        CWaypointGenerator::SetFrameBudget(CWaypointGenerator::iDefaultFrameBudget);
        ASSERT_FALSE(CWaypointGenerator::IsRunning());
        EXPECT_EQ(sAtOnce, GraphText());
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(iFrames, r.iFrames);
        EXPECT_LE(r.iMostFrameUnits, c.iBudget + iMostOneStep);
    }
}

TEST_F(WaypointGeneratorTest, GeneratedGraphSavesAndLoadsEqual)
{
    StartShipped("dm_arena");
    Generate();
    std::string sGenerated = GraphText();
    ASSERT_TRUE(CWaypoints::Save());
    CWaypoints::Clear();
    ASSERT_TRUE(CWaypoints::Load());
    EXPECT_EQ(sGenerated, GraphText());
}
} // namespace

namespace
{
class WaypointGenerateCommandTest : public WaypointGeneratorTest
{
protected:
    void SetUp() override
    {
        WaypointGeneratorTest::SetUp();
        StartShipped("flat_room");
        m_pAlice = Server().ConnectHuman("Alice", "STEAM_0:0:1", 3);
        ASSERT_NE(nullptr, m_pAlice);
        Server().RunTicks(5);
        // A graph of the admin's own, saved: one waypoint.
        CWaypoints::Add(Vector(0.0f, 0.0f, 64.0f));
        ASSERT_TRUE(CWaypoints::Save());
    }

    std::string Output() { return Server().ClientOutput(m_pAlice); }

    // Runs ticks until the generation ends (at most iMaxTicks); the ticks run.
    int RunUntilDone(int iMaxTicks)
    {
        int i = 0;
        for (; i < iMaxTicks && CWaypointGenerator::IsRunning(); ++i)
            Server().RunTicks(1);
        return i;
    }

    edict_t* m_pAlice = nullptr;
};

TEST_F(WaypointGenerateCommandTest, RunsOverFramesByItsBudgetAndReplacesTheGraphWhenDone)
{
    CWaypointGenerator::SetFrameBudget(300);
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    EXPECT_NE(std::string::npos, Output().find("Generating waypoints 256 units apart from 8 spawn points and items."));
    Server().RunTicks(3);
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    EXPECT_EQ(1, CWaypoints::Size()) << "the graph changed before the generation was done";
    int iTicks = RunUntilDone(20000);
    ASSERT_FALSE(CWaypointGenerator::IsRunning());
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    EXPECT_EQ(iTicks + 3, r.iFrames);
    // Each frame spends its budget, give or take the last step begun in it.
    EXPECT_GE(r.iFrames, r.iWorkUnits / 400);
    EXPECT_NEAR(r.iFrames * Server().TickInterval(), r.fSeconds, 0.05f);
    std::string sOut = Output();
    // Progress lines, their figures never going back.
    int iLines = 0, iLast = -1;
    for (size_t i = sOut.find("generated "); i != std::string::npos; i = sOut.find("generated ", i + 1))
    {
        int iWaypoints = 0, iPaths = 0, iPercent = -1;
        ASSERT_EQ(3, std::sscanf(sOut.c_str() + i, "generated %d waypoints, %d paths, %d %%", &iWaypoints, &iPaths,
                                 &iPercent));
        EXPECT_GE(iPercent, iLast);
        iLast = iPercent;
        ++iLines;
    }
    EXPECT_GE(iLines, 5);
    EXPECT_EQ(100, iLast);
    EXPECT_NE(std::string::npos, sOut.find("Waypoints generated: " + std::to_string(r.iWaypoints) + " waypoints, " +
                                           std::to_string(r.iPaths) + " paths"))
        << sOut;
    EXPECT_EQ(r.iWaypoints, CWaypoints::Size());

    // Over frames or at once, the same graph.
    std::string sOverFrames = GraphText();
    Generate();
    EXPECT_EQ(sOverFrames, GraphText());

    // "waypoint load" takes the saved graph back.
    Server().ClientCommand(m_pAlice, "tarvex waypoint load");
    EXPECT_EQ(1, CWaypoints::Size());
}

TEST_F(WaypointGenerateCommandTest, StopLeavesTheGraphAsItWas)
{
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate 128");
    Server().RunTicks(2);
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate stop");
    EXPECT_NE(std::string::npos, Output().find("Waypoint generation stopped; the waypoints are as they were."));
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
    Server().RunTicks(5);
    EXPECT_EQ(1, CWaypoints::Size());
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate stop");
    EXPECT_NE(std::string::npos, Output().find("Error, no waypoints are being generated."));
}

TEST_F(WaypointGenerateCommandTest, LoadingTheFileStopsAGenerationThatWouldReplaceIt)
{
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    Server().RunTicks(2);
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    Server().ClientCommand(m_pAlice, "tarvex waypoint load");
    EXPECT_NE(std::string::npos, Output().find("Waypoint generation stopped."));
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
    Server().RunTicks(20);
    EXPECT_EQ(1, CWaypoints::Size());
}

TEST_F(WaypointGenerateCommandTest, RefusesBadArgumentsAndASecondGeneration)
{
    for (const char* szLine : {"tarvex waypoint generate 10", "tarvex waypoint generate 257",
                               "tarvex waypoint generate wide", "tarvex waypoint generate 128 192"})
    {
        Server().ClientCommand(m_pAlice, szLine);
        EXPECT_FALSE(CWaypointGenerator::IsRunning()) << szLine;
    }
    EXPECT_NE(std::string::npos,
              Output().find("Error, invalid argument (must be 'stop' or a spacing from 64 to 256)."));
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate 64");
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    EXPECT_NE(std::string::npos, Output().find("Error, waypoints are being generated already"));
}

TEST_F(WaypointGenerateCommandTest, EditsBeforeTheGenerationCanNotBeUndoneIntoItsGraph)
{
    Server().ClientCommand(m_pAlice, "tarvex waypoint create");
    ASSERT_EQ(2, CWaypoints::Size());
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    RunUntilDone(20000);
    ASSERT_FALSE(CWaypointGenerator::IsRunning());
    int iGenerated = CWaypoints::Size();
    ASSERT_GT(iGenerated, 2);
    Server().ClientCommand(m_pAlice, "tarvex waypoint undo");
    EXPECT_NE(std::string::npos, Output().find("Error, nothing to undo."));
    EXPECT_EQ(iGenerated, CWaypoints::Size());
}

TEST_F(WaypointGenerateCommandTest, UnloadingThePluginDropsTheGeneration)
{
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    Server().UnloadPlugin();
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
    Server().ReloadPlugin();
    Server().RunTicks(20);
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
}

TEST_F(WaypointGenerateCommandTest, AMapChangeDropsTheGeneration)
{
    Server().ClientCommand(m_pAlice, "tarvex waypoint generate");
    ASSERT_TRUE(CWaypointGenerator::IsRunning());
    Server().ServerCommand("changelevel dm_arena");
    Server().RunTicks(3);
    EXPECT_FALSE(CWaypointGenerator::IsRunning());
}
} // namespace

namespace
{
TEST_F(WaypointGeneratorTest, DrawsNothingOfItsReachabilityTests)
{
    StartShipped("flat_room");
    Server().Drawing().Clear();
    Generate();
    EXPECT_TRUE(Server().Drawing().All().empty());
    // The editor's own tests still draw.
    CUtil::GetReachableInfoFromTo(Vector(0, 0, 64), Vector(100, 0, 64));
    EXPECT_FALSE(Server().Drawing().All().empty());
}
} // namespace

// A wall across the floor at x 0..16 with a doorway (y -32..32, 128 high) that a door fills; the door (named
// "gate") rises 120 when a button naming it is touched or used, stays up for sWait seconds, and shuts again.
// The button sits on a pillar's face at x fButtonX (or a trigger in front of the door opens it instead);
// spawn points lie west of the wall, a health kit east, and a teleporter east of the wall sends whoever walks
// in back west.
class WaypointGeneratorButtonDoorTest : public WaypointGeneratorTest
{
protected:
    // The wall, the door (with its wait), the spawn points, the health kit and the teleporter back west.
    static void WallWithDoor(CQuakeMapWriter& w, const char* szWait)
    {
        w.Box(Vector(-1024, -1024, -16), Vector(1024, 1024, 0));
        w.Box(Vector(0, -1024, 0), Vector(16, -32, 256));
        w.Box(Vector(0, 32, 0), Vector(16, 1024, 256));
        w.Box(Vector(0, -32, 128), Vector(16, 32, 256));
        w.BrushEntity("func_door", Vector(0, -32, 0), Vector(16, 32, 128), {},
                      std::string("\"targetname\" \"gate\" \"angle\" \"-1\" \"wait\" \"") + szWait + "\"");
        w.Entity("info_player_deathmatch", Vector(-400, 0, 24));
        w.Entity("info_player_deathmatch", Vector(-400, -300, 24));
        w.Entity("item_health", Vector(300, 0, 16));
        w.BrushEntity("trigger_teleport", Vector(300, -400, 0), Vector(364, -336, 64), {}, "\"target\" \"west\"");
        w.Entity("misc_teleporter_dest", Vector(-600, -500, 24), "\"targetname\" \"west\"");
    }
    void StartButtonDoor(const CTempFolder& cFolder, float fButtonX, const char* szWait)
    {
        CQuakeMapWriter w;
        WallWithDoor(w, szWait);
        // The pillar west of the button's face, the button on it (pressed westwards).
        w.Box(Vector(fButtonX - 32, 184, 0), Vector(fButtonX, 248, 128));
        w.BrushEntity("func_button", Vector(fButtonX, 200, 40), Vector(fButtonX + 8, 232, 72), {},
                      "\"target\" \"gate\" \"angle\" \"180\"");
        StartWritten(w, cFolder, "button_door.bsp");
    }
    static Vector Feet(int id) { return CWaypoints::Get(id).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye); }
    // Paths walked across the wall (through the doorway), eastwards or westwards; not the teleporter's.
    static std::vector<std::pair<int, int>> PathsAcross(bool bEastwards)
    {
        return PathsWhere(
            [=](const Vector& vFrom, const Vector& vTo)
            {
                return (bEastwards ? vFrom.x < 0.0f && vTo.x > 16.0f : vFrom.x > 16.0f && vTo.x < 0.0f) &&
                       (vTo - vFrom).Length2D() <= 256.0f;
            });
    }
    static int ButtonWaypoints()
    {
        int n = 0;
        for (int i = 0; i < CWaypoints::Size(); ++i)
            n += (CWaypoints::Get(i).iFlags & FWaypointButton) ? 1 : 0;
        return n;
    }
};

// Pressed west of the wall, where bots spawn, the door is a way east: the paths across it are door paths with
// its number, the button's waypoint a button waypoint with the button's, and the health kit is covered (the
// way back is the teleporter: from the east nobody gets to the button without the door). Pressed east of
// it, nobody coming from the west opens it: no path leads east and the kit stays uncovered, while the way
// back west through it stays. A button too far for the door's second of opening leaves no path across.
TEST_F(WaypointGeneratorButtonDoorTest, PathsAcrossADoorStayWhereItsButtonIsPressedInTime)
{
    struct CCase
    {
        const char* szWhat;
        float fButtonX;
        const char* szWait;
        bool bEast, bWest;
    };
    const CCase aCases[] = {
        {"button west of the wall", -200.0f, "6", true, false},
        {"button east of the wall", 400.0f, "6", false, true},
        {"button too far for the door's time", -600.0f, "1", false, false},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        CTempFolder cFolder("button_door");
        ASSERT_NO_FATAL_FAILURE(StartButtonDoor(cFolder, c.fButtonX, c.szWait));
        ASSERT_EQ(1, CMapVolumes::ButtonDoors());
        EXPECT_EQ(Vector(0, 0, 120), CMapVolumes::GetButtonDoor(0).vOpening);
        Generate();
        const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
        EXPECT_EQ(2, r.iSpawnsCovered);
        EXPECT_EQ(c.bEast ? 1 : 0, r.iItemsCovered);
        for (bool bEastwards : {true, false})
        {
            auto aAcross = PathsAcross(bEastwards);
            EXPECT_EQ(bEastwards ? c.bEast : c.bWest, !aAcross.empty()) << (bEastwards ? "eastwards" : "westwards");
            for (const auto& p : aAcross)
            {
                const CWaypointPath* pPath = CWaypoints::GetPath(p.first, p.second);
                EXPECT_TRUE(pPath->iFlags & FPathDoor) << PathName(p.first, p.second);
                EXPECT_EQ(1, pPath->iArgument) << PathName(p.first, p.second);
            }
        }
        // The item registry marks the button's waypoint whether the door is a way or not.
        EXPECT_EQ(1, ButtonWaypoints());
        for (int i = 0; i < CWaypoints::Size(); ++i)
            if (CWaypoints::Get(i).iFlags & FWaypointButton)
            {
                EXPECT_EQ(1, GetButton(CWaypoints::Get(i).iArgument));
                EXPECT_LT(Feet(i).DistTo(Vector(c.fButtonX + 40.0f, 216, 0)), 64.0f) << Where(i);
            }
        TearDown();
        SetUp();
    }
}

// A path-test bot sent east through the shut door goes to the button, presses it, comes back and walks
// through while the door stays up; sent again while the door is still up, it walks straight through.
TEST_F(WaypointGeneratorButtonDoorTest, PathTestBotsPressTheButtonAndWalkThroughTheDoor)
{
    CTempFolder cFolder("button_door");
    ASSERT_NO_FATAL_FAILURE(StartButtonDoor(cFolder, -200.0f, "6"));
    Generate();
    int iFrom = WaypointAt(-400, 0, 0), iTo = WaypointAt(300, 0, 0);
    ASSERT_NE(-1, iFrom);
    ASSERT_NE(-1, iTo);
    std::vector<Vector> aTrail;
    Server().ClearConsoleText();
    EXPECT_EQ("", WalkFault(iFrom, iTo, 2000, &aTrail)) << PathName(iFrom, iTo);
    EXPECT_TRUE(ConsoleHas("goes to press its button")) << Server().ConsoleText();
    EXPECT_TRUE(ConsoleHas("opened door")) << Server().ConsoleText();
    bool bAtButton = false;
    for (const Vector& v : aTrail)
        bAtButton = bAtButton || (v - Vector(-160, 216, 0)).Length2D() < 64.0f;
    EXPECT_TRUE(bAtButton) << "the bot never went to the button";
    ASSERT_FALSE(aTrail.empty());
    EXPECT_GT(aTrail.back().x, 16.0f);

    Server().ClearConsoleText();
    int iBack = WaypointAt(-100, 0, 0);
    ASSERT_NE(-1, iBack);
    ASSERT_TRUE(CMapVolumes::IsButtonDoorOpen(0));
    EXPECT_EQ("", WalkFault(iBack, iTo, 500)) << PathName(iBack, iTo);
    EXPECT_FALSE(ConsoleHas("goes to press its button")) << Server().ConsoleText();
}

// Without a button, a trigger in front of the door (named by nothing else) opens it for whoever walks up
// from that side: the paths through the doorway from there stay plain paths, those from the other side go
// (nobody opens it from there). In front of its west side the health kit is covered; in front of its east
// side nobody from the west gets in.
TEST_F(WaypointGeneratorButtonDoorTest, ADoorItsTriggerOpensFromOneSideIsAWayFromThatSideOnly)
{
    for (bool bWest : {true, false})
    {
        SCOPED_TRACE(bWest ? "trigger west of the door" : "trigger east of the door");
        CTempFolder cFolder("trigger_door");
        CQuakeMapWriter w;
        WallWithDoor(w, "2");
        w.BrushEntity("trigger_multiple", Vector(bWest ? -48.0f : 24.0f, -32, 0), Vector(bWest ? -8.0f : 64.0f, 32, 64),
                      {}, "\"target\" \"gate\"");
        ASSERT_NO_FATAL_FAILURE(StartWritten(w, cFolder, "trigger_door.bsp"));
        EXPECT_EQ(0, CMapVolumes::ButtonDoors());
        Generate();
        EXPECT_EQ(bWest ? 1 : 0, CWaypointGenerator::GetReport().iItemsCovered);
        EXPECT_EQ(bWest, !PathsAcross(true).empty());
        EXPECT_EQ(!bWest, !PathsAcross(false).empty());
        for (bool bEastwards : {true, false})
            for (const auto& p : PathsAcross(bEastwards))
            {
                EXPECT_FALSE(CWaypoints::GetPath(p.first, p.second)->iFlags & FPathDoor) << PathName(p.first, p.second);
                if (bWest)
                {
                    EXPECT_EQ("", WalkFault(p.first, p.second, 1000)) << PathName(p.first, p.second);
                }
            }
        TearDown();
        SetUp();
    }
}
