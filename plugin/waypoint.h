#pragma once
// The waypoint graph of the current map: waypoints joined by directed paths, the area table and the
// bucket grid that files every waypoint under the cell of its position.
#include <cstdio>

#include "engine_sdk.h"
#include "kest/bitset.h"
#include "kest/graph.h"
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

class CClient;
class CPlayer;

// Index into the area table; 0 is "default".
typedef unsigned char TAreaId;
// GetAreaId's "not found"; never a valid area.
const TAreaId iInvalidAreaId = 255;

// Waypoints sit at a standing player's eye level.
class CWaypoint
{
public:
    Vector vOrigin;
    TWaypointFlags iFlags;
    int iArgument; // packed parameters of the types, see the accessors below
    TAreaId iAreaId;

    CWaypoint() : vOrigin(), iFlags(FWaypointNone), iArgument(0), iAreaId(0) {}
    CWaypoint(const Vector& vOrigin, TWaypointFlags iFlags = FWaypointNone, int iArgument = 0, TAreaId iAreaId = 0)
        : vOrigin(vOrigin), iFlags(iFlags), iArgument(iArgument), iAreaId(iAreaId)
    {
    }

    // For ids the program keeps itself (a player's current waypoint): id != -1.
    static bool IsValid(int id) { return id != -1; }

    // Editor colour of a waypoint with these types (the first matching type decides).
    static void GetColor(TWaypointFlags iFlags, unsigned char& r, unsigned char& g, unsigned char& b);
    // Draws one waypoint (a valid id) the ways iDrawFlags asks for, for fDuration seconds.
    static void Draw(int id, TWaypointDrawFlags iDrawFlags, float fDuration);
};

class CWaypointPath
{
public:
    float fLength; // distance between the two waypoints, the cost of the path; not stored in the file
    TPathFlags iFlags;
    // Crouch, jump, break: low byte action time, high byte action duration (deciseconds). Door: door number.
    unsigned short iArgument;

    CWaypointPath() : fLength(0.0f), iFlags(FPathNone), iArgument(0) {}
    CWaypointPath(float fLength, TPathFlags iFlags = FPathNone, unsigned short iArgument = 0)
        : fLength(fLength), iFlags(iFlags), iArgument(iArgument)
    {
    }

    // Editor colour of a path with these types (the first matching type decides).
    static void GetColor(TPathFlags iFlags, unsigned char& r, unsigned char& g, unsigned char& b);
};

typedef kest::graph<CWaypoint, CWaypointPath, kest::vector> TWaypointGraph;
typedef TWaypointGraph::node_t TWaypointNode;
typedef TWaypointGraph::arc_t TWaypointArc;

//------------------------------------------------------------------------------------------------------
// Waypoint argument fields. Bit 0 is the least significant bit; fields overlap, the waypoint's types say
// which ones mean something. Setters replace only their own bits.
//   0-8 first yaw, 9-15 first pitch (signed)      16-24 second yaw, 25-31 second pitch (signed)
//   0-6 ammo amount, 7 ammo is secondary          16-23 armor amount or button index
//   8-11 weapon index, 12-15 weapon subindex      24-31 health amount
// Angles come back as (pitch, yaw, 0), sign-extended: yaw -256..255, pitch -64..63.

void GetFirstAngle(int iArgument, QAngle& aAngle);
void SetFirstAngle(int& iArgument, int iPitch, int iYaw);
void GetSecondAngle(int iArgument, QAngle& aAngle);
void SetSecondAngle(int& iArgument, int iPitch, int iYaw);
void GetWeapon(int iArgument, int& iIndex, int& iSubIndex); // 0..15 each
void SetWeapon(int& iArgument, int iIndex, int iSubIndex);
int GetAmmo(int iArgument, bool& bSecondary); // amount 0..127
void SetAmmo(int& iArgument, int iAmount, bool bSecondary);
int GetArmor(int iArgument); // 0..255
void SetArmor(int& iArgument, int iArmor);
int GetHealth(int iArgument); // 0..255
void SetHealth(int& iArgument, int iHealth);
int GetButton(int iArgument); // 0..255
void SetButton(int& iArgument, int iButton);

//------------------------------------------------------------------------------------------------------
// The waypoint graph of the current map. Waypoint ids are dense (0 .. Size()-1, -1 for none) and shift
// down by one when a waypoint below them is removed.
class CWaypoints
{
public:
    // Grid: iGridCells cells per axis, each a cube of iGridCellSize units, spanning -16384 .. +16384.
    static const int iGridCells = 128;
    static const int iGridCellSize = 256;
    static const int iGridHalfSpan = 16384;
    // Waypoint file: folder under the plugin folder, extension, magic and version.
    static const char* const szFolder;
    static const char* const szExtension;
    static const int iFileVersion = 1;
    // Header flag: area ids and area names are present.
    static const int FFileHasAreas = 2;
    // Most areas the table can hold ("default" included); id 255 is "not found".
    static const int iMaxAreas = 255;

