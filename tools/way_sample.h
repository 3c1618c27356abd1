#pragma once
// A fixed-seed sample of a graph's paths for path-test bots to walk: the paths between waypoints of the
// largest part in which every waypoint reaches every other, every path type represented.
#include <string>
#include <vector>

#include "way_graph.h"

namespace waytool
{

struct CSampledPath
{
    int iFrom = 0;
    int iTo = 0;
    TPathFlags iFlags = FPathNone;
};

// Up to iCount paths, no path twice. The paths are taken in one shuffled order (the seed's): first, for each
// path type in bit order, up to a tenth of iCount (at least one) of the paths carrying it, then the rest of
// the order until iCount. Self paths and demo paths are left out.
std::vector<CSampledPath> SamplePaths(const CWayGraph& cGraph, int iCount, unsigned int iSeed);

// One line per path: "FROM TO FLAGS X1 Y1 Z1 X2 Y2 Z2", FLAGS as the path type names joined by '+'
// ("none" for none), the positions of the two waypoints.
std::string SampleText(const CWayGraph& cGraph, const std::vector<CSampledPath>& aPaths);

} // namespace waytool
