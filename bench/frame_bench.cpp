// The plugin's cost per server frame with 8, 16 and 32 bots on a generated map of 1,976 waypoints (a 45 x 45
// lattice around pillars) in the simulated server, counting only the processor time spent inside the
// plugin's frame callback, and the process's resident memory with the map and the bots running.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/server.h"

#include "bench_maps.h"
#include "players.h"
#include "server_plugin.h"

namespace
{
const char* const szMap = "bench_level";
const int iSide = 45;          // waypoints per side of the lattice: 45 x 45 = 2,025
const float fStep = 150.0f;    // units between waypoints
const float fTick = 1.0f / 66.67f;

// Forwards every callback to the plugin and measures its frame callback: the processor time of this thread
// (what the plugin costs, whatever else the machine runs) and the time on the clock.
class CTimedPlugin : public IServerPluginCallbacks
{
public:
    explicit CTimedPlugin(IServerPluginCallbacks* p) : m_p(p) {}
    double fLastFrame = 0.0; // seconds of processor time
    double fLastWall = 0.0;  // seconds on the clock

    bool Load(CreateInterfaceFn a, CreateInterfaceFn b) override { return m_p->Load(a, b); }
    void Unload() override { m_p->Unload(); }
    void Pause() override { m_p->Pause(); }
    void UnPause() override { m_p->UnPause(); }
    const char* GetPluginDescription() override { return m_p->GetPluginDescription(); }
    void LevelInit(const char* s) override { m_p->LevelInit(s); }
    void ServerActivate(edict_t* e, int n, int m) override { m_p->ServerActivate(e, n, m); }
    void GameFrame(bool b) override
    {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ThreadSeconds();
        m_p->GameFrame(b);
        fLastFrame = ThreadSeconds() - c0;
        fLastWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    void LevelShutdown() override { m_p->LevelShutdown(); }
    void ClientActive(edict_t* e) override { m_p->ClientActive(e); }
    void ClientDisconnect(edict_t* e) override { m_p->ClientDisconnect(e); }
    void ClientPutInServer(edict_t* e, const char* s) override { m_p->ClientPutInServer(e, s); }
    void SetCommandClient(int i) override { m_p->SetCommandClient(i); }
    void ClientSettingsChanged(edict_t* e) override { m_p->ClientSettingsChanged(e); }
    PLUGIN_RESULT ClientConnect(bool* b, edict_t* e, const char* n, const char* a, char* r, int m) override
    {
        return m_p->ClientConnect(b, e, n, a, r, m);
    }
    PLUGIN_RESULT ClientCommand(edict_t* e, const CCommand& c) override { return m_p->ClientCommand(e, c); }
    PLUGIN_RESULT NetworkIDValidated(const char* a, const char* b) override { return m_p->NetworkIDValidated(a, b); }
    void OnQueryCvarValueFinished(QueryCvarCookie_t c, edict_t* e, EQueryCvarValueStatus s, const char* n,
                                  const char* v) override
    {
        m_p->OnQueryCvarValueFinished(c, e, s, n, v);
    }
    void OnEdictAllocated(edict_t* e) override { m_p->OnEdictAllocated(e); }
    void OnEdictFreed(const edict_t* e) override { m_p->OnEdictFreed(e); }

private:
    static double ThreadSeconds()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
    }
    IServerPluginCallbacks* m_p;
};

CTimedPlugin* pTimed = nullptr;

void* TimedFactory(const char* szName, int* pReturnCode)
{
    void* p = TarvexCreateInterface(szName, pReturnCode);
    if (p == nullptr)
        return nullptr;
    static CTimedPlugin cTimed((IServerPluginCallbacks*)p);
    pTimed = &cTimed;
    return pTimed;
}

long ResidentKiB()
{
    std::ifstream f("/proc/self/status");
    std::string s;
    while (std::getline(f, s))
        if (s.rfind("VmRSS:", 0) == 0)
            return std::atol(s.c_str() + 6);
    return -1;
}

// Before any level: the benchmark and its libraries.
const long iStartKiB = ResidentKiB();

bool Blocked(int x, int y) { return x % 6 == 3 && y % 6 == 3; } // a pillar stands there

Vector LatticePoint(int x, int y)
{
    const float fOrigin = -0.5f * (iSide - 1) * fStep;
    return Vector(fOrigin + x * fStep, fOrigin + y * fStep, 0.0f);
}

// A walled floor with pillars, spawn points and items, as a map file of the simulated server.
std::string MapJson()
{
    const float h = 0.5f * (iSide - 1) * fStep + 100.0f;
    std::string s = "{\"name\": \"" + std::string(szMap) + "\", \"solids\": [";
    char sz[256];
    std::snprintf(sz, sizeof(sz), "{\"mins\": [%g, %g, -16], \"maxs\": [%g, %g, 0]}", -h, -h, h, h);
    s += sz;
    const float aWalls[4][4] = {{-h - 16, -h, -h, h}, {h, -h, h + 16, h}, {-h, -h - 16, h, -h}, {-h, h, h, h + 16}};
    for (const auto& w : aWalls)
    {
        std::snprintf(sz, sizeof(sz), ", {\"mins\": [%g, %g, 0], \"maxs\": [%g, %g, 512]}", w[0], w[1], w[2], w[3]);
        s += sz;
    }
    for (int y = 0; y < iSide; ++y)
        for (int x = 0; x < iSide; ++x)
            if (Blocked(x, y))
            {
                Vector v = LatticePoint(x, y);
                std::snprintf(sz, sizeof(sz), ", {\"mins\": [%g, %g, 0], \"maxs\": [%g, %g, 256]}", v.x - 50, v.y - 50,
                              v.x + 50, v.y + 50);
                s += sz;
            }
    s += "], \"spawns\": [";
    bench::CRandom r(17);
    for (int i = 0; i < 40; ++i)
    {
        int x = (int)(r.Next() % iSide), y = (int)(r.Next() % iSide);
        if (Blocked(x, y))
            x = (x + 1) % iSide;
        Vector v = LatticePoint(x, y);
        std::snprintf(sz, sizeof(sz), "%s{\"origin\": [%g, %g, 0], \"angles\": [0, %d, 0]}", i ? ", " : "", v.x, v.y,
                      (int)(r.Next() % 360));
        s += sz;
    }
    s += "], \"entities\": [";
    struct CItem
    {
        const char* szClass;
        const char* szBox;
        const char* szModel;
    };
    const CItem aItems[] = {
        {"item_healthkit", "\"mins\": [-8, -8, 0], \"maxs\": [8, 8, 12]", "models/items/healthkit.mdl"},
        {"item_battery", "\"mins\": [-6, -6, 0], \"maxs\": [6, 6, 14]", "models/items/battery.mdl"},
        {"weapon_shotgun", "\"mins\": [-16, -4, 0], \"maxs\": [16, 4, 8]", "models/weapons/w_shotgun.mdl"},
        {"item_ammo_smg1", "\"mins\": [-6, -6, 0], \"maxs\": [6, 6, 10]", "models/items/boxmrounds.mdl"},
    };
    for (int i = 0; i < 40; ++i)
    {
        const CItem& it = aItems[i % 4];
        Vector v = LatticePoint((int)(r.Next() % (iSide - 1)), (int)(r.Next() % (iSide - 1)));
        std::snprintf(sz, sizeof(sz), "%s{\"class\": \"%s\", \"origin\": [%g, %g, 0], %s, \"model\": \"%s\"}",
                      i ? ", " : "", it.szClass, v.x + fStep / 2, v.y + fStep / 2, it.szBox, it.szModel);
        s += sz;
    }
    s += "]}";
    return s;
}

// The lattice of waypoints at eye height, joined both ways to the four neighbours, around the pillars.
int LayWaypoints()
{
    CWaypoints::Clear();
    std::vector<int> aId(iSide * iSide, -1);
    for (int y = 0; y < iSide; ++y)
        for (int x = 0; x < iSide; ++x)
            if (!Blocked(x, y))
            {
                Vector v = LatticePoint(x, y);
                aId[y * iSide + x] = CWaypoints::Add(Vector(v.x, v.y, 64.0f));
            }
    for (int y = 0; y < iSide; ++y)
        for (int x = 0; x < iSide; ++x)
        {
            int a = aId[y * iSide + x];
            int aNext[2] = {x + 1 < iSide ? aId[y * iSide + x + 1] : -1, y + 1 < iSide ? aId[(y + 1) * iSide + x] : -1};
            for (int b : aNext)
                if (a >= 0 && b >= 0)
                {
                    CWaypoints::CreatePath(a, b);
                    CWaypoints::CreatePath(b, a);
                }
        }
    return CWaypoints::Size();
}

// A server root of its own: the game folder with the shipped configuration and the map's waypoints.
struct CLevel
{
    std::string sRoot;
    std::unique_ptr<sim::CServer> pServer;
    int iWaypoints = 0;
    double fSpawnFrame = 0.0; // the longest frame while the bots were being added and spawned