    // Told first when a waypoint is about to be removed, so that ids kept elsewhere (the item registry's
    // nearest waypoints) are moved off it and renumbered. Null: nobody to tell.
    typedef void (*TWaypointRemovedHook)(int id);
    static TWaypointRemovedHook pWaypointRemovedHook;

    static int Size() { return m_cGraph.size(); }
    static bool IsValid(int id) { return m_cGraph.is_valid(id); }
    // The id must be valid.
    static CWaypoint& Get(int id) { return m_cGraph[id].vertex; }
    // Where the feet of a player standing at the waypoint are (its position is his eye). The id must be valid.
    static Vector Feet(int id);
    static TWaypointGraph& GetGraph() { return m_cGraph; }
    // Outgoing arcs of a waypoint, in creation order.
    static TWaypointGraph::arcs_t& GetPaths(int id) { return m_cGraph[id].neighbours; }

    // Appends a waypoint without paths and files it in the grid; returns its id (the previous Size()).
    static int Add(const Vector& vOrigin, TWaypointFlags iFlags = FWaypointNone, int iArgument = 0, TAreaId iAreaId = 0);
    // Removes a waypoint: the hook is told, the grid renumbered, the node and every path into it erased.
    static void Remove(int id);
    // Gives a waypoint a new position (and grid cell). Path lengths keep their values.
    static void Move(int id, const Vector& vOrigin);
    // Empties the graph and the grid; the area table keeps "default" alone. The editor's undo history is
    // forgotten with them.
    static void Clear();
    // Files every waypoint in the grid anew, in id order: after the graph was rewritten as a whole.
    static void RebuildGrid();

    // False (nothing changed) if an id is -1, iFrom == iTo or the path exists. fLength 0: the distance.
    static bool CreatePath(int iFrom, int iTo, float fLength = 0.0f, TPathFlags iFlags = FPathNone);
    // False if an id is -1, iFrom == iTo or there is no such path.
    static bool RemovePath(int iFrom, int iTo);
    static bool HasPath(int iFrom, int iTo);
    // The path record (flags and argument may be changed through it), null if none.
    static CWaypointPath* GetPath(int iFrom, int iTo);

    // Nearest waypoint to vPosition within fMaxDistance (strictly closer), among the 27 grid cells around
    // it (complete for distances up to 256). Skips ids set in pSkip (may be null), waypoints without any
    // of iFlags (when iFlags != 0) and, with bNeedVisible, waypoints not visible from vPosition. Among
    // equally near ones the first visited wins. -1 if none.
    static int GetNearestWaypoint(const Vector& vPosition, const kest::base_bitset* pSkip = nullptr,
                                  bool bNeedVisible = true, float fMaxDistance = 256.0f,
                                  TWaypointFlags iFlags = FWaypointNone);

    // Calls fn(id) for every waypoint filed in the 27 grid cells around vPosition, in visiting order.
    template <typename Fn> static void ForEachNear(const Vector& vPosition, Fn fn);

    //--------------------------------------------------------------------------------------------------
    // Areas.

    // Index of the first area named sName, iInvalidAreaId if none.
    static TAreaId GetAreaId(const kest::string& sName);
    // Appends a copy of the name; iInvalidAreaId (nothing added) when the table is full or the name is
    // empty or longer than a waypoint file can hold.
    static TAreaId AddAreaName(const kest::string& sName);
    // The area's name (refers into the table: valid until the table changes); empty for a bad id.
    static kest::string GetAreaName(TAreaId iAreaId);
    // The table itself, for listing, renaming and erasing areas. Entry 0 must stay "default".
    static kest::vector<kest::string>& GetAreas() { return m_cAreas; }

    //--------------------------------------------------------------------------------------------------
    // Waypoint file of the current map (plugin folder/waypoints/<map>.way).

    // Writes the graph of the current map. False when the file could not be written; the old file is
    // then kept.
    static bool Save();
    // Clears the graph and reads the current map's file. False (graph left empty) when the file is
    // missing or rejected.
    static bool Load();
    // The same on a given file, for a given map name.
    static bool Save(const char* szFileName, const char* szMapName);
    static bool Load(const char* szFileName, const char* szMapName);
    // The map name stored in a waypoint file's header, cut at its first zero byte and at 64 characters,
    // into szMapName (iSize > 0 bytes). False (szMapName empty) when the file can't be read that far or
    // isn't a waypoint file; the file is only read, never judged further: Load does that.
    static bool ReadFileMapName(const char* szFileName, char* szMapName, int iSize);

    //--------------------------------------------------------------------------------------------------
    // Editing and drawing (waypoint_editor.cpp).

    // Length of one step of automatic creation: new waypoints are laid this far apart.
    static const int iAutoCreateDistance = 256;
    // How long one drawing stays: a little more than the one-second interval between drawings.
    static constexpr float fDrawDuration = 1.0f + 2.0f / 60.0f;

