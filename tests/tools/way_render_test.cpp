// The picture of a graph: the in-game colours, areas, the map under it, and positions it can't draw.
#include <cmath>

#include "way_fixture.h"

namespace
{
using waytool::CWayGraph;

class WayRenderTest : public waytest::WayToolTest
{
protected:
    // Writes g to the test's folder, runs the render command with aExtra after the two file names,
    // and returns the bytes of the SVG. The exit status is tested with EXPECT because ASSERT can't
    // be used in a function that returns a value.
    std::string Render(const CWayGraph& g, const std::vector<std::string>& aExtra = {})
    {
        std::vector<std::string> aArgs = {"render", Write(g, "dm_square.way"), Path("out.svg")};
        aArgs.insert(aArgs.end(), aExtra.begin(), aExtra.end());
        waytest::CRun r = Run(aArgs);
        EXPECT_EQ(0, r.iExit) << r.sErr;
        return waytest::ReadBytes(Path("out.svg"));
    }
};

TEST_F(WayRenderTest, PathsAndWaypointsHaveTheEditorsColours)
{
    CWayGraph g = waytest::Square();
    g.aNodes[0].iFlags = FWaypointHealth;                // white
    g.aNodes[1].iFlags = FWaypointWeapon | FWaypointAmmo; // the first matching type: weapon, yellow
    g.aNodes[0].aPaths[0].iFlags = FPathJump;            // blue
    g.aNodes[1].aPaths[0].iFlags = FPathCrouch | FPathJump; // dark blue
    g.aNodes[2].aPaths[0].iFlags = FPathLadder;          // orange red
    const std::string s = Render(g);
    // A title opens with the waypoint's id or the path's two ends, so one search string ties a
    // colour to one element. The arrow of a path is escaped in the file, hence the -&gt; below.
    EXPECT_NE(std::string::npos, s.find("fill=\"#ffffff\" stroke=\"#000000\"><title>0 health")) << s;
    EXPECT_NE(std::string::npos, s.find("fill=\"#ffff00\" stroke=\"#000000\"><title>1 weapon ammo")) << s;
    EXPECT_NE(std::string::npos, s.find("stroke=\"#0000ff\" stroke-width=\"3\"><title>0 -&gt; 1 jump")) << s;
    EXPECT_NE(std::string::npos, s.find("stroke=\"#000066\" stroke-width=\"3\"><title>1 -&gt; 2 crouch jump")) << s;
    EXPECT_NE(std::string::npos, s.find("stroke=\"#ff3300\" stroke-width=\"3\"><title>2 -&gt; 3 ladder")) << s;
    EXPECT_NE(std::string::npos, s.find(">damage, flashlight, none</text>")) << s;
    // The closing tag with its newline is 7 characters long, so finding it at size - 7 means that
    // nothing follows it.
    EXPECT_EQ(s.size() - 7, s.rfind("</svg>\n"));
}

TEST_F(WayRenderTest, AreasAreLabelledAndOneWayPathsDashed)
{
    CWayGraph g = waytest::Square();
    g.aAreas = {"default", "yard <north>"};
    // Waypoints 0 and 1 stay in area 0, so the search for "default" below shows that this area
    // gets no label even while it's in use.
    g.aNodes[2].iAreaId = g.aNodes[3].iAreaId = 1;
    g.aNodes[0].aPaths.push_back({2, FPathNone, 0});
    const std::string s = Render(g);
    EXPECT_NE(std::string::npos, s.find(">yard &lt;north&gt;</text>")) << s;
    EXPECT_EQ(std::string::npos, s.find(">default</text>")) << s;
    // Only the path 0 -> 2 has no way back.
    size_t iFirst = s.find("stroke-dasharray");
    EXPECT_NE(std::string::npos, iFirst);
    EXPECT_EQ(std::string::npos, s.find("stroke-dasharray", iFirst + 1));
}

TEST_F(WayRenderTest, MapIsDrawnUnderAndBadPositionsLeftOut)
{
    const std::string sMap = Path("square.json");
    waytest::WriteBytes(sMap, R"({"name": "square", "solids": [{"mins": [-100, -100, -16], "maxs": [300, 300, 0]}],
                                     "spawns": [{"origin": [50, 50, 0]}]})");
    CWayGraph g = waytest::Square();
    // Waypoint 3 gets a coordinate that isn't a number; the waypoint added next has id 4 and is
    // finite but far off. Neither may be drawn, while waypoint 2 must still be.
    g.aNodes[3].vOrigin = Vector(NAN, 0, 64);
    waytest::AddWaypoint(g, 1e9f, 0);
    const std::string s = Render(g, {"--map", sMap});
    size_t iBox = s.find("<rect x=");
    size_t iWaypoint = s.find("<circle");
    EXPECT_NE(std::string::npos, iBox);
    // SVG paints in document order, so the map's box has to come before the first waypoint to lie
    // under it.
    EXPECT_LT(iBox, iWaypoint);
    EXPECT_EQ(std::string::npos, s.find("nan"));
    EXPECT_EQ(std::string::npos, s.find("<title>3 ")) << s;
    EXPECT_EQ(std::string::npos, s.find("<title>4 ")) << s;
    EXPECT_NE(std::string::npos, s.find("<title>2 ")) << s;
    EXPECT_NE(std::string::npos, s.find("<title>spawn point</title>")) << s;
}

} // namespace
