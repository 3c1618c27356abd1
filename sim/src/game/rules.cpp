#include "game/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "stats/match_stats.h"
#include "world/geometry.h"

namespace sim
{

namespace
{
const CWeaponFigures g_aWeapons[] = {
    {"weapon_crowbar", 25, 1, 0.4f, -1, 0, 75.0f, nullptr, nullptr, 0, 0},
    {"weapon_stunstick", 40, 1, 0.8f, -1, 0, 75.0f, nullptr, nullptr, 0, 0},
    {"weapon_physcannon", 0, 0, 0.5f, -1, 0, 0.0f, nullptr, nullptr, 0, 0},
    {"weapon_pistol", 8, 1, 0.1f, 18, 150, 4096.0f, "item_ammo_pistol", "item_ammo_pistol_large", 20, 100},
    {"weapon_357", 75, 1, 0.75f, 6, 12, 4096.0f, "item_ammo_357", "item_ammo_357_large", 6, 20},
    {"weapon_smg1", 5, 1, 0.075f, 45, 225, 4096.0f, "item_ammo_smg1", "item_ammo_smg1_large", 45, 225},
    {"weapon_ar2", 11, 1, 0.1f, 30, 60, 4096.0f, "item_ammo_ar2", "item_ammo_ar2_large", 20, 60},
    {"weapon_shotgun", 9, 7, 0.7f, 6, 30, 2048.0f, "item_box_buckshot", nullptr, 20, 0},
    {"weapon_crossbow", 100, 1, 1.5f, 1, 10, 8192.0f, "item_ammo_crossbow", nullptr, 6, 0},
    {"weapon_rpg", 150, 1, 2.0f, -1, 3, 8192.0f, "item_rpg_round", nullptr, 1, 0},
    {"weapon_frag", 150, 1, 1.0f, -1, 5, 512.0f, nullptr, nullptr, 0, 0},
    {"weapon_slam", 150, 1, 1.0f, -1, 5, 256.0f, nullptr, nullptr, 0, 0},
};

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

class CSkip : public CTraceFilter
{
public:
	explicit CSkip(IHandleEntity* p) : m_pSkip(p) {}
	bool ShouldHitEntity(IHandleEntity* e, int) override { return e != m_pSkip; }
	IHandleEntity* m_pSkip;
};
} // namespace

CGameRules::CGameRules(CMap& map, CEdicts& edicts, CEngineTrace& trace, CGameEventManager& events,
                       std::function<float()> fnTime, unsigned iSeed, const ConVar* pFallDamage)
    : m_cMovement(trace), m_cMap(map), m_cEdicts(edicts), m_cTrace(trace), m_cEvents(events),
      m_fnTime(std::move(fnTime)), m_cRandom(iSeed), m_pFallDamage(pFallDamage)
{
}

int CGameRules::FallDamage(float fLanding) const
{
	if (fLanding <= CRulesFigures::fSafeFallSpeed)
		return 0;
	if (m_pFallDamage && (int)m_pFallDamage->GetFloat() == 1)
		return (int)((fLanding - CRulesFigures::fSafeFallSpeed) * 100.0f /
		             (CRulesFigures::fFatalFallSpeed - CRulesFigures::fSafeFallSpeed));
	return CRulesFigures::iFixedFallDamage;
}

const CWeaponFigures* CGameRules::Weapon(const std::string& sClass)
{
	for (const CWeaponFigures& w : g_aWeapons)
		if (sClass == w.m_szClass)
			return &w;
	return nullptr;
}

float CGameRules::DefaultRespawn(const std::string& sClass)
{
	if (StartsWith(sClass, "weapon_"))
		return CRulesFigures::fWeaponRespawn;
	if (StartsWith(sClass, "item_"))
		return CRulesFigures::fItemRespawn;
	return -1.0f;
}

int CGameRules::DefaultContents(const std::string& sClass)
{
	if (StartsWith(sClass, "func_door") || StartsWith(sClass, "func_button") || sClass == "func_plat" ||
	    StartsWith(sClass, "prop_") ||
	    StartsWith(sClass, "func_breakable") || StartsWith(sClass, "func_physbox"))
		return CONTENTS_SOLID;
	if (StartsWith(sClass, "item_") || StartsWith(sClass, "weapon_"))
		return CONTENTS_DEBRIS;
	return 0;
}

CPlayer* CGameRules::PlayerAt(int i)
{
	if (i < 1 || i > m_cEdicts.MaxClients())
		return nullptr;
	return static_cast<CPlayer*>(m_cEdicts.Entity(i));
}

void CGameRules::Raise(const char* szName, const std::vector<std::pair<const char*, std::string>>& aKeys)
{
	IGameEvent* e = m_cEvents.CreateEvent(szName);
	if (!e)
		return;
	for (const auto& kv : aKeys)
		e->SetString(kv.first, kv.second.c_str());
	m_cEvents.FireEvent(e);
}

void CGameRules::GiveWeapon(CPlayer& p, const std::string& sClass, bool bFull)
{
	const CWeaponFigures* w = Weapon(sClass);
	COwnedWeapon& o = p.m_aWeapons[sClass];
	if (!w)
		return;
	if (w->m_iClip > 0)
	{
		o.m_iClip = w->m_iClip;
		o.m_iReserve = std::min(w->m_iMaxReserve, bFull ? w->m_iClip : o.m_iReserve + w->m_iClip);
	}
	else if (w->m_iMaxReserve > 0)
		o.m_iReserve = std::min(w->m_iMaxReserve, o.m_iReserve + 1);
}

int CGameRules::NextSpawnPoint(int iSpot) const
{
	int n = (int)m_cMap.m_aSpawns.size();
	for (int i = iSpot + 1; i < n; ++i)
		if (m_cMap.m_aSpawns[i].m_sClassName == "info_player_deathmatch")
			return i;
	return -1;
}

bool CGameRules::IsSpawnPointFree(const CSpawnPoint& sp, const CPlayer& p)
{
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* o = PlayerAt(i);
		if (o && o != &p && o->m_bActive && !o->m_bDead && o->DistToBox(sp.m_vOrigin) <= CSpawnFigures::fFreeRadius)
			return false;
	}
	return true;
}

