// The game's figures the simulation plays by, in one place (world units, seconds, hit points).
#pragma once

namespace sim
{

// Movement: speeds, acceleration and friction, gravity, jumping, ducking, ladders and water.
struct CMoveFigures
{
	static constexpr float fRunSpeed = 190.0f;    // hl2_normspeed
	static constexpr float fSprintSpeed = 320.0f; // hl2_sprintspeed
	static constexpr float fWalkSpeed = 150.0f;   // hl2_walkspeed
	static constexpr float fDuckFactor = 1.0f / 3.0f; // moves of a ducked player on the ground
	static constexpr float fGravity = 600.0f;     // sv_gravity
	static constexpr float fJumpSpeed = 160.0f;
	static constexpr float fStepSize = 18.0f;
	static constexpr float fAccelerate = 10.0f;     // sv_accelerate
	static constexpr float fAirAccelerate = 10.0f;  // sv_airaccelerate
	static constexpr float fAirSpeedCap = 30.0f;    // most speed a move adds along itself in the air
	static constexpr float fFriction = 4.0f;        // sv_friction
	static constexpr float fStopSpeed = 100.0f;     // sv_stopspeed: below it friction acts as at this speed
	static constexpr float fTimeToDuck = 0.4f;      // on the ground; in the air at once
	static constexpr float fTimeToUnduck = 0.2f;
	static constexpr float fSwimFactor = 0.8f;
	static constexpr float fSinkWish = 60.0f;       // downward wish of a swimmer without input (0.8 of it kept)
	static constexpr float fMaxVelocity = 3500.0f;  // sv_maxvelocity
	// Swimming against a ledge at the surface with room above it pops the player out of the water.
	static constexpr float fWaterJumpSpeed = 256.0f;   // upwards
	static constexpr float fWaterJumpPush = 50.0f;     // towards the ledge
	static constexpr float fWaterJumpTime = 2.0f;      // at most, while the feet are in the water
	static constexpr float fWaterJumpReach = 24.0f;    // the ledge this near ahead
	static constexpr float fWaterJumpHeight = 8.0f;    // and open this far above the eye
};

// Useable ladders.
struct CLadderFigures
{
	static constexpr float fClimbSpeed = 200.0f;      // along the axis, up or down
	static constexpr float fUseDistance = 64.0f;      // use mounts a ladder whose axis is this near
	static constexpr float fAutoMountDistance = 32.0f; // walking towards the axis this near mounts it
	static constexpr float fAutoMountAngle = 15.0f;   // within this many degrees of facing it
	static constexpr float fAlongAxisDot = 0.4f;      // or looking along the axis this much
	static constexpr float fNearEnd = 16.0f;          // this near an end a climber may step off there
	static constexpr float fOffAxis = 6.0f;           // a climber farther from the axis lets go
	static constexpr float fDismountRadius = 100.0f;  // dismount spots within reach (and of an entity ladder)
	static constexpr float fDismountRecheck = 40.0f;  // an entity ladder's axis is sampled this often for them
	static constexpr float fUseDismountSpeed = 100.0f; // letting go with use pushes off at this speed, 50 up
};

// Deathmatch rules: item and weapon respawn, the respawn of the dead, fall damage.
struct CRulesFigures
{
	static constexpr float fItemRespawn = 30.0f;     // sv_hl2mp_item_respawn_time
	static constexpr float fWeaponRespawn = 20.0f;   // sv_hl2mp_weapon_respawn_time
	static constexpr float fRespawnDelay = 1.0f;     // a dead player may respawn by pressing a button after this
	static constexpr float fForceRespawn = 5.0f;     // and is respawned anyway after this
	static constexpr float fSafeFallSpeed = 526.5f;  // landing faster hurts
	static constexpr float fFatalFallSpeed = 922.5f; // landing this fast takes 100 (mp_falldamage 1)
	static constexpr int iFixedFallDamage = 10;      // every landing that hurts, mp_falldamage 0
};

// Suit power, spent by sprinting.
struct CSuitFigures
{
	static constexpr float fMaxPower = 100.0f;
	static constexpr float fSprintDrain = 25.0f;    // per second while sprinting and moving
	static constexpr float fCharge = 12.5f;         // per second once recharging
	static constexpr float fRechargeDelay = 0.5f;   // after the last device stopped
	static constexpr float fSprintMinPower = 10.0f; // needed to start sprinting
};

// Spawning: a spot is free without another live player this close; when none is, whoever stands this
// close to the chosen one is killed with that much damage.
struct CSpawnFigures
{
	static constexpr float fFreeRadius = 128.0f;
	static constexpr float fFragRadius = 48.0f; // hl2mp_spawn_frag_fallback_radius
	static constexpr int iFragDamage = 300;
	static constexpr int iMaxSkip = 5; // the search starts 1 to this many spots after the last one used
};

} // namespace sim
