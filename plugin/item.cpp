/*
 * Keeps the table of map entities that bots and the item overlay work with, sorted by type and
 * matched to configured classes by class name. Classes must be configured before the map scan,
 * since MapLoaded enters the existing entities through CheckNewEntity and an entity without a
 * class goes to a plain list. Later arrivals are queued by Allocated and examined in the next
 * Update, which also advances the frame number that lets entries reuse their position and
 * visibility within a frame. Freed empties an entry without moving the others, because waypoints
 * and paths refer to buttons and doors by index. Entries hold waypoint ids, so WaypointDeleted
 * renumbers them when a waypoint goes.
 */
#include "item.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clients.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"

kest::vector<CEntity> CItems::m_aItems[CItems::iItemTypes];
kest::vector<kest::unique_ptr<CEntityClass>> CItems::m_aItemClasses[CItems::iItemTypes];
// Edicts whose class name matches no configured class. They have no CEntity, only this pointer, so
// Freed has to remove them before the engine reuses the edict.
kest::vector<edict_t*> CItems::m_aOthers;
// Edicts reported by Allocated since the last Update, each held once.
kest::vector<edict_t*> CItems::m_aNewEntities;
// Per type, the entry emptied last, as a first guess for NewEntry; -1 when there is no guess.
int CItems::m_iFreeIndex[CItems::iItemTypes] = {-1, -1, -1, -1, -1, -1, -1};
// One bit per edict index, set for tracked items up to the door type. Objects and unclassified
// entities are left unmarked, which is how Freed knows where to look.
kest::base_bitset CItems::m_cUsedEdicts;
// Stays false during the scan in MapLoaded: entries are then only appended and missing waypoints
// are reported.
bool CItems::m_bMapLoaded = false;
unsigned CItems::m_iFrame = 0;
unsigned CItems::m_iFrames = 0;
// Model name fragments with the flags they add to objects, tried in the order they were added.
kest::vector<kest::pair<kest::string, TEntityFlags>> CItems::m_aObjectFlags;
// The earliest time each client slot gets its overlay drawn again.
float CItems::m_fNextDrawTime[CItems::iMaxDrawSlots];

namespace
{
// Engine effects bits read from the "effects" key value.
const int FEffectAttached = 1; // follows a player's bones: carried
const int FEffectNoDraw = 32;  // not drawn: taken, waiting to respawn

const unsigned char aWhite[3] = {0xFF, 0xFF, 0xFF};
const unsigned char aWaypointLine[3] = {0xFF, 0xFF, 0x00};

// An integer key value of the entity; 0 when it has no such key.
int IntKeyValue(IServerEntity* pServerEntity, const char* szKey)
{
    // Room for 31 characters and the terminator, enough for any int in decimal.
    char szValue[32];
    CBaseEntity* pEntity = pServerEntity ? pServerEntity->GetBaseEntity() : nullptr;
    if (pEntity == nullptr || pServerTools == nullptr ||
        !pServerTools->GetKeyValue(pEntity, szKey, szValue, sizeof(szValue)))
        return 0;
    // Text that does not start with a number also gives 0, so callers can't tell it from a missing
    // key.
    return std::atoi(szValue);
}

int Effects(IServerEntity* pServerEntity) { return IntKeyValue(pServerEntity, "effects"); }

// Either bit hides the entity: effects 32 or 33 gives a non-zero mask, while 16 & 33 is 0 and
// counts as shown. When the key can't be read, Effects gives 0 and the entity counts as shown as
// well.
bool IsShown(IServerEntity* pServerEntity) { return (Effects(pServerEntity) & (FEffectNoDraw | FEffectAttached)) == 0; }

bool IsValidItemType(TEntityType iEntityType) { return iEntityType >= 0 && iEntityType < CItems::iItemTypes; }

// Nearest visible waypoint to vPosition within fRadius, skipping the given ids (-1 skips nothing).
int NearestWaypoint(const Vector& vPosition, float fRadius, int iSkip1 = -1, int iSkip2 = -1)
{
    // With nothing to skip, the search needs no bitset, which spares building one for the common
    // case.
    if (iSkip1 < 0 && iSkip2 < 0)
        return CWaypoints::GetNearestWaypoint(vPosition, nullptr, true, fRadius);
    kest::base_bitset cSkip(CWaypoints::Size());
    // The set has one bit per waypoint, so an id outside the table must not reach set().
    if (CWaypoints::IsValid(iSkip1))
        cSkip.set(iSkip1);
    if (CWaypoints::IsValid(iSkip2))
        cSkip.set(iSkip2);
    return CWaypoints::GetNearestWaypoint(vPosition, &cSkip, true, fRadius);
}
} // namespace

//------------------------------------------------------------------------------------------------------
// CEntity
//------------------------------------------------------------------------------------------------------
bool CEntity::IsFreed() const { return pEdict == nullptr || pEdict->IsFree(); }

