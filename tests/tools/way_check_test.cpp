// The health check finds each defect planted in a small graph, and passes the shipped graph.
#include <cmath>
#include <functional>

#include "way_check.h"
#include "world/map.h"
#include "way_fixture.h"

namespace
{
using waytest::AddWaypoint;
using waytest::Link;
using waytool::CWayGraph;

// One defect: fnPlant spoils a fresh square, and the check must then print sFinding and end with
// iExit, which is 1 for an error and 0 where there are only warnings.
struct CPlanted
{
    const char* szName;
    std::function<void(CWayGraph&)> fnPlant;
    std::string sFinding; // a line of the check's output
    int iExit;
};

// Adds nothing to the base; it gives these tests a suite name of their own along with the
// temporary folder, Write and Run.
class WayCheckTest : public waytest::WayToolTest
{
};

TEST_F(WayCheckTest, FindsEveryPlantedDefect)
{
    // The square holds waypoints 0 to 3, each already joined to its two neighbours, so the first
    // one added gets id 4. Links are mostly planted with false as the last argument: a two-way
    // link from 2 to itself would add the path twice, and a two-way link from 0 to 2 would not be
    // a defect. NaN has a case of its own because it compares false with both ends of the range.
    const std::vector<CPlanted> aCases = {
        {"path to itself", [](CWayGraph& g) { Link(g, 2, 2, false); }, "error: waypoint 2: path to itself", 1},
        {"duplicate path", [](CWayGraph& g) { Link(g, 1, 2, false); }, "error: waypoint 1: 2 paths to waypoint 2", 1},
        {"waypoint without paths", [](CWayGraph& g) { AddWaypoint(g, 600, 600); }, "error: waypoint 4: no paths", 1},
        {"one-way path", [](CWayGraph& g) { Link(g, 0, 2, false); }, "warning: waypoint 0: one-way path to 2", 0},
        {"one-way paths of one waypoint",
         [](CWayGraph& g) {
             // The path from 4 back to 0 keeps all five waypoints within reach of each other, so
             // this stays a warning. Waypoint 1 now has four paths, the most a file of five
             // waypoints can hold.
             int a = AddWaypoint(g, 400, 0);
             Link(g, 1, 3, false);
             Link(g, 1, a, false);
             Link(g, a, 0, false);
         },
         "warning: waypoint 1: one-way paths to 3-4", 0},
        {"part nobody reaches",
         [](CWayGraph& g) {
             // 4 and 5 reach each other but have no link to the square in either direction.
             int a = AddWaypoint(g, 800, 0), b = AddWaypoint(g, 1000, 0);
             Link(g, a, b);
         },
         "error: waypoints 4-5: not reached from the main part (the 4 waypoints that all reach each other)", 1},
        {"part reached only one way",
         [](CWayGraph& g) {
             // Here the square does lead to 4 and 5, but nothing leads back, so whoever goes there
             // is stuck: an error, unlike a single one-way path.
             int a = AddWaypoint(g, 400, 0), b = AddWaypoint(g, 600, 0);
             Link(g, 1, a, false);
             Link(g, a, b);
         },
         "error: waypoints 4-5: no path leads back to the main part", 1},
        {"position beyond the map's range", [](CWayGraph& g) { g.aNodes[1].vOrigin.x = 20000; },
         "error: waypoint 1: position (20000 0 64) is outside the map's range -16384..16384", 1},
        {"position not a number", [](CWayGraph& g) { g.aNodes[3].vOrigin.z = NAN; },
         "error: waypoint 3: position (0 200 nan) is outside the map's range -16384..16384", 1},
    };
    for (const CPlanted& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CWayGraph g = waytest::Square();
        c.fnPlant(g);
        // The name has to match the graph's map, or the check would report that as an error too.
        const std::string sFile = Write(g, "dm_square.way");
        waytest::CRun r = Run({"check", sFile});
        EXPECT_EQ(c.iExit, r.iExit) << r.sOut << r.sErr;
        // The line break pins the end of the finding, so a longer list of ids or a longer number
        // does not pass for it.
        EXPECT_NE(std::string::npos, r.sOut.find(c.sFinding + "\n")) << r.sOut;
    }
}

TEST_F(WayCheckTest, CleanGraphPassesAndStrictCountsWarnings)
{
    CWayGraph g = waytest::Square();
    waytest::CRun r = Run({"check", Write(g, "dm_square.way")});
    EXPECT_EQ(0, r.iExit);
    EXPECT_NE(std::string::npos, r.sOut.find("dm_square.way: 4 waypoints, 0 errors, 0 warnings\n")) << r.sOut;

    // A diagonal with no path straight back gives a warning and no error; only --strict turns that
    // into a failing exit code.
    Link(g, 0, 2, false);
    const std::string sFile = Write(g, "dm_square.way");
    EXPECT_EQ(0, Run({"check", sFile}).iExit);
    EXPECT_EQ(1, Run({"check", sFile, "--strict"}).iExit);
}

TEST_F(WayCheckTest, PathToMissingWaypointNamesTheWaypointWithTheLoadersText)
{
    // The writer refuses such a graph, so the target is changed in the bytes of a good file: the first path
    // of waypoint 0 starts after the header, the four waypoint records and waypoint 0's path count.
    std::string sFile = Write(waytest::Square(), "dm_square.way");
    std::string sBytes = waytest::ReadBytes(sFile);
    // Byte 80 + 76 + 4 = 160 is the low byte of the first path's target. It held 1, the next
    // waypoint round the square; 9 is beyond the last id, 3.
    sBytes[80 + 4 * 19 + 4] = 9;
    waytest::WriteBytes(sFile, sBytes);
    waytest::CRun r = Run({"check", sFile});
    EXPECT_EQ(1, r.iExit);
    EXPECT_NE(std::string::npos, r.sOut.find("error: Error loading waypoints: waypoint 0 has a path to missing waypoint 9.\n"))
        << r.sOut;
    EXPECT_NE(std::string::npos, r.sOut.find("the plugin's loader refuses the file")) << r.sOut;
}

TEST_F(WayCheckTest, FileNamedForAnotherMapIsAnError)
{
    // The graph's own map name goes into the header, while the file is named for a different map.
    waytest::CRun r = Run({"check", Write(waytest::Square("dm_other"), "dm_square.way")});
    EXPECT_EQ(1, r.iExit);
    EXPECT_NE(std::string::npos, r.sOut.find("error: the file is named for map 'dm_square' but holds map 'dm_other': the "
                                             "plugin refuses it (Error loading waypoints: map name mismatch.s)"))
        << r.sOut;
}

TEST_F(WayCheckTest, LongMapNamesCompareAsTheLoaderCompares)
{
    // The header holds 64 characters of a longer name, and the plugin compares those 64 only.
    const std::string sLong(70, 'm');
    waytest::CRun r = Run({"check", Write(waytest::Square(sLong), sLong + ".way")});
    EXPECT_EQ(0, r.iExit) << r.sOut;
    // The first 64 characters agree with the header, so the x in place 65 goes unnoticed. One m
    // fewer, as in the next run, puts the x in place 64, where it counts.
    r = Run({"check", Write(waytest::Square(sLong), std::string(64, 'm') + "x.way")});
    EXPECT_EQ(0, r.iExit) << r.sOut;
    r = Run({"check", Write(waytest::Square(sLong), std::string(63, 'm') + "x.way")});
    EXPECT_EQ(1, r.iExit) << r.sOut;
}

TEST_F(WayCheckTest, WithAMapSpawnPointsAreWhereBotsBegin)
{
    // Spawn points beside waypoint 0 and far from every waypoint; the map's box bounds the positions.
    const std::string sMap = Path("square.json");
    // The thin post at the corner raises the map's box to z = 300. The small box surrounds
    // waypoint 2's usual place (200 200 64), and the player clip surrounds waypoint 3 at (0 200
    // 64).
    waytest::WriteBytes(sMap, R"({"name": "square",
        "solids": [{"mins": [-100, -100, -16], "maxs": [700, 300, 0]}, {"mins": [690, 290, 0], "maxs": [700, 300, 300]},
                   {"mins": [150, 150, 0], "maxs": [250, 250, 100]}, {"mins": [-50, 150, 0], "maxs": [50, 250, 100],
                   "type": "playerclip"}],
        "spawns": [{"origin": [10, 10, 0]}, {"origin": [3000, 0, 0]}]})");
    CWayGraph g = waytest::Square();
    int a = AddWaypoint(g, 400, 100);
    Link(g, 1, a, false); // reached from the spawn, no way back
    // Moves waypoint 2 out of the small box and past the map's edge at x = 700.
    g.aNodes[2].vOrigin.x = 900;
    waytest::CRun r = Run({"check", Write(g, "dm_square.way"), "--map", sMap});
    EXPECT_EQ(1, r.iExit);
    // Only waypoint 2 at (200 200 64) would be inside the small box.
    EXPECT_EQ(std::string::npos, r.sOut.find("inside the solid box")) << r.sOut;
    g.aNodes[2].vOrigin.x = 200;
    r = Run({"check", Write(g, "dm_square.way"), "--map", sMap});
    EXPECT_NE(std::string::npos, r.sOut.find("error: waypoint 2: position (200 200 64) is inside the solid box (150 150 0) .. (250 250 100)\n"))
        << r.sOut;
    EXPECT_EQ(std::string::npos, r.sOut.find("waypoint 3: position")) << r.sOut; // a player clip is no solid
    // Back outside, which also makes waypoint 2 the nearest to the far spawn point: 900 is closer
    // to 3000 than waypoint 4's 400.
    g.aNodes[2].vOrigin.x = 900;
    r = Run({"check", Write(g, "dm_square.way"), "--map", sMap});
    for (const char* szLine : {"error: spawn point (3000 0 0): no waypoint within 256 units (nearest 2)\n",
                               "error: waypoint 2: position (900 200 64) is outside map 'square' (-100 -100 -16) .. (700 300 300)\n",
                               "error: waypoint 4: no path leads back to a spawn point\n"})
        EXPECT_NE(std::string::npos, r.sOut.find(szLine)) << szLine << "\n" << r.sOut;
}