    bool Start(int iBots)
    {
        char szTemplate[] = "/tmp/tarvex_frameXXXXXX";
        const char* sz = mkdtemp(szTemplate);
        if (!sz)
            return false;
        sRoot = sz;
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(sRoot + "/srcds", ec);
        fs::create_directories(sRoot + "/hl2mp/addons", ec);
        fs::copy(std::string(TARVEX_SOURCE_DIR) + "/dist/addons", sRoot + "/hl2mp/addons", fs::copy_options::recursive, ec);
        fs::create_directories(sRoot + "/hl2mp/addons/tarvex/waypoints", ec);
        std::ofstream(sRoot + "/" + szMap + ".json") << MapJson();
        CTarvexPlugin::SetProcessPathOverride((sRoot + "/srcds/srcds_linux").c_str());
        iWaypoints = LayWaypoints();
        std::string sWay = sRoot + "/hl2mp/addons/tarvex/waypoints/" + szMap + ".way";
        if (!CWaypoints::Save(sWay.c_str(), szMap))
            return false;
        CWaypoints::Clear();
        sim::CServerOptions cOptions;
        cOptions.sMapFile = sRoot + "/" + szMap + ".json";
        cOptions.sGameDir = sRoot + "/hl2mp";
        cOptions.iMaxPlayers = 32;
        pServer.reset(new sim::CServer(cOptions));
        if (!pServer->LoadPlugin(TimedFactory) || !pServer->Start())
            return false;
        for (int i = 0; i < iBots; ++i)
        {
            pServer->ServerCommand("tarvex bot add");
            pServer->RunTicks(1);
            fSpawnFrame = std::max(fSpawnFrame, pTimed->fLastFrame);
        }
        // Two seconds for every bot to spawn and set off.
        for (int i = 0; i < 133; ++i)
        {
            pServer->RunTicks(1);
            fSpawnFrame = std::max(fSpawnFrame, pTimed->fLastFrame);
        }
        if (CWaypoints::Size() != iWaypoints || CPlayers::GetBotsCount() != iBots)
        {
            std::fputs(pServer->ConsoleText().c_str(), stderr);
            return false;
        }
        return true;
    }