Vector CEntity::CurrentPosition() const
{
    // An emptied or freed entry has no collideable to ask, so the position stored on entering is
    // the answer.
    if (IsFreed())
        return vOrigin;
    const unsigned iFrame = CItems::GetFrame();
    // The first call in a frame asks the engine and later ones reuse the result. Frame 0 means no
    // Update has numbered a frame yet, so nothing cached is trusted and each call asks again.
    if (iFrame == 0 || iPositionFrame != iFrame)
    {
        ICollideable* pCollideable = pEdict->GetCollideable();
        vPosition = pCollideable ? pCollideable->GetCollisionOrigin() : vOrigin;
        iPositionFrame = iFrame;
    }
    return vPosition;
}

bool CEntity::IsOnMap() const
{
    if (IsFreed())
        return false;
    const unsigned iFrame = CItems::GetFrame();
    // Cached per frame like the position, because reading the effects goes through a key value
    // turned into text and back.
    if (iFrame == 0 || iShownFrame != iFrame)
    {
        bShown = IsShown(pEdict->GetIServerEntity());
        iShownFrame = iFrame;
    }
    return bShown;
}

// Anything with a non-zero "health" key value counts. The value is read anew on each call, so an
// object can stop being breakable once its health reaches 0.
bool CEntity::IsBreakable() const { return !IsFreed() && IntKeyValue(pEdict->GetIServerEntity(), "health") != 0; }

//------------------------------------------------------------------------------------------------------
// Map lifecycle
//------------------------------------------------------------------------------------------------------
void CItems::MapLoaded()
{
    // A second scan without the map having been unloaded starts over rather than doubling every entry.
    if (m_bMapLoaded)
        MapUnloaded();
    // The hook is set before the scan, as entries hold waypoint ids from then on and have to
    // follow every removal.
    CWaypoints::pWaypointRemovedHook = &CItems::WaypointDeleted;
    if (m_cUsedEdicts.size() < MAX_EDICTS)
        m_cUsedEdicts.resize(MAX_EDICTS);

    int iCount = pEngineServer->GetEntityCount();
    // Index 0 is the world and the next iPlayerSlots indices belong to players, so the scan starts
    // behind them.
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict && !pEdict->IsFree())
            CheckNewEntity(pEdict);
    }
    // Set only after the loop: NewEntry and CheckNewEntity read the flag as false to recognise the
    // scan.
    m_bMapLoaded = true;
}

// Forgets every tracked entity but keeps the configured classes and object flags, so the next map
// can be scanned without reading the configuration again.
void CItems::MapUnloaded()
{
    for (int iType = 0; iType < iItemTypes; ++iType)
    {
        m_aItems[iType].clear();
        // Types without classes can't receive entries, so only the others get room in advance.
        if (!m_aItemClasses[iType].empty())
            m_aItems[iType].reserve(64);
        m_iFreeIndex[iType] = -1;
        // The name pointer was taken from an entity of this map and must not outlive it.
        for (kest::unique_ptr<CEntityClass>& pClass : m_aItemClasses[iType])
            pClass->szEngineName = nullptr;
    }
    m_aOthers.clear();
    m_aNewEntities.clear();
    m_cUsedEdicts.reset();
    m_bMapLoaded = false;
}

// Only queues the edict; it is examined in the next Update. Before the map is loaded nothing is
// queued, since the scan in MapLoaded goes over the existing entities itself.
void CItems::Allocated(edict_t* pEdict)
{
    if (m_bMapLoaded && pEdict && m_aNewEntities.find(pEdict) < 0)
        m_aNewEntities.push_back(pEdict);
}

void CItems::Update()
{
    // Zero is reserved for "no frame", so the counter steps over it when it wraps: 4294967295
    // becomes 0 and then 1.
    if (++m_iFrames == 0)
        ++m_iFrames;
    // The frame number changes before any entity is looked at, so that the work below does not
    // read positions and visibility cached in the previous frame.
    m_iFrame = m_iFrames;
    for (int i = 0; i < m_aNewEntities.size(); ++i)
        CheckNewEntity(m_aNewEntities[i]);
    m_aNewEntities.clear();
    ShowHiddenItems();
}

void CItems::ShowHiddenItems()
{
    // A weapon the game creates again after a pick-up stays hidden until it materialises; an item entered
    // hidden or carried that now shows on the map can be walked to, and gets its waypoint as if entered now.
    for (int iType = 0; iType <= EEntityTypeDoor; ++iType)
    {
        kest::vector<CEntity>& aItems = m_aItems[iType];
        for (int i = 0; i < aItems.size(); ++i)
        {
            CEntity& cItem = aItems[i];
            // FEntityBox marks an entry that was hidden or carried when it was entered. IsOnMap is
            // false for a freed edict, so emptied entries are passed over here too.
            if ((cItem.iFlags & FEntityBox) == 0 || !cItem.IsOnMap())
                continue;
            // Clearing the flag makes this a one-time step: an item that is later picked up and
            // hidden again keeps its waypoint.
            cItem.iFlags &= ~FEntityBox;
            // The origin stored on entering may be that of the carrier or of a hidden spot, so it
            // is taken again before the waypoint search.
            cItem.vOrigin = cItem.CurrentPosition();
            cItem.iWaypoint = NearestWaypoint(cItem.vOrigin, fItemWaypointRadius);
            MarkWaypoints((TEntityType)iType, i);
            TVX_LOG(ELogLevelDebug, nullptr, "Item shown: %s %d, waypoint %d.",
                    kest::name_of((TEntityType)iType, aEntityTypeNames, iEntityTypeNamesCount).c_str(), i,
                    cItem.iWaypoint);
        }
    }
}