const CSpawnPoint* CGameRules::ChooseSpawnPoint(CPlayer& p)
{
	// The spots form a ring with one empty place after the last: the search starts a random 1 to 5
	// places after the spot used last and takes the first free one round the ring.
	int iSpot = m_iLastSpawn;
	for (int i = 1 + (int)(m_cRandom() % CSpawnFigures::iMaxSkip); i > 0; --i)
		iSpot = NextSpawnPoint(iSpot);
	if (iSpot < 0)
		iSpot = NextSpawnPoint(iSpot);
	if (iSpot < 0)
	{
		// No deathmatch spot at all: the first spot of any kind.
		m_iLastSpawn = -1;
		return m_cMap.m_aSpawns.empty() ? nullptr : &m_cMap.m_aSpawns[0];
	}
	int iFirst = iSpot;
	do
	{
		if (iSpot >= 0 && IsSpawnPointFree(m_cMap.m_aSpawns[iSpot], p) && !(m_cMap.m_aSpawns[iSpot].m_vOrigin == Vector(0, 0, 0)))
		{
			m_iLastSpawn = iSpot;
			return &m_cMap.m_aSpawns[iSpot];
		}
		iSpot = NextSpawnPoint(iSpot);
	} while (iSpot != iFirst);
	// Every spot is taken: whoever stands on the first one tried dies so that the player can spawn there.
	const CSpawnPoint& sp = m_cMap.m_aSpawns[iSpot];
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* o = PlayerAt(i);
		if (o && o != &p && o->m_bActive && !o->m_bDead && o->DistToBox(sp.m_vOrigin) <= CSpawnFigures::fFragRadius)
			Damage(*o, CSpawnFigures::iFragDamage, nullptr, "world");
	}
	m_iLastSpawn = iSpot;
	return &sp;
}

