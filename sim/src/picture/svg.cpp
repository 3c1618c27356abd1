/*
 * Draws a finished or running match as one SVG document. WriteSvg reads the optional waypoint
 * graph, opens the output and hands both to CPicture, which takes everything else straight from
 * the server: map, entities, drawings, trails and kill records. The frame turns world coordinates
 * into pixels, and every layer goes through it, so all layers line up. Players are collected and
 * sorted before anything is drawn, because the panel's height, the trails and the colour lookup
 * all depend on that list. Later elements cover earlier ones, so the order of the layer calls
 * decides what stays visible.
 */
#include "picture/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/output.h"
#include "host/server.h"
#include "picture/frame.h"
#include "picture/waypoint_graph.h"

namespace sim
{

namespace
{
// Distinct colours for up to 16 players at once (by slot); players who left are grey.
const char* const aPlayerColours[] = {"#e6194b", "#3cb44b", "#4363d8", "#ffe119", "#f58231", "#911eb4",
                                      "#42d4f4", "#f032e6", "#bfef45", "#fabed4", "#469990", "#dcbeff",
                                      "#9a6324", "#fffac8", "#800000", "#aaffc3"};
const char* const szGoneColour = "#a0a0a0";

// The frame works out its scale from this and the map's bounds; marks with fixed pixel sizes do
// not grow with it.
const float fMapSize = 1400.0f;   // pixels of the map's longer side
const float fMargin = 20.0f;
const float fPanelWidth = 470.0f; // legend, scores and kills beside the map
const float fRow = 20.0f;

// Trails: one polyline per stretch of this many seconds, its opacity halving with every half-life of age
// down to a floor; old stretches keep only points this far apart.
const float fTrailStretch = 10.0f;
// Also the age beyond which a stretch is thinned and drawn with a narrower line.
const float fTrailHalfLife = 60.0f;
// Deaths this recent are drawn in full.
const float fRecent = 60.0f;
// With 0.95 as the starting opacity, the floor takes over at an age of about 226 seconds.
const float fTrailFloor = 0.07f;
const float fTrailThinning = 40.0f;
// A trail that jumps this far between two samples was a respawn or a teleport: no line across.
const float fTrailJump = 128.0f;
const int iLastKills = 14;

// Minutes and two-digit seconds, the fraction dropped: 125.9 gives "2:05". Negative times show as
// "0:00".
std::string TimeText(float t)
{
	int s = std::max(0, (int)t);
	char sz[32];
	std::snprintf(sz, sizeof(sz), "%d:%02d", s / 60, s % 60);
	return sz;
}

// Drops the class prefix, so "weapon_frag" reads "frag"; names without the prefix pass unchanged.
std::string WeaponText(const std::string& s) { return s.compare(0, 7, "weapon_") == 0 ? s.substr(7) : s; }

// A player with the colour chosen from its slot. The colour is stored here because sorting by
// score loses the slot order. The pointer is borrowed from the server.
struct CShownPlayer
{
	CPlayer* m_pPlayer;
	std::string m_sColour;
};

// One picture in the making: holds the output stream, the frame and the sorted players while the
// layers are written in turn. It is used for a single Write, since CollectPlayers appends to the
// list without clearing it.
class CPicture
{
public:
	CPicture(CServer& server, std::ostream& out) : m_cServer(server), m_out(out), m_cFrame(Frame(server)) {}

