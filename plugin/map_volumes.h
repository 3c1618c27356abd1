#pragma once
// Teleporters and jump pads of the running map: the volumes that move a player who touches them, and where
// they send him. The waypoint generator follows them; a bot on a path that starts beside one walks into it
// and lets it carry him to the path's end. Lifts (platforms that rise under a player standing on them) are
// kept here too: a path from a waypoint on a lift at the bottom to one beside its top is ridden. Doors that
// open for a player coming near are known here too, so that the generator's traces go through them, and so
// are doors that a button opens: a bot presses the button before it walks through one that is shut.
#include "engine_sdk.h"
#include "kest/vector.h"
#include "mod.h"

class CMapVolumes
{
public:
    enum
    {
        EVolumeTeleport, // trigger_teleport: the player appears at its target
        EVolumePush,     // trigger_push: the player is thrown
        EVolumeLift,     // func_plat: a platform that rises while a player stands on it, then comes back;
                         // or a func_button that a touch presses and that moves up, as quick lifts are made;
                         // or a func_door that moves up when a trigger on its top fires it
    };

    struct CVolume
    {
        int iType = EVolumeTeleport;
        int iEntity = 0; // entity index
        Vector vMins, vMaxs;
        // Teleporters: the destination's origin. Jump pads with a target: the top of the throw.
        Vector vTarget;
        bool bHasTarget = false;
        // Jump pads without a target: the velocity they give.
        Vector vPush;
        // Lifts: vMins, vMaxs are the platform at the bottom (where it rests when the map starts), vTarget
        // where it is boarded (its middle, or its trigger's) at the height of its top at the top, fTravel how
        // far it rises. A door lift starts for a player touching its trigger, vStartMins to vStartMaxs
        // (bTriggered); a button for one stepping on it (bStartsOnTouch); a platform for one standing wholly
        // on it.
        float fTravel = 0.0f;
        // Teleporters and jump pads: the engine answers a trace against the trigger's own brushes, so that a
        // slanted or diamond-shaped one, which fills only part of its box, is touched where the game touches
        // it. False: its box is its shape.
        bool bShape = false;
        bool bTriggered = false;
        bool bStartsOnTouch = false;
        Vector vStartMins, vStartMaxs;
    };

    // The game's gravity (sv_gravity).
    static constexpr float fGravity = CMod::fGravity;
    // The game holds each axis of a player's speed to this (sv_maxvelocity), a jump pad's throw too.
    static constexpr float fMaxVelocity = 3500.0f;
    // A path starts "beside" a volume when its start's feet lie this near the volume's box.
    static constexpr float fBesideDistance = 96.0f;

    // Reads the map's teleporters, jump pads and doors; volumes that send nowhere are left out.
    static void MapLoaded();
    static void MapUnloaded();

    static int Size() { return m_aVolumes.size(); }
    static const CVolume& Get(int i) { return m_aVolumes[i]; }

    // The first teleporter or jump pad a player's box (feet, height, half width 16) touches; -1 none.
    // Touching counts, as the game acts on a player whose box meets the volume: its brushes where the engine
    // gives them (4 units sooner across, for a player's drift), else its box. Lifts are not touched.
    static int Touching(const Vector& vFeet, float fHeight);
    // The same for a box given by its corners.
    static int TouchingBox(const Vector& vMins, const Vector& vMaxs);
    // A player's box at vFeet touches that volume.
    static bool Touches(int iVolume, const Vector& vFeet, float fHeight);
    // The first teleporter or jump pad other than iExcept that a player's box (half width 16, fHeight tall)
    // moving straight from vFrom to vTo (feet) comes to touch, -1 none; fFraction: how far along the way, 0
    // to 1.
    static int FirstOnWay(int iExcept, const Vector& vFrom, const Vector& vTo, float fHeight, float& fFraction);

    // How far along the straight way of a player's box (feet from vFrom to vTo, fHeight tall) it touches the
    // box vMins..vMaxs: from fEnter to fLeave, 0 to 1; false when it never does.
    static bool MeetsOnWay(const Vector& vFrom, const Vector& vTo, float fHeight, const Vector& vMins,
                           const Vector& vMaxs, float& fEnter, float& fLeave);
    // A throw from vFeet with vVelocity, flown through nothing, passes within fFlightPassDistance of the feet
    // vPointFeet (a point in the air the thrown player flies by, when InTheAir).
    static bool PassesInFlight(const Vector& vFeet, const Vector& vVelocity, const Vector& vPointFeet);
    // Nothing under a player's feet there within a step: a place only a flight passes.
    static bool InTheAir(const Vector& vFeet);
    // A thrown player flies by a point in the air (a waypoint at an item hung on his way) this near it.
    static constexpr float fFlightPassDistance = 48.0f;

