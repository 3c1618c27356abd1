// Player movement: one step of a player from its command, with swept-box collision.
#pragma once

#include "entities/trace.h"
#include "game/figures.h"
#include "game/ladder.h"
#include "game/player.h"

namespace sim
{

class CMovement
{
public:
	explicit CMovement(CEngineTrace& trace) : m_cTrace(trace) {}

	// Applies the player's last command for dt seconds. Returns the downward speed at landing (0 if none).
	float Run(CPlayer& player, float dt);
	// True when the player's hull fits at the origin with the given duck state.
	bool Fits(CPlayer& player, const Vector& vOrigin, bool bDucked);
	// Puts the player on the floor below (up to 64 units) when it is in the air at rest.
	void DropToFloor(CPlayer& player);
	// Sets the ground flag from the floor within 2 units below (and stands on it).
	void CheckGround(CPlayer& player);
	// True when a standing (or ducked) hull fits there, players aside.
	bool HullFits(const Vector& vOrigin, bool bDucked = false);
	// Where a standing hull dropped from vFrom lands within fDepth, on walkable ground.
	bool FloorBelow(const Vector& vFrom, float fDepth, Vector& vFloor);
	void SetLadders(std::vector<CLadder> aLadders) { m_aLadders = std::move(aLadders); }
	// The map's ladder boxes, which are useable ladders and not climbed as ladder volumes.
	void SetLadderBoxes(std::vector<CWorldBox> aBoxes) { m_aLadderBoxes = std::move(aBoxes); }
	const std::vector<CLadder>& Ladders() const { return m_aLadders; }

private:
	trace_t Hull(CPlayer& player, const Vector& from, const Vector& to);
	// The player's hull moved from one point to the other met ground it stands on: tr, that move's trace, met
	// a walkable plane, or (as in the game) one of the hull's four quarters met one where the whole hull
	// touched a steep side first, such as the edge of a curved floor's facet.
	bool OnWalkable(CPlayer& player, const trace_t& tr, const Vector& from, const Vector& to);
	void SlideMove(CPlayer& player, Vector& vOrigin, Vector& vVelocity, float dt);
	void StepMove(CPlayer& player, float dt);
	void Categorize(CPlayer& player, float& fLanding);
	// Sprint state and suit power for this tick; returns the most speed the player may wish.
	float SpeedChanges(CPlayer& player, int iButtons, float dt);
	void Duck(CPlayer& player, int iButtons);
	// Eye height at that fraction of the way from standing (0) to ducked (1).
	void SetDuckEye(CPlayer& player, float fFraction);
	bool CanUnduck(CPlayer& player);
	void FinishDuck(CPlayer& player);
	void FinishUnduck(CPlayer& player);
	void Friction(CPlayer& player, float dt);
	// Adds speed along the wished direction, up to the wished speed cut to fCap.
	void Accelerate(CPlayer& player, const Vector& vWishDir, float fWishSpeed, float fCap, float fAccel, float dt);
	void WaterMove(CPlayer& player, const CBotCmd& cmd, int iButtons, float fMax, float dt);
	// Starts a jump out of the water against a ledge ahead with room above; true when it did.
	bool CheckWaterJump(CPlayer& player, const CBotCmd& cmd);
	void WaterJump(CPlayer& player, float dt, float& fLanding);
	void ClampVelocity(CPlayer& player);
	// Mounting, climbing and leaving ladders; true when it moved the player this tick.
	bool LadderMove(CPlayer& player, int iButtons, float fMax, float dt);
	// The nearest ladder whose axis is within fMaxDist and not walled off, with the nearest axis point.
	int FindLadder(CPlayer& player, float fMaxDist, Vector& vOnAxis);
	bool StartForcedMove(CPlayer& player, const Vector& vGoal, float fSpeed, int iMountLadder);
	void ContinueForcedMove(CPlayer& player, float dt);
	bool LeaveLadderViaDismount(CPlayer& player, const Vector& vForward, float fSpeed, bool bUseAlternate);
	void LetGoOfLadder(CPlayer& player, const Vector& vVelocity);
	// Climbing a ladder volume that is no useable ladder; true when it moved the player.
	bool ClimbLadderVolume(CPlayer& player, const CBotCmd& cmd, float dt);
	bool InLadderBox(const Vector& vMins, const Vector& vMaxs) const;

	CEngineTrace& m_cTrace;
	std::vector<CLadder> m_aLadders;
	std::vector<CWorldBox> m_aLadderBoxes;
};

} // namespace sim
