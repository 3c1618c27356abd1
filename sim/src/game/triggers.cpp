// Map volumes acting on the players inside them: teleporters, jump pads, hurt volumes, triggers that use
// what they name, buttons pressed by touching them, and doors that open for a player coming near (those no
// button names).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/rules.h"

namespace sim
{

namespace
{

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

// A door with no name opens for whoever comes this near its box.
const float kDoorReach = 48.0f;
// Quake 3 hurt volumes strike ten times a second (once a second when "spawnflags" has 16); Source ones
// deal their "damage" per second in two halves.
const float kQuakeHurtPeriod = 0.1f, kQuakeSlowHurtPeriod = 1.0f, kSourceHurtPeriod = 0.5f;
const float kSlimePeriod = 1.0f;
// A trigger fires again this long after it fired, unless its "wait" says otherwise (-1: once only).
const float kDefaultTriggerWait = 0.5f;
const int kSlimeDamage = 10;

bool ParseVector(const std::string& s, Vector& v)
{
	float a, b, c;
	if (std::sscanf(s.c_str(), "%f %f %f", &a, &b, &c) != 3 || !std::isfinite(a) || !std::isfinite(b) ||
	    !std::isfinite(c))
		return false;
	v.Init(a, b, c);
	return true;
}

} // namespace

CBaseEntity* CGameRules::Target(const std::string& sName)
{
	if (sName.empty())
		return nullptr;
	int n = m_cEdicts.Count();
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (e && e->KeyValue("targetname") == sName)
			return e;
	}
	return nullptr;
}

void CGameRules::Use(CBaseEntity& e)
{
	if (CLift* l = LiftOf(e.Index()))
		l->m_bFired = true;
	else if (CSlidingDoor* d = SlidingDoorOf(e.Index()))
		d->m_bFired = true;
	else if (StartsWith(e.m_sClassName, "func_door"))
		e.m_fRespawnAt = m_fnTime() + std::max(1.0f, (float)std::atof(e.KeyValue("wait").c_str()));
}

void CGameRules::Press(CBaseEntity& e, int i)
{
	if (CLift* l = LiftOf(i))
	{
		if (l->m_eState == (l->m_bRestsHigh ? CLift::EStateTop : CLift::EStateBottom))
			l->m_bFired = true;
		return;
	}
	float now = m_fnTime();
	float& fNext = m_aNextFiring.emplace(i, 0.0f).first->second;
	if (now < fNext)
		return;
	float fWait = (float)std::atof(e.KeyValue("wait").c_str());
	fNext = now + (std::isfinite(fWait) && fWait > 0.0f ? std::min(fWait, 3600.0f) : 1.0f);
	UseTargets(e.KeyValue("target"));
}

void CGameRules::UseTargets(const std::string& sName)
{
	if (sName.empty())
		return;
	int n = m_cEdicts.Count();
	for (int i = m_cEdicts.MaxClients() + 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (e && e->KeyValue("targetname") == sName)
			Use(*e);
	}
}

