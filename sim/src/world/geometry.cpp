#include "world/geometry.h"

#include <algorithm>
#include <cmath>

namespace sim
{

CSweepHit SweepBox(const Vector& vStart, const Vector& vDelta, const Vector& vExtents, const Vector& vBoxMins,
                   const Vector& vBoxMaxs)
{
	CSweepHit hit;
	Vector mins = vBoxMins - vExtents;
	Vector maxs = vBoxMaxs + vExtents;
	bool bStartInside = vStart.x > mins.x && vStart.x < maxs.x && vStart.y > mins.y && vStart.y < maxs.y &&
	                    vStart.z > mins.z && vStart.z < maxs.z;
	if (bStartInside)
	{
		Vector e = vStart + vDelta;
		hit.m_bHit = true;
		hit.m_bStartSolid = true;
		hit.m_bAllSolid = e.x > mins.x && e.x < maxs.x && e.y > mins.y && e.y < maxs.y && e.z > mins.z && e.z < maxs.z;
		hit.m_fFraction = 0.0f;
		return hit;
	}
	double tEnter = -1.0, tExit = 1.0;
	int iAxis = -1;
	double fSign = 0.0;
	const bool bLine = vExtents.x == 0.0f && vExtents.y == 0.0f && vExtents.z == 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		double s = vStart[i], d = vDelta[i];
		if (d == 0.0)
		{
			// A line running in a face's plane is on the box's side of it, as in the engine (a line down the
			// seam of two boxes meets their tops); a box touching a face is not in it.
			if (bLine ? (s < mins[i] || s > maxs[i]) : (s <= mins[i] || s >= maxs[i]))
				return hit;
			continue;
		}
		double t1 = (mins[i] - s) / d, t2 = (maxs[i] - s) / d;
		double sign = -1.0;
		if (t1 > t2)
		{
			std::swap(t1, t2);
			sign = 1.0;
		}
		if (t1 > tEnter)
		{
			tEnter = t1;
			iAxis = i;
			fSign = sign;
		}
		tExit = std::min(tExit, t2);
	}
	if (iAxis < 0 || tEnter >= tExit || tEnter < 0.0 || tEnter > 1.0)
		return hit;
	// Only a real entry counts (not a graze along a face).
	if (tExit - tEnter <= 1e-9)
		return hit;
	hit.m_bHit = true;
	hit.m_fFraction = (float)tEnter;
	hit.m_vNormal.Init();
	hit.m_vNormal[iAxis] = (float)fSign;
	hit.m_iAxis = iAxis;
	hit.m_fContact = fSign < 0 ? mins[iAxis] : maxs[iAxis];
	return hit;
}

void RotatedBounds(const Vector& vOrigin, const QAngle& aAngles, const Vector& vMins, const Vector& vMaxs,
                   Vector& vOutMins, Vector& vOutMaxs)
{
	if (aAngles.x == 0 && aAngles.y == 0 && aAngles.z == 0)
	{
		vOutMins = vOrigin + vMins;
		vOutMaxs = vOrigin + vMaxs;
		return;
	}
	Vector f, r, u;
	AngleVectors(aAngles, &f, &r, &u);
	Vector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
	for (int i = 0; i < 8; ++i)
	{
		Vector c((i & 1) ? vMaxs.x : vMins.x, (i & 2) ? vMaxs.y : vMins.y, (i & 4) ? vMaxs.z : vMins.z);
		// Local x forward, y left, z up.
		Vector w = vOrigin + f * c.x - r * c.y + u * c.z;
		lo = lo.Min(w);
		hi = hi.Max(w);
	}
	vOutMins = lo;
	vOutMaxs = hi;
}

} // namespace sim
