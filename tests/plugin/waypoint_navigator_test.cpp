#include <gtest/gtest.h>

#include <string>

#include "waypoint.h"
#include "waypoint_navigator.h"

namespace
{
std::string Route(const kest::vector<int>& v)
{
    std::string s;
    for (int i = 0; i < v.size(); ++i)
        s += (i ? " " : "") + std::to_string(v[i]);
    return s;
}

class WaypointNavigatorTest : public testing::Test
{
protected:
    void SetUp() override { CWaypoints::Clear(); }
    void TearDown() override { CWaypoints::Clear(); }

    // A line of n waypoints 100 units apart, joined both ways.
    static void Line(int n, TAreaId iMiddleArea = 0)
    {
        for (int i = 0; i < n; ++i)
            CWaypoints::Add(Vector(i * 100.0f, 0, 0), FWaypointNone, 0, i == n / 2 ? iMiddleArea : 0);
        for (int i = 0; i + 1 < n; ++i)
        {
            CWaypoints::CreatePath(i, i + 1);
            CWaypoints::CreatePath(i + 1, i);
        }
    }
    static int StepsToEnd(CWaypointNavigator& n)
    {
        int iCalls = 1;
        while (!n.SearchStep())
            ++iCalls;
        return iCalls;
    }
};

TEST_F(WaypointNavigatorTest, OneArcRouteWithBudgetsTwoAndOne)
{
    Line(2);
    CWaypointNavigator n;
    ASSERT_TRUE(n.SearchSetup(0, 1, nullptr, 2));
    EXPECT_TRUE(n.SearchStep());
    EXPECT_TRUE(n.PathFound());
    EXPECT_EQ("0 1", Route(n.GetPath()));

    ASSERT_TRUE(n.SearchSetup(0, 1, nullptr, 1));
    EXPECT_FALSE(n.SearchStep());
    EXPECT_FALSE(n.PathFound());
    EXPECT_TRUE(n.SearchStep());
    EXPECT_TRUE(n.PathFound());
}

TEST_F(WaypointNavigatorTest, RouteIsHandedOutWaypointByWaypoint)
{
    Line(4);
    CWaypointNavigator n;
    n.SearchSetup(0, 3, nullptr, 0);
    EXPECT_EQ(-1, n.GetPathIndex());
    ASSERT_TRUE(n.SearchStep());
    ASSERT_TRUE(n.PathFound());
    EXPECT_EQ(0, n.GetPathIndex());

    std::string s;
    int iCurrent = -2, iNext = -2;
    while (n.HasMoreCoords())
    {
        n.GetNextWaypoints(iCurrent, iNext);
        s += std::to_string(iCurrent) + ">" + std::to_string(iNext) + " ";
    }
    EXPECT_EQ("0>1 1>2 2>3 3>-1 ", s);
    EXPECT_FALSE(n.HasMoreCoords());

    // Twice back after getting stuck: the previous waypoint again.
    n.StepBack();
    n.StepBack();
    ASSERT_TRUE(n.HasMoreCoords());
    n.GetNextWaypoints(iCurrent, iNext);
    EXPECT_EQ(2, iCurrent);
    EXPECT_EQ(3, iNext);

    // Never before the start.
    for (int i = 0; i < 10; ++i)
        n.StepBack();
    EXPECT_EQ(0, n.GetPathIndex());
}

TEST_F(WaypointNavigatorTest, ForbiddenAreaOnTheOnlyConnection)
{
    const TAreaId iLava = CWaypoints::AddAreaName("lava");
    Line(5, iLava);
    kest::vector<TAreaId> avoid;
    avoid.push_back(iLava);
    CWaypointNavigator n;
    n.SearchSetup(0, 4, &avoid, 32);
    EXPECT_EQ(1, StepsToEnd(n));
    EXPECT_FALSE(n.PathFound());

    avoid.clear();
    n.SearchSetup(0, 4, &avoid, 32);
    StepsToEnd(n);
    ASSERT_TRUE(n.PathFound());
    EXPECT_EQ("0 1 2 3 4", Route(n.GetPath()));

    // A start inside a forbidden area is still left.
    avoid.push_back(iLava);
    n.SearchSetup(2, 3, &avoid, 32);
    StepsToEnd(n);
    EXPECT_TRUE(n.PathFound());
}

TEST_F(WaypointNavigatorTest, PrefersShorterDetourOverFewerWaypoints)
{
    // 0 -> 3 directly is long (a path with a big recorded length); 0 -> 1 -> 2 -> 3 is shorter.
    CWaypoints::Add(Vector(0, 0, 0));
    CWaypoints::Add(Vector(100, 50, 0));
    CWaypoints::Add(Vector(200, 50, 0));
    CWaypoints::Add(Vector(300, 0, 0));
    CWaypoints::CreatePath(0, 3, 1000.0f);
    CWaypoints::CreatePath(0, 1);
    CWaypoints::CreatePath(1, 2);
    CWaypoints::CreatePath(2, 3);
    CWaypointNavigator n;
    n.SearchSetup(0, 3, nullptr, 1);
    int iCalls = StepsToEnd(n);
    EXPECT_EQ(4, iCalls);
    ASSERT_TRUE(n.PathFound());
    EXPECT_EQ("0 1 2 3", Route(n.GetPath()));
}

TEST_F(WaypointNavigatorTest, StopAndStateWithoutSearch)
{
    Line(3);
    CWaypointNavigator n;
    EXPECT_FALSE(n.SearchStep()); // nothing started
    EXPECT_FALSE(n.PathFound());
    n.SearchSetup(0, 2, nullptr, 0);
    EXPECT_TRUE(n.SearchStep());
    EXPECT_TRUE(n.SearchStep()); // stays ended, the route is kept
    EXPECT_TRUE(n.PathFound());
    n.Stop();
    EXPECT_FALSE(n.PathFound());
    EXPECT_FALSE(n.SearchStep());
    EXPECT_EQ(-1, n.GetPathIndex());
}

TEST_F(WaypointNavigatorTest, DrawPathDoesNothingWhenOffOrWithoutRoute)
{
    // No drawing interface is needed for these cases: nothing must be drawn.
    Line(3);
    CWaypointNavigator n;
    CWaypointNavigator::iPathDrawFlags = FPathDrawLine;
    n.DrawPath(255, 0, 0, Vector(0, 0, 0)); // no route
    n.SearchSetup(0, 2, nullptr, 0);
    n.SearchStep();
    n.DrawPath(255, 0, 0, Vector(0, 0, 0)); // path index 0
    CWaypointNavigator::iPathDrawFlags = FPathDrawNone;
}
} // namespace
