#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/server.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "test_support.h"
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

// The editor adds or removes waypoints while a bot's search is under way (found by the command fuzz
// target): the search ends without a route, quietly, and the next setup searches the new graph.
TEST_F(WaypointNavigatorTest, GraphChangedDuringTheSearchEndsItWithoutRouteOrAssertion)
{
    for (bool bAdd : {true, false})
    {
        SCOPED_TRACE(bAdd ? "waypoint added" : "waypoint removed");
        CWaypoints::Clear();
        Line(6);
        CWaypointNavigator n;
        ASSERT_TRUE(n.SearchSetup(0, 4, nullptr, 1));
        ASSERT_FALSE(n.SearchStep());
        if (bAdd)
            CWaypoints::Add(Vector(0, 100.0f, 0));
        else
            CWaypoints::Remove(5);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(n.SearchStep());
        const std::string sOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string::npos, sOut.find("Assert failed")) << sOut;
        EXPECT_FALSE(n.PathFound());
        EXPECT_TRUE(n.SearchStep()); // stays ended

        ASSERT_TRUE(n.SearchSetup(0, 4, nullptr, 0));
        EXPECT_EQ(1, StepsToEnd(n));
        ASSERT_TRUE(n.PathFound());
        EXPECT_EQ("0 1 2 3 4", Route(n.GetPath()));
    }
}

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

// A ledge 640 above the floor (with mp_falldamage 1 the fall takes 88 of 100) with a damage path straight
// down, a long way round by a ramp, a line of floor waypoints, and a pit 640 below the floor's end. A bot with
// more health than the fall takes drops off the ledge; one with no more takes the way round; once the way
// round is gone, cornered on the ledge, it drops after all; from the floor, where most of the graph is, the
// pit is out of its reach then. A fall from where it takes nothing stays a plain choice. With the game's
// default fixed fall damage (10) only a bot with 10 health or less goes round.
TEST_F(WaypointNavigatorTest, FallsThatWouldKillAreTakenOnlyByABotCorneredAboveThem)
{
    sim::CConsole cConsole;
    ConVar cFallDamage("mp_falldamage", "1");
    cConsole.RegisterConCommand(&cFallDamage);
    ICvar* pSaved = pCvar;
    pCvar = &cConsole;
    std::unique_ptr<ICvar*, void (*)(ICvar**)> cRestore(&pSaved, [](ICvar** pp) { pCvar = *pp; });

    CWaypoints::Add(Vector(0, 0, 704));     // 0: ledge
    CWaypoints::Add(Vector(100, 0, 64));    // 1: the floor below it
    CWaypoints::Add(Vector(0, 1000, 704));  // 2: the ramp's top
    CWaypoints::Add(Vector(100, 1000, 64)); // 3: its foot
    CWaypoints::CreatePath(0, 1, 0.0f, FPathDamage);
    CWaypoints::CreatePath(0, 2);
    CWaypoints::CreatePath(2, 3);
    CWaypoints::CreatePath(3, 1);
    // 4 .. 11: the floor on from 1, both ways; 12: the pit under its end.
    for (int i = 4; i < 12; ++i)
    {
        CWaypoints::Add(Vector(100.0f * (i - 2), 0, 64));
        CWaypoints::CreatePath(i - 1 == 3 ? 1 : i - 1, i);
        CWaypoints::CreatePath(i, i - 1 == 3 ? 1 : i - 1);
    }
    CWaypoints::Add(Vector(1000, 0, -576));
    CWaypoints::CreatePath(11, 12, 0.0f, FPathDamage);
    struct CCase
    {
        int iHealth;
        const char* szRoute;
    };
    auto route = [](int iHealth) {
        CWaypointNavigator n;
        EXPECT_TRUE(n.SearchSetup(0, 1, nullptr, 0, iHealth));
        StepsToEnd(n);
        EXPECT_TRUE(n.PathFound());
        return Route(n.GetPath());
    };
    for (const CCase& c : {CCase{100, "0 1"}, CCase{89, "0 1"}, CCase{88, "0 2 3 1"}, CCase{30, "0 2 3 1"},
                           CCase{0, "0 1"}})
        EXPECT_EQ(c.szRoute, route(c.iHealth)) << c.iHealth;
    cFallDamage.SetValue("0");
    for (const CCase& c : {CCase{30, "0 1"}, CCase{11, "0 1"}, CCase{10, "0 2 3 1"}})
        EXPECT_EQ(c.szRoute, route(c.iHealth)) << c.iHealth << ", fixed fall damage";
    cFallDamage.SetValue("1");
    CWaypoints::RemovePath(2, 3);
    CWaypointNavigator n;
    // One expansion a step: the search without the fall ends, and the one taking it goes on in later steps.
    ASSERT_TRUE(n.SearchSetup(0, 1, nullptr, 1, 30));
    EXPECT_FALSE(n.SearchStep());
    EXPECT_FALSE(n.SearchStep());
    StepsToEnd(n);
    ASSERT_TRUE(n.PathFound());
    EXPECT_EQ("0 1", Route(n.GetPath()));
    EXPECT_EQ(0, n.AvoidedFallsHealth());

    ASSERT_TRUE(n.SearchSetup(1, 12, nullptr, 0, 30));
    StepsToEnd(n);
    EXPECT_FALSE(n.PathFound());
    ASSERT_TRUE(n.SearchSetup(1, 12, nullptr, 0, 100));
    StepsToEnd(n);
    ASSERT_TRUE(n.PathFound());
    EXPECT_EQ(100, n.AvoidedFallsHealth());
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
// Route drawing, recorded by the simulated server.
class WaypointNavigatorSimTest : public WaypointNavigatorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cRoot.Created());
        m_sRoot = m_cRoot.Path();
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sim::CServer::MapPath("flat_room");
        cOptions.sGameDir = m_sRoot + "/srcds/hl2mp";
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(m_pServer->Start());
        WaypointNavigatorTest::SetUp();
        m_pServer->Drawing().Clear();
        m_fOldTime = CTarvexPlugin::fTime;
    }
    void TearDown() override
    {
        CTarvexPlugin::fTime = m_fOldTime;
        CWaypointNavigator::iPathDrawFlags = FPathDrawNone;
        WaypointNavigatorTest::TearDown();
        m_pServer.reset();
    }

    CTempServerRoot m_cRoot{"navsim"};
    std::string m_sRoot;
    std::unique_ptr<sim::CServer> m_pServer;
    float m_fOldTime = 0.0f;
};

