// The editor's automatic waypoints and paths and its drawing of the graph, on the simulated server with
// the drawing recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "waypoint.h"

namespace
{
// Expected lifetime of a drawing, about 1.033 s. It outlasts the one-second spacing of the
// drawings by two sixtieths, so one picture is still up when the next arrives.
const float fDuration = 1.0f + 2.0f / 60.0f;

// Builds on the source folder compiled in as TARVEX_SOURCE_DIR, so the maps are found from
// whatever working directory the tests run in.
std::string MapFile(const char* szName) { return std::string(TARVEX_SOURCE_DIR) + "/tests/plugin/maps/" + szName; }

// Fixture with one connected editor. m_pEditorEdict and m_pEditor are null until StartOn has run,
// so a test calls it before Walk, EditorPlayer or Run.
class WaypointEditorTest : public CommandsTest
{
protected:
    // The plugin on flat_room, then on the map of that name (null: stay on flat_room), with one editor.
    void StartOn(const char* szMap)
    {
        Start();
        if (szMap)
        {
            // A failed ASSERT leaves StartOn but not the calling test. The map change comes before
            // the connect, so the editor's pointers are taken on the map that the test uses.
            ASSERT_TRUE(Server().ChangeLevel(MapFile(szMap)));
            Server().RunTicks(2);
        }
        m_pEditorEdict = Connect("Editor", szWaypointId);
        m_pEditor = ClientOf(m_pEditorEdict);
        ASSERT_NE(nullptr, m_pEditor);
    }

    // Dereferences the player looked up from the edict, so StartOn must have connected the editor
    // first.
    sim::CPlayer& EditorPlayer() { return *Server().Player(m_pEditorEdict); }

    // Starts a walk to a point given at the feet and runs the server tick by tick until the player
    // has arrived. Waypoint creation runs during these ticks, which is how a walk lays a trail.
    void Walk(const Vector& vFeet)
    {
        Server().WalkTo(EditorPlayer(), vFeet);
        // The limit of 3000 ticks keeps a blocked player from hanging the test; the check after
        // the loop then reports that the walk did not end.
        for (int i = 0; i < 3000 && EditorPlayer().m_bWalking; ++i)
            Server().RunTicks(1);
        ASSERT_FALSE(EditorPlayer().m_bWalking);
    }

    // Drawings of a kind since the last Clear of the recorder.
    std::vector<sim::CDrawing> Drawn(sim::CDrawing::EKind eKind) const
    {
        // The result holds copies in the recorder's order, so it stays usable after the recorder
        // is cleared.
        std::vector<sim::CDrawing> a;
        for (const sim::CDrawing& d : m_pServer->Drawing().All())
            if (d.m_eKind == eKind)
                a.push_back(d);
        return a;
    }
    // Compares the whole text, so "1" finds the label of waypoint 1 but not a longer text that
    // contains a 1.
    std::vector<sim::CDrawing> Texts(const std::string& sText) const
    {
        std::vector<sim::CDrawing> a;
        for (const sim::CDrawing& d : Drawn(sim::CDrawing::EKindText))
            if (d.m_sText == sText)
                a.push_back(d);
        return a;
    }

