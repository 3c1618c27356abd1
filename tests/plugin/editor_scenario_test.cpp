// An admin makes a map's waypoints on the simulated server, typing the commands in the game: walks a route
// through a crouch vent, onto a ledge and down a drop with automatic creation on, annotates, connects,
// groups into areas, saves, changes level and gets the same graph back.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "commands_fixture.h"
#include "waypoint.h"

namespace
{
std::string RouteMap() { return std::string(TARVEX_SOURCE_DIR) + "/tests/plugin/maps/editor_route.json"; }

// Everything of the graph that the waypoint file keeps.
struct CGraphSnapshot
{
    struct CArc
    {
        int iTarget;
        int iFlags, iArgument;
        float fLength;
        bool operator==(const CArc& o) const
        {
            return iTarget == o.iTarget && iFlags == o.iFlags && iArgument == o.iArgument && fLength == o.fLength;
        }
    };
    struct CNode
    {
        Vector vOrigin;
        int iFlags, iArgument, iArea;
        std::vector<CArc> aArcs;
        bool operator==(const CNode& o) const
        {
            return vOrigin == o.vOrigin && iFlags == o.iFlags && iArgument == o.iArgument && iArea == o.iArea &&
                   aArcs == o.aArcs;
        }
    };
    std::vector<CNode> aNodes;
    std::vector<std::string> aAreas;

    static CGraphSnapshot Take()
    {
        CGraphSnapshot s;
        for (int i = 0; i < CWaypoints::Size(); ++i)
        {
            const CWaypoint& w = CWaypoints::Get(i);
            CNode n{w.vOrigin, w.iFlags, w.iArgument, w.iAreaId, {}};
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                n.aArcs.push_back({a.target, a.edge.iFlags, a.edge.iArgument, a.edge.fLength});
            s.aNodes.push_back(n);
        }
        for (const kest::string& sArea : CWaypoints::GetAreas())
            s.aAreas.push_back(sArea.c_str());
        return s;
    }
    bool operator==(const CGraphSnapshot& o) const { return aNodes == o.aNodes && aAreas == o.aAreas; }
};

class EditorScenarioTest : public CommandsTest
{
protected:
    sim::CPlayer& Player() { return *Server().Player(m_pEdict); }
    CClient* Client() { return ClientOf(m_pEdict); }

    void Walk(const Vector& vFeet)
    {
        Server().WalkTo(Player(), vFeet);
        for (int i = 0; i < 3000 && Player().m_bWalking; ++i)
            Server().RunTicks(1);
        ASSERT_FALSE(Player().m_bWalking);
    }

    // Stands on a waypoint, which becomes the current one.
    void StandOn(int id)
    {
        Vector vFeet = CWaypoints::Get(id).vOrigin;
        vFeet.z -= 64.0f;
        Server().Teleport(Player(), vFeet);
        Server().RunTicks(2);
        ASSERT_EQ(id, Client()->m_iCurrentWaypoint);
    }

    // A line typed in the game; the client's console must show sExpected (when given) and no failure report.
    void Type(const std::string& sLine, const std::string& sExpected = "")
    {
        SCOPED_TRACE(sLine);
        ClientLine(m_pEdict, "tarvex " + sLine);
        std::string sOutput = Server().ClientOutput(m_pEdict);
        if (!sExpected.empty())
        {
            EXPECT_NE(std::string::npos, sOutput.find(sExpected)) << sOutput;
        }
        EXPECT_EQ(std::string::npos, sOutput.find("Command error.")) << sOutput;
        EXPECT_EQ(std::string::npos, sOutput.find("access")) << sOutput;
    }

    // The single path whose flags hold iFlag: (from, to); (-1, -1) when there is not exactly one.
    static std::pair<int, int> OnlyPathWith(TPathFlags iFlag)
    {
        std::pair<int, int> found(-1, -1);
        int iCount = 0;
        for (int i = 0; i < CWaypoints::Size(); ++i)
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                if (a.edge.iFlags & iFlag)
                {
                    found = {i, a.target};
                    ++iCount;
                }
        return iCount == 1 ? found : std::pair<int, int>(-1, -1);
    }