	// Writes the whole document; a null pGraph leaves the waypoint layer out.
	void Write(const CWaypointGraph* pGraph)
	{
		// Must come first: PanelHeight counts a row for each player, and the later layers take
		// their colours from this list.
		CollectPlayers();
		const float fMapWidth = m_cFrame.Width(), fMapHeight = m_cFrame.Height();
		const float fPanelHeight = PanelHeight();
		// The panel may need more height than a wide, flat map, so the taller of the two decides.
		const float w = fMapWidth + fPanelWidth, h = std::max(fMapHeight, fPanelHeight);
		Print("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
		      "font-family=\"sans-serif\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"#202020\"/>\n",
		      w, h, w, h);
		WriteMapBoxes(m_out, m_cServer.Map(), m_cFrame);
		// The graph lies under items, trails and deaths, so that a dense net of paths does not
		// hide them.
		if (pGraph)
			WriteGraph(*pGraph);
		WriteItems();
		WriteDrawings();
		WriteTrails();
		WriteDeaths();
		WriteFinalPositions();
		WritePanel(fMapWidth);
		m_out << "</svg>\n";
	}

private:
	// Static because the constructor's initialiser list calls it, before the object is complete.
	static CSvgFrame Frame(CServer& server)
	{
		Vector lo, hi;
		server.Map().Bounds(lo, hi);
		return CSvgFrame(lo, hi, fMapSize, fMargin);
	}

	// The attribute lets the compiler check arguments against the format. The hidden this counts
	// as argument 1, so the format is 2 and the values start at 3.
	void Print(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
	{
		char buf[1024];
		va_list args;
		va_start(args, szFormat);
		// One call yields at most 1023 characters, so long output such as a trail's points is
		// printed piece by piece.
		std::vsnprintf(buf, sizeof(buf), szFormat, args);
		va_end(args);
		m_out << buf;
	}

	void CollectPlayers()
	{
		CEdicts& ed = m_cServer.Edicts();
		// Client slots start at 1, so slot 1 takes colour 0 and slot 16 colour 15; a slot 17 would
		// start again at colour 0. Slots without a player are skipped.
		for (int i = 1; i <= ed.MaxClients(); ++i)
			if (CPlayer* p = m_cServer.Player(ed.Edict(i)))
				m_aPlayers.push_back({p, aPlayerColours[(i - 1) % 16]});
		// More frags first, then fewer deaths: 10 frags with 3 deaths come before 10 with 5. The
		// sort is stable, so full ties stay in slot order.
		std::stable_sort(m_aPlayers.begin(), m_aPlayers.end(), [](const CShownPlayer& a, const CShownPlayer& b) {
			if (a.m_pPlayer->m_iFrags != b.m_pPlayer->m_iFrags)
				return a.m_pPlayer->m_iFrags > b.m_pPlayer->m_iFrags;
			return a.m_pPlayer->m_iDeaths < b.m_pPlayer->m_iDeaths;
		});
	}

	// Kill records hold names rather than players, hence the search by name. A name no longer on
	// the server gets the grey; if two players share a name, the one higher in the score order
	// gives the colour.
	std::string Colour(const std::string& sName) const
	{
		for (const CShownPlayer& s : m_aPlayers)
			if (s.m_pPlayer->m_sName == sName)
				return s.m_sColour;
		return szGoneColour;
	}

	void WriteGraph(const CWaypointGraph& g)
	{
		const CSvgFrame& f = m_cFrame;
		m_out << "<g stroke=\"#7088a0\" stroke-width=\"1.5\" stroke-opacity=\"0.55\">\n";
		for (const std::pair<int, int>& p : g.m_aPaths)
		{
			const Vector& a = g.m_aWaypoints[p.first];
			const Vector& b = g.m_aWaypoints[p.second];
			// A single NaN or infinity makes the whole sum non-finite, so one test covers all four
			// values. The coordinates come as raw bits from a file and may be anything; z does not
			// matter seen from above.
			if (std::isfinite(a.x + a.y + b.x + b.y))
				Print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", f.X(a.x), f.Y(a.y), f.X(b.x), f.Y(b.y));
		}
		m_out << "</g>\n<g fill=\"#a0b8d0\" fill-opacity=\"0.7\">\n";
		for (const Vector& v : g.m_aWaypoints)
			if (std::isfinite(v.x + v.y))
				Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"/>\n", f.X(v.x), f.Y(v.y));
		m_out << "</g>\n";
	}