void CGameRules::Spawn(CPlayer& p)
{
	p.LeaveLadder();
	p.SetDucked(false);
	p.m_bDucking = false;
	if (const CSpawnPoint* sp = ChooseSpawnPoint(p))
	{
		p.m_vOrigin = sp->m_vOrigin;
		p.m_aAngles = sp->m_aAngles;
	}
	p.m_cCmd.viewangles = p.m_aAngles;
	p.m_vVelocity.Init();
	p.m_bDead = false;
	p.m_fRespawnAt = -1.0f;
	p.m_iHealth = 100;
	p.m_iArmor = 0;
	p.m_iContents = CONTENTS_MONSTER;
	p.SetEffects(0);
	p.m_fSuitPower = CSuitFigures::fMaxPower;
	p.m_bSprinting = false;
	p.m_fSuitIdle = 0.0f;
	m_cMovement.DropToFloor(p);
	// The game announces the spawn to the server's listeners at once, before the player gets its
	// weapons; what was raised before reaches them first.
	Raise("player_spawn", {{"userid", std::to_string(p.m_iUserId)}});
	m_cEvents.Deliver();
	// A fresh player as in the game: the Combine's melee weapon is the stunstick, everyone else's the
	// crowbar; the pistol comes with 150 rounds besides its clip, the SMG with 45, and one frag grenade.
	p.m_aWeapons.clear();
	const char* szMelee = p.m_iTeam == iTeamCombine ? "weapon_stunstick" : "weapon_crowbar";
	for (const char* w : {szMelee, "weapon_physcannon", "weapon_pistol", "weapon_smg1", "weapon_frag"})
		GiveWeapon(p, w, true);
	p.m_aWeapons["weapon_pistol"].m_iReserve = 150;
	p.m_aWeapons["weapon_smg1"].m_iReserve = 45;
	auto cv = p.m_aConVars.find("cl_defaultweapon");
	p.m_sActiveWeapon = (cv != p.m_aConVars.end() && p.Owns(cv->second)) ? cv->second : "weapon_smg1";
	p.m_fNextAttack = m_fnTime();
}

void CGameRules::Damage(CPlayer& victim, int iAmount, CPlayer* pAttacker, const std::string& sWeapon, bool bArmour)
{
	if (victim.m_bDead || iAmount <= 0)
		return;
	// Armour takes 80% of the damage, one point of armour per point absorbed.
	int iToArmor = bArmour ? std::min(victim.m_iArmor, iAmount - (int)std::floor(iAmount * 0.2f)) : 0;
	int iToHealth = iAmount - iToArmor;
	victim.m_iArmor -= iToArmor;
	victim.m_iHealth = std::max(0, victim.m_iHealth - iToHealth);
	int iAttacker = pAttacker ? pAttacker->m_iUserId : 0;
	Raise("player_hurt", {{"userid", std::to_string(victim.m_iUserId)},
	                      {"attacker", std::to_string(iAttacker)},
	                      {"health", std::to_string(victim.m_iHealth)},
	                      {"armor", std::to_string(victim.m_iArmor)},
	                      {"weapon", sWeapon},
	                      {"dmg_health", std::to_string(iToHealth)},
	                      {"dmg_armor", std::to_string(iToArmor)},
	                      {"hitgroup", "0"}});
	if (victim.m_iHealth <= 0)
		Kill(victim, pAttacker, sWeapon);
}

void CGameRules::Kill(CPlayer& victim, CPlayer* pAttacker, const std::string& sWeapon)
{
	if (victim.m_bDead)
		return;
	victim.m_iHealth = 0;
	victim.LeaveLadder();
	victim.m_bDead = true;
	victim.m_iDeaths++;
	victim.m_iContents = 0;
	victim.m_vVelocity.Init();
	victim.m_fRespawnAt = m_fnTime();
	victim.m_aWeapons.clear();
	victim.m_sActiveWeapon.clear();
	if (CMatchStats* pStats = CMatchStats::Active())
		pStats->Kill(victim, pAttacker, sWeapon);
	if (pAttacker && pAttacker != &victim)
		pAttacker->m_iFrags++;
	else
		victim.m_iFrags--;
	const bool bByOther = pAttacker && pAttacker != &victim;
	m_aKills.push_back({m_fnTime(), victim.m_sName, bByOther ? pAttacker->m_sName : std::string(),
	                    sWeapon.empty() ? std::string("world") : sWeapon, victim.m_vOrigin,
	                    bByOther ? pAttacker->m_vOrigin : victim.m_vOrigin});
	Raise("player_death", {{"userid", std::to_string(victim.m_iUserId)},
	                       {"attacker", std::to_string(pAttacker ? pAttacker->m_iUserId : 0)},
	                       {"weapon", sWeapon.empty() ? std::string("world") : sWeapon}});
}

void CGameRules::ChangeTeam(CPlayer& p, int iTeam, bool bDisconnect)
{
	int iOld = p.m_iTeam;
	p.m_iTeam = iTeam;
	Raise("player_team", {{"userid", std::to_string(p.m_iUserId)},
	                      {"team", std::to_string(iTeam)},
	                      {"oldteam", std::to_string(iOld)},
	                      {"disconnect", bDisconnect ? "1" : "0"}});
}

