/*
 * Reads a waypoint file into positions and directed paths. The whole file is loaded into a string
 * and CBytes walks through it once, so fields must be read in file order: header, all waypoints,
 * then the paths of each waypoint. Counts are checked against the bytes left before they are used.
 */
#include "picture/waypoint_graph.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace sim
{

namespace
{
// Little-endian reader over the file's bytes; every read past the end fails.
class CBytes
{
public:
	explicit CBytes(const std::string& s) : m_s(s) {}
	bool Int(int& i)
	{
		if (m_iPos + 4 > m_s.size())
			return false;
		unsigned u = 0;
		// Starts at the highest byte, so the result does not depend on the machine's byte order:
		// bytes 01 02 00 00 give 513.
		for (int k = 3; k >= 0; --k)
			u = (u << 8) | (unsigned char)m_s[m_iPos + k];
		i = (int)u;
		m_iPos += 4;
		return true;
	}
	bool Float(float& f)
	{
		int i;
		if (!Int(i))
			return false;
		// Copies the bits unchanged, without converting the number.
		std::memcpy(&f, &i, 4);
		return true;
	}
	bool Skip(size_t n)
	{
		if (m_iPos + n > m_s.size())
			return false;
		m_iPos += n;
		return true;
	}
	size_t Left() const { return m_s.size() - m_iPos; }

private:
	// Borrowed; the string must outlive the reader.
	const std::string& m_s;
	size_t m_iPos = 0;
};
} // namespace

bool ReadWaypointGraph(const std::string& sFile, CWaypointGraph& cGraph, std::string& sError)
{
	std::ifstream in(sFile, std::ios::binary);
	if (!in)
	{
		sError = "cannot open " + sFile;
		return false;
	}
	const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	CBytes b(s);
	int iVersion = 0, iCount = 0, iFlags = 0;
	// The 68 bytes skipped include the magic. A waypoint takes 19 bytes, 12 for the position and 7
	// skipped; dividing the bytes left avoids an overflow in the multiplication.
	if (s.compare(0, 4, "TvxW") != 0 || !b.Skip(68) || !b.Int(iVersion) || iVersion != 1 || !b.Int(iCount) ||
	    !b.Int(iFlags) || iCount < 0 || (size_t)iCount > b.Left() / 19)
	{
		sError = sFile + " is no waypoint file of version 1";
		return false;
	}
	CWaypointGraph g;
	for (int i = 0; i < iCount; ++i)
	{
		Vector v;
		// The check of iCount already guarantees these bytes, so the results are not tested.
		b.Float(v.x);
		b.Float(v.y);
		b.Float(v.z);
		b.Skip(7); // flags, area, argument
		g.m_aWaypoints.push_back(v);
	}
	for (int i = 0; i < iCount; ++i)
	{
		int iPaths = 0;
		// Each path takes 8 bytes, and a waypoint may have at most iCount - 1 of them.
		if (!b.Int(iPaths) || iPaths < 0 || iPaths >= iCount || (size_t)iPaths > b.Left() / 8)
		{
			sError = sFile + ": the paths of waypoint " + std::to_string(i) + " are broken";
			return false;
		}
		for (int p = 0; p < iPaths; ++p)
		{
			int iTo = -1;
			b.Int(iTo);
			b.Skip(4); // flags, argument
			if (iTo < 0 || iTo >= iCount)
			{
				sError = sFile + ": waypoint " + std::to_string(i) + " has a path to missing waypoint " + std::to_string(iTo);
				return false;
			}
			g.m_aPaths.push_back({i, iTo});
		}
	}
	// The caller's graph changes only on success.
	cGraph = std::move(g);
	return true;
}

} // namespace sim
