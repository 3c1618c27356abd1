/*
 * Draws a waypoint graph from above as one SVG, written to the stream piece by piece. The bounds
 * of the map and the drawable waypoints fix the frame, which then turns world x and y into picture
 * positions for everything that follows. SVG paints later elements over earlier ones, so the order
 * of output is the order of layers: map boxes, paths, waypoints, area names, spawn points, title
 * and legend. Colours come from the plugin's GetColor functions for drawing and legend alike, so
 * the two agree.
 */
#include "way_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "picture/frame.h"
#include "world/map.h"

namespace waytool
{

namespace
{
const float fPictureSize = 1600.0f; // longer side of the map part, pixels
const float fMargin = 24.0f;
const float fLegendRow = 18.0f;

// Eight bytes hold exactly "#rrggbb" and the closing null; (255, 128, 0) gives "#ff8000".
std::string Colour(unsigned char r, unsigned char g, unsigned char b)
{
    char sz[8];
    std::snprintf(sz, sizeof(sz), "#%02x%02x%02x", r, g, b);
    return sz;
}

std::string PathColour(TPathFlags iFlags)
{
    unsigned char r, g, b;
    CWaypointPath::GetColor(iFlags, r, g, b);
    return Colour(r, g, b);
}

std::string WaypointColour(TWaypointFlags iFlags)
{
    unsigned char r, g, b;
    CWaypoint::GetColor(iFlags, r, g, b);
    return Colour(r, g, b);
}

// Keeps out NaN, infinities and anything beyond the grid on any axis, limits included as valid.
// One far-off origin would otherwise stretch the frame and shrink the rest to a dot.
bool Drawable(const Vector& v)
{
    const float f = (float)CWaypoints::iGridHalfSpan;
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) <= f && std::fabs(v.y) <= f &&
           std::fabs(v.z) <= f;
}

// Legend rows: the names that share a colour, in the order the colours are first met.
struct CLegendRow
{
    std::string sColour;
    std::string sNames;
};

// Rows are matched by the colour text. If two names share "#ff0000", the second is added to the
// first one's row as "a, b" and gets no row of its own.
void AddLegend(std::vector<CLegendRow>& aRows, const std::string& sColour, const std::string& sName)
{
    for (CLegendRow& r : aRows)
        if (r.sColour == sColour)
        {
            r.sNames += ", " + sName;
            return;
        }
    aRows.push_back({sColour, sName});
}

std::vector<CLegendRow> PathLegend()
{
    std::vector<CLegendRow> aRows;
    AddLegend(aRows, PathColour(FPathDemo), "demo");
    for (int i = 0; i < iPathFlagNamesCount; ++i)
    {
        // The pair is asked for as a combination because its colour need not be that of either
        // flag alone. It goes in just before plain jump.
        if ((1 << i) == FPathJump)
            AddLegend(aRows, PathColour(FPathCrouch | FPathJump), "crouch+jump");
        AddLegend(aRows, PathColour((TPathFlags)(1 << i)), aPathFlagNames[i].c_str());
    }
    AddLegend(aRows, PathColour(FPathNone), "none");
    return aRows;
}

std::vector<CLegendRow> WaypointLegend()
{
    std::vector<CLegendRow> aRows;
    for (int i = 0; i < iWaypointFlagNamesCount; ++i)
        AddLegend(aRows, WaypointColour((TWaypointFlags)(1 << i)), aWaypointFlagNames[i].c_str());
    AddLegend(aRows, WaypointColour(FWaypointNone), "none");
    return aRows;
}
} // namespace

