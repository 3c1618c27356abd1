#include "game/movement.h"

#include <algorithm>
#include <cmath>

#include "world/geometry.h"

namespace sim
{

namespace
{
const unsigned int MASK_MOVE = MASK_PLAYERSOLID;

class CSkipSelf : public CTraceFilter
{
public:
	explicit CSkipSelf(IHandleEntity* p) : m_pSelf(p) {}
	bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return pEntity != m_pSelf; }
	IHandleEntity* m_pSelf;
};

Vector ClipVelocity(const Vector& v, const Vector& n)
{
	float d = v.Dot(n);
	Vector out = v - n * d;
	for (int i = 0; i < 3; ++i)
		if (out[i] > -0.001f && out[i] < 0.001f)
			out[i] = 0;
	return out;
}
} // namespace

trace_t CMovement::Hull(CPlayer& player, const Vector& from, const Vector& to)
{
	Ray_t ray;
	ray.Init(from, to, player.Mins(), player.Maxs());
	CSkipSelf filter(player.GetEntityHandle());
	trace_t tr;
	m_cTrace.TraceRay(ray, MASK_MOVE, &filter, &tr);
	return tr;
}

bool CMovement::OnWalkable(CPlayer& player, const trace_t& tr, const Vector& from, const Vector& to)
{
	if (tr.startsolid || tr.fraction >= 1.0f)
		return false;
	if (tr.plane.normal.z >= 0.7f)
		return true;
	const Vector lo = player.Mins(), hi = player.Maxs();
	const Vector aQuarters[4][2] = {{lo, Vector(0, 0, hi.z)},
	                                {Vector(0, 0, lo.z), hi},
	                                {Vector(lo.x, 0, lo.z), Vector(0, hi.y, hi.z)},
	                                {Vector(0, lo.y, lo.z), Vector(hi.x, 0, hi.z)}};
	CSkipSelf filter(player.GetEntityHandle());
	for (const auto& q : aQuarters)
	{
		Ray_t ray;
		ray.Init(from, to, q[0], q[1]);
		trace_t t;
		m_cTrace.TraceRay(ray, MASK_MOVE, &filter, &t);
		if (!t.startsolid && t.fraction < 1.0f && t.plane.normal.z >= 0.7f)
			return true;
	}
	return false;
}

bool CMovement::Fits(CPlayer& player, const Vector& vOrigin, bool bDucked)
{
	bool bWas = player.m_bDucked;
	player.SetDucked(bDucked);
	trace_t tr = Hull(player, vOrigin, vOrigin);
	player.SetDucked(bWas);
	return !tr.startsolid;
}

void CMovement::SlideMove(CPlayer& player, Vector& vOrigin, Vector& vVelocity, float dt)
{
	Vector planes[5];
	int nPlanes = 0;
	float fLeft = dt;
	for (int bump = 0; bump < 4 && fLeft > 0; ++bump)
	{
		if (vVelocity.LengthSqr() == 0)
			break;
		Vector end = vOrigin + vVelocity * fLeft;
		trace_t tr = Hull(player, vOrigin, end);
		if (tr.startsolid)
		{
			vVelocity.Init();
			break;
		}
		vOrigin = tr.endpos;
		if (tr.fraction >= 1.0f)
			break;
		fLeft -= fLeft * tr.fraction;
		if (nPlanes < 5)
			planes[nPlanes++] = tr.plane.normal;
		vVelocity = ClipVelocity(vVelocity, tr.plane.normal);
		for (int i = 0; i < nPlanes - 1; ++i)
			if (vVelocity.Dot(planes[i]) < 0)
				vVelocity = ClipVelocity(vVelocity, planes[i]);
	}
}

void CMovement::StepMove(CPlayer& player, float dt)
{
	Vector start = player.m_vOrigin, vel = player.m_vVelocity;
	Vector o1 = start, v1 = vel;
	SlideMove(player, o1, v1, dt);
	// Try again from one step higher, then come down onto the step.
	trace_t up = Hull(player, start, start + Vector(0, 0, CMoveFigures::fStepSize));
	Vector o2 = up.startsolid ? start : up.endpos, v2 = vel;
	SlideMove(player, o2, v2, dt);
	trace_t down = Hull(player, o2, o2 - Vector(0, 0, CMoveFigures::fStepSize + 1.0f));
	bool bStepOk = !down.startsolid && down.fraction < 1.0f && down.plane.normal.z >= 0.7f;
	if (bStepOk)
		o2 = down.endpos;
	float d1 = (o1 - start).Length2DSqr(), d2 = (o2 - start).Length2DSqr();
	if (bStepOk && d2 > d1 + 0.01f)
	{
		player.m_vOrigin = o2;
		player.m_vVelocity = Vector(v2.x, v2.y, v1.z);
	}
	else
	{
		player.m_vOrigin = o1;
		player.m_vVelocity = v1;
	}
}