void CItems::Freed(const edict_t* pEdict)
{
    // Without a loaded map there is no entry to empty.
    if (!m_bMapLoaded || pEdict == nullptr)
        return;

    // Allocated and freed within one frame: nothing to examine any more.
    for (int i = m_aNewEntities.size() - 1; i >= 0; --i)
        if (m_aNewEntities[i] == pEdict)
            m_aNewEntities.erase(i);

    int iIndex = pEngineServer->IndexOfEdict(pEdict);
    // A set bit promises that an entry of some type up to the door holds this edict, so a failed
    // search below breaks that rule and asserts.
    if (iIndex >= 0 && iIndex < m_cUsedEdicts.size() && m_cUsedEdicts.test(iIndex))
    {
        // The bit goes first, since the engine may give the same index to an entity of another
        // kind.
        m_cUsedEdicts.reset(iIndex);
        // Weapons are what the game frees most; any other item is looked for under every type.
        bool bFound = ClearEntry(EEntityTypeWeapon, pEdict);
        for (int iType = 0; !bFound && iType <= EEntityTypeDoor; ++iType)
            if (iType != EEntityTypeWeapon)
                bFound = ClearEntry(iType, pEdict);
        if (!bFound)
            TVX_ASSERT(false);
        return;
    }

    // Objects and entities of no configured class are not marked; they are looked for directly.
    if (ClearEntry(EEntityTypeObject, pEdict))
        return;
    // Walks from the end so that erasing does not make the loop skip an element.
    for (int i = m_aOthers.size() - 1; i >= 0; --i)
        if (m_aOthers[i] == pEdict)
            m_aOthers.erase(i);
}

// Empties the entry in place. Erasing it would shift the indices behind it, which button
// waypoints, door paths and picked items refer to. Returns false when no entry of the type holds
// the edict.
bool CItems::ClearEntry(TEntityType iEntityType, const edict_t* pEdict)
{
    kest::vector<CEntity>& aItems = m_aItems[iEntityType];
    for (int i = 0; i < aItems.size(); ++i)
        if (aItems[i].pEdict == pEdict)
        {
            aItems[i].pEdict = nullptr;
            // Overwrites an older guess; that other empty entry is still found by the search in
            // NewEntry.
            m_iFreeIndex[iEntityType] = i;
            return true;
        }
    return false;
}

//------------------------------------------------------------------------------------------------------
// Entering entities
//------------------------------------------------------------------------------------------------------
void CItems::CheckNewEntity(edict_t* pEdict)
{
    if (pEdict == nullptr || pEdict->IsFree())
        return;
    IServerEntity* pServerEntity = pEdict->GetIServerEntity();
    if (pServerEntity == nullptr)
        return;

    const char* szClassName = pEdict->GetClassName();
    if (szClassName == nullptr)
        szClassName = "";
    CEntityClass* pClass = nullptr;
    TEntityType iType = GetItemClass(szClassName, pClass);
    if (iType == EEntityTypeOther)
    {
        // Guards against a second entry for an edict that is examined twice.
        if (m_aOthers.find(pEdict) < 0)
            m_aOthers.push_back(pEdict);
        return;
    }
    if (iType == EEntityTypeObject)
    {
        // Objects return before the edict is marked as used, which is why Freed searches for them
        // separately.
        AddObject(pEdict, pClass, pServerEntity);
        return;
    }

    int iIndex = AddItem(iType, pEdict, pClass, pServerEntity);
    TVX_ASSERT_EXIT(iIndex >= 0, return);
    const CEntity& cItem = m_aItems[iType][iIndex];

    if (CWaypoints::IsValid(cItem.iWaypoint))
    {
        TVX_LOG(ELogLevelDebug, nullptr, "New item: %s %d (%s), waypoint %d (%s).",
                kest::name_of(iType, aEntityTypeNames, iEntityTypeNamesCount).c_str(), iIndex, szClassName,
                cItem.iWaypoint,
                kest::flags_text(CWaypoints::Get(cItem.iWaypoint).iFlags, aWaypointFlagNames, iWaypointFlagNamesCount)
                    .c_str());
    }
    else
        TVX_LOG(ELogLevelDebug, nullptr, "New item: %s %d (%s), waypoint %d (%s).",
                kest::name_of(iType, aEntityTypeNames, iEntityTypeNamesCount).c_str(), iIndex, szClassName,
                cItem.iWaypoint, "");

    // Missing waypoints are reported once, while the map's own entities are scanned.
    if (!m_bMapLoaded && (cItem.iFlags & FEntityBox) == 0)
    {
        // Items entered hidden were filtered out above: their waypoint is -1 on purpose and
        // deserves no warning.
        if (cItem.iWaypoint == -1)
        {
            TVX_LOG(ELogLevelWarning, nullptr, "Warning: entity %s %d doesn't have waypoint close.", szClassName,
                    iIndex + 1);
            // A second search with the warning radius tells the map's editor which waypoint might
            // be moved closer. Its result is only printed, not stored.
            int iNearest = NearestWaypoint(cItem.vOrigin, fWarningWaypointRadius);
            if (iNearest != -1)
                TVX_LOG(ELogLevelWarning, nullptr, "\tNearest waypoint %d.", iNearest);
        }
        else if (iType == EEntityTypeDoor && cItem.iSecondWaypoint == -1)
            TVX_LOG(ELogLevelWarning, nullptr, "Door %d doesn't have 2 waypoints near.", iIndex);
    }

    int iEdict = pEngineServer->IndexOfEdict(pEdict);
    // Marked last, when the entry exists, so that the bit and the table agree.
    if (iEdict >= 0 && iEdict < m_cUsedEdicts.size())
        m_cUsedEdicts.set(iEdict);
}

