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
	float fSpan = std::max(1.0f, std::max(vHi.x - vLo.x, vHi.y - vLo.y));
	m_fScale = std::isfinite(fSpan) ? fSize / fSpan : 1.0f;
}

std::string SvgEscape(const std::string& s)
{
	std::string o;
	for (char c : s)
	{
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

void WriteMapBoxes(std::ostream& out, const CMap& map, const CSvgFrame& f)
{
	Vector lo, hi;
	map.Bounds(lo, hi);
	float zLo = lo.z, zHi = std::max(lo.z + 1, hi.z);
	std::vector<const CWorldBox*> boxes;
	for (const CWorldBox& b : map.m_aBoxes)
		if (b.m_vMins.z < hi.z - 32.0f || b.m_vMins.z <= lo.z)
			boxes.push_back(&b);
	std::stable_sort(boxes.begin(), boxes.end(),
	                 [](const CWorldBox* a, const CWorldBox* b) { return a->m_vMaxs.z < b->m_vMaxs.z; });
	char buf[512];
	for (const CWorldBox* b : boxes)
	{
		std::string fill;
		if (b->m_iContents & CONTENTS_WATER)
			fill = "#2060c0\" fill-opacity=\"0.6";
		else if (b->m_iContents & CONTENTS_LADDER)
			fill = "#a06020";
		else if (b->m_iContents & (CONTENTS_WINDOW | CONTENTS_GRATE))
			fill = "#60c0c0";
		else
		{
			int g = 60 + (int)(170 * (b->m_vMaxs.z - zLo) / (zHi - zLo));
			g = std::max(0, std::min(255, g));
			std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", g, g, g);
			fill = buf;
		}
		std::snprintf(buf, sizeof(buf), "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
		              f.X(b->m_vMins.x), f.Y(b->m_vMaxs.y), f.Len(b->m_vMaxs.x - b->m_vMins.x),
		              f.Len(b->m_vMaxs.y - b->m_vMins.y), fill.c_str());
		out << buf;
	}
}

} // namespace sim