TEST_F(WaypointNavigatorSimTest, DrawsTheRouteAheadLoweredBySixteenEveryTenthOfASecond)
{
    Line(4);
    CWaypointNavigator n;
    n.SearchSetup(0, 3, nullptr, 0);
    ASSERT_TRUE(n.SearchStep());
    int iCurrent, iNext;
    n.GetNextWaypoints(iCurrent, iNext); // index 1: heading for waypoint 1 after 0

    CWaypointNavigator::iPathDrawFlags = FPathDrawLine | FPathDrawBeam;
    const Vector vEye(-30, 40, 64);
    n.DrawPath(10, 20, 30, vEye);
    const std::vector<sim::CDrawing>& aAll = m_pServer->Drawing().All();
    // Segments: eye -> 0, 0 -> 1, 1 -> 2, 2 -> 3; each as a beam and a line.
    ASSERT_EQ(8u, aAll.size());
    const Vector aPoints[] = {vEye, Vector(0, 0, 0), Vector(100, 0, 0), Vector(200, 0, 0), Vector(300, 0, 0)};
    int iLines = 0, iBeams = 0;
    for (const sim::CDrawing& d : aAll)
    {
        int iSegment = d.m_eKind == sim::CDrawing::EKindBeam ? iBeams++ : iLines++;
        ASSERT_LT(iSegment, 4);
        EXPECT_EQ(aPoints[iSegment] - Vector(0, 0, 16), d.m_vStart);
        EXPECT_EQ(aPoints[iSegment + 1] - Vector(0, 0, 16), d.m_vEnd);
        EXPECT_EQ(10, d.m_iR);
        EXPECT_EQ(20, d.m_iG);
        EXPECT_EQ(30, d.m_iB);
        EXPECT_FLOAT_EQ(0.1f, d.m_fDuration);
        if (d.m_eKind == sim::CDrawing::EKindBeam)
        {
            EXPECT_FLOAT_EQ(4.0f, d.m_fWidth);
        }
    }
    EXPECT_EQ(4, iBeams);
    EXPECT_EQ(4, iLines);

    m_pServer->Drawing().Clear();
    n.DrawPath(10, 20, 30, vEye); // too soon
    EXPECT_TRUE(m_pServer->Drawing().All().empty());

    CTarvexPlugin::fTime += 0.1f;
    CWaypointNavigator::iPathDrawFlags = FPathDrawLine;
    n.GetNextWaypoints(iCurrent, iNext);
    n.GetNextWaypoints(iCurrent, iNext);
    n.GetNextWaypoints(iCurrent, iNext); // index 4: at the end, the last segment is still drawn
    n.DrawPath(1, 2, 3, vEye);
    ASSERT_EQ(1u, m_pServer->Drawing().All().size());
    EXPECT_EQ(sim::CDrawing::EKindLine, m_pServer->Drawing().All()[0].m_eKind);
    EXPECT_EQ(Vector(300, 0, -16), m_pServer->Drawing().All()[0].m_vEnd);
}
} // namespace
