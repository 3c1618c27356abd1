// Trace figures of the simulated world: a small boxes-only map against big maps of brushes and curves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/server.h"
#include "world/map.h"

namespace
{

// Times box and line traces, point queries and map loading. The trace and point benchmarks get
// their map from Map, which loads it once per process, then cycle through its start points with
// offsets from a generator reseeded before the loop, so each run repeats the same sequence.
// LoadBsp goes around that cache and loads the file anew in every iteration.
const char* kCorpus = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

struct CLoadedMap
{
	sim::CMap m_cMap;
	std::vector<Vector> m_aStarts; // eye heights over the spawn points
	bool m_bLoaded = false;
};

// A failed load is kept too, so a missing file is tried only once. Entries are never removed, so
// the returned reference stays valid between benchmarks.
CLoadedMap& Map(const std::string& sName)
{
	static std::map<std::string, std::unique_ptr<CLoadedMap>> aMaps;
	std::unique_ptr<CLoadedMap>& p = aMaps[sName];
	if (!p)
	{
		p.reset(new CLoadedMap);
		// Other maps are named as archive, colon and inner path, so oa_dm1 ends in
		// "pak1-maps.pk3:maps/oa_dm1.bsp".
		std::string sPath = sName == "dm_arena" ? sim::CServer::MapPath(sName)
		                                        : std::string(kCorpus) + ":maps/" + sName + ".bsp";
		std::string sError;
		p->m_bLoaded = p->m_cMap.LoadFile(sPath, sError);
		for (const sim::CSpawnPoint& sp : p->m_cMap.m_aSpawns)
			p->m_aStarts.push_back(sp.m_vOrigin + Vector(0, 0, 36));
		// A map without spawn points counts as not loaded, because the timed loops take an index
		// modulo the number of starts.
		p->m_bLoaded = p->m_bLoaded && !p->m_aStarts.empty();
	}
	return *p;
}

unsigned iSeed = 1;
float Unit()
{
	iSeed = iSeed * 1664525u + 1013904223u;
	// Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies from -1
	// up to but not including 1. From seed 1 the first step gives 1015568748, shifted to 3967065,
	// and returns about -0.527.
	return (float)(iSeed >> 8) / (float)(1u << 24) * 2.0f - 1.0f;
}

// Traces from the spawn points in scattered directions: a player's box over fLength, or a line.
void Traces(benchmark::State& state, const char* szMap, float fLength, bool bHull)
{
	CLoadedMap& m = Map(szMap);
	if (!m.m_bLoaded)
	{
		state.SkipWithError("map not found (install openarena-081-maps)");
		return;
	}
	const Vector vExtents = bHull ? Vector(16, 16, 36) : Vector(0, 0, 0);
	iSeed = 1;
	size_t i = 0;
	long iHits = 0;
	for (auto _ : state)
	{
		const Vector& s = m.m_aStarts[i++ % m.m_aStarts.size()];
		Vector d(Unit(), Unit(), Unit() * 0.3f);
		// Normalizing first gives the traces the same length whatever was drawn; d is an offset
		// from the start, not an end point.
		d = d.Normalized() * fLength;
		sim::CWorldHit h = m.m_cMap.m_cWorld.Trace(s, d, vExtents, MASK_PLAYERSOLID);
		iHits += h.m_iBrush >= 0;
		benchmark::DoNotOptimize(h);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["brushes"] = (double)m.m_cMap.m_cWorld.Brushes().size();
	// The floor of 1 avoids dividing by zero when no iteration ran; 250 hits in 1000 traces give
	// 25.
	state.counters["hit%"] = 100.0 * iHits / std::max<double>(1, (double)state.iterations());
}

void HullStep(benchmark::State& state, const char* szMap) { Traces(state, szMap, 200.0f, true); }
void SightLine(benchmark::State& state, const char* szMap) { Traces(state, szMap, 2048.0f, false); }

void PointContents(benchmark::State& state, const char* szMap)
{
	CLoadedMap& m = Map(szMap);
	if (!m.m_bLoaded)
	{
		state.SkipWithError("map not found (install openarena-081-maps)");
		return;
	}
	iSeed = 1;
	size_t i = 0;
	for (auto _ : state)
	{
		const Vector& s = m.m_aStarts[i++ % m.m_aStarts.size()];
		benchmark::DoNotOptimize(m.m_cMap.m_cWorld.PointContents(s + Vector(Unit(), Unit(), Unit()) * 256.0f));
	}
	state.SetItemsProcessed(state.iterations());
}

void LoadBsp(benchmark::State& state, const char* szMap)
{
	for (auto _ : state)
	{
		// Made inside the loop, so destroying the map is timed along with loading it.
		sim::CMap map;
		std::string sError;
		if (!map.LoadFile(std::string(kCorpus) + ":maps/" + szMap + ".bsp", sError))
		{
			state.SkipWithError(sError.c_str());
			return;
		}
		benchmark::DoNotOptimize(map.m_cWorld.Brushes().size());
	}
}

BENCHMARK_CAPTURE(HullStep, dm_arena, "dm_arena");
BENCHMARK_CAPTURE(HullStep, oa_dm1, "oa_dm1");
BENCHMARK_CAPTURE(HullStep, oasago2, "oasago2");
BENCHMARK_CAPTURE(HullStep, pul1ctf, "pul1ctf");
BENCHMARK_CAPTURE(SightLine, dm_arena, "dm_arena");
BENCHMARK_CAPTURE(SightLine, oa_dm1, "oa_dm1");
BENCHMARK_CAPTURE(SightLine, oasago2, "oasago2");
BENCHMARK_CAPTURE(SightLine, pul1ctf, "pul1ctf");
BENCHMARK_CAPTURE(PointContents, dm_arena, "dm_arena");
BENCHMARK_CAPTURE(PointContents, oasago2, "oasago2");
BENCHMARK_CAPTURE(LoadBsp, oasago2, "oasago2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadBsp, pul1ctf, "pul1ctf")->Unit(benchmark::kMillisecond);

} // namespace