// On a BSP map the brushes are what a waypoint must not be inside.
TEST_F(WayCheckTest, WithABspMapAWaypointInsideABrushIsFound)
{
    // The part after the colon names the map inside the archive. Without the package this test
    // fails; it is not skipped.
    const std::string sMap = "/usr/share/games/openarena/baseoa/pak1-maps.pk3:maps/oa_dm1.bsp";
    sim::CMap map;
    std::string sError;
    ASSERT_TRUE(map.LoadFile(sMap, sError)) << sError << " (the Debian package openarena-081-maps has the map)";
    // The middle of the biggest solid brush.
    const sim::CBrush* pBig = nullptr;
    // Biggest means the longest diagonal of the brush's bounds, not the largest volume.
    for (const sim::CBrush& b : map.m_cWorld.Brushes())
        if ((b.m_iContents & CONTENTS_SOLID) &&
            (!pBig || (b.m_vMaxs - b.m_vMins).Length() > (pBig->m_vMaxs - pBig->m_vMins).Length()))
            pBig = &b;
    ASSERT_NE(pBig, nullptr);
    CWayGraph g = waytest::Square();
    g.sMapName = "oa_dm1";
    g.aNodes[2].vOrigin = (pBig->m_vMins + pBig->m_vMaxs) * 0.5f;
    waytest::CRun r = Run({"check", Write(g, "oa_dm1.way"), "--map", sMap});
    EXPECT_EQ(1, r.iExit) << r.sOut;
    // The text is searched in two pieces because the coordinates between them depend on the map.
    EXPECT_NE(std::string::npos, r.sOut.find("error: waypoint 2: position")) << r.sOut;
    EXPECT_NE(std::string::npos, r.sOut.find("is inside the solid brush")) << r.sOut;
}

TEST_F(WayCheckTest, ShippedArenaGraphPasses)
{
    for (bool bMap : {false, true})
    {
        std::vector<std::string> aArgs = {"check", waytest::ShippedArena()};
        if (bMap)
            aArgs.insert(aArgs.end(), {"--map", waytest::ArenaMap()});
        waytest::CRun r = Run(aArgs);
        EXPECT_EQ(0, r.iExit) << r.sOut << r.sErr;
        // The search stops before the number of warnings, which may change without failing the
        // test.
        EXPECT_NE(std::string::npos, r.sOut.find("dm_arena.way: 119 waypoints, 0 errors, ")) << r.sOut;
        // The colon matters: the summary's "0 errors" must not count as a finding.
        EXPECT_EQ(std::string::npos, r.sOut.find("error:")) << r.sOut;
    }
}

TEST(WayCheck, IdListJoinsRuns)
{
    EXPECT_EQ("", waytool::IdList({}));
    EXPECT_EQ("7", waytool::IdList({7}));
    // Two ids in a row already become a range, while a lone id stays as it is.
    EXPECT_EQ("3-5 9 11-12", waytool::IdList({3, 4, 5, 9, 11, 12}));
}

} // namespace
