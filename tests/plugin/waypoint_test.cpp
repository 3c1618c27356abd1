/*
 * Checks the waypoint graph kept in the static class CWaypoints: its dense ids, the arcs between
 * waypoints, the area names, the grid of cells behind the nearest-waypoint lookup, and the bit
 * fields packed into a waypoint's argument. The graph is shared by the whole process, so the
 * fixtures empty it before and after each test. Tests change the graph through Add, Move, Remove
 * and CreatePath, then compare lookups and grid contents with values worked out by hand or by a
 * full scan. Lookups that need line of sight run in a second fixture, which first starts a
 * simulated server on a small map with a wall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/server.h"
#include "server_plugin.h"
#include "test_support.h"
#include "waypoint.h"

namespace
{
// Starts each test with an empty graph and no removal hook, since both are static and would carry
// over from one test to the next.
class WaypointTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CWaypoints::Clear();
        CWaypoints::pWaypointRemovedHook = nullptr;
    }
    // The hook goes before the graph is emptied, so a function set by a test can't be called by
    // the cleanup or by a later test.
    void TearDown() override
    {
        CWaypoints::pWaypointRemovedHook = nullptr;
        CWaypoints::Clear();
    }

    // Counts how often an id is filed by walking the entire grid. With 128 cells a side that is
    // over two million cells for each id, so this suits only sets of a few waypoints.
    static int CountInGrid(int id)
    {
        int n = 0;
        for (int x = 0; x < CWaypoints::iGridCells; ++x)
            for (int y = 0; y < CWaypoints::iGridCells; ++y)
                for (int z = 0; z < CWaypoints::iGridCells; ++z)
                {
                    const kest::vector<int>& cell = CWaypoints::GetCell(x, y, z);
                    for (int i = 0; i < cell.size(); ++i)
                        n += cell[i] == id;
                }
        return n;
    }
    // Works out the cell from the position alone and looks for the id there. find gives an index,
    // so 0 is a hit and only a negative value means absent.
    static bool InCellOf(int id, const Vector& v)
    {
        const kest::vector<int>& cell = CWaypoints::GetCell(CWaypoints::CellCoord(v.x), CWaypoints::CellCoord(v.y),
                                                            CWaypoints::CellCoord(v.z));
        return cell.find(id) >= 0;
    }
    // Every waypoint filed exactly once, under its own cell, and nothing else in the grid.
    static void ExpectGridConsistent()
    {
        for (int id = 0; id < CWaypoints::Size(); ++id)
        {
            EXPECT_EQ(1, CountInGrid(id)) << "id " << id;
            EXPECT_TRUE(InCellOf(id, CWaypoints::Get(id).vOrigin)) << "id " << id;
        }
        // The id just past the end is the one a removal would leave behind if it failed to
        // renumber the last waypoint in the grid.
        EXPECT_EQ(0, CountInGrid(CWaypoints::Size()));
    }

    // Keeps the lines of the tests off the console.
    CLogCapture m_cLog;
};

TEST_F(WaypointTest, CellCoordinates)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct
    {
        // Cells are 256 units wide and start at -16384, so the cell is the whole part of (x +
        // 16384) / 256. For -16129 that is 255 / 256, cell 0; for -16128 it is 256 / 256, cell 1.
        // For -0.5 it is 63.99, cell 63: the rounding goes down, not towards zero.
        float x;
        int iCell;
    } aCases[] = {
        {-16384.0f, 0}, {-16129.0f, 0}, {-16128.0f, 1}, {-0.5f, 63}, {0.0f, 64}, {255.9f, 64}, {256.0f, 65},
        {16383.0f, 127},
        // Outside the grid: clamped to the border cells; NaN goes to the centre.
        {16384.0f, 127}, {-16500.0f, 0}, {1e30f, 127}, {-1e30f, 0}, {fInf, 127}, {-fInf, 0}, {fNaN, 64},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.iCell, CWaypoints::CellCoord(c.x)) << "x = " << c.x;
}

TEST_F(WaypointTest, AddFilesIdsInTheirCellsAndReturnsDenseIds)
{
    // Each new id equals the size before the call, so ids run from 0 without gaps.
    EXPECT_EQ(0, CWaypoints::Add(Vector(0, 0, 0)));
    EXPECT_EQ(1, CWaypoints::Add(Vector(1000, -2000, 300), FWaypointHealth, 77, 0));
    EXPECT_EQ(2, CWaypoints::Size());
    EXPECT_TRUE(CWaypoints::IsValid(1));
    EXPECT_FALSE(CWaypoints::IsValid(2));
    EXPECT_FALSE(CWaypoints::IsValid(-1));
    // CWaypoint::IsValid accepts 5 though just two waypoints exist. It is no bounds check;
    // CWaypoints::IsValid is the one that compares with the size.
    EXPECT_TRUE(CWaypoint::IsValid(5));
    EXPECT_FALSE(CWaypoint::IsValid(-1));
    EXPECT_EQ(FWaypointHealth, CWaypoints::Get(1).iFlags);
    EXPECT_EQ(77, CWaypoints::Get(1).iArgument);
    EXPECT_EQ(0, CWaypoints::GetPaths(1).size());
    ExpectGridConsistent();
}

TEST_F(WaypointTest, PositionsOutsideTheGridAreFiledInOneCellAndRemovable)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // Each axis is clamped by itself: 1e30 gives 127, NaN gives 64 and minus infinity gives 0.
    CWaypoints::Add(Vector(1e30f, fNaN, -fInf));
    CWaypoints::Add(Vector(-20000, 20000, 0));
    CWaypoints::Add(Vector(0, 0, 0));
    EXPECT_EQ(0, CWaypoints::GetCell(127, 64, 0).find(0));
    EXPECT_EQ(0, CWaypoints::GetCell(0, 127, 64).find(1));
    // The query lies in cell (0, 127, 64), the same as id 1, about 5,230 units away. The other two
    // waypoints are outside the neighbouring cells, so the huge maximum distance doesn't bring
    // them in.
    ExpectGridConsistent();
    // A far-away waypoint is found around the border cell, not anywhere else.
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(-16300, 16300, 0), nullptr, false, 1e9f));
    // Id 2 was at the origin, which is already cell 64 on each axis, so a move to NaN has to leave
    // it filed there once, not twice.
    CWaypoints::Move(2, Vector(fNaN, fNaN, fNaN));
    EXPECT_TRUE(CWaypoints::GetCell(64, 64, 64).find(2) >= 0);
    // Removing id 0 needs its cell found again from a position holding NaN and infinity, which
    // works because the same position gives the same cell each time.
    CWaypoints::Remove(0);
    ExpectGridConsistent();
    EXPECT_EQ(2, CWaypoints::Size());
}

TEST_F(WaypointTest, NearestTakesTheFirstVisitedAmongEqualDistances)
{
    // Id 0 is in the x cell above the position, id 1 in the cell below: x is visited ascending.
    CWaypoints::Add(Vector(10, 0, 0));
    // x = 10 falls in cell 64 and x = -10 in cell 63. Both are 10 away, and a later waypoint must
    // be strictly nearer to replace the first, so id 1 wins.
    CWaypoints::Add(Vector(-10, 0, 0));
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
    // x before y: a cell lower in y but higher in x is visited later.
    CWaypoints::Clear();
    CWaypoints::Add(Vector(10, -10, 0));
    // Id 1 is in cells x 63, y 64 and id 0 in x 64, y 63. With x as the outer loop, id 1 comes
    // first.
    CWaypoints::Add(Vector(-10, 10, 0));
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
    // Within one cell: filing order.
    CWaypoints::Clear();
    CWaypoints::Add(Vector(20, 10, 10));
    // Both are 5 off in x and 5 off in y, a squared distance of 50, and share a cell, so the lower
    // id, filed first, is kept.
    CWaypoints::Add(Vector(10, 20, 10));
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(Vector(15, 15, 10), nullptr, false, 256));
}

TEST_F(WaypointTest, NearestNeedsStrictlyLessThanTheMaximumDistance)
{
    CWaypoints::Add(Vector(100, 0, 0));
    // The limit is exclusive: a waypoint exactly 100 away isn't found with a maximum of 100.
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 100));
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 100.5f));
    CWaypoints::Add(Vector(50, 0, 0));
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
}

TEST_F(WaypointTest, NearestHonoursSkipSetFlagsAndTheNeighbourhood)
{
    CWaypoints::Add(Vector(10, 0, 0));                    // 0
    CWaypoints::Add(Vector(20, 0, 0), FWaypointArmor);    // 1
    CWaypoints::Add(Vector(30, 0, 0), FWaypointHealth);   // 2
    // 600 / 256 puts it in cell 66, while a search from the origin covers cells 63 to 65.
    CWaypoints::Add(Vector(600, 0, 0));                   // 3: two cells away
    kest::base_bitset skip(CWaypoints::Size());
    skip.set(0);
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), &skip, false, 256));
    EXPECT_EQ(2, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256, FWaypointHealth));
    // With several flags asked for, one matching flag is enough, so the nearer armor waypoint wins
    // over the health one.
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256,
                                                 FWaypointHealth | FWaypointArmor));
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256, FWaypointStop));
    // Only the 27 cells around the position are searched.
    skip.set(1);
    skip.set(2);
    // Ids 0 to 2 are skipped and id 3 is well within 10000, yet nothing is found. A maximum
    // distance above 256 doesn't widen the search, so callers can't rely on it for far waypoints.
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), &skip, false, 10000));
}

TEST_F(WaypointTest, MoveRefilesTheWaypoint)
{
    CWaypoints::Add(Vector(0, 0, 0));
    CWaypoints::Add(Vector(5, 0, 0));
    CWaypoints::CreatePath(0, 1);
    CWaypoints::Move(1, Vector(2000, 0, 0));
    // Id 1 must have left its old cell, or the lookup would still come across it there.
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(Vector(2000, 10, 0), nullptr, false, 256));
    EXPECT_FLOAT_EQ(5.0f, CWaypoints::GetPath(0, 1)->fLength); // lengths keep their values
    ExpectGridConsistent();
    // Removal has to take the id out of the cell of its new position, not of the one it was added
    // at.
    CWaypoints::Remove(1);
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(2000, 10, 0), nullptr, false, 256));
    ExpectGridConsistent();
}

TEST_F(WaypointTest, RemoveRenumbersArcsAndGridAndTellsTheHookFirst)
{
    for (int i = 0; i < 5; ++i)
        CWaypoints::Add(Vector(i * 100.0f, 0, 0));
    // Removing 2 turns old 3 into 2 and old 4 into 3. The arcs 0-2, 3-2 and 2-3 go with the
    // waypoint; 0-4 becomes 0-3, 3-4 becomes 2-3 and 4-0 becomes 3-0.
    CWaypoints::CreatePath(0, 2);
    CWaypoints::CreatePath(0, 4);
    CWaypoints::CreatePath(3, 2);
    CWaypoints::CreatePath(3, 4);
    CWaypoints::CreatePath(4, 0);
    CWaypoints::CreatePath(2, 3);

    // Being static, the list can be used by the lambda without a capture. It also outlives the
    // test, hence the clear before use when tests are repeated in one process.
    static std::vector<std::pair<int, int>> aCalls; // (id, size at the call)
    aCalls.clear();
    CWaypoints::pWaypointRemovedHook = [](int id) { aCalls.push_back({id, CWaypoints::Size()}); };
    CWaypoints::Remove(2);
    ASSERT_EQ(1u, aCalls.size());
    EXPECT_EQ(2, aCalls[0].first);
    // A size of 5 shows that the hook runs while the waypoint still exists and the old ids still
    // hold.
    EXPECT_EQ(5, aCalls[0].second);

    ASSERT_EQ(4, CWaypoints::Size());
    EXPECT_FLOAT_EQ(300.0f, CWaypoints::Get(2).vOrigin.x);
    ASSERT_EQ(1, CWaypoints::GetPaths(0).size());
    EXPECT_EQ(3, CWaypoints::GetPaths(0)[0].target);
    ASSERT_EQ(1, CWaypoints::GetPaths(2).size());
    EXPECT_EQ(3, CWaypoints::GetPaths(2)[0].target);
    EXPECT_TRUE(CWaypoints::HasPath(3, 0));
    EXPECT_EQ(2, CWaypoints::GetNearestWaypoint(Vector(300, 0, 0), nullptr, false, 50));
    ExpectGridConsistent();
}

// Nearest answers on scattered and level-like point sets (with exact ties, points on cell borders and
// outside the grid), with skip sets, flags and several distances, while waypoints are moved and removed.
// Each answer is as near as the nearest waypoint a scan of all of them finds; the expected digest is what
// the lookup gave when the grid was a full array of cells.
TEST_F(WaypointTest, NearestAnswersOnRandomSetsStayTheSame)
{
    // A fixed seed makes the sequence repeat exactly. The digest depends on every draw, so adding,
    // dropping or reordering a call of next changes the expected value even if the lookup is
    // unchanged.
    unsigned iSeed = 99;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the small remainders are taken.
        return iSeed >> 8;
    };
    auto coord = [&next](bool bLevel) {
        switch (next() % 8)
        {
        case 0: // on or next to a cell border
            // A multiple of 256 is the first value of its cell; 0.001 less falls in the cell
            // below. Both sides of a border are drawn.
            return (float)((int)(next() % 40) * 256 - 5120) - (float)(next() % 2) * 0.001f;
        case 1: // outside the grid, now and then
            return next() % 4 == 0 ? 17000.0f + (float)(next() % 3000) : (float)(next() % 4096) - 2048.0f;
        default:
            // Level-like sets use multiples of 16 from -1280 to 1264, which makes equal distances
            // frequent; scattered ones use steps of 0.01 from -2048 up.
            return bLevel ? (float)((int)(next() % 160) * 16 - 1280) : (float)(next() % 409600) / 100.0f - 2048.0f;
        }
    };
    unsigned long long iDigest = 1469598103934665603ull;
    // Mixes in the id byte by byte, lowest first. The multiplication makes the result depend on
    // the order of answers as well as on their values; a miss, -1, goes in as four bytes of 0xFF.
    auto digest = [&iDigest](int v) {
        for (int i = 0; i < 4; ++i)
        {
            iDigest ^= ((unsigned)v >> (8 * i)) & 0xFF;
            iDigest *= 1099511628211ull;
        }
    };
    // None is above 256, the cell size. That is what lets the 27 cells be compared with a scan of
    // all waypoints.
    static const float aDistances[] = {256.0f, 100.0f, 64.0f, 1.0f};
    int iAnswers = 0;
    for (int iSet = 0; iSet < 6; ++iSet)
    {
        CWaypoints::Clear();
        const bool bLevel = iSet % 2 == 1;
        // A set starts with at least 200 waypoints and loses 20 in each of 8 rounds, so at least
        // 40 remain and the remainders by Size() never divide by zero.
        const int n = 200 + (int)(next() % 1500);
        for (int i = 0; i < n; ++i)
        {
            float z = bLevel ? (float)((int)(next() % 3) * 200) : coord(false) / 8.0f;
            CWaypoints::Add(Vector(coord(bLevel), coord(bLevel), z), (TWaypointFlags)(1 << (next() % 4)));
        }
        for (int iRound = 0; iRound < 8; ++iRound)
        {
            // Made anew each round, because the removals at the end of a round change both the
            // size and the meaning of the ids.
            kest::base_bitset cSkip(CWaypoints::Size());
            for (int i = 0; i < CWaypoints::Size() / 10; ++i)
                cSkip.set((int)(next() % CWaypoints::Size()));
            for (int q = 0; q < 300; ++q)
            {
                // Every fifth query sits exactly on a waypoint, where the distance is 0.
                Vector v = q % 5 == 0 ? CWaypoints::Get((int)(next() % CWaypoints::Size())).vOrigin
                                      : Vector(coord(bLevel), coord(bLevel), bLevel ? (float)(next() % 500) : coord(false) / 8.0f);
                const float fMax = aDistances[next() % 4];
                const bool bSkip = next() % 4 == 0;
                const TWaypointFlags iFlags = next() % 4 == 0 ? (TWaypointFlags)(1 << (next() % 4)) : (TWaypointFlags)FWaypointNone;
                int id = CWaypoints::GetNearestWaypoint(v, bSkip ? &cSkip : nullptr, false, fMax, iFlags);
                digest(id);
                iAnswers += id >= 0;
                // A scan of every waypoint (inside the grid the 27 cells hold everything within 256).
                if (std::fabs(v.x) < 16000 && std::fabs(v.y) < 16000 && std::fabs(v.z) < 16000)
                {
                    // Starts at the squared maximum and takes only strictly smaller values, the
                    // same rule as the lookup. If nothing qualifies it stays there, which is what
                    // a miss is checked against.
                    float fBest = fMax * fMax;
                    for (int i = 0; i < CWaypoints::Size(); ++i)
                    {
                        const CWaypoint& w = CWaypoints::Get(i);
                        if ((bSkip && cSkip.test(i)) || (iFlags != FWaypointNone && (w.iFlags & iFlags) == 0))
                            continue;
                        float d = v.DistToSqr(w.vOrigin);
                        if (d < fBest)
                            fBest = d;
                    }
                    // Distances are compared rather than ids, since the scan and the grid may pick
                    // different waypoints among equals. Which of them is returned is pinned by the
                    // digest alone.
                    if (id < 0)
                        EXPECT_FLOAT_EQ(fMax * fMax, fBest);
                    else
                        EXPECT_FLOAT_EQ(fBest, v.DistToSqr(CWaypoints::Get(id).vOrigin));
                }
            }
            // Some waypoints move, some go.
            for (int i = 0; i < 20; ++i)
                CWaypoints::Move((int)(next() % CWaypoints::Size()), Vector(coord(bLevel), coord(bLevel), coord(false) / 8.0f));
            // Size() is read again for each removal, so the id drawn is valid in the graph as just
            // shrunk.
            for (int i = 0; i < 20; ++i)
                CWaypoints::Remove((int)(next() % CWaypoints::Size()));
        }
        for (int id = 0; id < CWaypoints::Size(); ++id)
            EXPECT_TRUE(InCellOf(id, CWaypoints::Get(id).vOrigin)) << "id " << id;
    }
    // Of the 14,400 queries more than 3,000 must find something, so the digest can't come to rest
    // mostly on misses.
    EXPECT_GT(iAnswers, 3000);
    EXPECT_EQ(17502675182856518715ull, iDigest) << iDigest;
}

TEST_F(WaypointTest, GridHoldsOnlyTheCellsInUse)
{
    // The empty grid has a cost of its own, so growth is measured against this value.
    const long iEmpty = CWaypoints::GridMemory();
    EXPECT_LT(iEmpty, 512 * 1024);
    // 2,000 waypoints over a 4,096-unit square: a few blocks of cells, far from the 128^3 cells of the world.
    for (int i = 0; i < 2000; ++i)
        CWaypoints::Add(Vector((float)(i % 45) * 90.0f, (float)(i / 45) * 90.0f, (float)(i % 7) * 40.0f));
    // The waypoints reach 3960 in x and y and 240 in z, which is 16 by 16 cells in one layer.
    EXPECT_LT(CWaypoints::GridMemory() - iEmpty, 1024 * 1024);
    // Far corners of the world make their own blocks, and finding them still works.
    CWaypoints::Add(Vector(-16000, -16000, -16000));
    CWaypoints::Add(Vector(16000, 16000, 16000));
    EXPECT_EQ(2000, CWaypoints::GetNearestWaypoint(Vector(-16010, -16000, -16000), nullptr, false, 256));
    EXPECT_EQ(2001, CWaypoints::GetNearestWaypoint(Vector(16000, 16010, 16000), nullptr, false, 256));
    // Old ids 2000 and 2001 move down by one, so the grid has to renumber entries in blocks far
    // from the removed waypoint too.
    CWaypoints::Remove(0);
    EXPECT_EQ(1999, CWaypoints::GetNearestWaypoint(Vector(-16010, -16000, -16000), nullptr, false, 256));
    CWaypoints::Clear();
    // Clear has to give back the blocks, not just empty them: the figure must equal the first one
    // exactly.
    EXPECT_EQ(iEmpty, CWaypoints::GridMemory());
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(16000, 16010, 16000), nullptr, false, 256));
}

TEST_F(WaypointTest, CreatePathRefusesSelfDuplicatesAndNone)
{
    CWaypoints::Add(Vector(0, 0, 0));
    // 3 and 4 units apart on two axes, so an arc made without a length gets the measured distance,
    // 5.
    CWaypoints::Add(Vector(3, 4, 0));
    EXPECT_FALSE(CWaypoints::CreatePath(0, 0));
    EXPECT_FALSE(CWaypoints::CreatePath(-1, 1));
    EXPECT_FALSE(CWaypoints::CreatePath(0, -1));
    EXPECT_TRUE(CWaypoints::CreatePath(0, 1));
    EXPECT_FALSE(CWaypoints::CreatePath(0, 1));
    // The reverse arc is separate, with its own length and flags. The 42 given is stored although
    // the waypoints are 5 apart.
    EXPECT_TRUE(CWaypoints::CreatePath(1, 0, 42.0f, FPathJump | FPathCrouch));
    EXPECT_EQ(1, CWaypoints::GetPaths(0).size());

    CWaypointPath* p = CWaypoints::GetPath(0, 1);
    ASSERT_NE(nullptr, p);
    EXPECT_FLOAT_EQ(5.0f, p->fLength);
    EXPECT_EQ(FPathNone, p->iFlags);
    EXPECT_EQ(0, p->iArgument);
    p = CWaypoints::GetPath(1, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_FLOAT_EQ(42.0f, p->fLength);
    EXPECT_EQ(FPathJump | FPathCrouch, p->iFlags);

    EXPECT_FALSE(CWaypoints::RemovePath(0, 0));
    EXPECT_FALSE(CWaypoints::RemovePath(-1, 0));
    // Only the arc from 0 to 1 goes; the one back stays, as the checks below show.
    EXPECT_TRUE(CWaypoints::RemovePath(0, 1));
    EXPECT_FALSE(CWaypoints::RemovePath(0, 1));
    EXPECT_FALSE(CWaypoints::HasPath(0, 1));
    EXPECT_TRUE(CWaypoints::HasPath(1, 0));
    EXPECT_EQ(nullptr, CWaypoints::GetPath(0, 1));
}

TEST_F(WaypointTest, AreasHaveDefaultAndRefuseTheTwoHundredFiftySixth)
{
    // The default area always takes id 0, even in an empty graph, so the first added name gets 1.
    EXPECT_EQ(1, CWaypoints::GetAreas().size());
    EXPECT_TRUE(CWaypoints::GetAreaName(0) == "default");
    EXPECT_EQ(0, CWaypoints::GetAreaId("default"));
    // Names are matched with regard to case.
    EXPECT_EQ(iInvalidAreaId, CWaypoints::GetAreaId("Default"));
    EXPECT_EQ(1, CWaypoints::AddAreaName("roof"));
    EXPECT_EQ(1, CWaypoints::GetAreaId("roof"));
    EXPECT_EQ(iInvalidAreaId, CWaypoints::AddAreaName(""));
    // With "default" and "roof" as 0 and 1, these fill ids 2 to 254, which makes 255 names in all;
    // the next one is refused and the table stays as it was.
    for (int i = 2; i < 255; ++i)
        ASSERT_EQ(i, CWaypoints::AddAreaName(kest::string(("a" + std::to_string(i)).c_str())));
    EXPECT_EQ(255, CWaypoints::GetAreas().size());
    EXPECT_EQ(254, CWaypoints::GetAreaId("a254"));
    EXPECT_EQ(iInvalidAreaId, CWaypoints::AddAreaName("one_too_many"));
    EXPECT_EQ(255, CWaypoints::GetAreas().size());
    // An id past the end of the table gives an empty name.
    EXPECT_TRUE(CWaypoints::GetAreaName(255).empty());

    // The table keeps its own copy of the name.
    char szName[] = "yard";
    CWaypoints::Clear();
    // The kest::string passed in is a temporary that is gone after this statement, and the buffer
    // behind it is changed next.
    TAreaId iYard = CWaypoints::AddAreaName(kest::string(szName));
    szName[0] = 'b';
    EXPECT_TRUE(CWaypoints::GetAreaName(iYard) == "yard");

    CWaypoints::Clear();
    EXPECT_EQ(1, CWaypoints::GetAreas().size());
    EXPECT_TRUE(CWaypoints::GetAreaName(0) == "default");
}

TEST_F(WaypointTest, ClearEmptiesGraphAndGrid)
{
    CWaypoints::Add(Vector(0, 0, 0));
    CWaypoints::Add(Vector(100, 0, 0));
    CWaypoints::CreatePath(0, 1);
    CWaypoints::Clear();
    EXPECT_EQ(0, CWaypoints::Size());
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
    // Numbering starts again at 0 after a clear.
    EXPECT_EQ(0, CWaypoints::Add(Vector(0, 0, 0)));
    ExpectGridConsistent();
}

TEST_F(WaypointTest, ArgumentAngles)
{
    int iArg = 0;
    QAngle a;
    // An angle takes 16 bits: yaw in the low 9, pitch in the 7 above. Both are signed, giving -64
    // to 63 for pitch and -256 to 255 for yaw. The first angle uses the low half of the argument,
    // the second the high half.
    SetFirstAngle(iArg, -64, -180);
    GetFirstAngle(iArg, a);
    EXPECT_EQ(QAngle(-64, -180, 0), a);
    SetSecondAngle(iArg, 63, 255);
    GetSecondAngle(iArg, a);
    EXPECT_EQ(QAngle(63, 255, 0), a);
    GetFirstAngle(iArg, a); // untouched by the second angle
    EXPECT_EQ(QAngle(-64, -180, 0), a);
    SetSecondAngle(iArg, -1, -256);
    GetSecondAngle(iArg, a);
    EXPECT_EQ(QAngle(-1, -256, 0), a);
    // 0x7F shifted by 25 is 0xFE000000 and 0x100 shifted by 16 is 0x01000000; together they give
    // 0xFF000000.
    EXPECT_EQ((int)0xFF000000u, (int)((unsigned)iArg & 0xFFFF0000u)); // pitch -1 = 0x7F, yaw -256 = 0x100

    iArg = 0;
    SetFirstAngle(iArg, 1, 2);
    EXPECT_EQ((1 << 9) | 2, iArg);
}

TEST_F(WaypointTest, ArgumentFieldsReplaceOnlyTheirBits)
{
    int iArg = 0;
    SetAmmo(iArg, 100, true);
    SetWeapon(iArg, 5, 9);
    // Ammo has bits 0 to 6, with bit 7 marking secondary ammo; the weapon index has bits 8 to 11
    // and its sub-index bits 12 to 15.
    EXPECT_EQ(100 | 0x80 | (5 << 8) | (9 << 12), iArg);
    bool bSecondary = false;
    EXPECT_EQ(100, GetAmmo(iArg, bSecondary));
    EXPECT_TRUE(bSecondary);
    // The old sub-index 9 must be cleared, not merged with the new 0.
    SetWeapon(iArg, 15, 0); // ammo bits 0-7 unchanged
    EXPECT_EQ(100 | 0x80, iArg & 0xFF);
    int iIndex = 0, iSub = 0;
    GetWeapon(iArg, iIndex, iSub);
    EXPECT_EQ(15, iIndex);
    EXPECT_EQ(0, iSub);

    SetArmor(iArg, 200);
    // Health has the top 8 bits, so 255 sets the sign bit and makes the argument negative. Reading
    // it back must still give 255, not -1.
    SetHealth(iArg, 255);
    EXPECT_EQ(200, GetArmor(iArg));
    EXPECT_EQ(255, GetHealth(iArg));
    // Armor and button are the same bits 16 to 23, so a waypoint can hold only one of the two;
    // setting the button overwrites the armor.
    EXPECT_EQ(200, GetButton(iArg)); // shares the armor bits
    SetButton(iArg, 3);
    EXPECT_EQ(3, GetArmor(iArg));
    EXPECT_EQ(255, GetHealth(iArg));
    EXPECT_EQ(100 | 0x80 | (15 << 8), iArg & 0xFFFF);
    EXPECT_EQ((int)((255u << 24) | (3u << 16) | 0x0F00u | 100u | 0x80u), iArg);

    // Clearing the ammo must also clear the secondary mark in bit 7 and leave the weapon bits
    // alone.
    SetAmmo(iArg, 0, false);
    EXPECT_EQ(0, GetAmmo(iArg, bSecondary));
    EXPECT_FALSE(bSecondary);
    EXPECT_EQ(15 << 8, iArg & 0xFFFF);
}
//------------------------------------------------------------------------------------------------------
// With the simulated server: the visibility test goes through the engine's traces.
class WaypointSimTest : public testing::Test
{
protected:
    // The map file has to be written and closed before the server is created, as its options name
    // that file. The graph is emptied after the start, so the test doesn't depend on what starting
    // put into it. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_cRoot.Created());
        m_sRoot = m_cRoot.Path();
        // A floor with a wall across x = -8 .. 8.
        std::string sMap = m_sRoot + "/wall.json";
        FILE* f = std::fopen(sMap.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("{\"name\": \"wall\", \"solids\": ["
                   "{\"mins\": [-1024, -1024, -16], \"maxs\": [1024, 1024, 0]},"
                   "{\"mins\": [-8, -1024, 0], \"maxs\": [8, 1024, 256]}],"
                   "\"spawns\": [{\"origin\": [-512, 0, 0], \"angles\": [0, 0, 0]}], \"entities\": []}",
                   f);
        std::fclose(f);
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sMap;
        cOptions.sGameDir = m_sRoot + "/srcds/hl2mp";
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(m_pServer->Start());
        CWaypoints::Clear();
    }
    // Runs even if SetUp stopped early; resetting a server that was never created does nothing.
    void TearDown() override
    {
        CWaypoints::Clear();
        m_pServer.reset();
    }

    // Declared before the server and so destroyed after it: the directory with the map outlives
    // its user.
    CTempServerRoot m_cRoot{"wpsim"};
    std::string m_sRoot;
    std::unique_ptr<sim::CServer> m_pServer;
};

TEST_F(WaypointSimTest, NearerWaypointBehindAWallIsPassedOver)
{
    CWaypoints::Add(Vector(20, 0, 64));   // 70 away, behind the wall
    CWaypoints::Add(Vector(-150, 0, 64)); // 100 away, in sight
    // The eye is at x = -50 and the wall spans -8 to 8 up to a height of 256, so at height 64 the
    // line to x = 20 is blocked and the one to x = -150 is free.
    const Vector vEye(-50, 0, 64);
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(vEye, nullptr, false, 256));
    EXPECT_EQ(1, CWaypoints::GetNearestWaypoint(vEye, nullptr, true, 256));
    // The hidden waypoint is ruled out by the wall, and the visible one is exactly 100 away, which
    // the exclusive limit refuses.
    EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(vEye, nullptr, true, 100));
}
} // namespace
