#include "waypoint_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "clients.h"
#include "item.h"
#include "map_volumes.h"
#include "logging.h"
#include "mod.h"
#include "players.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"
#include "waypoint_commands.h"
#include "weapon.h"

// How it works.
//   Flood: samples are feet positions on a grid of iSampleStep units, found by moving a player's hull from
//   a sample to the grid points around it: a walk (up or down a step), a drop (safe or damaging), a jump or
//   crouch-jump onto a ledge, or a ladder climb. A sample where only a crouched player fits is crouch-only;
//   one whose hull stands on an edge (nothing under its centre) is never a waypoint. A move whose end
//   touches a teleporter or a jump pad leads to where it sends the player (the floor under the
//   teleporter's destination, the landing of the pad's throw), and the flood goes on from there; no sample
//   lies in such a volume. Doors that open for a player coming near don't stop the hull.
//   Select: waypoints are samples. Spawn points, items and ladder ends are always kept, and per stretch of
//   ledge one jump up (from a run-up) and one drop down (to a landing out from the wall's foot); then
//   samples in narrow passages and at corners, then the others in flood order, each kept when no waypoint
//   lies within 0.6 of the spacing.
//   The flood does not enter the map's hurting volumes (trigger_hurt); samples from which no move leads
//   back to a spawn point are traps.
//   Connect: every sample belongs to its nearest waypoint in flood steps (its region); two waypoints whose
//   regions touch through a sample move become path candidates, unless one of them is a trap. A candidate
//   becomes a path when a hull walks the straight way and the reachability test lets it through (its
//   answer gives the flags). A failed candidate that no short detour of paths replaces keeps the samples
//   of its move as waypoints of the next selection round.
//   Finish: waypoints from which no path leads to a part where bots spawn are left out (bots would be
//   trapped there). Areas: samples with walls on two opposite sides are passages; the rest
//   split into rooms, and every waypoint takes the room of its region.
//   Frames: traces, contents queries and passes over the samples (a unit per eight samples visited) all
//   count against the frame's budget, and every pass resumes where the last frame left it; making the
//   graph from what was found takes a frame of its own, and the samples are released over the next frames.

namespace
{
// Flood moves.
enum
{
    EMoveWalk,
    EMoveDrop,       // fall of more than a step, no damage
    EMoveDamage,     // fall that hurts
    EMoveJump,       // onto a ledge within a plain jump
    EMoveCrouchJump, // onto a ledge within a crouch-jump
    EMoveLadder,
    EMoveOffLedge, // from a waypoint on a ledge to one a few steps out from its foot (made by the selection)
    EMoveTeleport, // into a teleporter, out at its destination
    EMoveThrow,    // onto a jump pad, thrown to its landing
};

const float fHalfWidth = 16.0f;                     // a player's hull is 32 units wide
const float fStep = (float)CMod::iPlayerStepHeight; // 18
const float fCrouchJump = (float)CMod::iPlayerJumpHeight;
const float fPlainJump = 21.0f; // jump speed 160 against gravity 600
const float fSafeFall = (float)CMod::iPlayerMaxSafeFall;
const float fLongestFall = 1024.0f; // deeper drops are left out
// Deepest drop a path may take: the game's fall damage (speeds 526.5 to 922.5 hurt 0 to 100) takes 42 here.
const float fDeepestDrop = 400.0f;
const float fWalkDrift = 4.0f; // how far a walking bot strays from a path's line
const float fCrouchedHeight = 36.0f;
const float fLowLift = 2.0f;        // lift of a crouched move under a low ceiling
const float fMinFloorNormal = 0.7f; // steeper ground can't be stood on (45 degrees)
const float fSlideUp = 2.0f;        // a walk slides no higher than the game's ground test reaches
const float fSeedReach = 20.0f;     // a hull this far beside an item still touches it (16 + the item's 8, less)
const float fSameFloor = 24.0f;     // two samples of a column closer than this are one
const float fLongestPath = 250.0f;  // the reachability test refuses more than 256
const int iMaxRounds = 8;           // selection rounds after failed candidates
const int iDetourSteps = 4;         // a failed neighbour joined within this many paths is fine
const int iDropRunOut = 4;          // most grid steps out from the foot of a drop
const int iMaxSamples = 200000;     // the flood ends here, whatever the map
const int iMaxLadderClimb = 2048;
const float fLadderMargin = 8.0f; // a ladder reaches this far to both sides of a climb's line
const float fFlightStep = 0.05f;  // seconds per trace of a throw's flight
const float fLongestFlight = 8.0f;
const int iMaxFlightBounces = 32; // surfaces met in one flight
const int iMaxFlightThrows = 8;   // jump pads met in one flight after the first

// Why a flood move found no way; kept per sample and direction to explain uncovered points.
enum
{
    EMoveFailNone,   // a move was made (or none tried)
    EMoveFailWall,   // blocked, and no ladder or ledge to climb that way
    EMoveFailHole,   // no ground below within the longest fall
    EMoveFailSteep,  // the ground there is steeper than a player stands on
    EMoveFailSolid,  // the ground search started inside something
    EMoveFailLadder, // a ladder without a landing at its top
    EMoveFailCount
};
const char* const aMoveNames[] = {"walk", "drop", "damage", "jump", "crouch-jump", "ladder", "off-ledge"};
const char* const aMoveFailNames[EMoveFailCount] = {"none", "wall", "hole", "steep ground", "in solid",
                                                    "ladder without landing"};

// Answers of the ground search.
enum
{
    EGroundFound,
    EGroundInSolid,
    EGroundMissing,
    EGroundSteep,
};

// The flood's four directions, counter-clockwise.
const int aDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Hits the world and solid entities, never players (they move) nor doors that open for a player coming near.
class CNoPlayersTraceFilter : public ITraceFilter
{
public:
    bool ShouldHitEntity(IHandleEntity* pEntity, int) override
    {
        if (pEntity == nullptr)
            return false;
        int iIndex = pEntity->GetRefEHandle().GetEntryIndex();
        return (iIndex < 1 || iIndex > CUtil::iPlayerSlots) && !CMapVolumes::IsOpenedByPlayers(iIndex);
    }
    TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }
};

struct CLink
{
    int iTo;
    int iMove;
};

struct CSample
{
    Vector vFeet;
    int iColumnX, iColumnY;
    bool bCrouchOnly;
    bool bEdge;     // the hull stands on an edge: the ground under its centre is more than a step lower
    bool bForced;   // always a waypoint
    bool bTrap;     // no move leads from it back to a spawn point
    int iBlocked;   // bit per flood direction: no move that way
    int iWalksBack; // bit per flood direction: the walk that way is known to pass (the neighbour's walk here)
    int iHeadroom;  // a crouched player can rise a crouch-jump's height here: 1 yes, 0 no, -1 not traced yet
    float fClearTo; // a hull trace down the column from this height met nothing before these feet
    unsigned char aMoveFail[4]; // per flood direction: why no move was made
    int iWaypoint;              // index into the chosen samples, -1 none
    int iRegion;                // chosen sample owning this one
    int iRoom;
    kest::vector<CLink> aLinks;
    kest::vector<int> aFrom;  // samples with a move to this one
    kest::vector<int> aPaths; // waypoints: samples of the waypoints a tested path leads to
    int iVisit;               // stamp of the last search that met it
};

// Hash of integer keys to lists of ids; collisions are sorted out by the caller.
class CBuckets
{
public:
    static const int iSize = 8192;
    void Clear()
    {
        for (int i = 0; i < iSize; ++i)
            m_aBuckets[i].clear();
    }
    kest::vector<int>& Get(int x, int y, int z)
    {
        unsigned h = (unsigned)x * 73856093u ^ (unsigned)y * 19349663u ^ (unsigned)z * 83492791u;
        return m_aBuckets[h % iSize];
    }

private:
    kest::vector<int> m_aBuckets[iSize];
};

struct CCandidate
{
    int iFrom, iTo;   // samples of the two waypoints
    int iWitnessFrom; // the sample move that made them neighbours
    int iWitnessTo;
    int iMove;
};

// Result of a candidate already tested, by its two samples.
struct CTested
{
    int iFrom, iTo;
    bool bPath;
    TPathFlags iFlags;
    unsigned short iArgument;
    const char* szRefusal; // why no path, in a few words
    int iMove;             // the sample move that made the two neighbours
};

// A spawn point or item the flood started from.
struct CSeedPoint
{
    int iSample;   // -1: no ground for a player under it
    int iGround;   // the ground search's answer
    bool bSpawn;
    kest::string sClass;
};

