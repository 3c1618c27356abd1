#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kest/astar.h"

namespace
{
struct Point
{
    float x, y;
    int iArea;
};

struct Distance
{
    float operator()(const Point& a, const Point& b) const { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }
};
struct Zero
{
    float operator()(const Point&, const Point&) const { return 0.0f; }
};
struct Cost
{
    float operator()(const float& f) const { return f; }
};
// Refuses points whose area is in the list.
struct Allowed
{
    const std::vector<int>* pForbidden = nullptr;
    bool operator()(const Point& p) const
    {
        if (pForbidden)
            for (int a : *pForbidden)
                if (a == p.iArea)
                    return false;
        return true;
    }
};

typedef kest::graph<Point, float> TGraph;
typedef kest::astar<Point, float, float, Distance, Cost, Allowed> TSearch;
typedef kest::astar<Point, float, float, Zero, Cost, Allowed> TBlindSearch;

std::string Route(const kest::vector<int>& v)
{
    std::string s;
    for (int i = 0; i < v.size(); ++i)
        s += (i ? " " : "") + std::to_string(v[i]);
    return s;
}

void Link(TGraph& g, int a, int b, float f)
{
    g[a].add_arc_to(b, f);
}
void Link2(TGraph& g, int a, int b, float f)
{
    g[a].add_arc_to(b, f);
    g[b].add_arc_to(a, f);
}

// Runs until the search ends; returns the number of step() calls.
template <typename S> int RunToEnd(S& s)
{
    int iCalls = 1;
    while (!s.step())
        ++iCalls;
    return iCalls;
}

TEST(AStar, FindsCheaperLongerRoute)
{
    // 0 -> 1 -> 3 costs 10 + 10; 0 -> 2 -> 4 -> 3 costs 3 + 3 + 3.
    TGraph g;
    g.add({0, 0, 0});
    g.add({5, 5, 0});
    g.add({2, -1, 0});
    g.add({10, 0, 0});
    g.add({6, -1, 0});
    Link(g, 0, 1, 10);
    Link(g, 1, 3, 10);
    Link(g, 0, 2, 3);
    Link(g, 2, 4, 3);
    Link(g, 4, 3, 3);
    TSearch s;
    s.set_graph(g);
    s.setup(0, 3, Allowed(), 0);
    EXPECT_TRUE(s.step());
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 2 4 3", Route(s.path()));
    EXPECT_FLOAT_EQ(9.0f, s.nodes()[3].fWeight);
    EXPECT_EQ(4, s.nodes()[3].iDepth);
}

TEST(AStar, OneArcFoundByFirstStepWithBudgetTwoAndSecondWithBudgetOne)
{
    TGraph g;
    g.add({0, 0, 0});
    g.add({1, 0, 0});
    Link(g, 0, 1, 1);
    TSearch s;
    s.set_graph(g);
    s.setup(0, 1, Allowed(), 2);
    EXPECT_TRUE(s.step());
    EXPECT_TRUE(s.found());
    EXPECT_EQ("0 1", Route(s.path()));

    s.setup(0, 1, Allowed(), 1);
    EXPECT_FALSE(s.step());
    EXPECT_FALSE(s.found());
    EXPECT_TRUE(s.step());
    EXPECT_TRUE(s.found());
    EXPECT_EQ("0 1", Route(s.path()));
}

TEST(AStar, EqualCostRouteReachedLaterWins)
{
    // Both 0-1-3 and 0-2-3 cost 2; node 2 is reached after node 1, so its arrival at 3 replaces 1's.
    TGraph g;
    g.add({0, 0, 0});
    g.add({1, 1, 0});
    g.add({1, -1, 0});
    g.add({2, 0, 0});
    Link(g, 0, 1, 1);
    Link(g, 0, 2, 1);
    Link(g, 1, 3, 1);
    Link(g, 2, 3, 1);
    TBlindSearch s;
    s.set_graph(g);
    s.setup(0, 3, Allowed(), 0);
    EXPECT_TRUE(s.step());
    EXPECT_EQ("0 2 3", Route(s.path()));
}

TEST(AStar, BudgetOneGivesSameRouteAsUnlimited)
{
    // 6 x 6 grid with uneven (deterministic) costs, two-way arcs.
    TGraph g;
    const int n = 6;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            g.add({x * 10.0f, y * 10.0f, 0});
    unsigned iSeed = 12345;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            int i = y * n + x;
            iSeed = iSeed * 1103515245u + 12345u;
            if (x + 1 < n)
                Link2(g, i, i + 1, 10.0f + (iSeed >> 16) % 20);
            iSeed = iSeed * 1103515245u + 12345u;
            if (y + 1 < n)
                Link2(g, i, i + n, 10.0f + (iSeed >> 16) % 20);
        }
    TSearch sAll, sOne;
    sAll.set_graph(g);
    sOne.set_graph(g);
    sAll.setup(0, n * n - 1, Allowed(), 0);
    sOne.setup(0, n * n - 1, Allowed(), 1);
    EXPECT_EQ(1, RunToEnd(sAll));
    int iCalls = RunToEnd(sOne);
    EXPECT_GT(iCalls, 2 * n - 1);
    ASSERT_TRUE(sAll.found());
    ASSERT_TRUE(sOne.found());
    EXPECT_EQ(Route(sAll.path()), Route(sOne.path()));
}

