// Waypoint generation figures on the shipped maps: host time of one whole generation, and what it made
// (waypoints, paths, work units, and the frames and server seconds it takes at the default budget).
// GenerationFrames runs a generation frame by frame at the default budget, on an empty room of 8192 x 8192
// units and on the largest maps of the OpenArena corpus (when Debian's openarena-081-maps is installed),
// and reports the host time of its longest frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/server.h"

#include "server_plugin.h"
#include "waypoint.h"
#include "waypoint_generator.h"

namespace
{
// Processor time of this thread: what the generation costs, whatever else the machine runs.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// A game folder of the benchmark's own with the shipped configuration, removed at the end.
class CGameFolder
{
public:
    CGameFolder()
    {
        char szTemplate[] = "/tmp/tarvex_bench_XXXXXX";
        if (mkdtemp(szTemplate) == nullptr)
            return;
        m_sRoot = szTemplate;
        std::filesystem::create_directories(m_sRoot + "/hl2mp/addons/tarvex");
        std::filesystem::create_directories(m_sRoot + "/srcds");
        std::filesystem::copy_file(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini",
                                   m_sRoot + "/hl2mp/addons/tarvex/config.ini");
        CTarvexPlugin::SetProcessPathOverride((m_sRoot + "/srcds/srcds_linux").c_str());
    }
    ~CGameFolder()
    {
        CTarvexPlugin::SetProcessPathOverride(nullptr);
        if (!m_sRoot.empty())
            std::filesystem::remove_all(m_sRoot);
    }
    std::string GameDir() const { return m_sRoot + "/hl2mp"; }
    std::string Root() const { return m_sRoot; }
    bool Made() const { return !m_sRoot.empty(); }

private:
    std::string m_sRoot;
};

const char* const szCorpus = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

// A walled floor of 8192 x 8192 units with spawn points and health kits spread over it.
std::string BigRoomJson()
{
    std::string s = "{\"name\": \"big_room\", \"solids\": [{\"mins\": [-4096, -4096, -16], \"maxs\": [4096, 4096, 0]}, "
                    "{\"mins\": [-4112, -4096, 0], \"maxs\": [-4096, 4096, 256]}, "
                    "{\"mins\": [4096, -4096, 0], \"maxs\": [4112, 4096, 256]}, "
                    "{\"mins\": [-4096, -4112, 0], \"maxs\": [4096, -4096, 256]}, "
                    "{\"mins\": [-4096, 4096, 0], \"maxs\": [4096, 4112, 256]}], \"spawns\": [";
    char sz[200];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(sz, sizeof(sz), "%s{\"origin\": [%d, %d, 0], \"angles\": [0, 0, 0]}", i ? ", " : "",
                      -3000 + 2000 * (i % 4), -3000 + 2000 * (i / 4));
        s += sz;
    }
    s += "], \"entities\": [";
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(sz, sizeof(sz),
                      "%s{\"class\": \"item_healthkit\", \"origin\": [%d, %d, 0], \"mins\": [-8, -8, 0], "
                      "\"maxs\": [8, 8, 12], \"model\": \"models/items/healthkit.mdl\"}",
                      i ? ", " : "", -2000 + 2000 * (i % 4) - 500, -2000 + 2000 * (i / 4) - 500);
        s += sz;
    }
    return s + "]}";
}

// A server with the plugin on the map; null (the benchmark skipped) when it does not start.
std::unique_ptr<sim::CServer> StartServer(benchmark::State& state, const CGameFolder& cFolder,
                                          const std::string& sMapFile)
{
    sim::CServerOptions cOptions;
    cOptions.sMapFile = sMapFile;
    cOptions.sGameDir = cFolder.GameDir();
    std::unique_ptr<sim::CServer> pServer(new sim::CServer(cOptions));
    if (!pServer->LoadPlugin(TarvexCreateInterface) || !pServer->Start())
    {
        state.SkipWithError("the server did not start");
        pServer.reset();
    }
    return pServer;
}