void RenderGraph(const CWayGraph& cGraph, const sim::CMap* pMap, std::ostream& out)
{
    // The picture spans the map and every waypoint that can be drawn.
    Vector vLo(0, 0, 0), vHi(0, 0, 0);
    // False until something has set the box. Without it the zero vectors above would count as a
    // point and pull the picture towards the world origin.
    bool bAny = false;
    if (pMap)
    {
        pMap->Bounds(vLo, vHi);
        bAny = true;
    }
    for (const CWayNode& w : cGraph.aNodes)
        if (Drawable(w.vOrigin))
        {
            // The first point sets both corners and later ones widen them. A lone waypoint at
            // (1000, 1000, 0) without a map ends as x and y from 936 to 1064 after the padding
            // below.
            vLo = bAny ? vLo.Min(w.vOrigin) : w.vOrigin;
            vHi = bAny ? vHi.Max(w.vOrigin) : w.vOrigin;
            bAny = true;
        }
    // The padding also gives the frame a width and height when there is one waypoint or none: an
    // empty graph without a map spans -64 to 64.
    vLo -= Vector(64, 64, 0);
    vHi += Vector(64, 64, 0);
    const sim::CSvgFrame f(vLo, vHi, fPictureSize, fMargin);

    const std::vector<CLegendRow> aPathRows = PathLegend(), aWaypointRows = WaypointLegend();
    const float fLegendTop = f.Height() + 8.0f;
    // The two legends stand side by side, so the longer one sets the height, plus one row for
    // their headings. With 10 and 16 rows that is 17 rows of 18 pixels, 306 in all.
    const float fHeight = fLegendTop + fLegendRow * (1 + std::max(aPathRows.size(), aWaypointRows.size())) + fMargin;
    // The lower limit leaves room for the second legend, which starts at x = 324, when the map
    // part is narrow.
    const float fWidth = std::max(f.Width(), 720.0f);
    char buf[1024];
    std::snprintf(buf, sizeof(buf),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                  "font-family=\"sans-serif\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"#303030\"/>\n",
                  fWidth, fHeight, fWidth, fHeight);
    out << buf;
    if (pMap)
        sim::WriteMapBoxes(out, *pMap, f);

    const int n = (int)cGraph.aNodes.size();
    // iFrom must be a valid index; the path loop makes sure of that by checking p.iTo before it
    // asks.
    auto HasPath = [&](int iFrom, int iTo) {
        for (const CWayPath& p : cGraph.aNodes[iFrom].aPaths)
            if (p.iTo == iTo)
                return true;
        return false;
    };
    // Each path from its waypoint to the middle in its colour; the far half of a one-way path dashed.
    out << "<g stroke-linecap=\"round\">\n";
    for (int i = 0; i < n; ++i)
    {
        const CWayNode& w = cGraph.aNodes[i];
        for (const CWayPath& p : w.aPaths)
        {
            // The range tests must come before the target's origin is looked up. Paths from a
            // waypoint to itself have no length to draw.
            if (p.iTo == i || p.iTo < 0 || p.iTo >= n || !Drawable(w.vOrigin) || !Drawable(cGraph.aNodes[p.iTo].vOrigin))
                continue;
            const Vector& a = w.vOrigin;
            const Vector& b = cGraph.aNodes[p.iTo].vOrigin;
            // For a pair of opposite paths between x = 0 and x = 100, one draws 0 to 50 and the
            // other 100 to 50, so each direction shows its own flags' colour.
            Vector m = (a + b) * 0.5f;
            const std::string sColour = PathColour(p.iFlags);
            std::snprintf(buf, sizeof(buf),
                          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"3\"><title>%d -&gt; %d %s</title></line>\n",
                          f.X(a.x), f.Y(a.y), f.X(m.x), f.Y(m.y), sColour.c_str(), i, p.iTo,
                          kest::flags_text(p.iFlags & FPathAll, aPathFlagNames, iPathFlagNamesCount).c_str());
            out << buf;
            // With a path back, that path colours the far half itself. Without one, the thin
            // dashed line completes the connection to the target.
            if (!HasPath(p.iTo, i))
            {
                std::snprintf(buf, sizeof(buf),
                              "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"4 4\"/>\n",
                              f.X(m.x), f.Y(m.y), f.X(b.x), f.Y(b.y), sColour.c_str());
                out << buf;
            }
        }
    }
    out << "</g>\n";

    // Waypoints with their ids.
    for (int i = 0; i < n; ++i)
    {
        const CWayNode& w = cGraph.aNodes[i];
        if (!Drawable(w.vOrigin))
            continue;
        // Names go through SvgEscape because a "<" or "&" in an area name would break the markup.
        // The id stands 6 pixels right of the centre and 5 above it, as y grows downwards in SVG.
        std::snprintf(buf, sizeof(buf),
                      "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#000000\"><title>%d %s (%s)</title></circle>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"#ffffff\">%d</text>\n",
                      f.X(w.vOrigin.x), f.Y(w.vOrigin.y), WaypointColour(w.iFlags).c_str(), i,
                      kest::flags_text(w.iFlags, aWaypointFlagNames, iWaypointFlagNamesCount).c_str(),
                      sim::SvgEscape(cGraph.AreaName(w.iAreaId)).c_str(), f.X(w.vOrigin.x) + 6, f.Y(w.vOrigin.y) - 5, i);
        out << buf;
    }

    // Area names at the middle of their waypoints.
    std::map<int, std::pair<Vector, int>> aAreaSums;
    for (const CWayNode& w : cGraph.aNodes)
        if (Drawable(w.vOrigin))
        {
            // The sum of origins is in first and their number in second. An entry is created only
            // when a waypoint is added to it, so the number is at least 1 when the mean is taken
            // below.
            std::pair<Vector, int>& s = aAreaSums[w.iAreaId];
            s.first += w.vOrigin;
            s.second++;
        }
    for (const auto& a : aAreaSums)
    {
        if (a.first == 0)
            continue; // where no area was given
        // Origins (0, 0, 0) and (100, 40, 0) put the label at (50, 20), which need not be near any
        // waypoint.
        Vector c = a.second.first / (float)a.second.second;
        std::snprintf(buf, sizeof(buf),
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"22\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"#ffffff\" "
                      "stroke=\"#000000\" stroke-width=\"3\" paint-order=\"stroke\">%s</text>\n",
                      f.X(c.x), f.Y(c.y), sim::SvgEscape(cGraph.AreaName((TAreaId)a.first)).c_str());
        out << buf;
    }

    // The map's spawn points, where bots come in.
    if (pMap)
        for (const sim::CSpawnPoint& sp : pMap->m_aSpawns)
        {
            const float x = f.X(sp.m_vOrigin.x), y = f.Y(sp.m_vOrigin.y);
            // The triangle starts at its tip, 8 pixels above the spawn point, goes 7 right and 12
            // down, then 14 left, so it is centred on x.
            std::snprintf(buf, sizeof(buf),
                          "<path d=\"M%.1f %.1fl7 12h-14z\" fill=\"#ffffff\" stroke=\"#000000\"><title>spawn point</title></path>\n",
                          x, y - 8);
            out << buf;
        }

    // Title and legend.
    std::snprintf(buf, sizeof(buf),
                  "<text x=\"%.1f\" y=\"%.1f\" font-size=\"16\" fill=\"#ffffff\">%s: %d waypoints, %d paths, %d areas "
                  "(half a path in its colour from where it starts; dashed: one way%s)</text>\n",
                  fMargin, fMargin - 6, sim::SvgEscape(cGraph.sMapName).c_str(), n, cGraph.PathCount(),
                  (int)cGraph.aAreas.size(), pMap && !pMap->m_aSpawns.empty() ? "; white triangles: spawn points" : "");
    // The counts are those of the whole graph, including waypoints and paths that were skipped in
    // the drawing, and the areas include "default", which gets no label.
    out << buf;
    auto Legend = [&](const std::vector<CLegendRow>& aRows, float x, const char* szTitle, bool bCircle) {
        std::snprintf(buf, sizeof(buf), "<text x=\"%.1f\" y=\"%.1f\" font-size=\"14\" fill=\"#ffffff\">%s</text>\n", x,
                      fLegendTop + fLegendRow - 4, szTitle);
        out << buf;
        for (size_t k = 0; k < aRows.size(); ++k)
        {
            // The middle of row k, counted below the heading row: 27 pixels under the legend's top
            // for k = 0, then 18 more for each row. Sample and text both hang on this y.
            float y = fLegendTop + fLegendRow * (k + 1.5f);
            if (bCircle)
                std::snprintf(buf, sizeof(buf), "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#000000\"/>\n",
                              x + 10, y, aRows[k].sColour.c_str());
            else
                std::snprintf(buf, sizeof(buf),
                              "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"4\"/>\n", x,
                              y, x + 20, y, aRows[k].sColour.c_str());
            out << buf;
            std::snprintf(buf, sizeof(buf), "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" fill=\"#ffffff\">%s</text>\n",
                          x + 28, y + 4, sim::SvgEscape(aRows[k].sNames).c_str());
            out << buf;
        }
    };
    Legend(aPathRows, fMargin, "Paths", false);
    Legend(aWaypointRows, fMargin + 300, "Waypoints", true);
    out << "</svg>\n";
}

} // namespace waytool
