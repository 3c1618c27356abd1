// Deathmatch game rules: spawning, items and weapons, shooting, damage, death, doors and buttons.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "entities/trace.h"
#include "events/events.h"
#include "game/movement.h"
#include "game/player.h"
#include "world/map.h"

namespace sim
{

struct CWeaponFigures
{
	const char* m_szClass;
	int m_iDamage;    // per bullet
	int m_iPellets;   // bullets per shot
	float m_fDelay;   // seconds between shots
	int m_iClip;      // -1: no clip (melee, grenades use reserve only)
	int m_iMaxReserve;
	float m_fRange;
	const char* m_szAmmoItem;      // item that refills it
	const char* m_szAmmoItemLarge;
	int m_iAmmoGive;
	int m_iAmmoGiveLarge;
};

// A platform that moves up and down with the players standing on it. A lift (func_plat) is built at its
// top, rests at its bottom and rises while a live player stands on it. A button that moves up and is
// pressed by a touch (func_button) is built at its bottom, rises when a live player touches it, and returns
// after its wait at the top whoever stands on it. A door that moves up or down ("movedir" straight up or
// down) is built closed, opens when fired (by a trigger or a button naming it, or by a player coming near
// one that has no name) and closes after its "wait" (-1: stays open).
struct CLift
{
	enum EState
	{
		EStateBottom,
		EStateUp,
		EStateTop,
		EStateDown,
	};
	int m_iEntity = -1;
	float m_fLow = 0.0f;  // the entity's origin height at the bottom
	float m_fHigh = 0.0f; // and at the top
	float m_fSpeed = 200.0f;
	float m_fWait = 1.0f;  // seconds at the top after the last rider stepped off; a door: open, -1 for ever
	int m_iDamage = 2;     // dealt to a player in the way, each tick it is stopped
	EState m_eState = EStateBottom;
	float m_fReturnAt = 0.0f;
	bool m_bButton = false;
	bool m_bDoor = false;      // moves when fired, not under a rider
	bool m_bRestsHigh = false; // a door closed at the top of its travel
	bool m_bFired = false;     // fired since the last tick
	bool m_bCrusher = false;   // a door that keeps pushing into a player in its way rather than turning back
};

// A door that slides sideways ("movedir" along the floor) when a button or trigger uses it, or when a player
// comes near one without a name: from where it rests it moves at its "speed" by its width that way less its
// "lip", stays there for its "wait" (-1: for ever; used again meanwhile, the wait starts anew) and slides
// back; used while it slides back, it turns round. One flagged to start open rests open and slides shut when
// used. A player in its way stops it: it deals its "dmg" and turns back, or, a crusher, keeps pushing and
// deals it every tick (one already inside it does not: it moves on out of him).
struct CSlidingDoor
{
	enum EState
	{
		EStateRest,
		EStateAway,   // moving away from where it rests
		EStateThere,  // at the other end, waiting
		EStateBack,   // moving back
	};
	int m_iEntity = -1;
	Vector m_vRest;  // its origin where it rests
	Vector m_vThere; // and at the other end
	float m_fDone = 0.0f; // how far along from rest to there, 0 .. 1
	float m_fSpeed = 400.0f;
	float m_fWait = 2.0f;
	int m_iDamage = 2;
	bool m_bCrusher = false;
	bool m_bFired = false; // used since the last tick
	EState m_eState = EStateRest;
	float m_fReturnAt = 0.0f;
};

// One death of the level, for the match picture.
struct CKillRecord
{
	float m_fTime;
	std::string m_sVictim;
	std::string m_sKiller; // empty: the world or the victim itself
	std::string m_sWeapon; // "world" for a fall or a kill without a weapon
	Vector m_vVictim;
	Vector m_vKiller;      // the victim's position when nobody else killed it
};

class CGameRules
{
public:
	CGameRules(CMap& map, CEdicts& edicts, CEngineTrace& trace, CGameEventManager& events,
	           std::function<float()> fnTime, unsigned iSeed, const ConVar* pFallDamage = nullptr);

	static const CWeaponFigures* Weapon(const std::string& sClass);
	// Default respawn delay of a map entity class: 20 s weapons, 30 s items, -1 others.
	static float DefaultRespawn(const std::string& sClass);
	// Content bits a map entity of that class shows to traces by default.
	static int DefaultContents(const std::string& sClass);

	// Spawns (or respawns) the player at the spawn point the game would choose, with full health; raises
	// player_spawn and delivers it before the start weapons are given.
	void Spawn(CPlayer& player);
	// Damage from an attacker (0 or null: the world). Armour absorbs as in HL2 (unless bArmour is false, as
	// for falls). Raises player_hurt / player_death.
	void Damage(CPlayer& victim, int iAmount, CPlayer* pAttacker, const std::string& sWeapon, bool bArmour = true);
	void Kill(CPlayer& victim, CPlayer* pAttacker, const std::string& sWeapon);
	void ChangeTeam(CPlayer& player, int iTeam, bool bDisconnect = false);
	void Say(CPlayer& player, const std::string& sText, bool bTeamOnly);
	// One simulation step for every player and map entity.
	void Tick(float dt);