// Distance from the entity's origin to the farther of its two box corners. For mins (-16, -16, 0)
// and maxs (16, 16, 72) the squares are 512 and 5696, so the radius is about 75.5.
float CItems::BoundingRadius(ICollideable* pCollideable)
{
    float fMins = pCollideable->OBBMins().LengthSqr();
    float fMaxs = pCollideable->OBBMaxs().LengthSqr();
    float fLargest = fMins > fMaxs ? fMins : fMaxs;
    // Corners too far out to be a real entity's (or not numbers) give no radius rather than an overflow.
    if (!(fLargest >= 0.0f && fLargest < 2.0e9f))
        fLargest = 0.0f;
    // The cast drops the fraction of the square. The limit of 2.0e9 above stays below the largest
    // int, 2147483647, so the conversion is defined.
    return std::sqrt((float)(int)fLargest);
}

// Returns the index of an entry the caller must fill at once. On a loaded map it tries the entry
// emptied last, then the lowest empty one, and grows the list only when none is left, so indices
// stay small while the game keeps creating weapons. After entries 5 and 3 were freed in that
// order, the next two calls return 3 and then 5.
int CItems::NewEntry(TEntityType iEntityType)
{
    kest::vector<CEntity>& aItems = m_aItems[iEntityType];
    if (m_bMapLoaded)
    {
        int iFree = m_iFreeIndex[iEntityType];
        // The guess is used up whether or not it fits, or two new entities could be given the same
        // entry.
        m_iFreeIndex[iEntityType] = -1;
        if (iFree >= 0 && iFree < aItems.size() && aItems[iFree].pEdict == nullptr)
            return iFree;
        for (int i = 0; i < aItems.size(); ++i)
            if (aItems[i].pEdict == nullptr)
                return i;
    }
    aItems.push_back(CEntity());
    return aItems.size() - 1;
}

int CItems::AddItem(TEntityType iEntityType, edict_t* pEdict, CEntityClass* pItemClass, IServerEntity* pServerEntity)
{
    TVX_ASSERT_EXIT(iEntityType >= 0 && iEntityType <= EEntityTypeDoor && pItemClass && pServerEntity, return -1);
    ICollideable* pCollidable = pServerEntity->GetCollideable();
    TVX_ASSERT_EXIT(pCollidable, return -1);

    // Zero means not yet known. The first entity of a class sets the distance for the whole class,
    // and later ones reuse it even if their boxes differ; a value set beforehand is kept.
    if (pItemClass->fPickupDistanceSqr == 0.0f)
    {
        float fDistance = iPlayerRadius + iPickupMargin + BoundingRadius(pCollidable);
        // Stored squared so that it can be compared with squared distances without a root: 60
        // units become 3600.
        pItemClass->fPickupDistanceSqr = fDistance * fDistance;
    }

    CEntity cItem;
    cItem.pEdict = pEdict;
    cItem.iFlags = pItemClass->GetFlagWord();
    cItem.fPickupDistanceSqr = pItemClass->fPickupDistanceSqr;
    cItem.vOrigin = pCollidable->GetCollisionOrigin();
    // A button or a door is where its brushes are: the origin of a brush entity without an origin brush is
    // the world's (on Quake 3 maps every one's), far from it.
    if (iEntityType == EEntityTypeButton || iEntityType == EEntityTypeDoor)
    {
        Vector vMins, vMaxs;
        pCollidable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
        // The middle of the world-space box: bounds (100, 0, 0) and (164, 8, 128) give (132, 4,
        // 64).
        cItem.vOrigin = (vMins + vMaxs) * 0.5f;
    }
    cItem.pItemClass = pItemClass;
    // Only doors use a second waypoint. For them -1 means none; for other types the field is not
    // read.
    cItem.iSecondWaypoint = iEntityType == EEntityTypeDoor ? -1 : 0;
    // Hidden or carried: it is not where it could be walked to.
    if (!IsShown(pServerEntity))
    {
        // ShowHiddenItems looks for this flag in each Update and completes the entry once the item
        // shows.
        cItem.iFlags |= FEntityBox;
        cItem.iWaypoint = -1;
    }
    else
        cItem.iWaypoint = NearestWaypoint(cItem.vOrigin, fItemWaypointRadius);

    int iIndex = NewEntry(iEntityType);
    m_aItems[iEntityType][iIndex] = cItem;
    // Comes after the entry is stored, because marking works on the table by index and writes a
    // door's second waypoint into it.
    MarkWaypoints(iEntityType, iIndex);
    return iIndex;
}

