/*
 * Draws a map from above as SVG shapes appended to the caller's stream, without the enclosing svg
 * element. WriteMapBoxes takes the height range from the map's bounds and paints boxes from the
 * lowest top to the highest, so higher ones cover lower ones. A map without boxes goes to
 * WriteBrushes, which draws hull outlines in the same order. Both get colours from Fill and
 * positions from the frame.
 */
#include "picture/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "world/map.h"

namespace sim
{

CSvgFrame::CSvgFrame(const Vector& vLo, const Vector& vHi, float fSize, float fMargin)
    : m_vLo(vLo), m_vHi(vHi), m_fMargin(fMargin)
{
	// One scale serves both axes. A 2000 by 1000 box at size 1000 gives 0.5. The minimum of 1
	// prevents division by zero for an empty box.
	float fSpan = std::max(1.0f, std::max(vHi.x - vLo.x, vHi.y - vLo.y));
	m_fScale = std::isfinite(fSpan) ? fSize / fSpan : 1.0f;
}

std::string SvgEscape(const std::string& s)
{
	std::string o;
	for (char c : s)
	{
		// The cast below keeps bytes above 127, so UTF-8 text survives where char is signed.
		if (c == '<')
			o += "&lt;";
		else if (c == '>')
			o += "&gt;";
		else if (c == '&')
			o += "&amp;";
		else if (c == '"')
			o += "&quot;";
		else if ((unsigned char)c >= 32)
			o += c;
	}
	return o;
}

namespace
{

// Outline seen from above: the convex hull of the corners.
std::vector<Vector> TopOutline(std::vector<Vector> aCorners)
{
	std::sort(aCorners.begin(), aCorners.end(),
	          [](const Vector& a, const Vector& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
	// Positive for a left turn; popping at zero or less also removes duplicates and points on a
	// straight edge. Height is ignored, so a cube's eight corners leave four points.
	auto turn = [](const Vector& o, const Vector& a, const Vector& b) {
		return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
	};
	std::vector<Vector> hull(2 * aCorners.size() + 1);
	size_t k = 0;
	for (size_t i = 0; i < aCorners.size(); ++i)
	{
		while (k >= 2 && turn(hull[k - 2], hull[k - 1], aCorners[i]) <= 0)
			--k;
		hull[k++] = aCorners[i];
	}
	// The way back starts at the second-last corner; t keeps it from popping the finished first
	// half.
	for (size_t i = aCorners.size() - 1, t = k + 1; i-- > 0;)
	{
		while (k >= t && turn(hull[k - 2], hull[k - 1], aCorners[i]) <= 0)
			--k;
		hull[k++] = aCorners[i];
	}
	// The last point repeats the first and is dropped.
	hull.resize(k > 1 ? k - 1 : 0);
	return hull;
}

std::string Fill(int iContents, float fTop, float zLo, float zHi)
{
	// The result lands inside a quoted fill attribute: this one closes it and opens fill-opacity,
	// whose end quote the caller writes.
	if (iContents & CONTENTS_WATER)
		return "#2060c0\" fill-opacity=\"0.6";
	if (iContents & CONTENTS_LADDER)
		return "#a06020";
	if (iContents & (CONTENTS_WINDOW | CONTENTS_GRATE))
		return "#60c0c0";
	// Grey runs from 60 at zLo to 230 at zHi, 145 halfway. zHi must be above zLo.
	int g = 60 + (int)(170 * (fTop - zLo) / (zHi - zLo));
	g = std::max(0, std::min(255, g));
	char buf[16];
	std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", g, g, g);
	return buf;
}

// A world of brushes (a BSP map): each brush with something above its top (a ceiling, the sky) is one a
// player can stand on; those with nothing above are the map's outer shell, and clip brushes are not
// seen. Lower ones first.
void WriteBrushes(std::ostream& out, const CMap& map, const CSvgFrame& f, float zLo, float zHi)
{
	const std::vector<CBrush>& aBrushes = map.m_cWorld.Brushes();
	std::vector<size_t> aShown;
	for (size_t i = 0; i < aBrushes.size(); ++i)
	{
		const CBrush& b = aBrushes[i];
		if (!(b.m_iContents & (MASK_SOLID_BRUSHONLY | MASK_WATER | CONTENTS_LADDER)))
			continue;
		// One probe from just above the top's middle decides for the whole brush.
		Vector vAbove((b.m_vMins.x + b.m_vMaxs.x) * 0.5f, (b.m_vMins.y + b.m_vMaxs.y) * 0.5f, b.m_vMaxs.z + 1.0f);
		if (map.m_cWorld.Trace(vAbove, Vector(0, 0, 65536), Vector(0, 0, 0), MASK_SOLID_BRUSHONLY).m_iBrush >= 0)
			aShown.push_back(i);
	}
	std::stable_sort(aShown.begin(), aShown.end(),
	                 [&](size_t a, size_t b) { return aBrushes[a].m_vMaxs.z < aBrushes[b].m_vMaxs.z; });
	char buf[64];
	for (size_t i : aShown)
	{
		std::vector<Vector> aOutline = TopOutline(BrushCorners(aBrushes[i].m_aPlanes));
		if (aOutline.size() < 3)
			continue;
		out << "<polygon points=\"";
		for (const Vector& v : aOutline)
		{
			std::snprintf(buf, sizeof(buf), "%.1f,%.1f ", f.X(v.x), f.Y(v.y));
			out << buf;
		}
		out << "\" fill=\"" << Fill(aBrushes[i].m_iContents, aBrushes[i].m_vMaxs.z, zLo, zHi) << "\"/>\n";
	}
}

} // namespace

void WriteMapBoxes(std::ostream& out, const CMap& map, const CSvgFrame& f)
{
	Vector lo, hi;
	map.Bounds(lo, hi);
	// At least one unit apart, for the division in Fill.
	float zLo = lo.z, zHi = std::max(lo.z + 1, hi.z);
	// With bounds 0 to 256, a box starting at 230 counts as ceiling and is skipped. The second
	// test keeps the floor of maps lower than 32 units.
	std::vector<const CWorldBox*> boxes;
	for (const CWorldBox& b : map.m_aBoxes)
		if (b.m_vMins.z < hi.z - 32.0f || b.m_vMins.z <= lo.z)
			boxes.push_back(&b);
	std::stable_sort(boxes.begin(), boxes.end(),
	                 [](const CWorldBox* a, const CWorldBox* b) { return a->m_vMaxs.z < b->m_vMaxs.z; });
	char buf[512];
	for (const CWorldBox* b : boxes)
	{
		// A rect starts at its upper left, which is the largest world y.
		std::snprintf(buf, sizeof(buf), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
		              f.X(b->m_vMins.x), f.Y(b->m_vMaxs.y), f.Len(b->m_vMaxs.x - b->m_vMins.x),
		              f.Len(b->m_vMaxs.y - b->m_vMins.y),
		              Fill(b->m_iContents, b->m_vMaxs.z, zLo, zHi).c_str());
		out << buf;
	}
	if (map.m_aBoxes.empty())
		WriteBrushes(out, map, f, zLo, zHi);
}

} // namespace sim