kest::vector<CSample> aSamples;
kest::vector<int> aQueue; // flood queue (sample ids)
int iQueueHead = 0;
CBuckets cColumns;         // column (x, y) -> samples
CBuckets cChosenCells;     // cell of a chosen sample -> chosen samples
CBuckets cTestedPairs;     // pair -> index into aTested
kest::vector<int> aChosen; // sample ids of the waypoints
kest::vector<CCandidate> aCandidates;
kest::vector<CTested> aTested;
kest::vector<CCandidate> aFailed; // candidates of this round without a path
int iVisitStamp = 0;
int iCandidate = 0;
int iFailed = 0; // next of aFailed to look for a detour
int iRound = 0;
bool bForcedMore = false;
int iSpacing = CWaypoints::iAutoCreateDistance;
int iUnitsLeft = 0; // budget left in this frame
int iSeeds = 0;     // samples made from spawn points and items
kest::vector<Vector> aSpawnPoints;
kest::vector<Vector> aSeedPoints;  // spawn points and items
kest::vector<int> aSpawnSamples;   // samples made from spawn points
// World boxes of the map's hurting volumes (trigger_hurt): the flood does not walk into them.
kest::vector<Vector> aHurtMins, aHurtMaxs;

// Per teleporter or jump pad: the sample at a teleporter's destination (-1 none, -2 not yet looked for), and
// the samples kept as waypoints where ways into the volume start.
struct CVolumeExit
{
    int iSample = -2;
    kest::vector<int> aEntries;
};
kest::vector<CVolumeExit> aVolumeExits;
// A way into a teleporter or onto a jump pad, from the sample where it starts to the one where the player
// comes out or lands: the move that steps into the volume (a walk, or a jump onto a raised floor), and
// whether a throw's landing hurts.
struct CVolumeMove
{
    int iFrom, iTo;
    int iEnterMove;
    bool bHurts;
};
kest::vector<CVolumeMove> aVolumeMoves;
kest::vector<CSeedPoint> aSeedInfo; // what became of each seed point
const char* szRefusal = "";         // why the last candidate test or straight walk failed

// Passes over the samples (traps, selection, regions, candidates, rooms) run in slices under the frame's
// budget like the traces: a unit for every iVisitsPerUnit samples they visit (about a trace's host time).
// So does the release of the samples after the graph is made.
enum
{
    EStepNone,
    EStepTraps,
    EStepSelect,
    EStepRegions,
    EStepCandidates,
    EStepRooms,
    EStepFinish,
};
const int iVisitsPerUnit = 8;
int iStep = EStepNone;
int iStage = 0; // of the step's pass
int iIndex = 0; // next sample (or other item) of the stage
int iHead = 0;  // next of a breadth-first front
int iVisits = 0;
kest::vector<int> aFront;       // of the step's breadth-first search
kest::vector<int> aTakeOffs[2]; // of the selection: jumps, drops
kest::vector<int> aForcedNew;   // samples forced since the last selection
CBuckets cSeenPairs;            // of the candidates: pairs of this round -> index into aCandidates
kest::vector<int> aRoomSizes;   // samples per room
kest::vector<int> aRoomVotes;   // per chosen sample: the room its waypoint takes, -1 none

void NextStep(int iNext)
{
    iStep = iNext;
    iStage = iIndex = iHead = 0;
    aFront.clear();
}

void Spend(int iUnits);

// One sample (or item) visited by a pass, iWeight times the work of a plain visit; false when the frame's
// budget is spent.
bool Visited(int iWeight = 1)
{
    iVisits += iWeight;
    if (iVisits >= iVisitsPerUnit)
    {
        Spend(iVisits / iVisitsPerUnit);
        iVisits %= iVisitsPerUnit;
    }
    return iUnitsLeft > 0;
}

int ColumnOf(float f)
{
    return (int)std::floor(f / CWaypointGenerator::iSampleStep + 0.5f);
}