// Dijkstra over the same graph, for comparison.
float ShortestCost(const TGraph& g, int iFrom, int iTo)
{
    std::vector<float> d(g.size(), 1e30f);
    std::vector<bool> done(g.size(), false);
    d[iFrom] = 0;
    for (;;)
    {
        int u = -1;
        for (int i = 0; i < g.size(); ++i)
            if (!done[i] && (u < 0 || d[i] < d[u]))
                u = i;
        if (u < 0 || d[u] >= 1e30f)
            break;
        done[u] = true;
        for (int a = 0; a < g[u].neighbours.size(); ++a)
        {
            int t = g[u].neighbours[a].target;
            d[t] = std::min(d[t], d[u] + g[u].neighbours[a].edge);
        }
    }
    return d[iTo];
}

TEST(AStar, RouteCostMatchesDijkstraOnRandomGraphs)
{
    unsigned iSeed = 7;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        TGraph g;
        const int iNodes = 30;
        for (int i = 0; i < iNodes; ++i)
            g.add({(float)(next() % 100), (float)(next() % 100), 0});
        Distance dist;
        for (int i = 0; i < iNodes * 3; ++i)
        {
            int a = next() % iNodes, b = next() % iNodes;
            if (a == b || g[a].has_arc_to(b))
                continue;
            // Costs never below the straight distance keep the heuristic admissible.
            Link(g, a, b, dist(g[a].vertex, g[b].vertex) + (float)(next() % 10));
        }
        TSearch s;
        s.set_graph(g);
        s.setup(0, iNodes - 1, Allowed(), 3);
        RunToEnd(s);
        float fBest = ShortestCost(g, 0, iNodes - 1);
        if (fBest >= 1e30f)
        {
            EXPECT_FALSE(s.found()) << "round " << iRound;
            continue;
        }
        ASSERT_TRUE(s.found()) << "round " << iRound;
        const kest::vector<int>& route = s.path();
        EXPECT_EQ(0, route[0]);
        EXPECT_EQ(iNodes - 1, route[route.size() - 1]);
        float fSum = 0;
        for (int i = 0; i + 1 < route.size(); ++i)
        {
            int iArc = g[route[i]].find_arc_to(route[i + 1]);
            ASSERT_GE(iArc, 0);
            fSum += g[route[i]].neighbours[iArc].edge;
        }
        EXPECT_NEAR(fBest, fSum, 1e-3f) << "round " << iRound;
    }
}

TEST(AStar, ForbiddenNodeOnOnlyConnectionBlocksUntilAllowed)
{
    TGraph g;
    g.add({0, 0, 0});
    g.add({1, 0, 7});
    g.add({2, 0, 0});
    Link2(g, 0, 1, 1);
    Link2(g, 1, 2, 1);
    std::vector<int> forbidden = {7};
    Allowed allowed;
    allowed.pForbidden = &forbidden;
    TSearch s;
    s.set_graph(g);
    s.setup(0, 2, allowed, 0);
    EXPECT_TRUE(s.step());
    EXPECT_FALSE(s.found());

    forbidden.clear();
    s.setup(0, 2, allowed, 0);
    EXPECT_TRUE(s.step());
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 1 2", Route(s.path()));
}