    // The velocity a jump pad gives a player whose feet are at vFeet, each axis held to fMaxVelocity; false
    // when it throws nobody from there (a target below the player, a pad without a push).
    static bool Throw(int iVolume, const Vector& vFeet, Vector& vVelocity);

    // A throw from jump pad iVolume at vFeet with vVelocity that meets another jump pad on its way (up to
    // its top and as far down) goes on as that pad's throw: vFeet and vVelocity become where and how the
    // last pad of the chain throws the player. Traced through nothing; unchanged when it meets no pad. The
    // teleporter the chain ends in, when it meets one on the way: -1 none. pFirstPad: the first pad met, -1
    // none.
    static int FollowThrows(int iVolume, Vector& vFeet, Vector& vVelocity, int* pFirstPad = nullptr);

    // The next jump pad that jump pad iVolume's throw of a player coming from vFrom (an eye position) meets,
    // -1 none.
    static int NextPadOfThrow(int iVolume, const Vector& vFrom);

    // The teleporter that jump pad iVolume's throw of a player coming from vFrom (an eye position) ends in,
    // through the pads it meets on the way; -1 none.
    static int ThrowsInto(int iVolume, const Vector& vFrom);

    // The volume that a path from a waypoint at vFrom to one at vTo (both eye positions) goes through: one
    // beside vFrom that sends a player towards vTo (a teleporter whose destination lies within 64 units of
    // vTo's feet, or in a jump pad whose throw heads for vTo or ends in a teleporter sending him there; a jump
    // pad that throws him into such a teleporter; a jump pad whose throw from its entry
    // point heads for vTo, when vTo lies higher than a jump or farther than a walked path would reach, or
    // passes vTo in the air), or a
    // lift vFrom stands on at the bottom whose top comes within a step of vTo's feet, vTo beside it; that lift
    // first, else the best such, -1 none.
    static int Link(const Vector& vFrom, const Vector& vTo);
    // Distance from a player's feet to the volume's box, 0 inside; a height over the box up to fDropOnto does
    // not count, as a player walking off a ledge above the volume falls into it. A path through the volume
    // starts within fBesideDistance.
    static float DistanceTo(int iVolume, const Vector& vFeet);
    // Distance from a point to a box, 0 inside.
    static float DistanceToBox(const Vector& v, const Vector& vMins, const Vector& vMaxs);
    // The deepest fall into a volume that a path through it may take (the game's fall damage: 58 here).
    static constexpr float fDropOnto = 480.0f;
    // Where a player coming from vFrom steps into the volume: the point of its floor nearest to vFrom, a
    // little inside (on the volume's bottom, or vFrom's height when that lies within the volume); of a volume
    // that fills only part of its box, the nearest such point where a standing player touches it. On a
    // lift: the feet's place on its top at the bottom nearest to vFrom, with the whole hull on it where it
    // is wide enough (its middle where not).
    static Vector EntryPoint(int iVolume, const Vector& vFrom);

    // The lift whose top at the bottom a player with these feet stands on (his box over it, the feet within
    // 2 units of its top); -1 none. bWholly: only where standing starts it: with the whole box over it (over
    // its middle line where it is narrower than the box), and on a door lift touching its trigger too (or
    // within a bot's drift of it); on a button lift, anywhere on it.
    static int LiftUnder(const Vector& vFeet, bool bWholly = false);
    // The lift whose top at the bottom the straight way between two feet positions walks on: the way passes
    // over the lift's box, and its top lies within a step of the heights between the two; -1 none.
    static int LiftCrossed(const Vector& vFromFeet, const Vector& vToFeet);
    // The height of the lift's top now; false when its entity is gone.
    static bool LiftTopNow(int iVolume, float& fTop);
    // The lift is at the bottom now (where the map started it).
    static bool IsLiftDown(int iVolume);

    // A door at that entity index opens by itself for a player coming near (it has no name a button or
    // trigger would use, no health that asks for a shot) and stands upright as a way through: traces of the
    // waypoint generator go through it.
    static bool IsOpenedByPlayers(int iEntity);

