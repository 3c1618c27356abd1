#include "map_volumes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logging.h"
#include "source_engine.h"

namespace
{
const float fHalfWidth = 16.0f;
const float fTouch = 1.0f;
// A trigger's brushes count as touched this much sooner across (a slanted side runs off the grid, and a
// walking player drifts a little off his way): no waypoint or walked path comes that near them.
const float fShapeMargin = 4.0f;
// A jump pad's throw heads for a waypoint when the waypoint lies this near the line of the throw.
const float fThrowLineDistance = 96.0f;
// A throw's flight meets the next jump pad of a chain down to this far below where it started.
const float fChainStep = 18.0f;
// A teleporter's destination lies this near the feet of a path's end.
const float fDestinationDistance = 64.0f;
// A player steps this far into a volume, when it is wide enough: his whole box past its side, so that one
// walking off a ledge over it falls in.
const float fEntryInset = fHalfWidth + 4.0f;
// A volume that fills only part of its box is looked for on a grid this fine (coarser over a big box, at most
// iEntryGridMost points a side), with a column of this half width standing on the feet, as tall as a standing
// player.
const float fEntryGrid = 8.0f;
const int iEntryGridMost = 32;
const float fEntryColumn = 4.0f;
const float fStandingHeight = 72.0f;
// Paths a player walks: no longer than the reachability test allows, no higher than a jump.
const float fLongestWalk = 256.0f;
const float fHighestStep = 56.0f;
// Lifts: how much of a platform rests above its travel when "height" is not set, how near its top the feet
// of a player standing on it are, and how near its top at the top a path's end stands. A lift that rises
// no more than a step is walked.
const float fDefaultLip = 8.0f, fDefaultButtonLip = 0.0f;
// The "spawnflags" bit of a button that a touch presses (use presses the others).
const int iButtonTouchActivates = 256;
const float fOnLift = 2.0f;
// A player boarding a lift stands this far in from its sides besides his half width; a way walks on a lift
// when the hull reaches this far over its side.
const float fLiftInset = 8.0f;
const float fLiftStep = 18.0f;
const float fLongestTravel = 65536.0f;
// The "spawnflags" bit of a door that starts open (a door that moves up then rests up and opens downwards).
const int iStartOpen = 1;
// A player this near a door lift's trigger counts as starting it: a bot standing there drifts into it.
const float fTriggerDrift = 16.0f;
// A named door opens for players when a trigger naming it lies this near its box: one walking up to the door
// touches it.
const float fDoorTriggerReach = 64.0f;
// A door's speed and wait when the map gives none (Quake 3's defaults, the quicker ones), and the part of its
// wait a player keeps to clear it.
const float fDefaultDoorSpeed = 400.0f, fDefaultDoorWait = 2.0f, fClearDoorSeconds = 0.5f;

float Clamp(float f, float fLow, float fHigh)
{
    if (fLow > fHigh)
        return (fLow + fHigh) * 0.5f;
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

bool KeyValue(edict_t* pEdict, const char* szKey, char* szValue, int iSize)
{
    szValue[0] = 0;
    IServerEntity* pServerEntity = pEdict ? pEdict->GetIServerEntity() : nullptr;
    CBaseEntity* pEntity = pServerEntity ? pServerEntity->GetBaseEntity() : nullptr;
    return pEntity && pServerTools && pServerTools->GetKeyValue(pEntity, szKey, szValue, iSize) && szValue[0];
}

bool ParseVector(const char* sz, Vector& v)
{
    float a, b, c;
    if (std::sscanf(sz, "%f %f %f", &a, &b, &c) != 3 || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return false;
    v = Vector(a, b, c);
    return true;
}

// The first entity named sName: its origin.
bool FindTarget(const char* szName, Vector& vOrigin)
{
    int iCount = pEngineServer->GetEntityCount();
    char szValue[128];
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict == nullptr || pEdict->IsFree() || !KeyValue(pEdict, "targetname", szValue, sizeof(szValue)) ||
            std::strcmp(szValue, szName) != 0)
            continue;
        ICollideable* pCollideable = pEdict->GetCollideable();
        if (pCollideable == nullptr)
            continue;
        vOrigin = pCollideable->GetCollisionOrigin();
        return true;
    }
    return false;
}

// The engine's handle of the entity at that index; null when it is gone.
IHandleEntity* HandleOf(int iEntity)
{
    edict_t* pEdict = pEngineServer->PEntityOfEntIndex(iEntity);
    return pEdict && !pEdict->IsFree() ? pEdict->GetUnknown() : nullptr;
}

bool BoxesTouch(const Vector& aMins, const Vector& aMaxs, const Vector& bMins, const Vector& bMaxs)
{
    return aMins.x <= bMaxs.x + fTouch && aMaxs.x >= bMins.x - fTouch && aMins.y <= bMaxs.y + fTouch &&
           aMaxs.y >= bMins.y - fTouch && aMins.z <= bMaxs.z + fTouch && aMaxs.z >= bMins.z - fTouch;
}

// The number in a key's value; false when missing or not a finite number.
bool Number(edict_t* pEdict, const char* szKey, float& f)
{
    char szValue[64];
    if (!KeyValue(pEdict, szKey, szValue, sizeof(szValue)))
        return false;
    char* pEnd = nullptr;
    double d = std::strtod(szValue, &pEnd);
    if (pEnd == szValue || !std::isfinite(d) || std::fabs(d) > fLongestTravel)
        return false;
    f = (float)d;
    return true;
}

// Calls fnTrigger with the box of each trigger_multiple that names szName and fires more than once (one that
// fires only once is no way for bots) until it answers true; true then.
template <class F> bool AnyRepeatingTriggerNaming(const char* szName, F fnTrigger)
{
    char szValue[128];
    int iCount = pEngineServer->GetEntityCount();
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pTrigger = pEngineServer->PEntityOfEntIndex(i);
        ICollideable* pTriggerBox = pTrigger && !pTrigger->IsFree() ? pTrigger->GetCollideable() : nullptr;
        if (pTriggerBox == nullptr || std::strcmp(pTrigger->GetClassName(), "trigger_multiple") != 0 ||
            !KeyValue(pTrigger, "target", szValue, sizeof(szValue)) || std::strcmp(szValue, szName) != 0)
            continue;
        float fWait = 0.0f;
        if (Number(pTrigger, "wait", fWait) && fWait < 0.0f)
            continue;
        Vector vMins, vMaxs;
        pTriggerBox->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
        if (fnTrigger(vMins, vMaxs))
            return true;
    }
    return false;
}

