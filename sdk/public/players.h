// Players as the game server shows them: player information, bot commands and bot control.
#pragma once

#include "public/edict.h"
#include "public/mathlib.h"

// Button bits of a user command.
#define IN_ATTACK (1 << 0)
#define IN_JUMP (1 << 1)
#define IN_DUCK (1 << 2)
#define IN_FORWARD (1 << 3)
#define IN_BACK (1 << 4)
#define IN_USE (1 << 5)
#define IN_CANCEL (1 << 6)
#define IN_LEFT (1 << 7)
#define IN_RIGHT (1 << 8)
#define IN_MOVELEFT (1 << 9)
#define IN_MOVERIGHT (1 << 10)
#define IN_ATTACK2 (1 << 11)
#define IN_RUN (1 << 12)
#define IN_RELOAD (1 << 13)
#define IN_ALT1 (1 << 14)
#define IN_ALT2 (1 << 15)
#define IN_SCORE (1 << 16)
#define IN_SPEED (1 << 17)
#define IN_WALK (1 << 18)
#define IN_ZOOM (1 << 19)
#define IN_WEAPON1 (1 << 20)
#define IN_WEAPON2 (1 << 21)
#define IN_BULLRUSH (1 << 22)

// One frame of movement input of a player.
class CBotCmd
{
public:
	CBotCmd() { Reset(); }

	void Reset()
	{
		command_number = 0;
		tick_count = 0;
		viewangles.Init();
		forwardmove = 0.0f;
		sidemove = 0.0f;
		upmove = 0.0f;
		buttons = 0;
		impulse = 0;
		weaponselect = 0;
		weaponsubtype = 0;
		random_seed = 0;
		mousedx = 0;
		mousedy = 0;
		hasbeenpredicted = false;
	}

	int command_number;
	int tick_count;
	QAngle viewangles;   // where the player looks
	float forwardmove;   // units per second, negative backwards
	float sidemove;      // units per second, positive to the right
	float upmove;        // units per second (swimming, ladders)
	int buttons;         // IN_* bits
	unsigned char impulse;
	int weaponselect;
	int weaponsubtype;
	int random_seed;
	short mousedx;
	short mousedy;
	bool hasbeenpredicted;
};

// What the game knows about one connected player.
class IPlayerInfo
{
public:
	virtual ~IPlayerInfo() {}
	virtual const char* GetName() = 0;
	virtual int GetUserID() = 0;
	// "BOT" for bots, the Steam id (e.g. "STEAM_0:1:234") for humans.
	virtual const char* GetNetworkIDString() = 0;
	virtual int GetTeamIndex() = 0;
	virtual void ChangeTeam(int iTeamNum) = 0;
	virtual int GetFragCount() = 0;
	virtual int GetDeathCount() = 0;
	virtual bool IsConnected() = 0;
	virtual int GetArmorValue() = 0;
	virtual bool IsHLTV() = 0;
	virtual bool IsPlayer() = 0;
	virtual bool IsFakeClient() = 0;
	virtual bool IsDead() = 0;
	virtual bool IsInAVehicle() = 0;
	virtual bool IsObserver() = 0;
	// Position of the feet.
	virtual const Vector GetAbsOrigin() = 0;
	virtual const QAngle GetAbsAngles() = 0;
	// Collision box relative to the feet: 72 high standing, 36 crouched.
	virtual const Vector GetPlayerMins() = 0;
	virtual const Vector GetPlayerMaxs() = 0;
	// Class name of the weapon in hand, or null when no weapon is held.
	virtual const char* GetWeaponName() = 0;
	virtual const char* GetModelName() = 0;
	// The engine declares these "const int"; the qualifier means nothing for a value and only warns.
	virtual int GetHealth() = 0;
	virtual int GetMaxHealth() = 0;
	virtual CBotCmd GetLastUserCommand() = 0;
};

class IPlayerInfoManager
{
public:
	virtual ~IPlayerInfoManager() {}
	// The player information of a player's edict, or null for any other edict.
	virtual IPlayerInfo* GetPlayerInfo(edict_t* pEdict) = 0;
};

// Movement and state control of one bot.
class IBotController
{
public:
	virtual ~IBotController() {}
	virtual void SetAbsOrigin(Vector& vec) = 0;
	virtual void SetAbsAngles(QAngle& ang) = 0;
	virtual void SetLocalOrigin(const Vector& origin) = 0;
	virtual const Vector GetLocalOrigin() = 0;
	virtual void SetLocalAngles(const QAngle& angles) = 0;
	virtual const QAngle GetLocalAngles() = 0;
	virtual void RemoveAllItems(bool removeSuit) = 0;
	// Switches to the weapon of that class name if the bot owns it; otherwise nothing changes.
	virtual void SetActiveWeapon(const char* WeaponName) = 0;
	virtual bool IsEFlagSet(int nEFlagMask) = 0;
	// Queues the command; the game applies it in the next simulation step.
	virtual void RunPlayerMove(CBotCmd* ucmd) = 0;
};

class IBotManager
{
public:
	virtual ~IBotManager() {}
	// The controller of a bot's edict, or null when the edict is not a bot.
	virtual IBotController* GetBotController(edict_t* pEdict) = 0;
	// Adds a bot; ClientActive has run for it when this returns. Null when the server is full.
	virtual edict_t* CreateBot(const char* botname) = 0;
};

#define INTERFACEVERSION_PLAYERINFOMANAGER "PlayerInfoManager002"
#define INTERFACEVERSION_PLAYERBOTMANAGER "BotManager001"
