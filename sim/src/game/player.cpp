/*
 * Holds a player's state changes that must happen together, and the two adapters through which
 * that state is read and driven. Both adapters keep a reference to their CPlayer, so they act on
 * live state, not a snapshot. A bot's command is only stored here; CMovement::Run later turns it
 * into motion and calls back into SetDucked.
 */
#include "game/player.h"

namespace sim
{

CPlayer::CPlayer(const std::string& sName, const std::string& sNetworkId, int iUserId, bool bBot)
    : CBaseEntity("player"), m_cInfo(*this), m_cController(*this), m_sName(sName), m_sNetworkId(sNetworkId),
      m_iUserId(iUserId), m_bBot(bBot)
{
	m_vMins = Mins();
	m_vMaxs = Maxs();
	m_iContents = CONTENTS_MONSTER;
	m_iHealth = 100;
	m_sModel = "models/combine_soldier.mdl";
}

// The flag is set first because Maxs() reads it to pick the height, 36 or 72. The origin stays
// put, so callers that pull up the legs in the air shift it themselves. The eye jumps to its end
// height, replacing any blend from SetDuckEye.
void CPlayer::SetDucked(bool bDucked)
{
	m_bDucked = bDucked;
	m_fEyeHeight = bDucked ? CHull::fDuckEye : CHull::fEye;
	m_vMins = Mins();
	m_vMaxs = Maxs();
}

void CPlayer::LeaveLadder()
{
	m_fWaterJump = 0.0f;
	// Tested before the flag is cleared below; a dead player's contents are left alone.
	if (m_bForcedMove && !m_bDead)
		m_iContents = CONTENTS_MONSTER;
	m_bForcedMove = false;
	m_iLadder = m_iForceLadder = -1;
	m_bOnLadder = false;
}

float CPlayer::DistToBox(const Vector& vPoint) const
{
	Vector lo = m_vOrigin + Mins(), hi = m_vOrigin + Maxs(), d;
	// Per-axis gap, 0 between the faces: standing at the origin, point (19, 0, 76) gives (3, 0,
	// 4), so the distance is 5.
	for (int i = 0; i < 3; ++i)
		d[i] = vPoint[i] < lo[i] ? lo[i] - vPoint[i] : vPoint[i] > hi[i] ? vPoint[i] - hi[i] : 0.0f;
	return d.Length();
}

const char* CPlayerInfo::GetName() { return m_cPlayer.m_sName.c_str(); }
int CPlayerInfo::GetUserID() { return m_cPlayer.m_iUserId; }
const char* CPlayerInfo::GetNetworkIDString() { return m_cPlayer.m_sNetworkId.c_str(); }
int CPlayerInfo::GetTeamIndex() { return m_cPlayer.m_iTeam; }
void CPlayerInfo::ChangeTeam(int iTeamNum) { m_cPlayer.m_iTeam = iTeamNum; }
int CPlayerInfo::GetFragCount() { return m_cPlayer.m_iFrags; }
int CPlayerInfo::GetDeathCount() { return m_cPlayer.m_iDeaths; }
bool CPlayerInfo::IsConnected() { return m_cPlayer.m_bConnected; }
int CPlayerInfo::GetArmorValue() { return m_cPlayer.m_iArmor; }
bool CPlayerInfo::IsFakeClient() { return m_cPlayer.m_bBot; }
bool CPlayerInfo::IsDead() { return m_cPlayer.m_bDead; }
bool CPlayerInfo::IsObserver() { return m_cPlayer.m_iTeam == 1; }
const Vector CPlayerInfo::GetAbsOrigin() { return m_cPlayer.m_vOrigin; }
const QAngle CPlayerInfo::GetAbsAngles() { return m_cPlayer.m_aAngles; }
const Vector CPlayerInfo::GetPlayerMins() { return m_cPlayer.Mins(); }
const Vector CPlayerInfo::GetPlayerMaxs() { return m_cPlayer.Maxs(); }
const char* CPlayerInfo::GetWeaponName()
{
	// The pointer is into the player's own string, so it goes stale when the weapon changes.
	return m_cPlayer.m_sActiveWeapon.empty() ? nullptr : m_cPlayer.m_sActiveWeapon.c_str();
}
const char* CPlayerInfo::GetModelName() { return m_cPlayer.m_sModel.c_str(); }
int CPlayerInfo::GetHealth() { return m_cPlayer.m_iHealth; }
int CPlayerInfo::GetMaxHealth() { return m_cPlayer.m_iMaxHealth; }
CBotCmd CPlayerInfo::GetLastUserCommand() { return m_cPlayer.m_cCmd; }

void CBotControl::SetAbsOrigin(Vector& vec)
{
	// Otherwise a forced move in progress would carry on from the old place.
	m_cPlayer.LeaveLadder();
	m_cPlayer.m_vOrigin = vec;
	m_cPlayer.m_vVelocity.Init();
}
void CBotControl::SetAbsAngles(QAngle& ang) { m_cPlayer.m_aAngles = ang; }
void CBotControl::SetLocalOrigin(const Vector& origin)
{
	m_cPlayer.LeaveLadder();
	m_cPlayer.m_vOrigin = origin;
	m_cPlayer.m_vVelocity.Init();
}
const Vector CBotControl::GetLocalOrigin() { return m_cPlayer.m_vOrigin; }
void CBotControl::SetLocalAngles(const QAngle& angles) { m_cPlayer.m_aAngles = angles; }
const QAngle CBotControl::GetLocalAngles() { return m_cPlayer.m_aAngles; }
void CBotControl::RemoveAllItems(bool)
{
	m_cPlayer.m_aWeapons.clear();
	m_cPlayer.m_sActiveWeapon.clear();
}
void CBotControl::SetActiveWeapon(const char* WeaponName)
{
	// A null or unowned name keeps the current weapon.
	if (WeaponName && m_cPlayer.Owns(WeaponName))
		m_cPlayer.m_sActiveWeapon = WeaponName;
}
void CBotControl::RunPlayerMove(CBotCmd* ucmd)
{
	if (!ucmd)
		return;
	// Copied, so a second call before the next run replaces the first.
	m_cPlayer.m_cCmd = *ucmd;
	m_cPlayer.m_bHasCmd = true;
	m_cPlayer.m_bCmdThisTick = true;
}

} // namespace sim
