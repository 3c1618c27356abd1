#pragma once
// The waypoint generator's shared state and the functions its phases call across files.
//
// How it works.
//   Flood: samples are feet positions on a grid of iSampleStep units, found by moving a player's hull from
//   a sample to the grid points around it: a walk (up or down a step), a drop (safe or damaging), a jump or
//   crouch-jump onto a ledge, or a ladder climb. A sample where only a crouched player fits is crouch-only;
//   one whose hull stands on an edge (nothing under its centre) is never a waypoint. A move whose end
//   touches a teleporter or a jump pad (walked into, against a wall it stands on, fallen into from a
//   ledge above, or, for a teleporter hung over the floor, jumped up into) leads to where it sends the
//   player (the floor under the teleporter's destination, the landing of the pad's throw; a destination in
//   a jump pad is thrown on from), and the flood goes on from there; no sample lies in such a volume, whose
//   shape is the trigger's brushes where the engine traces them. A throw flies as the game moves the
//   player: held to the top speed, thrown again while in its pad, on through the pads and teleporters it
//   meets or comes down in, steered towards the pad's aim in the air (towards each way along the grid when
//   it comes back down by its own pad, as out of a shaft), and flown crouched when a standing player finds
//   no landing; one that comes down on a ledge's lip lands a little on, where his speed carries him. Doors
//   that open for a player coming near don't stop the hull. When the flood has run out, a spawn point
//   whose moves stay within a small pocket ringed by steep ground (a hill top) gets slides down the slopes,
//   traced like a throw's flight, and the flood goes on from where they end; a pocket round a spawn point
//   or an item, edged by a gap, gets a leap off each side (a running player's fall over the gap) down onto
//   the ground beyond, where that lands within the deepest drop a path may take.
//   Then jumps across gaps: from an edge over a hole or a drop deeper than a jump climbs back, a sprint from
//   a run-up behind it and a crouch-jump at the edge, traced like a throw, straight across onto ground
//   a jump's climb lower at most and a crouch-jump's top less a step higher at most (higher than the edge
//   only where a slower jump lands there too); one per ordered pair of the flood's strongly connected parts,
//   or onto ground not flooded yet (the flood goes on from there). Where no jump is made, a leap: a run-up
//   and a run off the edge, down onto a ledge across the gap of a part that no move enters (a pedestal
//   nothing else reaches), or off a part that no move leaves (a ledge over the void), where a slower run
//   lands too.
//   A player whose waist is under water swims: up to the surface (or a ceiling), across, and down to the
//   floor beyond; and at the surface out of the water onto a ledge the game's water jump reaches. Paths
//   between two places under water take the straight way a swimmer heads along.
//   Select: waypoints are samples. Spawn points, items and ladder ends are always kept, and per stretch of
//   ledge one jump up (from a run-up) and one drop down (to a landing out from the wall's foot); then
//   samples in narrow passages and at corners, then the others in flood order, each kept when no waypoint
//   lies within 0.6 of the spacing. A crouch-only sample is a waypoint only when it is always kept, as a
//   jump's landing in a crawl space, or as the sample of a failed candidate's move deep in one (no neighbour
//   with room to stand); its waypoint lies at a crouched player's eye.
//   The flood does not enter the map's hurting volumes (trigger_hurt); samples from which no move leads
//   back to a spawn point are traps.
//   Doors that a button opens don't stop the hull either; no waypoint stands where such a door, or one
//   that opens for players, shuts. The sample nearest each button that a player presses it from is kept,
//   and in the graph a path across such a door is a door path only where a bot at its start gets to the
//   button another way and comes back through in the door's time, sprinting (from the side where a trigger
//   opens it, it is a plain path); the others go, as do paths through a door that triggers on its other
//   side only open.
//   Connect: every sample belongs to its nearest waypoint in flood steps (its region; moves on a level first,
//   falls only to the samples left); two waypoints whose regions touch through a sample move become path
//   candidates, unless one of them is a trap. A candidate becomes a path when a hull walks the straight way
//   and the reachability test lets it through (its answer gives the flags); a fall that takes the way
//   farther than the test reaches is a path on the hull walk's word, as deep as a player at full health
//   lands alive (any depth into water up to his waist); a way over a gap narrower than the hull, into which the
//   test's line falls, is a path where the hull stands all the way (on a level, along both lines a walking bot
//   strays to as well). A failed candidate that no short detour of paths replaces keeps the samples
//   of its move as waypoints of the next selection round.
//   Finish: waypoints from which no path leads to a part where bots spawn are left out (bots would be
//   trapped there). Areas: samples with walls on two opposite sides are passages; the rest
//   split into rooms, and every waypoint takes the room of its region.
//   Items hung in the air: along the flight the flood traced for a throw path, an item without ground
//   under it whose box the flying player's box meets gets a waypoint at his eye there (nearest the eye of a
//   player standing at the item), and the throw's start leads through those waypoints (in the flight's
//   order) on to its landing, beside the throw's own path; only where a bot at the start takes the pad for
//   the way to the first of them, and paths from the spawn points lead to the start.
//   Frames: traces, contents queries and passes over the samples (a unit per eight samples visited) all
//   count against the frame's budget, and every pass resumes where the last frame left it; making the
//   graph from what was found takes a frame of its own, and the samples are released over the next frames.