void CMovement::Categorize(CPlayer& player, float& fLanding)
{
	bool bWasOnGround = player.m_bOnGround;
	if (player.m_vVelocity.z > 140.0f || player.m_bOnLadder)
	{
		player.m_bOnGround = false;
		return;
	}
	// Stay on the ground going down stairs when on the ground before.
	float fProbe = bWasOnGround ? CMoveFigures::fStepSize : 2.0f;
	Vector vProbe = player.m_vOrigin - Vector(0, 0, fProbe);
	trace_t tr = Hull(player, player.m_vOrigin, vProbe);
	if (OnWalkable(player, tr, player.m_vOrigin, vProbe))
	{
		if (!bWasOnGround && player.m_vVelocity.z < 0)
			fLanding = -player.m_vVelocity.z;
		if (bWasOnGround || tr.fraction * fProbe <= 2.0f)
		{
			player.m_vOrigin = tr.endpos;
			player.m_bOnGround = true;
			if (player.m_vVelocity.z < 0)
				player.m_vVelocity.z = 0;
			return;
		}
	}
	player.m_bOnGround = false;
}

void CMovement::CheckGround(CPlayer& player)
{
	Vector vProbe = player.m_vOrigin - Vector(0, 0, 2);
	trace_t tr = Hull(player, player.m_vOrigin, vProbe);
	player.m_bOnGround = OnWalkable(player, tr, player.m_vOrigin, vProbe);
	if (player.m_bOnGround)
		player.m_vOrigin = tr.endpos;
}

void CMovement::DropToFloor(CPlayer& player)
{
	trace_t tr = Hull(player, player.m_vOrigin, player.m_vOrigin - Vector(0, 0, 64));
	if (!tr.startsolid && tr.fraction < 1.0f)
	{
		player.m_vOrigin = tr.endpos;
		player.m_bOnGround = true;
	}
}

float CMovement::SpeedChanges(CPlayer& player, int iButtons, float dt)
{
	// Sprinting starts when the sprint button goes down with enough suit power and lasts while it is held
	// and power is left; walking (not while ducking) stops it.
	bool bSpeedChanged = ((iButtons ^ player.m_iOldButtons) & IN_SPEED) != 0;
	bool bWantSprint = (iButtons & IN_SPEED) != 0;
	if (bSpeedChanged && bWantSprint != player.m_bSprinting)
		player.m_bSprinting = bWantSprint && player.m_fSuitPower >= CSuitFigures::fSprintMinPower;
	if (player.m_fSuitPower < 0.01f)
		player.m_bSprinting = false;
	bool bWalk = (iButtons & IN_WALK) && !player.m_bSprinting && !(iButtons & IN_DUCK);
	if (bWalk)
		player.m_bSprinting = false;
	// Sprinting drains the suit while the player moves; once it has stopped for a while the suit recharges.
	if (player.m_bSprinting)
	{
		player.m_fSuitIdle = 0.0f;
		if (std::fabs(player.m_vVelocity.x) > 0.001f || std::fabs(player.m_vVelocity.y) > 0.001f)
			player.m_fSuitPower = std::max(0.0f, player.m_fSuitPower - CSuitFigures::fSprintDrain * dt);
		if (player.m_fSuitPower < 0.01f)
			player.m_fSuitPower = 0.0f;
	}
	else
	{
		if (player.m_fSuitIdle >= CSuitFigures::fRechargeDelay)
			player.m_fSuitPower = std::min(CSuitFigures::fMaxPower, player.m_fSuitPower + CSuitFigures::fCharge * dt);
		player.m_fSuitIdle += dt;
	}
	return player.m_bSprinting ? CMoveFigures::fSprintSpeed : bWalk ? CMoveFigures::fWalkSpeed : CMoveFigures::fRunSpeed;
}

