#pragma once
// Top-down SVG of a waypoint graph: paths and waypoints in the colours the in-game drawing uses, ids,
// area names, a legend of the colours, and the map's boxes under it all when a map is given.
#include <ostream>

#include "way_graph.h"

namespace sim
{
class CMap;
}

namespace waytool
{

// pMap may be null. Positions that are not finite or lie outside the map's range are left out.
void RenderGraph(const CWayGraph& cGraph, const sim::CMap* pMap, std::ostream& out);

} // namespace waytool
