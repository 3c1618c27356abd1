/*
 * Turns a map's ladder entities and ladder boxes into climbing axes with dismount spots, and moves
 * players on them. BuildLadders tests lines and floor spots with hull traces, so the movement
 * object must be able to trace the map by then. In play, LadderMove finds a ladder in reach and
 * mounts it, or climbs the current one and decides whether to stay, step off or let go. Mounts and
 * dismounts are timed glides that StartForcedMove sets up and ContinueForcedMove finishes. The
 * player's m_iLadder, an index into m_aLadders or -1, ties these steps together.
 */
#include "game/ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entities/edicts.h"
#include "game/movement.h"
#include "world/map.h"

namespace sim
{

namespace
{
const int iMaxSamples = 256; // heights tried up a ladder, however tall its box or axis

// Lets a trace hit everything but one entity, whatever the contents mask. Built with null it
// leaves no entity out.
class CSkipOne : public CTraceFilter
{
public:
	explicit CSkipOne(IHandleEntity* p) : m_pSkip(p) {}
	bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return pEntity != m_pSkip; }
	IHandleEntity* m_pSkip;
};

// The height is overwritten, not added to, so looking down never pushes the player downwards. The
// steeper the view, the weaker the sideways push.
Vector PushOff(const Vector& vForward)
{
	Vector v = vForward * CLadderFigures::fUseDismountSpeed;
	v.z = 50.0f;
	return v;
}

// Needs three finite numbers; the finite test is there because %f also reads "nan" and "inf". On
// failure v may already be partly overwritten.
bool ParseVector(const std::string& s, Vector& v)
{
	return std::sscanf(s.c_str(), "%f %f %f", &v.x, &v.y, &v.z) == 3 && std::isfinite(v.x) && std::isfinite(v.y) &&
	       std::isfinite(v.z);
}

// The axis of a ladder box: up its middle, or the nearest line beside it where a standing player fits
// all the way up (a box drawn against a wall).
bool BoxAxis(const CWorldBox& box, CMovement& movement, Vector& vBottom, Vector& vTop)
{
	Vector c = (box.m_vMins + box.m_vMaxs) * 0.5f;
	float zb = box.m_vMins.z, zt = box.m_vMaxs.z;
	// Sampled every step, or at iMaxSamples heights on a very tall box.
	int iSamples = (int)std::min((double)iMaxSamples, std::ceil((double)(zt - zb) / CMoveFigures::fStepSize));
	// Tests the hull from the bottom up and then at the exact top, which the loop stops short of.
	// A box of no height has no samples, so the top alone decides and the division never runs.
	auto FitsUp = [&](float x, float y) {
		for (int i = 0; i < iSamples; ++i)
			if (!movement.HullFits(Vector(x, y, zb + (zt - zb) * i / iSamples)))
				return false;
		return movement.HullFits(Vector(x, y, zt));
	};
	const float aDirs[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
	// Distance is the outer loop, so the first line that fits is also the nearest to the middle.
	for (int d = 0; d <= 48; ++d)
		for (const auto& dir : aDirs)
		{
			// Pairs distance 0 with the middle alone and the other distances with the four sides:
			// 1 + 48 * 4 = 193 lines at most.
			if ((d == 0) != (dir[0] == 0 && dir[1] == 0))
				continue;
			float x = c.x + dir[0] * d, y = c.y + dir[1] * d;
			if (FitsUp(x, y))
			{
				vBottom = Vector(x, y, zb);
				vTop = Vector(x, y, zt);
				return true;
			}
		}
	return false;
}

// Floor spots beside an end of a ladder box: the nearest one in each of eight directions where a player
// stands within a step above or a little below the end.
void BoxDismounts(const Vector& vEnd, CMovement& movement, std::vector<Vector>& aOut)
{
	for (int i = 0; i < 8; ++i)
	{
		float a = i * 3.14159265f / 4.0f;
		Vector dir(std::cos(a), std::sin(a), 0);
		// Tries 24, 32, 40, 48, 56 and 64 units out. The break below keeps one spot per direction,
		// so a blocked or floorless distance just moves on to the next.
		for (float d = 24.0f; d <= 64.0f; d += 8.0f)
		{
			Vector q = vEnd + dir * d;
			Vector vFloor;
			if (!movement.FloorBelow(q + Vector(0, 0, CMoveFigures::fStepSize), 64.0f, vFloor))
				continue;
			if (vFloor.z > vEnd.z + CMoveFigures::fStepSize || vFloor.z < vEnd.z - 40.0f)
				continue;
			aOut.push_back(vFloor);
			break;
		}
	}
}
} // namespace

// The parameter is the projection onto the line divided by its squared length. For A at height 0,
// B at 100 and a point at 130 it is 1.3: clamped, the result is B; unclamped, the point at 130.
// When A and B coincide the parameter is 0 and the result is A.
Vector ClosestOnSegment(const Vector& vPoint, const Vector& vA, const Vector& vB, float* pT, bool bClamp)
{
	Vector d = vB - vA;
	float l2 = d.LengthSqr();
	float t = l2 > 0 ? (vPoint - vA).Dot(d) / l2 : 0.0f;
	if (bClamp)
		t = std::min(1.0f, std::max(0.0f, t));
	if (pT)
		*pT = t;
	return vA + d * t;
}

// Entity ladders come first in the result, then box ladders in map order. A rejected ladder takes
// no place in the list, only a line in aProblems.
std::vector<CLadder> BuildLadders(const CMap& map, CEdicts& edicts, CMovement& movement,
                                  std::vector<std::string>& aProblems)
{
	std::vector<CLadder> aLadders;
	std::vector<Vector> aDismountSpots;
	for (int i = edicts.MaxClients() + 1; i < edicts.Count(); ++i)
		if (CBaseEntity* e = edicts.Entity(i))
			if (e->m_sClassName == "info_ladder_dismount")
				aDismountSpots.push_back(e->m_vOrigin);
	for (int i = edicts.MaxClients() + 1; i < edicts.Count(); ++i)
	{
		CBaseEntity* e = edicts.Entity(i);
		CLadder l;
		if (!e || e->m_sClassName != "func_useableladder")
			continue;
		if (!ParseVector(e->KeyValue("point0"), l.m_vTop) || !ParseVector(e->KeyValue("point1"), l.m_vBottom))
		{
			aProblems.push_back("func_useableladder " + std::to_string(i) +
			                    ": \"point0\" and \"point1\" must be three numbers each; not a ladder.");
			continue;
		}
		l.m_vTop += e->m_vOrigin;
		l.m_vBottom += e->m_vOrigin;
		// LadderMove takes bottom to top as the way up, so the ends are put in height order
		// whichever way the entity names them.
		if (l.m_vBottom.z > l.m_vTop.z)
			std::swap(l.m_vBottom, l.m_vTop);
		// Dismount spots near the top, and near the axis from the bottom up.
		Vector vUp = l.m_vTop - l.m_vBottom;
		float fLength = vUp.Length();
		std::vector<Vector> aProbes = {l.m_vTop, l.m_vBottom};
		// Spreads probes evenly between the ends, so a spot beside the middle of a long ladder is
		// found too. A length of 2.5 recheck distances gives 2 probes, at 1/3 and 2/3 of the way
		// up.
		int iProbes = (int)std::min((double)iMaxSamples, std::floor((double)fLength / CLadderFigures::fDismountRecheck));
		for (int k = 1; k <= iProbes; ++k)
			aProbes.push_back(l.m_vBottom + vUp * ((float)k / (iProbes + 1)));
		for (const Vector& spot : aDismountSpots)
			for (const Vector& probe : aProbes)
				if (spot.DistTo(probe) <= CLadderFigures::fDismountRadius)
				{
					l.m_aDismounts.push_back(spot);
					// One probe in reach is enough; going on would list the same spot again. The
					// same spot may still serve several ladders.
					break;
				}
		aLadders.push_back(l);
	}
	int iBox = 0;
	for (const CWorldBox& box : map.m_aBoxes)
	{
		CLadder l;
		if (!(box.m_iContents & CONTENTS_LADDER))
			continue;
		if (!BoxAxis(box, movement, l.m_vBottom, l.m_vTop))
		{
			aProblems.push_back("ladders " + std::to_string(iBox++) +
			                    ": no line in or beside the box where a player fits all the way up; not a ladder.");
			continue;
		}
		// Counted for rejected boxes as well, so the number in a problem line is the box's place
		// among the ladder boxes alone.
		++iBox;
		BoxDismounts(l.m_vBottom, movement, l.m_aDismounts);
		BoxDismounts(l.m_vTop, movement, l.m_aDismounts);
		aLadders.push_back(l);
	}
	return aLadders;
}

//------------------------------------------------------------------------------------------------------
// Ladder movement
//------------------------------------------------------------------------------------------------------
bool CMovement::HullFits(const Vector& vOrigin, bool bDucked)
{
	// A trace that goes nowhere: startsolid then tells whether the hull overlaps anything solid at
	// that place.
	Ray_t ray;
	ray.Init(vOrigin, vOrigin, Vector(-CHull::fHalfWidth, -CHull::fHalfWidth, 0),
	         Vector(CHull::fHalfWidth, CHull::fHalfWidth, bDucked ? CHull::fDuckHeight : CHull::fHeight));
	CSkipOne filter(nullptr);
	trace_t tr;
	m_cTrace.TraceRay(ray, MASK_PLAYERSOLID, &filter, &tr);
	return !tr.startsolid;
}

// Sweeps a standing hull down by fDepth and gives the feet position where it lands. Fails when the
// hull starts in something solid, meets nothing, or lands on a slope steeper than about 45 degrees
// (normal z below 0.7); vFloor is then left alone.
bool CMovement::FloorBelow(const Vector& vFrom, float fDepth, Vector& vFloor)
{
	Ray_t ray;
	ray.Init(vFrom, vFrom - Vector(0, 0, fDepth), Vector(-CHull::fHalfWidth, -CHull::fHalfWidth, 0),
	         Vector(CHull::fHalfWidth, CHull::fHalfWidth, CHull::fHeight));
	CSkipOne filter(nullptr);
	trace_t tr;
	m_cTrace.TraceRay(ray, MASK_PLAYERSOLID, &filter, &tr);
	if (tr.startsolid || tr.fraction >= 1.0f || tr.plane.normal.z < 0.7f)
		return false;
	vFloor = tr.endpos;
	return true;
}

// Gives the index of the nearest ladder with a clear line to its axis, or -1. Distances are
// compared squared and run from the feet to the closest point between the ends. vOnAxis is written
// only when a ladder is found.
int CMovement::FindLadder(CPlayer& player, float fMaxDist, Vector& vOnAxis)
{
	int iBest = -1;
	float fBest = fMaxDist * fMaxDist;
	for (size_t i = 0; i < m_aLadders.size(); ++i)
	{
		const CLadder& l = m_aLadders[i];
		Vector c = ClosestOnSegment(player.m_vOrigin, l.m_vBottom, l.m_vTop);
		float d = (c - player.m_vOrigin).LengthSqr();
		if (d > fBest)
			continue;
		// Nothing solid between the player (feet or waist) and the axis.
		bool bClear = false;
		for (float fUp : {0.0f, CHull::fHeight * 0.5f})
		{
			Ray_t ray;
			ray.Init(player.m_vOrigin + Vector(0, 0, fUp), c);
			// The ray starts inside the player's own box, so without skipping him it would start
			// solid each time.
			CSkipOne filter(player.GetEntityHandle());
			trace_t tr;
			m_cTrace.TraceRay(ray, MASK_PLAYERSOLID, &filter, &tr);
			bClear = bClear || (!tr.startsolid && tr.fraction >= 1.0f);
		}
		if (!bClear)
			continue;
		fBest = d;
		iBest = (int)i;
		vOnAxis = c;
	}
	return iBest;
}

// Begins a straight glide to vGoal, ending on ladder iMountLadder, or on none at -1. When the
// player fits neither at the goal nor one unit above it, this returns false and leaves his state
// as it was.
bool CMovement::StartForcedMove(CPlayer& player, const Vector& vGoal, float fSpeed, int iMountLadder)
{
	if (!Fits(player, vGoal, player.m_bDucked) && !Fits(player, vGoal + Vector(0, 0, 1), player.m_bDucked))
		return false;
	player.m_bForcedMove = true;
	player.m_vForceStart = player.m_vOrigin;
	player.m_vForceGoal = vGoal;
	player.m_fForceElapsed = 0.0f;
	// 64 units at speed 200 take 0.32 seconds. The lower bound keeps ContinueForcedMove from
	// dividing by zero when the player is already at the goal.
	player.m_fForceDuration = std::max(0.001f, (vGoal - player.m_vOrigin).Length() / fSpeed);
	player.m_iForceLadder = iMountLadder;
	player.m_iLadder = iMountLadder;
	player.m_vVelocity.Init();
	player.m_bOnGround = false;
	player.m_iContents = 0; // passes through others meanwhile
	return true;
}

// Places the player by the share of time passed between the two fixed ends, so uneven ticks add no
// drift, and without traces on the way. With a duration of 0.32 and ticks of 0.1 the shares are
// about 0.31, 0.63 and 0.94; the fourth tick reaches the goal and ends the move.
void CMovement::ContinueForcedMove(CPlayer& player, float dt)
{
	player.m_fForceElapsed += dt;
	float f = std::min(1.0f, player.m_fForceElapsed / player.m_fForceDuration);
	player.m_vOrigin = player.m_vForceStart + (player.m_vForceGoal - player.m_vForceStart) * f;
	if (player.m_fForceElapsed <= player.m_fForceDuration)
		return;
	player.m_bForcedMove = false;
	player.m_iContents = CONTENTS_MONSTER;
	player.m_vVelocity.Init();
	player.m_iLadder = player.m_iForceLadder;
	// StartForcedMove cleared the ground flag, so a player who ends off a ladder needs it worked
	// out again.
	if (player.m_iLadder < 0)
		CheckGround(player);
}

// Needs a valid m_iLadder, which LadderMove checks first. Returns true once a glide to a spot has
// begun.
bool CMovement::LeaveLadderViaDismount(CPlayer& player, const Vector& vForward, float fSpeed, bool bUseAlternate)
{
	// The spot within reach most in the view; with use also the nearest one behind or aside.
	const CLadder& l = m_aLadders[player.m_iLadder];
	float fBestDot = -2.0f, fAlternate = 1e9f;
	Vector vBest, vAlternate;
	bool bFound = false, bFoundAlternate = false;
	for (const Vector& spot : l.m_aDismounts)
	{
		if (spot.DistTo(player.m_vOrigin) > CLadderFigures::fDismountRadius)
			continue;
		Vector org = spot + Vector(0, 0, 1);
		if (!Fits(player, org, player.m_bDucked))
			continue;
		Vector vTo = org - player.Eye();
		vTo.z = 0;
		float d = vTo.Length();
		if (d > 0)
			vTo *= 1.0f / d;
		// Only the direction to the spot is flattened; the view keeps its pitch. Looking more than
		// 60 degrees up or down therefore puts no spot at 0.5 or above, and only the alternate can
		// be chosen.
		float fDot = vTo.Dot(vForward);
		if (fDot < 0.5f)
		{
			if (bUseAlternate && d < fAlternate)
			{
				vAlternate = org;
				fAlternate = d;
				bFoundAlternate = true;
			}
			continue;
		}
		if (fDot > fBestDot)
		{
			vBest = org;
			fBestDot = fDot;
			bFound = true;
		}
	}
	if (bFound)
		return StartForcedMove(player, vBest, fSpeed, -1);
	// The alternate counts only when no spot lies ahead, and at most 60 units away measured flat.
	if (bFoundAlternate && fAlternate <= 60.0f)
		return StartForcedMove(player, vAlternate, fSpeed, -1);
	return false;
}

void CMovement::LetGoOfLadder(CPlayer& player, const Vector& vVelocity)
{
	player.m_iLadder = -1;
	player.m_vVelocity = vVelocity;
}

// Returns true when this call dealt with the move: mounting, climbing, or leaving by use or at an
// end. Returns false when no ladder was mounted, or when the player jumped off or was too far from
// the axis.
bool CMovement::LadderMove(CPlayer& player, int iButtons, float fMax, float dt)
{
	const CBotCmd& cmd = player.m_cCmd;
	// Only the tick in which use goes down counts, not holding it.
	bool bPressedUse = (iButtons & IN_USE) && !(player.m_iOldButtons & IN_USE);
	Vector vForward, vRight;
	AngleVectors(QAngle(cmd.viewangles.x, cmd.viewangles.y, 0), &vForward, &vRight, nullptr);
	if (player.m_iLadder < 0 || player.m_iLadder >= (int)m_aLadders.size())
	{
		player.m_iLadder = -1;
		Vector vOnAxis;
		int iLadder = FindLadder(player, CLadderFigures::fUseDistance, vOnAxis);
		if (iLadder < 0)
			return false;
		const CLadder& l = m_aLadders[iLadder];
		Vector vAxis = (l.m_vTop - l.m_vBottom).Normalized();
		Vector vFlatFwd(vForward.x, vForward.y, 0);
		vFlatFwd.NormalizeInPlace();
		if (!bPressedUse)
		{
			// Walking into a ladder along its axis or towards it mounts it too.
			if (!player.m_bOnGround || cmd.forwardmove > 0.0f)
			{
				Vector vTo = vOnAxis - player.m_vOrigin;
				float fDist = vTo.Length();
				Vector vFlatTo(vTo.x, vTo.y, 0);
				vFlatTo.NormalizeInPlace();
				float fFacing = vFlatFwd.Dot(vFlatTo);
				// Rounding can carry the dot product of two unit vectors just past 1, where acos
				// gives no number, hence the clamp.
				float fAngle = std::acos(std::min(1.0f, std::max(-1.0f, fFacing))) * 180.0f / 3.14159265f;
				bool bAlongAxis = std::fabs(vAxis.Dot(vForward)) > CLadderFigures::fAlongAxisDot;
				bool bStrafing = std::fabs(cmd.sidemove) >= 1.0f;
				// Strafing rules out mounting unless the view runs along the axis. Within 4 units
				// the angle no longer matters, as the direction to so near a point swings widely.
				// A distance of exactly 0 is left out.
				if (cmd.forwardmove > 0.0f && ((fFacing > 0 && !bStrafing) || bAlongAxis) &&
				    (fAngle < CLadderFigures::fAutoMountAngle || (fDist != 0 && fDist < 4.0f)) && fDist != 0 &&
				    fDist < CLadderFigures::fAutoMountDistance)
					return StartForcedMove(player, vOnAxis, fMax, iLadder);
			}
			if (cmd.forwardmove > 0.0f)
			{
				float d1 = (l.m_vTop - player.m_vOrigin).LengthSqr(), d2 = (l.m_vBottom - player.m_vOrigin).LengthSqr();
				if (d1 <= CLadderFigures::fNearEnd * CLadderFigures::fNearEnd || d2 <= CLadderFigures::fNearEnd * CLadderFigures::fNearEnd)
				{
					// Near the top the player must look down the axis, otherwise up it, so walking
					// past an end does not mount the ladder.
					Vector vIn = d1 < CLadderFigures::fNearEnd * CLadderFigures::fNearEnd ? -vAxis : vAxis;
					if (vIn.Dot(vForward) > CLadderFigures::fAlongAxisDot)
						return StartForcedMove(player, vOnAxis, fMax, iLadder);
				}
			}
			return false;
		}
		// Use mounts the ladder the player faces.
		Vector vTo = vOnAxis - (player.m_vOrigin - vFlatFwd * 8.0f);
		vTo.z = 0;
		vTo.NormalizeInPlace();
		if (vFlatFwd.Dot(vTo) < 0.0f)
			return false;
		if (!StartForcedMove(player, vOnAxis, fMax, iLadder))
			return false;
		// Marks the press as spent, so that it is not taken for a new one that leaves the ladder
		// again.
		player.m_iOldButtons |= IN_USE;
		return true;
	}

	const CLadder& l = m_aLadders[player.m_iLadder];
	if (iButtons & IN_JUMP)
	{
		// Jumping off: away along the view (back when moving backwards), a little up when looking up.
		Vector vJump = cmd.forwardmove < 0.0f ? -vForward : vForward;
		vJump *= CLadderFigures::fClimbSpeed;
		if (vForward.z >= 0.0f)
			vJump.z += 50.0f;
		LetGoOfLadder(player, vJump);
		return false;
	}
	// The movement buttons drive the climb along the axis, up or down by the way the view points; without
	// them the climber holds still.
	Vector vUp = (l.m_vTop - l.m_vBottom);
	float fLength = vUp.Length();
	vUp *= fLength > 0 ? 1.0f / fLength : 0.0f;
	float fFwd = ((iButtons & IN_FORWARD) ? fMax : 0.0f) - ((iButtons & IN_BACK) ? fMax : 0.0f);
	float fSide = ((iButtons & IN_MOVERIGHT) ? fMax : 0.0f) - ((iButtons & IN_MOVELEFT) ? fMax : 0.0f);
	if (fFwd != 0.0f || fSide != 0.0f)
	{
		Vector vWish = (vForward * fFwd + vRight * fSide).Normalized();
		// Unclamped, so a climber a little past an end is measured by his sideways offset alone
		// and does not drop off for being beyond it.
		Vector vOnAxis = ClosestOnSegment(player.m_vOrigin, l.m_vBottom, l.m_vTop, nullptr, false);
		if ((vOnAxis - player.m_vOrigin).LengthSqr() > CLadderFigures::fOffAxis * CLadderFigures::fOffAxis)
		{
			LetGoOfLadder(player, player.m_vVelocity);
			return false;
		}
		// On ladders 64 units tall or more, the wish must point clearly down the axis to reverse
		// the climb. On a vertical one, 10 degrees below level gives -0.17 and still climbs up,
		// while 20 degrees gives -0.34 and climbs down. On shorter ladders any dip turns it.
		float fChangeover = std::fabs(l.m_vTop.z - l.m_vBottom.z) < 64.0f ? 0.0f : 0.3f;
		float fFactor = 1.0f;
		if (vWish.z >= 0 ? vUp.Dot(vWish) < -fChangeover : -vUp.Dot(vWish) > fChangeover)
			fFactor = -1.0f;
		player.m_vVelocity = vUp * (CLadderFigures::fClimbSpeed * fFactor);
	}
	else
		player.m_vVelocity.Init();

	player.m_bOnGround = false;
	Vector vOldOrigin = player.m_vOrigin, vOldVelocity = player.m_vVelocity;
	float fOldT = 0.0f, fNewT = 0.0f;
	// Taken before the slide, and unclamped, so that comparing it with fNewT shows which way the
	// climber moved even beyond an end.
	ClosestOnSegment(player.m_vOrigin, l.m_vBottom, l.m_vTop, &fOldT, false);
	Vector o = player.m_vOrigin, v = player.m_vVelocity;
	SlideMove(player, o, v, dt);
	player.m_vOrigin = o;
	player.m_vVelocity = v;
	ClosestOnSegment(player.m_vOrigin, l.m_vBottom, l.m_vTop, &fNewT, false);

	bool bPressingMove = cmd.forwardmove != 0.0f || cmd.sidemove != 0.0f;
	bool bAlongLadder = bPressingMove && std::fabs(vForward.Dot(vUp)) > 0.9f;
	// One unit of height expressed as a share of the ladder's length.
	float fTolerance = fLength > 0 ? 1.0f / fLength : 0.0f;
	// True only when more than a unit past an end and still moving outwards. On a 128 unit ladder,
	// going from 0.99 to 1.02 would leave it; coming back from 1.05 to 1.02 would not.
	bool bWouldLeave = fNewT < -fTolerance ? fNewT < fOldT : fNewT > 1.0f + fTolerance ? fNewT > fOldT : false;
	float fEndDistSqr = std::min((l.m_vTop - player.m_vOrigin).LengthSqr(), (l.m_vBottom - player.m_vOrigin).LengthSqr());
	bool bNearEnd = fEndDistSqr < CLadderFigures::fNearEnd * CLadderFigures::fNearEnd;
	// The climb of one tick: an end closer than this counts as reached, since steps seldom land
	// exactly on it.
	float fTick = CLadderFigures::fClimbSpeed * dt;
	// At an end, moving but not along the ladder steps off it.
	bool bAutoDismount = fEndDistSqr < fTick * fTick && bPressingMove && !bAlongLadder;
	auto Revert = [&] {
		player.m_vOrigin = vOldOrigin;
		player.m_vVelocity = vOldVelocity;
	};
	if (!bPressedUse && !bAutoDismount)
	{
		// Climbing on past an end without use is undone, so the climber stays held there.
		if (bWouldLeave)
			Revert();
		return true;
	}
	if (!bWouldLeave && !bNearEnd)
	{
		// Away from the ends, use takes only a spot in view; without one it pushes the player off
		// along the view.
		if (bPressedUse && !LeaveLadderViaDismount(player, vForward, fMax, false))
			LetGoOfLadder(player, PushOff(vForward));
		return true;
	}
	if (bPressedUse)
		player.m_iOldButtons |= IN_USE;
	if (LeaveLadderViaDismount(player, vForward, fMax, bPressedUse))
		return true;
	// No spot could be taken. Past an end, use lets go and plain movement is undone; merely near
	// an end, the player stays on the ladder.
	if (bWouldLeave)
	{
		if (bPressedUse)
			LetGoOfLadder(player, PushOff(vForward));
		else
			Revert();
	}
	return true;
}

} // namespace sim