void Spend(int iUnits)
{
    iUnitsLeft -= iUnits;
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
bool QuarterOnGround(const Vector& vFrom, const Vector& vTo, float fHeight, int iQuarter)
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
int GroundUnder(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo = 1e30f)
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

bool FindGround(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo = 1e30f)
{
    return GroundUnder(vAbove, fDepth, fHeight, vGround, fSteepUpTo) == EGroundFound;
}

int MoveFailOfGround(int iGround)
{
    return iGround == EGroundInSolid ? EMoveFailSolid : (iGround == EGroundSteep ? EMoveFailSteep : EMoveFailHole);
}

// The ground under the centre of a hull standing at vFeet is at most a step lower (stairs are fine).
bool CentreSupported(const Vector& vFeet)
{
    Spend(1);
    CTraceFilterWorldAndPropsOnly cFilter;
    CUtil::TraceLine(vFeet + Vector(0.0f, 0.0f, 1.0f), vFeet - Vector(0.0f, 0.0f, fStep), MASK_PLAYERSOLID, &cFilter);
    return CUtil::GetTraceResult().fraction < 1.0f;
}

// A hull of that height standing at vFeet touches a hurting volume.
bool Hurts(const Vector& vFeet, float fHeight)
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
int SampleAt(const Vector& vFeet, bool bCrouchOnly, bool bSeed = false)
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
    s.iBlocked = 0;
    s.iWalksBack = 0;
    s.iHeadroom = -1;
    s.fClearTo = vFeet.z;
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
int Seed(const Vector& vPoint, bool bSpawn, const char* szClass)
{
    aSeedPoints.push_back(vPoint);
    CSeedPoint cSeed{-1, EGroundFound, bSpawn, kest::string(szClass)};
    Vector vGround;
    cSeed.iGround = GroundUnder(vPoint + Vector(0.0f, 0.0f, fStep), fStep + 64.0f, fCrouchedHeight, vGround);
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

float CellSize();

// The ground a flight from vFeet with vVelocity comes down on, traced with a standing hull; walls, ceilings
// and slopes it meets take the speed into them, and it slides on along them. False when it lands nowhere
// within fLongestFlight. vLandingVelocity: the speed at the landing. iVolume: the jump pad that threw him.
bool Fly(int iVolume, Vector vFeet, Vector vVelocity, Vector& vLanding, Vector& vLandingVelocity)
{
    const float fHeight = (float)CMod::iPlayerHeight;
    // A little more than the speed into a surface is taken off, so that the slide leaves it.
    const float fOverBounce = 1.01f;
    int iBounces = 0, iThrows = 0;
    for (float t = 0.0f; t < fLongestFlight; t += fFlightStep)
    {
        // Another jump pad met in flight throws the player on from where he meets it, as the game does; a
        // teleporter would take him elsewhere, so the flight has no landing here.
        int iMet = CMapVolumes::Touching(vFeet, fHeight);
        if (iMet != -1 && iMet != iVolume)
        {
            if (CMapVolumes::Get(iMet).iType != CMapVolumes::EVolumePush || ++iThrows > iMaxFlightThrows)
                return false;
            CMapVolumes::Throw(iMet, vFeet, vVelocity); // none from below its target: the flight goes on
            iVolume = iMet;
        }
        Vector vMove = vVelocity * fFlightStep;
        vMove.z -= 0.5f * CMapVolumes::fGravity * fFlightStep * fFlightStep;
        vVelocity.z -= CMapVolumes::fGravity * fFlightStep;
        for (int iSlide = 0; iSlide < 4; ++iSlide)
        {
            const trace_t& tr = Hull(vFeet, vFeet + vMove, fHeight);
            if (tr.startsolid)
                return false;
            vFeet = tr.endpos;
            if (tr.fraction >= 1.0f)
                break;
            Vector vNormal = tr.plane.normal;
            if (vNormal.z >= fMinFloorNormal && vVelocity.z <= 0.0f)
            {
                vLanding = vFeet;
                vLandingVelocity = vVelocity;
                return true;
            }
            if (++iBounces > iMaxFlightBounces)
                return false;
            vVelocity -= vNormal * (vVelocity.Dot(vNormal) * fOverBounce);
            vMove *= 1.0f - tr.fraction;
            vMove -= vNormal * (vMove.Dot(vNormal) * fOverBounce);
        }
    }
    return false;
}

CVolumeExit& VolumeExit(int iVolume)
{
    if (aVolumeExits.size() < CMapVolumes::Size())
        aVolumeExits.resize(CMapVolumes::Size());
    return aVolumeExits[iVolume];
}

// The sample at the floor under a teleporter's destination, -1 none; looked for once per teleporter.
int TeleportExit(int iVolume)
{
    CVolumeExit& e = VolumeExit(iVolume);
    if (e.iSample != -2)
        return e.iSample;
    e.iSample = -1;
    Vector vGround;
    if (!FindGround(CMapVolumes::Get(iVolume).vTarget + Vector(0.0f, 0.0f, 2.0f), 2.0f + fLongestFall, fCrouchedHeight,
                    vGround) ||
        CMapVolumes::Touching(vGround, fCrouchedHeight) != -1) // sent into a volume again: chains are left out
        return -1;
    e.iSample = SampleAt(vGround, !Fits(vGround, (float)CMod::iPlayerHeight));
    if (e.iSample != -1)
        aSamples[e.iSample].bForced = true;
    return e.iSample;
}

// The sample where a jump pad's throw of a player stepping onto it at vFeet lands, -1 none; bHurts: the
// landing hurts.
int ThrowLanding(int iVolume, const Vector& vFeet, bool& bHurts)
{
    Vector vVelocity, vLanding, vLandingVelocity, vGround;
    if (!CMapVolumes::Throw(iVolume, vFeet, vVelocity) || !Fly(iVolume, vFeet, vVelocity, vLanding, vLandingVelocity) ||
        !FindGround(vLanding + Vector(0.0f, 0.0f, 2.0f), 2.0f + fStep, fCrouchedHeight, vGround) ||
        CMapVolumes::Touching(vGround, fCrouchedHeight) != -1)
        return -1;
    // A fall that hurts, unless into water.
    float fSafeSpeed = std::sqrt(2.0f * CMapVolumes::fGravity * fSafeFall);
    bHurts = -vLandingVelocity.z > fSafeSpeed && !(Contents(vGround + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER);
    int iLanding = SampleAt(vGround, !Fits(vGround, (float)CMod::iPlayerHeight));
    if (iLanding != -1)
        aSamples[iLanding].bForced = true;
    return iLanding;
}

// A flood move from a sample to the ground at vGround, where a hull of that height touches a teleporter
// or jump pad, leads where the volume sends the player; false (nothing made) when the hull touches none. Of
// the samples whose ways lead into one volume, one per stretch of its side is kept as a waypoint, so that a
// path starts there; a jump pad's throw is traced from each of them.
bool EnterVolume(int id, const Vector& vGround, float fHeight, int iMove)
{
    int iVolume = CMapVolumes::Touching(vGround, fHeight);
    if (iVolume == -1)
        return false;
    // A way that falls onto the volume from high above is none a bot would take for a path through it.
    if (CMapVolumes::DistanceTo(iVolume, aSamples[id].vFeet) > CMapVolumes::fBesideDistance - fHalfWidth)
        return true;
    kest::vector<int>& aEntries = VolumeExit(iVolume).aEntries;
    bool bNewEntry = true;
    for (int i = 0; i < aEntries.size() && bNewEntry; ++i)
        bNewEntry = aEntries[i] != id &&
                    aSamples[aEntries[i]].vFeet.DistToSqr(aSamples[id].vFeet) >= CellSize() * CellSize();
    bool bTeleport = CMapVolumes::Get(iVolume).iType == CMapVolumes::EVolumeTeleport, bHurts = false;
    int iExit = bTeleport ? TeleportExit(iVolume) : (bNewEntry ? ThrowLanding(iVolume, vGround, bHurts) : -1);
    if (iExit == -1 || iExit == id)
        return true;
    AddLink(id, iExit, bTeleport ? EMoveTeleport : EMoveThrow);
    aVolumeMoves.push_back(CVolumeMove{id, iExit, iMove, bHurts});
    if (bNewEntry)
    {
        aEntries.push_back(id);
        aSamples[id].bForced = true;
    }
    return true;
}

// From a sample up a ladder in direction d: the landing at its top, or -1.
int ClimbLadder(int iFrom, const Vector& vLadder, float dx, float dy)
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

bool OnGrid(const CSample& s)
{
    return s.vFeet.x == (float)(s.iColumnX * CWaypointGenerator::iSampleStep) &&
           s.vFeet.y == (float)(s.iColumnY * CWaypointGenerator::iSampleStep);
}

// A sample on the grid point below vStart whose column is known to be clear from vStart down to its feet:
// a ground trace from there would end on its floor. -1 when none is known.
int KnownGround(const Vector& vStart, float fDepth)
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

// One flood move from a sample towards the grid point in direction iDir.
void Expand(int id, int iDir)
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
            // A hole without a bottom, or ground too steep: no way there.
            aSamples[id].aMoveFail[iDir] = (unsigned char)MoveFailOfGround(iGround);
            return;
        }
        float fDrop = vFeet.z - vGround.z;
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

//------------------------------------------------------------------------------------------------------
// Selection.

float CellSize()
{
    return (float)iSpacing * 0.6f;
}

int CellOf(float f)
{
    return (int)std::floor(f / CellSize());
}

// No chosen sample within fDistance of the point.
bool NoneChosenNear(const Vector& v, float fDistance)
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

void Choose(int id)
{
    CSample& s = aSamples[id];
    if (s.iWaypoint != -1)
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
bool IsCorner(const CSample& s)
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

bool Selectable(const CSample& s)
{
    return !s.bCrouchOnly && !s.bEdge;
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
int RunUp(int iTakeOff, int iLanding, int iSteps)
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
           iMove == EMoveTeleport || iMove == EMoveThrow;
}

// The sample itself when it can be a waypoint, else a neighbour on its level that can (a ledge's edge, a
// crouch-only spot); -1 when there is none.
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
    return -1;
}

// One take-off and landing per stretch of ledge at sample i, for jumps up and drops down: take-offs keep
// the separation from each other.
void ChooseLedges(int i)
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
        if (iTakeOff == -1 || !Selectable(aSamples[iTakeOff]) || !Selectable(aSamples[iLanding]))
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

// Every sample gets the chosen sample nearest to it in flood moves (either way); traps get none. One slice:
// true when it is done.
bool AssignRegions()
{
    if (iStage == 0)
    {
        // A store per sample: the whole loop costs less than a trace.
        for (int i = 0; i < aSamples.size(); ++i)
            aSamples[i].iRegion = -1;
        iStage = 1;
        for (int i = 0; i < aChosen.size(); ++i)
            if (!aSamples[aChosen[i]].bTrap)
            {
                aSamples[aChosen[i]].iRegion = aChosen[i];
                aFront.push_back(aChosen[i]);
            }
    }
    while (iHead < aFront.size())
    {
        int id = aFront[iHead++];
        int iRegion = aSamples[id].iRegion;
        const CSample& s = aSamples[id];
        for (int k = 0; k < s.aLinks.size() + s.aFrom.size(); ++k)
        {
            int iNext = k < s.aLinks.size() ? s.aLinks[k].iTo : s.aFrom[k - s.aLinks.size()];
            if (aSamples[iNext].iRegion == -1 && !aSamples[iNext].bTrap)
            {
                aSamples[iNext].iRegion = iRegion;
                aFront.push_back(iNext);
            }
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
int NearVolume(const Vector& vFeet, float fHeight)
{
    const Vector vDrift(fHalfWidth + fWalkDrift, fHalfWidth + fWalkDrift, 0.0f);
    return CMapVolumes::TouchingBox(vFeet - vDrift, vFeet + vDrift + Vector(0.0f, 0.0f, fHeight));
}

// Walks a hull of that height along the straight way from vFrom to vTo in short moves, stepping up and
// down as a player does; false when it is blocked, falls somewhere other than down to the end's level, or
// comes near a teleporter or jump pad.
bool WalkStraight(const Vector& vFrom, const Vector& vTo, float fHeight, float fLift)
{
    const int iNearFrom = NearVolume(vFrom, fHeight), iNearTo = NearVolume(vTo, fHeight);
    const float fMove = 16.0f;
    Vector vDelta = vTo - vFrom;
    vDelta.z = 0.0f;
    int n = (int)std::ceil(vDelta.Length() / fMove);
    if (n < 1)
        n = 1;
    Vector vFeet = vFrom, vLift(0.0f, 0.0f, fLift);
    for (int i = 1; i <= n; ++i)
    {
        Vector vNext = vFrom + vDelta * ((float)i / n);
        vNext.z = vFeet.z;
        const trace_t& tr = Hull(vFeet + vLift, vNext + vLift, fHeight);
        if (tr.startsolid || tr.fraction < 1.0f)
        {
            szRefusal = "hull walk blocked";
            return false;
        }
        Vector vGround;
        int iGround = GroundUnder(vNext + vLift, fStep + fLongestFall, fHeight, vGround, vFeet.z + fSlideUp);
        if (iGround != EGroundFound)
        {
            szRefusal = iGround == EGroundSteep ? "hull walk on steep ground" : "hull walk finds no ground";
            return false;
        }
        if (vFeet.z - vGround.z > fStep && vGround.z < vTo.z - fStep)
        {
            szRefusal = "hull walk falls below the end";
            return false;
        }
        // A teleporter or jump pad on the way would take the player elsewhere; a bot drifts a little off
        // the straight way, except at its ends (on a waypoint) when they lie that near the volume anyway.
        int iNear = NearVolume(vGround, fHeight);
        bool bAtEnd = (i <= 2 && iNear == iNearFrom) || (i >= n - 2 && iNear == iNearTo);
        if (CMapVolumes::Touching(vGround, fHeight) != -1 || (iNear != -1 && !bAtEnd))
        {
            szRefusal = "hull walk meets a teleporter or jump pad";
            return false;
        }
        vFeet = vGround;
    }
    if (std::fabs(vFeet.z - vTo.z) > fStep)
    {
        szRefusal = "hull walk ends on another level";
        return false;
    }
    return true;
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
    // Carried by a teleporter or a jump pad: no line of sight, no walk; the flood traced the way. The path has
    // no flag of its own (a bot finds the volume beside its start, CMapVolumes::Link), but the jump that
    // steps onto a raised volume, and the damage of a throw's landing.
    if (c.iMove == EMoveTeleport || c.iMove == EMoveThrow)
    {
        for (int i = 0; i < aVolumeMoves.size(); ++i)
        {
            const CVolumeMove& m = aVolumeMoves[i];
            if (m.iFrom != c.iFrom || m.iTo != c.iTo)
                continue;
            iFlags = m.bHurts ? FPathDamage : FPathNone;
            if (m.iEnterMove == EMoveJump || m.iEnterMove == EMoveCrouchJump)
                iFlags |= FPathJump;
            if (m.iEnterMove == EMoveCrouchJump)
                iFlags |= FPathCrouch;
        }
        return true;
    }
    bool bCrouch = false;
    bool bJump = c.iMove == EMoveJump || c.iMove == EMoveCrouchJump;
    if (!bJump && !WalkStraight(a.vFeet, b.vFeet, (float)CMod::iPlayerHeight, fStep))
    {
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
    // A drop off a ledge deeper than the reachability test reaches (it refuses every path longer than the
    // automatic-waypoint distance): the flood's hull traces and the walk above stand for it, as far down as
    // a healthy player lands alive with damage to spare.
    float fDrop = a.vFeet.z - b.vFeet.z;
    if (c.iMove == EMoveOffLedge && fDrop <= fDeepestDrop &&
        Eye(c.iFrom, bCrouch).DistTo(Eye(c.iTo, bCrouch)) > fLongestPath)
    {
        if (fDrop > fSafeFall && !(Contents(b.vFeet + Vector(0.0f, 0.0f, 8.0f)) & CONTENTS_WATER))
            iFlags |= FPathDamage;
        if (bCrouch)
            iFlags |= FPathCrouch;
        return true;
    }
    // Its traces, and its two contents queries.
    unsigned iTracesBefore = CUtil::GetTraceCount();
    CUtil::bDrawReachability = false;
    TReach iReach = CUtil::GetReachableInfoFromTo(Eye(c.iFrom, bCrouch), Eye(c.iTo, bCrouch));
    CUtil::bDrawReachability = true;
    Spend((int)(CUtil::GetTraceCount() - iTracesBefore) + 2);
    if (iReach == EReachNotReachable)
    {
        szRefusal = CUtil::GetReachRefusal();
        return false;
    }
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
        szRefusal = "jump found no jump";
        return false;
    }
    if (iReach == EReachFallDamage)
        iFlags |= FPathDamage;
    if (bCrouch)
        iFlags |= FPathCrouch;
    return true;
}

// Argument of a jump path: the run-up's time before the jump, so that the bot leaves the ground about a
// hull's width before the ledge (deciseconds; the duration stays the default). The jump into a teleporter
// or onto a jump pad comes at once: its path starts beside the volume.
unsigned short JumpArgument(const CCandidate& c, TPathFlags iFlags)
{
    if (!(iFlags & FPathJump) || c.iMove == EMoveTeleport || c.iMove == EMoveThrow)
        return 0;
    Vector vDelta = aSamples[c.iTo].vFeet - aSamples[c.iFrom].vFeet;
    float fRunUp = vDelta.Length2D() - fHalfWidth - 2.0f * fHalfWidth - fHalfWidth;
    int iTime = fRunUp > 0.0f ? (int)(fRunUp / CMod::fPlayerSpeedRun * 10.0f) : 0;
    return (unsigned short)(iTime > 255 ? 255 : iTime);
}

// Keeps a sample (or a neighbour, see SelectableNear) as a waypoint of the next round.
void ForceNear(int id)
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

//------------------------------------------------------------------------------------------------------
// Rooms: passages (narrow samples) separate them.

// One slice: true when it is done. Then every chosen sample has its vote in aRoomVotes: the room of its own
// sample, else of the first sample of its region that has one.
bool FindRooms()
{
    if (iStage == 0)
    {
        // A store per sample: the whole loop costs less than a trace.
        for (int i = 0; i < aSamples.size(); ++i)
            aSamples[i].iRoom = -1;
        iStage = 1;
        iIndex = 0;
        aRoomSizes.clear();
    }
    while (iStage == 1)
    {
        if (iHead < aFront.size())
        {
            int iRoom = aRoomSizes.size() - 1;
            ++aRoomSizes[iRoom];
            const CSample& s = aSamples[aFront[iHead++]];
            for (int k = 0; k < s.aLinks.size() + s.aFrom.size(); ++k)
            {
                int iNext = k < s.aLinks.size() ? s.aLinks[k].iTo : s.aFrom[k - s.aLinks.size()];
                const CSample& n = aSamples[iNext];
                // Rooms are walked through, not dropped or climbed into.
                if (k < s.aLinks.size() && s.aLinks[k].iMove != EMoveWalk)
                    continue;
                if (n.iRoom != -1 || IsNarrow(n) || n.bCrouchOnly)
                    continue;
                aSamples[iNext].iRoom = iRoom;
                aFront.push_back(iNext);
            }
        }
        else if (iIndex < aSamples.size())
        {
            int i = iIndex++;
            if (aSamples[i].iRoom == -1 && !IsNarrow(aSamples[i]) && !aSamples[i].bCrouchOnly)
            {
                aSamples[i].iRoom = aRoomSizes.size();
                aRoomSizes.push_back(0);
                aFront.clear();
                iHead = 0;
                aFront.push_back(i);
            }
        }
        else
        {
            iStage = 2;
            iIndex = 0;
            aRoomVotes.clear();
            aRoomVotes.resize(aChosen.size(), -1);
            break;
        }
        if (!Visited())
            return false;
    }
    while (iIndex < aSamples.size())
    {
        int i = iIndex++;
        const CSample& s = aSamples[i];
        if (s.iRegion != -1 && s.iRoom != -1)
        {
            int c = aSamples[s.iRegion].iWaypoint;
            if (aRoomVotes[c] == -1 || s.iRegion == i)
                aRoomVotes[c] = s.iRoom;
        }
        if (!Visited())
            return false;
    }
    return true;
}

// Health or armour an item gives (the game's skill settings), 0 when unknown.
int ItemAmount(const char* szClass)
{
    struct CAmount
    {
        const char* szClass;
        int iAmount;
    };
    static const CAmount aAmounts[] = {{"item_healthkit", 25}, {"item_healthvial", 10}, {"item_battery", 15}};
    for (const CAmount& a : aAmounts)
        if (std::strcmp(a.szClass, szClass) == 0)
            return a.iAmount;
    return 0;
}

void TypeItemWaypoint(int iType, const CEntity& cItem, int id)
{
    CWaypoint& w = CWaypoints::Get(id);
    const char* szClass = cItem.pEdict ? cItem.pEdict->GetClassName() : "";
    if (iType == EEntityTypeHealth)
    {
        w.iFlags |= FWaypointHealth;
        SetHealth(w.iArgument, ItemAmount(szClass));
    }
    else if (iType == EEntityTypeArmor)
    {
        w.iFlags |= FWaypointArmor;
        SetArmor(w.iArgument, ItemAmount(szClass));
    }
    else if (iType == EEntityTypeWeapon)
    {
        int iWeapon = CWeapons::GetIdFromWeaponName(szClass);
        w.iFlags |= FWaypointWeapon;
        if (iWeapon >= 0 && iWeapon <= 15)
            SetWeapon(w.iArgument, iWeapon, 0);
    }
    else if (iType == EEntityTypeAmmo)
    {
        bool bSecondary = false;
        int iAmount = 0;
        int iWeapon = CWeapons::GetIdFromAmmo(cItem.pItemClass, bSecondary, iAmount);
        w.iFlags |= FWaypointAmmo;
        if (iWeapon >= 0 && iWeapon <= 15)
        {
            // An ammunition waypoint that is no weapon waypoint too names the weapon it feeds.
            if (!(w.iFlags & FWaypointWeapon))
                SetWeapon(w.iArgument, iWeapon, 0);
            SetAmmo(w.iArgument, iAmount > 127 ? 127 : iAmount, bSecondary);
        }
    }
}

void ResetState()
{
    aSamples = kest::vector<CSample>();
    aQueue.clear();
    iQueueHead = 0;
    cColumns.Clear();
    cChosenCells.Clear();
    cTestedPairs.Clear();
    aChosen.clear();
    aCandidates.clear();
    aTested.clear();
    aFailed.clear();
    iVisitStamp = 0;
    aSpawnPoints.clear();
    aSeedPoints.clear();
    aSpawnSamples.clear();
    aHurtMins.clear();
    aHurtMaxs.clear();
    aSeedInfo.clear();
    iCandidate = 0;
    iFailed = 0;
    iRound = 0;
    NextStep(EStepNone);
    iVisits = 0;
    cSeenPairs.Clear();
    aTakeOffs[0].clear();
    aTakeOffs[1].clear();
    aForcedNew.clear();
    aRoomSizes.clear();
    aRoomVotes.clear();
    bForcedMore = false;
    iSeeds = 0;
    aVolumeExits.clear();
    aVolumeMoves.clear();
}

bool IsSpawnClass(const char* szClass)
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

// Strongly connected components of a graph of n nodes (iterative Tarjan) whose arcs fnArc(v, k) gives, the
// k-th arc of v, -1 past the last; their number, and the id of the component of every node in aComponent.
template <class TArc> int StrongComponents(int n, TArc fnArc, kest::vector<int>& aComponent)
{
    aComponent.clear();
    aComponent.resize(n, -1);
    kest::vector<int> aIndex, aLow, aStack, aCall, aArc;
    aIndex.resize(n, -1);
    aLow.resize(n, 0);
    kest::vector<bool> aOnStack;
    aOnStack.resize(n, false);
    int iNextIndex = 0, iComponents = 0;
    for (int iRoot = 0; iRoot < n; ++iRoot)
    {
        if (aIndex[iRoot] != -1)
            continue;
        aCall.push_back(iRoot);
        aArc.push_back(0);
        aIndex[iRoot] = aLow[iRoot] = iNextIndex++;
        aStack.push_back(iRoot);
        aOnStack[iRoot] = true;
        while (!aCall.empty())
        {
            int v = aCall.back();
            int& k = aArc.back();
            int w = fnArc(v, k);
            if (w != -1)
            {
                ++k;
                if (aIndex[w] == -1)
                {
                    aIndex[w] = aLow[w] = iNextIndex++;
                    aStack.push_back(w);
                    aOnStack[w] = true;
                    aCall.push_back(w);
                    aArc.push_back(0);
                }
                else if (aOnStack[w] && aIndex[w] < aLow[v])
                    aLow[v] = aIndex[w];
                continue;
            }
            if (aLow[v] == aIndex[v])
            {
                do
                {
                    w = aStack.back();
                    aStack.pop_back();
                    aOnStack[w] = false;
                    aComponent[w] = iComponents;
                } while (w != v);
                ++iComponents;
            }
            aCall.pop_back();
            aArc.pop_back();
            if (!aCall.empty() && aLow[v] < aLow[aCall.back()])
                aLow[aCall.back()] = aLow[v];
        }
    }
    return iComponents;
}

// Strongly connected components of the new graph.
int Components(kest::vector<int>& aComponent)
{
    return StrongComponents(
        CWaypoints::Size(),
        [](int v, int k)
        {
            TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(v);
            return k < aPaths.size() ? aPaths[k].target : -1;
        },
        aComponent);
}

// The main strongly connected component: the one most spawn points and items lie at (a waypoint of it
// within 64 units), the larger on a tie; -1 when the graph is empty. Not simply the largest: on a map
// with a deep pit the pit's floor can outgrow the rooms above it.
int MainComponent(const kest::vector<int>& aComponent, int iComponents)
{
    kest::vector<int> aSize, aVotes;
    aSize.resize(iComponents, 0);
    aVotes.resize(iComponents, 0);
    for (int i = 0; i < aComponent.size(); ++i)
        ++aSize[aComponent[i]];
    for (int i = 0; i < aSeedPoints.size(); ++i)
    {
        Vector vEye = aSeedPoints[i] + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        int id = CWaypoints::GetNearestWaypoint(vEye, nullptr, false, 64.5f);
        if (id != -1)
            ++aVotes[aComponent[id]];
    }
    int iMain = -1;
    for (int c = 0; c < iComponents; ++c)
        if (iMain == -1 || aVotes[c] > aVotes[iMain] || (aVotes[c] == aVotes[iMain] && aSize[c] > aSize[iMain]))
            iMain = c;
    return iMain;
}

// The chosen sample whose waypoint is nearest to a player standing at vFeet, within fDistance; -1 none.
int NearestChosen(const Vector& vFeet, float fDistance)
{
    int cx = CellOf(vFeet.x), cy = CellOf(vFeet.y), cz = CellOf(vFeet.z);
    int r = (int)std::ceil(fDistance / CellSize());
    float fBest = fDistance * fDistance;
    int iBest = -1;
    for (int x = cx - r; x <= cx + r; ++x)
        for (int y = cy - r; y <= cy + r; ++y)
            for (int z = cz - r; z <= cz + r; ++z)
            {
                kest::vector<int>& aBucket = cChosenCells.Get(x, y, z);
                for (int i = 0; i < aBucket.size(); ++i)
                {
                    float d = aSamples[aBucket[i]].vFeet.DistToSqr(vFeet);
                    if (d < fBest || (d == fBest && iBest == -1))
                    {
                        fBest = d;
                        iBest = aBucket[i];
                    }
                }
            }
    return iBest;
}

// Which waypoints the graph keeps, by chosen sample (aKept): those from which a way of paths leads to a part
// where bots spawn (strongly connected, with a spawn point's waypoint within 64 units). A bot sent
// elsewhere (a flooded pit nobody climbs out of) would stay. Parts with a spawn point are kept whatever
// their paths, since bots start there; all are kept when no spawn point has a waypoint near it. Worked out
// on the tested paths before the graph is made, so that it is made once.
void FindKept(kest::vector<bool>& aKept)
{
    const int n = aChosen.size();
    // The paths out of and into every waypoint, in the order they were tested.
    kest::vector<int> aOutStart, aOut, aInStart, aIn;
    aOutStart.resize(n + 1, 0);
    aInStart.resize(n + 1, 0);
    for (int i = 0; i < aTested.size(); ++i)
        if (aTested[i].bPath)
        {
            ++aOutStart[aSamples[aTested[i].iFrom].iWaypoint + 1];
            ++aInStart[aSamples[aTested[i].iTo].iWaypoint + 1];
        }
    for (int i = 0; i < n; ++i)
    {
        aOutStart[i + 1] += aOutStart[i];
        aInStart[i + 1] += aInStart[i];
    }
    aOut.resize(aOutStart[n], 0);
    aIn.resize(aInStart[n], 0);
    {
        kest::vector<int> aOutNext = aOutStart, aInNext = aInStart;
        for (int i = 0; i < aTested.size(); ++i)
            if (aTested[i].bPath)
            {
                int a = aSamples[aTested[i].iFrom].iWaypoint, b = aSamples[aTested[i].iTo].iWaypoint;
                aOut[aOutNext[a]++] = b;
                aIn[aInNext[b]++] = a;
            }
    }
    kest::vector<int> aComponent;
    int iComponents = StrongComponents(
        n, [&](int v, int k) { return aOutStart[v] + k < aOutStart[v + 1] ? aOut[aOutStart[v] + k] : -1; }, aComponent);
    kest::vector<bool> aSpawnPart;
    aSpawnPart.resize(iComponents, false);
    bool bAnySpawnPart = false;
    for (int i = 0; i < aSpawnPoints.size(); ++i)
    {
        int id = NearestChosen(aSpawnPoints[i], 64.5f);
        if (id != -1)
            aSpawnPart[aComponent[aSamples[id].iWaypoint]] = bAnySpawnPart = true;
    }
    aKept.clear();
    aKept.resize(n, !bAnySpawnPart);
    if (!bAnySpawnPart)
        return;
    // Backwards from the parts with spawn points along the paths.
    kest::vector<int> aWay;
    for (int i = 0; i < n; ++i)
        if (aSpawnPart[aComponent[i]])
        {
            aKept[i] = true;
            aWay.push_back(i);
        }
    for (int iWay = 0; iWay < aWay.size(); ++iWay)
        for (int k = aInStart[aWay[iWay]]; k < aInStart[aWay[iWay] + 1]; ++k)
            if (!aKept[aIn[k]])
            {
                aKept[aIn[k]] = true;
                aWay.push_back(aIn[k]);
            }
}

// A point has a waypoint of component iMain within 64 units.
bool Covered(const Vector& vPoint, const kest::vector<int>& aComponent, int iMain)
{
    Vector vEye = vPoint + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
    bool bFound = false;
    CWaypoints::ForEachNear(vEye,
                            [&](int id)
                            {
                                if (aComponent[id] == iMain &&
                                    CWaypoints::Get(id).vOrigin.DistToSqr(vEye) <= 64.0f * 64.0f + 1.0f)
                                    bFound = true;
                            });
    return bFound;
}

//------------------------------------------------------------------------------------------------------
// Why points stay uncovered: one debug line per spawn point or item without a waypoint of the main part
// within 64 units.

// Counts of texts, in the order they first came.
class CTally
{
public:
    void Add(const char* szText)
    {
        for (int i = 0; i < m_aTexts.size(); ++i)
            if (std::strcmp(m_aTexts[i], szText) == 0)
            {
                ++m_aCounts[i];
                return;
            }
        m_aTexts.push_back(szText);
        m_aCounts.push_back(1);
    }
    bool Empty() const { return m_aTexts.empty(); }
    // "3 wall, 1 hole" appended to the text at iLength; the new length.
    int Print(char* szText, int iSize, int iLength) const
    {
        for (int i = 0; i < m_aTexts.size() && iLength < iSize; ++i)
            iLength += std::snprintf(szText + iLength, iSize - iLength, "%s%d %s", i ? ", " : "", m_aCounts[i],
                                     m_aTexts[i]);
        return iLength < iSize ? iLength : iSize - 1;
    }

private:
    kest::vector<const char*> m_aTexts;
    kest::vector<int> m_aCounts;
};

class CDiagnosis
{
public:
    CDiagnosis(const kest::vector<int>& aComponent, int iMain) : m_aComponent(aComponent), m_iMain(iMain)
    {
        m_aMark.resize(aSamples.size(), 0);
        m_aParent.resize(aSamples.size(), -1);
    }

    // One line on why the seed point is not covered.
    void Explain(int iSeed)
    {
        const CSeedPoint& cSeed = aSeedInfo[iSeed];
        const Vector& vPoint = aSeedPoints[iSeed];
        m_iLength = 0;
        if (cSeed.iSample == -1)
            Say("no ground: %s",
                cSeed.iGround == EGroundInSolid ? "it is inside something"
                : cSeed.iGround == EGroundSteep ? "the ground under it is too steep to stand on"
                                                : "no ground within 82 units under it where a crouched player fits");
        else if (m_iMain == -1)
            Say("no graph");
        else
            ExplainSample(cSeed.iSample, vPoint);
        TVX_LOG(ELogLevelDebug, nullptr, "Uncovered %s %s at (%.0f %.0f %.0f): %s.",
                cSeed.bSpawn ? "spawn point" : "item", cSeed.sClass.c_str(), vPoint.x, vPoint.y, vPoint.z, m_szText);
    }

private:
    void Say(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_iLength >= iTextSize - 1)
            return;
        va_list args;
        va_start(args, szFormat);
        int iWritten = std::vsnprintf(m_szText + m_iLength, iTextSize - m_iLength, szFormat, args);
        va_end(args);
        if (iWritten > 0)
            m_iLength = m_iLength + iWritten < iTextSize ? m_iLength + iWritten : iTextSize - 1;
    }

    int WaypointComponent(int iWaypoint) const { return iWaypoint == -1 ? -1 : m_aComponent[iWaypoint]; }

    // Marks (with iMark) the samples met from id along moves, forwards or backwards; true when one of them
    // is a waypoint of the main part (the search stops there, *pFound is that sample and m_aParent leads
    // back from it to id).
    bool Closure(int id, bool bForwards, unsigned char iMark, kest::vector<int>& aMet, int* pFound)
    {
        aMet.clear();
        aMet.push_back(id);
        m_aMark[id] |= iMark;
        m_aParent[id] = -1;
        for (int iHead = 0; iHead < aMet.size(); ++iHead)
        {
            const CSample& s = aSamples[aMet[iHead]];
            if (WaypointComponent(s.iWaypoint) == m_iMain)
            {
                *pFound = aMet[iHead];
                return true;
            }
            int n = bForwards ? s.aLinks.size() : s.aFrom.size();
            for (int k = 0; k < n; ++k)
            {
                int iNext = bForwards ? s.aLinks[k].iTo : s.aFrom[k];
                if (!(m_aMark[iNext] & iMark))
                {
                    m_aMark[iNext] |= iMark;
                    m_aParent[iNext] = aMet[iHead];
                    aMet.push_back(iNext);
                }
            }
        }
        return false;
    }

    // Along the flood's way between the point and the main part (from iFound back to the point through
    // m_aParent; bForwards: the moves lead from the point), the first pair of waypoint regions whose path
    // was refused.
    void SayRefusedOnTheWay(int iFound, bool bForwards)
    {
        kest::vector<int> aWay; // in the order of the moves
        for (int id = iFound; id != -1; id = m_aParent[id])
            aWay.push_back(id);
        if (bForwards)
            for (int i = 0, j = aWay.size() - 1; i < j; ++i, --j)
            {
                int t = aWay[i];
                aWay[i] = aWay[j];
                aWay[j] = t;
            }
        for (int i = 1; i < aWay.size(); ++i)
        {
            int a = aSamples[aWay[i - 1]].iRegion, b = aSamples[aWay[i]].iRegion;
            if (a == -1 || b == -1 || a == b)
                continue;
            int iTested = FindTested(a, b);
            if (iTested == -1 || aTested[iTested].bPath)
                continue;
            const CTested& t = aTested[iTested];
            const Vector &vA = aSamples[a].vFeet, &vB = aSamples[b].vFeet;
            Say("; on its way %s, (%.0f %.0f %.0f) -> (%.0f %.0f %.0f), %s: %s", bForwards ? "out" : "in", vA.x, vA.y,
                vA.z, vB.x, vB.y, vB.z, aMoveNames[t.iMove], t.szRefusal);
            return;
        }
        Say("; on its way %s no path was refused", bForwards ? "out" : "in");
    }

    // The flood moves refused at the border of a set of samples, and the map's triggers and doors it meets.
    void SayBorder(const kest::vector<int>& aSet)
    {
        CTally cFails;
        for (int i = 0; i < aSet.size(); ++i)
            for (int d = 0; d < 4; ++d)
                if (aSamples[aSet[i]].aMoveFail[d] != EMoveFailNone)
                    cFails.Add(aMoveFailNames[aSamples[aSet[i]].aMoveFail[d]]);
        Say(" (%d samples", aSet.size());
        if (!cFails.Empty())
        {
            Say("; moves refused: ");
            m_iLength = cFails.Print(m_szText, iTextSize, m_iLength);
        }
        CTally cEntities;
        int iCount = pEngineServer->GetEntityCount();
        for (int e = CUtil::iPlayerSlots + 1; e < iCount; ++e)
        {
            edict_t* pEdict = pEngineServer->PEntityOfEntIndex(e);
            if (pEdict == nullptr || pEdict->IsFree() || pEdict->GetCollideable() == nullptr)
                continue;
            const char* szClass = pEdict->GetClassName();
            if (std::strncmp(szClass, "trigger_", 8) != 0 && std::strncmp(szClass, "func_", 5) != 0)
                continue;
            Vector vMins, vMaxs;
            pEdict->GetCollideable()->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
            const float fNear = 48.0f;
            for (int i = 0; i < aSet.size(); ++i)
            {
                const Vector& v = aSamples[aSet[i]].vFeet;
                if (v.x >= vMins.x - fNear && v.x <= vMaxs.x + fNear && v.y >= vMins.y - fNear &&
                    v.y <= vMaxs.y + fNear && v.z >= vMins.z - fNear && v.z <= vMaxs.z + fNear)
                {
                    cEntities.Add(szClass);
                    break;
                }
            }
        }
        if (!cEntities.Empty())
        {
            Say("; touches ");
            m_iLength = cEntities.Print(m_szText, iTextSize, m_iLength);
        }
        Say(")");
    }

    // The candidates refused between the waypoints of one component and the others, each way.
    void SayRefusals(int iComponent, const Vector& vPoint)
    {
        CTally cOut, cIn;
        for (int i = 0; i < aTested.size(); ++i)
        {
            const CTested& t = aTested[i];
            if (t.bPath)
                continue;
            int a = WaypointComponent(aSamples[t.iFrom].iWaypoint), b = WaypointComponent(aSamples[t.iTo].iWaypoint);
            // A part left out as a trap has no component: its refusals near the point stand for it.
            if (iComponent == -1 && aSamples[t.iFrom].vFeet.DistToSqr(vPoint) > 1024.0f * 1024.0f)
                continue;
            if (a == iComponent && b != iComponent)
                cOut.Add(t.szRefusal);
            else if (b == iComponent && a != iComponent)
                cIn.Add(t.szRefusal);
        }
        Say("; paths refused out of it: ");
        if (cOut.Empty())
            Say("none");
        m_iLength = cOut.Print(m_szText, iTextSize, m_iLength);
        Say("; into it: ");
        if (cIn.Empty())
            Say("none");
        m_iLength = cIn.Print(m_szText, iTextSize, m_iLength);
    }

    void ExplainSample(int id, const Vector& vPoint)
    {
        int iWaypoint = aSamples[id].iWaypoint;
        int iComponent = WaypointComponent(iWaypoint);
        if (iComponent == m_iMain)
        {
            // In the main part, yet no waypoint of it near enough.
            Vector vEye = vPoint + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
            float fNearest = -1.0f;
            for (int w = 0; w < CWaypoints::Size(); ++w)
                if (m_aComponent[w] == m_iMain)
                {
                    float f = CWaypoints::Get(w).vOrigin.DistTo(vEye);
                    if (fNearest < 0.0f || f < fNearest)
                        fNearest = f;
                }
            Say("far: the nearest waypoint of the main part is %.0f units away (its ground is %.0f units below it)",
                fNearest, vPoint.z - aSamples[id].vFeet.z);
            return;
        }
        for (int i = 0; i < m_aMark.size(); ++i)
            m_aMark[i] = 0;
        kest::vector<int> aOut, aIn;
        int iOut = -1, iIn = -1;
        bool bOut = Closure(id, true, 1, aOut, &iOut);
        bool bIn = Closure(id, false, 2, aIn, &iIn);
        if (!bOut && !bIn)
        {
            Say("not reached: no flood move joins it to the main part");
            SayBorder(aOut);
        }
        else if (!bIn)
        {
            Say("one way: flood moves lead from it to the main part, none back");
            SayBorder(aIn);
            SayRefusedOnTheWay(iOut, true);
        }
        else if (!bOut)
        {
            Say("one way: flood moves lead to it from the main part, none out");
            SayBorder(aOut);
            SayRefusedOnTheWay(iIn, false);
        }
        else
        {
            Say("paths refused: flood moves join it to the main part both ways");
            SayRefusedOnTheWay(iOut, true);
            SayRefusedOnTheWay(iIn, false);
        }
        if (iWaypoint == -1)
            Say("; its waypoint was left out, as no path leads from it to where bots spawn");
        SayRefusals(iComponent, vPoint);
    }

    static const int iTextSize = 1024;
    const kest::vector<int>& m_aComponent;
    int m_iMain;
    kest::vector<unsigned char> m_aMark; // per sample: 1 met forwards, 2 met backwards
    kest::vector<int> m_aParent;         // per sample: the one the last search came from
    char m_szText[iTextSize];
    int m_iLength = 0;
};

// The debug lines on the uncovered points; nothing when no log takes debug lines.
void DiagnoseUncovered(const kest::vector<int>& aComponent, int iMain)
{
    if (!CLogger::Passes(ELogLevelDebug))
        return;
    CDiagnosis cDiagnosis(aComponent, iMain);
    for (int i = 0; i < aSeedPoints.size(); ++i)
        if (iMain == -1 || !Covered(aSeedPoints[i], aComponent, iMain))
            cDiagnosis.Explain(i);
    if (!CLogger::Passes(ELogLevelTrace))
        return;
    // Every refused path that would have joined two parts.
    for (int i = 0; i < aTested.size(); ++i)
    {
        const CTested& t = aTested[i];
        int a = aSamples[t.iFrom].iWaypoint, b = aSamples[t.iTo].iWaypoint;
        if (t.bPath || (a != -1 && b != -1 && aComponent[a] == aComponent[b]))
            continue;
        const Vector &vFrom = aSamples[t.iFrom].vFeet, &vTo = aSamples[t.iTo].vFeet;
        TVX_LOG(ELogLevelTrace, nullptr, "Refused path %d (%.0f %.0f %.0f) -> %d (%.0f %.0f %.0f), %s: %s.", a, vFrom.x,
                vFrom.y, vFrom.z, b, vTo.x, vTo.y, vTo.z, aMoveNames[t.iMove], t.szRefusal);
    }
}

// The client that started the generation, if it is still in the game.
CClient* Requester(edict_t* pEdict, int iUserId)
{
    if (pEdict == nullptr)
        return nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer && !pPlayer->IsBot() && pPlayer->GetEdict() == pEdict &&
            pEngineServer->GetPlayerUserId(pEdict) == iUserId)
            return static_cast<CClient*>(pPlayer);
    }
    return nullptr;
}

edict_t* pRequester = nullptr;

// After a generation: its samples are freed a slice per frame (a big map has a few hundred thousand
// little blocks of links), the rest with the last of them.
void ReleaseSamples()
{
    if (aSamples.empty())
        return;
    iUnitsLeft = CWaypointGenerator::GetFrameBudget();
    while (!aSamples.empty())
    {
        // A sample frees up to three lists: it counts as two visits.
        aSamples.pop_back();
        if (!Visited(2))
            return;
    }
    ResetState();
}
} // namespace

//------------------------------------------------------------------------------------------------------
int CWaypointGenerator::m_iPhase = CWaypointGenerator::EPhaseIdle;
int CWaypointGenerator::m_iFrameBudget = CWaypointGenerator::iDefaultFrameBudget;
float CWaypointGenerator::m_fStartTime = 0.0f;
int CWaypointGenerator::m_iLastPrintedProgress = -1;
int CWaypointGenerator::m_iShownProgress = 0;
int CWaypointGenerator::m_iClientUserId = -1;
CWaypointGenerator::CReport CWaypointGenerator::m_cReport;

bool CWaypointGenerator::Start(CClient* pClient, int iWaypointSpacing)
{
    if (IsRunning())
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, waypoints are being generated already (%d %%).", Progress());
        return false;
    }
    if (CTarvexPlugin::instance == nullptr || !CTarvexPlugin::instance->bMapRunning)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no map is running.");
        return false;
    }
    ResetState();
    iSpacing = iWaypointSpacing;
    m_cReport = CReport();
    m_fStartTime = CTarvexPlugin::fTime;
    m_iLastPrintedProgress = -1;
    m_iShownProgress = 0;
    pRequester = pClient ? pClient->GetEdict() : nullptr;
    m_iClientUserId = pRequester ? pEngineServer->GetPlayerUserId(pRequester) : -1;
    m_iPhase = EPhaseFlood;
    iUnitsLeft = 1 << 30;
    SeedFromMap();
    if (iSeeds == 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no spawn point or item to start from.");
        ResetState();
        m_iPhase = EPhaseIdle;
        return false;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Generating waypoints %d units apart from %d spawn points and items.", iSpacing,
            iSeeds);
    return true;
}

