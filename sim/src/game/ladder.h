// Useable ladders: a climbing axis between two feet positions, mounted with use (or by walking into it
// along the axis), climbed with the movement buttons, left at its ends onto dismount spots.
#pragma once

#include <string>
#include <vector>

#include "engine_sdk.h"

namespace sim
{

class CEdicts;
class CMap;
class CMovement;

struct CLadder
{
	Vector m_vBottom;                  // feet of a climber at the lower end
	Vector m_vTop;                     // and at the upper end
	std::vector<Vector> m_aDismounts;  // feet positions a climber steps off to
};

// The map's ladders: every func_useableladder entity ("point0" and "point1" relative to its origin,
// with the info_ladder_dismount entities near its axis), and every "ladders" box of a JSON map, whose axis
// runs up its middle where a player fits, with dismount spots found on the floors beside its ends.
// What cannot be a ladder (a box no player fits up, an entity without both ends) is left out with a line
// in aProblems.
std::vector<CLadder> BuildLadders(const CMap& map, CEdicts& edicts, CMovement& movement,
                                  std::vector<std::string>& aProblems);

// Closest point to vPoint on the segment from vA to vB, and its parameter along it (0 at vA, 1 at vB,
// beyond them when bClamp is false).
Vector ClosestOnSegment(const Vector& vPoint, const Vector& vA, const Vector& vB, float* pT = nullptr, bool bClamp = true);

} // namespace sim