bool CMovement::CanUnduck(CPlayer& player)
{
	Vector vTo = player.m_vOrigin;
	if (!player.m_bOnGround && player.m_bDucked)
		vTo.z -= CHull::fHeight - CHull::fDuckHeight;
	return Fits(player, vTo, false);
}

void CMovement::FinishDuck(CPlayer& player)
{
	if (player.m_bDucked)
		return;
	player.m_bDucking = false;
	// In the air the legs are pulled up: the head stays where it was.
	if (!player.m_bOnGround)
	{
		Vector vUp = player.m_vOrigin + Vector(0, 0, CHull::fHeight - CHull::fDuckHeight);
		if (Fits(player, vUp, true))
			player.m_vOrigin = vUp;
	}
	player.SetDucked(true);
}

void CMovement::FinishUnduck(CPlayer& player)
{
	if (!player.m_bOnGround && player.m_bDucked)
		player.m_vOrigin.z -= CHull::fHeight - CHull::fDuckHeight;
	player.SetDucked(false);
	player.m_bDucking = false;
	player.m_fDuckTime = 0.0f;
}

void CMovement::SetDuckEye(CPlayer& player, float fFraction)
{
	// The eye goes down (and up) along a smooth curve of the time, as the game's view offset does.
	float f = std::min(1.0f, std::max(0.0f, fFraction));
	f = f * f * (3.0f - 2.0f * f);
	player.m_fEyeHeight = CHull::fEye + (CHull::fDuckEye - CHull::fEye) * f;
}

void CMovement::Duck(CPlayer& player, int iButtons)
{
	// On the ground ducking takes fTimeToDuck and standing up fTimeToUnduck, during which the hull keeps
	// its old size; in the air both happen at once.
	int iChanged = iButtons ^ player.m_iOldButtons;
	bool bPressed = (iChanged & iButtons & IN_DUCK) != 0, bReleased = (iChanged & player.m_iOldButtons & IN_DUCK) != 0;
	bool bInAir = !player.m_bOnGround;
	if (!(iButtons & IN_DUCK) && !player.m_bDucking && !player.m_bDucked)
		return;
	if (iButtons & IN_DUCK)
	{
		if (bPressed && !player.m_bDucked)
		{
			player.m_fDuckTime = 0.0f;
			player.m_bDucking = true;
		}
		else if (bPressed)
		{
			// Ducked and standing up: down again.
			player.m_bDucking = false;
			player.SetDucked(true);
		}
		if (player.m_bDucking && !player.m_bDucked && (player.m_fDuckTime > CMoveFigures::fTimeToDuck || bInAir))
			FinishDuck(player);
		else if (player.m_bDucking && !player.m_bDucked)
			SetDuckEye(player, player.m_fDuckTime / CMoveFigures::fTimeToDuck);
		return;
	}
	if (bReleased)
	{
		if (player.m_bDucked)
			player.m_fDuckTime = 0.0f;
		else if (player.m_bDucking)
			// Let go before fully ducked: standing up takes as long as the part of the duck already done.
			player.m_fDuckTime = CMoveFigures::fTimeToUnduck * (1.0f - player.m_fDuckTime / CMoveFigures::fTimeToDuck);
	}
	if (CanUnduck(player))
	{
		if (player.m_fDuckTime > CMoveFigures::fTimeToUnduck || bInAir)
			FinishUnduck(player);
		else
		{
			player.m_bDucking = true;
			SetDuckEye(player, 1.0f - player.m_fDuckTime / CMoveFigures::fTimeToUnduck);
		}
	}
	else if (player.m_fDuckTime != 0.0f)
	{
		// Under something: stay ducked and start again once there is room.
		player.m_fDuckTime = 0.0f;
		player.m_bDucking = false;
		player.SetDucked(true);
	}
}

void CMovement::Friction(CPlayer& player, float dt)
{
	Vector& v = player.m_vVelocity;
	float fSpeed = v.Length();
	if (fSpeed < 0.1f)
		return;
	float fControl = fSpeed < CMoveFigures::fStopSpeed ? CMoveFigures::fStopSpeed : fSpeed;
	float fNew = std::max(0.0f, fSpeed - fControl * CMoveFigures::fFriction * dt);
	v *= fNew / fSpeed;
}