    edict_t* m_pEdict = nullptr;
};

TEST_F(EditorScenarioTest, AnAdminMakesSavesAndReloadsAMapsWaypoints)
{
    Start();
    ASSERT_TRUE(Server().ChangeLevel(RouteMap()));
    Server().RunTicks(2);
    m_pEdict = Connect("Mapper", szWaypointId);
    ASSERT_EQ(FCommandAccessWaypoint, Client()->iAccessFlags);
    Server().Teleport(Player(), Vector(0.0f, 0.0f, 0.0f));
    Server().RunTicks(2);

    // The walk: along the floor, crouching through the vent, up onto the ledge and down the drop.
    Type("waypoint autocreate on", "Auto create waypoints is on.");
    Server().RunTicks(1);
    Walk(Vector(560.0f, 0.0f, 0.0f));
    CBotCmd cDuck;
    cDuck.buttons = IN_DUCK;
    Server().SetCommand(Player(), cDuck);
    Server().RunTicks(10);
    Walk(Vector(1130.0f, 0.0f, 0.0f));
    Server().SetCommand(Player(), CBotCmd());
    Server().RunTicks(10);
    Walk(Vector(1390.0f, 0.0f, 0.0f));
    Server().Teleport(Player(), Vector(1410.0f, 0.0f, 40.0f)); // climbs onto the ledge
    Server().RunTicks(2);
    Walk(Vector(2400.0f, 0.0f, -160.0f));
    Server().RunTicks(30);
    Type("waypoint autocreate off", "Auto create waypoints is off.");
    EXPECT_EQ(100, Player().m_iHealth);

    // Waypoints 256 units apart along the route, each connected both ways where the terrain allows.
    const int n = CWaypoints::Size();
    ASSERT_GE(n, 9);
    EXPECT_EQ(Vector(0.0f, 0.0f, 64.0f), CWaypoints::Get(0).vOrigin);
    for (int i = 1; i < n; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(256.0f, CWaypoints::Get(i - 1).vOrigin.DistTo(CWaypoints::Get(i).vOrigin), 0.05f);
        EXPECT_GT(CWaypoints::Get(i).vOrigin.x, CWaypoints::Get(i - 1).vOrigin.x);
        EXPECT_TRUE(CWaypoints::HasPath(i - 1, i) || CWaypoints::HasPath(i, i - 1));
    }
    // The vent: crouch paths both ways between the waypoints made crouching.
    int iCrouchPaths = 0;
    for (int i = 1; i < n; ++i)
    {
        const CWaypointPath* pForward = CWaypoints::GetPath(i - 1, i);
        const CWaypointPath* pBack = CWaypoints::GetPath(i, i - 1);
        if (pForward && (pForward->iFlags & FPathCrouch))
        {
            ++iCrouchPaths;
            ASSERT_NE(nullptr, pBack);
            EXPECT_EQ(FPathCrouch, pBack->iFlags);
            EXPECT_LT(CWaypoints::Get(i).vOrigin.z, 40.0f); // under the vent's ceiling
        }
    }
    EXPECT_EQ(2, iCrouchPaths);
    // The ledge: one jump, up.
    std::pair<int, int> cJump = OnlyPathWith(FPathJump);
    ASSERT_NE(-1, cJump.first);
    EXPECT_EQ(cJump.first + 1, cJump.second);
    EXPECT_NEAR(64.0f, CWaypoints::Get(cJump.first).vOrigin.z, 1.0f);
    EXPECT_NEAR(104.0f, CWaypoints::Get(cJump.second).vOrigin.z, 1.0f);
    ASSERT_TRUE(CWaypoints::HasPath(cJump.second, cJump.first));
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(cJump.second, cJump.first)->iFlags);
    // The drop: one damage path, down, and no way back up.
    std::pair<int, int> cDrop = OnlyPathWith(FPathDamage);
    ASSERT_NE(-1, cDrop.first);
    EXPECT_EQ(cDrop.first + 1, cDrop.second);
    EXPECT_NEAR(104.0f, CWaypoints::Get(cDrop.first).vOrigin.z, 1.0f);
    EXPECT_FALSE(CWaypoints::HasPath(cDrop.second, cDrop.first));
    EXPECT_EQ(n - 1, Client()->m_iCurrentWaypoint);

    // Annotations: ammo where the route ends, health at waypoint 1, a timed jump.
    Type("waypoint addtype ammo", "Types ammo (16) added to waypoint " + std::to_string(n - 1) + ".");
    Type("waypoint argument weapon 3 0 ammo 20 0");
    Type("waypoint argument", "Weapon ammo 20, secondary no.");
    StandOn(1);
    Type("waypoint addtype health", "Types health (32) added to waypoint 1.");
    Type("waypoint argument health 25");
    Type("waypoint info", "Waypoint id 1: flags health");
    StandOn(cJump.first);
    Type("waypoint destination " + std::to_string(cJump.second),
         "Path 'destination' is waypoint " + std::to_string(cJump.second) + ".");
    Type("path argument 3 5", "action time 3, action duration 5.");
    Type("path info", "has flags: jump.");