#include "kest/string.h"
#include "kest/vector.h"

#include "engine_sdk.h"
#include "item.h"
#include "map_volumes.h"
#include "mod.h"
#include "source_engine.h"
#include "waypoint.h"
#include "waypoint_generator.h"

namespace waypoint_generation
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
    EMoveSlide,    // off a spawn point's pocket down steep ground, sliding to where it ends
    EMoveSwim,     // up through water to its surface (or a ceiling), across, and down to the floor there
    EMoveWaterJump, // up to the surface and out of the water onto a ledge
    EMoveLift,     // standing on a lift at the bottom, carried up and off onto a landing beside its top
    EMoveLeap,     // off a pocket's edge over a gap, at a running player's speed, down onto the ground beyond
    EMoveGapJump,  // a sprint from a run-up and a crouch-jump at the edge across a gap onto the far side
};

const float fHalfWidth = 16.0f;                     // a player's hull is 32 units wide
const float fStep = (float)CMod::iPlayerStepHeight; // 18
const float fCrouchJump = (float)CMod::iPlayerJumpHeight;
const float fPlainJump = 21.0f; // jump speed 160 against gravity 600
const float fSafeFall = (float)CMod::iPlayerMaxSafeFall;
const float fLongestFall = 1200.0f; // deeper drops are left out
// Deepest drop a path takes (also where the reachability test can't look, farther than its reach): with the
// game's fixed fall damage (its default) as deep as the flood looks; with damage by the landing speed one a
// player at full health lands from with fFallHealthLeft to spare (CMod::FallDamage: a fall of 679 takes 95,
// one of 709 kills).
constexpr float fFallHealthLeft = 5.0f;
constexpr float fDeepestDropSpeed = CMod::fPlayerSafeFallSpeed + (CMod::fPlayerFatalFallSpeed - CMod::fPlayerSafeFallSpeed) *
                                                                     (100.0f - fFallHealthLeft) / 100.0f;
constexpr float fDeepestProgressiveDrop = fDeepestDropSpeed * fDeepestDropSpeed / (2.0f * CMod::fGravity);
inline float DeepestDrop() { return CMod::IsFallDamageProgressive() ? fDeepestProgressiveDrop : fLongestFall; }
const float fWalkDrift = 4.0f; // how far a walking bot strays from a path's line
const float fJumpLead = 24.0f;  // how far before a ledge's face a bot's hull leaves the ground
const float fTickMove = 3.0f;   // how far a running player moves in a tick (190 u/s at 66 ticks)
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
const float fAirSpeedCap = 30.0f;   // most speed a player's steering adds along itself in the air
const float fAirAccelerate = 10.0f; // sv_airaccelerate
const int iMaxFlightBounces = 32; // surfaces met in one flight
const int iMaxFlightThrows = 8;   // jump pads met in one flight after the first
const float fLongestSwim = 1024.0f; // a swimmer rises no farther in one column
const float fSwimProbe = 48.0f;     // the water up a column is looked at this often for its surface
// How high above the feet of a swimmer at the surface a ledge may lie that he pops out onto: the game's
// water jump throws him up at 256 units a second (54 units against gravity), less a margin to get over it.
const float fWaterJumpRise = 48.0f;
// A jump across a gap: the run-up is this long (or one grid step where the floor behind the edge is
// shorter), and the flight is traced at this speed, a little under a sprint's 320 (a bot may not have all of
// it yet at the edge); the legs are pulled up this long after the jump, lifting the feet by the hull's
// difference.
const float fGapRunUp = 64.0f;
const float fGapJumpSpeed = 300.0f;
const float fGapDuckAfter = 0.1f;
const float fGapDrift = 8.0f;    // farthest a jump's landing lies aside of its straight way
// Highest a jump's landing lies above the edge: a crouch-jump's top (57) less a step, so that the feet come
// down onto it rather than graze it at the top of the flight. A landing higher than fGapRise must hold for
// a bot that leaves the edge at fGapSlowSpeed too (one a little slower or earlier meets the far side's face).
const float fGapClimb = fCrouchJump - fStep;
const float fGapRise = 2.0f;
const float fGapSlowSpeed = 0.85f * fGapJumpSpeed;
const float fJumpSpeed = 160.0f; // the game's jump: 21 units against gravity 600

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
const char* const aMoveNames[] = {"walk",      "drop",     "damage", "jump",  "crouch-jump", "ladder",
                                  "off-ledge", "teleport", "throw",  "slide", "swim",        "water jump",
                                  "lift",      "leap",     "gap jump"};