void CMovement::Accelerate(CPlayer& player, const Vector& vWishDir, float fWishSpeed, float fCap, float fAccel, float dt)
{
	// Speed is added along the wished direction only up to the (capped) wished speed.
	float fAdd = std::min(fWishSpeed, fCap) - player.m_vVelocity.Dot(vWishDir);
	if (fAdd <= 0)
		return;
	float fStep = std::min(fAdd, fAccel * fWishSpeed * dt);
	player.m_vVelocity += vWishDir * fStep;
}

void CMovement::WaterMove(CPlayer& player, const CBotCmd& cmd, int iButtons, float fMax, float dt)
{
	Vector fwd, right;
	AngleVectors(QAngle(cmd.viewangles.x, cmd.viewangles.y, 0), &fwd, &right, nullptr);
	Vector wish = fwd * cmd.forwardmove + right * cmd.sidemove;
	if (iButtons & IN_JUMP)
		wish.z += fMax;
	else if (cmd.forwardmove == 0 && cmd.sidemove == 0 && cmd.upmove == 0)
		wish.z -= CMoveFigures::fSinkWish; // drift to the bottom
	else
		wish.z += cmd.upmove + std::min(std::max(cmd.forwardmove * fwd.z * 2.0f, 0.0f), fMax);
	float fWishSpeed = wish.Length();
	if (fWishSpeed > fMax)
	{
		wish *= fMax / fWishSpeed;
		fWishSpeed = fMax;
	}
	fWishSpeed *= CMoveFigures::fSwimFactor;
	// Water slows every motion as friction does on the ground, without the stop speed.
	Vector& v = player.m_vVelocity;
	float fSpeed = v.Length(), fNew = 0.0f;
	if (fSpeed > 0)
	{
		fNew = fSpeed - dt * fSpeed * CMoveFigures::fFriction;
		if (fNew < 0.1f)
			fNew = 0.0f;
		v *= fNew / fSpeed;
	}
	if (fWishSpeed >= 0.1f && fWishSpeed > fNew)
	{
		float fStep = std::min(fWishSpeed - fNew, CMoveFigures::fAccelerate * fWishSpeed * dt);
		v += wish * (fStep / wish.Length());
	}
	player.m_bOnGround = false;
	StepMove(player, dt);
}

bool CMovement::CheckWaterJump(CPlayer& player, const CBotCmd& cmd)
{
	if (player.m_vVelocity.z < -180.0f) // just jumped in
		return false;
	Vector fwd;
	AngleVectors(QAngle(cmd.viewangles.x, cmd.viewangles.y, 0), &fwd);
	Vector vFlatFwd(fwd.x, fwd.y, 0), vFlatVel(player.m_vVelocity.x, player.m_vVelocity.y, 0);
	vFlatFwd.NormalizeInPlace();
	if (vFlatVel.LengthSqr() > 0 && vFlatVel.Dot(vFlatFwd) < 0) // backing into the water
		return false;
	// Something solid ahead at the waist, open at the eye, and ground to stand on beyond it.
	Vector vStart = player.m_vOrigin + (player.Mins() + player.Maxs()) * 0.5f;
	trace_t tr = Hull(player, vStart, vStart + vFlatFwd * CMoveFigures::fWaterJumpReach);
	if (tr.fraction >= 1.0f)
		return false;
	Vector vPush = tr.plane.normal * -CMoveFigures::fWaterJumpPush;
	vStart.z = player.Eye().z + CMoveFigures::fWaterJumpHeight;
	Vector vEnd = vStart + vFlatFwd * CMoveFigures::fWaterJumpReach;
	tr = Hull(player, vStart, vEnd);
	if (tr.fraction < 1.0f)
		return false;
	tr = Hull(player, vEnd, vEnd - Vector(0, 0, 1024));
	if (tr.fraction >= 1.0f || tr.plane.normal.z < 0.7f)
		return false;
	player.m_vVelocity.z = CMoveFigures::fWaterJumpSpeed;
	player.m_vWaterJumpVelocity = vPush;
	player.m_fWaterJump = CMoveFigures::fWaterJumpTime;
	return true;
}

