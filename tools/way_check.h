#pragma once
// Health of a waypoint graph, beyond what the loader refuses: bad positions, self and duplicate paths,
// waypoints without paths, one-way paths, and the parts that spawned bots can't reach or can't leave.
#include <string>
#include <vector>

#include "way_graph.h"

namespace sim
{
class CMap;
}

namespace waytool
{

struct CFinding
{
    bool bError; // false: worth a look, but bots can live with it (a one-way drop)
    std::string sText;
};

// Where bots come into the graph: with a map, the waypoint nearest to each spawn point's eye position;
// without one, the largest part of the graph in which every waypoint reaches every other (where bots
// spend their lives). Waypoints ascending.
std::vector<int> SpawnWaypoints(const CWayGraph& cGraph, const sim::CMap* pMap, std::vector<CFinding>* pFindings);

// Every finding, errors and warnings in the order of the checks. sFile is the file's name: a ".way" file
// whose name is not its stored map name is one the plugin refuses. pMap (may be null) bounds the positions
// and gives the spawn points.
std::vector<CFinding> CheckGraph(const CWayGraph& cGraph, const std::string& sFile, const sim::CMap* pMap);

// "3-5 9 12" for {3, 4, 5, 9, 12}.
std::string IdList(const std::vector<int>& aIds);

} // namespace waytool
