// Map description loaded from JSON: static geometry, spawn points and entity definitions.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_sdk.h"
#include "world/brushes.h"
#include "world/visibility.h"

namespace sim
{

// An axis-aligned box of world geometry with its content bits.
struct CWorldBox
{
	Vector m_vMins;
	Vector m_vMaxs;
	int m_iContents = CONTENTS_SOLID;
};

struct CSpawnPoint
{
	Vector m_vOrigin;
	QAngle m_aAngles;
	std::string m_sClassName = "info_player_deathmatch";
};

// The "spawnflags" bit of a button that a player's touch presses (as the game names it); without it a
// player presses it with use.
const int kButtonTouchActivates = 256;

// An entity placed by the map; its key values are kept as text.
struct CEntityDef
{
	std::string m_sClassName;
	Vector m_vOrigin;
	QAngle m_aAngles;
	Vector m_vMins; // collision box relative to the origin
	Vector m_vMaxs;
	std::string m_sModel;
	std::map<std::string, std::string> m_aKeyValues;
	float m_fRespawnTime = -1.0f; // -1: the game rules' default for the class
	int m_iContents = -1;         // -1: default for the class
	// A trigger's brushes in its model's space (offset by its origin): the volume the game tests a player
	// against. Null: its box.
	std::shared_ptr<const CBrushWorld> m_pShape;
};

// Visibility cluster: a box and the clusters it sees (itself always).
struct CCluster
{
	Vector m_vMins;
	Vector m_vMaxs;
	std::vector<int> m_aSees;
};

class CMap
{
public:
	std::string m_sName;
	std::string m_sFile;
	std::vector<CWorldBox> m_aBoxes;   // solids, windows, grates, water, ladders (by their content bits)
	std::vector<CSpawnPoint> m_aSpawns;
	std::vector<CEntityDef> m_aEntities;
	std::vector<CCluster> m_aClusters; // empty: one cluster that sees everything (unless m_cVis has a tree)
	CVisibility m_cVis;                // a BSP file's clusters, used before m_aClusters when it has them
	CBrushWorld m_cWorld;              // what traces collide with: the boxes above, or a BSP file's brushes
	std::string m_sNotes;              // what loading left out, for the console

	// Reads the file; on failure returns false with a message in sError and leaves the map empty.
	bool LoadFile(const std::string& sPath, std::string& sError);
	// Same from JSON text (sName used when the JSON has no name).
	bool LoadText(const std::string& sText, const std::string& sName, std::string& sError);
	// World bounds of all brushes (none: +-4096).
	void Bounds(Vector& vMins, Vector& vMaxs) const;
};

} // namespace sim