// The pitch of the way a door or button moves; false when it has no "movedir".
bool EntityMoveDirPitch(edict_t* pEdict, float& fPitch)
{
    char szValue[128];
    return KeyValue(pEdict, "movedir", szValue, sizeof(szValue)) && CMapVolumes::MoveDirPitch(szValue, fPitch);
}

// It moves straight up (pitch -90).
bool MovesUp(edict_t* pEdict)
{
    float fPitch = 0.0f;
    return EntityMoveDirPitch(pEdict, fPitch) && std::fabs(fPitch + 90.0f) < 0.5f;
}

// A button that a player's touch presses and that moves straight up: it lifts whoever steps onto it, as a
// platform does.
bool IsTouchButtonMovingUp(edict_t* pEdict)
{
    char szValue[64];
    return KeyValue(pEdict, "spawnflags", szValue, sizeof(szValue)) && (std::atoi(szValue) & iButtonTouchActivates) &&
           MovesUp(pEdict);
}

// Horizontal distance from a point to a box, 0 above or below it.
float DistanceToBox2D(const Vector& v, const Vector& vMins, const Vector& vMaxs)
{
    float dx = v.x < vMins.x ? vMins.x - v.x : (v.x > vMaxs.x ? v.x - vMaxs.x : 0.0f);
    float dy = v.y < vMins.y ? vMins.y - v.y : (v.y > vMaxs.y ? v.y - vMaxs.y : 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

// Horizontal distance from a point to the ray from vStart along vDirection (a point behind the start
// counts its distance to the start).
float DistanceToRay2D(const Vector& v, const Vector& vStart, const Vector& vDirection)
{
    Vector vWay(vDirection.x, vDirection.y, 0.0f), vTo(v.x - vStart.x, v.y - vStart.y, 0.0f);
    float fLength = vWay.Length();
    if (fLength < 1.0f)
        return vTo.Length();
    vWay *= 1.0f / fLength;
    float fAlong = vTo.Dot(vWay);
    if (fAlong < 0.0f)
        return vTo.Length();
    return (vTo - vWay * fAlong).Length();
}
// Where the segment from a to b first comes into the box, along its first iAxes axes (2: seen from above):
// false when it never does; fEntry 0 to 1.
bool SegmentEntersBox(const Vector& a, const Vector& b, const Vector& vLow, const Vector& vHigh, int iAxes,
                      float& fEntry, float* pExit = nullptr)
{
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < iAxes; ++k)
    {
        float fDelta = b[k] - a[k];
        if (std::fabs(fDelta) < 1e-4f)
        {
            if (a[k] < vLow[k] || a[k] > vHigh[k])
                return false;
            continue;
        }
        float u0 = (vLow[k] - a[k]) / fDelta, u1 = (vHigh[k] - a[k]) / fDelta;
        if (u0 > u1)
        {
            float u = u0;
            u0 = u1;
            u1 = u;
        }
        t0 = u0 > t0 ? u0 : t0;
        t1 = u1 < t1 ? u1 : t1;
        if (t0 > t1)
            return false;
    }
    fEntry = t0;
    if (pExit)
        *pExit = t1;
    return true;
}

// The horizontal segment from a to b passes through the box grown by fMargin on its sides.
bool SegmentCrossesBox2D(const Vector& a, const Vector& b, const Vector& vMins, const Vector& vMaxs, float fMargin)
{
    float fEntry;
    return SegmentEntersBox(a, b, vMins - Vector(fMargin, fMargin, 0.0f), vMaxs + Vector(fMargin, fMargin, 0.0f), 2,
                            fEntry);
}
} // namespace

kest::vector<CMapVolumes::CVolume> CMapVolumes::m_aVolumes;
kest::vector<bool> CMapVolumes::m_aOpenedByPlayers;
kest::vector<CMapVolumes::CButtonDoor> CMapVolumes::m_aButtonDoors;
kest::vector<Vector> CMapVolumes::m_aDoorways;
kest::vector<CMapVolumes::COneSidedDoor> CMapVolumes::m_aOneSidedDoors;

void CMapVolumes::MapLoaded()
{
    MapUnloaded();
    int iCount = pEngineServer->GetEntityCount();
    m_aOpenedByPlayers.resize(iCount > 0 ? iCount : 0, false);
    char szValue[128];
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict == nullptr || pEdict->IsFree())
            continue;
        const char* szClass = pEdict->GetClassName();
        if (std::strncmp(szClass, "func_door", 9) == 0)
        {
            // Named doors wait for a button or trigger (one a player walking up to the door touches opens
            // it for him), doors with health for a shot; a door lying flat is no way through, unless it
            // slides away sideways (a hatch over a drop: whoever comes near falls through).
            ICollideable* pCollideable = pEdict->GetCollideable();
            Vector vMins, vMaxs;
            if (pCollideable)
                pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
            Vector vSize = vMaxs - vMins;
            bool bStanding = pCollideable && vSize.z >= (vSize.x < vSize.y ? vSize.x : vSize.y);
            char szHealth[32];
            bool bNamed = KeyValue(pEdict, "targetname", szValue, sizeof(szValue));
            bool bShot = KeyValue(pEdict, "health", szHealth, sizeof(szHealth)) && std::atoi(szHealth) > 0;
            if (!bShot && pCollideable)
                m_aOpenedByPlayers[i] = bNamed ? bStanding && HasTriggerBeside(szValue, vMins, vMaxs)
                                               : bStanding || SlidesSideways(pEdict);
            if (bNamed)
                AddDoorLift(pEdict, i, szValue);
            if (bNamed && m_aOpenedByPlayers[i])
                AddOneSidedDoor(i, szValue, vMins, vMaxs);
            bool bOneSided = !m_aOneSidedDoors.empty() && m_aOneSidedDoors.back().iEntity == i;
            if (bNamed && !bShot && (!m_aOpenedByPlayers[i] || bOneSided) &&
                (m_aVolumes.empty() || m_aVolumes.back().iEntity != i))
            {
                AddButtonDoor(pEdict, i, szValue);
                if (bOneSided && !m_aButtonDoors.empty() && m_aButtonDoors.back().iDoor == i)
                {
                    m_aButtonDoors.back().iTriggerAxis = m_aOneSidedDoors.back().iAxis;
                    m_aButtonDoors.back().bTriggerLow = m_aOneSidedDoors.back().bTriggerLow;
                }
            }
            if (m_aOpenedByPlayers[i] || (!m_aButtonDoors.empty() && m_aButtonDoors.back().iDoor == i))
            {
                m_aDoorways.push_back(vMins);
                m_aDoorways.push_back(vMaxs);
            }
            continue;
        }
        if (std::strcmp(szClass, "func_plat") == 0 ||
            (std::strcmp(szClass, "func_button") == 0 && IsTouchButtonMovingUp(pEdict)))
        {
            AddLift(pEdict, i);
            continue;
        }
        bool bTeleport = std::strcmp(szClass, "trigger_teleport") == 0;
        if (!bTeleport && std::strcmp(szClass, "trigger_push") != 0)
            continue;
        ICollideable* pCollideable = pEdict->GetCollideable();
        if (pCollideable == nullptr)
            continue;
        CVolume v;
        v.iType = bTeleport ? EVolumeTeleport : EVolumePush;
        v.iEntity = i;
        pCollideable->WorldSpaceSurroundingBounds(&v.vMins, &v.vMaxs);
        if (KeyValue(pEdict, "target", szValue, sizeof(szValue)))
            v.bHasTarget = FindTarget(szValue, v.vTarget);
        if (!v.bHasTarget && !bTeleport)
        {
            Vector vAngles;
            float fSpeed = KeyValue(pEdict, "speed", szValue, sizeof(szValue)) ? (float)std::atof(szValue) : 0.0f;
            if (KeyValue(pEdict, "pushdir", szValue, sizeof(szValue)) && ParseVector(szValue, vAngles) &&
                fSpeed > 0.0f && fSpeed <= 10000.0f)
            {
                AngleVectors(QAngle(vAngles.x, vAngles.y, vAngles.z), &v.vPush);
                v.vPush *= fSpeed;
            }
        }
        if (bTeleport ? !v.bHasTarget : (!v.bHasTarget && v.vPush.LengthSqr() < 1.0f))
        {
            TVX_LOG(ELogLevelDebug, nullptr, "%s %d sends nowhere, left out.", szClass, i);
            continue;
        }
        // A box as large as the trigger's own meets its brushes if the engine traces against them at all.
        float fWhole;
        Vector vMiddle = (v.vMins + v.vMaxs) * 0.5f;
        v.bShape = true;
        v.bShape = ShapeMet(v, vMiddle, vMiddle, (v.vMaxs - v.vMins) * 0.5f, fWhole);
        m_aVolumes.push_back(v);
    }
}

