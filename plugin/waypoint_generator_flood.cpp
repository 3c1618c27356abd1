// The flood: samples a player stands on, the moves between them (walks, drops, jumps, ladders, teleporters and
// jump pads) from every spawn point and item, and the traps nobody climbs out of.
#include "waypoint_generator_state.h"

#include <cmath>
#include <cstring>

namespace waypoint_generation
{
int ColumnOf(float f)
{
    return (int)std::floor(f / CWaypointGenerator::iSampleStep + 0.5f);
}

const trace_t& Hull(const Vector& vFrom, const Vector& vTo, float fHeight)
{
    Spend(1);
    CNoPlayersTraceFilter cFilter;
    CUtil::TraceHull(vFrom, vTo, Vector(-fHalfWidth, -fHalfWidth, 0.0f), Vector(fHalfWidth, fHalfWidth, fHeight),
                     MASK_PLAYERSOLID, &cFilter);
    return CUtil::GetTraceResult();
}

bool Fits(const Vector& vFeet, float fHeight)
{
    const trace_t& tr = Hull(vFeet, vFeet, fHeight);
    return !tr.startsolid && !tr.allsolid;
}

int Contents(const Vector& v)
{
    Spend(1);
    return pEngineTrace->GetPointContents(v);
}

// One quarter of a player's hull (iQuarter 0 .. 3) swept down from vFrom to vTo meets ground it stands on.
static bool QuarterOnGround(const Vector& vFrom, const Vector& vTo, float fHeight, int iQuarter)
{
    Spend(1);
    const float x0 = iQuarter & 1 ? 0.0f : -fHalfWidth, y0 = iQuarter & 2 ? 0.0f : -fHalfWidth;
    CNoPlayersTraceFilter cFilter;
    CUtil::TraceHull(vFrom, vTo, Vector(x0, y0, 0.0f), Vector(x0 + fHalfWidth, y0 + fHalfWidth, fHeight),
                     MASK_PLAYERSOLID, &cFilter);
    const trace_t& tr = CUtil::GetTraceResult();
    return !tr.startsolid && tr.fraction < 1.0f && tr.plane.normal.z >= fMinFloorNormal;
}

// Ground under a point for a hull of that height (EGroundFound), or why there is none within fDepth. As in
// the game's own ground test, a hull that meets a steep side first (the edge of a curved floor's facet, a
// slope beside a ledge) stands there when one of its quarters meets walkable ground; but a step up never
// ends on a steep side (the game's step takes walkable ground only), so such ground counts only up to
// fSteepUpTo, the highest a move may reach by sliding on.
int GroundUnder(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo)
{
    const Vector vBelow = vAbove - Vector(0.0f, 0.0f, fDepth);
    const trace_t& tr = Hull(vAbove, vBelow, fHeight);
    if (tr.startsolid)
        return EGroundInSolid;
    if (tr.fraction >= 1.0f)
        return EGroundMissing;
    if (tr.plane.normal.z < fMinFloorNormal)
    {
        const Vector vEnd = tr.endpos;
        if (vEnd.z > fSteepUpTo)
            return EGroundSteep;
        int iQuarter = 0;
        while (iQuarter < 4 && !QuarterOnGround(vAbove, vBelow, fHeight, iQuarter))
            ++iQuarter;
        if (iQuarter == 4)
            return EGroundSteep;
        vGround = vEnd;
        return EGroundFound;
    }
    vGround = tr.endpos;
    return EGroundFound;
}

bool FindGround(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo)
{
    return GroundUnder(vAbove, fDepth, fHeight, vGround, fSteepUpTo) == EGroundFound;
}

static int MoveFailOfGround(int iGround)
{
    return iGround == EGroundInSolid ? EMoveFailSolid : (iGround == EGroundSteep ? EMoveFailSteep : EMoveFailHole);
}

// The world and the map's own brush entities that hold still under a player: a door lying shut as a floor, a
// bridge; not a prop (a barrel is pushed away from under him) nor a lift (it carries him off).
class CMapGroundTraceFilter : public CNoPlayersTraceFilter
{
public:
    bool ShouldHitEntity(IHandleEntity* pEntity, int iMask) override
    {
        if (!CNoPlayersTraceFilter::ShouldHitEntity(pEntity, iMask))
            return false;
        int iIndex = pEntity->GetRefEHandle().GetEntryIndex();
        if (iIndex == 0)
            return true;
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(iIndex);
        if (pEdict == nullptr || std::strncmp(pEdict->GetClassName(), "func_", 5) != 0)
            return false;
        for (int i = 0; i < CMapVolumes::Size(); ++i)
            if (CMapVolumes::Get(i).iType == CMapVolumes::EVolumeLift && CMapVolumes::Get(i).iEntity == iIndex)
                return false;
        return true;
    }
};

// The ground under the centre of a hull standing at vFeet is at most a step lower (stairs are fine).
static bool CentreSupported(const Vector& vFeet)
{
    Spend(1);
    CMapGroundTraceFilter cFilter;
    CUtil::TraceLine(vFeet + Vector(0.0f, 0.0f, 1.0f), vFeet - Vector(0.0f, 0.0f, fStep), MASK_PLAYERSOLID, &cFilter);
    return CUtil::GetTraceResult().fraction < 1.0f;
}

// A hull of that height standing at vFeet touches a hurting volume.
static bool Hurts(const Vector& vFeet, float fHeight)
{
    for (int i = 0; i < aHurtMins.size(); ++i)
    {
        const Vector &vMins = aHurtMins[i], &vMaxs = aHurtMaxs[i];
        if (vFeet.x - fHalfWidth <= vMaxs.x && vFeet.x + fHalfWidth >= vMins.x && vFeet.y - fHalfWidth <= vMaxs.y &&
            vFeet.y + fHalfWidth >= vMins.y && vFeet.z <= vMaxs.z && vFeet.z + fHeight >= vMins.z)
            return true;
    }
    return false;
}

int FindSample(int x, int y, float z)
{
    kest::vector<int>& aBucket = cColumns.Get(x, y, 0);
    for (int i = 0; i < aBucket.size(); ++i)
    {
        const CSample& s = aSamples[aBucket[i]];
        if (s.iColumnX == x && s.iColumnY == y && std::fabs(s.vFeet.z - z) < fSameFloor)
            return aBucket[i];
    }
    return -1;
}

// The sample at those feet (made and queued when new); -1 when the flood is full or a player there would be
// hurt by the map (the kill volume over a map's void would otherwise be flooded whole). Spawn points and
// items (bSeed) are taken wherever the map puts them.
static int SampleAt(const Vector& vFeet, bool bCrouchOnly, bool bSeed = false)
{
    int x = ColumnOf(vFeet.x), y = ColumnOf(vFeet.y);
    int id = FindSample(x, y, vFeet.z);
    if (id != -1 || aSamples.size() >= iMaxSamples)
        return id;
    if (!bSeed && Hurts(vFeet, bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight))
        return -1;
    CSample s;
    s.vFeet = vFeet;
    s.iColumnX = x;
    s.iColumnY = y;
    s.bCrouchOnly = bCrouchOnly;
    s.bEdge = !CentreSupported(vFeet);
    s.bForced = false;
    s.bTrap = false;
    s.bOnLift = CMapVolumes::LiftUnder(vFeet, true) != -1;
    s.bInDoor = CMapVolumes::InDoorway(vFeet, bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight);
    s.iBlocked = 0;
    s.iWalksBack = 0;
    s.iHeadroom = -1;
    s.fClearTo = vFeet.z;
    s.fSwimTop = NAN;
    std::memset(s.aMoveFail, EMoveFailNone, sizeof(s.aMoveFail));
    s.iWaypoint = -1;
    s.iRegion = -1;
    s.iRoom = -1;
    s.iVisit = 0;
    id = aSamples.size();
    aSamples.push_back(s);
    cColumns.Get(x, y, 0).push_back(id);
    aQueue.push_back(id);
    return id;
}

void AddLink(int iFrom, int iTo, int iMove)
{
    if (iFrom == iTo || iFrom < 0 || iTo < 0)
        return;
    kest::vector<CLink>& aLinks = aSamples[iFrom].aLinks;
    for (int i = 0; i < aLinks.size(); ++i)
        if (aLinks[i].iTo == iTo)
        {
            // A ladder beats the fall beside it; the selection's way off a ledge is the fall it replaces.
            if (iMove == EMoveLadder ||
                (iMove == EMoveOffLedge && (aLinks[i].iMove == EMoveDrop || aLinks[i].iMove == EMoveDamage)))
                aLinks[i].iMove = iMove;
            return;
        }
    aLinks.push_back(CLink{iTo, iMove});
    aSamples[iTo].aFrom.push_back(iFrom);
}

// A sample for a point on the map (spawn point or item): the ground under it where a player fits.
// Returns its sample, or -1.
static int Seed(const Vector& vPoint, bool bSpawn, const char* szClass)
{
    aSeedPoints.push_back(vPoint);
    CSeedPoint cSeed{-1, EGroundFound, bSpawn, kest::string(szClass)};
    Vector vGround;
    cSeed.iGround = GroundUnder(vPoint + Vector(0.0f, 0.0f, fStep), fStep + 64.0f, fCrouchedHeight, vGround);
    // In a crawl space lower than a step over a crouched player the search starts just over the point.
    if (cSeed.iGround == EGroundInSolid)
        cSeed.iGround = GroundUnder(vPoint + Vector(0.0f, 0.0f, fLowLift), fLowLift + 64.0f, fCrouchedHeight, vGround);
    // A point against a wall or under a low edge: a player standing beside it still touches it.
    for (int k = 0; k < 16 && cSeed.iGround == EGroundInSolid; ++k)
    {
        const float fDiagonal = 0.70710678f, fRadius = k < 8 ? fSeedReach * 0.6f : fSeedReach;
        const float aSide[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {fDiagonal, fDiagonal}, {-fDiagonal, fDiagonal},
                                   {-fDiagonal, -fDiagonal}, {fDiagonal, -fDiagonal}};
        Vector vBeside = vPoint + Vector(aSide[k & 7][0], aSide[k & 7][1], 0.0f) * fRadius;
        if (GroundUnder(vBeside + Vector(0.0f, 0.0f, fStep), fStep + 64.0f, fCrouchedHeight, vGround) == EGroundFound)
            cSeed.iGround = EGroundFound;
    }
    if (cSeed.iGround == EGroundFound)
    {
        bool bStanding = Fits(vGround, (float)CMod::iPlayerHeight);
        cSeed.iSample = SampleAt(vGround, !bStanding, true);
        if (cSeed.iSample != -1)
        {
            aSamples[cSeed.iSample].bForced = true;
            ++iSeeds;
        }
    }
    aSeedInfo.push_back(cSeed);
    return cSeed.iSample;
}

// A thrown player steers in the air towards the point his pad aims at, until he is over it or past it: the
// game adds speed along the way he wishes to go only up to fAirSpeedCap, as fast as fAirAccelerate lets
// it. A throw that heads for its target gains nothing; one that a wall stopped short of it drifts on.
static void SteerInAir(int iVolume, const Vector& vFeet, Vector& vVelocity, const Vector* pSteer,
                       CSteerPoints* pPoints)
{
    Vector vWish;
    // Each point until it lies behind him.
    while (pPoints && pPoints->iNext < pPoints->aPoints.size() &&
           (pPoints->aPoints[pPoints->iNext] - vFeet).Dot(vVelocity) < 0.0f)
        ++pPoints->iNext;
    if (pPoints && pPoints->iNext < pPoints->aPoints.size())
    {
        const Vector& vPoint = pPoints->aPoints[pPoints->iNext];
        vWish = Vector(vPoint.x - vFeet.x, vPoint.y - vFeet.y, 0.0f);
        float fDistance = vWish.Length();
        if (fDistance < 1.0f)
            return;
        vWish *= 1.0f / fDistance;
    }
    else if (pSteer)
        vWish = *pSteer;
    else
    {
        if (iVolume < 0)
            return; // a slide down steep ground: nothing to steer for
        const CMapVolumes::CVolume& v = CMapVolumes::Get(iVolume);
        vWish = Vector(v.vTarget.x - vFeet.x, v.vTarget.y - vFeet.y, 0.0f);
        float fDistance = vWish.Length();
        if (!v.bHasTarget || fDistance < fHalfWidth || vWish.Dot(Vector(vVelocity.x, vVelocity.y, 0.0f)) < 0.0f)
            return;
        vWish *= 1.0f / fDistance;
    }
    float fAdd = fAirSpeedCap - vVelocity.Dot(vWish);
    if (fAdd > 0.0f)
        vVelocity += vWish * std::fmin(fAdd, fAirAccelerate * CMod::fPlayerSpeedRun * fFlightStep);
}

// The ground a flight from vFeet with vVelocity comes down on, traced with a hull of fHeight; walls, ceilings
// and slopes it meets take the speed into them, and it slides on along them. False when it lands nowhere
// within fLongestFlight, or when a teleporter takes him (iTeleport: that one, else -1). vLandingVelocity: the
// speed at the landing. iVolume: the jump pad that threw him.
bool Fly(int iVolume, Vector vFeet, Vector vVelocity, float fHeight, Vector& vLanding, Vector& vLandingVelocity,
         int& iTeleport, const Vector* pSteer, kest::vector<Vector>* pTrack, CSteerPoints* pPoints)
{
    iTeleport = -1;
    if (pTrack)
        pTrack->push_back(vFeet);
    // The speed into a surface is taken off, as the game clips it; the rest of the step's move a little
    // more, so that the slide leaves the surface.
    const float fOverBounce = 1.01f;
    int iBounces = 0, iThrows = 0;
    for (float t = 0.0f; t < fLongestFlight; t += fFlightStep)
    {
        // A pad throws whoever is in it, again and again: one pressed against a wall inside it rises along
        // the wall, pushed towards the target all the while.
        if (t > 0.0f && CMapVolumes::Touches(iVolume, vFeet, fHeight))
            CMapVolumes::Throw(iVolume, vFeet, vVelocity);
        SteerInAir(iVolume, vFeet, vVelocity, pSteer, pPoints);
        Vector vMove = vVelocity * fFlightStep;
        vMove.z -= 0.5f * CMapVolumes::fGravity * fFlightStep * fFlightStep;
        vVelocity.z = std::fmax(vVelocity.z - CMapVolumes::fGravity * fFlightStep, -CMapVolumes::fMaxVelocity);
        for (int iSlide = 0; iSlide < 4; ++iSlide)
        {
            const trace_t& tr = Hull(vFeet, vFeet + vMove, fHeight);
            if (tr.startsolid)
                return false;
            // Another jump pad met in flight throws the player on from where he meets it, as the game does;
            // a teleporter takes him elsewhere, and the flight has no landing.
            float fMet;
            int iMet = CMapVolumes::FirstOnWay(iVolume, vFeet, tr.endpos, fHeight, fMet);
            if (iMet != -1)
            {
                if (CMapVolumes::Get(iMet).iType != CMapVolumes::EVolumePush)
                    iTeleport = iMet;
                if (iTeleport != -1 || ++iThrows > iMaxFlightThrows)
                    return false;
                vFeet += (tr.endpos - vFeet) * fMet;
                CMapVolumes::Throw(iMet, vFeet, vVelocity); // none from below its target: the flight goes on
                iVolume = iMet;
                break;
            }
            vFeet = tr.endpos;
            if (tr.fraction >= 1.0f)
                break;
            Vector vNormal = tr.plane.normal;
            if (vNormal.z >= fMinFloorNormal && vVelocity.z <= 0.0f)
            {
                if (pTrack)
                    pTrack->push_back(vFeet);
                vLanding = vFeet;
                vLandingVelocity = vVelocity;
                return true;
            }
            if (++iBounces > iMaxFlightBounces)
                return false;
            vVelocity -= vNormal * vVelocity.Dot(vNormal);
            vMove *= 1.0f - tr.fraction;
            vMove -= vNormal * (vMove.Dot(vNormal) * fOverBounce);
        }
        if (pTrack)
            pTrack->push_back(vFeet);
    }
    return false;
}

static CVolumeExit& VolumeExit(int iVolume)
{
    if (aVolumeExits.size() < CMapVolumes::Size())
        aVolumeExits.resize(CMapVolumes::Size());
    return aVolumeExits[iVolume];
}

static int ThrowLanding(int iVolume, const Vector& vFeet, bool& bHurts, bool& bCrouched);

// While a way onto a jump pad is traced, the feet along the flight that lands (the flights tried and given up
// are taken back off): the items hung on its way are looked for there (waypoint_generator_flights.cpp).
static kest::vector<Vector>* pThrowTrack = nullptr;

static int Untracked(int iMark, int iLanding)
{
    if (pThrowTrack && iLanding < 0)
        pThrowTrack->resize(iMark);
    return iLanding;
}

// The sample at the floor under a teleporter's destination, -1 none; looked for once per teleporter. A
// destination in a jump pad sends the player on at once: the exit is where that throw lands (bHurts,
// bCrouched as for the throw). One in another teleporter, or over one, is left out (such chains may loop).
static int TeleportExit(int iVolume, bool& bHurts, bool& bCrouched)
{
    CVolumeExit& e = VolumeExit(iVolume);
    if (e.iSample == -2)
    {
        e.iSample = -1;
        // The standing player the teleporter puts at its destination is what the volumes meet there, before
        // he falls to any ground: a jump pad throws him on from there.
        const Vector& vDestination = CMapVolumes::Get(iVolume).vTarget;
        int iInto = CMapVolumes::Touching(vDestination, (float)CMod::iPlayerHeight);
        Vector vGround;
        if (iInto != -1)
        {
            // Looked for once, whoever comes: not part of the flight that led here.
            kest::vector<Vector>* pTrack = pThrowTrack;
            pThrowTrack = nullptr;
            if (CMapVolumes::Get(iInto).iType == CMapVolumes::EVolumePush)
                e.iSample = ThrowLanding(iInto, vDestination, e.bHurts, e.bCrouched);
            pThrowTrack = pTrack;
        }
        else if (FindGround(vDestination + Vector(0.0f, 0.0f, 2.0f), 2.0f + fLongestFall, fCrouchedHeight, vGround) &&
                 CMapVolumes::Touching(vGround, fCrouchedHeight) == -1) // falls into a volume: left out
        {
            e.iSample = SampleAt(vGround, !Fits(vGround, (float)CMod::iPlayerHeight));
            if (e.iSample != -1)
                aSamples[e.iSample].bForced = true;
        }
    }
    bHurts = e.bHurts;
    bCrouched = e.bCrouched;
    return e.iSample;
}

// A throw that comes down on the edge of a ledge (the hull on it, nothing under its centre) carries the
// player on along its flat speed, onto the ledge: the landing is taken a little past the first point where
// the ground under his centre holds him, on the landing's level, so that a bot heading there comes down on
// the ledge rather than at its lip. vGround is moved there; unchanged when the ledge lies the other way or
// farther than iLandingRunOn units.
static bool OnTheLedgeAt(const Vector& vGround, const Vector& vWay, int k, Vector& vOnGround)
{
    const Vector vLift(0.0f, 0.0f, fStep), vOn = vGround + vWay * (float)k;
    const trace_t& tr = Hull(vGround + vLift, vOn + vLift, fCrouchedHeight);
    return !tr.startsolid && tr.fraction >= 1.0f &&
           FindGround(vOn + vLift, 2.0f * fStep, fCrouchedHeight, vOnGround) &&
           std::fabs(vOnGround.z - vGround.z) <= fStep && CentreSupported(vOnGround);
}

static void OntoTheLedge(Vector& vGround, const Vector& vLandingVelocity)
{
    const int iLandingRunOn = 32, iRunOnStep = 4, iPastTheLip = 16;
    Vector vWay(vLandingVelocity.x, vLandingVelocity.y, 0.0f);
    if (CentreSupported(vGround) || vWay.Length() < 1.0f)
        return;
    vWay.NormalizeInPlace();
    for (int k = iRunOnStep; k <= iLandingRunOn; k += iRunOnStep)
    {
        Vector vOnGround, vPast;
        if (!OnTheLedgeAt(vGround, vWay, k, vOnGround))
            continue;
        vGround = OnTheLedgeAt(vGround, vWay, k + iPastTheLip, vPast) ? vPast : vOnGround;
        return;
    }
}

// A throw that comes down beside its own pad, on its level, goes nowhere: where a player steps in a little
// elsewhere he lands on the pad and is thrown again.
static bool BackBeside(int iVolume, const Vector& vGround)
{
    const CMapVolumes::CVolume& v = CMapVolumes::Get(iVolume);
    float dx = std::fmax(0.0f, std::fmax(v.vMins.x - vGround.x, vGround.x - v.vMaxs.x));
    float dy = std::fmax(0.0f, std::fmax(v.vMins.y - vGround.y, vGround.y - v.vMaxs.y));
    return dx * dx + dy * dy <= 4.0f * fHalfWidth * fHalfWidth && vGround.z <= v.vMaxs.z + fStep &&
           vGround.z >= v.vMins.z - fCrouchJump;
}

static int ThrowLandingOf(int iVolume, const Vector& vFeet, float fHeight, bool& bHurts);

// Where a flight thrown by jump pad iVolume from vFeet with vVelocity (steered towards pSteer when given, else
// towards the pad's aim) lands; -2 nowhere, -3 back into or beside that pad, -1 no sample there.
static int FlightLanding(int iVolume, const Vector& vFeet, const Vector& vVelocity, float fHeight, const Vector* pSteer,
                         bool& bHurts)
{
    Vector vLanding, vLandingVelocity, vGround;
    int iTeleport = -1;
    const int iMark = pThrowTrack ? pThrowTrack->size() : 0;
    bool bLands = Fly(iVolume, vFeet, vVelocity, fHeight, vLanding, vLandingVelocity, iTeleport, pSteer, pThrowTrack);
    if (iTeleport != -1)
    {
        bool bCrouched;
        return Untracked(iMark, TeleportExit(iTeleport, bHurts, bCrouched));
    }
    if (!bLands)
        return Untracked(iMark, -2);
    if (!FindGround(vLanding + Vector(0.0f, 0.0f, 2.0f), 2.0f + fStep, fCrouchedHeight, vGround))
        return Untracked(iMark, -1);
    // Coming down into another teleporter or jump pad sends him on from there, as the game does.
    static int iLandingsSentOn = 0;
    int iInto = CMapVolumes::Touching(vGround, fHeight);
    if (iInto == iVolume || BackBeside(iVolume, vGround))
        return Untracked(iMark, -3);
    if (iInto != -1 && iLandingsSentOn < iMaxFlightThrows)
    {
        if (CMapVolumes::Get(iInto).iType == CMapVolumes::EVolumeTeleport)
        {
            bool bCrouched;
            return Untracked(iMark, TeleportExit(iInto, bHurts, bCrouched));
        }
        ++iLandingsSentOn;
        int iOn = ThrowLandingOf(iInto, vGround, fHeight, bHurts);
        --iLandingsSentOn;
        return Untracked(iMark, iOn);
    }
    OntoTheLedge(vGround, vLandingVelocity);
    if (CMapVolumes::Touching(vGround, fCrouchedHeight) != -1)
        return Untracked(iMark, -1);
    // A fall that hurts, unless into water.
    float fSafeSpeed = std::sqrt(2.0f * CMapVolumes::fGravity * fSafeFall);
    bHurts = -vLandingVelocity.z > fSafeSpeed && !(Contents(vGround + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER);
    int iLanding = SampleAt(vGround, !Fits(vGround, (float)CMod::iPlayerHeight));
    if (iLanding != -1)
        aSamples[iLanding].bForced = true;
    return Untracked(iMark, iLanding);
}

// Where a jump pad's throw of a player whose hull of fHeight has its feet at vFeet lands (see ThrowLanding);
// -2 when the flight lands nowhere. A throw that comes back down into or beside its pad (one straight up a
// shaft) is steered by the player towards where he is going: each way along the grid is flown, the first
// landing higher than a jump from the pad taken (out of the shaft at its top); none is a flight that lands
// nowhere (flown crouched next, see ThrowLanding).
static int ThrowLandingOf(int iVolume, const Vector& vFeet, float fHeight, bool& bHurts)
{
    Vector vVelocity;
    if (!CMapVolumes::Throw(iVolume, vFeet, vVelocity))
        return -1;
    int iLanding = FlightLanding(iVolume, vFeet, vVelocity, fHeight, nullptr, bHurts);
    if (iLanding != -3)
        return iLanding;
    for (int d = 0; d < 4; ++d)
    {
        const Vector vSteer((float)aDirections[d][0], (float)aDirections[d][1], 0.0f);
        const int iMark = pThrowTrack ? pThrowTrack->size() : 0;
        iLanding = FlightLanding(iVolume, vFeet, vVelocity, fHeight, &vSteer, bHurts);
        if (iLanding >= 0 && aSamples[iLanding].vFeet.z > vFeet.z + fCrouchJump)
            return iLanding;
        Untracked(iMark, -1);
    }
    return -2;
}

// The sample where a jump pad's throw of a player stepping onto it at vFeet lands (or the destination of a
// teleporter it throws him into), -1 none; bHurts: the landing hurts. A player who finds no landing standing
// may crouch in the air, which pulls his legs up (his feet 36 units higher, his head where it was) and passes
// edges the standing hull is stopped by; bCrouched: the landing is his. The pads he meets then throw him from
// his feet there, the first one too (a deep pad throws a player for as long as he is in it).
static int ThrowLanding(int iVolume, const Vector& vFeet, bool& bHurts, bool& bCrouched)
{
    bCrouched = false;
    int iLanding = ThrowLandingOf(iVolume, vFeet, (float)CMod::iPlayerHeight, bHurts);
    Vector vTucked = vFeet + Vector(0.0f, 0.0f, (float)CMod::iPlayerHeight - fCrouchedHeight);
    if (iLanding == -2 && Fits(vTucked, fCrouchedHeight))
    {
        iLanding = ThrowLandingOf(iVolume, vTucked, fCrouchedHeight, bHurts);
        bCrouched = iLanding >= 0;
    }
    return iLanding < 0 ? -1 : iLanding;
}

// A flood move from a sample to the ground at vGround, where a hull of that height touches a teleporter
// or jump pad, leads where the volume sends the player; false (nothing made) when the hull touches none. Of
// the samples whose ways lead into one volume, one per stretch of its side is kept as a waypoint, so that a
// path starts there; a jump pad's throw is traced from each of them. bJumpedUp: vGround is where a jump
// from the sample's own place lifts the feet (a volume hung over the floor), not ground.
static bool EnterVolume(int id, const Vector& vGround, float fHeight, int iMove, bool bJumpedUp = false)
{
    int iVolume = CMapVolumes::Touching(vGround, fHeight);
    if (iVolume == -1)
        return false;
    // A way that falls onto the volume from high above is none a bot would take for a path through it.
    if (CMapVolumes::DistanceTo(iVolume, bJumpedUp ? vGround : aSamples[id].vFeet) >
        CMapVolumes::fBesideDistance - fHalfWidth)
        return true;
    kest::vector<int>& aEntries = VolumeExit(iVolume).aEntries;
    bool bNewEntry = true;
    for (int i = 0; i < aEntries.size() && bNewEntry; ++i)
        bNewEntry = aEntries[i] != id &&
                    aSamples[aEntries[i]].vFeet.DistToSqr(aSamples[id].vFeet) >= CellSize() * CellSize();
    bool bTeleport = CMapVolumes::Get(iVolume).iType == CMapVolumes::EVolumeTeleport, bHurts = false, bCrouched = false;
    kest::vector<Vector> aTrack;
    pThrowTrack = &aTrack;
    int iExit = bTeleport ? TeleportExit(iVolume, bHurts, bCrouched)
                          : (bNewEntry ? ThrowLanding(iVolume, vGround, bHurts, bCrouched) : -1);
    pThrowTrack = nullptr;
    if (iExit == -1 || iExit == id)
        return true;
    AddLink(id, iExit, bTeleport ? EMoveTeleport : EMoveThrow);
    aVolumeMoves.push_back(CVolumeMove{id, iExit, iMove, bHurts, bCrouched, -1});
    if (!bTeleport && !aTrack.empty())
    {
        aVolumeMoves.back().iTrack = aThrowTracks.size();
        aThrowTracks.push_back(aTrack);
    }
    if (bNewEntry)
    {
        aEntries.push_back(id);
        aSamples[id].bForced = true;
    }
    return true;
}

void JumpIntoVolume(int id)
{
    const CSample& s = aSamples[id];
    const float fHeight = (float)CMod::iPlayerHeight;
    if (s.bCrouchOnly || s.bOnLift || CMapVolumes::Touching(s.vFeet, fHeight) != -1)
        return;
    // Where the top of the jump puts the feet, a little short of it: a bot's jump need not be perfect.
    const float fReach = fPlainJump - 2.0f;
    const Vector vTop = s.vFeet + Vector(0.0f, 0.0f, fReach);
    int iVolume = CMapVolumes::Touching(vTop, fHeight);
    if (iVolume == -1 || CMapVolumes::Get(iVolume).iType != CMapVolumes::EVolumeTeleport)
        return;
    // The feet as high as the head must rise to touch it, and room overhead to get there.
    const float fRise = std::fmax(CMapVolumes::Get(iVolume).vMins.z - (s.vFeet.z + fHeight), 0.0f) + 1.0f;
    const Vector vTouch = s.vFeet + Vector(0.0f, 0.0f, fRise);
    const trace_t& tr = Hull(s.vFeet, vTouch, fHeight);
    if (tr.startsolid || tr.fraction < 1.0f)
        return;
    EnterVolume(id, vTouch, fHeight, EMoveJump, true);
}

// The landing beside a lift's top on the side in direction (dx, dy): the grid point nearest the middle of
// that side, in the first two columns out from the lift where a standing hull clears it, whose ground lies
// within a step of the top, and to which a player steps from the lift's middle at the top. -1 none.
static int LiftLanding(const CMapVolumes::CVolume& v, int dx, int dy)
{
    const float fGrid = (float)CWaypointGenerator::iSampleStep, fHeight = (float)CMod::iPlayerHeight;
    const float fTop = v.vTarget.z;
    const Vector vLift(0.0f, 0.0f, fStep), vMiddle(v.vTarget.x, v.vTarget.y, fTop);
    // Along the side: grid points over its length, the middle first.
    int iAlong = dx != 0 ? 1 : 0, iOut = dx != 0 ? 0 : 1;
    float fOutSign = (float)(dx != 0 ? dx : dy);
    float fFirstOut = fOutSign > 0 ? std::ceil((v.vMaxs[iOut] + fHalfWidth) / fGrid) * fGrid
                                   : std::floor((v.vMins[iOut] - fHalfWidth) / fGrid) * fGrid;
    int iFirst = (int)std::ceil(v.vMins[iAlong] / fGrid), iLast = (int)std::floor(v.vMaxs[iAlong] / fGrid);
    float fCentre = (v.vMins[iAlong] + v.vMaxs[iAlong]) * 0.5f;
    const int iMaxTries = 5;
    for (int k = 0; k < 2; ++k)
    {
        kest::vector<int> aTried;
        for (int iTry = 0; iTry < iMaxTries && aTried.size() <= iLast - iFirst; ++iTry)
        {
            // The untried grid point nearest the side's middle.
            int iBest = iFirst - 1;
            for (int j = iFirst; j <= iLast; ++j)
            {
                bool bTried = false;
                for (int t = 0; t < aTried.size(); ++t)
                    bTried = bTried || aTried[t] == j;
                if (!bTried && (iBest < iFirst || std::fabs(j * fGrid - fCentre) < std::fabs(iBest * fGrid - fCentre)))
                    iBest = j;
            }
            if (iBest < iFirst)
                break;
            aTried.push_back(iBest);
            Vector vPoint;
            vPoint[iOut] = fFirstOut + fOutSign * fGrid * k;
            vPoint[iAlong] = iBest * fGrid;
            vPoint.z = fTop;
            Vector vGround;
            if (!FindGround(vPoint + vLift, 2.0f * fStep, fHeight, vGround) || std::fabs(vGround.z - fTop) > fStep)
                continue;
            const trace_t& tr = Hull(vMiddle + vLift, vGround + vLift, fHeight);
            if (tr.startsolid || tr.fraction < 1.0f)
                continue;
            int iLanding = SampleAt(vGround, false);
            if (iLanding != -1 && !aSamples[iLanding].bEdge)
                return iLanding;
        }
    }
    return -1;
}

void RideLift(int id)
{
    int iLift = CMapVolumes::LiftUnder(aSamples[id].vFeet);
    if (iLift == -1)
        return;
    if (aLiftBoardings.size() < CMapVolumes::Size())
        aLiftBoardings.resize(CMapVolumes::Size(), -2);
    if (aLiftBoardings[iLift] != -2)
        return;
    aLiftBoardings[iLift] = -1;
    const CMapVolumes::CVolume& v = CMapVolumes::Get(iLift);
    // Boarded in its middle, on the grid point nearest it where the whole hull stands on the lift; a player
    // there must fit there at the top too.
    const float fGrid = (float)CWaypointGenerator::iSampleStep, fHeight = (float)CMod::iPlayerHeight;
    Vector vBoard(std::floor(v.vTarget.x / fGrid + 0.5f) * fGrid, std::floor(v.vTarget.y / fGrid + 0.5f) * fGrid,
                  v.vMaxs.z);
    if (CMapVolumes::LiftUnder(vBoard, true) != iLift)
        vBoard = Vector(v.vTarget.x, v.vTarget.y, v.vMaxs.z);
    if (!Fits(vBoard, fHeight) || !Fits(Vector(v.vTarget.x, v.vTarget.y, v.vTarget.z), fHeight))
    {
        TVX_LOG(ELogLevelDebug, nullptr, "Lift %d: no room for a player on it at (%.0f %.0f %.0f) or at its top.",
                v.iEntity, vBoard.x, vBoard.y, vBoard.z);
        return;
    }
    int iBoarding = SampleAt(vBoard, false);
    if (iBoarding == -1)
        return;
    aLiftBoardings[iLift] = iBoarding;
    aSamples[iBoarding].bOnLift = false;
    int iLandings = 0;
    for (int d = 0; d < 4; ++d)
    {
        int iLanding = LiftLanding(v, aDirections[d][0], aDirections[d][1]);
        if (iLanding == -1)
            continue;
        aSamples[iBoarding].bForced = aSamples[iLanding].bForced = true;
        AddLink(iBoarding, iLanding, EMoveLift);
        ++iLandings;
    }
    TVX_LOG(ELogLevelDebug, nullptr, "Lift %d: boarded at (%.0f %.0f %.0f), %d landings beside its top at %.0f.",
            v.iEntity, vBoard.x, vBoard.y, vBoard.z, iLandings, v.vTarget.z);
}

// From a sample up a ladder in direction d: the landing at its top, or -1.
static int ClimbLadder(int iFrom, const Vector& vLadder, float dx, float dy)
{
    const CSample& s = aSamples[iFrom];
    float z = s.vFeet.z + 36.0f;
    Vector vPoint(vLadder.x, vLadder.y, z);
    int iClimbed = 0;
    while (iClimbed < iMaxLadderClimb && (Contents(vPoint) & CONTENTS_LADDER))
    {
        vPoint.z += 16.0f;
        iClimbed += 16;
    }
    float fTop = vPoint.z;
    if (fTop - s.vFeet.z <= fCrouchJump + 36.0f)
        return -1;
    // Step off at the top, one to three grid steps on: the first place whose ground is under the hull's
    // centre, else the first one at all.
    int iFirst = -1;
    for (int k = 1; k <= 3; ++k)
    {
        Vector vOff(s.vFeet.x + dx * CWaypointGenerator::iSampleStep * k,
                    s.vFeet.y + dy * CWaypointGenerator::iSampleStep * k, fTop + fStep);
        Vector vGround;
        if (!FindGround(vOff, fStep + 64.0f, (float)CMod::iPlayerHeight, vGround))
            continue;
        if (vGround.z <= s.vFeet.z + fCrouchJump)
            continue;
        int iOff = SampleAt(vGround, false);
        if (iOff != -1 && !aSamples[iOff].bEdge)
            return iOff;
        if (iFirst == -1)
            iFirst = iOff;
    }
    return iFirst;
}

static bool OnGrid(const CSample& s)
{
    return s.vFeet.x == (float)(s.iColumnX * CWaypointGenerator::iSampleStep) &&
           s.vFeet.y == (float)(s.iColumnY * CWaypointGenerator::iSampleStep);
}

// A sample on the grid point below vStart whose column is known to be clear from vStart down to its feet:
// a ground trace from there would end on its floor. -1 when none is known.
static int KnownGround(const Vector& vStart, float fDepth)
{
    int x = ColumnOf(vStart.x), y = ColumnOf(vStart.y);
    kest::vector<int>& aBucket = cColumns.Get(x, y, 0);
    for (int i = 0; i < aBucket.size(); ++i)
    {
        const CSample& s = aSamples[aBucket[i]];
        if (s.iColumnX == x && s.iColumnY == y && s.vFeet.z <= vStart.z && vStart.z <= s.fClearTo &&
            vStart.z - s.vFeet.z <= fDepth && s.vFeet.x == vStart.x && s.vFeet.y == vStart.y)
            return aBucket[i];
    }
    return -1;
}

// The sample at vGround, made when new; standing there is only tested for a new one.
int SampleFound(const Vector& vGround, bool bStanding)
{
    int id = FindSample(ColumnOf(vGround.x), ColumnOf(vGround.y), vGround.z);
    if (id != -1)
        return id;
    return SampleAt(vGround, !(bStanding || Fits(vGround, (float)CMod::iPlayerHeight)));
}

// The water a player's waist (the middle of his hull) is in makes him swim; slime hurts, and is left out.
static bool InWater(const Vector& vPoint)
{
    int iContents = Contents(vPoint);
    return (iContents & CONTENTS_WATER) && !(iContents & CONTENTS_SLIME);
}

// The highest feet a player swims up to from a sample: with his waist under water he rises until it comes
// out at the surface, or his head meets a ceiling. The sample's feet when his waist is out of water there.
// Traced once per sample.
static float SwimTop(int id)
{
    CSample& s = aSamples[id];
    if (!std::isnan(s.fSwimTop))
        return s.fSwimTop;
    const float fHeight = s.bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight, fWaist = fHeight * 0.5f;
    const Vector vFeet = s.vFeet, vWaist(0.0f, 0.0f, fWaist);
    s.fSwimTop = vFeet.z;
    if (!InWater(vFeet + vWaist))
        return s.fSwimTop;
    const trace_t& trUp = Hull(vFeet, vFeet + Vector(0.0f, 0.0f, fLongestSwim), fHeight);
    if (trUp.startsolid)
        return s.fSwimTop;
    const float fCeiling = trUp.endpos.z;
    // The surface: up the column from the waist to the first point out of the water (none below the
    // ceiling: he rises to it under water), then a line down from there to the water it meets first.
    float fDry = vFeet.z + fSwimProbe;
    while (fDry < fCeiling && InWater(Vector(vFeet.x, vFeet.y, fDry) + vWaist))
        fDry += fSwimProbe;
    float fTop = fCeiling;
    if (fDry < fCeiling)
    {
        Spend(1);
        CTraceFilterWorldAndPropsOnly cFilter;
        CUtil::TraceLine(Vector(vFeet.x, vFeet.y, fDry) + vWaist, vFeet + vWaist, MASK_WATER, &cFilter);
        const trace_t& tr = CUtil::GetTraceResult();
        if (!tr.startsolid && tr.fraction < 1.0f)
            fTop = tr.endpos.z - fWaist;
    }
    s.fSwimTop = fTop > vFeet.z ? fTop : vFeet.z;
    return s.fSwimTop;
}

bool IsSwimmer(int id)
{
    return SwimTop(id) > aSamples[id].vFeet.z + fStep;
}

// A swimmer at the surface (feet at vTop) swimming against a wall towards vTarget pops out of the water
// when the wall's top lies within the water jump's rise: the game pushes him up and over onto it.
static void WaterJump(int id, const Vector& vTop, const Vector& vTarget, float fHeight)
{
    // Under a ceiling, not at the surface.
    if (InWater(vTop + Vector(0.0f, 0.0f, fHeight * 0.5f + 2.0f)))
        return;
    const Vector vRise(0.0f, 0.0f, fWaterJumpRise);
    const trace_t& trUp = Hull(vTop, vTop + vRise, fHeight);
    if (trUp.startsolid || trUp.fraction < 1.0f)
        return;
    const trace_t& trAcross = Hull(vTop + vRise, vTarget + vRise, fHeight);
    if (trAcross.startsolid || trAcross.fraction < 1.0f)
        return;
    Vector vGround;
    if (!FindGround(vTarget + vRise, fWaterJumpRise + fStep, fHeight, vGround) || vGround.z <= vTop.z ||
        CMapVolumes::Touching(vGround, fHeight) != -1)
        return;
    AddLink(id, SampleFound(vGround, fHeight > fCrouchedHeight), EMoveWaterJump);
}

// A swimmer's flood move towards the grid point in direction iDir: up to the top he swims to, across, and
// down to the floor there, which he sinks onto unharmed (or falls onto no deeper than a safe fall, when it
// lies out of the water); against a wall at the surface, out of the water onto it.
static void Swim(int id, int iDir)
{
    if (!IsSwimmer(id))
        return;
    const CSample& s = aSamples[id];
    const float fHeight = s.bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight;
    const float fStepXY = (float)CWaypointGenerator::iSampleStep;
    const Vector vTop(s.vFeet.x, s.vFeet.y, s.fSwimTop);
    const Vector vTarget((ColumnOf(vTop.x) + aDirections[iDir][0]) * fStepXY,
                         (ColumnOf(vTop.y) + aDirections[iDir][1]) * fStepXY, vTop.z);
    const trace_t& tr = Hull(vTop, vTarget, fHeight);
    if (tr.startsolid || tr.fraction < 1.0f)
    {
        WaterJump(id, vTop, vTarget, fHeight);
        return;
    }
    Vector vGround;
    if (!FindGround(vTarget, fLongestSwim, fHeight, vGround) ||
        (vTop.z - vGround.z > fSafeFall && !InWater(vGround + Vector(0.0f, 0.0f, fHeight * 0.5f))) ||
        CMapVolumes::Touching(vGround, fHeight) != -1)
        return;
    AddLink(id, SampleFound(vGround, fHeight > fCrouchedHeight), EMoveSwim);
}

// A player walking from a sample towards vTarget over his own floor until steep ground stops him: when his
// hull there touches a teleporter or jump pad, the move leads where it sends him (true).
static bool EnterAtSlopeFoot(int id, const Vector& vTarget, float fHeight)
{
    const Vector vUp(0.0f, 0.0f, 1.0f), vFeet = aSamples[id].vFeet;
    // No volume anywhere along the way: nothing to trace.
    const Vector vHalf(fHalfWidth, fHalfWidth, 0.0f), vMins = vFeet.Min(vTarget) - vHalf;
    if (CMapVolumes::TouchingBox(Vector(vMins.x, vMins.y, vFeet.z), vFeet.Max(vTarget) + vHalf + Vector(0, 0, fHeight)) ==
        -1)
        return false;
    const trace_t& tr = Hull(vFeet + vUp, Vector(vTarget.x, vTarget.y, vFeet.z) + vUp, fHeight);
    if (tr.startsolid || tr.fraction <= 0.0f)
        return false;
    Vector vAt = tr.endpos, vGround; // the next trace overwrites tr
    if (GroundUnder(vAt, 1.0f + fStep, fHeight, vGround, vFeet.z + fSlideUp) != EGroundFound ||
        CMapVolumes::Touching(vGround, fHeight) == -1)
        return false;
    return EnterVolume(id, vGround, fHeight, EMoveWalk);
}

// One flood move on foot from a sample towards the grid point in direction iDir.
static void ExpandOnFoot(int id, int iDir)
{
    const float dx = (float)aDirections[iDir][0], dy = (float)aDirections[iDir][1];
    const Vector vFeet = aSamples[id].vFeet;
    const bool bCrouchOnly = aSamples[id].bCrouchOnly;
    const float fStepXY = (float)CWaypointGenerator::iSampleStep;
    Vector vTarget((ColumnOf(vFeet.x) + dx) * fStepXY, (ColumnOf(vFeet.y) + dy) * fStepXY, vFeet.z);
    Vector vLift(0.0f, 0.0f, fStep);

    if (aSamples[id].iWalksBack & (1 << iDir))
    {
        AddLink(id, FindSample(ColumnOf(vTarget.x), ColumnOf(vTarget.y), vFeet.z), EMoveWalk);
        return;
    }

    // Walk or drop: standing with a step's lift, crouched with it, crouched over flat ground (a low vent
    // leaves no room for the lift). A move blocked in one go is tried in two halves, stepping up in between
    // (stairs whose steps are shorter than the grid).
    for (int iHull = bCrouchOnly ? 1 : 0; iHull < 3; ++iHull)
    {
        float fHeight = iHull == 0 ? (float)CMod::iPlayerHeight : fCrouchedHeight;
        vLift.z = iHull == 2 ? fLowLift : fStep;
        Vector vEnd = vTarget;
        const trace_t& tr = Hull(vFeet + vLift, vTarget + vLift, fHeight);
        bool bOneGo = !tr.startsolid && tr.fraction >= 1.0f;
        if (!bOneGo)
        {
            // The first half is the beginning of that trace: blocked too when it stopped well short of it.
            if (tr.startsolid || tr.fraction < 0.45f)
                continue;
            Vector vMiddle = (vFeet + vTarget) * 0.5f, vStepped;
            const trace_t& trHalf = Hull(vFeet + vLift, vMiddle + vLift, fHeight);
            if (trHalf.startsolid || trHalf.fraction < 1.0f ||
                !FindGround(vMiddle + vLift, vLift.z + fStep, fHeight, vStepped, vFeet.z + fSlideUp))
                continue;
            vEnd.z = vStepped.z;
            const trace_t& trRest = Hull(vStepped + vLift, vEnd + vLift, fHeight);
            if (trRest.startsolid || trRest.fraction < 1.0f)
                continue;
        }
        Vector vGround, vStart = vEnd + vLift;
        int iKnown = KnownGround(vStart, fStep + fLongestFall);
        // Ground above what a walk slides up to is traced again: a step may not end on a steep side.
        if (iKnown != -1 && aSamples[iKnown].vFeet.z > vFeet.z + fSlideUp)
            iKnown = -1;
        int iGround = EGroundFound;
        if (iKnown != -1)
            vGround = aSamples[iKnown].vFeet;
        else
            iGround = GroundUnder(vStart, fStep + fLongestFall, fHeight, vGround, vFeet.z + fSlideUp);
        if (iGround != EGroundFound)
        {
            // A hole without a bottom (perhaps a jump crosses it), or ground too steep: no way there, unless a
            // jump pad or teleporter lies at the foot of the slope (a pad on a launch ramp).
            aSamples[id].aMoveFail[iDir] = (unsigned char)MoveFailOfGround(iGround);
            if (iHull == 0 && iGround == EGroundMissing)
                aGapEdges.push_back(id * 4 + iDir);
            if (iGround == EGroundSteep && EnterAtSlopeFoot(id, vTarget, fHeight))
                aSamples[id].aMoveFail[iDir] = EMoveFailNone;
            return;
        }
        float fDrop = vFeet.z - vGround.z;
        // Deeper than a jump climbs back: perhaps a jump across it.
        if (iHull == 0 && fDrop > fCrouchJump)
            aGapEdges.push_back(id * 4 + iDir);
        int iMove = fDrop <= fStep ? EMoveWalk : (fDrop <= fSafeFall ? EMoveDrop : EMoveDamage);
        // Landing in water takes the fall.
        if (iMove == EMoveDamage && (Contents(vGround + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER))
            iMove = EMoveDrop;
        if (EnterVolume(id, vGround, iHull == 0 ? (float)CMod::iPlayerHeight : fCrouchedHeight, iMove))
            return;
        int iTo = SampleFound(vGround, iHull == 0);
        AddLink(id, iTo, iMove);
        if (iTo != -1 && iKnown == -1 && aSamples[iTo].vFeet.z == vGround.z && aSamples[iTo].fClearTo < vStart.z)
            aSamples[iTo].fClearTo = vStart.z;
        // Between two grid points of one level the walk back is the same trace the other way, with the hull
        // the neighbour tries first; its ground is this sample's.
        if (iTo != -1 && bOneGo && vGround.z == vFeet.z && OnGrid(aSamples[id]) &&
            iHull == (aSamples[iTo].bCrouchOnly ? 1 : 0))
            aSamples[iTo].iWalksBack |= 1 << ((iDir + 2) & 3);
        return;
    }

    aSamples[id].iBlocked |= 1 << iDir;
    aSamples[id].aMoveFail[iDir] = EMoveFailWall;
    vLift.z = fStep;

    // A teleporter or jump pad against the wall in the way, thinner than the grid: a player who walks into
    // the wall is inside it (not just touching its side, as one pressed against the block under a raised
    // teleporter would be).
    {
        float fHeight = bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight;
        const trace_t& tr = Hull(vFeet + vLift, vTarget + vLift, fHeight);
        Vector vAtWall = tr.endpos - vLift, vGround, vInside(fHalfWidth - 2.0f, fHalfWidth - 2.0f, 2.0f);
        if (!tr.startsolid &&
            CMapVolumes::TouchingBox(vAtWall - vInside, vAtWall + Vector(vInside.x, vInside.y, fHeight - 2.0f)) != -1 &&
            GroundUnder(vAtWall + vLift, vLift.z + fStep, fHeight, vGround) == EGroundFound &&
            EnterVolume(id, vGround, fHeight, EMoveWalk))
        {
            aSamples[id].aMoveFail[iDir] = EMoveFailNone;
            return;
        }
    }

    // A ladder in the way: just in front of the hull, or a little farther, and wide enough on both sides
    // of the sample's line that a player climbing there is on it, not at its edge.
    Vector vLadder, vSide(-dy * fLadderMargin, dx * fLadderMargin, 0.0f);
    bool bLadder = false;
    for (int k = 0; k < 3 && !bLadder; ++k)
    {
        vLadder = vFeet + Vector(dx, dy, 0.0f) * (fHalfWidth + 4.0f + 8.0f * k) + Vector(0.0f, 0.0f, 36.0f);
        bLadder = (Contents(vLadder) & CONTENTS_LADDER) && (Contents(vLadder + vSide) & CONTENTS_LADDER) &&
                  (Contents(vLadder - vSide) & CONTENTS_LADDER);
    }
    if (bLadder)
    {
        int iTop = ClimbLadder(id, vLadder, dx, dy);
        if (iTop != -1)
        {
            aSamples[id].bForced = aSamples[iTop].bForced = true;
            AddLink(id, iTop, EMoveLadder);
            AddLink(iTop, id, EMoveLadder);
        }
        else
            aSamples[id].aMoveFail[iDir] = EMoveFailLadder;
        return;
    }

    // A ledge: up as high as a crouch-jump lifts the feet, across, and down onto it.
    if (bCrouchOnly)
        return;
    Vector vUp(0.0f, 0.0f, fCrouchJump + 1.0f);
    // The rise is the same for every direction: traced once per sample.
    if (aSamples[id].iHeadroom == -1)
    {
        const trace_t& trUp = Hull(vFeet + vLift, vFeet + vUp, fCrouchedHeight);
        aSamples[id].iHeadroom = trUp.startsolid || trUp.fraction < 1.0f ? 0 : 1;
    }
    if (aSamples[id].iHeadroom == 0)
        return;
    const trace_t& trAcross = Hull(vFeet + vUp, vTarget + vUp, fCrouchedHeight);
    if (trAcross.startsolid || trAcross.fraction < 1.0f)
        return;
    Vector vGround;
    int iGround = GroundUnder(vTarget + vUp, fCrouchJump + 1.0f, fCrouchedHeight, vGround);
    if (iGround == EGroundSteep)
        aSamples[id].aMoveFail[iDir] = EMoveFailSteep;
    if (iGround != EGroundFound)
        return;
    float fRise = vGround.z - vFeet.z;
    if (fRise <= fStep)
        return;
    aSamples[id].aMoveFail[iDir] = EMoveFailNone;
    int iMove = fRise <= fPlainJump ? EMoveJump : EMoveCrouchJump;
    if (!EnterVolume(id, vGround, (float)CMod::iPlayerHeight, iMove))
        AddLink(id, SampleFound(vGround, false), iMove);
}

static int RunningFallLanding(const Vector& vFeet, float dx, float dy, float fFastest, bool& bHurts,
                              bool bNewGround = true, float fSpeed = CMod::fPlayerSpeedRun);

// The sample where a player walking off sample id in direction iDir onto steep ground slides to, -1 none;
// bHurts: the landing hurts. The slide is traced as a flight from where the hull meets the slope, at a
// running player's speed.
static int Slide(int id, int iDir, bool& bHurts)
{
    const CSample& s = aSamples[id];
    const float dx = (float)aDirections[iDir][0], dy = (float)aDirections[iDir][1];
    const float fStepXY = (float)CWaypointGenerator::iSampleStep;
    const float fHeight = s.bCrouchOnly ? fCrouchedHeight : (float)CMod::iPlayerHeight;
    Vector vAbove((s.iColumnX + dx) * fStepXY, (s.iColumnY + dy) * fStepXY, s.vFeet.z + fStep);
    const trace_t& tr = Hull(vAbove, vAbove - Vector(0.0f, 0.0f, fStep + fLongestFall), fHeight);
    if (tr.startsolid || tr.fraction >= 1.0f || tr.plane.normal.z >= fMinFloorNormal)
        return -1;
    return RunningFallLanding(tr.endpos, dx, dy, 1e30f, bHurts);
}

// The sample where a player running off at vFeet in direction (dx, dy) at fSpeed comes down, -1 none or when
// he comes down faster than fFastest (or, without bNewGround, where the flood has no sample); bHurts: the
// landing hurts.
static int RunningFallLanding(const Vector& vFeet, float dx, float dy, float fFastest, bool& bHurts, bool bNewGround,
                              float fSpeed)
{
    Vector vLanding, vLandingVelocity, vGround;
    int iTeleport;
    if (!Fly(-1, vFeet, Vector(dx, dy, 0.0f) * fSpeed, (float)CMod::iPlayerHeight, vLanding,
             vLandingVelocity, iTeleport) ||
        -vLandingVelocity.z > fFastest ||
        !FindGround(vLanding + Vector(0.0f, 0.0f, 2.0f), 2.0f + fStep, fCrouchedHeight, vGround) ||
        CMapVolumes::Touching(vGround, fCrouchedHeight) != -1 || Hurts(vGround, fCrouchedHeight))
        return -1;
    float fSafeSpeed = std::sqrt(2.0f * CMapVolumes::fGravity * fSafeFall);
    bHurts = -vLandingVelocity.z > fSafeSpeed && !(Contents(vGround + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER);
    if (!bNewGround)
        return FindSample(ColumnOf(vGround.x), ColumnOf(vGround.y), vGround.z);
    return SampleAt(vGround, !Fits(vGround, (float)CMod::iPlayerHeight));
}

int Leap(int id, int iDir, bool& bHurts, bool bNewGround, float fSpeed)
{
    const CSample& s = aSamples[id];
    if (s.bCrouchOnly)
        return -1;
    const float dx = (float)aDirections[iDir][0], dy = (float)aDirections[iDir][1];
    const float fStepXY = (float)CWaypointGenerator::iSampleStep;
    const Vector vUp(0.0f, 0.0f, 1.0f);
    Vector vOver((s.iColumnX + dx) * fStepXY, (s.iColumnY + dy) * fStepXY, s.vFeet.z);
    const trace_t& tr = Hull(s.vFeet + vUp, vOver + vUp, (float)CMod::iPlayerHeight);
    if (tr.startsolid || tr.fraction < 1.0f)
        return -1;
    const float fFastest = std::sqrt(2.0f * CMapVolumes::fGravity * DeepestDrop());
    int iTo = RunningFallLanding(vOver, dx, dy, fFastest, bHurts, bNewGround, fSpeed);
    if (iTo == -1 || s.vFeet.z - aSamples[iTo].vFeet.z <= fStep ||
        (aSamples[iTo].vFeet - s.vFeet).Length2D() <= 1.5f * fStepXY)
        return -1;
    return iTo;
}

// A spawn point on a hill top or a ledge ringed by steep ground: the flood's moves from it stay within a few
// samples that hold no other spawn point, yet a player walking off the edge slides down the slope. Once
// the flood has run out, each such pocket (at most iMostPocketSamples samples) gets a slide per direction
// its samples meet steep ground, and the flood goes on from where the slides end. A pocket round a spawn
// point or an item that a gap edges (a platform a jump pad or teleporter puts a player on) gets a leap per
// direction: the first of up to iMostLeapTries samples on that side whose leap lands. One slice: true when
// done.
bool SlideOutOfPockets()
{
    const int iMostPocketSamples = 256, iMostLeapTries = 16;
    // Stage 0: the pockets, a seed point's sample at a time; stage 1: their ways out, one at a time.
    while (iStage == 0 && iIndex < aSeedInfo.size())
    {
        const CSeedPoint& cSeed = aSeedInfo[iIndex++];
        if (cSeed.iSample == -1)
            continue;
        ++iVisitStamp;
        aFront.clear();
        aFront.push_back(cSeed.iSample);
        aSamples[cSeed.iSample].iVisit = iVisitStamp;
        for (int h = 0; h < aFront.size() && aFront.size() <= iMostPocketSamples; ++h)
        {
            const kest::vector<CLink>& aLinks = aSamples[aFront[h]].aLinks;
            for (int k = 0; k < aLinks.size(); ++k)
                if (aSamples[aLinks[k].iTo].iVisit != iVisitStamp)
                {
                    aSamples[aLinks[k].iTo].iVisit = iVisitStamp;
                    aFront.push_back(aLinks[k].iTo);
                }
        }
        bool bOtherSpawn = false;
        for (int i = 0; i < aSpawnSamples.size() && !bOtherSpawn; ++i)
            bOtherSpawn = aSamples[aSpawnSamples[i]].iVisit != iVisitStamp;
        // A closed pocket, and spawn points elsewhere: the first of its samples that meets steep ground in
        // each direction (round a spawn point), and those that meet a gap.
        for (int d = 0; d < 4 && bOtherSpawn && aFront.size() <= iMostPocketSamples; ++d)
        {
            bool bSlide = false;
            int iLeaps = 0, iGroup = aSlideGroups.size() ? aSlideGroups.back() + 1 : 0;
            for (int h = 0; h < aFront.size(); ++h)
            {
                int iFail = aSamples[aFront[h]].aMoveFail[d];
                if (iFail == EMoveFailSteep && cSeed.bSpawn && !bSlide)
                {
                    bSlide = true;
                    aSlides.push_back((aFront[h] * 4 + d) * 2);
                    aSlideGroups.push_back(iGroup++);
                }
                else if (iFail == EMoveFailHole && iLeaps < iMostLeapTries)
                {
                    ++iLeaps;
                    aSlides.push_back((aFront[h] * 4 + d) * 2 + 1);
                    aSlideGroups.push_back(iGroup);
                }
            }
        }
        if (!Visited(aFront.size() + aSpawnSamples.size()))
            return false;
    }
    iStage = 1;
    while (iHead < aSlides.size())
    {
        int iWay = iHead++;
        int id = aSlides[iWay] / 8, iDir = aSlides[iWay] / 2 % 4;
        bool bLeap = (aSlides[iWay] & 1) != 0;
        // One way out of each side of a pocket.
        if (iWay > 0 && aSlideGroups[iWay] == aSlideGroups[iWay - 1] && aSlides[iWay - 1] < 0)
        {
            aSlides[iWay] = -1;
            continue;
        }
        bool bHurts = false;
        int iTo = bLeap ? Leap(id, iDir, bHurts) : Slide(id, iDir, bHurts);
        if (iTo != -1 && iTo != id)
        {
            aSamples[id].aMoveFail[iDir] = EMoveFailNone;
            aSamples[id].bForced = aSamples[iTo].bForced = true;
            AddLink(id, iTo, bLeap ? EMoveLeap : EMoveSlide);
            aVolumeMoves.push_back(CVolumeMove{id, iTo, EMoveWalk, bHurts, false, -1});
            aSlides[iWay] = -1;
        }
        if (iUnitsLeft <= 0)
            return false;
    }
    return true;
}

// The flood moves from a sample towards the grid point in direction iDir: on foot, then swimming (a walk
// found first stays a walk).
void Expand(int id, int iDir)
{
    ExpandOnFoot(id, iDir);
    Swim(id, iDir);
}

// Marks the samples from which no flood move leads back to a spawn point's sample (a pit nobody climbs out
// of, a floor only a drop leads to). Bots sent there would stay, and Finish takes such parts out of the
// graph: the connection spends no traces on candidates of their waypoints. They are still selected, so
// that the waypoints around them lie where they would without the mark. Without spawn points nothing is
// marked. One slice of the pass: true when it is done.
bool MarkTraps()
{
    if (aSpawnSamples.empty())
        return true;
    // Every sample is a trap until a way back is found.
    if (iStage == 0)
    {
        // A store per sample: the whole loop costs less than a trace.
        for (int i = 0; i < aSamples.size(); ++i)
            aSamples[i].bTrap = true;
        iStage = 1;
        for (int i = 0; i < aSpawnSamples.size(); ++i)
        {
            // A spawn point lies off the grid: no flood move leads into it, but from every grid point it
            // walks to, a player walks back to it.
            const CSample& s = aSamples[aSpawnSamples[i]];
            for (int k = -1; k < s.aLinks.size(); ++k)
            {
                int id = k == -1 ? aSpawnSamples[i] : s.aLinks[k].iTo;
                if ((k == -1 || s.aLinks[k].iMove == EMoveWalk) && aSamples[id].bTrap)
                {
                    aSamples[id].bTrap = false;
                    aFront.push_back(id);
                }
            }
        }
    }
    while (iHead < aFront.size())
    {
        const kest::vector<int>& aFrom = aSamples[aFront[iHead++]].aFrom;
        for (int k = 0; k < aFrom.size(); ++k)
            if (aSamples[aFrom[k]].bTrap)
            {
                aSamples[aFrom[k]].bTrap = false;
                aFront.push_back(aFrom[k]);
            }
        if (!Visited())
            return false;
    }
    return true;
}

static bool IsSpawnClass(const char* szClass)
{
    static const char* const aClasses[] = {"info_player_deathmatch", "info_player_combine", "info_player_rebel",
                                           "info_player_start"};
    for (const char* sz : aClasses)
        if (std::strcmp(sz, szClass) == 0)
            return true;
    return false;
}

void SeedFromMap()
{
    int iCount = pEngineServer->GetEntityCount();
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict == nullptr || pEdict->IsFree() || std::strcmp(pEdict->GetClassName(), "trigger_hurt") != 0)
            continue;
        ICollideable* pCollideable = pEdict->GetCollideable();
        if (pCollideable == nullptr)
            continue;
        Vector vMins, vMaxs;
        pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
        aHurtMins.push_back(vMins);
        aHurtMaxs.push_back(vMaxs);
    }
    for (int i = CUtil::iPlayerSlots + 1; i < iCount; ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict == nullptr || pEdict->IsFree() || !IsSpawnClass(pEdict->GetClassName()))
            continue;
        ICollideable* pCollideable = pEdict->GetCollideable();
        if (pCollideable == nullptr)
            continue;
        aSpawnPoints.push_back(pCollideable->GetCollisionOrigin());
        int id = Seed(aSpawnPoints.back(), true, pEdict->GetClassName());
        if (id != -1)
            aSpawnSamples.push_back(id);
    }
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
    {
        kest::vector<CEntity>& aItems = CItems::GetItems(iType);
        for (int i = 0; i < aItems.size(); ++i)
            if (!aItems[i].IsFreed() && !(aItems[i].iFlags & FEntityBox))
                Seed(aItems[i].vOrigin, false, aItems[i].pEdict ? aItems[i].pEdict->GetClassName() : "item");
    }
}
} // namespace waypoint_generation
