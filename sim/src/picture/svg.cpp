#include "picture/svg.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/output.h"
#include "host/server.h"
#include "picture/frame.h"

namespace sim
{


bool WriteSvg(CServer& server, const std::string& sPath)
{
	std::ofstream out(sPath);
	if (!out)
	{
		CConsoleOutput::Write("Cannot write picture " + sPath + "\n");
		return false;
	}
	const CMap& map = server.Map();
	Vector lo, hi;
	map.Bounds(lo, hi);
	float w = std::max(1.0f, hi.x - lo.x), h = std::max(1.0f, hi.y - lo.y);
	char buf[512];
	// World y grows upwards; the picture's downwards.
	auto X = [&](float x) { return x - lo.x; };
	auto Y = [&](float y) { return hi.y - y; };
	std::snprintf(buf, sizeof(buf),
	              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
	              std::min(2048.0f, w), std::min(2048.0f, w) * h / w, w, h);
	out << buf << "<rect width=\"100%\" height=\"100%\" fill=\"#202020\"/>\n";
	WriteMapBoxes(out, map, CSvgFrame(lo, hi, std::max(w, h), 0.0f));
	// Entities above the players' slots.
	CEdicts& ed = server.Edicts();
	for (int i = ed.MaxClients() + 1; i < ed.Count(); ++i)
	{
		CBaseEntity* e = ed.Entity(i);
		if (!e)
			continue;
		const std::string& c = e->m_sClassName;
		const char* col = c.compare(0, 7, "weapon_") == 0 ? "#ff8000"
		                  : c.find("health") != std::string::npos ? "#ff3030"
		                  : c == "item_battery" ? "#30a0ff"
		                  : c.compare(0, 5, "item_") == 0 ? "#ffff30"
		                                                  : "#c0c0c0";
		std::snprintf(buf, sizeof(buf),
		              "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"10\" fill=\"%s\" fill-opacity=\"%s\"><title>%d %s</title></circle>\n",
		              X(e->m_vOrigin.x), Y(e->m_vOrigin.y), col, e->IsHidden() ? "0.3" : "1", i, SvgEscape(c).c_str());
		out << buf;
	}
	// What the plugin drew.
	for (const CDrawing& d : server.Drawing().All())
	{
		char col[16];
		std::snprintf(col, sizeof(col), "#%02x%02x%02x", d.m_iR & 255, d.m_iG & 255, d.m_iB & 255);
		if (d.m_eKind == CDrawing::EKindLine || d.m_eKind == CDrawing::EKindBeam)
			std::snprintf(buf, sizeof(buf),
			              "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
			              X(d.m_vStart.x), Y(d.m_vStart.y), X(d.m_vEnd.x), Y(d.m_vEnd.y), col,
			              d.m_eKind == CDrawing::EKindBeam ? std::max(2.0f, d.m_fWidth) : 2.0f);
		else if (d.m_eKind == CDrawing::EKindBox)
			std::snprintf(buf, sizeof(buf),
			              "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\"/>\n",
			              X(d.m_vStart.x + d.m_vMins.x), Y(d.m_vStart.y + d.m_vMaxs.y), d.m_vMaxs.x - d.m_vMins.x,
			              d.m_vMaxs.y - d.m_vMins.y, col);
		else
			std::snprintf(buf, sizeof(buf), "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" fill=\"%s\">%s</text>\n",
			              X(d.m_vStart.x), Y(d.m_vStart.y) + 12.0f * d.m_iLineOffset, col,
			              SvgEscape(d.m_sText.substr(0, 200)).c_str());
		out << buf;
	}
	// Player trails.
	const char* aColours[] = {"#ff4040", "#40ff40", "#4080ff", "#ffff40", "#ff40ff", "#40ffff", "#ffffff", "#ff9040"};
	for (int i = 1; i <= ed.MaxClients(); ++i)
	{
		CPlayer* p = server.Player(ed.Edict(i));
		if (!p || p->m_aTrail.empty())
			continue;
		// One polyline per stretch walked; a jump of the trail (a respawn or a teleport) starts a new one.
		std::snprintf(buf, sizeof(buf), "\"><title>%s</title></polyline>\n", SvgEscape(p->m_sName).c_str());
		const std::string sEnd = buf;
		const std::string sBegin =
		    std::string("<polyline fill=\"none\" stroke-width=\"3\" stroke=\"") + aColours[i % 8] + "\" points=\"";
		out << sBegin;
		for (size_t k = 0; k < p->m_aTrail.size(); ++k)
		{
			const Vector& v = p->m_aTrail[k];
			if (k > 0 && v.DistTo(p->m_aTrail[k - 1]) > 128.0f)
				out << sEnd << sBegin;
			std::snprintf(buf, sizeof(buf), "%.1f,%.1f ", X(v.x), Y(v.y));
			out << buf;
		}
		out << sEnd;
	}
	out << "</svg>\n";
	return (bool)out;
}

} // namespace sim
