// Nearest waypoint within 256 units: the plugin's grid lookup against a nanoflann k-d tree searched for
// the one nearest point strictly inside the radius, and against a scan of every waypoint. All three are
// checked to give answers at the same distance before timing.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <vector>

#include <nanoflann.hpp>

#include "bench_maps.h"

namespace
{
// Each benchmark takes its input from Prepare, which puts one set of points into the cloud, the
// plugin's waypoints and a k-d tree, then runs every query through all three lookups before
// handing the set out. The set stays in static storage, so runs with the same arguments can reuse
// it. Waypoint numbers serve as indices into the cloud, so both must hold the points in the same
// order.
const float fRadius = 256.0f;

// The tree keeps a reference to this cloud and reads coordinates through it, so the cloud must
// outlive the tree and stay at the same address.
struct CCloud
{
    std::vector<Vector> aPoints;
    size_t kdtree_get_point_count() const { return aPoints.size(); }
    float kdtree_get_pt(size_t i, size_t iDim) const { return aPoints[i][(int)iDim]; }
    // False makes nanoflann work out the bounding box from the points itself.
    template <class BBox> bool kdtree_get_bbox(BBox&) const { return false; }
};

typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, CCloud>, CCloud, 3> TTree;

// The plugin's rule for nanoflann: the one point strictly nearer than the radius, the first found on a tie.
class CNearestWithin
{
public:
    typedef float DistanceType;
    typedef size_t IndexType;
    typedef size_t CountType;

    // Starting at the squared radius, 65536, makes the strict test in addPoint refuse a point
    // exactly 256 units away.
    explicit CNearestWithin(float fRadiusSqr) : m_fBest(fRadiusSqr), m_iIndex(-1) {}
    size_t size() const { return m_iIndex < 0 ? 0 : 1; }
    bool full() const { return true; }
    bool addPoint(float fDist, size_t iIndex)
    {
        if (fDist < m_fBest)
        {
            m_fBest = fDist;
            m_iIndex = (int)iIndex;
        }
        // False would end the tree search here, before nearer points were seen.
        return true;
    }
    // The search skips branches farther than this bound, which shrinks with each accepted point.
    float worstDist() const { return m_fBest; }
    int Index() const { return m_iIndex; }

private:
    float m_fBest;
    int m_iIndex;
};

// Returns -1 when no point is inside the radius; on a tie the lowest index stays.
int BruteNearest(const std::vector<Vector>& aPoints, const Vector& v)
{
    float fBest = fRadius * fRadius;
    int iBest = -1;
    for (size_t i = 0; i < aPoints.size(); ++i)
    {
        float d = v.DistToSqr(aPoints[i]);
        if (d < fBest)
        {
            fBest = d;
            iBest = (int)i;
        }
    }
    return iBest;
}

struct CInput
{
    CCloud cCloud;
    // Declared after the cloud it refers to, so it is destroyed first.
    std::unique_ptr<TTree> pTree;
    std::vector<Vector> aQueries;
};

// range(0): number of points; range(1): 0 scattered, 1 level-like (the waypoints of a map-like graph).
CInput* Prepare(benchmark::State& state)
{
    static long iBuilt = -1;
    static CInput cInput;
    const int n = (int)state.range(0);
    const bool bLevel = state.range(1) != 0;
    // Doubling n leaves the low bit for the kind: 5000 scattered gives 10000, 5000 level-like
    // 10001.
    const long iKey = n * 2 + (bLevel ? 1 : 0);
    if (iBuilt != iKey)
    {
        cInput.cCloud.aPoints = bLevel ? bench::MakeMapLike(n).aPoints : bench::MakeScattered(n, n > 5000 ? 8192.0f : 4096.0f);
        CWaypoints::Clear();
        for (const Vector& v : cInput.cCloud.aPoints)
            CWaypoints::Add(v);
        cInput.pTree.reset(new TTree(3, cInput.cCloud, nanoflann::KDTreeSingleIndexAdaptorParams(10)));
        cInput.pTree->buildIndex();
        cInput.aQueries = bench::MakeQueries(cInput.cCloud.aPoints, 4096, 200.0f);
        for (const Vector& v : cInput.aQueries)
        {
            int iOurs = CWaypoints::GetNearestWaypoint(v, nullptr, false, fRadius);
            int iBrute = BruteNearest(cInput.cCloud.aPoints, v);
            CNearestWithin cResult(fRadius * fRadius);
            float q[3] = {v.x, v.y, v.z};
            cInput.pTree->findNeighbors(cResult, q, nanoflann::SearchParams());
            // No answer becomes -1, which no squared distance can equal, so a miss matches only a
            // miss. Comparing distances instead of indices lets the lookups pick different points
            // on a tie.
            float dOurs = iOurs < 0 ? -1 : v.DistToSqr(cInput.cCloud.aPoints[iOurs]);
            float dBrute = iBrute < 0 ? -1 : v.DistToSqr(cInput.cCloud.aPoints[iBrute]);
            float dTree = cResult.Index() < 0 ? -1 : v.DistToSqr(cInput.cCloud.aPoints[cResult.Index()]);
            if (dOurs != dBrute || dOurs != dTree)
            {
                state.SkipWithError("nearest answers differ");
                return nullptr;
            }
        }
        iBuilt = iKey;
    }
    return &cInput;
}

void BM_NearestTarvex(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CWaypoints::GetNearestWaypoint(pIn->aQueries[i++ % pIn->aQueries.size()], nullptr, false, fRadius));
}

void BM_NearestNanoflann(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector& v = pIn->aQueries[i++ % pIn->aQueries.size()];
        // Each query needs a fresh result, since the bound left by the last one would hide farther
        // answers.
        CNearestWithin cResult(fRadius * fRadius);
        float q[3] = {v.x, v.y, v.z};
        pIn->pTree->findNeighbors(cResult, q, nanoflann::SearchParams());
        benchmark::DoNotOptimize(cResult.Index());
    }
}

void BM_NearestBruteForce(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BruteNearest(pIn->cCloud.aPoints, pIn->aQueries[i++ % pIn->aQueries.size()]));
}

// For each input, the three side by side: {points, 0 scattered / 1 level-like}.
#define NEAREST_INPUT(n, level)                                                                                \
    BENCHMARK(BM_NearestTarvex)->Args({n, level});                                                             \
    BENCHMARK(BM_NearestNanoflann)->Args({n, level});                                                          \
    BENCHMARK(BM_NearestBruteForce)->Args({n, level});
// The three benchmarks of one input are registered together, so in the default order they share
// one prepared set.
NEAREST_INPUT(500, 1)
NEAREST_INPUT(5000, 0)
NEAREST_INPUT(5000, 1)
NEAREST_INPUT(20000, 0)
NEAREST_INPUT(20000, 1)
} // namespace
