// Jumps across gaps: once the flood has run out, a sprint and a crouch-jump from an edge over a deep drop to
// the far side, where the far side is another part of the flood (pillar tops, ledges across a chasm) or
// ground the flood has not reached. Parts are the strongly connected parts of the flood's moves; one jump
// is kept per ordered pair of parts, so a floor walked round is never jumped across. New ground is flooded,
// and its edges looked at in the next pass.
#include <cmath>

#include "waypoint_generator_state.h"

namespace waypoint_generation
{
namespace
{
// The strongly connected parts (Tarjan's search, without recursion, resumable between slices): per sample
// its order of discovery, the lowest order it reaches, and its part (-1 none yet); the search's stack of
// samples not yet given a part, and the path of samples being searched with the next link of each.
kest::vector<int> aOrder, aLow, aPart, aOpen, aPath, aPathLink;
int iNextOrder = 0, iParts = 0;
// Per part: a move leads into it from another part (1), or none (0: a ledge that only a jump pad's throw, a
// leap or nothing at all puts a player on); a move leads out of it into another part (1), or none (0: a
// ledge a player can't leave).
kest::vector<char> aEntered, aLeft;
// The next edge of aGapEdges to look at.
int iNextEdge = 0;
int iPasses = 0;
bool bNewGround = false;

// Farthest a jump's landing is looked for ahead of the edge, in grid steps; passes over the edges at most.
const int iGapReach = 8;
const int iMostPasses = 4;

// The part of a sample; -1 for one made since the parts were found (new ground).
int PartOf(int id)
{
    return id < aPart.size() ? aPart[id] : -1;
}

void Discover(int id)
{
    aOrder[id] = aLow[id] = iNextOrder++;
    aOpen.push_back(id);
    aPath.push_back(id);
    aPathLink.push_back(0);
}

// One slice of the search for the parts: true when every sample has one.
bool FindParts()
{
    while (iIndex < aSamples.size() || !aPath.empty())
    {
        if (aPath.empty())
        {
            if (aOrder[iIndex] == -1)
                Discover(iIndex);
            ++iIndex;
            continue;
        }
        int id = aPath[aPath.size() - 1];
        int iLink = aPathLink[aPathLink.size() - 1];
        const kest::vector<CLink>& aLinks = aSamples[id].aLinks;
        if (iLink < aLinks.size())
        {
            aPathLink[aPathLink.size() - 1] = iLink + 1;
            int iTo = aLinks[iLink].iTo;
            if (aOrder[iTo] == -1)
                Discover(iTo);
            else if (aPart[iTo] == -1 && aOrder[iTo] < aLow[id])
                aLow[id] = aOrder[iTo];
            continue;
        }
        aPath.pop_back();
        aPathLink.pop_back();
        if (!aPath.empty())
        {
            int iParent = aPath[aPath.size() - 1];
            if (aLow[id] < aLow[iParent])
                aLow[iParent] = aLow[id];
        }
        if (aLow[id] == aOrder[id])
        {
            // The parts this one's moves lead into came out before it (they are found last part first).
            aEntered.push_back(0);
            aLeft.push_back(0);
            int iMember;
            do
            {
                iMember = aOpen[aOpen.size() - 1];
                aOpen.pop_back();
                aPart[iMember] = iParts;
                const kest::vector<CLink>& aOut = aSamples[iMember].aLinks;
                for (int k = 0; k < aOut.size(); ++k)
                {
                    int iInto = aPart[aOut[k].iTo];
                    if (iInto != -1 && iInto != iParts)
                        aEntered[iInto] = aLeft[iParts] = 1;
                }
            } while (iMember != id);
            ++iParts;
        }
        if (!Visited())
            return false;
    }
    return true;
}

// A jump between the parts of these samples is kept already: one per ordered pair of parts; onto new ground
// (no part yet) one per part and stretch of that ground.
bool Joined(int iFrom, int iTo)
{
    const float fSeparation = (float)iSpacing;
    for (int i = 0; i < aGapJumps.size(); ++i)
    {
        const CGapJump& g = aGapJumps[i];
        if (PartOf(g.iFrom) == PartOf(iFrom) && PartOf(g.iTo) == PartOf(iTo) &&
            (PartOf(iTo) != -1 || aSamples[g.iTo].vFeet.DistTo(aSamples[iTo].vFeet) < fSeparation))
            return true;
    }
    return false;
}

// A move from iFrom now leads into the part of iTo.
void Enter(int iFrom, int iTo)
{
    int iPart = PartOf(iTo), iFromPart = PartOf(iFrom);
    if (iPart != -1 && iPart != iFromPart)
        aEntered[iPart] = 1;
    if (iFromPart != -1 && iPart != iFromPart)
        aLeft[iFromPart] = 1;
}

// A leap from part iFrom into part iTo is worth its flight: it leads onto a ledge that no move enters, or
// off one that no move leaves.
bool LeapWanted(int iFrom, int iTo)
{
    return iFrom != -1 && iTo != -1 && iTo != iFrom && (!aEntered[iTo] || !aLeft[iFrom]);
}

// A running player's fall off sample id's edge in direction (dx, dy), out of part iFromPart, may come down
// where a leap is wanted (LeapWanted: across the gap, lower than a jump climbs back, no deeper than a path
// drops): a sample of such a part lies in a column straight ahead, about as low as the fall is by the time it
// gets over that column (Leap starts it a grid step out at run speed). Only then is the leap traced.
bool WorthALeap(int id, int dx, int dy, int iFromPart)
{
    const CSample& s = aSamples[id];
    const float fStepXY = (float)CWaypointGenerator::iSampleStep, fHalfGravity = 0.5f * CMapVolumes::fGravity;
    const float fDeepest = s.vFeet.z - DeepestDrop();
    for (int k = 2; k <= iGapReach; ++k)
    {
        float fIn = ((float)(k - 1) - 0.5f) * fStepXY / CMod::fPlayerSpeedRun;
        float fOut = ((float)(k - 1) + 0.5f) * fStepXY / CMod::fPlayerSpeedRun;
        float fHighest = s.vFeet.z - fHalfGravity * fIn * fIn + fSameFloor;
        float fLowest = s.vFeet.z - fHalfGravity * fOut * fOut - fSameFloor;
        if (fHighest < fDeepest)
            return false;
        int x = s.iColumnX + k * dx, y = s.iColumnY + k * dy;
        kest::vector<int>& aBucket = cColumns.Get(x, y, 0);
        for (int i = 0; i < aBucket.size(); ++i)
        {
            const CSample& o = aSamples[aBucket[i]];
            int iPart = PartOf(aBucket[i]);
            if (o.iColumnX == x && o.iColumnY == y && LeapWanted(iFromPart, iPart) && !o.bCrouchOnly &&
                o.vFeet.z < s.vFeet.z - fCrouchJump && o.vFeet.z >= fDeepest &&
                o.vFeet.z <= fHighest && o.vFeet.z >= fLowest)
                return true;
        }
    }
    return false;
}

// What lies first straight ahead of sample id in direction (dx, dy), across the gap, at a height a jump from
// id lands on: a sample of its own part (no jump is worth its flight), one of another part, or ground the
// flood has not reached; or nothing within reach. Only then is the jump traced.
bool WorthAJump(int id, int dx, int dy, int iPart)
{
    const CSample& s = aSamples[id];
    // The samples first (no trace), then the ground where there are none.
    for (int k = 2; k <= iGapReach; ++k)
    {
        int x = s.iColumnX + k * dx, y = s.iColumnY + k * dy;
        kest::vector<int>& aBucket = cColumns.Get(x, y, 0);
        for (int i = 0; i < aBucket.size(); ++i)
        {
            const CSample& o = aSamples[aBucket[i]];
            if (o.iColumnX == x && o.iColumnY == y && o.vFeet.z >= s.vFeet.z - fCrouchJump &&
                o.vFeet.z <= s.vFeet.z + fGapClimb)
                return PartOf(aBucket[i]) != iPart;
        }
    }
    // Ground where a jump over level ground comes down: the flight goes as far whatever lies between.
    const float fDuckedAt = fJumpSpeed * fGapDuckAfter - 0.5f * CMapVolumes::fGravity * fGapDuckAfter * fGapDuckAfter;
    const float fSpeedAt = fJumpSpeed - CMapVolumes::fGravity * fGapDuckAfter;
    const float fLift = fDuckedAt + (float)CMod::iPlayerHeight - fCrouchedHeight;
    const float fFall =
        (fSpeedAt + std::sqrt(fSpeedAt * fSpeedAt + 2.0f * CMapVolumes::fGravity * fLift)) / CMapVolumes::fGravity;
    const float fReach = fGapJumpSpeed * (fGapDuckAfter + fFall);
    Spend(1);
    CTraceFilterWorldAndPropsOnly cFilter;
    const Vector vPoint = s.vFeet + Vector((float)dx, (float)dy, 0.0f) * fReach;
    CUtil::TraceLine(vPoint + Vector(0.0f, 0.0f, fGapClimb + 1.0f), vPoint - Vector(0.0f, 0.0f, fCrouchJump),
                     MASK_PLAYERSOLID, &cFilter);
    const trace_t& tr = CUtil::GetTraceResult();
    return !tr.startsolid && tr.fraction < 1.0f;
}

// The ground where a jump from the edge at vEdge along vAhead at fSpeed comes down: standing for the first
// moment of the jump, then crouched with the feet lifted, traced as the game flies it, straight across (a
// flight that a wall turned aside is no jump a bot makes) onto ground no lower than a jump climbs back and
// no higher than fGapClimb above the edge; false when it lands nowhere else.
bool JumpLanding(const Vector& vEdge, const Vector& vAhead, float fSpeed, Vector& vGround)
{
    const Vector vAcross(-vAhead.y, vAhead.x, 0.0f);
    const float fStandingHeight = (float)CMod::iPlayerHeight;
    Vector vVelocity = vAhead * fSpeed + Vector(0.0f, 0.0f, fJumpSpeed);
    Vector vTucked = vEdge + vVelocity * fGapDuckAfter;
    vTucked.z -= 0.5f * CMapVolumes::fGravity * fGapDuckAfter * fGapDuckAfter;
    vVelocity.z -= CMapVolumes::fGravity * fGapDuckAfter;
    const trace_t& trJump = Hull(vEdge, vTucked, fStandingHeight);
    if (trJump.startsolid || trJump.fraction < 1.0f)
        return false;
    vTucked.z += fStandingHeight - fCrouchedHeight;
    if (!Fits(vTucked, fCrouchedHeight))
        return false;
    Vector vLanding, vLandingVelocity;
    int iTeleport;
    return Fly(-1, vTucked, vVelocity, fCrouchedHeight, vLanding, vLandingVelocity, iTeleport) &&
           FindGround(vLanding + Vector(0.0f, 0.0f, 2.0f), 2.0f + fStep, fCrouchedHeight, vGround) &&
           vGround.z >= vEdge.z - fCrouchJump && vGround.z <= vEdge.z + fGapClimb &&
           std::fabs((vGround - vEdge).Dot(vAcross)) <= fGapDrift &&
           (vGround - vEdge).Dot(vAhead) >= 2.0f * CWaypointGenerator::iSampleStep &&
           CMapVolumes::Touching(vGround, fCrouchedHeight) == -1;
}

// The sample where a run-up to the edge at sample id in direction iDir starts: level ground behind the edge
// (fGapRunUp, or half as much where the floor behind is shorter, down to a grid step), walked in one go, where
// a player stands; -1 none. vRunUp: its ground.
int RunUp(int id, int iDir, Vector& vRunUp)
{
    const Vector vAhead((float)aDirections[iDir][0], (float)aDirections[iDir][1], 0.0f), vLift(0.0f, 0.0f, fStep);
    const float fStandingHeight = (float)CMod::iPlayerHeight;
    const Vector vEdge = aSamples[id].vFeet;
    bool bRunUp = false;
    for (float fBack = fGapRunUp; fBack >= (float)CWaypointGenerator::iSampleStep && !bRunUp; fBack *= 0.5f)
    {
        Vector vGround;
        if (!FindGround(vEdge - vAhead * fBack + vLift, 2.0f * fStep, fStandingHeight, vGround) ||
            std::fabs(vGround.z - vEdge.z) > fStep)
            continue;
        const trace_t& tr = Hull(vGround + vLift, vEdge + vLift, fStandingHeight);
        bRunUp = !tr.startsolid && tr.fraction >= 1.0f;
        vRunUp = vGround;
    }
    if (!bRunUp)
        return -1;
    int iFrom = FindSample(ColumnOf(vRunUp.x), ColumnOf(vRunUp.y), vRunUp.z);
    return iFrom == -1 || aSamples[iFrom].bCrouchOnly ? -1 : iFrom;
}

// A running jump across the gap from sample id at an edge, in direction iDir: a sprint from the run-up behind
// the edge and the jump at the edge (JumpLanding), onto ground a jump climbs back from; onto ground higher
// than the edge only when a slower jump lands there too. The samples of the run-up (known to the flood) and
// of the landing (made when new: the flood goes on from there), or false; fRunUp: from the run-up to the edge.
bool GapJump(int id, int iDir, int& iFrom, int& iTo, float& fRunUp)
{
    const CSample& s = aSamples[id];
    const float dx = (float)aDirections[iDir][0], dy = (float)aDirections[iDir][1];
    const Vector vAhead(dx, dy, 0.0f);
    const Vector vEdge = s.vFeet;
    Vector vRunUp;
    iFrom = RunUp(id, iDir, vRunUp);
    if (iFrom == -1)
        return false;
    Vector vGround, vSlowGround;
    if (!JumpLanding(vEdge, vAhead, fGapJumpSpeed, vGround) ||
        (vGround.z > vEdge.z + fGapRise && (!JumpLanding(vEdge, vAhead, fGapSlowSpeed, vSlowGround) ||
                                            std::fabs(vSlowGround.z - vGround.z) > fStep)))
        return false;
    int iSamples = aSamples.size();
    iTo = SampleFound(vGround, false);
    bNewGround = bNewGround || aSamples.size() > iSamples;
    fRunUp = (vEdge - vRunUp).Length2D();
    return iTo != -1 && iTo != iFrom;
}
} // namespace

// The parts' memory; bAll: the edges' marks too (a new generation).
static void ReleaseParts(bool bAll)
{
    aOrder = kest::vector<int>();
    aLow = kest::vector<int>();
    aPart = kest::vector<int>();
    aOpen = kest::vector<int>();
    aPath = kest::vector<int>();
    aPathLink = kest::vector<int>();
    aEntered = kest::vector<char>();
    aLeft = kest::vector<char>();
    iNextOrder = iParts = 0;
    if (!bAll)
        return;
    iNextEdge = iPasses = 0;
}

void ResetGaps()
{
    ReleaseParts(true);
}

float GapRunUp(int iFrom, int iTo)
{
    for (int i = 0; i < aGapJumps.size(); ++i)
        if (aGapJumps[i].iFrom == iFrom && aGapJumps[i].iTo == iTo)
            return aGapJumps[i].fRunUp;
    return 0.0f;
}

bool JumpAcrossGaps()
{
    if (aGapEdges.size() == 0)
    {
        bGapsSearched = true;
        return true;
    }
    // Stage 0 of the first pass: every sample without a part yet (a store per sample: the loop costs less
    // than a trace). Later passes keep the parts: samples made since (new ground) have none.
    if (iStage == 0)
    {
        if (iPasses == 0)
        {
            ReleaseParts(true);
            aOrder.resize(aSamples.size(), -1);
            aLow.resize(aSamples.size(), -1);
            aPart.resize(aSamples.size(), -1);
        }
        bNewGround = false;
        iStage = iPasses == 0 ? 1 : 2;
    }
    if (iStage == 1)
    {
        if (!FindParts())
            return false;
        iStage = 2;
    }
    // Stage 2: the edges not looked at yet, in flood order: a jump across, else a leap down onto a ledge.
    while (iNextEdge < aGapEdges.size())
    {
        int iEdge = iNextEdge++;
        int id = aGapEdges[iEdge] / 4, iDir = aGapEdges[iEdge] % 4;
        int iPart = PartOf(id);
        const int dx = aDirections[iDir][0], dy = aDirections[iDir][1];
        bool bJumped = false;
        if (!aSamples[id].bCrouchOnly && WorthAJump(id, dx, dy, iPart))
        {
            int iFrom = -1, iTo = -1;
            float fRunUp = 0.0f;
            if (GapJump(id, iDir, iFrom, iTo, fRunUp) && PartOf(iTo) != PartOf(iFrom) && !Joined(iFrom, iTo))
            {
                aSamples[iFrom].bForced = aSamples[iTo].bForced = true;
                aGapJumps.push_back(CGapJump{iFrom, iTo, fRunUp});
                AddLink(iFrom, iTo, EMoveGapJump);
                Enter(iFrom, iTo);
                bJumped = true;
            }
        }
        // A leap starts with a run-up (a bot standing at the edge would drop short), and a slower one comes
        // down on the same ledge too: there it ends.
        if (!bJumped && iPart != -1 && !aSamples[id].bCrouchOnly && WorthALeap(id, dx, dy, iPart))
        {
            bool bHurts = false, bShortHurts = false;
            Vector vRunUp;
            int iTo = Leap(id, iDir, bHurts, false), iFrom = iTo == -1 ? -1 : RunUp(id, iDir, vRunUp);
            int iShort = iFrom == -1 ? -1 : Leap(id, iDir, bShortHurts, false, fLeapShort * CMod::fPlayerSpeedRun);
            if (iShort != -1 && PartOf(iShort) == PartOf(iTo) && LeapWanted(iPart, PartOf(iTo)))
            {
                iTo = iShort;
                bHurts = bHurts || bShortHurts;
                aSamples[iFrom].bForced = aSamples[iTo].bForced = true;
                AddLink(iFrom, iTo, EMoveLeap);
                aVolumeMoves.push_back(CVolumeMove{iFrom, iTo, EMoveWalk, bHurts, false, -1});
                Enter(iFrom, iTo);
            }
        }
        if (!Visited() || iUnitsLeft <= 0)
            return false;
    }
    // New ground: the flood goes on there, and its edges get a pass of their own.
    ++iPasses;
    bGapsSearched = !bNewGround || iPasses >= iMostPasses;
    if (bGapsSearched)
        ReleaseParts(true);
    return true;
}
} // namespace waypoint_generation