// Links the level's waypoints back to a button or door. Needs the entry's first waypoint to be
// set; without one it does nothing, and other item types leave no mark.
void CItems::MarkWaypoints(TEntityType iEntityType, int iIndex)
{
    CEntity& cEntry = m_aItems[iEntityType][iIndex];
    if (!CWaypoints::IsValid(cEntry.iWaypoint))
        return;
    if (iEntityType == EEntityTypeButton)
    {
        CWaypoint& cWaypoint = CWaypoints::Get(cEntry.iWaypoint);
        cWaypoint.iFlags |= FWaypointButton;
        // The index is passed plus one, so button 0 arrives as 1.
        SetButton(cWaypoint.iArgument, iIndex + 1);
    }
    else if (iEntityType == EEntityTypeDoor)
    {
        // The first waypoint is skipped, otherwise the same one would be found twice and there
        // would be no path between the two.
        cEntry.iSecondWaypoint = NearestWaypoint(cEntry.vOrigin, fItemWaypointRadius, cEntry.iWaypoint);
        MarkDoorPaths(iIndex);
    }
}

// Flags the paths between a door's two waypoints so that whoever walks them knows which door is in
// the way. Each direction is a path of its own, and either may be missing.
void CItems::MarkDoorPaths(int iDoor)
{
    const CEntity& cDoor = m_aItems[EEntityTypeDoor][iDoor];
    int w1 = cDoor.iWaypoint, w2 = cDoor.iSecondWaypoint;
    if (!CWaypoints::IsValid(w1) || !CWaypoints::IsValid(w2))
        return;
    CWaypointPath* aPaths[2] = {CWaypoints::GetPath(w1, w2), CWaypoints::GetPath(w2, w1)};
    for (CWaypointPath* pPath : aPaths)
        if (pPath)
        {
            pPath->iFlags |= FPathDoor;
            // Stored plus one, as for buttons: door 4 is written as 5.
            pPath->iArgument = (unsigned short)(iDoor + 1);
        }
}

void CItems::AddObject(edict_t* pEdict, CEntityClass* pItemClass, IServerEntity* pServerEntity)
{
    TVX_ASSERT_EXIT(pItemClass && pServerEntity, return);
    ICollideable* pCollidable = pServerEntity->GetCollideable();
    TVX_ASSERT_EXIT(pCollidable, return);

    CEntity cObject;
    cObject.pEdict = pEdict;
    // Computed for each object and not taken from the class, as objects of one class can have very
    // different models. No pickup margin is added, unlike for items.
    float fDistance = iPlayerRadius + BoundingRadius(pCollidable);
    cObject.fPickupDistanceSqr = fDistance * fDistance;
    cObject.iFlags = pItemClass->GetFlagWord();
    if (!m_aObjectFlags.empty())
    {
        const char* szModel = STRING(pServerEntity->GetModelName());
        // The first fragment found in the model name wins, so a more specific fragment has to be
        // added before a general one. Its flags are added to those of the class.
        for (const kest::pair<kest::string, TEntityFlags>& cModel : m_aObjectFlags)
            if (std::strstr(szModel, cModel.first.c_str()))
            {
                cObject.iFlags |= cModel.second;
                break;
            }
    }
    // Objects get no waypoint, which also keeps GetNearestItem from choosing them.
    cObject.iWaypoint = -1;
    cObject.vOrigin = pCollidable->GetCollisionOrigin();
    cObject.pItemClass = pItemClass;
    cObject.iSecondWaypoint = 0;

    int iIndex = NewEntry(EEntityTypeObject);
    m_aItems[EEntityTypeObject][iIndex] = cObject;
}