// Refuses arcs dearer than a limit (0: none).
struct CheapArcs
{
    float fLimit = 0.0f;
    bool operator()(const Point&, const Point&, const float& f) const { return fLimit == 0.0f || f <= fLimit; }
};
typedef kest::astar<Point, float, float, Distance, Cost, Allowed, kest::vector, CheapArcs> TArcSearch;

// A short way over one dear arc and a long one of cheap arcs into the goal: a refused arc is never taken,
// even where it is the cheapest way; the node behind it is still entered by another arc, and with the dear
// arc alone the goal can't be reached (the search has then expanded every node it could reach).
TEST(AStar, RefusedArcIsNeverTakenButItsTargetIsStillEntered)
{
    TGraph g;
    for (int i = 0; i < 4; ++i)
        g.add({(float)i, 0, 0});
    Link(g, 0, 3, 5.0f);
    Link(g, 0, 1, 2.0f);
    Link(g, 1, 2, 2.0f);
    Link(g, 2, 3, 2.0f);
    TArcSearch s;
    s.set_graph(g);
    CheapArcs cAny, cCheap;
    cCheap.fLimit = 4.0f;
    s.setup(0, 3, Allowed(), 0, cAny);
    RunToEnd(s);
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 3", Route(s.path()));
    s.setup(0, 3, Allowed(), 0, cCheap);
    RunToEnd(s);
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 1 2 3", Route(s.path()));

    g[2].neighbours.clear();
    s.set_graph(g);
    s.setup(0, 3, Allowed(), 0, cCheap);
    RunToEnd(s);
    EXPECT_FALSE(s.found());
    EXPECT_EQ(3, s.expanded()); // all it could reach
}

TEST(AStar, ForbiddenStartIsStillExpandedAndForbiddenGoalNeverEntered)
{
    TGraph g;
    g.add({0, 0, 7});
    g.add({1, 0, 0});
    g.add({2, 0, 8});
    Link2(g, 0, 1, 1);
    Link2(g, 1, 2, 1);
    std::vector<int> forbidden = {7, 8};
    Allowed allowed;
    allowed.pForbidden = &forbidden;
    TSearch s;
    s.set_graph(g);
    s.setup(0, 1, allowed, 0);
    EXPECT_TRUE(s.step());
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 1", Route(s.path()));

    s.setup(1, 2, allowed, 0);
    EXPECT_TRUE(s.step());
    EXPECT_FALSE(s.found());
}

TEST(AStar, UnreachableGoalEndsWithoutRouteAndPathIsAsserted)
{
    TGraph g;
    g.add({0, 0, 0});
    g.add({1, 0, 0});
    g.add({2, 0, 0});
    Link(g, 0, 1, 1);
    Link(g, 2, 0, 1); // only into the start
    TSearch s;
    s.set_graph(g);
    s.setup(0, 2, Allowed(), 1);
    EXPECT_FALSE(s.step()); // start expanded, node 1 still open
    EXPECT_TRUE(s.step());  // node 1 expanded, nothing left
    EXPECT_FALSE(s.found());
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, s.path().size());
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (m_bFound)")) << sOut;
}

TEST(AStar, CopyMidSearchContinuesIndependently)
{
    TGraph g;
    for (int i = 0; i < 5; ++i)
        g.add({(float)i, 0, 0});
    for (int i = 0; i + 1 < 5; ++i)
        Link2(g, i, i + 1, 1);
    TSearch s;
    s.set_graph(g);
    s.setup(0, 4, Allowed(), 1);
    EXPECT_FALSE(s.step());
    TSearch c(s);
    s.setup(4, 0, Allowed(), 0); // the original moves on; the copy keeps its own records
    EXPECT_TRUE(s.step());
    RunToEnd(c);
    ASSERT_TRUE(c.found());
    EXPECT_EQ("0 1 2 3 4", Route(c.path()));
    EXPECT_EQ("4 3 2 1 0", Route(s.path()));
}