static_assert(sizeof(aMoveNames) / sizeof(aMoveNames[0]) == EMoveGapJump + 1, "a name for every flood move");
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

// Hits the world and solid entities, never players (they move) nor doors that open for a player coming near
// or for a button.
class CNoPlayersTraceFilter : public ITraceFilter
{
public:
    bool ShouldHitEntity(IHandleEntity* pEntity, int) override
    {
        if (pEntity == nullptr)
            return false;
        int iIndex = pEntity->GetRefEHandle().GetEntryIndex();
        return (iIndex < 1 || iIndex > CUtil::iPlayerSlots) && !CMapVolumes::IsOpenedByPlayers(iIndex) &&
               CMapVolumes::ButtonDoorOf(iIndex) == -1;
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
    bool bOnLift;   // the whole hull stands on a lift at the bottom, which starts it: never a waypoint (the
                    // lift's boarding sample aside)
    bool bInDoor;   // a player there stands where a door the hull goes through shuts: never a waypoint
    int iBlocked;   // bit per flood direction: no move that way
    int iWalksBack; // bit per flood direction: the walk that way is known to pass (the neighbour's walk here)
    int iHeadroom;  // a crouched player can rise a crouch-jump's height here: 1 yes, 0 no, -1 not traced yet
    float fClearTo; // a hull trace down the column from this height met nothing before these feet
    float fSwimTop; // the highest feet a swimmer rises to from here (these feet out of water); NAN unknown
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

extern kest::vector<CSample> aSamples;
extern kest::vector<int> aQueue; // flood queue (sample ids)
extern int iQueueHead;
extern CBuckets cColumns;         // column (x, y) -> samples
extern CBuckets cChosenCells;     // cell of a chosen sample -> chosen samples
extern CBuckets cTestedPairs;     // pair -> index into aTested
extern kest::vector<int> aChosen; // sample ids of the waypoints
extern kest::vector<CCandidate> aCandidates;
extern kest::vector<CTested> aTested;
extern kest::vector<CCandidate> aFailed; // candidates of this round without a path
extern int iVisitStamp;
extern int iCandidate;
extern int iFailed; // next of aFailed to look for a detour
extern int iRound;
extern bool bForcedMore;
extern int iSpacing;
extern int iUnitsLeft; // budget left in this frame
extern int iSeeds;     // samples made from spawn points and items
extern kest::vector<Vector> aSpawnPoints;
extern kest::vector<Vector> aSeedPoints; // spawn points and items
extern kest::vector<int> aSpawnSamples;  // samples made from spawn points
// World boxes of the map's hurting volumes (trigger_hurt): the flood does not walk into them.
extern kest::vector<Vector> aHurtMins, aHurtMaxs;

// Per teleporter or jump pad: the sample at a teleporter's destination (-1 none, -2 not yet looked for), and
// the samples kept as waypoints where ways into the volume start.
struct CVolumeExit
{
    int iSample = -2;
    kest::vector<int> aEntries;
    // A teleporter whose destination lies in a jump pad: the throw from there lands at iSample; whether that
    // landing hurts and is reached crouched.
    bool bHurts = false;
    bool bCrouched = false;
};
extern kest::vector<CVolumeExit> aVolumeExits;
// A way into a teleporter or onto a jump pad, from the sample where it starts to the one where the player
// comes out or lands: the move that steps into the volume (a walk, or a jump onto a raised floor), whether
// a throw's landing hurts, and whether the player crouches in the air to get there. A slide down steep ground
// is kept here too (entered by a walk).
struct CVolumeMove
{
    int iFrom, iTo;
    int iEnterMove;
    bool bHurts;
    bool bCrouched;
    int iTrack; // a throw's flight: its feet along the way (aThrowTracks), -1 none
};
extern kest::vector<CVolumeMove> aVolumeMoves;
// Feet of the thrown player along each throw's flight, from where he meets the pad to the landing (crouched
// where the throw's landing is reached crouched: legs pulled up, the feet 36 units higher).
extern kest::vector<kest::vector<Vector>> aThrowTracks;
// A jump across a gap, from its run-up's sample to its landing's: how far the run-up goes to the edge.
struct CGapJump
{
    int iFrom, iTo;
    float fRunUp;
};
extern kest::vector<CGapJump> aGapJumps;
// The run-up of the gap jump between those samples (0 when there is none).
float GapRunUp(int iFrom, int iTo);
// Per lift (by volume index): the sample from which it is ridden, -1 none, -2 not yet looked for.
extern kest::vector<int> aLiftBoardings;
extern kest::vector<CSeedPoint> aSeedInfo; // what became of each seed point
extern const char* szRefusal;              // why the last candidate test or straight walk failed

// Passes over the samples (traps, selection, regions, candidates, rooms) run in slices under the frame's
// budget like the traces: a unit for every iVisitsPerUnit samples they visit (about a trace's host time).
// So does the release of the samples after the graph is made.
enum
{
    EStepNone,
    EStepPockets,
    EStepGaps,
    EStepTraps,
    EStepSelect,
    EStepRegions,
    EStepCandidates,
    EStepRooms,
    EStepFlights,
    EStepFinish,
};
const int iVisitsPerUnit = 8;
extern int iStep;
extern int iStage; // of the step's pass
extern int iIndex; // next sample (or other item) of the stage
extern int iHead;  // next of a breadth-first front
extern int iVisits;
extern kest::vector<int> aFront;       // of the step's breadth-first search
extern kest::vector<int> aTakeOffs[2]; // of the selection: jumps, drops
extern kest::vector<int> aForcedNew;   // samples forced since the last selection
extern CBuckets cSeenPairs;            // of the candidates: pairs of this round -> index into aCandidates
extern kest::vector<int> aRoomSizes;   // samples per room
extern kest::vector<int> aRoomVotes;   // per chosen sample: the room its waypoint takes, -1 none
extern kest::vector<int> aSlides;      // of the pocket search: (sample * 4 + direction) * 2 + leap of each way
extern kest::vector<int> aSlideGroups; // per way of aSlides: its group (a pocket's side); one way out of each
extern bool bPocketsSearched;          // the flood went on from the pockets' slides
extern kest::vector<int> aGapEdges;    // of the flood: sample * 4 + direction of each edge over a deep drop
extern bool bGapsSearched;             // the jumps across gaps were looked for

// Budget of the frame (waypoint_generator.cpp).
void Spend(int iUnits);
bool Visited(int iWeight = 1);

// Flood (waypoint_generator_flood.cpp): traces, ground, samples, their moves, traps; seeding from the map.
const trace_t& Hull(const Vector& vFrom, const Vector& vTo, float fHeight);
int Contents(const Vector& v);
int GroundUnder(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo = 1e30f);
bool FindGround(const Vector& vAbove, float fDepth, float fHeight, Vector& vGround, float fSteepUpTo = 1e30f);
bool Fits(const Vector& vFeet, float fHeight);
// The grid column of a coordinate.
int ColumnOf(float f);
// Points (feet) a thrown player steers for in turn, as a bot for the waypoints of its route, each until it
// lies behind him.
struct CSteerPoints
{
    kest::vector<Vector> aPoints;
    int iNext = 0;
};
// The ground a flight from vFeet with vVelocity comes down on (vLanding), traced with a hull of fHeight as the
// game moves the player; false when it lands nowhere or a teleporter takes him (iTeleport). iVolume: the
// jump pad that threw him, -1 none; pSteer: the way he steers in the air instead of the pad's aim, pPoints the
// points he steers for before that; pTrack, when given, gets the feet at the start and after every step of the
// flight.
bool Fly(int iVolume, Vector vFeet, Vector vVelocity, float fHeight, Vector& vLanding, Vector& vLandingVelocity,
         int& iTeleport, const Vector* pSteer = nullptr, kest::vector<Vector>* pTrack = nullptr,
         CSteerPoints* pPoints = nullptr);
int FindSample(int x, int y, float z);
// The sample at vGround, made (and queued for the flood) when new; -1 when none may be.
int SampleFound(const Vector& vGround, bool bStanding);
void AddLink(int iFrom, int iTo, int iMove);
void Expand(int id, int iDir);
bool SlideOutOfPockets();
// The sample where a player running off sample id in direction iDir, where the ground ends in a gap, comes
// down beyond it: from the grid point out over the gap at fSpeed (a running player's), no deeper than a path
// may drop and beyond the grid point under him (a plain drop the flood would have found); -1 none, or
// without bNewGround where the flood has no sample. bHurts: the landing hurts.
int Leap(int id, int iDir, bool& bHurts, bool bNewGround = true, float fSpeed = CMod::fPlayerSpeedRun);
// A leap's flight starts a grid step out, where the hull may have left the ground a little sooner: one this
// much slower comes down about where a bot running off the edge does at the least. A leap across a gap is
// kept where both land on the ledge, and ends where the slower one does (a bot steering for it brakes in the
// air, but can't speed up).
const float fLeapShort = 0.8f;
// A player at the sample swims: his waist is under water (not slime), and he rises more than a step.
bool IsSwimmer(int id);
// A sample on a lift at the bottom: the lift's ride from its middle to the landings beside its top (made once
// per lift).
void RideLift(int id);
// A standing player at the sample whose head a plain jump lifts into a teleporter hung over the floor (its
// bottom above his head): the jump into it, once per sample.
void JumpIntoVolume(int id);
bool MarkTraps();
void SeedFromMap();

// Jumps across gaps (waypoint_generator_gaps.cpp): once the flood has run out, from the edges it found
// (aGapEdges) into parts of the flood no move leads into from there, or onto new ground (then the flood goes
// on, and bGapsSearched stays false for another pass). One slice: true when the pass is done.
bool JumpAcrossGaps();
// Lets go of the pass's memory.
void ResetGaps();

// Selection (waypoint_generator_select.cpp): grid cells, passages, ledges.
float CellSize();
int CellOf(float f);
bool IsNarrow(const CSample& s);
int WalkOn(int iStart, int dx, int dy, int iSteps);
void GridDirection(int iFrom, int iTo, int& dx, int& dy);
bool IsLedgeMove(int iMove);
int SelectableNear(int id);
bool Select();

// Connection (waypoint_generator_connect.cpp): regions, candidates and their test, witnesses.
bool AssignRegions();
int FindTested(int iFrom, int iTo);
bool CollectCandidates();
Vector Eye(int iSample, bool bCrouched);
bool TestCandidate(const CCandidate& c, TPathFlags& iFlags);
unsigned short JumpArgument(const CCandidate& c, TPathFlags iFlags);
bool JoinedWithin(int iFrom, int iTo, int iSteps);
void ForceWitness(const CCandidate& c);

// Rooms, item types, components and the kept waypoints (waypoint_generator_finish.cpp).
bool FindRooms();
void TypeItemWaypoint(int iType, const CEntity& cItem, int id);
int Components(kest::vector<int>& aComponent);
int MainComponent(const kest::vector<int>& aComponent, int iComponents);
void FindKept(kest::vector<bool>& aKept);
// What a waypoint does for the points near it: an item is covered by a waypoint of the main component (a bot
// can go there and come back); a spawn point also by one from which a route leads into it (a bot that spawns
// there gets into the game, as out of a spawn room left through a one-way teleporter or off a ledge).
enum ECoverage : char
{
    ECoverNone = 0,
    ECoverLeadsToMain = 1,
    ECoverMain = 2,
};
void FindCoverage(const kest::vector<int>& aComponent, int iMain, kest::vector<char>& aCoverage);
bool Covered(const Vector& vPoint, const kest::vector<char>& aCoverage, bool bSpawn);

// Items hung in the air on a throw's way (waypoint_generator_flights.cpp): per throw path (its two samples,
// flags and argument), the eyes of the flying player where he picks them up, in the flight's order.
struct CFlightPickups
{
    int iFrom, iTo;
    TPathFlags iFlags;
    unsigned short iArgument;
    kest::vector<Vector> aEyes;
};
extern kest::vector<CFlightPickups> aFlightPickups;
// Flies the throw paths past the items hung in the air; one slice: true when the pass is done.
bool FlyPastItems();
// Once the graph has its waypoints and paths: the waypoints at those items and their paths; how many paths.
int AddFlightWaypoints();

// Doors that buttons open (waypoint_generator_doors.cpp). Per button door of the map volumes: the sample a bot
// presses its button from, -1 none.
extern kest::vector<int> aButtonSamples;
// After the traps are known: the sample nearest each such button a player presses it from becomes a waypoint.
void ForceButtonSamples();
// In the new graph: paths across such a door become door paths and the pressing waypoint a button waypoint,
// where a bot at the path's start presses the button and is back through before the door shuts; the other
// paths across it go. Returns how many went.
int MarkButtonDoors();

// Why points stay uncovered (waypoint_generator_diagnosis.cpp).
void DiagnoseUncovered(const kest::vector<int>& aComponent, int iMain, const kest::vector<char>& aCoverage);

} // namespace waypoint_generation