    edict_t* m_pEditorEdict = nullptr;
    CClient* m_pEditor = nullptr;
};

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointEditorTest, WalkingLaysWaypoints256UnitsApartWithPathsBothWays)
{
    StartOn(nullptr);
    // Puts the feet at a known place before creation is switched on, because the first waypoint is
    // dropped where the editor stands.
    Server().Teleport(EditorPlayer(), Vector(-900.0f, 100.0f, 0.0f));
    Server().RunTicks(2);
    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint autocreate on"));
    Server().RunTicks(1);
    // No waypoint at all: the first one is dropped at the eye.
    ASSERT_EQ(1, CWaypoints::Size());
    // The feet are at height 0 and a standing eye is 64 above them, which gives z = 64.
    EXPECT_EQ(Vector(-900.0f, 100.0f, 64.0f), CWaypoints::Get(0).vOrigin);
    EXPECT_TRUE(CWaypoints::GetPaths(0).empty());
    EXPECT_EQ(0, m_pEditor->m_iCurrentWaypoint);
    // With a single waypoint there is no earlier one to point back to, so the destination is still
    // -1.
    EXPECT_EQ(-1, m_pEditor->iDestinationWaypoint);

    // The walk is sqrt(900² + 400²), about 984.9 units long. Steps of 256 fit into it three times,
    // at 256, 512 and 768, and with the first waypoint that makes four.
    Walk(Vector(0.0f, 500.0f, 0.0f));
    ASSERT_EQ(4, CWaypoints::Size());
    // Dividing by the length of the walk, 984.9, makes this a unit vector to compare the steps
    // with.
    const Vector vDirection = (Vector(0.0f, 500.0f, 64.0f) - CWaypoints::Get(0).vOrigin) * (1.0f / 984.9f);
    for (int i = 1; i < CWaypoints::Size(); ++i)
    {
        SCOPED_TRACE(i);
        const Vector& vPrev = CWaypoints::Get(i - 1).vOrigin;
        const Vector& v = CWaypoints::Get(i).vOrigin;
        // The spacing may fall a little short of 256 but must not exceed it, since two waypoints
        // further apart than that get no automatic path.
        EXPECT_NEAR(256.0f, vPrev.DistTo(v), 0.05f);
        EXPECT_LE(vPrev.DistTo(v), 256.0f);
        // Along the line walked.
        EXPECT_NEAR(0.0f, (v - vPrev).Normalized().Dot(vDirection) - 1.0f, 0.01f);
        // ASSERT rather than EXPECT, because the flags below are read through the pointer that
        // GetPath returns for this path.
        ASSERT_TRUE(CWaypoints::HasPath(i - 1, i));
        ASSERT_TRUE(CWaypoints::HasPath(i, i - 1));
        EXPECT_EQ(FPathNone, CWaypoints::GetPath(i - 1, i)->iFlags);
        EXPECT_EQ(FPathNone, CWaypoints::GetPath(i, i - 1)->iFlags);
    }
    // The waypoint laid last is the current one and the one before it has become the destination.
    EXPECT_EQ(3, m_pEditor->m_iCurrentWaypoint);
    EXPECT_EQ(2, m_pEditor->iDestinationWaypoint);

    // Walking back along the waypoints adds none; a dead editor adds none either.
    Walk(Vector(-880.0f, 100.0f, 0.0f));
    EXPECT_EQ(4, CWaypoints::Size());
    Server().ServerCommand("sim_kill Editor");
    Server().RunTicks(2);
    // Makes sure the next step tests a dead editor; a living one moved this far from the waypoints
    // would drop a new one.
    ASSERT_FALSE(m_pEditor->IsAlive());
    Server().Teleport(EditorPlayer(), Vector(700.0f, -700.0f, 0.0f));
    Server().RunTicks(5);
    EXPECT_EQ(4, CWaypoints::Size());

    // Switched off: nothing more, also after the respawn far away.
    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint autocreate off"));
    // Long enough for the killed editor to respawn, which the next line confirms before the checks
    // rely on it.
    Server().RunSeconds(6.0f);
    ASSERT_TRUE(m_pEditor->IsAlive());
    Server().Teleport(EditorPlayer(), Vector(700.0f, -700.0f, 0.0f));
    Server().RunTicks(5);
    EXPECT_EQ(4, CWaypoints::Size());
    // The editor is now more than 1400 units from the nearest waypoint, which lies near (-198,
    // 412), so no waypoint counts as current.
    EXPECT_EQ(-1, m_pEditor->m_iCurrentWaypoint);
}