void CMapVolumes::AddLift(edict_t* pEdict, int iEntity)
{
    ICollideable* pCollideable = pEdict->GetCollideable();
    if (pCollideable == nullptr)
        return;
    CVolume v;
    v.iType = EVolumeLift;
    v.iEntity = iEntity;
    pCollideable->WorldSpaceSurroundingBounds(&v.vMins, &v.vMaxs);
    // It rises "height" (a platform's), or its own height less "lip" when that is not set.
    bool bButton = std::strcmp(pEdict->GetClassName(), "func_button") == 0;
    float fHeight = 0.0f, fLip = bButton ? fDefaultButtonLip : fDefaultLip;
    if (bButton || !Number(pEdict, "height", fHeight) || fHeight <= 0.0f)
    {
        Number(pEdict, "lip", fLip);
        fHeight = v.vMaxs.z - v.vMins.z - fLip;
    }
    if (!(fHeight > fLiftStep) || fHeight > fLongestTravel)
    {
        TVX_LOG(ELogLevelDebug, nullptr, "%s %d rises no more than a step, left out.", pEdict->GetClassName(), iEntity);
        return;
    }
    v.fTravel = fHeight;
    v.vTarget = Vector((v.vMins.x + v.vMaxs.x) * 0.5f, (v.vMins.y + v.vMaxs.y) * 0.5f, v.vMaxs.z + fHeight);
    v.bHasTarget = true;
    // A button goes for any touch, not only for a player standing wholly on it.
    v.bStartsOnTouch = bButton;
    m_aVolumes.push_back(v);
}

bool CMapVolumes::SlidesSideways(edict_t* pEdict)
{
    float fPitch = 0.0f;
    return EntityMoveDirPitch(pEdict, fPitch) && std::fabs(fPitch) < 0.5f;
}

bool CMapVolumes::HasTriggerBeside(const char* szName, const Vector& vMins, const Vector& vMaxs)
{
    const Vector vReach(fDoorTriggerReach, fDoorTriggerReach, 0.0f);
    const Vector vLo = vMins - vReach, vHi = vMaxs + vReach;
    return AnyRepeatingTriggerNaming(szName,
                                     [&](const Vector& vTriggerMins, const Vector& vTriggerMaxs)
                                     {
                                         return vTriggerMins.x < vHi.x && vTriggerMaxs.x > vLo.x &&
                                                vTriggerMins.y < vHi.y && vTriggerMaxs.y > vLo.y &&
                                                vTriggerMins.z < vHi.z && vTriggerMaxs.z > vLo.z;
                                     });
}

void CMapVolumes::AddDoorLift(edict_t* pEdict, int iEntity, const char* szName)
{
    ICollideable* pCollideable = pEdict->GetCollideable();
    float fFlags = 0.0f;
    Number(pEdict, "spawnflags", fFlags);
    // It moves straight up from where it rests (it does not start open).
    if (pCollideable == nullptr || !MovesUp(pEdict) || ((int)fFlags & iStartOpen))
        return;
    CVolume v;
    v.iType = EVolumeLift;
    v.iEntity = iEntity;
    v.bTriggered = true;
    pCollideable->WorldSpaceSurroundingBounds(&v.vMins, &v.vMaxs);
    // A platform lying flat, a player's box wide: a door standing upright is a way through when it opens.
    Vector vSize = v.vMaxs - v.vMins;
    if (vSize.x < 2.0f * fHalfWidth || vSize.y < 2.0f * fHalfWidth || vSize.z >= (vSize.x < vSize.y ? vSize.x : vSize.y))
        return;
    // Its trigger: one naming it on its top (not round it, as a gate's is), whose box a player standing
    // there reaches.
    const float fTop = v.vMaxs.z;
    bool bFound = AnyRepeatingTriggerNaming(szName,
                                            [&](const Vector& vTriggerMins, const Vector& vTriggerMaxs)
                                            {
                                                v.vStartMins = vTriggerMins;
                                                v.vStartMaxs = vTriggerMaxs;
                                                return vTriggerMins.x < v.vMaxs.x && vTriggerMaxs.x > v.vMins.x &&
                                                       vTriggerMins.y < v.vMaxs.y && vTriggerMaxs.y > v.vMins.y &&
                                                       vTriggerMins.z >= fTop - fTouch &&
                                                       vTriggerMins.z <= fTop + fStandingHeight;
                                            });
    if (!bFound)
        return;
    float fLip = fDefaultLip;
    Number(pEdict, "lip", fLip);
    float fTravel = v.vMaxs.z - v.vMins.z - fLip;
    if (!(fTravel > fLiftStep) || fTravel > fLongestTravel)
    {
        TVX_LOG(ELogLevelDebug, nullptr, "func_door %d rises no more than a step, no lift.", iEntity);
        return;
    }
    v.fTravel = fTravel;
    // Boarded over its trigger, the whole hull on the door where it is wide enough.
    const float fInset = fHalfWidth + fLiftInset;
    v.vTarget = Vector(Clamp((v.vStartMins.x + v.vStartMaxs.x) * 0.5f, v.vMins.x + fInset, v.vMaxs.x - fInset),
                       Clamp((v.vStartMins.y + v.vStartMaxs.y) * 0.5f, v.vMins.y + fInset, v.vMaxs.y - fInset),
                       fTop + fTravel);
    v.bHasTarget = true;
    TVX_LOG(ELogLevelDebug, nullptr, "func_door %d is a lift its trigger %s starts, rising %.0f.", iEntity, szName,
            fTravel);
    m_aVolumes.push_back(v);
}