void Generation(benchmark::State& state, const char* szMap)
{
    CGameFolder cFolder;
    if (!cFolder.Made())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::unique_ptr<sim::CServer> pServer = StartServer(state, cFolder, sim::CServer::MapPath(szMap));
    if (!pServer)
        return;
    for (auto _ : state)
    {
        CWaypointGenerator::Start(nullptr, CWaypoints::iAutoCreateDistance);
        CWaypointGenerator::RunToEnd();
    }
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    state.counters["waypoints"] = r.iWaypoints;
    state.counters["paths"] = r.iPaths;
    state.counters["work_units"] = r.iWorkUnits;
    int iFrames =
        (r.iWorkUnits + CWaypointGenerator::iDefaultFrameBudget - 1) / CWaypointGenerator::iDefaultFrameBudget;
    state.counters["frames"] = iFrames;
    state.counters["server_s"] = iFrames * pServer->TickInterval();
    pServer->Shutdown();
}

// Generations frame by frame at the default budget: the processor time of the longest and of the average
// frame, and where the longest one was (its progress).
void GenerationFrames(benchmark::State& state, const char* szMap)
{
    CGameFolder cFolder;
    if (!cFolder.Made())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string sMapFile;
    if (std::string(szMap) == "big_room")
    {
        sMapFile = cFolder.Root() + "/big_room.json";
        std::ofstream(sMapFile) << BigRoomJson();
    }
    else
    {
        if (!std::filesystem::exists(szCorpus))
        {
            state.SkipWithError("openarena-081-maps is not installed");
            return;
        }
        sMapFile = std::string(szCorpus) + ":maps/" + szMap + ".bsp";
    }
    std::unique_ptr<sim::CServer> pServer = StartServer(state, cFolder, sMapFile);
    if (!pServer)
        return;
    // Every frame does the same work in every run: its time is the least it took in any run, which leaves
    // out the moments the machine gave to others.
    std::vector<double> aLeast;
    std::vector<int> aProgress;
    int iFrames = 0;
    for (auto _ : state)
    {
        CWaypointGenerator::Start(nullptr, CWaypoints::iAutoCreateDistance);
        // The frames after it count too: they release its samples.
        int iFrame = 0;
        for (int iAfter = 0; iAfter < 64; ++iFrame)
        {
            bool bRunning = CWaypointGenerator::IsRunning();
            int iProgress = bRunning ? CWaypointGenerator::Progress() : 100;
            double f0 = ThreadSeconds();
            CWaypointGenerator::Think();
            double f = ThreadSeconds() - f0;
            if (bRunning)
                iFrames = iFrame + 1;
            else
                ++iAfter;
            if (iFrame >= (int)aLeast.size())
            {
                aLeast.push_back(f);
                aProgress.push_back(iProgress);
            }
            else if (f < aLeast[iFrame])
                aLeast[iFrame] = f;
        }
    }
    double fWorst = 0.0, fTotal = 0.0;
    int iWorstProgress = 0;
    for (size_t i = 0; i < aLeast.size(); ++i)
    {
        fTotal += (int)i < iFrames ? aLeast[i] : 0.0;
        if (aLeast[i] > fWorst)
        {
            fWorst = aLeast[i];
            iWorstProgress = aProgress[i];
        }
    }
    const CWaypointGenerator::CReport& r = CWaypointGenerator::GetReport();
    state.counters["samples"] = r.iSamples;
    state.counters["waypoints"] = r.iWaypoints;
    state.counters["frames"] = iFrames;
    state.counters["server_s"] = iFrames * pServer->TickInterval();
    state.counters["worst_frame_ms"] = 1000.0 * fWorst;
    state.counters["worst_frame_at_%"] = iWorstProgress;
    state.counters["mean_frame_ms"] = iFrames ? 1000.0 * fTotal / iFrames : 0.0;
    pServer->Shutdown();
}
} // namespace

BENCHMARK_CAPTURE(Generation, flat_room, "flat_room")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, dm_arena, "dm_arena")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GenerationFrames, big_room, "big_room")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(GenerationFrames, islandctf, "islandctf")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(GenerationFrames, pul1ctf, "pul1ctf")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(GenerationFrames, suspended, "suspended")->Unit(benchmark::kMillisecond)->Iterations(5);