    // Connections made by hand: a shortcut and a sprint.
    StandOn(1);
    Type("waypoint destination 0");
    Type("path create 2 0", "Path created: from 2 to 0.");
    Type("path addtype sprint", "Added path types sprint (path from 1 to 0).");
    Type("path remove 0 1", "Path removed: from 0 to 1.");

    // Areas.
    Type("waypoint area set 0 start");
    Type("waypoint area set 1 start");
    Type("waypoint area set " + std::to_string(cJump.second) + " ledge");
    Type("waypoint area set " + std::to_string(n - 1) + " pit");
    Type("waypoint area rename pit lower floor", "Renamed 'pit' to 'lower floor'.");
    Type("waypoint area set " + std::to_string(n - 1), "is at area lower floor (3).");
    Type("waypoint area show", "Area names:\n   - default\n   - start\n   - ledge\n   - lower floor");

    // Drawing around the editor.
    Type("waypoint drawtype all", "Waypoints drawing is on.");
    Type("path drawtype beam", "Path drawing is on.");
    Server().Drawing().Clear();
    Server().RunSeconds(1.1f);
    bool bCurrent = false;
    for (const sim::CDrawing& d : Server().Drawing().All())
        bCurrent |= d.m_eKind == sim::CDrawing::EKindText && d.m_sText == "Current" &&
                    d.m_vStart == CWaypoints::Get(1).vOrigin;
    EXPECT_TRUE(bCurrent);

    Type("waypoint save", std::to_string(n) + " waypoints saved.");
    const CGraphSnapshot cSaved = CGraphSnapshot::Take();

    // Another map, then back: the level start loads the saved graph.
    ASSERT_TRUE(Server().ChangeLevel("flat_room"));
    Server().RunTicks(2);
    EXPECT_EQ(0, CWaypoints::Size());
    ASSERT_TRUE(Server().ChangeLevel(RouteMap()));
    Server().RunTicks(2);
    ASSERT_NE(nullptr, Client());
    EXPECT_TRUE(CGraphSnapshot::Take() == cSaved);

    // And the load command gives it again, after the editor threw the graph away.
    Type("waypoint clear", "All waypoints deleted.");
    EXPECT_EQ(0, CWaypoints::Size());
    Type("waypoint load", std::to_string(n) + " waypoints loaded.");
    EXPECT_TRUE(CGraphSnapshot::Take() == cSaved);
    EXPECT_EQ(-1, Client()->iDestinationWaypoint);
    Server().RunTicks(2);
    EXPECT_TRUE(CWaypoints::IsValid(Client()->m_iCurrentWaypoint));
}

//------------------------------------------------------------------------------------------------------
TEST_F(EditorScenarioTest, AHumanWithoutAccessMayOnlyLookAround)
{
    Start();
    m_pEdict = Connect("Guest", szNoAccessId);
    CWaypoints::Add(Client()->GetHead());
    Server().RunTicks(2);
    ASSERT_EQ(0, Client()->m_iCurrentWaypoint);
    const char* aRefused[] = {"waypoint addtype stop", "waypoint area remove x", "waypoint area rename x y",
                              "waypoint area set x", "waypoint area show", "waypoint argument",
                              "waypoint autocreate on", "waypoint clear", "waypoint create", "waypoint drawtype all",
                              "waypoint load", "waypoint move", "waypoint remove", "waypoint removetype",
                              "waypoint save", "path autocreate on", "path addtype jump", "path argument",
                              "path create", "path drawtype all", "path info", "path remove", "path removetype"};
    for (const char* szLine : aRefused)
    {
        SCOPED_TRACE(szLine);
        ClientLine(m_pEdict, std::string("tarvex ") + szLine);
        EXPECT_NE(std::string::npos,
                  Server().ClientOutput(m_pEdict).find("Sorry, you don't have access to this command."));
    }
    EXPECT_EQ(1, CWaypoints::Size());
    EXPECT_FALSE(Client()->bAutoCreateWaypoints);

    ClientLine(m_pEdict, "tarvex waypoint info");
    EXPECT_NE(std::string::npos, Server().ClientOutput(m_pEdict).find("Waypoint id 0: flags none"));
    ClientLine(m_pEdict, "tarvex waypoint destination");
    EXPECT_NE(std::string::npos, Server().ClientOutput(m_pEdict).find("Path 'destination' is waypoint 0."));
    ClientLine(m_pEdict, "tarvex waypoint reset");
    EXPECT_NE(std::string::npos, Server().ClientOutput(m_pEdict).find("Current waypoint 0."));
}
} // namespace
