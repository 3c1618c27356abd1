#pragma once
// The item registry of the running map: the configured entity classes per entity type, and the map's
// entities of those classes (health, armor, weapons, ammunition, buttons, doors and physics objects)
// with their position, pick-up radius and nearest waypoint. Button waypoints and door paths are marked in
// the waypoint graph when their entities are entered. Entities the game creates while the map runs are
// entered one frame after their allocation; a freed entity leaves its entry empty for reuse.
//
// Bots and tasks refer to an item by (entity type, index in that type's list).
#include "engine_sdk.h"
#include "kest/bitset.h"
#include "kest/memory.h"
#include "kest/string.h"
#include "kest/utility.h"
#include "kest/vector.h"

#include "types.h"

class CClient;

// A configured class of map entities, e.g. "item_healthkit" of type health.
class CEntityClass
{
public:
    CEntityClass() : szEngineName(nullptr), iFlags(0), iArgument(0), fPickupDistanceSqr(0.0f) {}
    // The name is copied; flags and argument keep their low 16 bits.
    CEntityClass(const kest::string& sName, TEntityFlags iEntityFlags, int iEntityArgument)
        : sClassName(sName.duplicate()), szEngineName(nullptr), iFlags((unsigned)iEntityFlags & 0xFFFF),
          iArgument((unsigned)iEntityArgument & 0xFFFF), fPickupDistanceSqr(0.0f)
    {
    }

    TEntityFlags GetFlags() const { return (TEntityFlags)iFlags; }
    // Ammunition classes: the bullets one pick-up gives; 0 for other classes.
    int GetArgument() const { return (int)iArgument; }
    // Flags in the low 16 bits, argument in the high 16 bits.
    int GetFlagWord() const { return (int)(iFlags | (iArgument << 16)); }

    // The engine's class name of the entities.
    kest::string sClassName;
    // Class-name text of the first entity of this class met on the current map (the engine's text; only
    // ever compared, never read); null until then and after the map ends. Set: the map has such entities.
    const char* szEngineName;
    unsigned int iFlags : 16;
    unsigned int iArgument : 16;
    // Squared pick-up radius, computed from the first item of the class entered; 0 until then.
    float fPickupDistanceSqr;
};

// One tracked map entity.
class CEntity
{
public:
    CEntity()
        : pEdict(nullptr), iFlags(0), fPickupDistanceSqr(0.0f), iWaypoint(-1), vOrigin(), pItemClass(nullptr),
          iSecondWaypoint(0), fHiddenSince(-1.0f), iShownFrame(0), bShown(false), iPositionFrame(0), vPosition()
    {
    }

    TEntityFlags GetFlags() const { return (TEntityFlags)(iFlags & 0xFFFF); }
    bool HasFlags(TEntityFlags iEntityFlags) const { return (iFlags & iEntityFlags) == iEntityFlags; }
    int GetArgument() const { return (int)((unsigned)iFlags >> 16); }

    // No edict, or the engine reports the edict free.
    bool IsFreed() const;
    // Position now: the origin of the entity's collision box (vOrigin when it has none).
    Vector CurrentPosition() const;
    // Neither "not drawn" (effects bit 32) nor "attached to a player" (effects bit 1).
    bool IsOnMap() const;
    // Its "health" key value is not 0.
    bool IsBreakable() const;

    // Null after the entity was freed; the entry may then be reused.
    edict_t* pEdict;
    // The class's flag word, plus FEntityBox when it was entered hidden or attached.
    int iFlags;
    float fPickupDistanceSqr;
    // Nearest waypoint, -1 for none.
    int iWaypoint;
    // Position when entered.
    Vector vOrigin;
    CEntityClass* pItemClass;
    // Doors: the second waypoint, -1 for none; 0 for other types.
    int iSecondWaypoint;
    // Plugin time since which the item is known to be off the map (taken), -1 while it is known to be there.
    float fHiddenSince;
    // IsOnMap's and CurrentPosition's readings of the engine, kept for the frame they were made in
    // (CItems::GetFrame()).
    mutable unsigned iShownFrame;
    mutable bool bShown;
    mutable unsigned iPositionFrame;
    mutable Vector vPosition;
};

