#pragma once
// A player the plugin drives itself. Every frame the registry calls PreThink: the bot updates what it
// perceives, lets its mod class decide (Think), follows its route, aims and fights, and hands one CBotCmd
// to the engine's bot controller. Bots act on the game only through that command and the controller.
//
// Split by concern: life cycle, perception and look control in bot.cpp, route following and stuck
// recovery in bot_movement.cpp (lifts in bot_lift.cpp, doors' buttons in bot_button.cpp), enemies and
// weapons in bot_combat.cpp; the mod's decisions in its bot class (mods/hl2dm/bot_hl2dm.*).
#include "engine_sdk.h"
#include "kest/vector.h"

#include "item.h"
#include "logging.h"
#include "players.h"
#include "types.h"
#include "waypoint.h"
#include "waypoint_navigator.h"
#include "weapon.h"

class CBot : public CPlayer
{
public:
    // Engine button bits of CBotCmd::buttons, and the flashlight impulse.
    static const int FButtonAttack = 1;
    static const int FButtonJump = 2;
    static const int FButtonDuck = 4;
    static const int FButtonForward = 8;
    static const int FButtonUse = 32;
    static const int FButtonAttack2 = 2048;
    static const int FButtonReload = 8192;
    static const int FButtonSpeed = 131072;
    static const int iImpulseFlashlight = 100;

    // Radius of the player's hull: the ceiling of the half-diagonal of the 36 x 36 square.
    static const int iPlayerRadius = 26;
    // Turns are divided into steps of 1/60 s.
    static const int iAimFramesPerSecond = 60;
    // Items and players nearer than 256 units count as near.
    static constexpr float fNearDistanceSqr = 65536.0f;
    static const int iItemTypes = CItems::iItemTypes;
    // Route search budget: node expansions per frame.
    static const int iSearchStepsPerFrame = 32;
    // Times in a row the bot goes back after getting stuck at the same waypoint before it gives the route up.
    static const int iMaxStuckGoBacks = 2;

    // Intelligence 0 (fool) .. 4 (pro). Colour bytes of the route drawing are random. Every flag but
    // m_bDebugging starts cleared; the rest is set by the first Respawned.
    CBot(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence);

    //--------------------------------------------------------------------------------------------------
    // Life cycle.

    // Player info and bot controller of the edict; the respawn is handled at the next PreThink.
    void Activated() override;
    // Command, route, item lists, enemy, weapons and flags start afresh (test, pause, debug stay).
    void Respawned() override;
    // A test bot is kicked when the engine reports it dead (a team change alone does not end the test).
    void Dead() override;
    // The per-frame cycle; a paused bot does nothing and sends nothing.
    void PreThink() override;

    // The player in slot iIndex is leaving the server: it stops being the enemy.
    virtual void PlayerDisconnect(int iIndex, CPlayer* pPlayer);

    //--------------------------------------------------------------------------------------------------
    // Tasks
    // Decisions the mod's bot class supplies.