	// Map entities above the players' slots: weapons, health, armour, other items; faded while hidden.
	void WriteItems()
	{
		CEdicts& ed = m_cServer.Edicts();
		// Entities come and go, so a slot in this range can be empty.
		for (int i = ed.MaxClients() + 1; i < ed.Count(); ++i)
		{
			CBaseEntity* e = ed.Entity(i);
			if (!e)
				continue;
			const std::string& c = e->m_sClassName;
			// The order of the tests matters: "health" is looked for before the "item_" prefix, so
			// item_healthkit turns red and not yellow. Classes that match nothing are light grey.
			const char* col = c.compare(0, 7, "weapon_") == 0 ? "#ff8000"
			                  : c.find("health") != std::string::npos ? "#ff3030"
			                  : c == "item_battery" ? "#30a0ff"
			                  : c.compare(0, 5, "item_") == 0 ? "#ffff30"
			                                                  : "#c0c0c0";
			// The radius is 10 world units at the map's scale but at least 3 pixels, so items stay
			// visible on a large map. The tooltip gives the entity index and class.
			Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" fill-opacity=\"%s\"><title>%d %s</title></circle>\n",
			      m_cFrame.X(e->m_vOrigin.x), m_cFrame.Y(e->m_vOrigin.y), std::max(3.0f, m_cFrame.Len(10.0f)), col,
			      e->IsHidden() ? "0.3" : "1", i, SvgEscape(c).c_str());
		}
	}