// An item a bot leaves alone until fRemoveTime (plugin time). Equal when type and index are.
class CPickedItem
{
public:
    CPickedItem() : iType(-1), iIndex(-1), fRemoveTime(0.0f) {}
    CPickedItem(TEntityType iEntityType, int iItemIndex, float fTime = 0.0f)
        : iType(iEntityType), iIndex(iItemIndex), fRemoveTime(fTime)
    {
    }
    bool operator==(const CPickedItem& o) const { return iType == o.iType && iIndex == o.iIndex; }
    bool operator!=(const CPickedItem& o) const { return !(*this == o); }

    TEntityType iType;
    int iIndex;
    float fRemoveTime;
};

class CItems
{
public:
    // Types held in item lists (health .. door) and the object list; type "other" keeps bare edicts.
    static const int iItemTypes = EEntityTypeObject + 1;

    static const int iPlayerRadius = 26;
    static const int iPickupMargin = 40;
    // Search radius of an item's nearest waypoint, and of the waypoint offered in warnings.
    static constexpr float fItemWaypointRadius = 100.0f;
    static constexpr float fWarningWaypointRadius = 256.0f;
    // Drawing every second, each drawing lasting a second.
    static constexpr float fDrawInterval = 1.0f;
    // Trace mask of the door test (solid, opaque, moveable).
    static const int iDoorTraceMask = 16513;

    //--------------------------------------------------------------------------------------------------
    // Map lifecycle (engine callbacks).

    // Scans the map's entities above the player slots; warnings for items without waypoints. Also
    // registers WaypointDeleted with the waypoint graph.
    static void MapLoaded();
    // Forgets the map's entities and the classes' engine names.
    static void MapUnloaded();
    // While the map is loaded, remembers an edict the engine just allocated (it is examined by Update).
    static void Allocated(edict_t* pEdict);
    // At the start of a frame: enters the entities allocated since the last one and gives items entered
    // hidden that show now their waypoint. Until FrameEnded, an item's state and position are read from
    // the engine once and kept for every bot: a change made during the frame (an item a bot's move picks
    // up) is seen from the next frame on.
    static void Update();
    static void FrameEnded() { m_iFrame = 0; }
    // The number of the frame running, 0 between frames.
    static unsigned GetFrame() { return m_iFrame; }
    // While the map is loaded: a tracked entity leaves its entry with a null edict, reusable.
    static void Freed(const edict_t* pEdict);

    // Enters one entity into the list of its class's type (or the others). No server entity: ignored.
    static void CheckNewEntity(edict_t* pEdict);
    // Enters an item (types health .. door); returns its index in the type's list.
    static int AddItem(TEntityType iEntityType, edict_t* pEdict, CEntityClass* pItemClass, IServerEntity* pServerEntity);
    // Enters a physics object.
    static void AddObject(edict_t* pEdict, CEntityClass* pItemClass, IServerEntity* pServerEntity);

    // A waypoint is about to be removed: items on it move to their next nearest waypoint, and every kept
    // waypoint id is renumbered to name the same waypoint after the removal.
    static void WaypointDeleted(int id);
    // The waypoint graph was replaced or emptied as a whole (loaded again, cleared): every tracked item
    // gets its nearest waypoint in the current graph, buttons mark their waypoints and doors their
    // second waypoint and door paths again. The map's entities are not scanned again and nothing is
    // reported.
    static void RecomputeWaypoints();

    //--------------------------------------------------------------------------------------------------
    // Queries.

