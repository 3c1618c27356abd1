// Doors that buttons open. The flood's traces go through them; the sample a bot presses each button from is
// always a waypoint; in the new graph the paths across such a door become door paths (argument: the door's
// number) and the pressing waypoint a button waypoint (the button's number). A door path stays only where a
// bot at its start gets to the button without that door and comes back through it before the door shuts.
#include "waypoint_generator_state.h"

#include <cmath>

namespace waypoint_generation
{
kest::vector<int> aButtonSamples;

namespace
{
// A bot presses a button from where its eye lies this near the button's box (a player's use reaches 80).
const float fPressReach = 64.0f;
// The game slows a crouched player to a third of his running speed.
const float fCrouchedSpeed = CMod::fPlayerSpeedRun / 3.0f;

// Sees through players, the button itself and the doors buttons open.
class CButtonSightFilter : public ITraceFilter
{
public:
    explicit CButtonSightFilter(int iButton) : m_iButton(iButton) {}
    bool ShouldHitEntity(IHandleEntity* pEntity, int) override
    {
        if (pEntity == nullptr)
            return false;
        int iIndex = pEntity->GetRefEHandle().GetEntryIndex();
        return (iIndex < 1 || iIndex > CUtil::iPlayerSlots) && iIndex != m_iButton &&
               CMapVolumes::ButtonDoorOf(iIndex) == -1 && !CMapVolumes::IsOpenedByPlayers(iIndex);
    }
    TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }

private:
    int m_iButton;
};

// The index in the item registry's list of that type of the entity, -1 when it is not tracked there (its
// class is not configured).
int ItemIndexOf(int iType, int iEntity)
{
    edict_t* pEdict = pEngineServer->PEntityOfEntIndex(iEntity);
    const kest::vector<CEntity>& aItems = CItems::GetItems(iType);
    for (int i = 0; pEdict && i < aItems.size(); ++i)
        if (aItems[i].pEdict == pEdict)
            return i;
    return -1;
}

// Seconds a bot hurrying to a door takes along the path from a to b.
float PathSeconds(int a, int b)
{
    const CWaypointPath* pPath = CWaypoints::GetPath(a, b);
    bool bCrouched = pPath && (pPath->iFlags & FPathCrouch) && !(pPath->iFlags & FPathJump);
    return CWaypoints::Get(a).vOrigin.DistTo(CWaypoints::Get(b).vOrigin) /
           (bCrouched ? fCrouchedSpeed : CMod::fPlayerSpeedSprint);
}

// Shortest times in seconds in the graph from iFrom over paths that don't cross button door iDoor, or (aInto
// given: for each waypoint the waypoints with a path into it) to iFrom; -1 where none leads. A bot hurrying to
// a door sprints, crouched it moves at a third of its running speed. Doors are few: a plain search.
void Distances(int iFrom, int iDoor, const kest::vector<kest::vector<int>>* pInto, kest::vector<float>& aDistance)
{
    const int n = CWaypoints::Size();
    aDistance.clear();
    aDistance.resize(n, -1.0f);
    kest::vector<bool> aDone;
    aDone.resize(n, false);
    aDistance[iFrom] = 0.0f;
    for (;;)
    {
        int u = -1;
        for (int w = 0; w < n; ++w)
            if (!aDone[w] && aDistance[w] >= 0.0f && (u == -1 || aDistance[w] < aDistance[u]))
                u = w;
        if (u == -1)
            return;
        aDone[u] = true;
        const TWaypointGraph::arcs_t& aOut = CWaypoints::GetPaths(u);
        const int iNext = pInto ? (*pInto)[u].size() : aOut.size();
        for (int k = 0; k < iNext; ++k)
        {
            int w = pInto ? (*pInto)[u][k] : aOut[k].target;
            int a = pInto ? w : u, b = pInto ? u : w;
            // The paths into a waypoint were listed before the doors before this one lost some.
            if (aDone[w] || (pInto && !CWaypoints::HasPath(a, b)) ||
                CMapVolumes::ButtonDoorCrossed(CWaypoints::Feet(a), CWaypoints::Feet(b)) == iDoor)
                continue;
            float f = aDistance[u] + PathSeconds(a, b);
            if (aDistance[w] < 0.0f || f < aDistance[w])
                aDistance[w] = f;
        }
    }
}
// The tested pair of samples that made the path between two waypoints, -1 none.
int TestedOf(const kest::vector<int>& aSampleOf, int iFrom, int iTo)
{
    return aSampleOf[iFrom] >= 0 && aSampleOf[iTo] >= 0 ? FindTested(aSampleOf[iFrom], aSampleOf[iTo]) : -1;
}
} // namespace

void ForceButtonSamples()
{
    aButtonSamples.clear();
    for (int b = 0; b < CMapVolumes::ButtonDoors(); ++b)
    {
        const CMapVolumes::CButtonDoor& d = CMapVolumes::GetButtonDoor(b);
        const Vector vCentre = (d.vButtonMins + d.vButtonMaxs) * 0.5f;
        int iBest = -1;
        float fBest = fPressReach;
        for (int i = 0; i < aSamples.size(); ++i)
        {
            const CSample& s = aSamples[i];
            if (s.bCrouchOnly || s.bEdge || s.bTrap || s.bOnLift || s.bInDoor)
                continue;
            const Vector vEye = s.vFeet + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
            float f = CMapVolumes::DistanceToBox(vEye, d.vButtonMins, d.vButtonMaxs);
            if (f >= fBest)
                continue;
            Spend(1);
            CButtonSightFilter cFilter(d.iButton);
            CUtil::TraceLine(vEye, vCentre, MASK_PLAYERSOLID, &cFilter);
            if (CUtil::GetTraceResult().fraction < 1.0f)
                continue;
            iBest = i;
            fBest = f;
        }
        if (iBest != -1)
            aSamples[iBest].bForced = true;
        aButtonSamples.push_back(iBest);
    }
}

