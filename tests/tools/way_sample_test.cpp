// The path sample for path-test bots: only paths inside the part where every waypoint reaches every other,
// every path type in it, no path twice, the same sample from the same seed, and the tool's lines.
#include <algorithm>
#include <set>
#include <utility>

#include "way_fixture.h"
#include "way_sample.h"

namespace
{
using waytool::CSampledPath;
using waytool::CWayGraph;

// A ring of n waypoints joined both ways (2n paths), 100 units apart on a line.
CWayGraph Ring(int n)
{
    CWayGraph g;
    g.sMapName = "dm_ring";
    for (int i = 0; i < n; ++i)
        waytest::AddWaypoint(g, 100.0f * (float)i, 0.0f);
    for (int i = 0; i < n; ++i)
        waytest::Link(g, i, (i + 1) % n);
    return g;
}

std::set<std::pair<int, int>> Ends(const std::vector<CSampledPath>& aPaths)
{
    std::set<std::pair<int, int>> a;
    for (const CSampledPath& p : aPaths)
        a.insert({p.iFrom, p.iTo});
    return a;
}

TEST(WaySample, OnlyPathsWhereEveryWaypointReachesEveryOther)
{
    CWayGraph g = waytest::Square();
    // A pair of its own, a one-way drop out of the square, and a path from a waypoint to itself.
    int a = waytest::AddWaypoint(g, 1000, 0), b = waytest::AddWaypoint(g, 1100, 0);
    waytest::Link(g, a, b);
    int iBelow = waytest::AddWaypoint(g, 0, -200);
    waytest::Link(g, 0, iBelow, false);
    g.aNodes[1].aPaths.push_back({1, FPathNone, 0});
    g.aNodes[2].aPaths.push_back({3, (TPathFlags)(FPathDemo | 2), 0});
    std::vector<CSampledPath> aSample = waytool::SamplePaths(g, 100, 1);
    std::set<std::pair<int, int>> aSquare = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 3}, {1, 0}, {2, 1}, {3, 2}};
    EXPECT_EQ(8u, aSample.size());
    EXPECT_EQ(aSquare, Ends(aSample));
}

TEST(WaySample, EveryPathTypeIsInTheSampleAndNoPathTwice)
{
    CWayGraph g = Ring(60);
    g.aNodes[7].aPaths[0].iFlags = FPathJump;
    g.aNodes[31].aPaths[1].iFlags = FPathLadder;
    g.aNodes[44].aPaths[0].iFlags = FPathCrouch | FPathJump;
    for (int i = 0; i < 30; ++i)
        g.aNodes[i].aPaths[1].iFlags = FPathDamage;
    std::vector<CSampledPath> aSample = waytool::SamplePaths(g, 20, 5);
    ASSERT_EQ(20u, aSample.size());
    EXPECT_EQ(20u, Ends(aSample).size());
    int iJumps = 0, iLadders = 0, iDamage = 0, iCrouch = 0;
    for (const CSampledPath& p : aSample)
    {
        iJumps += (p.iFlags & FPathJump) != 0;
        iLadders += (p.iFlags & FPathLadder) != 0;
        iDamage += (p.iFlags & FPathDamage) != 0;
        iCrouch += (p.iFlags & FPathCrouch) != 0;
        bool bFound = false;
        for (const waytool::CWayPath& w : g.aNodes[p.iFrom].aPaths)
            bFound = bFound || (w.iTo == p.iTo && w.iFlags == p.iFlags);
        EXPECT_TRUE(bFound) << p.iFrom << " -> " << p.iTo << " is not a path of the graph with its flags";
    }
    EXPECT_EQ(2, iJumps);
    EXPECT_EQ(1, iLadders);
    EXPECT_EQ(1, iCrouch);
    // A tenth of the sample is kept for each type; the rest is drawn from all paths alike.
    EXPECT_GE(iDamage, 2);
}

TEST(WaySample, SameSeedSameSampleOtherSeedOtherOrder)
{
    CWayGraph g = Ring(40);
    std::vector<CSampledPath> a = waytool::SamplePaths(g, 30, 7), b = waytool::SamplePaths(g, 30, 7);
    std::vector<CSampledPath> c = waytool::SamplePaths(g, 30, 8);
    ASSERT_EQ(30u, a.size());
    EXPECT_EQ(waytool::SampleText(g, a), waytool::SampleText(g, b));
    EXPECT_NE(waytool::SampleText(g, a), waytool::SampleText(g, c));
    // Asking for more than there are gives each path once.
    EXPECT_EQ(80u, Ends(waytool::SamplePaths(g, 1000, 7)).size());
    EXPECT_TRUE(waytool::SamplePaths(CWayGraph(), 10, 1).empty());
}

class WaySampleCommandTest : public waytest::WayToolTest
{
};

TEST_F(WaySampleCommandTest, LinesGiveEndsTypesAndPositions)
{
    CWayGraph g = waytest::Square();
    g.aNodes[0].aPaths[0].iFlags = FPathCrouch | FPathJump;
    const std::string sFile = Write(g, "dm_square.way");
    waytest::CRun r = Run({"sample", sFile, "--count", "1", "--seed", "3"});
    EXPECT_EQ(0, r.iExit) << r.sErr;
    EXPECT_EQ("0 1 crouch+jump 0 0 64 200 0 64\n", r.sOut);
    waytest::CRun all = Run({"sample", sFile});
    EXPECT_EQ(0, all.iExit);
    EXPECT_EQ(8, std::count(all.sOut.begin(), all.sOut.end(), '\n'));
    EXPECT_NE(std::string::npos, all.sOut.find(" none "));

    for (const std::vector<std::string>& aArgs : std::vector<std::vector<std::string>>{
             {"sample", sFile, "--count"}, {"sample", sFile, "--count", "-3"}, {"sample", sFile, "--seed", "x1"},
             {"sample", sFile, "--count", "99999999999"}, {"info", sFile, "--count", "3"}})
        EXPECT_EQ(2, Run(aArgs).iExit) << aArgs[2] << " " << (aArgs.size() > 3 ? aArgs[3] : "");
    EXPECT_EQ(1, Run({"sample", Path("missing.way")}).iExit);
}
} // namespace
