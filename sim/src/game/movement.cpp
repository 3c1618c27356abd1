#include "game/movement.h"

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
	trace_t tr = Hull(player, player.m_vOrigin, player.m_vOrigin - Vector(0, 0, fProbe));
	if (!tr.startsolid && tr.fraction < 1.0f && tr.plane.normal.z >= 0.7f)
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
	trace_t tr = Hull(player, player.m_vOrigin, player.m_vOrigin - Vector(0, 0, 2));
	player.m_bOnGround = !tr.startsolid && tr.fraction < 1.0f && tr.plane.normal.z >= 0.7f;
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

	Vector lo = player.m_vOrigin + player.Mins() - Vector(1, 1, 0), hi = player.m_vOrigin + player.Maxs() + Vector(1, 1, 0);
	int contents = m_cTrace.WorldContentsInBox(lo, hi);
	Vector waist = player.m_vOrigin + Vector(0, 0, player.m_bDucked ? 18.0f : 36.0f);
	player.m_bInWater = (m_cTrace.WorldContents(waist) & CONTENTS_WATER) != 0;
	player.m_bOnLadder = (contents & CONTENTS_LADDER) != 0 && cmd.forwardmove != 0;

	// Jump before the duck so that jump + duck in one command tucks the legs in the air.
	if (bJumpPressed && player.m_bOnGround && !player.m_bInWater && !player.m_bOnLadder)
	{
		player.m_vVelocity.z = CMoveFigures::fJumpSpeed;
		player.m_bOnGround = false;
	}

	bool bWantDuck = (buttons & IN_DUCK) != 0;
	if (bWantDuck && !player.m_bDucked)
	{
		if (!player.m_bOnGround && !player.m_bInWater && !player.m_bOnLadder)
			player.m_vOrigin.z += CHull::fHeight - CHull::fDuckHeight; // legs tucked up
		player.SetDucked(true);
	}
	else if (!bWantDuck && player.m_bDucked)
	{
		Vector vLow = player.m_vOrigin - Vector(0, 0, CHull::fHeight - CHull::fDuckHeight);
		if (!player.m_bOnGround && Fits(player, vLow, false))
		{
			player.m_vOrigin = vLow;
			player.SetDucked(false);
		}
		else if (Fits(player, player.m_vOrigin, false))
			player.SetDucked(false);
	}

	float fMax = (buttons & IN_SPEED) ? CMoveFigures::fSprintSpeed
	             : (buttons & IN_WALK) ? CMoveFigures::fWalkSpeed
	                                   : CMoveFigures::fRunSpeed;
	if (player.m_bDucked && player.m_bOnGround)
		fMax *= CMoveFigures::fDuckFactor;
	Vector fwd, right, up;
	AngleVectors(QAngle(0, cmd.viewangles.y, 0), &fwd, &right, &up);
	Vector wish = fwd * cmd.forwardmove + right * cmd.sidemove;
	wish.z = 0;
	float fWish = wish.Length();
	if (fWish > fMax)
		wish *= fMax / fWish;

	if (player.m_bOnLadder)
	{
		bool bDown = cmd.viewangles.x > 45.0f && cmd.viewangles.x < 180.0f;
		float fclimb = cmd.forwardmove > 0 ? CMoveFigures::fLadderSpeed : -CMoveFigures::fLadderSpeed;
		if (bDown)
			fclimb = -fclimb;
		player.m_vVelocity = Vector(wish.x, wish.y, fclimb);
		Vector o = player.m_vOrigin, v = player.m_vVelocity;
		SlideMove(player, o, v, dt);
		player.m_vOrigin = o;
		// Keep the horizontal part so that leaving the top carries the player onto the ledge.
		player.m_vVelocity = Vector(v.x, v.y, 0);
		player.m_bOnGround = false;
		trace_t tr = Hull(player, player.m_vOrigin, player.m_vOrigin - Vector(0, 0, 2));
		player.m_bOnGround = !tr.startsolid && tr.fraction < 1.0f && tr.plane.normal.z >= 0.7f;
	}
	else if (player.m_bInWater)
	{
		Vector fwd3;
		AngleVectors(QAngle(cmd.viewangles.x, cmd.viewangles.y, 0), &fwd3);
		Vector w3 = fwd3 * cmd.forwardmove + right * cmd.sidemove + Vector(0, 0, cmd.upmove);
		if (buttons & IN_JUMP)
			w3.z += fMax;
		float fSwimMax = fMax * CMoveFigures::fSwimFactor;
		float l = w3.Length();
		if (l > fSwimMax)
			w3 *= fSwimMax / l;
		if (l == 0)
			w3.z = -CMoveFigures::fSinkSpeed;
		player.m_vVelocity = w3;
		player.m_bOnGround = false;
		StepMove(player, dt);
		Categorize(player, fLanding);
		fLanding = 0.0f; // water breaks any fall
	}
	else if (player.m_bOnGround)
	{
		player.m_vVelocity = Vector(wish.x, wish.y, 0);
		StepMove(player, dt);
		Categorize(player, fLanding);
	}
	else
	{
		Vector vh(player.m_vVelocity.x, player.m_vVelocity.y, 0);
		if (fWish > 0)
		{
			Vector d = wish - vh;
			float dl = d.Length(), fMaxChange = CMoveFigures::fAirAccel * dt;
			if (dl > fMaxChange)
				d *= fMaxChange / dl;
			vh += d;
		}
		float fPreZ = player.m_vVelocity.z - CMoveFigures::fGravity * dt;
		// Half the gravity before the move and half after, as an exact parabola per tick.
		player.m_vVelocity = Vector(vh.x, vh.y, player.m_vVelocity.z - CMoveFigures::fGravity * dt * 0.5f);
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

} // namespace sim
