// Waypoint graph figures: nearest-waypoint queries, route searches, the waypoint file and the editor's undo.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench_maps.h"
#include "waypoint.h"
#include "waypoint_history.h"
#include "waypoint_navigator.h"

namespace
{
unsigned iSeed = 1;
unsigned Next()
{
    iSeed = iSeed * 1664525u + 1013904223u;
    return iSeed >> 8;
}

// n waypoints scattered over a 4096 x 4096 x 512 block (a medium map), without paths.
void Scatter(int n)
{
    CWaypoints::Clear();
    iSeed = 1;
    for (int i = 0; i < n; ++i)
        CWaypoints::Add(Vector((float)(Next() % 4096), (float)(Next() % 4096), (float)(Next() % 512)));
}

void BM_NearestWaypoint(benchmark::State& state)
{
    Scatter(5000);
    iSeed = 7;
    for (auto _ : state)
    {
        Vector v((float)(Next() % 4096), (float)(Next() % 4096), (float)(Next() % 512));
        benchmark::DoNotOptimize(CWaypoints::GetNearestWaypoint(v, nullptr, false, 256.0f));
    }
    CWaypoints::Clear();
}
BENCHMARK(BM_NearestWaypoint);

// Whole search between opposite corners of a 100 x 50 grid; budget 0 (one call) or 32 per call.
void BM_AStarFullSearch(benchmark::State& state)
{
    const int iBudget = (int)state.range(0);
    bench::LoadLattice(100, 50);
    CWaypointNavigator cNavigator;
    int iCalls = 0, iRoute = 0;
    for (auto _ : state)
    {
        cNavigator.Stop();
        cNavigator.SearchSetup(0, CWaypoints::Size() - 1, nullptr, iBudget);
        iCalls = 1;
        while (!cNavigator.SearchStep())
            ++iCalls;
        iRoute = cNavigator.PathFound() ? cNavigator.GetPath().size() : 0;
        benchmark::DoNotOptimize(iRoute);
    }
    state.counters["calls"] = iCalls;
    state.counters["route"] = iRoute;
    CWaypoints::Clear();
}
BENCHMARK(BM_AStarFullSearch)->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);

// 20,000 waypoints with about two paths each.
void BigGraph()
{
    Scatter(20000);
    for (int i = 0; i < 20000; ++i)
        for (int k = 0; k < 2; ++k)
            CWaypoints::CreatePath(i, Next() % 20000);
}

void BM_SaveWaypoints(benchmark::State& state)
{
    bench::CTempFolder cDir;
    std::string sFile = cDir.File("bench.way");
    BigGraph();
    for (auto _ : state)
        if (!CWaypoints::Save(sFile.c_str(), "bench"))
            state.SkipWithError("save failed");
    CWaypoints::Clear();
}
BENCHMARK(BM_SaveWaypoints)->Unit(benchmark::kMillisecond);

void BM_LoadWaypoints(benchmark::State& state)
{
    bench::CTempFolder cDir;
    std::string sFile = cDir.File("bench.way");
    BigGraph();
    if (!CWaypoints::Save(sFile.c_str(), "bench"))
        state.SkipWithError("save failed");
    for (auto _ : state)
        if (!CWaypoints::Load(sFile.c_str(), "bench"))
            state.SkipWithError("load failed");
    CWaypoints::Clear();
}
BENCHMARK(BM_LoadWaypoints)->Unit(benchmark::kMillisecond);

// One editing command on the big graph as the history records it: the graph is compared with the history's
// copy at the end of the command.
void BM_HistoryRecordStep(benchmark::State& state)
{
    BigGraph();
    int i = 0;
    for (auto _ : state)
    {
        CWaypointHistory::Begin();
        CWaypoints::Get(i++ % 20000).iFlags ^= FWaypointStop;
        if (!CWaypointHistory::End("bench"))
            state.SkipWithError("no step");
    }
    CWaypoints::Clear();
}
BENCHMARK(BM_HistoryRecordStep)->Unit(benchmark::kMicrosecond);

// Undo and redo of one step on the big graph (the grid is filed anew each time).
void BM_HistoryUndoRedo(benchmark::State& state)
{
    BigGraph();
    CWaypointHistory::Begin();
    CWaypoints::Remove(10000);
    CWaypointHistory::End("bench");
    kest::string sDescription;
    bool bCountChanged;
    for (auto _ : state)
        if (!CWaypointHistory::Undo(sDescription, bCountChanged) || !CWaypointHistory::Redo(sDescription, bCountChanged))
            state.SkipWithError("no step");
    CWaypoints::Clear();
}
BENCHMARK(BM_HistoryUndoRedo)->Unit(benchmark::kMillisecond);
} // namespace