    // Creates the paths 1 -> 2 and 2 -> 1 that the terrain allows (valid ids), with "jump" or "damage" from
    // the reachability test and "crouch" when bIsCrouched. Existing paths stay as they are. The result is
    // that of the path 2 -> 1 (false when waypoint 1 can't be reached from 2).
    static bool CreatePathsWithAutoFlags(int iWaypoint1, int iWaypoint2, bool bIsCrouched);
    // CreatePathsWithAutoFlags between waypoint id and every other waypoint of the 27 grid cells around it.
    static void CreateAutoPaths(int id, bool bIsCrouched);
    // The player is alive and its collision box is lower than a standing player.
    static bool IsPlayerCrouched(const CPlayer* pPlayer);
    // Automatic creation for a client that walked away from every waypoint (its current waypoint is now
    // -1; iLastWaypoint is the current waypoint before this frame's update). Does nothing unless the
    // client has automatic creation on and is alive. Returns the new waypoint, -1 when none was made.
    static int AutoCreateWaypoint(CClient* pClient, int iLastWaypoint);
    // Once per second (one shared clock for all clients): the waypoints around the client that are in its
    // potentially visible set, the paths of its current waypoint with "Current", and "Destination", as its
    // draw flags ask. A client that draws nothing leaves the clock alone.
    static void Draw(CClient* pClient);
    // Draws the outgoing paths of a valid waypoint (iPathDrawFlags not FPathDrawNone).
    static void DrawWaypointPaths(int id, TPathDrawFlags iPathDrawFlags);
    // Plugin time of the next drawing.
    static float GetNextDrawTime() { return m_fNextDrawTime; }

    //--------------------------------------------------------------------------------------------------
    // Grid.

    // Cell coordinate (0 .. 127) of one position component; outside positions go to the border cell,
    // NaN to the centre cell.
    static int CellCoord(float x);
    // The ids filed in a cell (coordinates 0 .. 127 each).
    static const kest::vector<int>& GetCell(int x, int y, int z)
    {
        const CGridBlock* pBlock = m_apBlocks[BlockIndex(x, y, z)];
        return pBlock ? pBlock->aCells[CellIndex(x, y, z)] : m_cNoIds;
    }
    // Bytes the grid holds now (its blocks and the ids in their cells).
    static long GridMemory();

protected:
    // The grid is stored in blocks of iBlockCells^3 cells, made when a waypoint is first filed in them
    // and freed when the graph is cleared: a map uses a few of them, not the 128^3 cells of the world.
    static const int iBlockCells = 4;
    static const int iGridBlocks = iGridCells / iBlockCells;
    struct CGridBlock
    {
        kest::vector<int> aCells[iBlockCells * iBlockCells * iBlockCells];
    };
    // Cell coordinates are 0 .. 127.
    static int BlockIndex(int x, int y, int z)
    {
        const unsigned b = iBlockCells, n = iGridBlocks;
        return (int)((((unsigned)x / b) * n + (unsigned)y / b) * n + (unsigned)z / b);
    }
    static int CellIndex(int x, int y, int z)
    {
        const unsigned b = iBlockCells;
        return (int)((((unsigned)x % b) * b + (unsigned)y % b) * b + (unsigned)z % b);
    }
    // The cell for filing an id, its block made if needed.
    static kest::vector<int>& Bucket(int x, int y, int z);
    static kest::vector<int>& BucketOf(const Vector& v) { return Bucket(CellCoord(v.x), CellCoord(v.y), CellCoord(v.z)); }
    // Files id under the cell of vOrigin.
    static void AddLocation(int id, const Vector& vOrigin);
    // Renumbers every grid entry above id and takes id out of its cell.
    static void RemoveLocation(int id);
    static void ClearLocations();
    static void ResetAreas();
    static bool LoadFile(FILE* pFile, long iFileSize, const char* szMapName);

    static TWaypointGraph m_cGraph;
    static kest::vector<kest::string> m_cAreas;
    static float m_fNextDrawTime;
    static CGridBlock* m_apBlocks[iGridBlocks * iGridBlocks * iGridBlocks];
    static kest::vector<int> m_cUsedBlocks; // indices of the blocks made, in the order they were made
    static const kest::vector<int> m_cNoIds;
};

template <typename Fn> void CWaypoints::ForEachNear(const Vector& vPosition, Fn fn)
{
    int cx = CellCoord(vPosition.x), cy = CellCoord(vPosition.y), cz = CellCoord(vPosition.z);
    int x0 = cx > 0 ? cx - 1 : 0, x1 = cx < iGridCells - 1 ? cx + 1 : iGridCells - 1;
    int y0 = cy > 0 ? cy - 1 : 0, y1 = cy < iGridCells - 1 ? cy + 1 : iGridCells - 1;
    int z0 = cz > 0 ? cz - 1 : 0, z1 = cz < iGridCells - 1 ? cz + 1 : iGridCells - 1;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
            {
                const kest::vector<int>& cell = GetCell(x, y, z);
                for (int i = 0; i < cell.size(); ++i)
                    fn(cell[i]);
            }
}