    // Type and class of an engine class name (a text that lives as long as the entity): the first class
    // of types health .. object, in order, that matches. EEntityTypeOther and null when none does.
    static TEntityType GetItemClass(const char* szClassName, CEntityClass*& pClass);
    // A uniformly random configured class of the type; null (with an assertion) when it has none.
    static const CEntityClass* GetRandomItemClass(TEntityType iEntityType);
    // Index of the item of the type nearest to vPosition that has an edict and a waypoint, is of pClass
    // (any class when null) and not in aPicked; -1 if none.
    static int GetNearestItem(TEntityType iEntityType, const Vector& vPosition, const kest::vector<CPickedItem>& aPicked,
                              const CEntityClass* pClass = nullptr);
    // A door is open when the line between its two waypoints does not pass through it. A door without
    // two valid waypoints (or a bad index) counts as closed.
    static bool IsDoorOpened(int iDoor);
    // Draws, once a second, the entities the client asked for that it can see.
    static void Draw(CClient* pClient);

    // Entities of a type health .. object (an empty list for any other value).
    static kest::vector<CEntity>& GetItems(TEntityType iEntityType);
    // Edicts of entities without a configured class.
    static const kest::vector<edict_t*>& GetOthers() { return m_aOthers; }
    static bool IsMapLoaded() { return m_bMapLoaded; }

    //--------------------------------------------------------------------------------------------------
    // Configuration.

    // Copies the class into the type's classes and returns the registry's copy (its address stays valid
    // until ClearItemClasses). Null for a type outside health .. object.
    static CEntityClass* AddItemClass(TEntityType iEntityType, const kest::string& sName, TEntityFlags iFlags,
                                      int iArgument);
    // Makes room for iCount more classes of the type.
    static void ReserveItemClasses(TEntityType iEntityType, int iCount);
    static int GetItemClassCount(TEntityType iEntityType);
    // The i-th class of the type (in configuration order), null for a bad type or index.
    static CEntityClass* GetItemClassAt(TEntityType iEntityType, int i);
    // Object flags of a model-name fragment (the name is copied); the first matching fragment counts.
    static void AddObjectFlags(const kest::string& sModelFragment, TEntityFlags iFlags);
    static const kest::vector<kest::pair<kest::string, TEntityFlags>>& GetObjectFlags() { return m_aObjectFlags; }
    // Removes every class and object model, and with them every tracked entity.
    static void ClearItemClasses();

protected:
    // Bounding radius of a collision box: the root of the larger squared corner length, truncated.
    static float BoundingRadius(ICollideable* pCollideable);
    // Index for a new entry of the type: a freed entry while the map is loaded, else a new one at the end.
    static int NewEntry(TEntityType iEntityType);
    // Items entered hidden or carried that show on the map now lose "box" and get their waypoint.
    static void ShowHiddenItems();
    // An item with a waypoint just got it: a button marks it as its button waypoint, a door looks up its
    // second waypoint and marks the paths between the two.
    static void MarkWaypoints(TEntityType iEntityType, int iIndex);
    // Marks the paths between the door's two waypoints as door paths.
    static void MarkDoorPaths(int iDoor);
    // Empties the entry of the type holding the edict (reusable); false when none holds it.
    static bool ClearEntry(TEntityType iEntityType, const edict_t* pEdict);
    // One entity of Draw: pEntity is null for entities of no configured class.
    static void DrawEntity(CClient* pClient, const Vector& vEye, TEntityType iType, int iIndex, edict_t* pEdict,
                           const CEntity* pEntity);

    static kest::vector<CEntity> m_aItems[iItemTypes];
    // Owned through pointers so that the classes keep their addresses while classes are added.
    static kest::vector<kest::unique_ptr<CEntityClass>> m_aItemClasses[iItemTypes];
    static kest::vector<edict_t*> m_aOthers;
    static kest::vector<edict_t*> m_aNewEntities;
    static int m_iFreeIndex[iItemTypes];
    static kest::base_bitset m_cUsedEdicts;
    static bool m_bMapLoaded;
    static unsigned m_iFrame;
    static unsigned m_iFrames; // frames started
    static kest::vector<kest::pair<kest::string, TEntityFlags>> m_aObjectFlags;
    // Next drawing time per player slot, so that every client gets its own drawing each second.
    static const int iMaxDrawSlots = 64;
    static float m_fNextDrawTime[iMaxDrawSlots];
};