void CMapVolumes::AddButtonDoor(edict_t* pEdict, int iEntity, const char* szName)
{
    ICollideable* pCollideable = pEdict->GetCollideable();
    float fFlags = 0.0f;
    Number(pEdict, "spawnflags", fFlags);
    char szValue[128];
    Vector vDir;
    if (pCollideable == nullptr || ((int)fFlags & iStartOpen) ||
        !KeyValue(pEdict, "movedir", szValue, sizeof(szValue)) || !MoveDir(szValue, vDir))
        return;
    CButtonDoor d;
    d.iDoor = iEntity;
    pCollideable->WorldSpaceSurroundingBounds(&d.vMins, &d.vMaxs);
    Vector vSize = d.vMaxs - d.vMins;
    if (vSize.z < fStandingHeight)
        return; // lower than a player: a hatch or a low bar, no way through
    float fLip = fDefaultLip;
    Number(pEdict, "lip", fLip);
    float fTravel = 0.0f;
    if (vDir.z > 0.99f)
        fTravel = vSize.z - fLip; // up: a standing player passes under it
    else if (std::fabs(vDir.z) < 0.01f && fLip <= fDefaultLip)
        fTravel = std::fabs(vDir.x) * vSize.x + std::fabs(vDir.y) * vSize.y - fLip; // sideways, nearly all of it
    if (vDir.z > 0.99f ? fTravel < fStandingHeight : fTravel < 2.0f * fHalfWidth)
        return;
    // The first button naming it that a touch or use presses (one with health wants a shot).
    int iCount = pEngineServer->GetEntityCount();
    for (int i = CUtil::iPlayerSlots + 1; i < iCount && d.iButton == 0; ++i)
    {
        edict_t* pButton = pEngineServer->PEntityOfEntIndex(i);
        ICollideable* pButtonBox = pButton && !pButton->IsFree() ? pButton->GetCollideable() : nullptr;
        float fHealth = 0.0f;
        if (pButtonBox == nullptr || std::strcmp(pButton->GetClassName(), "func_button") != 0 ||
            !KeyValue(pButton, "target", szValue, sizeof(szValue)) || std::strcmp(szValue, szName) != 0 ||
            (Number(pButton, "health", fHealth) && fHealth > 0.0f) || IsTouchButtonMovingUp(pButton))
            continue;
        d.iButton = i;
        pButtonBox->WorldSpaceSurroundingBounds(&d.vButtonMins, &d.vButtonMaxs);
    }
    if (d.iButton == 0)
        return;
    d.vOpening = vDir * fTravel;
    float fSpeed = fDefaultDoorSpeed, fWait = fDefaultDoorWait;
    if (!Number(pEdict, "speed", fSpeed) || !(fSpeed > 0.0f))
        fSpeed = fDefaultDoorSpeed;
    if (!Number(pEdict, "wait", fWait))
        fWait = fDefaultDoorWait;
    d.fOpeningSeconds = fTravel / fSpeed;
    d.fOpenSeconds = fWait < 0.0f ? -1.0f : fWait;
    TVX_LOG(ELogLevelDebug, nullptr, "func_door %d (%s) opens for button %d, %.0f units in %.1f s, for %.0f s.",
            iEntity, szName, d.iButton, fTravel, d.fOpeningSeconds, d.fOpenSeconds);
    m_aButtonDoors.push_back(d);
}

int CMapVolumes::ButtonDoorOf(int iEntity)
{
    for (int i = 0; i < m_aButtonDoors.size(); ++i)
        if (m_aButtonDoors[i].iDoor == iEntity)
            return i;
    return -1;
}

bool CMapVolumes::IsButtonDoorOpen(int iButtonDoor)
{
    if (iButtonDoor < 0 || iButtonDoor >= m_aButtonDoors.size())
        return false;
    const CButtonDoor& d = m_aButtonDoors[iButtonDoor];
    edict_t* pEdict = pEngineServer->PEntityOfEntIndex(d.iDoor);
    ICollideable* pCollideable = pEdict && !pEdict->IsFree() ? pEdict->GetCollideable() : nullptr;
    if (pCollideable == nullptr)
        return false;
    Vector vMins, vMaxs;
    pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
    float fTravel = d.vOpening.Length();
    return fTravel > 0.0f && (vMins - d.vMins).Dot(d.vOpening) / fTravel >= fTravel - 1.0f;
}

int CMapVolumes::ButtonDoorCrossed(const Vector& vFromFeet, const Vector& vToFeet)
{
    float fLow = vFromFeet.z < vToFeet.z ? vFromFeet.z : vToFeet.z, fHigh = vFromFeet.z + vToFeet.z - fLow;
    for (int i = 0; i < m_aButtonDoors.size(); ++i)
    {
        const CButtonDoor& d = m_aButtonDoors[i];
        if (d.vMins.z < fHigh + fStandingHeight && d.vMaxs.z > fLow &&
            SegmentCrossesBox2D(vFromFeet, vToFeet, d.vMins, d.vMaxs, fHalfWidth - fTouch))
            return i;
    }
    return -1;
}