void CGameRules::Say(CPlayer& p, const std::string& sText, bool bTeamOnly)
{
	Raise("player_say", {{"userid", std::to_string(p.m_iUserId)}, {"text", sText}, {"teamonly", bTeamOnly ? "1" : "0"}});
}

bool CGameRules::TryPickup(CPlayer& p, CBaseEntity& e)
{
	const std::string& c = e.m_sClassName;
	if (c == "item_healthkit" || c == "item_healthvial")
	{
		if (p.m_iHealth >= p.m_iMaxHealth)
			return false;
		p.m_iHealth = std::min(p.m_iMaxHealth, p.m_iHealth + (c == "item_healthkit" ? 25 : 10));
		return true;
	}
	if (c == "item_battery")
	{
		if (p.m_iArmor >= 100)
			return false;
		p.m_iArmor = std::min(100, p.m_iArmor + 15);
		return true;
	}
	if (StartsWith(c, "weapon_"))
	{
		const CWeaponFigures* w = Weapon(c);
		if (!w)
			return false;
		if (!p.Owns(c))
		{
			GiveWeapon(p, c, true);
			return true;
		}
		COwnedWeapon& o = p.m_aWeapons[c];
		if (o.m_iReserve >= w->m_iMaxReserve)
			return false;
		GiveWeapon(p, c, false);
		return true;
	}
	for (const CWeaponFigures& w : g_aWeapons)
	{
		bool bSmall = w.m_szAmmoItem && c == w.m_szAmmoItem;
		bool bLarge = w.m_szAmmoItemLarge && c == w.m_szAmmoItemLarge;
		if (!bSmall && !bLarge)
			continue;
		COwnedWeapon& o = p.m_aWeapons.count(w.m_szClass) ? p.m_aWeapons[w.m_szClass] : p.m_aWeapons[w.m_szClass];
		// Ammo for a weapon not owned is kept for when it is picked up (the entry is created here).
		if (!p.Owns(w.m_szClass))
			return false;
		if (o.m_iReserve >= w.m_iMaxReserve)
			return false;
		o.m_iReserve = std::min(w.m_iMaxReserve, o.m_iReserve + (bLarge ? w.m_iAmmoGiveLarge : w.m_iAmmoGive));
		return true;
	}
	return false;
}

void CGameRules::Pickups(CPlayer& p)
{
	Vector lo = p.m_vOrigin + p.Mins(), hi = p.m_vOrigin + p.Maxs();
	int n = m_cEdicts.Count();
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (!e || e->IsHidden() || (e->Effects() & EF_BONEMERGE) || e->m_iOwner)
			continue;
		if (!StartsWith(e->m_sClassName, "item_") && !StartsWith(e->m_sClassName, "weapon_"))
			continue;
		Vector elo, ehi;
		e->AbsBounds(elo, ehi);
		if (elo == ehi)
		{
			elo -= Vector(8, 8, 0);
			ehi += Vector(8, 8, 16);
		}
		if (!BoxesOverlap(lo, hi, elo - Vector(1, 1, 1), ehi + Vector(1, 1, 1)))
			continue;
		if (!TryPickup(p, *e))
			continue;
		float fDelay = e->m_fRespawnTime >= 0 ? e->m_fRespawnTime
		               : StartsWith(e->m_sClassName, "weapon_") ? m_fWeaponRespawn
		                                                        : m_fItemRespawn;
		if (StartsWith(e->m_sClassName, "weapon_"))
		{
			RespawnWeapon(*e, fDelay);
			continue;
		}
		e->SetEffects(e->Effects() | EF_NODRAW);
		e->m_fRespawnAt = m_fnTime() + fDelay;
	}
}