// Holds the duck button during the walk and expects the crouched posture in both the path flags
// and the height of the waypoints.
TEST_F(WaypointEditorTest, CrouchingThroughAVentGivesCrouchPaths)
{
    StartOn("editor_route.json");
    Server().Teleport(EditorPlayer(), Vector(500.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint autocreate on"));
    Server().RunTicks(2);
    CBotCmd cDuck;
    cDuck.buttons = IN_DUCK;
    // The command stays in force during the walk. The ten ticks after it let the player get down
    // before he moves towards the vent.
    Server().SetCommand(EditorPlayer(), cDuck);
    Server().RunTicks(10);
    Walk(Vector(1050.0f, 0.0f, 0.0f));
    // The walk from x = 500 to x = 1050 covers 550 units, room for two steps of 256 after the
    // first waypoint.
    ASSERT_EQ(3, CWaypoints::Size());
    for (int i = 1; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(CWaypoints::HasPath(i - 1, i));
        ASSERT_TRUE(CWaypoints::HasPath(i, i - 1));
        // Both directions carry the crouch flag, since the way back leads through the same low
        // passage.
        EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(i - 1, i)->iFlags);
        EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(i, i - 1)->iFlags);
    }
    // Inside the vent the waypoints are at a crouching eye's height.
    EXPECT_NEAR(28.0f, CWaypoints::Get(2).vOrigin.z, 0.5f);
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointEditorTest, AutomaticPathFlagsComeFromTheTerrain)
{
    // Each row places two waypoints on the map and states which of the two paths must appear and
    // with which flags. The rows for the ledge and the drop show that the two directions are
    // judged separately: the ledge needs a jump on the way up and nothing on the way down.
    StartOn("editor_route.json");
    struct
    {
        const char* szCase;
        Vector v1, v2;
        // Passed as the last argument of CreatePathsWithAutoFlags. In the rows that set it, it
        // adds FPathCrouch to both directions on top of what the terrain asks for.
        bool bCrouched;
        // Forward is the path from v1 to v2, back the one from v2 to v1. The flags below count
        // only where the matching path is expected.
        bool bForward, bBack;
        TPathFlags iForward, iBack;
    } aCases[] = {
        {"flat", Vector(0, 0, 64), Vector(200, 0, 64), false, true, true, FPathNone, FPathNone},
        {"flat, crouching", Vector(0, 0, 64), Vector(200, 0, 64), true, true, true, FPathCrouch, FPathCrouch},
        {"onto the ledge", Vector(1300, 0, 64), Vector(1500, 0, 104), false, true, true, FPathJump, FPathNone},
        {"onto the ledge, crouching", Vector(1300, 0, 64), Vector(1500, 0, 104), true, true, true,
         FPathJump | FPathCrouch, FPathCrouch},
        {"down the drop", Vector(1780, 0, 104), Vector(2030, 0, 100), false, true, false, FPathDamage, FPathNone},
        {"up the drop", Vector(2030, 0, 100), Vector(1780, 0, 104), false, false, true, FPathNone, FPathDamage},
        {"too far", Vector(0, 0, 64), Vector(256.5f, 0, 64), false, false, false, FPathNone, FPathNone},
        {"256 apart", Vector(0, 0, 64), Vector(256, 0, 64), false, true, true, FPathNone, FPathNone},
        {"through the vent ceiling", Vector(600, 0, 100), Vector(800, 0, 100), false, false, false, FPathNone,
         FPathNone},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szCase);
        // Empties the graph for each row. Otherwise paths of the row before would still be there,
        // and existing paths are left alone.
        CWaypoints::Clear();
        int a = CWaypoints::Add(c.v1), b = CWaypoints::Add(c.v2);
        // The return value tells of the path back from b to a, not of success in general: "down
        // the drop" creates the path forward and still returns false.
        EXPECT_EQ(c.bBack, CWaypoints::CreatePathsWithAutoFlags(a, b, c.bCrouched));
        // Stops the test on a mismatch, because the pointer from GetPath is dereferenced below
        // whenever a path is expected.
        ASSERT_EQ(c.bForward, CWaypoints::HasPath(a, b));
        ASSERT_EQ(c.bBack, CWaypoints::HasPath(b, a));
        if (c.bForward)
        {
            EXPECT_EQ(c.iForward, CWaypoints::GetPath(a, b)->iFlags);
            // The length is the straight distance between the two origins, also where the path
            // climbs: onto the ledge it is sqrt(200² + 40²), about 204.
            EXPECT_FLOAT_EQ(c.v1.DistTo(c.v2), CWaypoints::GetPath(a, b)->fLength);
        }
        if (c.bBack)
        {
            EXPECT_EQ(c.iBack, CWaypoints::GetPath(b, a)->iFlags);
        }
    }

    // Paths that exist are left as they are.
    CWaypoints::Clear();
    int a = CWaypoints::Add(Vector(0, 0, 64)), b = CWaypoints::Add(Vector(200, 0, 64));
    // One direction exists beforehand with a flag that the terrain would not give, so any
    // overwriting would show.
    CWaypoints::CreatePath(a, b, 0.0f, FPathStop);
    // Only the missing path from b to a is created here, and it gets the crouch flag from the
    // argument.
    EXPECT_TRUE(CWaypoints::CreatePathsWithAutoFlags(a, b, true));
    EXPECT_EQ(FPathStop, CWaypoints::GetPath(a, b)->iFlags);
    EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(b, a)->iFlags);
    // Now both paths exist and nothing is left to create, hence false, although the path back is
    // there.
    EXPECT_FALSE(CWaypoints::CreatePathsWithAutoFlags(a, b, true));

    // The fixture's own Clear, not that of CWaypoints: the two waypoints stay, and Lines is read
    // afresh for the call below.
    Clear();
    // Only ids 0 and 1 exist, so 7 must be refused with false and a logged assertion instead of
    // being used as an index.
    EXPECT_FALSE(CWaypoints::CreatePathsWithAutoFlags(a, 7, false));
    bool bAsserted = false;
    // The rfind with position 0 tests for a prefix, so the path and line number that follow "file
    // " in the message do not matter.
    for (const CLoggedLine& l : Lines())
        bAsserted |= l.iLevel == ELogLevelError &&
                     l.sText.rfind("Assert failed: (CWaypoints::IsValid(iWaypoint1) && CWaypoints::IsValid(iWaypoint2)); "
                                   "in CreatePathsWithAutoFlags(), file ", 0) == 0;
    EXPECT_TRUE(bAsserted)
        << Dump();
}

