// Connection: the regions of the waypoints, the candidate paths between neighbours, their test, and the
// witnesses of failed candidates for the next round.
#include "waypoint_generator_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace waypoint_generation
{
static bool IsFall(int iMove)
{
    return iMove == EMoveDrop || iMove == EMoveDamage || iMove == EMoveOffLedge;
}

// The move from one sample to another is a fall (either way round it is no walk on one level).
static bool FallBetween(int iFrom, int iTo)
{
    const kest::vector<CLink>& aLinks = aSamples[iFrom].aLinks;
    for (int k = 0; k < aLinks.size(); ++k)
        if (aLinks[k].iTo == iTo && IsFall(aLinks[k].iMove))
            return true;
    return false;
}

// Samples of the regions' first growth with a fall to a sample still left.
static kest::vector<int> aFallBorder;

// Every sample gets the chosen sample nearest to it in flood moves (either way); traps get none. Regions first
// grow over the moves on a level, then on from their samples with falls to the samples still left: a ledge's
// waypoint owns the ledge, not the floor under it, so that candidates across a ledge come from its drops, and
// those up stairs from walks along them rather than from the floor. One slice: true when it is done.
bool AssignRegions()
{
    if (iStage == 0)
    {
        // A store per sample: the whole loop costs less than a trace.
        for (int i = 0; i < aSamples.size(); ++i)
            aSamples[i].iRegion = -1;
        iStage = 1;
        aFallBorder.clear();
        for (int i = 0; i < aChosen.size(); ++i)
            if (!aSamples[aChosen[i]].bTrap)
            {
                aSamples[aChosen[i]].iRegion = aChosen[i];
                aFront.push_back(aChosen[i]);
            }
    }
    while (iStage <= 2)
    {
        if (iHead >= aFront.size())
        {
            if (iStage == 1)
            {
                // On with the falls, from the samples that have them.
                iHead = aFront.size();
                for (int i = 0; i < aFallBorder.size(); ++i)
                    aFront.push_back(aFallBorder[i]);
                aFallBorder = kest::vector<int>();
            }
            ++iStage;
            continue;
        }
        int id = aFront[iHead++];
        int iRegion = aSamples[id].iRegion;
        const CSample& s = aSamples[id];
        for (int k = 0; k < s.aLinks.size() + s.aFrom.size(); ++k)
        {
            bool bOut = k < s.aLinks.size();
            int iNext = bOut ? s.aLinks[k].iTo : s.aFrom[k - s.aLinks.size()];
            if (aSamples[iNext].iRegion != -1 || aSamples[iNext].bTrap)
                continue;
            if (iStage == 1 && (bOut ? IsFall(s.aLinks[k].iMove) : FallBetween(iNext, id)))
            {
                if (aFallBorder.empty() || aFallBorder[aFallBorder.size() - 1] != id)
                    aFallBorder.push_back(id);
                continue;
            }
            aSamples[iNext].iRegion = iRegion;
            aFront.push_back(iNext);
        }
        if (!Visited())
            return false;
    }
    return true;
}

int FindTested(int iFrom, int iTo)
{
    kest::vector<int>& aBucket = cTestedPairs.Get(iFrom, iTo, 1);
    for (int i = 0; i < aBucket.size(); ++i)
        if (aTested[aBucket[i]].iFrom == iFrom && aTested[aBucket[i]].iTo == iTo)
            return aBucket[i];
    return -1;
}

// Pairs of waypoints whose regions touch through a sample move. One slice: true when it is done.
bool CollectCandidates()
{
    if (iStage == 0)
    {
        iStage = 1;
        aCandidates.clear();
        cSeenPairs.Clear();
    }
    while (iIndex < aSamples.size())
    {
        int i = iIndex++;
        const CSample& s = aSamples[i];
        for (int k = 0; k < s.aLinks.size(); ++k)
        {
            const CLink& l = s.aLinks[k];
            int a = s.iRegion, b = aSamples[l.iTo].iRegion;
            if (a == -1 || b == -1 || a == b)
                continue;
            // A jump or a climb starts where its path starts.
            if (IsLedgeMove(l.iMove) && (a != i || b != l.iTo))
                continue;
            kest::vector<int>& aBucket = cSeenPairs.Get(a, b, 2);
            int iKnown = -1;
            for (int j = 0; j < aBucket.size() && iKnown == -1; ++j)
                if (aCandidates[aBucket[j]].iFrom == a && aCandidates[aBucket[j]].iTo == b)
                    iKnown = aBucket[j];
            if (iKnown != -1)
            {
                // A jump, climb or drop made for these two waypoints beats a walk between their regions.
                if (IsLedgeMove(l.iMove))
                    aCandidates[iKnown] = CCandidate{a, b, i, l.iTo, l.iMove};
                continue;
            }
            aBucket.push_back(aCandidates.size());
            aCandidates.push_back(CCandidate{a, b, i, l.iTo, l.iMove});
        }
        if (!Visited())
            return false;
    }
    iCandidate = 0;
    return true;
}

Vector Eye(int iSample, bool bCrouched)
{
    const CSample& s = aSamples[iSample];
    return s.vFeet + Vector(0.0f, 0.0f, (float)(bCrouched ? CMod::iPlayerEyeCrouched : CMod::iPlayerEye));
}

// The first teleporter or jump pad within the drift of a walking bot from a hull at vFeet; -1 none.
static int NearVolume(const Vector& vFeet, float fHeight)
{
    const Vector vDrift(fHalfWidth + fWalkDrift, fHalfWidth + fWalkDrift, 0.0f);
    return CMapVolumes::TouchingBox(vFeet - vDrift, vFeet + vDrift + Vector(0.0f, 0.0f, fHeight));
}

// Walks a hull of that height along the straight way from vFrom to vTo in short moves, stepping up and
// down as a player does; false when it is blocked, falls somewhere other than down to the end's level, or
// comes near a teleporter or jump pad. Standing wholly on a lift at the bottom starts it: a walk does so only
// where it ends on that lift (its boarding), never on its way nor from its start, unless the lift rises no
// higher than a safe fall (a player it carries off walks off it and drops back).
static bool StartsHighLift(const Vector& vFeet)
{
    int iLift = CMapVolumes::LiftUnder(vFeet, true);
    return iLift != -1 && CMapVolumes::Get(iLift).fTravel > fSafeFall;
}

static bool WalkStraight(const Vector& vFrom, const Vector& vTo, float fHeight, float fLift, bool bStairs = false,
                         float fMoveLength = 16.0f)
{
    const int iNearFrom = NearVolume(vFrom, fHeight), iNearTo = NearVolume(vTo, fHeight);
    const int iLiftTo = CMapVolumes::LiftUnder(vTo, true);
    if (StartsHighLift(vFrom))
    {
        szRefusal = "hull walk starts on a lift";
        return false;
    }
    // The moves check where they end, each a drift away from a volume but the ends; near an end the
    // straight way itself must keep clear of it, or a player setting out from a waypoint beside a jump
    // pad's corner is thrown before his first move ends.
    float fFraction;
    if ((iNearFrom != -1 || iNearTo != -1) && CMapVolumes::FirstOnWay(-1, vFrom, vTo, fHeight, fFraction) != -1)
    {
        szRefusal = "hull walk meets a teleporter or jump pad";
        return false;
    }
    Vector vDelta = vTo - vFrom;
    vDelta.z = 0.0f;
    const float fLength = vDelta.Length();
    int n = (int)std::ceil(fLength / fMoveLength);
    if (n < 1)
        n = 1;
    const float fMove = fLength / n, fNearEnd = 2.0f * fMove + 0.01f;
    // Moves of 16 units step up no more than 18 each; stairs whose steps lie closer together rise higher
    // within one. Where such stairs may lie (bStairs), a move blocked on the way up is made again in moves
    // as short as a running player's in a tick (up to where it would have ended), which step up each; each
    // of these ends on walkable ground, since the slide up a steep side that a move allows would add up
    // along a steep face. So is a move that comes down on steep ground.
    float fDone = 0.0f, fFineUntil = 0.0f, fFallTop = -1e30f;
    Vector vFeet = vFrom, vLift(0.0f, 0.0f, fLift);
    while (fDone < fLength || fDone == 0.0f)
    {
        bool bFine = fFineUntil > fDone;
        float fNext = bFine ? std::min(fDone + fTickMove, fFineUntil) : std::min(fDone + fMove, fLength);
        Vector vNext = fLength > 0.0f ? vFrom + vDelta * (fNext / fLength) : vTo;
        vNext.z = vFeet.z;
        const trace_t& tr = Hull(vFeet + vLift, vNext + vLift, fHeight);
        if (tr.startsolid || tr.fraction < 1.0f)
        {
            if (bStairs && !bFine && !tr.startsolid && vTo.z > vFeet.z + fStep && fMove > fTickMove)
            {
                fFineUntil = fNext;
                continue;
            }
            szRefusal = "hull walk blocked";
            return false;
        }
        // The last short move may slide up onto the end's own ground, where the flood stood the hull.
        const bool bSlides = !bFine || fNext >= fLength - fTickMove;
        Vector vGround;
        int iGround =
            GroundUnder(vNext + vLift, fStep + fLongestFall, fHeight, vGround, bSlides ? vFeet.z + fSlideUp : -1e30f);
        if (iGround != EGroundFound)
        {
            // Up a curved floor a longer move's hull may come down on the steep side of a facet's edge,
            // higher than it slides up: a player walking there moves a tick at a time, each move ending on
            // walkable ground.
            if (iGround == EGroundSteep && !bFine && fMove > fTickMove && vTo.z > vFeet.z + fSlideUp)
            {
                fFineUntil = fNext;
                continue;
            }
            szRefusal = iGround == EGroundSteep ? "hull walk on steep ground" : "hull walk finds no ground";
            return false;
        }
        if (vFeet.z - vGround.z > fStep && vGround.z < vTo.z - fStep)
        {
            szRefusal = "hull walk falls below the end";
            return false;
        }
        // A player walking off an edge falls while he goes on: over the rest of the way he may be anywhere
        // between the ground and the edge's height, and a volume there (a jump pad's push reaching up above
        // its pad) throws him off or takes him elsewhere.
        if (vFeet.z - vGround.z > fStep)
            fFallTop = std::max(fFallTop, vFeet.z);
        if (fFallTop > vGround.z + fStep &&
            CMapVolumes::TouchingBox(vGround - Vector(fHalfWidth, fHalfWidth, 0.0f),
                                     Vector(vGround.x + fHalfWidth, vGround.y + fHalfWidth, fFallTop + fHeight)) != -1)
        {
            szRefusal = "hull walk falls through a teleporter or jump pad";
            return false;
        }
        // A teleporter or jump pad on the way would take the player elsewhere; a bot drifts a little off
        // the straight way, except at its ends (on a waypoint) when they lie that near the volume anyway.
        int iNear = NearVolume(vGround, fHeight);
        bool bAtEnd = (fNext <= fNearEnd && iNear == iNearFrom) || (fNext >= fLength - fNearEnd && iNear == iNearTo);
        if (CMapVolumes::Touching(vGround, fHeight) != -1 || (iNear != -1 && !bAtEnd))
        {
            szRefusal = "hull walk meets a teleporter or jump pad";
            return false;
        }
        if (StartsHighLift(vGround) && CMapVolumes::LiftUnder(vGround, true) != iLiftTo)
        {
            szRefusal = "hull walk crosses a lift";
            return false;
        }
        vFeet = vGround;
        fDone = fNext;
        if (fLength == 0.0f)
            break;
    }
    if (std::fabs(vFeet.z - vTo.z) > fStep)
    {
        szRefusal = "hull walk ends on another level";
        return false;
    }
    return true;
}

// A walk on a level or up over a gap that the hull bridges (a narrow crack, a gap between a floor's lip and a
// walkway beside it): the hull stands all the way, in moves of a quarter of its width, along the straight
// way and along both lines a walking bot strays to beside it.
static bool WalkOverGap(const Vector& vFrom, const Vector& vTo, float fHeight)
{
    const float fMoveLength = fHalfWidth / 2.0f;
    Vector vAside(vFrom.y - vTo.y, vTo.x - vFrom.x, 0.0f);
    if (vAside.Length() < 1.0f)
        return WalkStraight(vFrom, vTo, fHeight, fStep, false, fMoveLength);
    vAside *= fWalkDrift / vAside.Length();
    return WalkStraight(vFrom, vTo, fHeight, fStep, false, fMoveLength) &&
           WalkStraight(vFrom + vAside, vTo + vAside, fHeight, fStep, false, fMoveLength) &&
           WalkStraight(vFrom - vAside, vTo - vAside, fHeight, fStep, false, fMoveLength);
}

// The reachability test between the eyes of two samples, its traces and its two contents queries spent.
static TReach Reach(int iFrom, int iTo, bool bCrouched)
{
    unsigned iTracesBefore = CUtil::GetTraceCount();
    CUtil::bDrawReachability = false;
    TReach iReach = CUtil::GetReachableInfoFromTo(Eye(iFrom, bCrouched), Eye(iTo, bCrouched));
    CUtil::bDrawReachability = true;
    Spend((int)(CUtil::GetTraceCount() - iTracesBefore) + 2);
    if (iReach == EReachNotReachable)
        szRefusal = CUtil::GetReachRefusal();
    return iReach;
}

// A swimmer heads straight for a path's end, up or down as the waypoint lies: his hull passes that way, or
// up from the lower end first and then across (pressed against a ceiling or a wall's face he slides along
// it); and the reachability test lets the way through (both ends under water).
static bool SwimStraight(int iFrom, int iTo)
{
    const float fHeight = (float)CMod::iPlayerHeight;
    const Vector vLift(0.0f, 0.0f, 1.0f);
    const Vector &vFrom = aSamples[iFrom].vFeet, &vTo = aSamples[iTo].vFeet;
    const trace_t& tr = Hull(vFrom + vLift, vTo + vLift, fHeight);
    bool bPasses = !tr.startsolid && tr.fraction >= 1.0f;
    if (!bPasses)
    {
        const Vector &vLow = vFrom.z < vTo.z ? vFrom : vTo, &vHigh = vFrom.z < vTo.z ? vTo : vFrom;
        const Vector vCorner(vLow.x, vLow.y, vHigh.z);
        const trace_t& trUp = Hull(vLow + vLift, vCorner + vLift, fHeight);
        if (!trUp.startsolid && trUp.fraction >= 1.0f)
        {
            const trace_t& trAcross = Hull(vCorner + vLift, vHigh + vLift, fHeight);
            bPasses = !trAcross.startsolid && trAcross.fraction >= 1.0f;
        }
    }
    if (!bPasses)
    {
        szRefusal = "swim blocked";
        return false;
    }
    TReach iReach = Reach(iFrom, iTo, false);
    if (iReach != EReachReachable && iReach != EReachNotReachable)
        szRefusal = "swim ends out of the water";
    return iReach == EReachReachable;
}

// Water up to a standing player's waist where he lands takes any fall (the game spares feet in water, a
// waist under water counts as that everywhere).
static bool LandsInDeepWater(const Vector& vFeet)
{
    return (Contents(vFeet + Vector(0.0f, 0.0f, (float)CMod::iPlayerHeight * 0.5f)) & CONTENTS_WATER) != 0;
}

// The flags of a way down by fDrop onto vFeet: damage for a fall that hurts (unless into water), crouch.
static TPathFlags DropFlags(float fDrop, const Vector& vFeet, bool bCrouch)
{
    TPathFlags iFlags = FPathNone;
    if (fDrop > fSafeFall && !(Contents(vFeet + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER))
        iFlags |= FPathDamage;
    if (bCrouch)
        iFlags |= FPathCrouch;
    return iFlags;
}

// Tests one candidate; the path's flags, or false when no path fits.
bool TestCandidate(const CCandidate& c, TPathFlags& iFlags)
{
    iFlags = FPathNone;
    const CSample& a = aSamples[c.iFrom];
    const CSample& b = aSamples[c.iTo];
    if (c.iMove == EMoveLadder)
    {
        iFlags = FPathLadder;
        return true;
    }
    // Ridden on a lift: the flood traced the step off at the top. The path has no flag of its own (a bot finds
    // the lift under its start, CMapVolumes::Link).
    if (c.iMove == EMoveLift)
        return true;
    // Carried by a teleporter or a jump pad, sliding down steep ground or leaping over a gap: no line of sight,
    // no walk; the flood traced the way. The path has no flag of its own (a bot finds the volume beside its
    // start, CMapVolumes::Link; a slide or a leap starts with a walk off the edge), but the jump that steps onto a raised
    // volume, the damage of a landing, and the crouch of a throw flown crouched.
    if (c.iMove == EMoveTeleport || c.iMove == EMoveThrow || c.iMove == EMoveSlide || c.iMove == EMoveLeap)
    {
        for (int i = 0; i < aVolumeMoves.size(); ++i)
        {
            const CVolumeMove& m = aVolumeMoves[i];
            if (m.iFrom != c.iFrom || m.iTo != c.iTo)
                continue;
            iFlags = m.bHurts ? FPathDamage : FPathNone;
            if (m.iEnterMove == EMoveJump || m.iEnterMove == EMoveCrouchJump)
                iFlags |= FPathJump;
            if (m.iEnterMove == EMoveCrouchJump || m.bCrouched)
                iFlags |= FPathCrouch;
        }
        return true;
    }
    // Across a gap: sprinting from the run-up, jumping at the edge, crouched in the air; the flood traced the
    // flight. A bot takes a path that a teleporter or jump pad beside its start leads along through the
    // volume instead (one in the gap that throws players across): no jump there.
    if (c.iMove == EMoveGapJump)
    {
        if (CMapVolumes::Link(Eye(c.iFrom, false), Eye(c.iTo, false)) != -1)
        {
            szRefusal = "jump meets a teleporter or jump pad";
            return false;
        }
        iFlags = FPathJump | FPathCrouch | FPathSprint;
        return true;
    }
    // Out of the water: a swimmer heading for the ledge rises along the wall to the surface, and the game's
    // water jump takes him onto it; the flood traced the way.
    if (c.iMove == EMoveWaterJump)
        return true;
    bool bJump = c.iMove == EMoveJump || c.iMove == EMoveCrouchJump;
    // A jump up into a crawl space is a crouch-jump, and the reachability test looks from crouched eyes: a
    // standing one there lies in the space's ceiling.
    bool bCrouch = bJump && (a.bCrouchOnly || b.bCrouchOnly);
    if (!bJump && !WalkStraight(a.vFeet, b.vFeet, (float)CMod::iPlayerHeight, fStep))
    {
        // Between two places under water a swimmer takes the straight way where no walk leads.
        if (c.iMove == EMoveSwim || (IsSwimmer(c.iFrom) && IsSwimmer(c.iTo)))
            return SwimStraight(c.iFrom, c.iTo);
        // The standing walk's reason is the telling one.
        const char* szStanding = szRefusal;
        if (!WalkStraight(a.vFeet, b.vFeet, fCrouchedHeight, fStep) &&
            !WalkStraight(a.vFeet, b.vFeet, fCrouchedHeight, fLowLift))
        {
            szRefusal = szStanding;
            return false;
        }
        bCrouch = true;
    }
    // A fall that takes the way farther than the reachability test reaches (it refuses every path longer
    // than the automatic-waypoint distance; the way across lies within it): the flood's hull fall and the
    // walk above, which went off the edge and down to the end's level, stand for it, as far down as a player
    // at full health lands alive.
    float fDrop = a.vFeet.z - b.vFeet.z;
    bool bFall = c.iMove == EMoveOffLedge || c.iMove == EMoveDrop || c.iMove == EMoveDamage;
    if (bFall && fDrop > fStep && (b.vFeet - a.vFeet).Length2D() <= fLongestPath &&
        Eye(c.iFrom, bCrouch).DistTo(Eye(c.iTo, bCrouch)) > fLongestPath)
    {
        if (fDrop > DeepestDrop() && !LandsInDeepWater(b.vFeet))
        {
            szRefusal = "fall kills";
            return false;
        }
        iFlags |= DropFlags(fDrop, b.vFeet, bCrouch);
        return true;
    }
    TReach iReach = Reach(c.iFrom, c.iTo, bCrouch);
    if (iReach == EReachNotReachable)
    {
        // Over a gap narrower than a player: the test's line falls into it and finds the far side too high
        // to climb, but the hull stands on both sides all the way, as a walk in moves of a quarter of its
        // width shows (none falls below the end), and no obstacle higher than a step stands in its way. Down
        // a drop any such walk will do; on a level or up, the way is walked over the gap, so it must
        // hold wherever a walking bot strays.
        const char* szReach = szRefusal;
        const float fHeight = bCrouch ? fCrouchedHeight : (float)CMod::iPlayerHeight;
        if (bJump || fDrop > DeepestDrop() || std::strcmp(szReach, "too high to jump") != 0 ||
            !(fDrop > fStep ? WalkStraight(a.vFeet, b.vFeet, fHeight, fStep, false, fHalfWidth / 2.0f)
                            : WalkOverGap(a.vFeet, b.vFeet, fHeight)))
        {
            szRefusal = szReach;
            return false;
        }
        iFlags |= DropFlags(fDrop, b.vFeet, bCrouch);
        return true;
    }
    // Into a crawl space the test sees the way from crouched eyes but may take the rise onto its floor for a
    // slope walked up; the flood's hull found it needs the jump.
    if (bJump && b.bCrouchOnly && iReach == EReachReachable)
        iReach = EReachNeedJump;
    if (iReach == EReachNeedJump)
    {
        // Only the ledges the flood found are jumped: a jump starts where its path starts.
        if (!bJump)
        {
            szRefusal = "reachable only with a jump";
            return false;
        }
        iFlags |= FPathJump;
        if (b.vFeet.z - a.vFeet.z > fPlainJump)
            iFlags |= FPathCrouch;
    }
    else if (bJump)
    {
        // Stairs whose steps lie closer together than the flood's grid: its move found one rise too high
        // for a step, but the test walks them, and so does a hull in short moves.
        if (bCrouch || !WalkStraight(a.vFeet, b.vFeet, (float)CMod::iPlayerHeight, fStep, true))
        {
            szRefusal = "jump found no jump";
            return false;
        }
    }
    if (iReach == EReachFallDamage)
        iFlags |= FPathDamage;
    if (bCrouch)
        iFlags |= FPathCrouch;
    return true;
}

// Argument of a jump path: the run-up's time before the jump (deciseconds; the duration stays the default),
// so that the bot leaves the ground with the front of its hull fJumpLead before the ledge's face. At run
// speed it meets the face just after pulling its legs up, slower nearer the top of the jump: closer, it
// bumps the face before and is carried over by the crouch, farther, it comes down short. The face is
// traced a step above the take-off; found nowhere it is taken to lie where the landing's hull just stands
// on the ledge. Every jump waits at least a tenth of a second: a bot that starts the path standing (after a
// turn, or tested on that path alone) takes that long to reach its run speed, and jumping at once it would
// drift at the air control's speed and come down short of a ledge even a few units away; one that comes
// running meets the face on the ground and jumps from its foot, which the crouch carries over. The jump
// into a teleporter or onto a jump pad comes at once: its path starts beside the volume.
unsigned short JumpArgument(const CCandidate& c, TPathFlags iFlags)
{
    if (!(iFlags & FPathJump) || c.iMove == EMoveTeleport || c.iMove == EMoveThrow)
        return 0;
    // Across a gap the bot jumps where the floor ends; the time is the latest a bot running the run-up
    // reaches the edge.
    if (c.iMove == EMoveGapJump)
        return (unsigned short)std::ceil((GapRunUp(c.iFrom, c.iTo) + fHalfWidth) / CMod::fPlayerSpeedRun * 10.0f);
    const Vector &vFrom = aSamples[c.iFrom].vFeet, &vTo = aSamples[c.iTo].vFeet;
    Vector vDelta = vTo - vFrom;
    vDelta.z = 0.0f;
    float fLength = vDelta.Length();
    // Free travel of the hull's front up to the face.
    float fFree = fLength - 2.0f * fHalfWidth;
    if (fLength > 0.0f)
    {
        const Vector vLift(0.0f, 0.0f, fStep + 1.0f);
        Vector vPast = vFrom + vDelta * ((fLength + fHalfWidth) / fLength);
        const trace_t& tr = Hull(vFrom + vLift, vPast + vLift, 1.0f);
        if (!tr.startsolid && tr.fraction < 1.0f)
            fFree = tr.fraction * (fLength + fHalfWidth);
    }
    float fRunUp = fFree - fJumpLead;
    int iTime = fRunUp > 0.0f ? (int)(fRunUp / CMod::fPlayerSpeedRun * 10.0f + 0.5f) : 0;
    return (unsigned short)(iTime < 1 ? 1 : iTime > 255 ? 255 : iTime);
}

// Keeps a sample (or a neighbour, see SelectableNear) as a waypoint of the next round.
static void ForceNear(int id)
{
    int iPick = SelectableNear(id);
    if (iPick != -1 && aSamples[iPick].iWaypoint == -1)
    {
        aSamples[iPick].bForced = true;
        aForcedNew.push_back(iPick);
        bForcedMore = true;
    }
}

// A way of at most iSteps tested paths leads from one waypoint's sample to the other's.
bool JoinedWithin(int iFrom, int iTo, int iSteps)
{
    ++iVisitStamp;
    kest::vector<int> aFront, aNext;
    aFront.push_back(iFrom);
    aSamples[iFrom].iVisit = iVisitStamp;
    for (int iStep = 0; iStep < iSteps && !aFront.empty(); ++iStep)
    {
        aNext.clear();
        for (int i = 0; i < aFront.size(); ++i)
        {
            const kest::vector<int>& aPaths = aSamples[aFront[i]].aPaths;
            for (int k = 0; k < aPaths.size(); ++k)
            {
                if (aPaths[k] == iTo)
                    return true;
                if (aSamples[aPaths[k]].iVisit != iVisitStamp)
                {
                    aSamples[aPaths[k]].iVisit = iVisitStamp;
                    aNext.push_back(aPaths[k]);
                }
            }
        }
        aFront = aNext;
    }
    return false;
}

// Keeps the samples of a failed candidate's move as waypoints of the next round. Below a drop, the one a few
// steps out from the wall: from the foot of the wall the line of sight to the top passes through its edge.
void ForceWitness(const CCandidate& c)
{
    ForceNear(c.iWitnessFrom);
    int iTo = c.iWitnessTo;
    if (aSamples[c.iWitnessFrom].vFeet.z - aSamples[iTo].vFeet.z > fStep)
    {
        int dx, dy;
        GridDirection(c.iWitnessFrom, iTo, dx, dy);
        iTo = WalkOn(iTo, dx, dy, iDropRunOut);
    }
    ForceNear(iTo);
}
} // namespace waypoint_generation
