// Lifts: platforms that rise while a live player stands on them, wait at the top and come down again,
// carrying their riders; a player in the way takes the lift's damage and sends it back. Buttons that a
// touch presses and that move up ride the same way (Quake 3 maps make quick lifts of them), and so do doors
// that move up or down when fired (Quake 3 maps build lifts so: a trigger on the door's top fires it). A
// door that crushes keeps pushing into a player in its way. Doors that slide sideways move at their speed
// too, wait open and slide back, stopped by a player in their way.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/rules.h"

namespace sim
{

namespace
{

// Defaults of a platform's keys: travel is the brush's height less "lip" when "height" is not set.
const float kDefaultSpeed = 200.0f, kDefaultLip = 8.0f, kDefaultWait = 1.0f;
// A button's: slow, and all of it moves.
const float kDefaultButtonSpeed = 40.0f, kDefaultButtonLip = 0.0f;
const int kDefaultDamage = 2;
// Doors: faster, and open for two seconds by default; a "wait" of -1 keeps them open.
const float kDefaultDoorSpeed = 400.0f, kDefaultDoorWait = 2.0f;
// A player stands on a lift when on the ground with the feet this near its top.
const float kStandTolerance = 1.0f;
// A lift at the bottom starts for a rider whose box reaches this far in from its sides, as the Quake 3
// platform's trigger does (the middle line of a narrower one): stepping onto its edge does not start it.
const float kStartInset = 33.0f;
// Lift heights are kept on a grid of 1/32 unit, where sums of map coordinates and hull sizes are exact: a
// rider stands exactly on the top, neither in it nor above it.
const float kGrid = 32.0f;
// Bounds on key values, so that a broken map gives a lift that still moves sanely.
const float kMaxTravel = 65536.0f, kMaxSpeed = 10000.0f, kMaxWait = 3600.0f;

// The key's value as a number, or fDefault when it is missing or not a finite number in [fLow, fHigh].
float Number(const CBaseEntity& e, const char* szKey, float fDefault, float fLow, float fHigh)
{
	std::string s = e.KeyValue(szKey);
	if (s.empty())
		return fDefault;
	char* pEnd = nullptr;
	float f = std::strtof(s.c_str(), &pEnd);
	if (pEnd == s.c_str() || !std::isfinite(f) || f < fLow || f > fHigh)
		return fDefault;
	return f;
}

// The boxes overlap seen from above (touching sides do not).
bool OverlapFromAbove(const Vector& aMins, const Vector& aMaxs, const Vector& bMins, const Vector& bMaxs)
{
	return aMins.x < bMaxs.x && aMaxs.x > bMins.x && aMins.y < bMaxs.y && aMaxs.y > bMins.y;
}

// The lift's box drawn in by the start inset on its sides (to its middle line where it is narrower).
void StartArea(const Vector& vMins, const Vector& vMaxs, Vector& vAreaMins, Vector& vAreaMaxs)
{
	vAreaMins = vMins;
	vAreaMaxs = vMaxs;
	for (int k = 0; k < 2; ++k)
	{
		vAreaMins[k] = vMins[k] + kStartInset;
		vAreaMaxs[k] = vMaxs[k] - kStartInset;
		if (vAreaMins[k] >= vAreaMaxs[k])
		{
			vAreaMins[k] = (vMins[k] + vMaxs[k]) * 0.5f;
			vAreaMaxs[k] = vAreaMins[k] + 1.0f;
		}
	}
}

bool BoxesIntersect(const Vector& aMins, const Vector& aMaxs, const Vector& bMins, const Vector& bMaxs)
{
	return OverlapFromAbove(aMins, aMaxs, bMins, bMaxs) && aMins.z < bMaxs.z && aMaxs.z > bMins.z;
}

float OnGrid(float z) { return std::round(z * kGrid) / kGrid; }

// Which way a door's or button's "movedir" (pitch yaw roll) points: 1 straight up, -1 straight down, 0 otherwise.
int VerticalMoveDir(const CBaseEntity& e)
{
	float fPitch = 0.0f, fYaw = 0.0f, fRoll = 0.0f;
	if (std::sscanf(e.KeyValue("movedir").c_str(), "%f %f %f", &fPitch, &fYaw, &fRoll) < 1)
		return 0;
	return std::fabs(fPitch + 90.0f) < 0.5f ? 1 : (std::fabs(fPitch - 90.0f) < 0.5f ? -1 : 0);
}

// A button that a touch presses and that moves straight up.
bool IsTouchButtonMovingUp(const CBaseEntity& e)
{
	return (std::atoi(e.KeyValue("spawnflags").c_str()) & kButtonTouchActivates) && VerticalMoveDir(e) == 1;
}

// The "spawnflags" bits of a door that starts open, and of one that crushes whoever is in its way.
const int kStartOpen = 1, kCrusher = 4;

// "movedir" (pitch yaw roll) lies along the floor.
bool SlidesSideways(const CBaseEntity& e)
{
	float fPitch = 0.0f, fYaw = 0.0f, fRoll = 0.0f;
	return std::sscanf(e.KeyValue("movedir").c_str(), "%f %f %f", &fPitch, &fYaw, &fRoll) == 3 && std::isfinite(fYaw) &&
	       fPitch == 0.0f;
}

} // namespace

Vector CGameRules::DoorOpening(const CBaseEntity& door)
{
	Vector vSize = door.m_vMaxs - door.m_vMins;
	float fPitch = 0.0f, fYaw = 0.0f, fRoll = 0.0f;
	if (std::sscanf(door.KeyValue("movedir").c_str(), "%f %f %f", &fPitch, &fYaw, &fRoll) != 3 ||
	    !std::isfinite(fYaw) || fPitch != 0.0f)
		return Vector(0.0f, 0.0f, vSize.z - 4.0f);
	Vector vDir;
	AngleVectors(QAngle(0.0f, fYaw, 0.0f), &vDir);
	float fLip = Number(door, "lip", kDefaultLip, -kMaxTravel, kMaxTravel);
	float fTravel = std::fabs(vDir.x) * vSize.x + std::fabs(vDir.y) * vSize.y - fLip;
	// On the grid, so that opening and closing again bring it back exactly.
	Vector vOpen = vDir * std::max(0.0f, fTravel);
	return Vector(OnGrid(vOpen.x), OnGrid(vOpen.y), 0.0f);
}

bool CGameRules::AddLift(CBaseEntity& lift)
{
	CLift l;
	l.m_iEntity = lift.Index();
	l.m_bButton = lift.m_sClassName == "func_button";
	l.m_bDoor = lift.m_sClassName == "func_door";
	if (l.m_bButton && !IsTouchButtonMovingUp(lift))
		return false;
	int iDir = l.m_bDoor ? VerticalMoveDir(lift) : 0;
	if (l.m_bDoor && iDir == 0)
		return false;
	// A door that moves up is built at its bottom, one that moves down at its top, a button at its bottom
	// and a platform at its top. A door flagged to start open rests at the other end and opens back to where
	// it was built.
	bool bBuiltHigh = l.m_bDoor ? iDir < 0 : !l.m_bButton;
	int iFlags = l.m_bDoor ? (int)Number(lift, "spawnflags", 0.0f, 0.0f, 1e6f) : 0;
	l.m_bRestsHigh = l.m_bDoor && bBuiltHigh != ((iFlags & kStartOpen) != 0);
	l.m_bCrusher = (iFlags & kCrusher) != 0;
	Vector lo, hi;
	lift.AbsBounds(lo, hi);
	float fLip = Number(lift, "lip", l.m_bButton ? kDefaultButtonLip : kDefaultLip, -kMaxTravel, kMaxTravel);
	float fTravel = l.m_bButton || l.m_bDoor ? 0.0f : Number(lift, "height", 0.0f, 0.0f, kMaxTravel);
	if (fTravel <= 0.0f)
		fTravel = hi.z - lo.z - fLip;
	if (!(fTravel > 0.0f) || fTravel > kMaxTravel)
		fTravel = 0.0f;
	float fBuilt = OnGrid(lift.m_vOrigin.z);
	l.m_fHigh = bBuiltHigh ? fBuilt : OnGrid(fBuilt + fTravel);
	l.m_fLow = bBuiltHigh ? OnGrid(fBuilt - fTravel) : fBuilt;
	l.m_fSpeed = Number(lift, "speed",
	                    l.m_bButton ? kDefaultButtonSpeed : l.m_bDoor ? kDefaultDoorSpeed : kDefaultSpeed, 1.0f, kMaxSpeed);
	l.m_fWait = l.m_bDoor ? Number(lift, "wait", kDefaultDoorWait, -1.0f, kMaxWait)
	                      : Number(lift, "wait", kDefaultWait, 0.0f, kMaxWait);
	if (l.m_fWait < 0.0f)
		l.m_fWait = -1.0f;
	l.m_iDamage = (int)Number(lift, "dmg", (float)kDefaultDamage, 0.0f, 1e6f);
	l.m_eState = l.m_bRestsHigh ? CLift::EStateTop : CLift::EStateBottom;
	lift.m_vOrigin.z = l.m_bRestsHigh ? l.m_fHigh : l.m_fLow;
	m_aLifts.push_back(l);
	return true;
}

CLift* CGameRules::LiftOf(int iEntity)
{
	for (CLift& l : m_aLifts)
		if (l.m_iEntity == iEntity)
			return &l;
	return nullptr;
}

void CGameRules::MoveLifts(float dt)
{
	float now = m_fnTime();
	for (CLift& l : m_aLifts)
	{
		CBaseEntity* e = m_cEdicts.Entity(l.m_iEntity);
		if (!e || e->m_sClassName != (l.m_bButton ? "func_button" : l.m_bDoor ? "func_door" : "func_plat"))
			continue;
		Vector lo, hi;
		e->AbsBounds(lo, hi);
		Vector vStartMins, vStartMaxs;
		StartArea(lo, hi, vStartMins, vStartMaxs);
		// Who stands on it now (and far enough in to start it), and who is in its way.
		std::vector<CPlayer*> aRiders, aAbove;
		bool bStarted = false;
		const Vector vTouch(1, 1, 1);
		for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
		{
			CPlayer* p = PlayerAt(i);
			if (!p || !p->m_bActive || p->m_bDead)
				continue;
			Vector plo = p->m_vOrigin + p->Mins(), phi = p->m_vOrigin + p->Maxs();
			// A button goes for any touch, from above or from a side.
			if (l.m_bButton && BoxesIntersect(plo, phi, lo - vTouch, hi + vTouch))
				bStarted = true;
			if (!OverlapFromAbove(plo, phi, lo, hi))
				continue;
			if (p->m_bOnGround && std::fabs(plo.z - hi.z) <= kStandTolerance)
			{
				aRiders.push_back(p);
				bStarted = bStarted || (!l.m_bButton && OverlapFromAbove(plo, phi, vStartMins, vStartMaxs));
			}
			else if (plo.z > hi.z)
				aAbove.push_back(p);
		}
		bool bFired = l.m_bFired;
		l.m_bFired = false;
		// A door stands open for its wait (for ever at -1) whoever is on it; firing it again starts the wait
		// anew, and sends it back open while it closes.
		bool bOpenEnd = l.m_eState == (l.m_bRestsHigh ? CLift::EStateBottom : CLift::EStateTop);
		if (l.m_bDoor && bOpenEnd)
		{
			if (bFired)
				l.m_fReturnAt = now + l.m_fWait;
			else if (l.m_fWait >= 0.0f && now >= l.m_fReturnAt)
				l.m_eState = l.m_bRestsHigh ? CLift::EStateUp : CLift::EStateDown;
			continue;
		}
		if (l.m_bDoor)
		{
			// Fired, a closed door opens and a closing one turns back, moving this tick; unfired, a closed
			// one stays.
			if (bFired)
				l.m_eState = l.m_bRestsHigh ? CLift::EStateDown : CLift::EStateUp;
			else if (l.m_eState == CLift::EStateBottom || l.m_eState == CLift::EStateTop)
				continue;
		}
		switch (l.m_eState)
		{
		case CLift::EStateBottom:
			if (bStarted || bFired)
				l.m_eState = CLift::EStateUp;
			break;
		case CLift::EStateTop:
			if (!aRiders.empty() && !l.m_bButton)
				l.m_fReturnAt = now + l.m_fWait;
			else if (now >= l.m_fReturnAt)
				l.m_eState = CLift::EStateDown;
			break;
		case CLift::EStateUp:
		{
			float fStep = std::fmin(OnGrid(e->m_vOrigin.z + std::fmax(l.m_fSpeed * dt, 1.0f / kGrid)), l.m_fHigh) - e->m_vOrigin.z;
			float fNewTop = hi.z + fStep;
			// Riders, and players in the air whose feet the top now passes, go up with it.
			std::vector<CPlayer*> aLifted = aRiders;
			for (CPlayer* p : aAbove)
				if (p->m_vOrigin.z < fNewTop)
					aLifted.push_back(p);
			CPlayer* pBlocker = nullptr;
			for (CPlayer* p : aLifted)
				if (!m_cMovement.Fits(*p, Vector(p->m_vOrigin.x, p->m_vOrigin.y, fNewTop), p->m_bDucked))
					pBlocker = p;
			if (pBlocker)
			{
				if (!l.m_bCrusher)
					l.m_eState = CLift::EStateDown;
				if (l.m_iDamage > 0)
					Damage(*pBlocker, l.m_iDamage, nullptr, "world");
				break;
			}
			e->m_vOrigin.z += fStep;
			for (CPlayer* p : aLifted)
			{
				p->m_vOrigin.z = fNewTop;
				p->m_bOnGround = true;
				if (p->m_vVelocity.z < 0)
					p->m_vVelocity.z = 0;
			}
			if (e->m_vOrigin.z >= l.m_fHigh)
			{
				l.m_eState = CLift::EStateTop;
				l.m_fReturnAt = now + l.m_fWait;
				if (l.m_bButton && !l.m_bRestsHigh)
					UseTargets(e->KeyValue("target"));
			}
			break;
		}
		case CLift::EStateDown:
		{
			float fStep = e->m_vOrigin.z - std::fmax(OnGrid(e->m_vOrigin.z - std::fmax(l.m_fSpeed * dt, 1.0f / kGrid)), l.m_fLow);
			Vector vDown(0, 0, fStep);
			// A player under it stops it and sends it back up.
			std::vector<CPlayer*> aUnder;
			for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
			{
				CPlayer* p = PlayerAt(i);
				if (p && p->m_bActive && !p->m_bDead &&
				    BoxesIntersect(p->m_vOrigin + p->Mins(), p->m_vOrigin + p->Maxs(), lo - vDown, hi - vDown))
					aUnder.push_back(p);
			}
			if (!aUnder.empty())
			{
				if (!l.m_bCrusher)
					l.m_eState = CLift::EStateUp;
				for (CPlayer* p : aUnder)
					if (l.m_iDamage > 0)
						Damage(*p, l.m_iDamage, nullptr, "world");
				break;
			}
			e->m_vOrigin.z -= fStep;
			// Riders come down with it, save one that something else holds up (half on the floor beside).
			for (CPlayer* p : aRiders)
				if (m_cMovement.Fits(*p, Vector(p->m_vOrigin.x, p->m_vOrigin.y, hi.z - fStep), p->m_bDucked))
					p->m_vOrigin.z = hi.z - fStep;
			if (e->m_vOrigin.z <= l.m_fLow)
			{
				l.m_eState = CLift::EStateBottom;
				l.m_fReturnAt = now + l.m_fWait;
				if (l.m_bButton && l.m_bRestsHigh)
					UseTargets(e->KeyValue("target"));
			}
			break;
		}
		}
	}
}

bool CGameRules::AddSlidingDoor(CBaseEntity& door)
{
	if (door.m_sClassName != "func_door" || !SlidesSideways(door))
		return false;
	CSlidingDoor d;
	d.m_iEntity = door.Index();
	const Vector vBuilt = door.m_vOrigin, vOpen = vBuilt + DoorOpening(door);
	int iFlags = (int)Number(door, "spawnflags", 0.0f, 0.0f, 1e6f);
	bool bStartOpen = (iFlags & kStartOpen) != 0;
	d.m_vRest = bStartOpen ? vOpen : vBuilt;
	d.m_vThere = bStartOpen ? vBuilt : vOpen;
	d.m_bCrusher = (iFlags & kCrusher) != 0;
	d.m_fSpeed = Number(door, "speed", kDefaultDoorSpeed, 1.0f, kMaxSpeed);
	d.m_fWait = Number(door, "wait", kDefaultDoorWait, -1.0f, kMaxWait);
	if (d.m_fWait < 0.0f)
		d.m_fWait = -1.0f;
	d.m_iDamage = (int)Number(door, "dmg", (float)kDefaultDamage, 0.0f, 1e6f);
	door.m_vOrigin = d.m_vRest;
	m_aSlidingDoors.push_back(d);
	return true;
}

CSlidingDoor* CGameRules::SlidingDoorOf(int iEntity)
{
	for (CSlidingDoor& d : m_aSlidingDoors)
		if (d.m_iEntity == iEntity)
			return &d;
	return nullptr;
}

void CGameRules::MoveSlidingDoors(float dt)
{
	float now = m_fnTime();
	for (CSlidingDoor& d : m_aSlidingDoors)
	{
		CBaseEntity* e = m_cEdicts.Entity(d.m_iEntity);
		bool bFired = d.m_bFired;
		d.m_bFired = false;
		if (!e || e->m_sClassName != "func_door")
			continue;
		if (bFired)
		{
			if (d.m_eState == CSlidingDoor::EStateRest || d.m_eState == CSlidingDoor::EStateBack)
				d.m_eState = CSlidingDoor::EStateAway;
			else if (d.m_eState == CSlidingDoor::EStateThere)
				d.m_fReturnAt = now + d.m_fWait;
		}
		if (d.m_eState == CSlidingDoor::EStateThere && d.m_fWait >= 0.0f && now >= d.m_fReturnAt)
			d.m_eState = CSlidingDoor::EStateBack;
		if (d.m_eState == CSlidingDoor::EStateRest || d.m_eState == CSlidingDoor::EStateThere)
			continue;
		float fLength = d.m_vRest.DistTo(d.m_vThere);
		float fStep = fLength > 0.0f ? d.m_fSpeed * dt / fLength : 1.0f;
		bool bAway = d.m_eState == CSlidingDoor::EStateAway;
		float fDone = std::fmin(1.0f, std::fmax(0.0f, d.m_fDone + (bAway ? fStep : -fStep)));
		Vector vOrigin = fDone >= 1.0f   ? d.m_vThere
		                 : fDone <= 0.0f ? d.m_vRest
		                                 : d.m_vRest + (d.m_vThere - d.m_vRest) * fDone;
		// A live player in the box it would take stops it; not one it stands in already (it moves on out of
		// him rather than hold him there).
		Vector vMins = vOrigin + e->m_vMins, vMaxs = vOrigin + e->m_vMaxs;
		Vector vNowMins, vNowMaxs;
		e->AbsBounds(vNowMins, vNowMaxs);
		CPlayer* pBlocker = nullptr;
		for (int i = 1; i <= m_cEdicts.MaxClients() && !pBlocker; ++i)
		{
			CPlayer* p = PlayerAt(i);
			if (!p || !p->m_bActive || p->m_bDead)
				continue;
			Vector plo = p->m_vOrigin + p->Mins(), phi = p->m_vOrigin + p->Maxs();
			if (BoxesOverlap(plo, phi, vMins, vMaxs) && !BoxesOverlap(plo, phi, vNowMins, vNowMaxs))
				pBlocker = p;
		}
		if (pBlocker)
		{
			if (d.m_iDamage > 0)
				Damage(*pBlocker, d.m_iDamage, nullptr, "world");
			if (!d.m_bCrusher)
				d.m_eState = bAway ? CSlidingDoor::EStateBack : CSlidingDoor::EStateAway;
			continue;
		}
		e->m_vOrigin = vOrigin;
		d.m_fDone = fDone;
		if (bAway && fDone >= 1.0f)
		{
			d.m_eState = CSlidingDoor::EStateThere;
			d.m_fReturnAt = now + d.m_fWait;
		}
		else if (!bAway && fDone <= 0.0f)
			d.m_eState = CSlidingDoor::EStateRest;
	}
}

} // namespace sim