bool CWaypointGenerator::Stop()
{
    bool bRunning = IsRunning();
    // Also what a finished generation has not released yet.
    ResetState();
    m_iPhase = EPhaseIdle;
    return bRunning;
}

int CWaypointGenerator::Progress()
{
    int iProgress = 0;
    if (m_iPhase == EPhaseFlood)
    {
        // The flood's end is unknown: the processed part of the queue so far is the measure.
        int iTotal = aQueue.size();
        iProgress = iTotal ? 50 * iQueueHead / iTotal : 0;
    }
    else if (m_iPhase == EPhaseConnect)
    {
        // The first round of candidates takes 50 .. 90; the later, smaller ones share the rest.
        int iBase = iRound == 0 ? 50 : 90 + (iRound < 5 ? 2 * (iRound - 1) : 8);
        int iSpan = iRound == 0 ? 40 : 2;
        iProgress = iBase + (aCandidates.size() ? iSpan * iCandidate / aCandidates.size() : iSpan);
        if (iProgress > 99)
            iProgress = 99;
    }
    // Never backwards: the flood's queue grows as it goes.
    if (iProgress < m_iShownProgress)
        iProgress = m_iShownProgress;
    m_iShownProgress = iProgress;
    return iProgress;
}

void CWaypointGenerator::PrintProgress()
{
    int iProgress = Progress();
    if (iProgress / 10 == m_iLastPrintedProgress / 10)
        return;
    m_iLastPrintedProgress = iProgress;
    int iPaths = 0;
    for (int i = 0; i < aTested.size(); ++i)
        iPaths += aTested[i].bPath ? 1 : 0;
    TVX_LOG(ELogLevelInfo, Requester(pRequester, m_iClientUserId), "generated %d waypoints, %d paths, %d %%",
            aChosen.size(), iPaths, iProgress);
}