TEST_F(WaypointEditorTest, AutoPathsReachTheWaypointsAroundTheNewOne)
{
    // Ids follow the order of the Add calls: the four waypoints here are 0 to 3 and the new one is
    // 4.
    StartOn(nullptr);
    CWaypoints::Add(Vector(0, 0, 64));
    CWaypoints::Add(Vector(-150, 100, 64));
    CWaypoints::Add(Vector(500, 0, 64)); // in a neighbouring cell but too far for a path
    CWaypoints::Add(Vector(-900, 0, 64)); // outside the cells around
    int id = CWaypoints::Add(Vector(100, 50, 64));
    CWaypoints::CreateAutoPaths(id, false);
    // The distance to waypoint 0 is about 112 and to waypoint 1 about 255, just inside the limit
    // of 256. Waypoint 2 is about 403 away and gets nothing.
    EXPECT_TRUE(CWaypoints::HasPath(id, 0));
    EXPECT_TRUE(CWaypoints::HasPath(0, id));
    EXPECT_TRUE(CWaypoints::HasPath(id, 1));
    EXPECT_TRUE(CWaypoints::HasPath(1, id));
    EXPECT_FALSE(CWaypoints::HasPath(id, 2));
    EXPECT_FALSE(CWaypoints::HasPath(id, 3));
    // Waypoints 0 and 1 are only about 180 apart, but paths are made just between the new waypoint
    // and the others, not among its neighbours.
    EXPECT_FALSE(CWaypoints::HasPath(0, 1));
    EXPECT_EQ(2, CWaypoints::GetPaths(id).size());
}

