// Whole routes: the plugin's navigator (kest::astar) against Boost Graph's astar_search on the same
// graph, pairs and costs. Both sides are checked to give routes of the same cost before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include "bench_maps.h"
#include "waypoint_navigator.h"

namespace
{
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    TBoostGraph;
typedef boost::graph_traits<TBoostGraph>::vertex_descriptor TBoostVertex;

struct CFoundGoal
{
};

class CBoostHeuristic : public boost::astar_heuristic<TBoostGraph, float>
{
public:
    CBoostHeuristic(const std::vector<Vector>* pPoints, TBoostVertex iGoal) : m_pPoints(pPoints), m_iGoal(iGoal) {}
    float operator()(TBoostVertex v) const { return (*m_pPoints)[v].DistTo((*m_pPoints)[m_iGoal]); }

private:
    const std::vector<Vector>* m_pPoints;
    TBoostVertex m_iGoal;
};

class CBoostGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit CBoostGoalVisitor(TBoostVertex iGoal) : m_iGoal(iGoal) {}
    void examine_vertex(TBoostVertex v, const TBoostGraph&)
    {
        if (v == m_iGoal)
            throw CFoundGoal();
    }

private:
    TBoostVertex m_iGoal;
};

// One input: the map in the waypoint graph and in a Boost graph with the same arc costs, and route pairs.
struct CInput
{
    std::vector<Vector> aPoints;
    TBoostGraph cBoost;
    std::vector<std::pair<int, int>> aPairs;
    std::vector<TBoostVertex> aPred;
    std::vector<float> aDist;
};

void BuildBoost(CInput& in)
{
    const int n = CWaypoints::Size();
    in.aPoints.clear();
    in.cBoost = TBoostGraph(n);
    for (int i = 0; i < n; ++i)
    {
        in.aPoints.push_back(CWaypoints::Get(i).vOrigin);
        for (const TWaypointArc& arc : CWaypoints::GetPaths(i))
            boost::add_edge(i, arc.target, arc.edge.fLength, in.cBoost);
    }
    in.aPred.assign(n, 0);
    in.aDist.assign(n, 0.0f);
}

// Boost's route cost from iFrom to iTo, or -1 when there is none.
float BoostRoute(CInput& in, int iFrom, int iTo)
{
    try
    {
        boost::astar_search(in.cBoost, (TBoostVertex)iFrom, CBoostHeuristic(&in.aPoints, iTo),
                            boost::predecessor_map(&in.aPred[0]).distance_map(&in.aDist[0]).visitor(CBoostGoalVisitor(iTo)));
    }
    catch (const CFoundGoal&)
    {
        return in.aDist[iTo];
    }
    return -1.0f;
}

// The navigator's route cost, or -1.
float TarvexRoute(CWaypointNavigator& nav, int iFrom, int iTo)
{
    nav.Stop();
    nav.SearchSetup(iFrom, iTo, nullptr, 0);
    while (!nav.SearchStep())
    {
    }
    if (!nav.PathFound())
        return -1.0f;
    const kest::vector<int>& path = nav.GetPath();
    float f = 0.0f;
    for (int i = 0; i + 1 < path.size(); ++i)
        f += CWaypoints::GetPath(path[i], path[i + 1])->fLength;
    return f;
}

// Input for range(0) waypoints (0: the lattice): the graph, 100 pairs with a route between them, and a
// check that both sides find routes of the same cost.
CInput* Prepare(benchmark::State& state)
{
    static int iBuilt = -1;
    static CInput cInput;
    const int n = (int)state.range(0);
    if (iBuilt != n)
    {
        if (n == 0)
            bench::LoadLattice(100, 50); // corner to corner
        else
            bench::LoadIntoWaypoints(bench::MakeMapLike(n));
        BuildBoost(cInput);
        cInput.aPairs.clear();
        if (n == 0)
            cInput.aPairs.push_back({0, CWaypoints::Size() - 1});
        bench::CRandom r(11);
        CWaypointNavigator nav;
        while (n != 0 && cInput.aPairs.size() < 100)
        {
            int a = (int)(r.Next() % CWaypoints::Size()), b = (int)(r.Next() % CWaypoints::Size());
            if (a != b && TarvexRoute(nav, a, b) >= 0.0f)
                cInput.aPairs.push_back({a, b});
        }
        for (const auto& p : cInput.aPairs)
        {
            float fOurs = TarvexRoute(nav, p.first, p.second), fBoost = BoostRoute(cInput, p.first, p.second);
            if (std::fabs(fOurs - fBoost) > 1e-4f * fBoost)
            {
                state.SkipWithError("route costs differ");
                return nullptr;
            }
        }
        iBuilt = n;
    }
    return &cInput;
}

// The search alone, as a bot runs it (the route's cost is added up only in the check).
int TarvexSearch(CWaypointNavigator& nav, int iFrom, int iTo)
{
    nav.Stop();
    nav.SearchSetup(iFrom, iTo, nullptr, 0);
    while (!nav.SearchStep())
    {
    }
    return nav.PathFound() ? nav.GetPath().size() : 0;
}

void BM_AStarTarvex(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    CWaypointNavigator nav;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& p = pIn->aPairs[i++ % pIn->aPairs.size()];
        benchmark::DoNotOptimize(TarvexSearch(nav, p.first, p.second));
    }
    state.counters["waypoints"] = CWaypoints::Size();
}

void BM_AStarBoost(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& p = pIn->aPairs[i++ % pIn->aPairs.size()];
        benchmark::DoNotOptimize(BoostRoute(*pIn, p.first, p.second));
    }
    state.counters["waypoints"] = CWaypoints::Size();
}

// Pairs of runs on the same input, one graph size after the other (0: the 100 x 50 lattice).
BENCHMARK(BM_AStarTarvex)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBoost)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarTarvex)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBoost)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarTarvex)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBoost)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarTarvex)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarBoost)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
