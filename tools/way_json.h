#pragma once
// The JSON form of a waypoint file, for review and diffs. It holds everything the file holds, so that
// file -> JSON -> file gives the same graph (and the same bytes for a file the plugin wrote):
//   {"map": "dm_arena", "areas": ["default", ...],
//    "waypoints": [{"id": 0, "origin": [x, y, z], "flags": ["health"], "argument": 0, "area": "default",
//                   "paths": [{"to": 1, "flags": ["jump"], "argument": 0}, ...]}, ...]}
// Flags are the type names; bits without a name are given as one number in the list. Coordinates are
// the shortest decimals that read back as the same float; "nan", "inf" and "-inf" stand for those values.
#include <string>

#include "way_graph.h"

namespace waytool
{

std::string GraphToJson(const CWayGraph& cGraph);
// False with the reason (naming the waypoint or path) in sError when the text is no such JSON form.
bool GraphFromJson(const std::string& sText, CWayGraph& cGraph, std::string& sError);

// The shortest decimal text that reads back as exactly f ("nan", "inf", "-inf" for those).
std::string FloatText(float f);

} // namespace waytool