	// Takes a func_plat entity, a func_button that a touch presses and that moves up, or a func_door that
	// moves up or down as a lift: reads its travel, speed and wait and puts it where it rests. False for any
	// other button or door, which is left as it is.
	bool AddLift(CBaseEntity& lift);
	const std::vector<CLift>& Lifts() const { return m_aLifts; }
	// Takes a func_door whose "movedir" lies along the floor as a sliding door and puts it where it rests;
	// false for any other entity.
	bool AddSlidingDoor(CBaseEntity& door);
	const std::vector<CSlidingDoor>& SlidingDoors() const { return m_aSlidingDoors; }

	// Raises an event with integer and text keys when somebody listens.
	void Raise(const char* szName, const std::vector<std::pair<const char*, std::string>>& aKeys);

	CMovement m_cMovement;
	std::vector<CKillRecord> m_aKills; // oldest first
	float m_fItemRespawn = CRulesFigures::fItemRespawn;
	float m_fWeaponRespawn = CRulesFigures::fWeaponRespawn;
	float m_fRespawnDelay = CRulesFigures::fRespawnDelay;
	float m_fForceRespawn = CRulesFigures::fForceRespawn;
	static constexpr int iTeamCombine = 2;
	static constexpr float fReloadTime = 1.5f;

private:
	CPlayer* PlayerAt(int i);
	// Index of the next deathmatch spawn point after iSpot (-1: before the first), -1 after the last.
	int NextSpawnPoint(int iSpot) const;
	// No other live player stands within the free radius of the spot.
	bool IsSpawnPointFree(const CSpawnPoint& sp, const CPlayer& p);
	// The game's spawn choice; kills whoever stands on the spot when every spot is taken.
	const CSpawnPoint* ChooseSpawnPoint(CPlayer& p);
	void TickPlayer(CPlayer& p, float dt);
	// Damage of a landing at that speed (0 up to the safe speed): mp_falldamage 1 in proportion to the speed
	// past the safe one, 100 at the fatal speed; otherwise (the game's default 0) a fixed 10.
	int FallDamage(float fLanding) const;
	void Pickups(CPlayer& p);
	bool TryPickup(CPlayer& p, CBaseEntity& e);
	// A picked-up map weapon: a new one, hidden for fDelay seconds, takes its place.
	void RespawnWeapon(CBaseEntity& weapon, float fDelay);
	void Fire(CPlayer& p);
	// Fills the active weapon's clip from its reserve; false when there is nothing to do or it is busy.
	bool Reload(CPlayer& p);
	void TickEntities();
	// How far a door that does not move up or down goes when it opens: along its "movedir" (a yaw) by its
	// size that way less its "lip", as the game moves one; a door with no such way rises by its height less 4.
	static Vector DoorOpening(const CBaseEntity& door);
	void GiveWeapon(CPlayer& p, const std::string& sClass, bool bFull);
	// Teleporters, jump pads, hurt volumes and doors that open for a player near them.
	void Triggers(CPlayer& p);
	// Moves the lifts one tick, with the players they carry; a player in the way stops one and sends it back.
	void MoveLifts(float dt);
	// The first map entity with that "targetname".
	CBaseEntity* Target(const std::string& sName);
	// Uses every map entity named sName, as a trigger or button that targets them does: doors open, lifts
	// at the bottom start.
	void UseTargets(const std::string& sName);
	// Opens a door (keeps an open one open for its wait again), or starts a lift at the bottom.
	void Use(CBaseEntity& e);
	// A player touches button e (index i): one that moves goes when at rest, one that doesn't fires its
	// targets, again after its wait.
	void Press(CBaseEntity& e, int i);
	// A shot hit map entity e (index i) for iDamage: a button with "health" is pressed once the shots took
	// it all.
	void ShootButton(CBaseEntity& e, int i, int iDamage);
	// The lift or moving door of that entity; null when it is none.
	CLift* LiftOf(int iEntity);
	CSlidingDoor* SlidingDoorOf(int iEntity);
	// Moves the sliding doors one tick; a player in the way stops one.
	void MoveSlidingDoors(float dt);

	CMap& m_cMap;
	CEdicts& m_cEdicts;
	CEngineTrace& m_cTrace;
	CGameEventManager& m_cEvents;
	std::function<float()> m_fnTime;
	std::mt19937 m_cRandom;
	const ConVar* m_pFallDamage; // mp_falldamage; null reads as its default 0
	std::map<std::pair<int, int>, float> m_aNextHurt; // (hurt volume, player) -> when it may hurt again
	std::map<int, float> m_aNextFiring;               // trigger -> when it may fire again
	std::map<int, int> m_aButtonDamage;               // shot button -> damage taken since it last went
	int m_iLastSpawn = -1; // spawn point used last, -1 none
	float m_fTickInterval = 0.0f;
	std::vector<CLift> m_aLifts;
	std::vector<CSlidingDoor> m_aSlidingDoors;
};

} // namespace sim
