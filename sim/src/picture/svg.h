// Top-down SVG picture of a running server: solids shaded by height, water, ladders, items,
// everything drawn through the debug overlay and beams, and every player's trail.
#pragma once

#include <string>

namespace sim
{

class CServer;

// Writes the picture; false (console message) when the file cannot be written.
bool WriteSvg(CServer& server, const std::string& sPath);

} // namespace sim