void CWaypointGenerator::Think()
{
    if (!IsRunning())
    {
        ReleaseSamples();
        return;
    }
    ++m_cReport.iFrames;
    iUnitsLeft = m_iFrameBudget;
    while (IsRunning() && iUnitsLeft > 0)
    {
        int iBefore = iUnitsLeft;
        if (iStep == EStepTraps)
        {
            if (MarkTraps())
            {
                m_cReport.iTrapSamples = aSpawnSamples.empty() ? 0 : aSamples.size() - aFront.size();
                NextStep(EStepSelect);
            }
        }
        else if (iStep == EStepSelect)
        {
            if (Select())
                NextStep(EStepRegions);
        }
        else if (iStep == EStepRegions)
        {
            if (AssignRegions())
                NextStep(EStepCandidates);
        }
        else if (iStep == EStepCandidates)
        {
            if (CollectCandidates())
            {
                NextStep(EStepNone);
                m_iPhase = EPhaseConnect;
            }
        }
        else if (iStep == EStepRooms)
        {
            if (FindRooms())
                NextStep(EStepFinish);
        }
        else if (iStep == EStepFinish)
        {
            // Making the new graph out of the waypoints and paths found is a frame's whole work.
            if (iUnitsLeft < m_iFrameBudget)
                break;
            NextStep(EStepNone);
            Finish();
        }
        else if (m_iPhase == EPhaseFlood)
        {
            if (iQueueHead < aQueue.size())
            {
                int id = aQueue[iQueueHead++];
                for (int d = 0; d < 4; ++d)
                    Expand(id, d);
            }
            else
            {
                m_cReport.iFloodUnits = m_cReport.iWorkUnits + iBefore - iUnitsLeft;
                iRound = 0;
                NextStep(EStepTraps);
            }
        }
        else if (m_iPhase == EPhaseConnect)
        {
            if (iCandidate < aCandidates.size())
            {
                const CCandidate& c = aCandidates[iCandidate++];
                if (FindTested(c.iFrom, c.iTo) == -1)
                {
                    CTested t{c.iFrom, c.iTo, false, FPathNone, 0, "", c.iMove};
                    szRefusal = "";
                    t.bPath = TestCandidate(c, t.iFlags);
                    t.szRefusal = t.bPath ? "" : szRefusal;
                    t.iArgument = JumpArgument(c, t.iFlags);
                    cTestedPairs.Get(c.iFrom, c.iTo, 1).push_back(aTested.size());
                    aTested.push_back(t);
                    if (t.bPath)
                        aSamples[c.iFrom].aPaths.push_back(c.iTo);
                    else
                        aFailed.push_back(c);
                }
            }
            else if (iFailed < aFailed.size())
            {
                // Failed neighbours that the paths found don't join within a few steps get waypoints
                // between them in the next round.
                const CCandidate& c = aFailed[iFailed++];
                if (!JoinedWithin(c.iFrom, c.iTo, iDetourSteps))
                    ForceWitness(c);
                Visited();
            }
            else if (bForcedMore && iRound < iMaxRounds)
            {
                aFailed.clear();
                iFailed = 0;
                ++iRound;
                m_cReport.iRounds = iRound;
                bForcedMore = false;
                NextStep(EStepSelect);
            }
            else
                NextStep(EStepRooms);
        }
        int iSpent = iBefore - iUnitsLeft;
        m_cReport.iWorkUnits += iSpent;
        // Work that traced nothing still counts, so a frame always ends.
        if (iUnitsLeft == iBefore)
            --iUnitsLeft;
    }
    if (m_iFrameBudget - iUnitsLeft > m_cReport.iMostFrameUnits)
        m_cReport.iMostFrameUnits = m_iFrameBudget - iUnitsLeft;
    if (IsRunning())
        PrintProgress();
}