void CMovement::WaterJump(CPlayer& player, float dt, float& fLanding)
{
	// Up out of the water with the push towards the ledge; gravity once out of it. Over when the feet
	// are out, the time is up or the player falls back.
	player.m_fWaterJump -= dt;
	bool bFeetInWater = (m_cTrace.WorldContents(player.m_vOrigin + Vector(0, 0, 1)) & CONTENTS_WATER) != 0;
	if (player.m_fWaterJump <= 0.0f || !bFeetInWater)
		player.m_fWaterJump = 0.0f;
	player.m_vVelocity.x = player.m_vWaterJumpVelocity.x;
	player.m_vVelocity.y = player.m_vWaterJumpVelocity.y;
	float fGravity = player.m_bInWater ? 0.0f : CMoveFigures::fGravity * dt * 0.5f;
	player.m_vVelocity.z -= fGravity;
	Vector o = player.m_vOrigin, v = player.m_vVelocity;
	SlideMove(player, o, v, dt);
	player.m_vOrigin = o;
	player.m_vVelocity = v;
	player.m_vVelocity.z -= fGravity;
	player.m_bOnGround = false;
	Categorize(player, fLanding);
	fLanding = 0.0f;
	if (player.m_bInWater && player.m_vVelocity.z < 0)
		player.m_fWaterJump = 0.0f;
}

bool CMovement::ClimbLadderVolume(CPlayer& player, const CBotCmd& cmd, float dt)
{
	// Maps of the other engine family (Quake 3 ladder surfaces) have ladder volumes and no useable
	// ladders: there a player moving inside one climbs it, up, or down when looking down. The ladder
	// boxes of a JSON map are useable ladders and are not climbed this way.
	if (cmd.forwardmove == 0.0f)
		return false;
	Vector lo = player.m_vOrigin + player.Mins() - Vector(1, 1, 0), hi = player.m_vOrigin + player.Maxs() + Vector(1, 1, 0);
	if (!(m_cTrace.WorldContentsInBox(lo, hi) & CONTENTS_LADDER) || InLadderBox(lo, hi))
		return false;
	Vector fwd, right;
	AngleVectors(QAngle(0, cmd.viewangles.y, 0), &fwd, &right, nullptr);
	Vector wish = fwd * cmd.forwardmove + right * cmd.sidemove;
	wish.z = 0;
	if (wish.Length() > CMoveFigures::fRunSpeed)
		wish *= CMoveFigures::fRunSpeed / wish.Length();
	bool bDown = cmd.viewangles.x > 45.0f && cmd.viewangles.x < 180.0f;
	float fClimb = (cmd.forwardmove > 0) != bDown ? CLadderFigures::fClimbSpeed : -CLadderFigures::fClimbSpeed;
	Vector o = player.m_vOrigin, v(wish.x, wish.y, fClimb);
	SlideMove(player, o, v, dt);
	player.m_vOrigin = o;
	// The horizontal part is kept so that leaving the top carries the player onto the ledge.
	player.m_vVelocity = Vector(v.x, v.y, 0);
	player.m_bOnLadder = true;
	Vector vProbe = player.m_vOrigin - Vector(0, 0, 2);
	trace_t tr = Hull(player, player.m_vOrigin, vProbe);
	player.m_bOnGround = OnWalkable(player, tr, player.m_vOrigin, vProbe);
	return true;
}

bool CMovement::InLadderBox(const Vector& vMins, const Vector& vMaxs) const
{
	for (const CWorldBox& box : m_aLadderBoxes)
		if (BoxesOverlap(vMins, vMaxs, box.m_vMins, box.m_vMaxs))
			return true;
	return false;
}

