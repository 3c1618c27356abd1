// Waypoint generation figures on the shipped maps: host time of one whole generation, and what it made
// (waypoints, paths, work units, and the frames and server seconds it takes at the default budget).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "host/server.h"

#include "server_plugin.h"
#include "waypoint.h"
#include "waypoint_generator.h"

namespace
{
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
    bool Made() const { return !m_sRoot.empty(); }

private:
    std::string m_sRoot;
};

void Generation(benchmark::State& state, const char* szMap)
{
    CGameFolder cFolder;
    if (!cFolder.Made())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    sim::CServerOptions cOptions;
    cOptions.sMapFile = sim::CServer::MapPath(szMap);
    cOptions.sGameDir = cFolder.GameDir();
    std::unique_ptr<sim::CServer> pServer(new sim::CServer(cOptions));
    if (!pServer->LoadPlugin(TarvexCreateInterface) || !pServer->Start())
    {
        state.SkipWithError("the server did not start");
        return;
    }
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
} // namespace

BENCHMARK_CAPTURE(Generation, flat_room, "flat_room")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Generation, dm_arena, "dm_arena")->Unit(benchmark::kMillisecond);