void CMapVolumes::AddOneSidedDoor(int iEntity, const char* szName, const Vector& vMins, const Vector& vMaxs)
{
    COneSidedDoor d{vMins, vMaxs, vMaxs.x - vMins.x < vMaxs.y - vMins.y ? 0 : 1, false, iEntity};
    const Vector vReach(fDoorTriggerReach, fDoorTriggerReach, 0.0f);
    const Vector vLo = vMins - vReach, vHi = vMaxs + vReach;
    bool bLow = false, bHigh = false;
    AnyRepeatingTriggerNaming(szName,
                              [&](const Vector& vTriggerMins, const Vector& vTriggerMaxs)
                              {
                                  if (vTriggerMins.x < vHi.x && vTriggerMaxs.x > vLo.x && vTriggerMins.y < vHi.y &&
                                      vTriggerMaxs.y > vLo.y && vTriggerMins.z < vHi.z && vTriggerMaxs.z > vLo.z)
                                  {
                                      bLow = bLow || vTriggerMins[d.iAxis] < vMins[d.iAxis];
                                      bHigh = bHigh || vTriggerMaxs[d.iAxis] > vMaxs[d.iAxis];
                                  }
                                  return false;
                              });
    if (bLow == bHigh)
        return;
    d.bTriggerLow = bLow;
    m_aOneSidedDoors.push_back(d);
}

bool CMapVolumes::CrossesDoorFromBlindSide(const Vector& vFromFeet, const Vector& vToFeet)
{
    float fLow = vFromFeet.z < vToFeet.z ? vFromFeet.z : vToFeet.z, fHigh = vFromFeet.z + vToFeet.z - fLow;
    for (int i = 0; i < m_aOneSidedDoors.size(); ++i)
    {
        const COneSidedDoor& d = m_aOneSidedDoors[i];
        if (ButtonDoorOf(d.iEntity) == -1 && d.vMins.z < fHigh + fStandingHeight && d.vMaxs.z > fLow &&
            SegmentCrossesBox2D(vFromFeet, vToFeet, d.vMins, d.vMaxs, fHalfWidth - fTouch) &&
            (vFromFeet[d.iAxis] < (d.vMins[d.iAxis] + d.vMaxs[d.iAxis]) * 0.5f) != d.bTriggerLow)
            return true;
    }
    return false;
}

bool CMapVolumes::InDoorway(const Vector& vFeet, float fHeight)
{
    const Vector vMins(vFeet.x - fHalfWidth + fTouch, vFeet.y - fHalfWidth + fTouch, vFeet.z + fTouch);
    const Vector vMaxs(vFeet.x + fHalfWidth - fTouch, vFeet.y + fHalfWidth - fTouch, vFeet.z + fHeight - fTouch);
    for (int i = 0; i + 1 < m_aDoorways.size(); i += 2)
    {
        const Vector &vDoorMins = m_aDoorways[i], &vDoorMaxs = m_aDoorways[i + 1];
        if (vMins.x < vDoorMaxs.x && vMaxs.x > vDoorMins.x && vMins.y < vDoorMaxs.y && vMaxs.y > vDoorMins.y &&
            vMins.z < vDoorMaxs.z && vMaxs.z > vDoorMins.z)
            return true;
    }
    return false;
}

bool CMapVolumes::TriggerOpensFrom(int iButtonDoor, const Vector& vFromFeet)
{
    const CButtonDoor& d = m_aButtonDoors[iButtonDoor];
    return d.iTriggerAxis != -1 &&
           (vFromFeet[d.iTriggerAxis] < (d.vMins[d.iTriggerAxis] + d.vMaxs[d.iTriggerAxis]) * 0.5f) == d.bTriggerLow;
}

float CMapVolumes::ButtonDoorWindow(int iButtonDoor)
{
    const CButtonDoor& d = m_aButtonDoors[iButtonDoor];
    if (d.fOpenSeconds < 0.0f)
        return fLongestTravel;
    return d.fOpeningSeconds + d.fOpenSeconds - fClearDoorSeconds;
}

bool CMapVolumes::MoveDir(const char* szMoveDir, Vector& vDir)
{
    float a[3] = {0.0f, 0.0f, 0.0f};
    int iRead = std::sscanf(szMoveDir, "%f %f %f", &a[0], &a[1], &a[2]);
    if (iRead < 1 || !std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(a[2]))
        return false;
    // Angles a map gives are whole degrees; a vector of length one is the converted direction.
    float fLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (iRead == 3 && std::fabs(fLength - 1.0f) < 0.01f)
        vDir = Vector(a[0], a[1], a[2]) * (1.0f / fLength);
    else
        AngleVectors(QAngle(a[0], iRead >= 2 ? a[1] : 0.0f, 0.0f), &vDir);
    // Straight up stays straight up: no crumbs of the sines across.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(vDir[k]) < 1e-4f)
            vDir[k] = 0.0f;
    return true;
}

void CMapVolumes::MapUnloaded()
{
    m_aVolumes.clear();
    m_aButtonDoors.clear();
    m_aDoorways.clear();
    m_aOneSidedDoors.clear();
    m_aOpenedByPlayers.clear();
}

bool CMapVolumes::ShapeMet(const CVolume& v, const Vector& vFrom, const Vector& vTo, const Vector& vExtents,
                           float& fFraction)
{
    IHandleEntity* pHandle = v.bShape ? HandleOf(v.iEntity) : nullptr;
    if (pHandle == nullptr)
        return false;
    const Vector vGrown = vExtents + Vector(fTouch, fTouch, fTouch);
    Ray_t cRay;
    cRay.Init(vFrom, vTo, -vGrown, vGrown);
    trace_t tr;
    pEngineTrace->ClipRayToEntity(cRay, MASK_ALL, pHandle, &tr);
    if (!tr.startsolid && !(tr.fraction < 1.0f))
        return false;
    fFraction = tr.startsolid ? 0.0f : tr.fraction;
    return true;
}

bool CMapVolumes::ShapeTouches(const CVolume& v, const Vector& vMins, const Vector& vMaxs, float fMargin)
{
    if (!v.bShape)
        return true;
    float fFraction;
    Vector vMiddle = (vMins + vMaxs) * 0.5f;
    return ShapeMet(v, vMiddle, vMiddle, (vMaxs - vMins) * 0.5f + Vector(fMargin, fMargin, 0.0f), fFraction);
}

int CMapVolumes::TouchingBox(const Vector& vMins, const Vector& vMaxs)
{
    for (int i = 0; i < m_aVolumes.size(); ++i)
    {
        const CVolume& v = m_aVolumes[i];
        if (v.iType != EVolumeLift && BoxesTouch(vMins, vMaxs, v.vMins, v.vMaxs) &&
            ShapeTouches(v, vMins, vMaxs, fShapeMargin))
            return i;
    }
    return -1;
}

int CMapVolumes::Touching(const Vector& vFeet, float fHeight)
{
    return TouchingBox(vFeet + Vector(-fHalfWidth, -fHalfWidth, 0.0f), vFeet + Vector(fHalfWidth, fHalfWidth, fHeight));
}

