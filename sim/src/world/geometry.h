// Box maths: swept boxes against axis-aligned boxes.
#pragma once

#include "engine_sdk.h"

namespace sim
{

// Result of sweeping a box (centre start, half size extents, movement delta) into one target box.
struct CSweepHit
{
	bool m_bHit = false;        // entered the box along the sweep (or started inside)
	bool m_bStartSolid = false; // started inside
	bool m_bAllSolid = false;   // started and ended inside
	float m_fFraction = 1.0f;   // where the box entered, 0..1
	Vector m_vNormal;           // face entered
	int m_iAxis = -1;           // axis of that face
	float m_fContact = 0.0f;    // box centre coordinate on that axis at contact (exact)
};

// Touching faces do not count as inside: a box resting on a floor is not in it.
CSweepHit SweepBox(const Vector& vStart, const Vector& vDelta, const Vector& vExtents, const Vector& vBoxMins,
                   const Vector& vBoxMaxs);

// True when the point is inside or on the box.
inline bool PointInBox(const Vector& p, const Vector& mins, const Vector& maxs)
{
	return p.x >= mins.x && p.x <= maxs.x && p.y >= mins.y && p.y <= maxs.y && p.z >= mins.z && p.z <= maxs.z;
}

// True when the two boxes overlap with positive volume.
inline bool BoxesOverlap(const Vector& aMins, const Vector& aMaxs, const Vector& bMins, const Vector& bMaxs)
{
	return aMins.x < bMaxs.x && aMaxs.x > bMins.x && aMins.y < bMaxs.y && aMaxs.y > bMins.y && aMins.z < bMaxs.z &&
	       aMaxs.z > bMins.z;
}

// World-space axis-aligned bounds of a box given relative to origin and turned by angles.
void RotatedBounds(const Vector& vOrigin, const QAngle& aAngles, const Vector& vMins, const Vector& vMaxs,
                   Vector& vOutMins, Vector& vOutMaxs);

} // namespace sim
