#pragma once
// Support of the waypoint tool's tests: a temporary folder, small graphs to plant defects in, files
// written with the plugin's writer, and the tool run in-process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/test_support.h"

#include "way_graph.h"
#include "way_tool.h"

namespace waytest
{

// A square of four waypoints 200 units apart at eye height, joined both ways along its sides:
//   3 -- 2
//   |    |
//   0 -- 1
inline waytool::CWayGraph Square(const std::string& sMap = "dm_square")
{
    waytool::CWayGraph g;
    g.sMapName = sMap;
    const float aXY[4][2] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    for (const auto& xy : aXY)
    {
        waytool::CWayNode w;
        w.vOrigin = Vector(xy[0], xy[1], 64);
        g.aNodes.push_back(w);
    }
    for (int i = 0; i < 4; ++i)
    {
        g.aNodes[i].aPaths.push_back({(i + 1) % 4, FPathNone, 0});
        g.aNodes[i].aPaths.push_back({(i + 3) % 4, FPathNone, 0});
    }
    return g;
}

// Adds a waypoint at (x, y, 64) and returns its id.
inline int AddWaypoint(waytool::CWayGraph& g, float x, float y)
{
    waytool::CWayNode w;
    w.vOrigin = Vector(x, y, 64);
    g.aNodes.push_back(w);
    return (int)g.aNodes.size() - 1;
}

inline void Link(waytool::CWayGraph& g, int a, int b, bool bBothWays = true)
{
    g.aNodes[a].aPaths.push_back({b, FPathNone, 0});
    if (bBothWays)
        g.aNodes[b].aPaths.push_back({a, FPathNone, 0});
}

inline std::string ReadBytes(const std::string& sFile)
{
    std::ifstream in(sFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& sFile, const std::string& sBytes)
{
    std::ofstream out(sFile, std::ios::binary);
    out << sBytes;
}

inline std::string ShippedArena() { return std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way"; }
inline std::string ArenaMap() { return std::string(TARVEX_SOURCE_DIR) + "/sim/maps/dm_arena.json"; }

// One run of the tool.
struct CRun
{
    int iExit = -1;
    std::string sOut, sErr;
};

class WayToolTest : public ::testing::Test
{
protected:
    WayToolTest() : m_cFolder("waytool") {}
    void SetUp() override { ASSERT_TRUE(m_cFolder.Created()); }
    void TearDown() override { CWaypoints::Clear(); }

    std::string Path(const std::string& sName) const { return m_cFolder.Path() + "/" + sName; }

    // Writes g as <folder>/<name> with the plugin's writer.
    std::string Write(const waytool::CWayGraph& g, const std::string& sName)
    {
        std::string sFile = Path(sName), sError;
        EXPECT_TRUE(waytool::WriteWaypoints(sFile, g, sError)) << sError;
        return sFile;
    }

    static CRun Run(const std::vector<std::string>& aArgs)
    {
        std::ostringstream out, err;
        CRun r;
        r.iExit = waytool::RunWayTool(aArgs, out, err);
        r.sOut = out.str();
        r.sErr = err.str();
        return r;
    }

    CTempFolder m_cFolder;
};

} // namespace waytest