bool CMapVolumes::Touches(int iVolume, const Vector& vFeet, float fHeight)
{
    if (iVolume < 0 || iVolume >= m_aVolumes.size())
        return false;
    const CVolume& v = m_aVolumes[iVolume];
    Vector vMins = vFeet + Vector(-fHalfWidth, -fHalfWidth, 0.0f), vMaxs = vFeet + Vector(fHalfWidth, fHalfWidth, fHeight);
    return BoxesTouch(vMins, vMaxs, v.vMins, v.vMaxs) && ShapeTouches(v, vMins, vMaxs, fShapeMargin);
}

bool CMapVolumes::MeetsOnWay(const Vector& vFrom, const Vector& vTo, float fHeight, const Vector& vMins,
                             const Vector& vMaxs, float& fEnter, float& fLeave)
{
    // Where the feet may be for the player's box to touch the other: that box grown by the player's.
    Vector vLow = vMins - Vector(fHalfWidth + fTouch, fHalfWidth + fTouch, fHeight + fTouch);
    Vector vHigh = vMaxs + Vector(fHalfWidth + fTouch, fHalfWidth + fTouch, fTouch);
    return SegmentEntersBox(vFrom, vTo, vLow, vHigh, 3, fEnter, &fLeave);
}

bool CMapVolumes::InTheAir(const Vector& vFeet)
{
    const float fStep = 18.0f;
    CTraceFilterWorldAndPropsOnly cFilter;
    CUtil::TraceHull(vFeet, vFeet - Vector(0.0f, 0.0f, fStep), Vector(-fHalfWidth, -fHalfWidth, 0.0f),
                     Vector(fHalfWidth, fHalfWidth, 2.0f), MASK_PLAYERSOLID, &cFilter);
    const trace_t& tr = CUtil::GetTraceResult();
    return !tr.startsolid && tr.fraction >= 1.0f;
}

bool CMapVolumes::PassesInFlight(const Vector& vFeet, const Vector& vVelocity, const Vector& vPointFeet)
{
    // Through nothing, up to the top of the throw and down to the point's height, looked at every half hull
    // width of the way.
    const float fStep = 0.05f, fLongest = 8.0f;
    Vector v = vFeet, vSpeed = vVelocity;
    for (float t = 0.0f; t < fLongest && (vSpeed.z > 0.0f || v.z >= vPointFeet.z - fFlightPassDistance);)
    {
        if (v.DistToSqr(vPointFeet) <= fFlightPassDistance * fFlightPassDistance)
            return true;
        float fSpeed = vSpeed.Length(), dt = fSpeed * fStep > fHalfWidth ? fHalfWidth / fSpeed : fStep;
        v += vSpeed * dt;
        v.z -= 0.5f * fGravity * dt * dt;
        vSpeed.z -= fGravity * dt;
        t += dt;
    }
    return false;
}

int CMapVolumes::FirstOnWay(int iExcept, const Vector& vFrom, const Vector& vTo, float fHeight, float& fFraction)
{
    int iFirst = -1;
    fFraction = 2.0f;
    for (int i = 0; i < m_aVolumes.size(); ++i)
    {
        // Where the feet may be for the box to touch the volume: its box grown by the player's.
        const CVolume& v = m_aVolumes[i];
        Vector vLow = v.vMins - Vector(fHalfWidth + fTouch, fHalfWidth + fTouch, fHeight + fTouch);
        Vector vHigh = v.vMaxs + Vector(fHalfWidth + fTouch, fHalfWidth + fTouch, fTouch);
        float fEntry;
        if (i == iExcept || v.iType == EVolumeLift || !SegmentEntersBox(vFrom, vTo, vLow, vHigh, 3, fEntry) ||
            fEntry >= fFraction)
            continue;
        // Past the box's side, the way may still miss the brushes inside it.
        const Vector vHalf(fHalfWidth, fHalfWidth, fHeight * 0.5f);
        if (v.bShape && !ShapeMet(v, vFrom + Vector(0.0f, 0.0f, vHalf.z), vTo + Vector(0.0f, 0.0f, vHalf.z), vHalf, fEntry))
            continue;
        if (fEntry < fFraction)
        {
            fFraction = fEntry;
            iFirst = i;
        }
    }
    return iFirst;
}

bool CMapVolumes::Throw(int iVolume, const Vector& vFeet, Vector& vVelocity)
{
    if (iVolume < 0 || iVolume >= m_aVolumes.size() || m_aVolumes[iVolume].iType != EVolumePush)
        return false;
    const CVolume& v = m_aVolumes[iVolume];
    if (!v.bHasTarget)
        vVelocity = v.vPush;
    else
    {
        // Up for as long as it takes to fall from the target: the throw's top is the target.
        float fHeight = v.vTarget.z - vFeet.z;
        if (fHeight <= 0.0f)
            return false;
        float fTime = std::sqrt(2.0f * fHeight / fGravity);
        vVelocity = v.vTarget - vFeet;
        vVelocity.z = 0.0f;
        vVelocity *= 1.0f / fTime;
        vVelocity.z = fTime * fGravity;
    }
    for (int i = 0; i < 3; ++i)
        vVelocity[i] = Clamp(vVelocity[i], -fMaxVelocity, fMaxVelocity);
    return true;
}

int CMapVolumes::FollowThrows(int iVolume, Vector& vFeet, Vector& vVelocity, int* pFirstPad)
{
    const float fStep = 0.05f, fHeight = 72.0f;
    const int iMaxThrows = 8;
    Vector v = vFeet, vSpeed = vVelocity;
    if (pFirstPad)
        *pFirstPad = -1;
    for (int iThrows = 0; iThrows < iMaxThrows; ++iThrows)
    {
        int iMet = -1;
        // Up to the top of the throw and as far down, and a step more (the next pad may lie on a floor a
        // little lower), looked at every half hull width of the way.
        const float fLowest = v.z - fChainStep;
        while ((vSpeed.z > 0.0f || v.z >= fLowest) && iMet == -1)
        {
            float fSpeed = vSpeed.Length(), dt = fSpeed * fStep > fHalfWidth ? fHalfWidth / fSpeed : fStep;
            v += vSpeed * dt;
            v.z -= 0.5f * fGravity * dt * dt;
            vSpeed.z -= fGravity * dt;
            int iTouched = Touching(v, fHeight);
            if (iTouched != -1 && iTouched != iVolume)
                iMet = iTouched;
        }
        if (iMet != -1 && m_aVolumes[iMet].iType == EVolumeTeleport)
            return iMet;
        Vector vNext;
        if (iMet == -1 || !Throw(iMet, v, vNext))
            return -1;
        if (pFirstPad && *pFirstPad == -1)
            *pFirstPad = iMet;
        vFeet = v;
        vVelocity = vSpeed = vNext;
        iVolume = iMet;
    }
    return -1;
}