//------------------------------------------------------------------------------------------------------
// Waypoint removal
//------------------------------------------------------------------------------------------------------
void CItems::WaypointDeleted(int id)
{
    // The searches here must still see the old numbering, with the removed waypoint skipped by id;
    // the shift by one comes last. With id 4 removed, an item at 4 whose nearest other waypoint is
    // 7 is first set to 7 and then to 6, while one moved to 2 stays at 2.
    for (int iType = 0; iType < iItemTypes; ++iType)
    {
        kest::vector<CEntity>& aItems = m_aItems[iType];
        bool bDoor = iType == EEntityTypeDoor;
        for (int i = 0; i < aItems.size(); ++i)
        {
            CEntity& cItem = aItems[i];
            bool bMoved = false;
            if (cItem.iWaypoint == id)
            {
                // A door's new first waypoint must not be its second one.
                cItem.iWaypoint =
                    NearestWaypoint(cItem.vOrigin, fWarningWaypointRadius, id, bDoor ? cItem.iSecondWaypoint : -1);
                bMoved = true;
            }
            if (bDoor)
            {
                // A door without a first waypoint can't have a second one.
                if (!CWaypoints::IsValid(cItem.iWaypoint))
                    cItem.iSecondWaypoint = -1;
                else if (cItem.iSecondWaypoint == id || cItem.iSecondWaypoint == cItem.iWaypoint)
                {
                    // Both the removed waypoint and the door's first one are skipped, so the pair
                    // stays distinct.
                    cItem.iSecondWaypoint = NearestWaypoint(cItem.vOrigin, fItemWaypointRadius, id, cItem.iWaypoint);
                    bMoved = true;
                }
                // Paths are looked up by the old ids, so they have to be marked before the shift
                // below. For a door moved to waypoints 9 and 6 when 4 is removed, path 9-6 is
                // marked and the entry then holds 8 and 5.
                if (bMoved)
                    MarkDoorPaths(i);
                if (cItem.iSecondWaypoint > id)
                    --cItem.iSecondWaypoint;
            }
            if (cItem.iWaypoint > id)
                --cItem.iWaypoint;
        }
    }
}

// Assigns waypoints anew from the stored origins, for when the waypoint table has changed as a
// whole and the ids held here mean nothing any more.
void CItems::RecomputeWaypoints()
{
    for (int iType = 0; iType <= EEntityTypeDoor; ++iType)
    {
        kest::vector<CEntity>& aItems = m_aItems[iType];
        for (int i = 0; i < aItems.size(); ++i)
        {
            CEntity& cItem = aItems[i];
            // Reset before the checks below, so that skipped entries do not keep an old id.
            cItem.iWaypoint = -1;
            if (iType == EEntityTypeDoor)
                cItem.iSecondWaypoint = -1;
            // Emptied entries and items entered hidden or carried stay without waypoints, as when entered.
            if (cItem.IsFreed() || (cItem.iFlags & FEntityBox))
                continue;
            cItem.iWaypoint = NearestWaypoint(cItem.vOrigin, fItemWaypointRadius);
            MarkWaypoints(iType, i);
        }
    }
}

//------------------------------------------------------------------------------------------------------
// Queries
//------------------------------------------------------------------------------------------------------
TEntityType CItems::GetItemClass(const char* szClassName, CEntityClass*& pClass)
{
    pClass = nullptr;
    if (szClassName == nullptr)
        szClassName = "";
    // Types are tried in ascending order and classes in the order they were added, so a name
    // configured twice belongs to the first match.
    for (int iType = 0; iType < iItemTypes; ++iType)
        for (kest::unique_ptr<CEntityClass>& pCandidate : m_aItemClasses[iType])
        {
            // Names are always compared: not every server shares one text between the entities of a
            // class, and the address of a freed entity's name may hold another class's name later.
            if (pCandidate->sClassName != szClassName)
                continue;
            // Remembers the first engine text seen for the class; matching does not rely on it.
            if (pCandidate->szEngineName == nullptr)
                pCandidate->szEngineName = szClassName;
            pClass = pCandidate.get();
            return iType;
        }
    return EEntityTypeOther;
}

const CEntityClass* CItems::GetRandomItemClass(TEntityType iEntityType)
{
    TVX_ASSERT_EXIT(IsValidItemType(iEntityType), return nullptr);
    TVX_ASSERT_EXIT(!m_aItemClasses[iEntityType].empty(), return nullptr);
    // The class stays owned by the table, so the pointer is good until ClearItemClasses.
    return m_aItemClasses[iEntityType][std::rand() % m_aItemClasses[iEntityType].size()].get();
}

// Linear search by squared distance from the current position, which follows items that were
// moved. Returns -1 when nothing qualifies, and a null pClass accepts every class. Whether the
// item is on the map at this moment is not tested, so one waiting to respawn can be returned.
int CItems::GetNearestItem(TEntityType iEntityType, const Vector& vPosition, const kest::vector<CPickedItem>& aPicked,
                           const CEntityClass* pClass)
{
    if (!IsValidItemType(iEntityType))
        return -1;
    const kest::vector<CEntity>& aItems = m_aItems[iEntityType];
    int iResult = -1;
    float fBest = 0.0f;
    for (int i = 0; i < aItems.size(); ++i)
    {
        const CEntity& cItem = aItems[i];
        // Skips emptied entries and items no bot could walk to, including those still hidden since
        // they were entered.
        if (cItem.pEdict == nullptr || cItem.iWaypoint == -1)
            continue;
        if (pClass && cItem.pItemClass != pClass)
            continue;
        if (aPicked.find(CPickedItem(iEntityType, i)) >= 0)
            continue;
        float fDistance = vPosition.DistToSqr(cItem.CurrentPosition());
        // The strict comparison keeps the lower index on a tie: squared distances 900, 400, 400
        // give index 1.
        if (iResult == -1 || fDistance < fBest)
        {
            iResult = i;
            fBest = fDistance;
        }
    }
    return iResult;
}

