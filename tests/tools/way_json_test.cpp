// The JSON form holds everything a waypoint file holds: file -> JSON -> file gives the same bytes.
#include <cmath>

#include "way_fixture.h"
#include "way_json.h"

namespace
{
using waytool::CWayGraph;

// Runs both directions through the tool's own commands, so argument handling and file writing are
// tested along with the conversion.
class WayJsonTest : public waytest::WayToolTest
{
protected:
    // dump FILE, then load the dump into a new file; returns the new file's name.
    std::string RoundTrip(const std::string& sFile, std::string* pJson = nullptr)
    {
        waytest::CRun r = Run({"dump", sFile});
        EXPECT_EQ(0, r.iExit) << r.sErr;
        const std::string sJson = Path("dump.json"), sBack = Path("back.way");
        // The dump goes to standard output; it is saved unchanged, so load reads exactly what dump
        // printed.
        waytest::WriteBytes(sJson, r.sOut);
        waytest::CRun l = Run({"load", sJson, sBack});
        EXPECT_EQ(0, l.iExit) << l.sErr;
        if (pJson)
            *pJson = r.sOut;
        return sBack;
    }
};

TEST_F(WayJsonTest, ShippedArenaComesBackByteForByte)
{
    const std::string sBack = RoundTrip(waytest::ShippedArena());
    EXPECT_EQ(waytest::ReadBytes(waytest::ShippedArena()), waytest::ReadBytes(sBack));
}

TEST_F(WayJsonTest, EveryFieldComesBackByteForByte)
{
    // Areas, every type, bits without a name, a demo path, packed arguments of both signs, duplicate and
    // self paths as a file may hold them, and coordinates that no short decimal writes exactly.
    CWayGraph g = waytest::Square();
    // Waypoint 3 ends up with four paths below, which four waypoints would not allow; the fifth
    // makes room.
    waytest::AddWaypoint(g, 500, 500); // a file holds fewer paths per waypoint than waypoints
    // "default" has to come first, and the quotes in the last name test the escaping in the JSON.
    g.aAreas = {"default", "hall", "tower \"top\""};
    g.aNodes[0].iFlags = FWaypointAll;
    g.aNodes[0].iArgument = -123456789;
    g.aNodes[0].iAreaId = 2;
    // 0x8000 and 0x0800 have no names, so they come out after "camper" as one number: 32768 + 2048
    // = 34816.
    g.aNodes[1].iFlags = (TWaypointFlags)(FWaypointCamper | 0x8000 | 0x0800);
    // As a signed number this is -2147483647, so the top bit has to survive the trip.
    g.aNodes[1].iArgument = (int)0x80000001u;
    g.aNodes[1].iAreaId = 1;
    g.aNodes[1].vOrigin = Vector(0.1f, -1e-7f, 16383.999f);
    // Negative zero equals zero in a comparison, but its bytes differ, so losing the sign would
    // show up in the file.
    g.aNodes[2].vOrigin = Vector(-0.0f, 1.0f / 3.0f, -2.5e-38f);
    g.aNodes[2].aPaths[0].iFlags = FPathAll;
    // The largest argument a path can have.
    g.aNodes[2].aPaths[0].iArgument = 65535;
    g.aNodes[2].aPaths[1].iFlags = (TPathFlags)(FPathDemo | 7);
    // A path from 3 to itself; the next line adds a second path to 0, which the square already
    // links from 3.
    g.aNodes[3].aPaths.push_back({3, (TPathFlags)(FPathJump | 0x4000), 0x1234});
    g.aNodes[3].aPaths.push_back({0, FPathCrouch, 0});
    const std::string sFile = Write(g, "dm_square.way");

    std::string sJson;
    const std::string sBack = RoundTrip(sFile, &sJson);
    EXPECT_EQ(waytest::ReadBytes(sFile), waytest::ReadBytes(sBack));
    EXPECT_NE(std::string::npos, sJson.find("\"origin\":[0.1,-1e-07,16383.999]")) << sJson;
    EXPECT_NE(std::string::npos, sJson.find("\"flags\":[\"camper\",34816]")) << sJson;
    EXPECT_NE(std::string::npos, sJson.find("\"area\":\"tower \\\"top\\\"\"")) << sJson;
}

TEST_F(WayJsonTest, NonFiniteCoordinatesAreWordsAndComeBack)
{
    CWayGraph g = waytest::Square();
    // JSON has no numbers for these three, so the dump writes them as quoted words that load must
    // turn back into floats.
    g.aNodes[0].vOrigin = Vector(NAN, INFINITY, -INFINITY);
    std::string sJson;
    const std::string sBack = RoundTrip(Write(g, "dm_square.way"), &sJson);
    EXPECT_NE(std::string::npos, sJson.find("\"origin\":[\"nan\",\"inf\",\"-inf\"]")) << sJson;
    CWayGraph h;
    std::string sError;
    ASSERT_TRUE(waytool::ReadWaypoints(sBack, h, sError)) << sError;
    // NaN is not equal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(h.aNodes[0].vOrigin.x));
    EXPECT_EQ(INFINITY, h.aNodes[0].vOrigin.y);
    EXPECT_EQ(-INFINITY, h.aNodes[0].vOrigin.z);
}

TEST_F(WayJsonTest, FloatTextIsShortAndExact)
{
    // Besides everyday values, this takes in both zeros, a value near the largest float and the
    // smallest normal one.
    for (float f : {0.0f, -0.0f, 1.0f, 0.1f, 1.0f / 3.0f, -1e-7f, 3.4e38f, 1.17549435e-38f, 16383.999f, 900.0f})
    {
        std::string s = waytool::FloatText(f);
        EXPECT_EQ(f, std::strtof(s.c_str(), nullptr)) << s;
        // The comparison above holds for 0 and -0 alike, so the sign is checked separately.
        EXPECT_EQ(std::signbit(f), std::signbit(std::strtof(s.c_str(), nullptr))) << s;
    }
    // The shortest text that reads back as the same float, not the longer decimal expansion of its
    // stored value.
    EXPECT_EQ("0.1", waytool::FloatText(0.1f));
    EXPECT_EQ("900", waytool::FloatText(900.0f));
}

TEST_F(WayJsonTest, BadJsonIsRefusedAndTheOldFileKept)
{
    struct CBad
    {
        const char* szJson;
        const char* szError;
    };
    // Each text has one thing wrong, and szError is the part of the message that names it. In the
    // case with two paths and two waypoints both targets exist; it is refused because 2 is not
    // fewer than 2. The last case gives the area as a number, which is looked up in the area list
    // and not found.
    const CBad aCases[] = {
        {"{", "not valid JSON"},
        {"[]", "a JSON object with \"map\" (text) and \"waypoints\" (list) is needed"},
        {R"({"map": "m", "areas": ["hall"], "waypoints": []})", "the first area must be \"default\""},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0]}]})", "waypoint 0: \"origin\" must be three numbers a float can hold"},
        {R"({"map": "m", "waypoints": [{"origin": [1e39, 0, 0]}]})", "waypoint 0: \"origin\" must be three numbers a float can hold"},
        {R"({"map": "m", "waypoints": [{"id": 3, "origin": [0, 0, 0]}]})", "waypoint 0: \"id\" must be its place in the list, 0"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "flags": ["healthy"]}]})", "waypoint 0: unknown flag \"healthy\""},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "flags": [70000]}]})", "waypoint 0: a flag is a name or a number 0..65535, not 70000"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "area": "attic"}]})", "waypoint 0: area \"attic\" is not in \"areas\""},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "argument": 1.5}]})", "waypoint 0: \"argument\" must be a 32-bit whole number"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "paths": [{"flags": []}]}]})", "waypoint 0: every path needs \"to\", a waypoint id"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "paths": [{"to": 0, "argument": -1}]}]})", "waypoint 0: path to 0: \"argument\" must be a number 0..65535"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "paths": [{"to": 1}, {"to": 0}]}, {"origin": [1, 0, 0]}]})", "waypoint 0 has 2 paths, a file holds fewer paths than waypoints"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "paths": [{"to": 5}]}, {"origin": [1, 0, 0]}]})", "waypoint 0 has a path to missing waypoint 5"},
        {R"({"map": "m", "areas": ["default", ""], "waypoints": []})", "area \"\" can't be stored"},
        {R"({"map": "m", "waypoints": [{"origin": [0, 0, 0], "area": 4}]})", "waypoint 0 has area 4, which the area list lacks"},
    };
    // A good file stands at the target first, so a load that opened it for writing before checking
    // the JSON would be caught by the byte comparison in the loop.
    const std::string sOut = Write(waytest::Square(), "dm_square.way");
    const std::string sKept = waytest::ReadBytes(sOut);
    for (const CBad& c : aCases)
    {
        SCOPED_TRACE(c.szJson);
        waytest::WriteBytes(Path("bad.json"), c.szJson);
        waytest::CRun r = Run({"load", Path("bad.json"), sOut});
        EXPECT_EQ(1, r.iExit);
        // Refusals of load go to the error stream, unlike the findings of check, which are
        // ordinary output.
        EXPECT_NE(std::string::npos, r.sErr.find(c.szError)) << r.sErr;
        EXPECT_EQ(sKept, waytest::ReadBytes(sOut));
    }
}

} // namespace