int CMapVolumes::ThrowsInto(int iVolume, const Vector& vFrom)
{
    Vector vEntry = EntryPoint(iVolume, vFrom), vVelocity;
    return Throw(iVolume, vEntry, vVelocity) ? FollowThrows(iVolume, vEntry, vVelocity) : -1;
}

bool CMapVolumes::SendsOnTowards(int iTeleport, const Vector& vToFeet, float& fOff)
{
    Vector vFeet = m_aVolumes[iTeleport].vTarget, vVelocity;
    int iPad = Touching(vFeet, fStandingHeight);
    if (iPad == -1 || m_aVolumes[iPad].iType != EVolumePush || !Throw(iPad, vFeet, vVelocity))
        return false;
    int iNext = FollowThrows(iPad, vFeet, vVelocity);
    if (iNext != -1)
    {
        fOff = m_aVolumes[iNext].vTarget.DistTo(vToFeet);
        return iNext != iTeleport && fOff <= fDestinationDistance;
    }
    fOff = DistanceToRay2D(vToFeet, vFeet, vVelocity);
    return fOff <= fThrowLineDistance;
}

int CMapVolumes::NextPadOfThrow(int iVolume, const Vector& vFrom)
{
    Vector vEntry = EntryPoint(iVolume, vFrom), vVelocity;
    int iFirst = -1;
    if (Throw(iVolume, vEntry, vVelocity))
        FollowThrows(iVolume, vEntry, vVelocity, &iFirst);
    return iFirst;
}

int CMapVolumes::Link(const Vector& vFrom, const Vector& vTo)
{
    const Vector vEye(0.0f, 0.0f, 64.0f);
    Vector vFromFeet = vFrom - vEye, vToFeet = vTo - vEye;
    int iBest = -1;
    float fBest = 0.0f;
    for (int i = 0; i < m_aVolumes.size(); ++i)
    {
        const CVolume& v = m_aVolumes[i];
        float fBeside = DistanceTo(i, vFromFeet);
        if (fBeside > fBesideDistance)
            continue;
        float fOff;
        if (v.iType == EVolumeLift)
        {
            // Ridden from its top at the bottom to beside its top at the top.
            fOff = DistanceToBox2D(vToFeet, v.vMins, v.vMaxs);
            if (LiftUnder(vFromFeet) != i || std::fabs(vToFeet.z - v.vTarget.z) > fLiftStep || fOff > fBesideDistance)
                continue;
            // Standing on it, the player rides it whatever else lies near: a jump pad in the shaft under it is
            // out of his reach while the lift is down.
            return i;
        }
        else if (v.iType == EVolumeTeleport)
        {
            fOff = v.vTarget.DistTo(vToFeet);
            if (fOff > fDestinationDistance && !SendsOnTowards(i, vToFeet, fOff))
                continue;
        }
        else
        {
            // A path a player could walk is no throw: one near and low enough, unless it crosses the pad; but a
            // point in the air that the flight passes on its way (as an item hung over the pad) is none.
            float fLength = (vToFeet - vFromFeet).Length2D();
            bool bWalkable = fLength <= fLongestWalk && vTo.z - vFrom.z <= fHighestStep &&
                             (fLength <= 2.0f * fBesideDistance ||
                              !SegmentCrossesBox2D(vFromFeet, vToFeet, v.vMins, v.vMaxs, fHalfWidth));
            // A player who comes down into the pad from above sinks to its floor, and a pad aiming lower than
            // its top throws him from there.
            Vector vEntry = EntryPoint(i, vFrom), vVelocity;
            bool bThrows = Throw(i, vEntry, vVelocity);
            if (!bThrows)
            {
                vEntry.z = v.vMins.z;
                bThrows = Throw(i, vEntry, vVelocity);
            }
            if (!bThrows)
                continue;
            bool bPassed = PassesInFlight(vEntry, vVelocity, vToFeet);
            int iTeleport = FollowThrows(i, vEntry, vVelocity);
            bPassed = (bPassed || (iTeleport == -1 && PassesInFlight(vEntry, vVelocity, vToFeet))) && InTheAir(vToFeet);
            if (bWalkable && !bPassed)
                continue;
            if (bPassed)
                fOff = 0.0f;
            else if (iTeleport != -1)
            {
                fOff = m_aVolumes[iTeleport].vTarget.DistTo(vToFeet);
                if (fOff > fDestinationDistance)
                    continue;
            }
            else
            {
                fOff = DistanceToRay2D(vToFeet, vEntry, vVelocity);
                // The throw must carry the player farther than he stands from the pad.
                if (fOff > fThrowLineDistance || (vToFeet - vEntry).Length2D() <= fBeside)
                    continue;
            }
        }
        float fScore = fBeside + fOff;
        if (iBest == -1 || fScore < fBest)
        {
            iBest = i;
            fBest = fScore;
        }
    }
    return iBest;
}