// A door counts as opened when the straight line between its two waypoints does not hit it. With a
// bad index or fewer than two waypoints there is no line to trace, and the answer is false, the
// same as for a closed door.
bool CItems::IsDoorOpened(int iDoor)
{
    const kest::vector<CEntity>& aDoors = m_aItems[EEntityTypeDoor];
    if (iDoor < 0 || iDoor >= aDoors.size())
        return false;
    const CEntity& cDoor = aDoors[iDoor];
    if (!CWaypoints::IsValid(cDoor.iWaypoint) || !CWaypoints::IsValid(cDoor.iSecondWaypoint))
        return false;
    return !CUtil::TraceHitsEntity(cDoor.pEdict, CWaypoints::Get(cDoor.iWaypoint).vOrigin,
                                   CWaypoints::Get(cDoor.iSecondWaypoint).vOrigin);
}

kest::vector<CEntity>& CItems::GetItems(TEntityType iEntityType)
{
    static kest::vector<CEntity> aNone;
    if (!IsValidItemType(iEntityType))
    {
        // The shared list is handed out as modifiable, so anything an earlier caller put in is
        // dropped first.
        aNone.clear();
        return aNone;
    }
    return m_aItems[iEntityType];
}

//------------------------------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------------------------------
void CItems::Draw(CClient* pClient)
{
    if (pClient == nullptr || pClient->GetEdict() == nullptr || pClient->iItemDrawFlags == 0 ||
        pClient->iItemTypeFlags == 0)
        return;
    // Clients with a slot outside the table share the timer of slot 0.
    int iSlot = pClient->GetIndex();
    if (iSlot < 0 || iSlot >= iMaxDrawSlots)
        iSlot = 0;
    // A next time more than an interval ahead is left from a clock that was set back: draw now.
    if (CTarvexPlugin::fTime < m_fNextDrawTime[iSlot] &&
        m_fNextDrawTime[iSlot] - CTarvexPlugin::fTime <= fDrawInterval)
        return;
    // The shapes below are drawn to last fDrawInterval as well, so each set expires about when the
    // next is drawn.
    m_fNextDrawTime[iSlot] = CTarvexPlugin::fTime + fDrawInterval;

    Vector vEye;
    CUtil::GetPlayerEye(pClient->GetEdict(), vEye);
    // Has to precede the loop, because DrawEntity tests each entity against the visibility set
    // chosen here.
    CUtil::SetPVSForVector(vEye);

    for (int iType = 0; iType < EEntityTypeTotal; ++iType)
    {
        // One bit per type: type 2 is drawn when bit value 4 is set.
        if ((pClient->iItemTypeFlags & (1 << iType)) == 0)
            continue;
        if (iType == EEntityTypeOther)
        {
            for (int i = 0; i < m_aOthers.size(); ++i)
                DrawEntity(pClient, vEye, iType, i, m_aOthers[i], nullptr);
        }
        else
        {
            kest::vector<CEntity>& aItems = m_aItems[iType];
            for (int i = 0; i < aItems.size(); ++i)
                DrawEntity(pClient, vEye, iType, i, aItems[i].pEdict, &aItems[i]);
        }
    }
}

