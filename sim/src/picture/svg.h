// Top-down SVG picture of a match: the map's boxes, items, everything the plugin drew, optionally the
// waypoint graph, every player's trail fading with age, a mark at every death with a line from its killer,
// the final positions, and beside the map the legend with the score table and the last kills.
#pragma once

#include <string>

namespace sim
{

class CServer;

struct CPictureOptions
{
	std::string m_sWaypointFile; // a plugin waypoint file drawn under the trails; empty: none
};

// Writes the picture; false (console message) when the file cannot be written or the waypoint file
// cannot be read (the picture is then written without the graph).
bool WriteSvg(CServer& server, const std::string& sPath, const CPictureOptions& cOptions = CPictureOptions());

} // namespace sim