float CMapVolumes::DistanceToBox(const Vector& v, const Vector& vMins, const Vector& vMaxs)
{
    float dx = v.x < vMins.x ? vMins.x - v.x : (v.x > vMaxs.x ? v.x - vMaxs.x : 0.0f);
    float dy = v.y < vMins.y ? vMins.y - v.y : (v.y > vMaxs.y ? v.y - vMaxs.y : 0.0f);
    float dz = v.z < vMins.z ? vMins.z - v.z : (v.z > vMaxs.z ? v.z - vMaxs.z : 0.0f);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float CMapVolumes::DistanceTo(int iVolume, const Vector& vFeet)
{
    const CVolume& v = m_aVolumes[iVolume];
    float fOver = vFeet.z - v.vMaxs.z;
    Vector vAt = vFeet;
    if (fOver > 0.0f)
        vAt.z -= fOver < fDropOnto ? fOver : fDropOnto;
    return DistanceToBox(vAt, v.vMins, v.vMaxs);
}

Vector CMapVolumes::EntryPoint(int iVolume, const Vector& vFrom)
{
    const CVolume& v = m_aVolumes[iVolume];
    Vector vFeet = vFrom - Vector(0.0f, 0.0f, 64.0f);
    if (v.iType == EVolumeLift)
    {
        const float fInset = fHalfWidth + fLiftInset;
        Vector vMins = v.vMins + Vector(fInset, fInset, 0.0f), vMaxs = v.vMaxs - Vector(fInset, fInset, 0.0f);
        if (v.bTriggered)
        {
            // Over its trigger too, the box reaching this far into it.
            const float fReach = fHalfWidth - fLiftInset;
            for (int k = 0; k < 2; ++k)
            {
                vMins[k] = std::fmax(vMins[k], v.vStartMins[k] - fReach);
                vMaxs[k] = std::fmin(vMaxs[k], v.vStartMaxs[k] + fReach);
            }
        }
        return Vector(Clamp(vFeet.x, vMins.x, vMaxs.x), Clamp(vFeet.y, vMins.y, vMaxs.y), v.vMaxs.z);
    }
    Vector vEntry(Clamp(vFeet.x, v.vMins.x + fEntryInset, v.vMaxs.x - fEntryInset),
                  Clamp(vFeet.y, v.vMins.y + fEntryInset, v.vMaxs.y - fEntryInset), Clamp(vFeet.z, v.vMins.z, v.vMaxs.z));
    if (!v.bShape || ShapeTouches(v, vEntry + Vector(-fEntryColumn, -fEntryColumn, 0.0f),
                                  vEntry + Vector(fEntryColumn, fEntryColumn, fStandingHeight), 0.0f))
        return vEntry;
    // The volume fills only part of its box: the nearest place of a grid over it where the feet's column
    // meets it (a player walking there meets it on the way), else where his box does.
    Vector vBest = vEntry, vTouched = vEntry;
    float fBest = -1.0f, fTouched = -1.0f;
    const float fStepX = std::fmax(fEntryGrid, (v.vMaxs.x - v.vMins.x) / iEntryGridMost),
                fStepY = std::fmax(fEntryGrid, (v.vMaxs.y - v.vMins.y) / iEntryGridMost);
    for (float x = v.vMins.x; x <= v.vMaxs.x; x += fStepX)
        for (float y = v.vMins.y; y <= v.vMaxs.y; y += fStepY)
        {
            Vector vAt(x, y, vEntry.z);
            float fDistance = vAt.DistTo(vFeet);
            if (fBest >= 0.0f && fDistance >= fBest)
                continue;
            if (ShapeTouches(v, vAt + Vector(-fEntryColumn, -fEntryColumn, 0.0f),
                             vAt + Vector(fEntryColumn, fEntryColumn, fStandingHeight), 0.0f))
            {
                vBest = vAt;
                fBest = fDistance;
            }
            else if ((fTouched < 0.0f || fDistance < fTouched) &&
                     ShapeTouches(v, vAt + Vector(-fHalfWidth, -fHalfWidth, 0.0f),
                                  vAt + Vector(fHalfWidth, fHalfWidth, fStandingHeight), 0.0f))
            {
                vTouched = vAt;
                fTouched = fDistance;
            }
        }
    return fBest >= 0.0f ? vBest : vTouched;
}

int CMapVolumes::LiftUnder(const Vector& vFeet, bool bWholly)
{
    for (int i = 0; i < m_aVolumes.size(); ++i)
    {
        const CVolume& v = m_aVolumes[i];
        if (v.iType != EVolumeLift || std::fabs(vFeet.z - v.vMaxs.z) > fOnLift)
            continue;
        bool bOn = true;
        for (int k = 0; k < 2 && bOn; ++k)
        {
            float fLow = v.vMins[k], fHigh = v.vMaxs[k];
            if (!bWholly)
                bOn = vFeet[k] + fHalfWidth > fLow && vFeet[k] - fHalfWidth < fHigh;
            else if (fHigh - fLow >= 2.0f * fHalfWidth)
                bOn = vFeet[k] - fHalfWidth >= fLow && vFeet[k] + fHalfWidth <= fHigh;
            else
                bOn = std::fabs(vFeet[k] - (fLow + fHigh) * 0.5f) < fHalfWidth;
            // A door lift starts only for a box that meets its trigger, a button for any box on it.
            if (bWholly && v.bStartsOnTouch)
                bOn = vFeet[k] + fHalfWidth > fLow && vFeet[k] - fHalfWidth < fHigh;
            if (bWholly && v.bTriggered)
                bOn = bOn && vFeet[k] + fHalfWidth + fTriggerDrift > v.vStartMins[k] &&
                      vFeet[k] - fHalfWidth - fTriggerDrift < v.vStartMaxs[k];
        }
        if (bOn)
            return i;
    }
    return -1;
}

int CMapVolumes::LiftCrossed(const Vector& vFromFeet, const Vector& vToFeet)
{
    float fLow = vFromFeet.z < vToFeet.z ? vFromFeet.z : vToFeet.z, fHigh = vFromFeet.z + vToFeet.z - fLow;
    for (int i = 0; i < m_aVolumes.size(); ++i)
    {
        const CVolume& v = m_aVolumes[i];
        if (v.iType == EVolumeLift && v.vMaxs.z >= fLow - fLiftStep && v.vMaxs.z <= fHigh + fLiftStep &&
            SegmentCrossesBox2D(vFromFeet, vToFeet, v.vMins, v.vMaxs, fHalfWidth - fLiftInset))
            return i;
    }
    return -1;
}

bool CMapVolumes::LiftTopNow(int iVolume, float& fTop)
{
    if (iVolume < 0 || iVolume >= m_aVolumes.size() || m_aVolumes[iVolume].iType != EVolumeLift)
        return false;
    edict_t* pEdict = pEngineServer->PEntityOfEntIndex(m_aVolumes[iVolume].iEntity);
    ICollideable* pCollideable = pEdict && !pEdict->IsFree() ? pEdict->GetCollideable() : nullptr;
    if (pCollideable == nullptr || (std::strcmp(pEdict->GetClassName(), "func_plat") != 0 &&
                                    std::strncmp(pEdict->GetClassName(), "func_door", 9) != 0 &&
                                    std::strcmp(pEdict->GetClassName(), "func_button") != 0))
        return false;
    Vector vMins, vMaxs;
    pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
    fTop = vMaxs.z;
    return true;
}

bool CMapVolumes::IsLiftDown(int iVolume)
{
    float fTop;
    return LiftTopNow(iVolume, fTop) && fTop <= m_aVolumes[iVolume].vMaxs.z + 1.0f;
}

bool CMapVolumes::IsOpenedByPlayers(int iEntity)
{
    return iEntity >= 0 && iEntity < m_aOpenedByPlayers.size() && m_aOpenedByPlayers[iEntity];
}

bool CMapVolumes::MoveDirPitch(const char* szMoveDir, float& fPitch)
{
    Vector vDir;
    if (!MoveDir(szMoveDir, vDir))
        return false;
    fPitch = -std::asin(vDir.z < -1.0f ? -1.0f : vDir.z > 1.0f ? 1.0f : vDir.z) * 57.29577951f;
    return true;
}
