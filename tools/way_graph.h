#pragma once
// A waypoint file as the tool works on it: a copy of the plugin's graph taken right after the plugin's own
// loader read the file, and written back through the plugin's own writer.
#include <string>
#include <vector>

#include "waypoint.h"

namespace waytool
{

struct CWayPath
{
    int iTo = 0;
    TPathFlags iFlags = FPathNone;
    unsigned short iArgument = 0;
};

struct CWayNode
{
    Vector vOrigin;
    TWaypointFlags iFlags = FWaypointNone;
    int iArgument = 0;
    TAreaId iAreaId = 0;
    std::vector<CWayPath> aPaths; // outgoing, in file order
};

struct CWayGraph
{
    std::string sMapName;
    std::vector<CWayNode> aNodes;
    std::vector<std::string> aAreas{"default"}; // index = area id

    int PathCount() const;
    // Area name of an id, "<area N>" for an id the table lacks.
    std::string AreaName(TAreaId iAreaId) const;
};

// Reads sFile with the plugin's loader, for the map name stored in the file (the file name without ".way"
// when the header can't be read). False with the loader's own lines in sError when it refuses the file.
bool ReadWaypoints(const std::string& sFile, CWayGraph& cGraph, std::string& sError);
// Writes the graph with the plugin's writer (replacing sFile only when everything was written). False with
// the reason in sError; a graph the file format can't hold (an unknown area id, a bad area name, too many
// areas, a path target out of range) is refused before anything is written.
bool WriteWaypoints(const std::string& sFile, const CWayGraph& cGraph, std::string& sError);
// "dm_arena" for "some/folder/dm_arena.way".
std::string MapNameOfFile(const std::string& sFile);

} // namespace waytool