	// What the plugin drew through the debug overlay and beams.
	void WriteDrawings()
	{
		const CSvgFrame& f = m_cFrame;
		for (const CDrawing& d : m_cServer.Drawing().All())
		{
			char col[16];
			// The mask keeps each component to two hex digits, so the result is always "#" and six
			// digits: 300 becomes 2c.
			std::snprintf(col, sizeof(col), "#%02x%02x%02x", d.m_iR & 255, d.m_iG & 255, d.m_iB & 255);
			// Beams have a width in world units, which is scaled and kept to at least 2 pixels;
			// plain lines are 1.5. A box starts at its maximum y, because SVG places a rectangle
			// by its top edge while world y grows upwards. Remaining kinds are text, where each
			// line offset moves down 11 pixels, the font size. Text is shortened before escaping,
			// since a cut afterwards could split an escape sequence.
			if (d.m_eKind == CDrawing::EKindLine || d.m_eKind == CDrawing::EKindBeam)
				Print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
				      f.X(d.m_vStart.x), f.Y(d.m_vStart.y), f.X(d.m_vEnd.x), f.Y(d.m_vEnd.y), col,
				      d.m_eKind == CDrawing::EKindBeam ? std::max(2.0f, f.Len(d.m_fWidth)) : 1.5f);
			else if (d.m_eKind == CDrawing::EKindBox)
				Print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\"/>\n",
				      f.X(d.m_vStart.x + d.m_vMins.x), f.Y(d.m_vStart.y + d.m_vMaxs.y), f.Len(d.m_vMaxs.x - d.m_vMins.x),
				      f.Len(d.m_vMaxs.y - d.m_vMins.y), col);
			else
				Print("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\">%s</text>\n", f.X(d.m_vStart.x),
				      f.Y(d.m_vStart.y) + 11.0f * d.m_iLineOffset, col, SvgEscape(d.m_sText.substr(0, 200)).c_str());
		}
	}

	// Every trail in stretches of time, the older the fainter and the thinner in points.
	void WriteTrails()
	{
		const float fNow = m_cServer.Time();
		for (const CShownPlayer& s : m_aPlayers)
		{
			const std::vector<Vector>& aTrail = s.m_pPlayer->m_aTrail;
			const std::vector<float>& aTimes = s.m_pPlayer->m_aTrailTimes;
			Print("<g fill=\"none\" stroke=\"%s\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>%s</title>\n", s.m_sColour.c_str(),
			      SvgEscape(s.m_pPlayer->m_sName).c_str());
			// k is the first point of the current stretch, e the first point after it, and iEnd
			// the end of what is drawn, which may reach one point into the next stretch.
			size_t k = 0;
			while (k < aTrail.size())
			{
				// Points without a recorded time count as being from now.
				auto Time = [&](size_t i) { return i < aTimes.size() ? aTimes[i] : fNow; };
				// Stretches are fixed slots of the match clock, not lengths counted from the
				// trail's start: a point at 37 seconds lies in stretch 3, from 30 to 40.
				const int iStretch = (int)(Time(k) / fTrailStretch);
				size_t e = k + 1;
				// A stretch ends at the next time slot or at a jump. It holds at least the point
				// k, so the outer loop always advances.
				while (e < aTrail.size() && (int)(Time(e) / fTrailStretch) == iStretch &&
				       aTrail[e].DistTo(aTrail[e - 1]) <= fTrailJump)
					++e;
				// The stretch goes on to the next one's first point unless the trail jumps there.
				size_t iEnd = e < aTrail.size() && aTrail[e].DistTo(aTrail[e - 1]) <= fTrailJump ? e + 1 : e;
				// The age is that of the newest point drawn, and the whole stretch gets one
				// opacity.
				const float fAge = fNow - Time(iEnd - 1);
				// An age of 60 seconds gives 0.475, 120 seconds about 0.24, and very old stretches
				// the floor.
				const float fOpacity = std::max(fTrailFloor, 0.95f * std::pow(0.5f, fAge / fTrailHalfLife));
				const bool bThin = fAge > fTrailHalfLife;
				// A stretch of one position (a player who stood there) shows as a dot: its line has round caps.
				{
					Print("<polyline stroke-width=\"%s\" stroke-opacity=\"%.2f\" points=\"", bThin ? "2" : "3", fOpacity);
					Vector vLast = aTrail[k];
					Print("%.1f,%.1f", m_cFrame.X(vLast.x), m_cFrame.Y(vLast.y));
					// The same position twice makes a segment of zero length, which the round caps
					// turn into a visible dot.
					if (iEnd - k == 1)
						Print(" %.1f,%.1f", m_cFrame.X(vLast.x), m_cFrame.Y(vLast.y));
					for (size_t i = k + 1; i < iEnd; ++i)
					{
						// Distance is measured from the last point kept, not the previous one: of
						// points 15, 30 and 45 units along a straight line, only the one at 45 is
						// kept. The last point is exempt, so that thinning leaves no gap before
						// the next stretch.
						if (bThin && i + 1 < iEnd && aTrail[i].DistTo(vLast) < fTrailThinning)
							continue;
						vLast = aTrail[i];
						Print(" %.1f,%.1f", m_cFrame.X(vLast.x), m_cFrame.Y(vLast.y));
					}
					m_out << "\"/>\n";
				}
				// Continues at e, not iEnd: the point shared by two stretches ends one line and
				// begins the next, which joins them.
				k = e;
			}
			m_out << "</g>\n";
		}
	}

	// A cross in the victim's colour where it died. Deaths of the last minute are large, named by the
	// killer's weapon and joined by a line to where the killer stood; older ones are small and faint, so
	// that a long match stays readable (the panel counts them all).
	void WriteDeaths()
	{
		const float fNow = m_cServer.Time();
		m_out << "<g stroke-linecap=\"round\">\n";
		for (const CKillRecord& k : m_cServer.Rules().m_aKills)
		{
			// The limit counts as recent, so a death exactly 60 seconds ago is still drawn in
			// full.
			const bool bRecent = fNow - k.m_fTime <= fRecent;
			const float x = m_cFrame.X(k.m_vVictim.x), y = m_cFrame.Y(k.m_vVictim.y);
			const float r = bRecent ? 5.0f : 3.5f;
			// An empty killer name means nobody else is credited, and the title then reads "died":
			// for example "2:05 A killed B (frag)" against "2:05 B died (frag)".
			const std::string sTitle = TimeText(k.m_fTime) + " " +
			                           (k.m_sKiller.empty() ? k.m_sVictim + " died" : k.m_sKiller + " killed " + k.m_sVictim) +
			                           " (" + WeaponText(k.m_sWeapon) + ")";
			Print("<g opacity=\"%s\"><title>%s</title>", bRecent ? "1" : "0.45", SvgEscape(sTitle).c_str());
			// Without a killer there is no position to draw a line from.
			if (bRecent && !k.m_sKiller.empty())
				Print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\" "
				      "stroke-dasharray=\"6 3\"/>",
				      m_cFrame.X(k.m_vKiller.x), m_cFrame.Y(k.m_vKiller.y), x, y, Colour(k.m_sKiller).c_str());
			Cross(x, y, r, Colour(k.m_sVictim), bRecent ? 2.5f : 2.0f);
			if (bRecent)
				Print("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2.5\" "
				      "paint-order=\"stroke\">%s</text>",
				      x + r + 3, y - 3, SvgEscape(WeaponText(k.m_sWeapon)).c_str());
			m_out << "</g>\n";
		}
		m_out << "</g>\n";
	}

	// A short white line centred on (x, y) for the legend; szStroke: its width and further attributes.
	void SampleLine(float x, float y, const char* szStroke)
	{
		// szStroke lands unescaped inside the quotes of stroke-width, so a caller can close the
		// quote and add attributes. The value must leave the final quote to this format.
		Print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ffffff\" stroke-width=\"%s\"/>\n", x - 8, y,
		      x + 8, y, szStroke);
	}

	// A cross of half-size r at (x, y) with a dark edge, so that it shows on every colour.
	void Cross(float x, float y, float r, const std::string& sColour, float fWidth)
	{
		// Relative moves draw both diagonals in one path. For r = 5 at (100, 100) the pen goes
		// from (95, 95) to (105, 105), jumps up to (105, 95) and ends at (95, 105). The black path
		// is 2.5 wider and comes first, which leaves an edge of 1.25 on each side of the coloured
		// one.
		Print("<path d=\"M%.1f %.1fl%.1f %.1fm0 %.1fl%.1f %.1f\" stroke=\"#000000\" stroke-width=\"%.1f\"/>", x - r, y - r,
		      2 * r, 2 * r, -2 * r, -2 * r, 2 * r, fWidth + 2.5f);
		Print("<path d=\"M%.1f %.1fl%.1f %.1fm0 %.1fl%.1f %.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>", x - r, y - r, 2 * r,
		      2 * r, -2 * r, -2 * r, 2 * r, sColour.c_str(), fWidth);
	}

	// A dot with the name where each player is at the end; hollow when it is dead then.
	void WriteFinalPositions()
	{
		for (const CShownPlayer& s : m_aPlayers)
		{
			const CPlayer& p = *s.m_pPlayer;
			const float x = m_cFrame.X(p.m_vOrigin.x), y = m_cFrame.Y(p.m_vOrigin.y);
			// A living player is filled in its colour with a white ring; a dead one has only a
			// ring in its colour.
			Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"8\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n", x, y,
			      p.m_bDead ? "none" : s.m_sColour.c_str(), p.m_bDead ? s.m_sColour.c_str() : "#ffffff");
			// paint-order puts the black outline behind the letters, so it does not eat into them.
			Print("<text x=\"%.1f\" y=\"%.1f\" font-size=\"14\" font-weight=\"bold\" fill=\"%s\" stroke=\"#000000\" "
			      "stroke-width=\"3\" paint-order=\"stroke\">%s</text>\n",
			      x + 11, y + 5, s.m_sColour.c_str(), SvgEscape(p.m_sName).c_str());
		}
	}

	// The map sorts by name while counting, and the stable sort then orders by count, so weapons
	// with equal counts stay alphabetical. Deaths without a killer share one row, whatever their
	// weapon.
	std::vector<std::pair<std::string, int>> KillsByWeapon() const
	{
		std::map<std::string, int> aCount;
		for (const CKillRecord& k : m_cServer.Rules().m_aKills)
			aCount[k.m_sKiller.empty() ? "world or own hand" : WeaponText(k.m_sWeapon)]++;
		std::vector<std::pair<std::string, int>> a(aCount.begin(), aCount.end());
		std::stable_sort(a.begin(), a.end(), [](const std::pair<std::string, int>& x, const std::pair<std::string, int>& y) {
			return x.second > y.second;
		});
		return a;
	}

	// Mirrors the rows that WritePanel writes, so a row added there needs one here, or the picture
	// may end before the panel does. With 2 players, 3 weapons and 5 kills it is 20 + 20 * 25 =
	// 520 pixels. CollectPlayers must have run.
	float PanelHeight() const
	{
		size_t iKills = std::min<size_t>(iLastKills, m_cServer.Rules().m_aKills.size());
		return fMargin + fRow * (3 + m_aPlayers.size() + 1 + 7 + 1 + KillsByWeapon().size() + 1 + 1 + iKills + 1);
	}

	// Writes the panel from top to bottom with x0 as its left edge; y is the baseline of the
	// current row and only moves down.
	void WritePanel(float x0)
	{
		const std::vector<CKillRecord>& aKills = m_cServer.Rules().m_aKills;
		float y = fMargin + 4;
		// Captures y by reference, so each call writes on the row reached so far. It escapes the
		// text itself; callers pass it raw.
		auto Text = [&](float x, float fSize, const char* szWeight, const std::string& sColour, const std::string& s) {
			Print("<text x=\"%.1f\" y=\"%.1f\" font-size=\"%.0f\" font-weight=\"%s\" fill=\"%s\">%s</text>\n", x, y, fSize,
			      szWeight, sColour.c_str(), SvgEscape(s).c_str());
		};
		Text(x0, 18, "bold", "#ffffff",
		     m_cServer.Map().m_sName + ", " + TimeText(m_cServer.Time()) + " played, " + std::to_string(aKills.size()) +
		         " deaths");
		y += fRow * 1.5f;
		Text(x0 + 24, 13, "bold", "#c0c0c0", "player");
		Text(x0 + 250, 13, "bold", "#c0c0c0", "frags");
		Text(x0 + 310, 13, "bold", "#c0c0c0", "deaths");
		Text(x0 + 380, 13, "bold", "#c0c0c0", "");
		y += fRow;
		for (const CShownPlayer& s : m_aPlayers)
		{
			const CPlayer& p = *s.m_pPlayer;
			// Text stands on its baseline but a rectangle hangs from its top, so the swatch starts
			// 11 pixels higher to sit beside the name.
			Print("<rect x=\"%.1f\" y=\"%.1f\" width=\"16\" height=\"12\" fill=\"%s\"/>\n", x0, y - 11, s.m_sColour.c_str());
			// Cut to 28 characters to keep a long name out of the frags column.
			Text(x0 + 24, 14, "normal", "#ffffff", p.m_sName.substr(0, 28));
			Text(x0 + 250, 14, "normal", "#ffffff", std::to_string(p.m_iFrags));
			Text(x0 + 310, 14, "normal", "#ffffff", std::to_string(p.m_iDeaths));
			Text(x0 + 380, 12, "normal", "#a0a0a0", std::string(p.m_bBot ? "bot" : "human") + (p.m_bDead ? ", dead" : ""));
			y += fRow;
		}
		y += fRow * 0.5f;
		// What the marks mean, each beside a sample of itself.
		const float xs = x0 + 8;
		// The samples are centred 4 pixels above the baseline, about the middle of the small
		// letters. They use the sizes of the real marks, so a change in WriteDeaths belongs here
		// too.
		Cross(xs, y - 4, 5.0f, "#ffffff", 2.5f);
		Text(x0 + 24, 12, "normal", "#e0e0e0", "a death of the last minute, in the victim's colour, the weapon beside");
		y += fRow;
		// Closes stroke-width after the 2 and leaves the dash attribute open for the quote in the
		// format.
		SampleLine(xs, y - 4, "2\" stroke-dasharray=\"6 3");
		Text(x0 + 24, 12, "normal", "#e0e0e0", "from where its killer stood, in the killer's colour");
		y += fRow;
		// The same opacity as older deaths on the map, so the sample looks as faint as they do.
		Print("<g opacity=\"0.45\">");
		Cross(xs, y - 4, 3.5f, "#ffffff", 2.0f);
		m_out << "</g>\n";
		Text(x0 + 24, 12, "normal", "#e0e0e0", "an older death");
		y += fRow;
		Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#808080\" stroke=\"#ffffff\" stroke-width=\"2\"/>\n", xs, y - 4);
		Text(x0 + 24, 12, "normal", "#e0e0e0", "where a player is at the end (hollow: dead then)");
		y += fRow;
		SampleLine(xs, y - 4, "3");
		Text(x0 + 24, 12, "normal", "#e0e0e0", "trail of the last minute; older ones fade, halving each minute");
		y += fRow;
		Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"#ff8000\"/><circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" "
		      "fill=\"#ff3030\"/>\n",
		      xs - 4, y - 4, xs + 8, y - 4);
		Text(x0 + 24, 12, "normal", "#e0e0e0", "weapon, health, battery (blue), other items; faint: taken");
		y += fRow * 1.5f;

		Text(x0, 14, "bold", "#c0c0c0", "kills by weapon");
		y += fRow;
		for (const std::pair<std::string, int>& w : KillsByWeapon())
		{
			Text(x0 + 24, 13, "normal", "#ffffff", w.first);
			Text(x0 + 250, 13, "normal", "#ffffff", std::to_string(w.second));
			y += fRow;
		}
		y += fRow * 0.5f;
		Text(x0, 14, "bold", "#c0c0c0", aKills.size() > (size_t)iLastKills ? "last kills" : "kills");
		y += fRow;
		// Starts so that the last iLastKills records remain, oldest first: with 20 records it
		// begins at index 6.
		for (size_t i = aKills.size() > (size_t)iLastKills ? aKills.size() - iLastKills : 0; i < aKills.size(); ++i)
		{
			const CKillRecord& k = aKills[i];
			Text(x0, 12, "normal", "#a0a0a0", TimeText(k.m_fTime));
			// Without a killer the row names the victim and the cause; otherwise killer, victim
			// and weapon have a column each.
			if (k.m_sKiller.empty())
			{
				Text(x0 + 44, 12, "normal", Colour(k.m_sVictim), k.m_sVictim.substr(0, 20));
				Text(x0 + 200, 12, "normal", "#e0e0e0", "died (" + WeaponText(k.m_sWeapon) + ")");
			}
			else
			{
				Text(x0 + 44, 12, "normal", Colour(k.m_sKiller), k.m_sKiller.substr(0, 20));
				Text(x0 + 200, 12, "normal", Colour(k.m_sVictim), k.m_sVictim.substr(0, 20));
				Text(x0 + 360, 12, "normal", "#e0e0e0", WeaponText(k.m_sWeapon));
			}
			y += fRow;
		}
	}

	// Server and stream are borrowed and must outlive the picture.
	CServer& m_cServer;
	std::ostream& m_out;
	const CSvgFrame m_cFrame;
	std::vector<CShownPlayer> m_aPlayers; // best score first
};
} // namespace

bool WriteSvg(CServer& server, const std::string& sPath, const CPictureOptions& cOptions)
{
	CWaypointGraph cGraph;
	std::string sGraphError;
	// An empty file name means no graph was asked for; the reader is then not called and
	// sGraphError stays empty.
	const bool bGraph = !cOptions.m_sWaypointFile.empty() && ReadWaypointGraph(cOptions.m_sWaypointFile, cGraph, sGraphError);
	std::ofstream out(sPath);
	if (!out)
	{
		CConsoleOutput::Write("Cannot write picture " + sPath + "\n");
		return false;
	}
	CPicture(server, out).Write(bGraph ? &cGraph : nullptr);
	// Closing flushes what is still buffered, so an error such as a full disk shows in the
	// stream's state only now.
	out.close();
	if (!out)
	{
		CConsoleOutput::Write("Cannot write picture " + sPath + "\n");
		return false;
	}
	// Reported last, so that a bad waypoint file costs the graph but not the picture.
	if (!cOptions.m_sWaypointFile.empty() && !bGraph)
	{
		CConsoleOutput::Write("Picture without waypoints: " + sGraphError + "\n");
		return false;
	}
	return true;
}

} // namespace sim