//------------------------------------------------------------------------------------------------------
TEST(WaypointColorTest, FirstMatchingTypeDecides)
{
    // Rows with two flags fix the order of precedence. Stop with sniper gives blue although sniper
    // alone is red, so stop is tested first. Weapon with ammo gives yellow and not the dark yellow
    // of ammo alone.
    struct
    {
        int iFlags;
        int r, g, b;
    } aWaypoints[] = {
        {FWaypointNone, 0, 255, 255},
        {FWaypointStop | FWaypointSniper, 0, 0, 255},
        {FWaypointCamper, 51, 0, 0},
        {FWaypointSniper, 255, 0, 0},
        {FWaypointWeapon | FWaypointAmmo, 255, 255, 0},
        {FWaypointAmmo, 51, 51, 0},
        {FWaypointHealth | FWaypointArmor, 255, 255, 255},
        {FWaypointHealthMachine, 102, 102, 102},
        {FWaypointArmor, 0, 255, 0},
        {FWaypointArmorMachine, 0, 51, 0},
        {FWaypointButton, 138, 43, 226},
        {FWaypointSeeButton, 138, 43, 226},
    };
    for (const auto& c : aWaypoints)
    {
        SCOPED_TRACE(c.iFlags);
        unsigned char r, g, b;
        CWaypoint::GetColor((TWaypointFlags)c.iFlags, r, g, b);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
    }

    // Crouch together with jump has a colour of its own, (0, 0, 102), unlike jump with door or
    // crouch with damage. Damage and flashlight have none and fall back to the colour of a path
    // without flags.
    struct
    {
        int iFlags;
        int r, g, b;
    } aPaths[] = {
        {FPathNone, 0, 127, 127},
        {FPathDemo | FPathBreak, 255, 0, 255},
        {FPathBreak | FPathSprint, 255, 0, 0},
        {FPathSprint, 255, 255, 0},
        {FPathStop | FPathLadder, 102, 102, 0},
        {FPathLadder | FPathJump, 255, 51, 0},
        {FPathCrouch | FPathJump, 0, 0, 102},
        {FPathJump | FPathDoor, 0, 0, 255},
        {FPathCrouch | FPathDamage, 0, 255, 0},
        {FPathDoor | FPathTotem, 138, 43, 226},
        {FPathTotem, 150, 72, 0},
        {FPathDamage, 0, 127, 127},
        {FPathFlashlight, 0, 127, 127},
    };
    for (const auto& c : aPaths)
    {
        SCOPED_TRACE(c.iFlags);
        unsigned char r, g, b;
        CWaypointPath::GetColor((TPathFlags)c.iFlags, r, g, b);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
    }
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointEditorTest, DrawsOncePerSecondWithTheWaypointAndPathColours)
{
    StartOn(nullptr);
    Server().Teleport(EditorPlayer(), Vector(0.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    // Lies exactly at the editor's eye, so it becomes the current waypoint on the next tick.
    int a = CWaypoints::Add(Vector(0, 0, 64), FWaypointWeapon | FWaypointAmmo);
    int b = CWaypoints::Add(Vector(200, 0, 64));
    CWaypoints::Add(Vector(-900, -900, 64)); // outside the cells around the editor
    CWaypoints::AddAreaName(kest::string("hall"));
    // Index 0 is "default", so the name added just before has index 1.
    CWaypoints::Get(b).iAreaId = 1;
    // The two directions carry different flags. The colour of the one path beam checked below
    // therefore tells that it is the path leaving the current waypoint.
    CWaypoints::CreatePath(a, b, 0.0f, FPathCrouch | FPathJump);
    CWaypoints::CreatePath(b, a);
    m_pEditor->iWaypointDrawFlags = FWaypointDrawAll;
    m_pEditor->iPathDrawFlags = FPathDrawAll;
    m_pEditor->iDestinationWaypoint = b;
    Server().RunTicks(1);
    ASSERT_EQ(a, m_pEditor->m_iCurrentWaypoint);

    // Let a drawing pass, then watch a little more than three seconds from a fresh record.
    Server().RunSeconds(1.1f);
    // Dropping the earlier drawings makes the count below start right after a known stretch of
    // drawing.
    Server().Drawing().Clear();
    Server().RunSeconds(3.05f);

    // All texts of one drawing carry the same time, so the set holds one entry per drawing, sorted
    // for the comparison of neighbours.
    std::set<float> aTimes;
    for (const sim::CDrawing& d : Texts("Current"))
        aTimes.insert(d.m_fTime);
    ASSERT_EQ(3u, aTimes.size());
    float fPrevious = -1.0f;
    for (float f : aTimes)
    {
        if (fPrevious >= 0.0f)
        {
            // A drawing can happen only on a tick, so the gap may miss one second by up to one
            // tick interval.
            EXPECT_NEAR(1.0f, f - fPrevious, Server().TickInterval() + 0.001f);
        }
        fPrevious = f;
    }
    const float fFirst = *aTimes.begin();

    // One drawing: everything drawn at its moment.
    std::vector<sim::CDrawing> aBoxes, aLines, aBeams, aTexts;
    for (const sim::CDrawing& d : Server().Drawing().All())
    {
        // Exact comparison of floats is fine here, because fFirst is itself one of the recorded
        // times and not a computed value.
        if (d.m_fTime != fFirst)
            continue;
        EXPECT_FLOAT_EQ(fDuration, d.m_fDuration);
        if (d.m_eKind == sim::CDrawing::EKindBox)
            aBoxes.push_back(d);
        else if (d.m_eKind == sim::CDrawing::EKindLine)
            aLines.push_back(d);
        else if (d.m_eKind == sim::CDrawing::EKindBeam)
            aBeams.push_back(d);
        else
            aTexts.push_back(d);
    }

    // Waypoint a: yellow (weapon before ammo), box at the feet, beam and line down to the feet.
    ASSERT_EQ(2u, aBoxes.size());
    // The box starts at its lower corner: 18 units back from the origin in x and y, and 64 down
    // from the eye to the feet. Its extents then run from zero to 36 x 36 x 72.
    EXPECT_EQ(Vector(-18, -18, 0), aBoxes[0].m_vStart);
    EXPECT_EQ(Vector(0, 0, 0), aBoxes[0].m_vMins);
    EXPECT_EQ(Vector(36, 36, 72), aBoxes[0].m_vMaxs);
    EXPECT_EQ(QAngle(0, 0, 0), aBoxes[0].m_aAngles);
    EXPECT_EQ(0, aBoxes[0].m_iA);
    EXPECT_EQ((std::vector<int>{255, 255, 0}), (std::vector<int>{aBoxes[0].m_iR, aBoxes[0].m_iG, aBoxes[0].m_iB}));
    EXPECT_EQ((std::vector<int>{0, 255, 255}), (std::vector<int>{aBoxes[1].m_iR, aBoxes[1].m_iG, aBoxes[1].m_iB}));
    EXPECT_EQ(Vector(182, -18, 0), aBoxes[1].m_vStart);

    // Two waypoint beams (width 8) and the path beam of the current waypoint (width 4, a quarter eye lower).
    ASSERT_EQ(3u, aBeams.size());
    EXPECT_EQ(Vector(0, 0, 64), aBeams[0].m_vStart);
    EXPECT_EQ(Vector(0, 0, 0), aBeams[0].m_vEnd);
    EXPECT_FLOAT_EQ(8.0f, aBeams[0].m_fWidth);
    // A quarter of the eye height of 64 is 16, and 64 - 16 = 48. The path thus runs below the
    // waypoint's own origin.
    EXPECT_EQ(Vector(0, 0, 48), aBeams[2].m_vStart);
    EXPECT_EQ(Vector(200, 0, 48), aBeams[2].m_vEnd);
    EXPECT_FLOAT_EQ(4.0f, aBeams[2].m_fWidth);
    EXPECT_EQ((std::vector<int>{0, 0, 102}), (std::vector<int>{aBeams[2].m_iR, aBeams[2].m_iG, aBeams[2].m_iB}));
    // The lines come in the same order as the beams: one for each of the two waypoints, then the
    // path.
    ASSERT_EQ(3u, aLines.size());
    EXPECT_EQ(Vector(0, 0, 48), aLines[2].m_vStart);
    EXPECT_EQ(Vector(200, 0, 48), aLines[2].m_vEnd);
    EXPECT_EQ((std::vector<int>{0, 0, 102}), (std::vector<int>{aLines[2].m_iR, aLines[2].m_iG, aLines[2].m_iB}));

    // Texts: id, area and types 20 units below each waypoint, then "Current" and "Destination".
    struct
    {
        std::string sText;
        Vector v;
        // The three texts of a waypoint share one position; the line offset stacks them so that
        // they do not cover each other.
        int iLine;
    } aExpected[] = {
        {"0", Vector(0, 0, 44), 0},      {"default", Vector(0, 0, 44), 1},  {"weapon ammo", Vector(0, 0, 44), 2},
        {"1", Vector(200, 0, 44), 0},    {"hall", Vector(200, 0, 44), 1},   {"none", Vector(200, 0, 44), 2},
        {"Current", Vector(0, 0, 64), 0}, {"Destination", Vector(200, 0, 54), 0},
    };
    // Three texts for each of the two waypoints nearby plus the two markers. The waypoint at
    // (-900, -900) adds nothing.
    ASSERT_EQ(8u, aTexts.size());
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(aExpected[i].sText);
        EXPECT_EQ(aExpected[i].sText, aTexts[i].m_sText);
        EXPECT_EQ(aExpected[i].v, aTexts[i].m_vStart);
        EXPECT_EQ(aExpected[i].iLine, aTexts[i].m_iLineOffset);
    }
}

// The texts for the current waypoint and the destination belong to path drawing. Each of the two
// kinds of drawing is switched on alone here to show that neither brings along the other's parts.
TEST_F(WaypointEditorTest, WaypointDrawingAloneShowsNeitherCurrentNorDestination)
{
    StartOn(nullptr);
    Server().Teleport(EditorPlayer(), Vector(0.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    CWaypoints::Add(Vector(0, 0, 64));
    CWaypoints::Add(Vector(200, 0, 64));
    CWaypoints::CreatePath(0, 1);
    m_pEditor->iDestinationWaypoint = 1;
    m_pEditor->iWaypointDrawFlags = FWaypointDrawLine;
    Server().Drawing().Clear();
    Server().RunSeconds(2.1f);
    EXPECT_TRUE(Texts("Current").empty());
    EXPECT_TRUE(Texts("Destination").empty());
    EXPECT_TRUE(Drawn(sim::CDrawing::EKindBeam).empty());
    std::vector<sim::CDrawing> aLines = Drawn(sim::CDrawing::EKindLine);
    // At least two drawings fall into 2.1 s, and each gives one line for each of the two
    // waypoints, so four or more.
    ASSERT_GE(aLines.size(), 4u);
    for (const sim::CDrawing& d : aLines)
        EXPECT_FLOAT_EQ(64.0f, d.m_vStart.z - d.m_vEnd.z); // waypoint lines only, no path lines

    // Paths alone: the current waypoint's paths and both texts, no waypoint.
    m_pEditor->iWaypointDrawFlags = FWaypointDrawNone;
    m_pEditor->iPathDrawFlags = FPathDrawLine;
    Server().Drawing().Clear();
    Server().RunSeconds(2.1f);
    EXPECT_FALSE(Texts("Current").empty());
    EXPECT_FALSE(Texts("Destination").empty());
    // Both ends of a path line are at the same height on this flat floor. A waypoint's line would
    // show a difference of 64.
    for (const sim::CDrawing& d : Drawn(sim::CDrawing::EKindLine))
        EXPECT_FLOAT_EQ(0.0f, d.m_vStart.z - d.m_vEnd.z);
}

// The next drawing is due at a stored time. If the clock jumps back, that time lies far ahead, and
// waiting for it would stop the drawing for a long while.
TEST_F(WaypointEditorTest, AClockSetBackDrawsAtOnceAndThenOncePerSecond)
{
    StartOn(nullptr);
    Server().Teleport(EditorPlayer(), Vector(0.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    CWaypoints::Add(Vector(0, 0, 64));
    m_pEditor->iWaypointDrawFlags = FWaypointDrawText;
    // The clock is static and outlives this test, so it is kept here and put back at the end.
    const float fSavedTime = CTarvexPlugin::fTime;

    // A drawing far ahead on the clock, then the clock is set back by much more than a second.
    CTarvexPlugin::fTime = 1000.0f;
    Server().RunTicks(1);
    // A drawing at about 1000 sets the next one a second later.
    ASSERT_NEAR(1001.0f, CWaypoints::GetNextDrawTime(), 0.1f);
    CTarvexPlugin::fTime = 5.0f;
    Server().Drawing().Clear();
    Server().RunTicks(1);
    EXPECT_EQ(1u, Texts("0").size());
    // The due time must have been counted anew from the clock of 5, which gives about 6, and not
    // kept at 1001.
    EXPECT_LT(CWaypoints::GetNextDrawTime(), 6.5f);
    // Back to the usual spacing from there on.
    Server().RunSeconds(0.5f);
    // Half a second after the drawing the next is not yet due; at 1.1 s in all it has been made.
    EXPECT_EQ(1u, Texts("0").size());
    Server().RunSeconds(0.6f);
    EXPECT_EQ(2u, Texts("0").size());

    CTarvexPlugin::fTime = fSavedTime;
}

TEST_F(WaypointEditorTest, OnlyWaypointsInTheViewersVisibleSetAreDrawn)
{
    StartOn("editor_pvs.json");
    Server().Teleport(EditorPlayer(), Vector(-100.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    CWaypoints::Add(Vector(-150, 0, 64)); // same cluster
    // Only 200 units from the viewer, a distance at which the colour test above does get a
    // waypoint drawn. It is visibility and not range that hides it.
    CWaypoints::Add(Vector(100, 0, 64));  // the other cluster, not seen
    m_pEditor->iWaypointDrawFlags = FWaypointDrawText;
    Server().Drawing().Clear();
    Server().RunSeconds(1.1f);
    EXPECT_FALSE(Texts("0").empty());
    EXPECT_TRUE(Texts("1").empty());
}

// The time of the next drawing is shared by all clients. A client without draw flags must not use
// up the moment when it is due, or the one after it would get nothing.
TEST_F(WaypointEditorTest, AClientThatDrawsNothingLeavesTheDrawingToOthers)
{
    StartOn(nullptr);
    // The first client, in the lower slot, draws nothing; the second one asks for text.
    edict_t* pSecondEdict = Connect("Second", szWaypointId);
    CClient* pSecond = ClientOf(pSecondEdict);
    // The case needs the idle client in the lower slot, so the order is checked and not assumed.
    ASSERT_LT(m_pEditor->GetIndex(), pSecond->GetIndex());
    Server().Teleport(*Server().Player(pSecondEdict), Vector(0.0f, 0.0f, 0.0f));
    Server().RunTicks(2);
    CWaypoints::Add(Vector(0, 0, 64));
    pSecond->iWaypointDrawFlags = FWaypointDrawText;
    Server().Drawing().Clear();
    Server().RunSeconds(2.05f);
    std::set<float> aTimes;
    for (const sim::CDrawing& d : Texts("0"))
        aTimes.insert(d.m_fTime);
    // Drawn again every second for the second client (two or three times in 2.05 s, depending on where
    // the once-per-second clock stood when the test began).
    ASSERT_GE(aTimes.size(), 2u);
    EXPECT_LE(aTimes.size(), 3u);
    // Far enough below zero for the first time to pass the comparison, which has no real
    // predecessor.
    float fPrevious = -10.0f;
    for (float fTime : aTimes)
    {
        EXPECT_GE(fTime - fPrevious, 0.99f);
        fPrevious = fTime;
    }
}
} // namespace