float CMovement::Run(CPlayer& player, float dt)
{
	float fLanding = 0.0f;
	// The engine drops what is not a number in a command: a view that is not finite keeps the last one,
	// a move that is not finite is no move.
	CBotCmd& cmd = player.m_cCmd;
	if (std::isfinite(cmd.viewangles.x) && std::isfinite(cmd.viewangles.y))
		player.m_aAngles = QAngle(cmd.viewangles.x, cmd.viewangles.y, 0);
	else
		cmd.viewangles = player.m_aAngles;
	for (float* pMove : {&cmd.forwardmove, &cmd.sidemove, &cmd.upmove})
		if (!std::isfinite(*pMove))
			*pMove = 0.0f;
	int buttons = cmd.buttons;
	bool bJumpPressed = (buttons & IN_JUMP) && !(player.m_iOldButtons & IN_JUMP);

	Vector waist = player.m_vOrigin + Vector(0, 0, player.m_bDucked ? 18.0f : 36.0f);
	player.m_bInWater = (m_cTrace.WorldContents(waist) & CONTENTS_WATER) != 0;

	float fMax = SpeedChanges(player, buttons, dt);
	player.m_fDuckTime += dt;
	Duck(player, buttons);
	// Onto or off a ladder, or on it: the ladder rules move the player.
	bool bLadderDone = false;
	if (player.m_bForcedMove)
	{
		ContinueForcedMove(player, dt);
		bLadderDone = true;
	}
	else
		bLadderDone = LadderMove(player, buttons, fMax, dt);
	player.m_bOnLadder = player.m_iLadder >= 0;
	if (bLadderDone)
	{
		player.m_iOldButtons = buttons;
		return 0.0f;
	}
	if (ClimbLadderVolume(player, cmd, dt))
	{
		player.m_iOldButtons = buttons;
		return 0.0f;
	}
	// A ducked player on the ground moves at a third of the command.
	CBotCmd move = cmd;
	if (player.m_bDucked && player.m_bOnGround)
	{
		move.forwardmove *= CMoveFigures::fDuckFactor;
		move.sidemove *= CMoveFigures::fDuckFactor;
		move.upmove *= CMoveFigures::fDuckFactor;
	}
	// Ducked on the ground ends a sprint.
	if (player.m_bSprinting && player.m_bDucked && player.m_bOnGround)
		player.m_bSprinting = false;

	// No jump while standing up from a duck.
	bool bUnducking = player.m_bDucking && player.m_bDucked;
	if (bJumpPressed && player.m_bOnGround && !player.m_bInWater && !player.m_bOnLadder && !bUnducking)
	{
		player.m_vVelocity.z = CMoveFigures::fJumpSpeed;
		player.m_bOnGround = false;
	}

	Vector fwd, right, up;
	AngleVectors(QAngle(0, cmd.viewangles.y, 0), &fwd, &right, &up);
	Vector wish = fwd * move.forwardmove + right * move.sidemove;
	wish.z = 0;
	float fWish = wish.Length();
	if (fWish > fMax)
	{
		wish *= fMax / fWish;
		fWish = fMax;
	}
	Vector vWishDir = fWish > 0 ? wish * (1.0f / fWish) : Vector(0, 0, 0);

	if (player.m_fWaterJump > 0.0f)
		WaterJump(player, dt, fLanding);
	else if (player.m_bInWater)
	{
		bool bEyesInWater = (m_cTrace.WorldContents(player.Eye()) & CONTENTS_WATER) != 0;
		if (!bEyesInWater && CheckWaterJump(player, cmd))
		{
			player.m_iOldButtons = buttons | IN_JUMP;
			return 0.0f;
		}
		WaterMove(player, move, buttons, fMax, dt);
		Categorize(player, fLanding);
		fLanding = 0.0f; // water breaks any fall
	}
	else if (player.m_bOnGround)
	{
		player.m_vVelocity.z = 0;
		Friction(player, dt);
		Accelerate(player, vWishDir, fWish, fWish, CMoveFigures::fAccelerate, dt);
		player.m_vVelocity.z = 0;
		ClampVelocity(player);
		if (player.m_vVelocity.Length() < 1.0f)
			player.m_vVelocity.Init();
		else
			StepMove(player, dt);
		Categorize(player, fLanding);
	}
	else
	{
		Accelerate(player, vWishDir, fWish, CMoveFigures::fAirSpeedCap, CMoveFigures::fAirAccelerate, dt);
		ClampVelocity(player);
		float fPreZ = player.m_vVelocity.z - CMoveFigures::fGravity * dt;
		// Half the gravity before the move and half after, as an exact parabola per tick.
		player.m_vVelocity.z -= CMoveFigures::fGravity * dt * 0.5f;
		Vector o = player.m_vOrigin, v = player.m_vVelocity;
		SlideMove(player, o, v, dt);
		player.m_vOrigin = o;
		player.m_vVelocity = v;
		player.m_vVelocity.z -= CMoveFigures::fGravity * dt * 0.5f;
		Categorize(player, fLanding);
		fLanding = (player.m_bOnGround && fPreZ < 0) ? -fPreZ : 0.0f;
	}
	player.m_iOldButtons = buttons;
	return fLanding;
}

void CMovement::ClampVelocity(CPlayer& player)
{
	for (int i = 0; i < 3; ++i)
		player.m_vVelocity[i] = std::min(std::max(player.m_vVelocity[i], -CMoveFigures::fMaxVelocity), CMoveFigures::fMaxVelocity);
}

} // namespace sim