    // A door that a button opens (a func_button a touch or use presses names it), standing upright and
    // moving up or sideways out of the way of a standing player: the generator's traces go through it, paths
    // across it are door paths, and a bot presses the button before it walks one while the door is shut.
    struct CButtonDoor
    {
        int iDoor = 0;                   // entity index of the door
        int iButton = 0;                 // entity index of the button
        Vector vMins, vMaxs;             // the door, shut
        Vector vButtonMins, vButtonMaxs; // the button
        Vector vOpening;                 // how far the door moves as it opens
        // After the press: seconds until it stands open, and seconds it stays so (its wait, -1 for ever).
        float fOpeningSeconds = 0.0f;
        float fOpenSeconds = 0.0f;
        // Triggers on one side of it open it for a player coming from there (the lower coordinates along
        // axis iTriggerAxis when bTriggerLow, else the higher); -1: no trigger does.
        int iTriggerAxis = -1;
        bool bTriggerLow = false;
    };
    static int ButtonDoors() { return m_aButtonDoors.size(); }
    static const CButtonDoor& GetButtonDoor(int i) { return m_aButtonDoors[i]; }
    // The button door of that entity index, -1 none.
    static int ButtonDoorOf(int iEntity);
    // The door has moved all the way open (a unit short at most); false when it is gone.
    static bool IsButtonDoorOpen(int iButtonDoor);
    // The button door (shut) that a player's box walking straight between two feet positions passes
    // through, -1 none.
    static int ButtonDoorCrossed(const Vector& vFromFeet, const Vector& vToFeet);
    // A player walking from vFromFeet through button door iButtonDoor opens it with a trigger on his side.
    static bool TriggerOpensFrom(int iButtonDoor, const Vector& vFromFeet);
    // How long a player has from pressing the button to be through the door: it opens, stays open, and half
    // a second of the wait is kept for him to clear it; very long for a door that stays open.
    static float ButtonDoorWindow(int iButtonDoor);

    // A door that triggers beside it open for players, all of them on one side of it, stays shut for a player
    // coming from the other side (unless a button opens it: then it is a button door). True when the straight
    // way between two feet positions goes through such a door from that other side.
    static bool CrossesDoorFromBlindSide(const Vector& vFromFeet, const Vector& vToFeet);

    // A player's box at vFeet, fHeight tall, overlaps where a door the generator's traces go through (one
    // that opens for players coming near, or for a button) stands shut: no place for a waypoint.
    static bool InDoorway(const Vector& vFeet, float fHeight);

    // The way a door or button moves from its "movedir" key, as a unit direction: the map's angles (pitch
    // yaw roll; a pitch alone) or the direction a game that converted them at spawn reports. False when the
    // text is neither.
    static bool MoveDir(const char* szMoveDir, Vector& vDir);

    // The pitch of the way a door or button moves from its "movedir" key: the map's angles (pitch yaw roll),
    // or the unit direction a game that converted them at spawn reports (0 0 1 is pitch -90, up). False when
    // the text is neither.
    static bool MoveDirPitch(const char* szMoveDir, float& fPitch);

private:
    static void AddLift(edict_t* pEdict, int iEntity);
    // The door's "movedir" points along the floor (pitch 0).
    static bool SlidesSideways(edict_t* pEdict);
    // A trigger_multiple that fires more than once names the door and lies within fDoorTriggerReach of its
    // box, where a player walking up to the door touches it.
    static bool HasTriggerBeside(const char* szName, const Vector& vMins, const Vector& vMaxs);
    // Teleporter iTeleport's destination lies in a jump pad whose throw (through the pads it meets) heads for
    // vToFeet or ends in another teleporter whose destination lies near them; fOff: how far off they are.
    static bool SendsOnTowards(int iTeleport, const Vector& vToFeet, float& fOff);
    // A box (corners) grown by fMargin across touches the volume, which its own box already does: its brushes
    // decide where it has them.
    static bool ShapeTouches(const CVolume& v, const Vector& vMins, const Vector& vMaxs, float fMargin);
    // How far along the straight way of a box (half size vExtents, centre from vFrom to vTo) it comes to touch
    // the volume's brushes, 0 to 1; false when it never does. Only for a volume with bShape.
    static bool ShapeMet(const CVolume& v, const Vector& vFrom, const Vector& vTo, const Vector& vExtents,
                         float& fFraction);
    // A door that moves up ("movedir" straight up, as Quake 3 maps give it) from where it rests, lying flat and
    // a player's box wide, named szName by a trigger_multiple on its top that fires more than once, is a
    // lift that trigger starts.
    static void AddDoorLift(edict_t* pEdict, int iEntity, const char* szName);

    // A named door that a pressable button names, moving up or sideways far enough for a standing player,
    // becomes a button door.
    static void AddButtonDoor(edict_t* pEdict, int iEntity, const char* szName);

    static kest::vector<CVolume> m_aVolumes;
    static kest::vector<CButtonDoor> m_aButtonDoors;
    static kest::vector<bool> m_aOpenedByPlayers; // by entity index
    static kest::vector<Vector> m_aDoorways;      // boxes (corners in turn) of the doors traces go through
    // Doors opened by triggers on one side only: the door's box, the axis across it, and the side (of the
    // lower coordinates or the higher) its triggers lie on.
    struct COneSidedDoor
    {
        Vector vMins, vMaxs;
        int iAxis;
        bool bTriggerLow;
        int iEntity;
    };
    static kest::vector<COneSidedDoor> m_aOneSidedDoors;
    // Records the door as one-sided when every trigger beside it lies on the same side.
    static void AddOneSidedDoor(int iEntity, const char* szName, const Vector& vMins, const Vector& vMaxs);
};