void CWaypointGenerator::RunToEnd()
{
    int iBudget = m_iFrameBudget;
    m_iFrameBudget = 1 << 30;
    while (IsRunning())
        Think();
    m_iFrameBudget = iBudget;
}

void CWaypointGenerator::Finish()
{
    // The one place where generation replaces the graph.
    CWaypoints::Clear();
    kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    while (aAreas.size() > 1)
        aAreas.erase(aAreas.size() - 1);

    // Waypoints, in the order they were chosen, but those from which no way leads to where bots spawn; the
    // samples take the ids of their waypoints in the graph.
    kest::vector<bool> aKept;
    FindKept(aKept);
    for (int i = 0; i < aChosen.size(); ++i)
        aSamples[aChosen[i]].iWaypoint = aKept[i] ? CWaypoints::Add(Eye(aChosen[i], false)) : -1;

    // Paths.
    int iPaths = 0;
    for (int i = 0; i < aTested.size(); ++i)
    {
        const CTested& t = aTested[i];
        int a = aSamples[t.iFrom].iWaypoint, b = aSamples[t.iTo].iWaypoint;
        if (t.bPath && a != -1 && b != -1 && CWaypoints::CreatePath(a, b, 0.0f, t.iFlags))
        {
            CWaypoints::GetPath(a, b)->iArgument = t.iArgument;
            ++iPaths;
        }
    }

    // Areas: the room of each waypoint's own sample, else of a sample of its region; rooms of fewer than 16
    // samples stay "default".
    {
        kest::vector<int> aVotes; // per waypoint
        aVotes.resize(CWaypoints::Size(), -1);
        for (int c = 0; c < aChosen.size(); ++c)
            if (aSamples[aChosen[c]].iWaypoint != -1)
                aVotes[aSamples[aChosen[c]].iWaypoint] = aRoomVotes[c];
        kest::vector<int> aRoomArea;
        aRoomArea.resize(aRoomSizes.size(), 0);
        int iNamed = 0;
        for (int w = 0; w < CWaypoints::Size(); ++w)
        {
            int iRoom = aVotes[w];
            if (iRoom == -1 || aRoomSizes[iRoom] < 16)
                continue;
            if (aRoomArea[iRoom] == 0)
            {
                char szName[32];
                std::snprintf(szName, sizeof(szName), "room %d", ++iNamed);
                TAreaId iArea = CWaypoints::AddAreaName(kest::string(szName));
                aRoomArea[iRoom] = iArea == iInvalidAreaId ? -1 : iArea;
            }
            if (aRoomArea[iRoom] > 0)
                CWaypoints::Get(w).iAreaId = (TAreaId)aRoomArea[iRoom];
        }
    }

    // Items: their waypoints get their types and arguments.
    int iItems = 0;
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
    {
        kest::vector<CEntity>& aItems = CItems::GetItems(iType);
        for (int i = 0; i < aItems.size(); ++i)
        {
            const CEntity& cItem = aItems[i];
            if (cItem.IsFreed() || (cItem.iFlags & FEntityBox))
                continue;
            ++iItems;
            int id = CWaypoints::GetNearestWaypoint(cItem.vOrigin, nullptr, true, 100.0f);
            if (id != -1)
                TypeItemWaypoint(iType, cItem, id);
        }
    }

    // Nobody may keep an id of the old graph; the items find their waypoints in the new one.
    ForgetWaypoints();
    CItems::RecomputeWaypoints();

    // Report.
    kest::vector<int> aComponent;
    m_cReport.iComponents = Components(aComponent);
    int iMain = MainComponent(aComponent, m_cReport.iComponents);
    m_cReport.iWaypoints = CWaypoints::Size();
    m_cReport.iPaths = iPaths;
    m_cReport.iAreas = CWaypoints::GetAreas().size();
    m_cReport.iSamples = aSamples.size();
    m_cReport.iSpawns = aSpawnPoints.size();
    m_cReport.iSpawnsCovered = 0;
    for (int i = 0; i < aSpawnPoints.size(); ++i)
        m_cReport.iSpawnsCovered += iMain != -1 && Covered(aSpawnPoints[i], aComponent, iMain) ? 1 : 0;
    m_cReport.iItems = iItems;
    m_cReport.iItemsCovered = 0;
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
    {
        kest::vector<CEntity>& aItems = CItems::GetItems(iType);
        for (int i = 0; i < aItems.size(); ++i)
            if (!aItems[i].IsFreed() && !(aItems[i].iFlags & FEntityBox))
                m_cReport.iItemsCovered += iMain != -1 && Covered(aItems[i].vOrigin, aComponent, iMain) ? 1 : 0;
    }
    m_cReport.fSeconds = CTarvexPlugin::fTime - m_fStartTime;
    DiagnoseUncovered(aComponent, iMain);

    CClient* pClient = Requester(pRequester, m_iClientUserId);
    TVX_LOG(ELogLevelInfo, pClient, "generated %d waypoints, %d paths, 100 %%", m_cReport.iWaypoints, iPaths);
    TVX_LOG(ELogLevelInfo, pClient,
            "Waypoints generated: %d waypoints, %d paths, %d areas, %d of %d spawn points and %d of %d items "
            "covered, %d components, %d frames (%.1f s), %d work units.",
            m_cReport.iWaypoints, m_cReport.iPaths, m_cReport.iAreas, m_cReport.iSpawnsCovered, m_cReport.iSpawns,
            m_cReport.iItemsCovered, m_cReport.iItems, m_cReport.iComponents, m_cReport.iFrames, m_cReport.fSeconds,
            m_cReport.iWorkUnits);
    TVX_LOG(ELogLevelDebug, pClient,
            "Generation work: flood %d units (%d samples, %d of them traps), connection %d units (%d candidates "
            "tested, %d rounds after the first).",
            m_cReport.iFloodUnits, m_cReport.iSamples, m_cReport.iTrapSamples,
            m_cReport.iWorkUnits - m_cReport.iFloodUnits, aTested.size(), m_cReport.iRounds);
    // The samples go over the next frames (ReleaseSamples).
    m_iPhase = EPhaseIdle;
}

