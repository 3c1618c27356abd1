#pragma once
// Inputs the benchmarks make for themselves: map-like waypoint graphs (a jittered lattice over a rolling
// floor with cells left out, two-way paths to the neighbours, some diagonals and some one-way paths) and
// point sets, all from fixed seeds.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "waypoint.h"

namespace bench
{
class CRandom
{
public:
    explicit CRandom(unsigned iSeed) : m_iSeed(iSeed) {}
    unsigned Next()
    {
        m_iSeed = m_iSeed * 1664525u + 1013904223u;
        return m_iSeed >> 8;
    }
    // Uniform in [0, f).
    float Float(float f) { return (float)(Next() % 1000000) * (f / 1000000.0f); }

private:
    unsigned m_iSeed;
};

struct CMapArc
{
    int iFrom, iTo;
};

struct CMapLike
{
    std::vector<Vector> aPoints;
    std::vector<CMapArc> aArcs;
};

// About n waypoints 150 units apart on a rolling floor; one cell in eight left out; paths both ways to
// the four neighbours, a diagonal in three cells, one path in ten one way.
inline CMapLike MakeMapLike(int n, unsigned iSeed = 1)
{
    CRandom r(iSeed);
    const float fStep = 150.0f;
    int w = (int)std::ceil(std::sqrt(n / 0.875));
    CMapLike m;
    std::vector<int> aIndex((size_t)w * w, -1);
    const float fOrigin = -0.5f * w * fStep;
    for (int y = 0; y < w && (int)m.aPoints.size() < n; ++y)
        for (int x = 0; x < w && (int)m.aPoints.size() < n; ++x)
        {
            if (r.Next() % 8 == 0)
                continue;
            float fx = fOrigin + x * fStep + r.Float(60.0f) - 30.0f;
            float fy = fOrigin + y * fStep + r.Float(60.0f) - 30.0f;
            float fz = 64.0f + 200.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f);
            aIndex[(size_t)y * w + x] = (int)m.aPoints.size();
            m.aPoints.push_back(Vector(fx, fy, fz));
        }
    const int aDx[] = {1, 0, 1, -1}, aDy[] = {0, 1, 1, 1};
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
            {
                int nx = x + aDx[k], ny = y + aDy[k];
                if (nx < 0 || nx >= w || ny >= w)
                    continue;
                int a = aIndex[(size_t)y * w + x], b = aIndex[(size_t)ny * w + nx];
                if (a < 0 || b < 0 || (k >= 2 && r.Next() % 3 != 0))
                    continue;
                unsigned iWay = r.Next() % 20;
                if (iWay != 0)
                    m.aArcs.push_back({a, b});
                if (iWay != 1)
                    m.aArcs.push_back({b, a});
            }
    return m;
}

// Fills the plugin's waypoint graph with the map.
inline void LoadIntoWaypoints(const CMapLike& m)
{
    CWaypoints::Clear();
    for (const Vector& v : m.aPoints)
        CWaypoints::Add(v);
    for (const CMapArc& a : m.aArcs)
        CWaypoints::CreatePath(a.iFrom, a.iTo);
}

// A lattice of iWidth x iHeight waypoints 200 units apart in the plugin's waypoint graph, joined both ways to
// their four neighbours.
inline void LoadLattice(int iWidth, int iHeight)
{
    CWaypoints::Clear();
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            CWaypoints::Add(Vector(x * 200.0f - 10000.0f, y * 200.0f - 5000.0f, 0));
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            int i = y * iWidth + x;
            if (x + 1 < iWidth)
            {
                CWaypoints::CreatePath(i, i + 1);
                CWaypoints::CreatePath(i + 1, i);
            }
            if (y + 1 < iHeight)
            {
                CWaypoints::CreatePath(i, i + iWidth);
                CWaypoints::CreatePath(i + iWidth, i);
            }
        }
}

// n points scattered over a block of side fSide (a fifth of that high).
inline std::vector<Vector> MakeScattered(int n, float fSide, unsigned iSeed = 3)
{
    CRandom r(iSeed);
    std::vector<Vector> a;
    for (int i = 0; i < n; ++i)
        a.push_back(Vector(r.Float(fSide) - fSide / 2, r.Float(fSide) - fSide / 2, r.Float(fSide / 5)));
    return a;
}

// Positions where a player could stand: next to the given points, up to fSpread away on each axis.
inline std::vector<Vector> MakeQueries(const std::vector<Vector>& aNear, int n, float fSpread, unsigned iSeed = 5)
{
    CRandom r(iSeed);
    std::vector<Vector> a;
    for (int i = 0; i < n; ++i)
    {
        const Vector& v = aNear[r.Next() % aNear.size()];
        a.push_back(Vector(v.x + r.Float(2 * fSpread) - fSpread, v.y + r.Float(2 * fSpread) - fSpread,
                           v.z + r.Float(fSpread) - fSpread / 2));
    }
    return a;
}

// A temporary folder removed with all it holds at the end.
class CTempFolder
{
public:
    CTempFolder()
    {
        char szTemplate[] = "/tmp/tarvex_benchXXXXXX";
        const char* sz = mkdtemp(szTemplate);
        m_sDir = sz ? sz : "";
    }
    ~CTempFolder()
    {
        std::error_code ec;
        if (!m_sDir.empty())
            std::filesystem::remove_all(m_sDir, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    std::string File(const std::string& sName) const { return m_sDir + "/" + sName; }

private:
    std::string m_sDir;
};
} // namespace bench
