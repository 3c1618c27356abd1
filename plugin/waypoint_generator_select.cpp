// Selection: which samples become waypoints.
#include "waypoint_generator_state.h"

#include <algorithm>
#include <cmath>

namespace waypoint_generation
{
float CellSize()
{
    return (float)iSpacing * 0.6f;
}

int CellOf(float f)
{
    return (int)std::floor(f / CellSize());
}

// No chosen sample within fDistance of the point.
static bool NoneChosenNear(const Vector& v, float fDistance)
{
    int cx = CellOf(v.x), cy = CellOf(v.y), cz = CellOf(v.z);
    int r = (int)std::ceil(fDistance / CellSize());
    for (int x = cx - r; x <= cx + r; ++x)
        for (int y = cy - r; y <= cy + r; ++y)
            for (int z = cz - r; z <= cz + r; ++z)
            {
                kest::vector<int>& aBucket = cChosenCells.Get(x, y, z);
                for (int i = 0; i < aBucket.size(); ++i)
                    if (aSamples[aBucket[i]].vFeet.DistToSqr(v) < fDistance * fDistance)
                        return false;
            }
    return true;
}

static void Choose(int id)
{
    CSample& s = aSamples[id];
    // Where a door shuts no bot may wait, however the sample was asked for.
    if (s.iWaypoint != -1 || s.bInDoor)
        return;
    s.iWaypoint = aChosen.size();
    aChosen.push_back(id);
    cChosenCells.Get(CellOf(s.vFeet.x), CellOf(s.vFeet.y), CellOf(s.vFeet.z)).push_back(id);
}

bool IsNarrow(const CSample& s)
{
    // Walls left and right, or in front and behind.
    return ((s.iBlocked & 1) && (s.iBlocked & 4)) || ((s.iBlocked & 2) && (s.iBlocked & 8));
}

// The end of a wall: the sample is free on its sides, but a neighbour beside it has the wall in front.
static bool IsCorner(const CSample& s)
{
    if (s.iBlocked != 0)
        return false;
    for (int d = 0; d < 4; ++d)
    {
        int iNeighbour = FindSample(s.iColumnX + aDirections[d][0], s.iColumnY + aDirections[d][1], s.vFeet.z);
        if (iNeighbour == -1)
            continue;
        // Either side of the way to that neighbour.
        int iBlocked = aSamples[iNeighbour].iBlocked;
        if ((iBlocked & (1 << ((d + 1) & 3))) || (iBlocked & (1 << ((d + 3) & 3))))
            return true;
    }
    return false;
}

static bool Selectable(const CSample& s)
{
    return !s.bCrouchOnly && !s.bEdge && !s.bOnLift && !s.bInDoor;
}

// A sample in a crawl space: only a crouched player fits, and he stands on it fully.
static bool InCrawlSpace(const CSample& s)
{
    return s.bCrouchOnly && !s.bEdge;
}

// The sample iSteps grid steps from iStart in the grid direction (dx, dy), along walks on iStart's level
// (nearer when the way stops sooner).
int WalkOn(int iStart, int dx, int dy, int iSteps)
{
    int iCurrent = iStart;
    for (int k = 0; k < iSteps; ++k)
    {
        const CSample& c = aSamples[iCurrent];
        int iNext = FindSample(c.iColumnX + dx, c.iColumnY + dy, c.vFeet.z);
        if (iNext == -1 || std::fabs(aSamples[iNext].vFeet.z - c.vFeet.z) > 1.0f)
            break;
        bool bWalks = false;
        for (int j = 0; j < c.aLinks.size() && !bWalks; ++j)
            bWalks = c.aLinks[j].iTo == iNext && c.aLinks[j].iMove == EMoveWalk;
        if (!bWalks)
            break;
        iCurrent = iNext;
    }
    return iCurrent;
}

// The direction of a sample move on the grid, each component -1, 0 or 1.
void GridDirection(int iFrom, int iTo, int& dx, int& dy)
{
    int x = aSamples[iTo].iColumnX - aSamples[iFrom].iColumnX, y = aSamples[iTo].iColumnY - aSamples[iFrom].iColumnY;
    dx = x > 0 ? 1 : (x < 0 ? -1 : 0);
    dy = y > 0 ? 1 : (y < 0 ? -1 : 0);
}

// The sample iSteps grid steps back from a ledge's take-off, against the way to the landing. A jump needs
// that run-up: the straight line from the ground at its start must clear the ledge's edge.
static int RunUp(int iTakeOff, int iLanding, int iSteps)
{
    int dx, dy;
    GridDirection(iTakeOff, iLanding, dx, dy);
    // Walks lead from the run-up to the take-off: walk back the way they come.
    int iCurrent = iTakeOff;
    for (int k = 0; k < iSteps; ++k)
    {
        const CSample& c = aSamples[iCurrent];
        int iBack = FindSample(c.iColumnX - dx, c.iColumnY - dy, c.vFeet.z);
        if (iBack == -1 || WalkOn(iBack, dx, dy, 1) != iCurrent)
            break;
        iCurrent = iBack;
    }
    return iCurrent;
}

// Moves whose path must start and end at the samples of the move itself.
bool IsLedgeMove(int iMove)
{
    return iMove == EMoveJump || iMove == EMoveCrouchJump || iMove == EMoveLadder || iMove == EMoveOffLedge ||
           iMove == EMoveTeleport || iMove == EMoveThrow || iMove == EMoveSlide || iMove == EMoveLeap ||
           iMove == EMoveWaterJump || iMove == EMoveLift || iMove == EMoveGapJump;
}

// The sample itself when it can be a waypoint, else a neighbour on its level that can (a ledge's edge, a
// crouch-only spot); -1 when there is none. Deep in a crawl space, where no neighbour has room to stand, the
// crouch-only sample itself: paths through the space are walked crouched between such waypoints.
int SelectableNear(int id)
{
    const CSample& s = aSamples[id];
    if (Selectable(s))
        return id;
    for (int k = 0; k < s.aLinks.size() + s.aFrom.size(); ++k)
    {
        int iNext = k < s.aLinks.size() ? s.aLinks[k].iTo : s.aFrom[k - s.aLinks.size()];
        const CSample& n = aSamples[iNext];
        if (Selectable(n) && std::fabs(n.vFeet.z - s.vFeet.z) <= fStep)
            return iNext;
    }
    return InCrawlSpace(s) ? id : -1;
}

// One take-off and landing per stretch of ledge at sample i, for jumps up and drops down: take-offs keep
// the separation from each other.
static void ChooseLedges(int i)
{
    const float fSeparation = CellSize();
    const CSample& s = aSamples[i];
    for (int k = 0; k < s.aLinks.size(); ++k)
    {
        const CLink& l = s.aLinks[k];
        bool bJump = l.iMove == EMoveJump || l.iMove == EMoveCrouchJump;
        float fDrop = s.vFeet.z - aSamples[l.iTo].vFeet.z;
        bool bDrop = (l.iMove == EMoveDrop || l.iMove == EMoveDamage) && fDrop > 2.0f * fStep;
        if (!bJump && !bDrop)
            continue;
        kest::vector<int>& aKind = aTakeOffs[bJump ? 0 : 1];
        bool bNear = false;
        for (int j = 0; j < aKind.size() && !bNear; ++j)
            bNear = aSamples[aKind[j]].vFeet.DistToSqr(s.vFeet) < fSeparation * fSeparation;
        if (bNear)
            continue;
        int iTakeOff, iLanding, iMove;
        if (bJump)
        {
            // A jump needs a run-up; it lands on the ledge.
            iTakeOff = Selectable(s) ? RunUp(i, l.iTo, l.iMove == EMoveJump ? 1 : 4) : -1;
            iLanding = l.iTo;
            iMove = l.iMove;
        }
        else
        {
            // From the foot of the wall the line of sight to the top passes through the ledge's edge:
            // the landing lies as many steps out as the reachability test's reach allows.
            int dx, dy;
            GridDirection(i, l.iTo, dx, dy);
            iTakeOff = SelectableNear(i);
            iLanding = l.iTo;
            float fReach = fLongestPath * fLongestPath - fDrop * fDrop;
            for (int iSteps = 1; iTakeOff != -1 && fReach > 0.0f && iSteps <= iDropRunOut; ++iSteps)
            {
                int iOut = WalkOn(l.iTo, dx, dy, iSteps);
                Vector vOut = aSamples[iOut].vFeet - aSamples[iTakeOff].vFeet;
                if (vOut.Length2DSqr() > fReach)
                    break;
                iLanding = iOut;
            }
            iMove = EMoveOffLedge;
        }
        // A jump may land in a crawl space (crouched in the air).
        bool bLands = Selectable(aSamples[iLanding]) || (bJump && InCrawlSpace(aSamples[iLanding]));
        if (iTakeOff == -1 || !Selectable(aSamples[iTakeOff]) || !bLands)
            continue;
        aKind.push_back(iTakeOff);
        AddLink(iTakeOff, iLanding, iMove);
        aSamples[iTakeOff].bForced = aSamples[iLanding].bForced = true;
        Choose(iTakeOff);
        Choose(iLanding);
    }
}

// One slice of the selection: true when it is done. Stages: forced samples (spawn points, items, ladder
// ends, failed candidates), ledges, then narrow passages, corners and the rest. Later rounds only add the
// samples forced since: the other stages would choose nothing new, since every sample they take has no
// waypoint near it and waypoints are only ever added.
bool Select()
{
    const float fSeparation = CellSize();
    if (iRound > 0)
    {
        // In the order of the samples, as the forced stage of the first round.
        std::sort(aForcedNew.data(), aForcedNew.data() + aForcedNew.size());
        for (int i = 0; i < aForcedNew.size(); ++i)
            Choose(aForcedNew[i]);
        aForcedNew.clear();
        return true;
    }
    while (iStage < 5)
    {
        if (iIndex >= aSamples.size())
        {
            ++iStage;
            iIndex = 0;
            aTakeOffs[0].clear();
            aTakeOffs[1].clear();
            continue;
        }
        int i = iIndex++;
        const CSample& s = aSamples[i];
        int iWeight = 1;
        if (iStage == 0)
        {
            if (s.bForced)
                Choose(i);
        }
        else if (iStage == 1)
            ChooseLedges(i);
        else if (s.iWaypoint == -1 && Selectable(s))
        {
            int iPass = iStage - 2;
            bool bTake = iPass == 0 ? IsNarrow(s) : iPass == 1 ? IsCorner(s) : true;
            // Looking for a waypoint near: the 27 cells around, a few plain visits' work.
            iWeight = bTake ? 3 : 1;
            if (bTake && NoneChosenNear(s.vFeet, iPass == 2 ? fSeparation : fSeparation * 0.5f))
                Choose(i);
        }
        if (!Visited(iWeight))
            return false;
    }
    return true;
}
} // namespace waypoint_generation