    ~CLevel()
    {
        if (pServer)
            pServer->Shutdown();
        pServer.reset();
        CTarvexPlugin::SetProcessPathOverride(nullptr);
        std::error_code ec;
        if (!sRoot.empty())
            std::filesystem::remove_all(sRoot, ec);
    }
};

void BM_PluginFrame(benchmark::State& state)
{
    const int iBots = (int)state.range(0);
    CLevel cLevel;
    if (!cLevel.Start(iBots))
    {
        state.SkipWithError("the level did not start");
        return;
    }
    std::vector<double> aFrames;
    double fWall = 0.0;
    for (auto _ : state)
    {
        cLevel.pServer->RunTicks(1);
        state.SetIterationTime(pTimed->fLastFrame);
        aFrames.push_back(pTimed->fLastFrame);
        fWall += pTimed->fLastWall;
    }
    // Which tick was the worst: the simulation is repeatable, so a tick that is worst in every run is the
    // plugin's own work, a different one each time is the machine.
    state.counters["worst_tick"] =
        aFrames.empty() ? -1 : (double)(std::max_element(aFrames.begin(), aFrames.end()) - aFrames.begin());
    std::sort(aFrames.begin(), aFrames.end());
    double fSum = 0.0;
    for (double f : aFrames)
        fSum += f;
    const double fMean = aFrames.empty() ? 0.0 : fSum / aFrames.size();
    const double fP99 = aFrames.empty() ? 0.0 : aFrames[(size_t)(0.99 * (aFrames.size() - 1))];
    const double fMax = aFrames.empty() ? 0.0 : aFrames.back();
    state.counters["bots"] = iBots;
    state.counters["waypoints"] = cLevel.iWaypoints;
    state.counters["mean_pct_tick"] = 100.0 * fMean / fTick;
    state.counters["wall_mean_pct_tick"] = aFrames.empty() ? 0.0 : 100.0 * fWall / aFrames.size() / fTick;
    state.counters["p99_pct_tick"] = 100.0 * fP99 / fTick;
    state.counters["max_pct_tick"] = 100.0 * fMax / fTick;
    state.counters["spawn_frame_pct_tick"] = 100.0 * cLevel.fSpawnFrame / fTick;
    // The whole process: the benchmark, the simulated server and the plugin with its graph and bots; before
    // the first level it held only the benchmark and the libraries.
    state.counters["rss_MiB"] = ResidentKiB() / 1024.0;
    state.counters["rss_at_start_MiB"] = iStartKiB / 1024.0;
    state.counters["grid_KiB"] = CWaypoints::GridMemory() / 1024.0;
}
// Each iteration is one server tick; 2,000 ticks are half a minute of play (TARVEX_BENCH_TICKS: another
// number, for a quick run).
int Ticks()
{
    const char* sz = std::getenv("TARVEX_BENCH_TICKS");
    return sz && std::atoi(sz) > 0 ? std::atoi(sz) : 2000;
}
BENCHMARK(BM_PluginFrame)->Arg(8)->Arg(16)->Arg(32)->UseManualTime()->Iterations(Ticks())->Unit(benchmark::kMicrosecond);
} // namespace