void CGameRules::RespawnWeapon(CBaseEntity& weapon, float fDelay)
{
	// The game leaves the picked weapon to its new owner and creates a new one at the respawn spot,
	// hidden until it materialises. A carried weapon has no entity here, so the picked one is freed, after
	// the new one was made. Map weapons never move here: the respawn spot is where it lay.
	auto e = std::make_unique<CBaseEntity>(weapon.m_sClassName);
	e->m_vOrigin = weapon.m_vOrigin;
	e->m_aAngles = weapon.m_aAngles;
	e->m_vMins = weapon.m_vMins;
	e->m_vMaxs = weapon.m_vMaxs;
	e->m_sModel = weapon.m_sModel;
	e->m_iModelIndex = weapon.m_iModelIndex;
	e->m_iContents = weapon.m_iContents;
	e->m_iHealth = weapon.m_iHealth;
	e->m_fRespawnTime = weapon.m_fRespawnTime;
	for (const auto& kv : weapon.KeyValues())
		e->SetKeyValue(kv.first, kv.second);
	e->SetEffects(EF_NODRAW);
	e->m_fRespawnAt = m_fnTime() + fDelay;
	float fRespawnAt = e->m_fRespawnAt;
	if (m_cEdicts.Add(std::move(e)) < 0)
	{
		// No room for another entity: the picked one comes back itself.
		weapon.SetEffects(weapon.Effects() | EF_NODRAW);
		weapon.m_fRespawnAt = fRespawnAt;
		return;
	}
	m_cEdicts.Remove(weapon.Index());
}

bool CGameRules::Reload(CPlayer& p)
{
	float now = m_fnTime();
	if (p.m_sActiveWeapon.empty() || now < p.m_fNextAttack)
		return false;
	const CWeaponFigures* w = Weapon(p.m_sActiveWeapon);
	if (!w || w->m_iClip <= 0)
		return false;
	COwnedWeapon& o = p.m_aWeapons[p.m_sActiveWeapon];
	int n = std::min(w->m_iClip - o.m_iClip, o.m_iReserve);
	if (n <= 0)
		return false;
	o.m_iClip += n;
	o.m_iReserve -= n;
	p.m_fNextAttack = now + fReloadTime;
	if (CMatchStats* pStats = CMatchStats::Active())
		pStats->Reloaded(p, p.m_fNextAttack);
	return true;
}

void CGameRules::Fire(CPlayer& p)
{
	float now = m_fnTime();
	if (p.m_sActiveWeapon.empty() || now < p.m_fNextAttack)
		return;
	const CWeaponFigures* w = Weapon(p.m_sActiveWeapon);
	if (!w || w->m_iPellets == 0)
		return;
	COwnedWeapon& o = p.m_aWeapons[p.m_sActiveWeapon];
	if (w->m_iClip > 0)
	{
		if (o.m_iClip <= 0)
		{
			Reload(p); // firing an empty clip reloads it
			return;
		}
		o.m_iClip--;
	}
	else if (w->m_iMaxReserve > 0)
	{
		if (o.m_iReserve <= 0)
			return;
		o.m_iReserve--;
	}
	// Held fire keeps the weapon's rate exactly: the next shot is due one delay after the last one was,
	// not after the tick that fired it.
	bool bHeld = now - p.m_fNextAttack < m_fTickInterval;
	p.m_fNextAttack = (bHeld ? p.m_fNextAttack : now) + w->m_fDelay;
	Vector fwd;
	AngleVectors(p.m_aAngles, &fwd);
	Vector start = p.Eye(), end = start + fwd * w->m_fRange;
	Ray_t ray;
	ray.Init(start, end);
	CSkip filter(p.GetEntityHandle());
	trace_t tr;
	m_cTrace.TraceRay(ray, MASK_SHOT, &filter, &tr);
	CPlayer* pHit = nullptr;
	if (tr.m_pEnt && tr.m_pEnt != m_cEdicts.Entity(0))
	{
		int idx = tr.m_pEnt->Index();
		if (idx >= 1 && idx <= m_cEdicts.MaxClients())
			pHit = static_cast<CPlayer*>(tr.m_pEnt);
		else if (CBaseEntity* e = m_cEdicts.Entity(idx))
			ShootButton(*e, idx, w->m_iDamage * w->m_iPellets);
	}
	if (CMatchStats* pStats = CMatchStats::Active())
		pStats->Shot(p, pHit, now);
	if (pHit)
		Damage(*pHit, w->m_iDamage * w->m_iPellets, &p, p.m_sActiveWeapon);
}

void CGameRules::ShootButton(CBaseEntity& e, int i, int iDamage)
{
	if (!StartsWith(e.m_sClassName, "func_button"))
		return;
	int iHealth = std::atoi(e.KeyValue("health").c_str());
	if (iHealth <= 0)
		return;
	// Shot down to no health it goes, as a touch presses another, and has its health back.
	int& iTaken = m_aButtonDamage[i];
	iTaken += iDamage;
	if (iTaken < iHealth)
		return;
	iTaken = 0;
	Press(e, i);
}