void CGameRules::Triggers(CPlayer& p)
{
	float now = m_fnTime();
	// Slime and lava are water that hurts whoever is in it up to the waist.
	if (m_cTrace.WorldContents(p.m_vOrigin + Vector(0, 0, p.m_bDucked ? 18.0f : 36.0f)) & CONTENTS_SLIME)
	{
		float& fNext = m_aNextHurt[{0, p.Index()}];
		if (now >= fNext)
		{
			fNext = now + kSlimePeriod;
			Damage(p, kSlimeDamage, nullptr, "world");
			if (p.m_bDead)
				return;
		}
	}
	Vector lo = p.m_vOrigin + p.Mins(), hi = p.m_vOrigin + p.Maxs();
	int n = m_cEdicts.Count();
	for (int i = m_cEdicts.MaxClients() + 1; i < n && !p.m_bDead; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (!e || e->IsHidden())
			continue;
		const std::string& c = e->m_sClassName;
		bool bDoor = StartsWith(c, "func_door");
		bool bButton = StartsWith(c, "func_button");
		if (!bDoor && !bButton && !StartsWith(c, "trigger_"))
			continue;
		Vector elo, ehi;
		e->AbsBounds(elo, ehi);
		if (bButton)
		{
			// Touching counts, standing on it too.
			const Vector vTouch(1, 1, 1);
			if ((std::atoi(e->KeyValue("spawnflags").c_str()) & kButtonTouchActivates) &&
			    BoxesOverlap(lo, hi, elo - vTouch, ehi + vTouch))
				Press(*e, i);
			continue;
		}
		if (bDoor)
		{
			Vector r(kDoorReach, kDoorReach, kDoorReach);
			if (e->KeyValue("targetname").empty() && BoxesOverlap(lo, hi, elo - r, ehi + r))
				Use(*e);
			continue;
		}
		// Touching counts: a jump pad's volume often ends at the surface the player stands on. A trigger
		// acts on a player whose box meets its brushes, not merely their bounds.
		const Vector vTouch(1, 1, 1);
		if (!e->Overlaps(lo - vTouch, hi + vTouch))
			continue;
		if (c == "trigger_teleport")
		{
			CBaseEntity* d = Target(e->KeyValue("target"));
			if (!d)
				continue;
			p.m_vOrigin = d->m_vOrigin;
			p.m_aAngles = QAngle(0, d->m_aAngles.y, 0);
			p.m_cCmd.viewangles = p.m_aAngles;
			p.m_vVelocity.Init();
			p.m_bOnGround = false;
			return; // the player is elsewhere now
		}
		if (c == "trigger_push")
		{
			CBaseEntity* d = Target(e->KeyValue("target"));
			if (d)
			{
				// A throw whose top is the target: up for as long as it takes to fall from there.
				float fHeight = d->m_vOrigin.z - p.m_vOrigin.z;
				if (fHeight <= 0)
					continue;
				float fTime = std::sqrt(2.0f * fHeight / CMoveFigures::fGravity);
				Vector vFlat = d->m_vOrigin - p.m_vOrigin;
				vFlat.z = 0;
				p.m_vVelocity = vFlat * (1.0f / fTime);
				p.m_vVelocity.z = fTime * CMoveFigures::fGravity;
			}
			else
			{
				Vector vDir;
				QAngle a;
				if (!ParseVector(e->KeyValue("pushdir"), vDir))
					continue;
				a.Init(vDir.x, vDir.y, vDir.z);
				AngleVectors(a, &vDir);
				float fSpeed = (float)std::atof(e->KeyValue("speed").c_str());
				if (!(fSpeed > 0) || fSpeed > 10000.0f)
					continue;
				p.m_vVelocity = vDir * fSpeed;
			}
			p.m_bOnGround = false;
			continue;
		}
		if (c == "trigger_multiple")
		{
			float& fNext = m_aNextFiring.emplace(i, 0.0f).first->second;
			if (now < fNext)
				continue;
			float fWait = kDefaultTriggerWait;
			std::string sWait = e->KeyValue("wait");
			char* pEnd = nullptr;
			float f = std::strtof(sWait.c_str(), &pEnd);
			if (pEnd != sWait.c_str() && std::isfinite(f))
				fWait = f;
			fNext = fWait < 0.0f ? INFINITY : now + std::min(fWait, 3600.0f);
			UseTargets(e->KeyValue("target"));
			continue;
		}
		if (c == "trigger_hurt")
		{
			bool bQuake = !e->KeyValue("dmg").empty() || e->KeyValue("damage").empty();
			float fAmount = (float)std::atof((bQuake ? e->KeyValue("dmg") : e->KeyValue("damage")).c_str());
			if (bQuake && e->KeyValue("dmg").empty())
				fAmount = 5.0f;
			float fPeriod = bQuake ? ((std::atoi(e->KeyValue("spawnflags").c_str()) & 16) ? kQuakeSlowHurtPeriod
			                                                                             : kQuakeHurtPeriod)
			                       : kSourceHurtPeriod;
			if (!bQuake)
				fAmount *= kSourceHurtPeriod;
			float& fNext = m_aNextHurt[{i, p.Index()}];
			if (now < fNext || !(fAmount >= 1.0f))
				continue;
			fNext = now + fPeriod;
			Damage(p, (int)std::min(fAmount, 1e6f), nullptr, "trigger_hurt");
		}
	}
}

} // namespace sim