TEST(AStar, GraphChangedDuringTheSearchEndsItWithoutARoute)
{
    // A node added after setup, with an arc to it from an open node: the records do not cover it.
    TGraph g;
    for (int i = 0; i < 3; ++i)
        g.add({(float)i, 0, 0});
    Link2(g, 0, 1, 1);
    Link2(g, 1, 2, 1);
    TSearch s;
    s.set_graph(g);
    s.setup(0, 2, Allowed(), 1);
    EXPECT_FALSE(s.step());
    int iNew = g.add({1, 5, 0});
    Link(g, 1, iNew, 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.step());
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (m_cNodes.size() == m_pGraph->size())")) << sOut;
    EXPECT_FALSE(s.found());
    EXPECT_TRUE(s.step()); // stays ended

    // Set up again on the changed graph: found as usual.
    s.set_graph(g);
    s.setup(0, iNew, Allowed(), 0);
    EXPECT_TRUE(s.step());
    ASSERT_TRUE(s.found());
    EXPECT_EQ("0 1 3", Route(s.path()));

    // Set up without a graph: asserted, and stepping ends at once.
    TSearch t;
    testing::internal::CaptureStdout();
    t.setup(0, 1, Allowed(), 0);
    EXPECT_TRUE(t.step());
    sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (m_pGraph != nullptr)")) << sOut;
    EXPECT_FALSE(t.found());
}
} // namespace

namespace
{
// FNV-1a over the values fed to it.
struct CDigest
{
    unsigned long long h = 1469598103934665603ull;
    void Add(unsigned long long v)
    {
        for (int i = 0; i < 8; ++i)
        {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void AddFloat(float f)
    {
        unsigned u;
        std::memcpy(&u, &f, 4);
        Add(u);
    }
};

// A map-like graph: a jittered w x h lattice with some cells left out, arcs to the four neighbours and
// some diagonals, some of them one way, and nodes spread over four areas.
void MapLikeGraph(TGraph& g, int w, int h, unsigned& iSeed)
{
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    std::vector<int> aIndex(w * h, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (next() % 10 != 0)
                aIndex[y * w + x] = g.add({x * 100.0f + (float)(next() % 40), y * 100.0f + (float)(next() % 40),
                                           (int)(next() % 4)});
    Distance dist;
    const int aDx[] = {1, 0, 1, -1}, aDy[] = {0, 1, 1, 1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
            {
                int nx = x + aDx[k], ny = y + aDy[k];
                if (nx < 0 || nx >= w || ny >= h || (k >= 2 && next() % 3 != 0))
                    continue;
                int a = aIndex[y * w + x], b = aIndex[ny * w + nx];
                if (a < 0 || b < 0)
                    continue;
                float f = dist(g[a].vertex, g[b].vertex) * (1.0f + (float)(next() % 8) / 16.0f);
                unsigned iWay = next() % 8;
                if (iWay != 0)
                    Link(g, a, b, f);
                if (iWay != 1)
                    Link(g, b, a, f);
            }
}

// Routes, step counts and costs of many searches on random map-like graphs, one search object reused
// across graphs and searches as a bot's navigator is. The expected digest is what the search gave when
// its heap still found a changed element by scanning and every setup reset every record.
TEST(AStar, RandomSearchesKeepTheirRoutes)
{
    unsigned iSeed = 2026;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    CDigest cDigest;
    TSearch s;
    int iFound = 0;
    for (int iGraph = 0; iGraph < 12; ++iGraph)
    {
        TGraph g;
        MapLikeGraph(g, 8 + (int)(next() % 30), 8 + (int)(next() % 30), iSeed);
        s.set_graph(g);
        for (int iSearch = 0; iSearch < 40; ++iSearch)
        {
            std::vector<int> aForbidden;
            if (next() % 3 == 0)
                aForbidden.push_back((int)(next() % 4));
            Allowed allowed;
            allowed.pForbidden = &aForbidden;
            static const int aBudgets[] = {0, 1, 5, 32};
            int iFrom = (int)(next() % g.size()), iTo = (int)(next() % g.size());
            if (iFrom == iTo)
                continue;
            if (next() % 4 == 0)
                s.set_graph(g);
            s.setup(iFrom, iTo, allowed, aBudgets[next() % 4]);
            cDigest.Add((unsigned)RunToEnd(s));
            cDigest.Add(s.found());
            if (!s.found())
                continue;
            ++iFound;
            const kest::vector<int>& route = s.path();
            for (int i = 0; i < route.size(); ++i)
                cDigest.Add((unsigned)route[i]);
            cDigest.AddFloat(s.nodes()[iTo].fWeight);
        }
    }
    EXPECT_GT(iFound, 200);
    EXPECT_EQ(9326038641597298314ull, cDigest.h) << cDigest.h;
}
} // namespace