void CItems::DrawEntity(CClient* pClient, const Vector& vEye, TEntityType iType, int iIndex, edict_t* pEdict,
                        const CEntity* pEntity)
{
    if (pEdict == nullptr || pEdict->IsFree())
        return;
    IServerEntity* pServerEntity = pEdict->GetIServerEntity();
    if (pServerEntity == nullptr)
        return;
    // Only carried entities are left out. Taken items waiting to respawn are still drawn, which
    // shows where they will return.
    if (Effects(pServerEntity) & FEffectAttached)
        return;
    ICollideable* pCollideable = pServerEntity->GetCollideable();
    if (pCollideable == nullptr)
        return;
    const Vector& vOrigin = pCollideable->GetCollisionOrigin();
    // The cheap visibility set test comes first and spares the line trace for most distant
    // entities.
    if (!CUtil::IsVisiblePVS(vOrigin) || !CUtil::IsVisible(vEye, vOrigin))
        return;

    const TItemDrawFlags iDraw = pClient->iItemDrawFlags;
    if (iDraw & FItemDrawName)
    {
        char szLine[256];
        // Counts the text rows, so lines that depend on the type stack below each other without
        // gaps.
        int iLine = 0;
        // Numbers shown to the player start at 1, while the debug log of new items prints the raw
        // index: entry 0 is drawn as 1.
        std::snprintf(szLine, sizeof(szLine), "%s %d", kest::name_of(iType, aEntityTypeNames, iEntityTypeNamesCount).c_str(),
                      iIndex + 1);
        CUtil::DrawText(vOrigin, iLine++, fDrawInterval, szLine);
        CUtil::DrawText(vOrigin, iLine++, fDrawInterval, pEdict->GetClassName());
        if (iType == EEntityTypeDoor)
            CUtil::DrawText(vOrigin, iLine++, fDrawInterval, IsDoorOpened(iIndex) ? "opened" : "closed");
        else if (iType == EEntityTypeObject && pEntity)
        {
            CUtil::DrawText(vOrigin, iLine++, fDrawInterval, pEntity->IsOnMap() ? "alive" : "dead");
            CUtil::DrawText(vOrigin, iLine++, fDrawInterval, pEntity->IsBreakable() ? "breakable" : "non breakable");
            CUtil::DrawText(vOrigin, iLine++, fDrawInterval,
                            kest::flags_text(pEntity->GetFlags(), aEntityFlagNames, iEntityFlagNamesCount).c_str());
        }
        if (iType == EEntityTypeObject || iType == EEntityTypeOther)
        {
            CUtil::DrawText(vOrigin, iLine++, fDrawInterval, STRING(pServerEntity->GetModelName()));
        }
    }
    if (iDraw & FItemDrawBox)
        CUtil::DrawBox(vOrigin, pCollideable->OBBMins(), pCollideable->OBBMaxs(), fDrawInterval, aWhite[0], aWhite[1],
                       aWhite[2], pCollideable->GetCollisionAngles());
    // Entities outside the item types have no CEntity, and objects have no waypoint, so there is
    // nothing to connect.
    if ((iDraw & FItemDrawWaypoint) && pEntity && iType <= EEntityTypeDoor)
    {
        if (CWaypoints::IsValid(pEntity->iWaypoint))
            CUtil::DrawLine(CWaypoints::Get(pEntity->iWaypoint).vOrigin, vOrigin, fDrawInterval, aWaypointLine[0],
                            aWaypointLine[1], aWaypointLine[2]);
        if (iType == EEntityTypeDoor && CWaypoints::IsValid(pEntity->iSecondWaypoint))
            CUtil::DrawLine(CWaypoints::Get(pEntity->iSecondWaypoint).vOrigin, vOrigin, fDrawInterval,
                            aWaypointLine[0], aWaypointLine[1], aWaypointLine[2]);
    }
}

//------------------------------------------------------------------------------------------------------
// Configuration
//------------------------------------------------------------------------------------------------------
CEntityClass* CItems::AddItemClass(TEntityType iEntityType, const kest::string& sName, TEntityFlags iFlags,
                                   int iArgument)
{
    TVX_ASSERT_EXIT(IsValidItemType(iEntityType), return nullptr);
    CEntityClass* pClass = new CEntityClass(sName, iFlags, iArgument);
    m_aItemClasses[iEntityType].push_back(kest::unique_ptr<CEntityClass>(pClass));
    return pClass;
}

void CItems::ReserveItemClasses(TEntityType iEntityType, int iCount)
{
    // The count is added to what is already there: 10 classes and a count of 5 reserve room for
    // 15.
    if (IsValidItemType(iEntityType) && iCount > 0)
        m_aItemClasses[iEntityType].reserve(m_aItemClasses[iEntityType].size() + iCount);
}

int CItems::GetItemClassCount(TEntityType iEntityType)
{
    return IsValidItemType(iEntityType) ? m_aItemClasses[iEntityType].size() : 0;
}

CEntityClass* CItems::GetItemClassAt(TEntityType iEntityType, int i)
{
    if (!IsValidItemType(iEntityType) || i < 0 || i >= m_aItemClasses[iEntityType].size())
        return nullptr;
    return m_aItemClasses[iEntityType][i].get();
}

void CItems::AddObjectFlags(const kest::string& sModelFragment, TEntityFlags iFlags)
{
    // The text is duplicated because a kest::string may only refer to its characters, and the
    // caller's may be gone by the time an object is matched.
    m_aObjectFlags.push_back(kest::pair<kest::string, TEntityFlags>(sModelFragment.duplicate(), iFlags));
}

void CItems::ClearItemClasses()
{
    // Tracked entities point at their classes: they go first.
    bool bMapLoaded = m_bMapLoaded;
    // Walks the classes to reset their names, so it has to run before they are destroyed below.
    MapUnloaded();
    // MapUnloaded cleared the flag although the map is still running. Restoring it keeps Allocated
    // and Freed at work; entities already present are entered again only by another MapLoaded.
    m_bMapLoaded = bMapLoaded;
    for (int iType = 0; iType < iItemTypes; ++iType)
        m_aItemClasses[iType].clear();
    m_aObjectFlags.clear();
}