    // The bot killed the player in slot iIndex. Records the slot in m_iLastVictim.
    virtual void KilledEnemy(int iIndex, CPlayer* pVictim) = 0;
    // The bot was hurt by the player in slot iIndex (its own slot for damage from the world); iHealthNow is
    // the health left; pAttacker is null when the slot is not tracked. Records m_iLastAttacker and
    // m_iLastHealth.
    virtual void HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow) = 0;
    // The mod's decision step: every frame, alive or dead, except for test bots.
    virtual void Think() = 0;
    // The fight has made no progress for a while and the bot moves on; a mod may give it somewhere to go.
    virtual void FightStalled() {}

    // The deathmatch bot needs health: it sprints there and does not fight.
    bool m_bLowHealth = false;

    //--------------------------------------------------------------------------------------------------
    // Route following (bot_movement.cpp).

    // The current waypoint changed since the last frame while following a route.
    virtual void CurrentWaypointJustChanged();
    // The bot reached m_iCurrentWaypoint: machines and stop flag of the waypoint. True while a waypoint
    // action (machine use) holds the bot there. The deathmatch bot overrides it to end its task.
    virtual bool DoWaypointAction();
    // Movement style and destination from the path m_iCurrentWaypoint -> m_iNextWaypoint.
    virtual void ApplyPathFlags();
    // Timed actions (jump, duck, break) of the path m_iCurrentWaypoint -> m_iNextWaypoint.
    virtual void DoPathAction();

    //--------------------------------------------------------------------------------------------------
    // Perception (bot.cpp).

    // Every other player is an enemy of a bot of the unassigned team; otherwise players of other teams.
    virtual bool IsEnemy(const CPlayer* pPlayer) const;
    // The bot believes it took the item of entity type iType at index iIndex of that type's list. The
    // deathmatch bot overrides it to watch its health.
    virtual void PickItem(const CEntity& cItem, TEntityType iType, int iIndex);

    // Path test: puts the bot's eye on waypoint iFrom, sets iTo as destination and makes it a test bot.
    // Both must be valid waypoints; false (and nothing changes) otherwise.
    bool TestWaypoints(int iFrom, int iTo);

    // Seconds the turn towards m_vLook should take, from the angle left and the intelligence.
    float GetEndLookTime() const;
    // Starts a turn towards vLook (m_vLook, m_bNeedAim, m_fEndAimTime).
    void StartLook(const Vector& vLook);
    // One step of the turn in progress.
    void AimStep();

    // Picked items, weapon in hand, items near, one player slot; once per frame while alive.
    void UpdateWorld();

    // Squared pick-up radius of an item: the item's own, else its class's.
    static float PickupDistanceSqr(const CEntity& cItem);
    // An angle in degrees brought into [-180, 180).
    static float NormalizeAngle(float fAngle);

    //--------------------------------------------------------------------------------------------------
    // Movement (bot_movement.cpp).

    // The per-frame step of an alive bot: route, turn, move, fight, machine use, buttons. The arguments
    // are the current waypoint and the eye position before this frame's update.
    void PerformMove(int iPrevCurrentWaypoint, const Vector& vPrevHead);
    // Route search and following, waypoint by waypoint.
    void NavigatorMove();
    // Sets m_bPathFailure when the route cannot be followed any more; returns it.
    bool CheckPathFailure();
    // Starts a turn along the route when the bot moves and nothing else holds its view.
    void LookAlongPath(bool bMove);
    // The bot made no progress: side step, jump, go back, deal with an obstacle, or give up. False: the
    // rest of this frame's PerformMove is skipped.
    bool ResolveStuck();
    // The eye is at vPoint: within 9 units horizontally and 56 units (2 on a ladder) vertically.
    static bool IsTouching(const Vector& vEye, const Vector& vPoint, bool bOnLadder);

    // Progress watch, and forward and side move towards m_vDestination. False: stop this frame's step.
    bool MoveStep(const Vector& vPrevHead);
    // Where the bot heads for: m_vDestination, or on a crouched walk the point of the path's line a little
    // ahead of the bot (beside it while the bot is off the line).
    Vector SteeringPoint() const;
    // On a path through a teleporter or jump pad, after the player base found the current waypoint: notices
    // when the volume carries the bot (then it heads for the path's end), and while it does keeps the path's
    // start as the current waypoint.
    void FollowLink(const Vector& vPrevHead);
    // On such a path into a teleporter hung over the floor: the bot under it, on the ground, jumps (again
    // and again, until it is carried); a jump at the path's start may come while the bot is not yet down.
    void JumpUnderVolume(const Vector& vPrevHead);
    // On such a path from a ledge hung over the volume: the bot come to the point over it where it is
    // entered, and standing there, heads on for its middle, off the ledge.
    void StepOffOverVolume(const Vector& vPrevHead);
    // Thrown towards the next pad of a chain (m_iChainPad): the bot heads for that pad until it is in it,
    // then for the path's end.
    void SteerForChainPad();
    // Falling down its route's path to a lower waypoint (or into the volume the path goes through), or
    // swimming along it, after the player base found the current waypoint: keeps the path's start as the
    // current one (iPrevCurrentWaypoint, the current one a frame before) until the bot gets to the end. In
    // the middle of a deep fall or a long swim up or down no waypoint lies within the player base's reach,
    // and one passed on the way has no path to the end.
    void KeepPathStart(int iPrevCurrentWaypoint, const Vector& vPrevHead);
    void EndLink()
    {
        m_iLinkVolume = m_iLinkFrom = m_iChainPad = m_iFlightWatch = -1;
        m_bCarried = m_bCrouchCarried = false;
    }
    // Thrown by a jump pad towards waypoint id in the air (InTheAir): true once the bot flew by it, within
    // CMapVolumes::fFlightPassDistance, and is moving away again; it counts as reached (as the items hung
    // there are picked up in flight). Called every frame of the throw.
    bool FlewPast(int id);
    // Nothing under the feet of a player standing at waypoint id, within a step: a waypoint only a flight
    // passes.
    static bool InTheAir(int id);
    // The start of the throw that passes waypoint id in the air: the waypoint on the ground from which a
    // path through a jump pad leads to it, or to the waypoints in the air before it; -1 none.
    static int ThrowStartOf(int id);
    // A path test from a waypoint in the air, once the throw took the bot past it: the route on from there
    // to m_iTestThen, searched at once (the bot is in flight). False when there is no second part.
    bool TestOnFromHere();
    // On a path that rides a lift (bot_lift.cpp): on it, the bot stands still while it rises and walks off
    // once its top comes within a step of the path's end; off it while it is away, the bot keeps out from
    // under it. Sets m_bLiftHold.
    void RideLift();
    // On a path onto a lift's middle or across its top at the bottom while the lift is away: the bot waits
    // beside it, out from under it, for it to come down. Sets m_bLiftHold.
    void WaitForLift();
    // The waypoint stands on a lift's middle at the bottom, and the bot stands on that lift while it has
    // started: the waypoint counts as reached, since the lift took the bot up before it got there.
    bool BoardedLift(int iWaypoint) const;
    // Where the bot waits out from under lift iVolume: where it stands, or the nearest point a hull's width
    // and a margin off the lift's sides.
    Vector OutFromUnderLift(int iVolume) const;
    // Holds this frame where the wait for lift iVolume began (chosen by OutFromUnderLift then); a wait too
    // long fails the route.
    void HoldOutFromUnderLift(int iVolume);
    // Begins or goes on with a wait for lift iVolume, beside it or (bOnIt) on it for it to start; false once
    // the wait lasted too long and the route was given up.
    bool KeepWaitingForLift(int iVolume, bool bOnIt);
    // Doors that buttons open (bot_button.cpp). On a door path (iDoorNumber: its argument) whose door is shut:
    // the bot waits at the path's start for a door it pressed open a moment ago, else it sets its route aside
    // for the waypoint it presses the button from. False: nothing holds it, it walks the path.
    bool OpenDoorOnPath(int iDoorNumber);
    // At the pressing waypoint: looks at the button, walks into it and presses use until the door opens or
    // the time is up, then searches its route anew. True while it presses: nothing else moves the bot.
    bool PressDoorButton();
    // Waiting at a door path's start for the door to open: goes on once it is open, presses again once it
    // took too long.
    void WaitForDoor();
    // After pressing a door's button, the bot sprints on every path while the door is open.
    void HurryToOpenedDoor();
    // The route set aside for a button reached its waypoint: the pressing starts; false when no such errand.
    bool ReachedDoorButton();
    // Velocity of the eye since the last frame.
    Vector Velocity(const Vector& vPrevHead) const;
    // The floor under the bot's box ends just ahead along its way: a running jump goes now.
    bool FloorEndsAhead(const Vector& vPrevHead) const;
    // Forward and side move of the command along the direction, at the speed.
    void MoveAlong(const Vector& vDirection, float fSpeed);
    // Steers back to the point (an eye position) against the velocity the bot still has.
    void HoldAt(const Vector& vPoint, const Vector& vVelocity);
    // Use of a health or armor machine.
    void UseMachine();
    // Weapon switch and shots of a "break" path.
    void BreakOnPath();
    // Pushing an obstacle away with the physics weapon, or breaking it with the melee weapon.
    void PushObject();
    void BreakObject();
    // First entry of the near list of physics objects, null for none (or a freed entry).
    CEntity* NearObject() const;

    //--------------------------------------------------------------------------------------------------
    // Combat (bot_combat.cpp).

    // One player slot per frame: a player blocking the way, and the enemy check.
    void CheckPlayers();
    // The player's eye is in the bot's view cone (unless bInViewCone is false) and visible from its eye.
    bool IsVisible(CPlayer* pPlayer, bool bInViewCone = true);
    // Judges the player in slot iIndex as an enemy (with or without the visibility test).
    void CheckEnemy(int iIndex, CPlayer* pPlayer, bool bCheckVisibility);
    // The nearest enemy in sight, pSeen (at fDistanceSqr, which is updated) unless another is nearer.
    CPlayer* NearestVisibleEnemy(CPlayer* pSeen, float& fDistanceSqr);
    // The player at that squared distance (bAttacker: it just hurt the bot) is so much nearer than the
    // current enemy (whose distance is measured anew) that it becomes the enemy instead.
    bool IsMuchNearer(float fDistanceSqr, bool bAttacker);
    // The player is close to the line the bot's view aims along.
    bool IsInsideAim(const CPlayer* pPlayer) const;
    // No enemy any more (it died, hid, left, or the bot stopped fighting).
    void DropEnemy();
    // The shot of the weapon in hand would hit the enemy first: the line along the view reaches it and
    // nothing (wall, prop, door or another player) comes before it.
    bool HasLineOfFire() const;
    // No progress against the enemy for a while: move on for a moment, and let the mod give a route.
    void CheckFightProgress();
    // Starts a turn towards the current enemy.
    void EnemyAim();
    // The fighting step of PerformMove, skipped while m_bDontAttack.
    void CombatStep();
    // Reloads, or changes to the weapon that suits now.
    void CheckWeapon();
    // Makes m_aWeapons[iIndex] the weapon in hand if the engine agrees.
    void SetActiveWeapon(int iIndex);
    // Fires the weapon in hand in one mode.
    void Shoot(bool bSecondary);
    void Reload();
    void ToggleZoom();

    // Next player slot to look at.
    int m_iNextCheckPlayer = 0;
    // Players in the way: where and since when the bot has been stepping aside for them without getting
    // away from that spot, and when it last found one in its way (since -1: not blocked).
    Vector m_vBlockedPosition;
    float m_fBlockedSince = -1.0f;
    float m_fLastBlockedTime = 0.0f;
    // Current enemy, null for none.
    CPlayer* m_pCurrentEnemy = nullptr;
    // Squared distance to the enemy, measured whenever the enemy is judged and every fighting frame.
    float m_fDistanceSqrToEnemy = 0.0f;
    // When the current enemy was chosen, and when the fight last made progress (a clear line of fire to
    // the enemy; after a move on, the time the move ends).
    float m_fEnemySince = 0.0f;
    float m_fLastFightProgress = 0.0f;
    // When the bot last had a line of fire to its enemy.
    float m_fLastLineOfFire = 0.0f;
    // Until then the bot walks on while it fights instead of standing (a fight without progress).
    float m_fFightMoveUntil = 0.0f;
    // Next time a fighting bot looks for a better weapon than the one in hand.
    float m_fNextFightWeaponCheck = 0.0f;

    bool m_bNeedCheckReload = false;
    bool m_bNeedCheckWeapon = false;
    bool m_bDontAttack = false;
    bool m_bUnderAttack = false;
    bool m_bEnemyNear = false;
    bool m_bCrouchToShoot = false;
    bool m_bEnemyAimed = false;

    //--------------------------------------------------------------------------------------------------
    // Accessors.

    TBotIntelligence GetIntelligence() const { return m_iIntelligence; }
    IBotController* GetController() const { return m_pController; }
    const CBotCmd& GetCommand() const { return m_cCmd; }
    // The weapon in hand, null when the bot has no weapons at all.
    CWeaponWithAmmo* GetWeapon() { return IsWeaponIndex(m_iWeapon) ? &m_aWeapons[m_iWeapon] : nullptr; }
    bool IsWeaponIndex(int iIndex) const { return 0 <= iIndex && iIndex < m_aWeapons.size(); }

    //--------------------------------------------------------------------------------------------------
    // Data.

    IBotController* m_pController = nullptr;
    // The command being built this frame.
    CBotCmd m_cCmd;
    TBotIntelligence m_iIntelligence;
    // Plugin time of the previous PreThink; 0 after respawn.
    float m_fPrevThinkTime = 0.0f;
    // Position walked to (the next waypoint's).
    Vector m_vDestination;
    // Point the bot turns towards.
    Vector m_vLook;
    // Point the bot looks at along its route.
    Vector m_vLookAhead;
    int m_iDestinationWaypoint = -1;
    int m_iAfterNextWaypoint = -1;
    // Waypoint the bot was walking to when a new route search started, -1 for none: a new route that goes
    // on there is followed from where the bot is, without turning back to the waypoint behind it.
    int m_iResumeWaypoint = -1;
    float m_fEndAimTime = 0.0f;
    // Start and end of a timed action (jump, duck, side step, machine use, obstacle work).
    float m_fStartActionTime = 0.0f;
    float m_fEndActionTime = 0.0f;
    // End of the stuck-check window and the eye position at its start.
    float m_fStuckCheckTime = 0.0f;
    Vector m_vStuckCheck;
    // Waypoint the bot last went back to after getting stuck, the one it was heading to then, and how often
    // in a row it went back there; reaching another waypoint clears them.
    int m_iStuckFromWaypoint = -1;
    int m_iStuckToWaypoint = -1;
    int m_iStuckGoBacks = 0;
    // A path through a teleporter or jump pad (CMapVolumes::Link): the volume, -1 none, and the path's
    // start. Once the volume carries the bot, the start stays the current waypoint until the bot reaches
    // the path's end or the time runs out, wherever the bot flies or appears meanwhile.
    int m_iLinkVolume = -1;
    int m_iLinkFrom = -1;
    bool m_bCarried = false;
    // The path's throw is flown crouched (a crouch path through a jump pad): the bot walks onto the pad
    // standing and crouches once it is carried, which pulls its legs up in the air.
    bool m_bCrouchCarried = false;
    // The next jump pad of the chain the bot's throw flies onto, -1 none (or already met).
    int m_iChainPad = -1;
    float m_fCarriedUntil = 0.0f;
    // The waypoint in the air the thrown bot watches flying by (-1 none), whether it lies in the air, and the
    // nearest the bot came to it (squared); the waypoint reached last by flying past it, -1 none: the path
    // on from there is flown on in the same throw.
    int m_iFlightWatch = -1;
    bool m_bFlightWatchAir = false;
    float m_fFlightNearestSqr = 0.0f;
    int m_iFlownPast = -1;
    // A path test that starts at a waypoint in the air begins where the throw past it starts: first the
    // route there, then on to this waypoint (-1 none).
    int m_iTestThen = -1;
    // This frame the bot holds at m_vLiftHold (an eye position) for a lift: riding it, or waiting for it
    // (m_bLiftWaiting) at m_vLiftWait, chosen when the wait for lift m_iWaitLift (-1 none) began.
    bool m_bLiftHold = false;
    bool m_bLiftWaiting = false;
    Vector m_vLiftHold;
    Vector m_vLiftWait;
    int m_iWaitLift = -1;
    float m_fLiftWaitUntil = 0.0f;
    // A door that a button opens (the map volumes' button door, -1 none): the one the bot went off to open,
    // with the waypoint it presses the button from and where it was going; whether it presses now, until
    // when; the door it pressed last and when; the door it waits for at a path's start; how many times in
    // a row it went to press without finding the door open at the path.
    int m_iDoorErrand = -1;
    int m_iDoorPressWaypoint = -1;
    int m_iDoorErrandDestination = -1;
    bool m_bPressingButton = false;
    float m_fPressUntil = 0.0f;
    int m_iDoorPressed = -1;
    float m_fDoorPressedAt = 0.0f;
    int m_iWaitDoor = -1;
    int m_iDoorErrands = 0;
    // Position of the obstacle when the bot started to push it away.
    Vector m_vObjectPosition;
    // Health or armor last read while using a machine.
    int m_iLastMachineValue = 0;
    unsigned char m_iColorR = 0;
    unsigned char m_iColorG = 0;
    unsigned char m_iColorB = 0;
    CWaypointNavigator m_pNavigator;
    // Areas the route search must not enter; emptied at respawn.
    kest::vector<TAreaId> m_aAvoidAreas;
    // Per entity type: indexes of items within their pick-up radius, and of items farther away but
    // within 256 units.
    kest::vector<int> m_aNearItems[iItemTypes];
    kest::vector<int> m_aNearestItems[iItemTypes];
    // Per entity type: next registry index to scan.
    int m_iNextItem[iItemTypes] = {};
    // Next entry of m_aPickedItems to check for expiry.
    int m_iNextPickedItem = 0;
    // Items the bot leaves alone until their time.
    kest::vector<CPickedItem> m_aPickedItems;
    // The bot's copy of the weapon registry, one entry per configured weapon (empty without weapons).
    TWeapons m_aWeapons;
    // Index in m_aWeapons of the weapon in hand; -1 when the bot has no weapons at all.
    int m_iWeapon = -1;
    // Weapon chosen by the last weapon check.
    int m_iBestWeapon = -1;
    // Physics and melee weapons the bot holds, -1 for none.
    int m_iPhysicsWeapon = -1;
    int m_iMeleeWeapon = -1;
    float m_fNextDrawNearItemsTime = 0.0f;

    // Last notifications received (slot indexes, -1 for none) and the respawns handled.
    int m_iLastAttacker = -1;
    int m_iLastHealth = -1;
    int m_iLastVictim = -1;
    int m_iRespawnCount = 0;

    bool m_bRespawnPending = false;
    // Path-test bot; kept across respawns.
    bool m_bTest = false;
    // Paused by command; kept across respawns.
    bool m_bPaused = false;
    // Prints its debug messages; on at construction, kept across respawns.
    bool m_bDebugging = true;
    // A turn towards m_vLook is in progress.
    bool m_bNeedAim = false;
    // The view must not turn along the route (a waypoint action or an obstacle holds it).
    bool m_bLockLook = false;

    // Route following.
    bool m_bNeedSetupSearch = false;
    bool m_bNeedMove = false;
    bool m_bUseNavigatorToMove = false;
    bool m_bWaitAtWaypoint = false;
    bool m_bPathFailure = false;

    // Stuck handling and obstacles.
    bool m_bStuckCheck = false;
    bool m_bSideStep = false;
    bool m_bSideStepLeft = false;
    bool m_bSideStepTried = false;
    bool m_bBreakObject = false;
    bool m_bPushObject = false;

    // Movement style from the path flags.
    bool m_bLadder = false;
    bool m_bLadderMount = false; // on a ladder path that began here: use still to be pressed
    bool m_bStop = false;
    bool m_bCrouch = false;
    bool m_bSprint = false;
    bool m_bFlashlightWanted = false;
    bool m_bFlashlightOn = false;

    // Waypoint and path actions.
    bool m_bUseMachine = false;
    bool m_bMachineUsed = false;
    bool m_bMachineHealth = false;
    bool m_bBreakOnPath = false;
    bool m_bJump = false;
    bool m_bJumpDuck = false;
    bool m_bJumpAtEdge = false; // a running jump: at the edge where the floor ahead ends, when before its time

protected:
    // Item lists right after respawn, from the origin: types health .. door, twice the pick-up radius.
    void InitItems(const Vector& vOrigin);
    // Near and nearest lists of one type, and a scan of at most 4 registry items.
    void UpdateItems(TEntityType iType, const Vector& vOrigin);
    // Boxes around the near (red) and nearest (white) items.
    void DrawNearItems();
    // Name for messages (empty before activation).
    const char* BotName() const
    {
        const char* szName = GetName();
        return szName ? szName : "";
    }
};

// Debug line of a bot (inside its member functions): "<name> -> ...", at info level, when it is debugging.
#define TVX_BOT_DEBUG(...) TVX_BOT_DEBUG_LINE(__VA_ARGS__, "")
#define TVX_BOT_DEBUG_LINE(szFormat, ...)                                                                        \
    do                                                                                                           \
    {                                                                                                            \
        if (m_bDebugging)                                                                                        \
            TVX_LOG(ELogLevelInfo, nullptr, "%s -> " szFormat "%s", BotName(), __VA_ARGS__);                      \
    } while (0)
