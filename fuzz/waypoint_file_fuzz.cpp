// Waypoint files: any bytes load without harm, and a file that loads saves and loads back to the same
// graph, and saving that again writes the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "waypoint.h"

namespace
{
const char* const szMap = "dm_arena";

void Append(std::string& s, const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }

// The loaded graph as bytes: every waypoint, its paths in order and the area names.
std::string Dump()
{
    std::string s;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        const CWaypoint& w = CWaypoints::Get(i);
        // Takes x and the two floats after it in memory, so it relies on the three coordinates
        // lying next to each other.
        Append(s, &w.vOrigin.x, sizeof(float) * 3);
        Append(s, &w.iFlags, sizeof(w.iFlags));
        Append(s, &w.iAreaId, sizeof(w.iAreaId));
        Append(s, &w.iArgument, sizeof(w.iArgument));
        const TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(i);
        int iCount = aPaths.size();
        // The count goes before the arcs, so an arc that moved from one waypoint to the next can't
        // give the same bytes.
        Append(s, &iCount, sizeof(iCount));
        for (int a = 0; a < aPaths.size(); ++a)
        {
            Append(s, &aPaths[a].target, sizeof(aPaths[a].target));
            Append(s, &aPaths[a].edge.iFlags, sizeof(aPaths[a].edge.iFlags));
            Append(s, &aPaths[a].edge.iArgument, sizeof(aPaths[a].edge.iArgument));
            Append(s, &aPaths[a].edge.fLength, sizeof(aPaths[a].edge.fLength));
        }
    }
    for (int i = 0; i < CWaypoints::GetAreas().size(); ++i)
    {
        const kest::string& sName = CWaypoints::GetAreas()[i];
        // The terminator goes in too, so the names "ab", "c" and "a", "bc" give different dumps.
        Append(s, sName.c_str(), (size_t)sName.size() + 1);
    }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    fuzz::QuietLog();
    static const std::string sInput = fuzz::PathOf("input.way");
    static const std::string sSaved = fuzz::PathOf("saved.way");
    fuzz::WriteFile(sInput, pData, iSize);
    if (!CWaypoints::Load(sInput.c_str(), szMap))
    {
        // The graph is reached through static calls and outlives this one, so a refused load must
        // not leave part of a graph in it.
        if (CWaypoints::Size() != 0)
            fuzz::Fail("a refused file left waypoints behind");
        return 0;
    }
    // Taken now because the second Load replaces the graph it describes.
    const std::string sLoaded = Dump();
    if (!CWaypoints::Save(sSaved.c_str(), szMap))
        fuzz::Fail("a loaded graph does not save");
    // Read before the second Save, which writes to the same path.
    const std::string sBytes = fuzz::ReadFile(sSaved);
    if (!CWaypoints::Load(sSaved.c_str(), szMap))
        fuzz::Fail("a saved file does not load");
    if (Dump() != sLoaded)
        fuzz::Fail("the saved file loads to another graph");
    if (!CWaypoints::Save(sSaved.c_str(), szMap) || fuzz::ReadFile(sSaved) != sBytes)
        fuzz::Fail("saving the graph again writes other bytes");
    CWaypoints::Clear();
    return 0;
}
