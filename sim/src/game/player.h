// A connected player (human or bot): the entity, its player information and its bot controller.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "entities/entity.h"

namespace sim
{

class CPlayer;

class CPlayerInfo : public IPlayerInfo
{
public:
	explicit CPlayerInfo(CPlayer& player) : m_cPlayer(player) {}
	const char* GetName() override;
	int GetUserID() override;
	const char* GetNetworkIDString() override;
	int GetTeamIndex() override;
	void ChangeTeam(int iTeamNum) override;
	int GetFragCount() override;
	int GetDeathCount() override;
	bool IsConnected() override;
	int GetArmorValue() override;
	bool IsHLTV() override { return false; }
	bool IsPlayer() override { return true; }
	bool IsFakeClient() override;
	bool IsDead() override;
	bool IsInAVehicle() override { return false; }
	bool IsObserver() override;
	const Vector GetAbsOrigin() override;
	const QAngle GetAbsAngles() override;
	const Vector GetPlayerMins() override;
	const Vector GetPlayerMaxs() override;
	const char* GetWeaponName() override;
	const char* GetModelName() override;
	int GetHealth() override;
	int GetMaxHealth() override;
	CBotCmd GetLastUserCommand() override;

private:
	CPlayer& m_cPlayer;
};

class CBotControl : public IBotController
{
public:
	explicit CBotControl(CPlayer& player) : m_cPlayer(player) {}
	void SetAbsOrigin(Vector& vec) override;
	void SetAbsAngles(QAngle& ang) override;
	void SetLocalOrigin(const Vector& origin) override;
	const Vector GetLocalOrigin() override;
	void SetLocalAngles(const QAngle& angles) override;
	const QAngle GetLocalAngles() override;
	void RemoveAllItems(bool removeSuit) override;
	void SetActiveWeapon(const char* WeaponName) override;
	bool IsEFlagSet(int) override { return false; }
	void RunPlayerMove(CBotCmd* ucmd) override;

private:
	CPlayer& m_cPlayer;
};

// Ammunition and clip of one owned weapon.
struct COwnedWeapon
{
	int m_iClip = 0;
	int m_iReserve = 0;
};

// Player hull sizes and eye heights.
struct CHull
{
	static constexpr float fHalfWidth = 16.0f;
	static constexpr float fHeight = 72.0f;
	static constexpr float fDuckHeight = 36.0f;
	static constexpr float fEye = 64.0f;
	static constexpr float fDuckEye = 28.0f;
};

class CPlayer : public CBaseEntity
{
public:
	CPlayer(const std::string& sName, const std::string& sNetworkId, int iUserId, bool bBot);

	bool IsPlayer() const override { return true; }
	Vector Mins() const { return Vector(-CHull::fHalfWidth, -CHull::fHalfWidth, 0); }
	Vector Maxs() const
	{
		return Vector(CHull::fHalfWidth, CHull::fHalfWidth, m_bDucked ? CHull::fDuckHeight : CHull::fHeight);
	}
	Vector Eye() const { return m_vOrigin + Vector(0, 0, m_fEyeHeight); }
	void SetDucked(bool bDucked);
	// Off any ladder, out of any forced move and water jump (teleported, spawned, dead).
	void LeaveLadder();
	// Distance from the point to the player's box (0 inside it).
	float DistToBox(const Vector& vPoint) const;
	bool Owns(const std::string& sWeapon) const { return m_aWeapons.count(sWeapon) != 0; }

	CPlayerInfo m_cInfo;
	CBotControl m_cController;

	std::string m_sName;
	std::string m_sNetworkId;
	int m_iUserId;
	bool m_bBot;
	bool m_bConnected = true;
	bool m_bActive = false; // ClientActive done
	int m_iTeam = 0;
	int m_iFrags = 0;
	int m_iDeaths = 0;
	int m_iArmor = 0;
	int m_iMaxHealth = 100;
	bool m_bDead = false;
	float m_fRespawnAt = -1.0f;

	// Movement state.
	Vector m_vVelocity;
	bool m_bOnGround = false;
	bool m_bDucked = false;      // the small hull
	bool m_bDucking = false;     // between standing and ducked, either way
	float m_fDuckTime = 0.0f;    // seconds into the current duck or unduck
	float m_fEyeHeight = CHull::fEye; // above the feet; between the two heights while ducking
	bool m_bSprinting = false;
	float m_fSuitPower = 100.0f;
	float m_fSuitIdle = 0.0f;    // seconds since the sprint last stopped
	bool m_bInWater = false;      // the waist is in water
	float m_fWaterJump = 0.0f;    // seconds left of a jump out of the water
	Vector m_vWaterJumpVelocity;  // its horizontal push
	bool m_bOnLadder = false;    // climbing, or being moved onto a ladder
	int m_iLadder = -1;          // the ladder climbed (or mounted by the forced move), -1 none
	// A forced move (onto a ladder or off it to a dismount spot): straight from start to goal.
	bool m_bForcedMove = false;
	Vector m_vForceStart;
	Vector m_vForceGoal;
	float m_fForceElapsed = 0.0f;
	float m_fForceDuration = 0.0f;
	int m_iForceLadder = -1;     // climbed at the end of the move, -1: walking again
	int m_iOldButtons = 0;
	CBotCmd m_cCmd;           // last command received (a human's is applied every tick)
	bool m_bHasCmd = false;   // a command was received
	bool m_bCmdThisTick = false; // a bot's command came in this tick (a bot without one stands still)
	float m_fFallSpeed = 0.0f;

	// Scripted walking of humans: target point, active flag.
	bool m_bWalking = false;
	Vector m_vWalkTarget;

	// Weapons by class name, the one in hand ("" none), next shot time.
	std::map<std::string, COwnedWeapon> m_aWeapons;
	std::string m_sActiveWeapon;
	float m_fNextAttack = 0.0f;

	std::string m_sClientOutput;      // ClientPrintf text and replies
	std::vector<Vector> m_aTrail;     // positions sampled for the picture
	std::vector<float> m_aTrailTimes; // engine time of each trail position
	std::map<std::string, std::string> m_aConVars; // SetFakeClientConVarValue
};

} // namespace sim