//------------------------------------------------------------------------------------------------------
CWaypointGenerateCommand::CWaypointGenerateCommand()
    : CConsoleCommand("generate", FCommandAccessWaypoint,
                      "generate waypoints for the whole map: 'generate [spacing]' or 'generate stop'")
{
}

TCommandResult CWaypointGenerateCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc == 1 && std::strcmp(argv[0], "stop") == 0)
    {
        if (!CWaypointGenerator::Stop())
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, no waypoints are being generated.");
            return ECommandFailed;
        }
        TVX_LOG(ELogLevelInfo, pClient, "Waypoint generation stopped; the waypoints are as they were.");
        return ECommandOk;
    }
    int iSpacing = CWaypoints::iAutoCreateDistance;
    if (argc > 1 ||
        (argc == 1 && (std::sscanf(argv[0], "%d", &iSpacing) != 1 || iSpacing < CWaypointGenerator::iMinSpacing ||
                       iSpacing > CWaypointGenerator::iMaxSpacing)))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid argument (must be 'stop' or a spacing from %d to %d).",
                CWaypointGenerator::iMinSpacing, CWaypointGenerator::iMaxSpacing);
        return ECommandFailed;
    }
    return CWaypointGenerator::Start(pClient, iSpacing) ? ECommandOk : ECommandFailed;
}