int MarkButtonDoors()
{
    int iRemoved = 0;
    // The sample of each waypoint, to tell the diagnosis which tested pairs lost their paths.
    kest::vector<int> aSampleOf;
    aSampleOf.resize(CWaypoints::Size(), -1);
    for (int c = 0; c < aChosen.size(); ++c)
        if (aSamples[aChosen[c]].iWaypoint >= 0 && aSamples[aChosen[c]].iWaypoint < aSampleOf.size())
            aSampleOf[aSamples[aChosen[c]].iWaypoint] = aChosen[c];
    // A door whose triggers lie on one side opens for nobody coming from the other.
    for (int w = 0; w < CWaypoints::Size(); ++w)
    {
        const TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(w);
        for (int k = aPaths.size() - 1; k >= 0; --k)
        {
            int iTo = aPaths[k].target;
            if (!CMapVolumes::CrossesDoorFromBlindSide(CWaypoints::Feet(w), CWaypoints::Feet(iTo)))
                continue;
            TVX_LOG(ELogLevelDebug, nullptr, "Path %d -> %d left out: a door its triggers open from the other side.", w,
                    iTo);
            int iTested = TestedOf(aSampleOf, w, iTo);
            if (iTested != -1)
            {
                aTested[iTested].bPath = false;
                aTested[iTested].szRefusal = "door opened from its other side";
            }
            CWaypoints::RemovePath(w, iTo);
            ++iRemoved;
        }
    }
    kest::vector<float> aFromPress, aToPress;
    kest::vector<kest::vector<int>> aInto; // per waypoint: the waypoints with a path into it
    for (int b = 0; b < CMapVolumes::ButtonDoors(); ++b)
    {
        const CMapVolumes::CButtonDoor& d = CMapVolumes::GetButtonDoor(b);
        // The paths across it, but from the side where a trigger opens it.
        kest::vector<int> aAcross; // from, to
        for (int w = 0; w < CWaypoints::Size(); ++w)
        {
            const TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(w);
            for (int k = 0; k < aPaths.size(); ++k)
                if (CMapVolumes::ButtonDoorCrossed(CWaypoints::Feet(w), CWaypoints::Feet(aPaths[k].target)) == b &&
                    !CMapVolumes::TriggerOpensFrom(b, CWaypoints::Feet(w)))
                {
                    aAcross.push_back(w);
                    aAcross.push_back(aPaths[k].target);
                }
        }
        if (aAcross.empty())
            continue;
        // Bots find the door and its button by their numbers in the item registry.
        int iDoor = ItemIndexOf(EEntityTypeDoor, d.iDoor), iButton = ItemIndexOf(EEntityTypeButton, d.iButton);
        int iSample = b < aButtonSamples.size() ? aButtonSamples[b] : -1;
        int iPress = iSample != -1 ? aSamples[iSample].iWaypoint : -1;
        bool bUsable = iDoor != -1 && iDoor < 0xFFFF && iButton != -1 && iButton < 0xFF && iPress != -1 &&
                       !(CWaypoints::Get(iPress).iFlags & (FWaypointWeapon | FWaypointAmmo));
        if (bUsable)
        {
            if (aInto.empty())
            {
                aInto.resize(CWaypoints::Size());
                for (int w = 0; w < CWaypoints::Size(); ++w)
                    for (const TWaypointArc& a : CWaypoints::GetPaths(w))
                        aInto[a.target].push_back(w);
            }
            Distances(iPress, b, nullptr, aFromPress);
            Distances(iPress, b, &aInto, aToPress);
        }
        bool bKept = false;
        const float fWindow = CMapVolumes::ButtonDoorWindow(b);
        for (int k = 0; k < aAcross.size(); k += 2)
        {
            int iFrom = aAcross[k], iTo = aAcross[k + 1];
            CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
            float fAcross = pPath ? PathSeconds(iFrom, iTo) : 0.0f;
            // Pressed, back at the path's start and through before the door shuts; a timed jump's argument
            // would be lost to the door's number.
            if (bUsable && pPath && pPath->iArgument == 0 && aToPress[iFrom] >= 0.0f && aFromPress[iFrom] >= 0.0f &&
                aFromPress[iFrom] + fAcross <= fWindow)
            {
                pPath->iFlags |= FPathDoor;
                pPath->iArgument = (unsigned short)(iDoor + 1);
                bKept = true;
                continue;
            }
            const char* szWhy = !bUsable                    ? "door without a button waypoint or number"
                                : pPath && pPath->iArgument ? "door path with a timed jump"
                                : aToPress[iFrom] < 0.0f || aFromPress[iFrom] < 0.0f
                                    ? "door whose button is out of reach"
                                    : "door whose button is too far to be back in time";
            TVX_LOG(ELogLevelDebug, nullptr, "Path %d -> %d across door %d left out: %s.", iFrom, iTo, d.iDoor, szWhy);
            int iTested = TestedOf(aSampleOf, iFrom, iTo);
            if (iTested != -1)
            {
                aTested[iTested].bPath = false;
                aTested[iTested].szRefusal = szWhy;
            }
            CWaypoints::RemovePath(iFrom, iTo);
            ++iRemoved;
        }
        if (bKept)
        {
            CWaypoint& cPress = CWaypoints::Get(iPress);
            cPress.iFlags |= FWaypointButton;
            SetButton(cPress.iArgument, iButton + 1);
        }
    }
    return iRemoved;
}
} // namespace waypoint_generation
