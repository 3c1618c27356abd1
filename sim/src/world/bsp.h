// Compiled map files: Quake 3 "IBSP" version 46 and Source "VBSP" versions 19 to 21, plain or inside a
// pk3 (zip) archive.
#pragma once

#include <string>

#include "world/map.h"

namespace sim
{

// True when the bytes start with a BSP file's identifier (whatever its version).
bool LooksLikeBsp(const std::string& sData);

// Fills the map from a BSP file's bytes. A file of another kind or version, cut short, or with a lump
// outside the file is refused with a message in sError; the map is then left empty.
bool LoadBsp(const std::string& sData, const std::string& sName, CMap& map, std::string& sError);

// Reads one member of a zip archive ("maps/NAME.bsp" in a pk3).
bool ReadArchiveMember(const std::string& sArchive, const std::string& sMember, std::string& sData,
                       std::string& sError);

} // namespace sim