void CGameRules::TickPlayer(CPlayer& p, float dt)
{
	float now = m_fnTime();
	// A bot moves only by the command its controller got this tick, as in the engine: without one it
	// keeps its view and stands still.
	if (p.m_bBot)
	{
		if (!p.m_bCmdThisTick)
		{
			p.m_cCmd.forwardmove = p.m_cCmd.sidemove = p.m_cCmd.upmove = 0.0f;
			p.m_cCmd.buttons = 0;
			p.m_cCmd.impulse = 0;
		}
		p.m_bCmdThisTick = false;
	}
	if (p.m_bDead)
	{
		int pressed = p.m_cCmd.buttons & ~p.m_iOldButtons;
		p.m_iOldButtons = p.m_cCmd.buttons;
		if ((pressed && now - p.m_fRespawnAt >= m_fRespawnDelay) || now - p.m_fRespawnAt >= m_fForceRespawn)
			Spawn(p);
		return;
	}
	// Scripted walking: head for the target at running speed.
	if (p.m_bWalking)
	{
		Vector d = p.m_vWalkTarget - p.m_vOrigin;
		d.z = 0;
		if (d.Length() < 8.0f)
		{
			p.m_bWalking = false;
			p.m_cCmd.forwardmove = 0;
		}
		else
		{
			QAngle a;
			VectorAngles(d, a);
			p.m_cCmd.viewangles.y = a.y;
			// Slower near the target, so that friction brings the walker to a stop on it.
			p.m_cCmd.forwardmove = std::min(CMoveFigures::fRunSpeed, d.Length() * CMoveFigures::fFriction);
			p.m_cCmd.sidemove = 0;
		}
	}
	float fLanding = m_cMovement.Run(p, dt);
	// Armour does not soften a landing.
	if (int iFall = FallDamage(fLanding))
		Damage(p, iFall, nullptr, "world", false);
	if (p.m_bDead)
		return;
	if (p.m_cCmd.buttons & IN_ATTACK)
		Fire(p);
	else if (p.m_cCmd.buttons & IN_RELOAD)
		Reload(p);
	Pickups(p);
	Triggers(p);
	if (p.m_aTrail.empty() || p.m_aTrail.back().DistTo(p.m_vOrigin) >= 16.0f)
	{
		p.m_aTrail.push_back(p.m_vOrigin);
		p.m_aTrailTimes.push_back(m_fnTime());
	}
	// Falling out of the world kills.
	if (p.m_vOrigin.z < -16384.0f)
		Kill(p, nullptr, "world");
}

void CGameRules::TickEntities()
{
	float now = m_fnTime();
	int n = m_cEdicts.Count();
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (!e)
			continue;
		if (e->IsHidden() && e->m_fRespawnAt >= 0 && now >= e->m_fRespawnAt)
		{
			e->SetEffects(e->Effects() & ~EF_NODRAW);
			e->m_fRespawnAt = -1.0f;
		}
	}
	// Doors: open while a live player is near or a button targeting them was used, for "wait" seconds.
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (!e || !StartsWith(e->m_sClassName, "func_button"))
			continue;
		Vector c = (e->m_vOrigin + (e->m_vMins + e->m_vMaxs) * 0.5f);
		for (int pi = 1; pi <= m_cEdicts.MaxClients(); ++pi)
		{
			CPlayer* p = PlayerAt(pi);
			if (!p || p->m_bDead || !(p->m_cCmd.buttons & IN_USE) || p->Eye().DistTo(c) > 96.0f)
				continue;
			UseTargets(e->KeyValue("target"));
		}
	}
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* d = m_cEdicts.Entity(i);
		if (!d || !StartsWith(d->m_sClassName, "func_door") || LiftOf(i) || SlidingDoorOf(i))
			continue;
		bool bOpen = d->m_fRespawnAt >= now;
		bool bIsOpen = d->KeyValue("sim_open") == "1";
		if (bOpen != bIsOpen)
		{
			Vector vOpen = DoorOpening(*d);
			d->m_vOrigin += bOpen ? vOpen : -vOpen;
			d->SetKeyValue("sim_open", bOpen ? "1" : "0");
		}
	}
	MoveLifts(m_fTickInterval);
	MoveSlidingDoors(m_fTickInterval);
}

void CGameRules::Tick(float dt)
{
	m_fTickInterval = dt;
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* p = PlayerAt(i);
		if (p && p->m_bActive)
			TickPlayer(*p, dt);
	}
	TickEntities();
}

} // namespace sim
