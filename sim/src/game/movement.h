// Player movement: one step of a player from its command, with swept-box collision.
#pragma once

#include "entities/trace.h"
#include "game/player.h"

namespace sim
{

// Movement figures (world units, seconds).
struct CMoveFigures
{
	static constexpr float fRunSpeed = 190.0f;
	static constexpr float fSprintSpeed = 320.0f;
	static constexpr float fWalkSpeed = 150.0f;
	static constexpr float fDuckFactor = 1.0f / 3.0f;
	static constexpr float fGravity = 600.0f;
	static constexpr float fJumpSpeed = 160.0f;
	static constexpr float fStepSize = 18.0f;
	static constexpr float fLadderSpeed = 200.0f;
	static constexpr float fSwimFactor = 0.8f;
	static constexpr float fSinkSpeed = 20.0f;
	static constexpr float fAirAccel = 300.0f; // units/s^2 of air control
};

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

private:
	trace_t Hull(CPlayer& player, const Vector& from, const Vector& to);
	void SlideMove(CPlayer& player, Vector& vOrigin, Vector& vVelocity, float dt);
	void StepMove(CPlayer& player, float dt);
	void Categorize(CPlayer& player, float& fLanding);

	CEngineTrace& m_cTrace;
};

} // namespace sim
