// The waypoint graph of a plugin's waypoint file, as much of it as a picture needs: where the waypoints
// are and which paths join them. Read on its own from the file (the sim never reaches into the plugin).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine_sdk.h"

namespace sim
{

struct CWaypointGraph
{
	std::vector<Vector> m_aWaypoints;
	std::vector<std::pair<int, int>> m_aPaths; // from, to
};

// False with the reason in sError when the file can't be read or is no waypoint file (magic "TvxW",
// version 1) or is cut short or broken.
bool ReadWaypointGraph(const std::string& sFile, CWaypointGraph& cGraph, std::string& sError);

} // namespace sim
