// The waypoint, path and area commands on the simulated server: their messages, levels and results, the
// argument conventions and the handling of hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "item.h"
#include "waypoint.h"

namespace
{
// Expected answer when a command that needs a player is run with a null client, which stands for
// the server console. The first test also checks that it stays away for the one command the
// console may run.
const char* const szLogin = "Please login to server to execute this command.";

// Base of most tests here: a started server with one connected player who has waypoint access.
// Tests change the static graph of CWaypoints and the fields of the editor directly, then run a
// command and check both. They count on an empty graph at the start, so the first added waypoint
// has id 0.
class WaypointCommandsTest : public CommandsTest
{
protected:
    // The order matters: the base prepares the environment, Start brings the server up, and then a
    // player can connect and its client be looked up. The assertion stops a test before its body,
    // since a null editor would turn each run into a console run that fails with the login
    // message.
    void SetUp() override
    {
        CommandsTest::SetUp();
        Start();
        m_pEditorEdict = Connect("Editor", szWaypointId);
        m_pEditor = ClientOf(m_pEditorEdict);
        ASSERT_NE(nullptr, m_pEditor);
    }

    TCommandResult Editor(const std::string& sWords) { return Run(m_pEditor, sWords); }

    // The root run for the editor with words as given (blanks and all).
    TCommandResult EditorWords(const std::vector<std::string>& aWords)
    {
        // Drops the lines of earlier runs, so that the checks after this call see what this run
        // alone has logged. One test relies on it when it expects exactly one line after an
        // earlier refusal.
        Clear();
        // The pointers refer to the caller's strings, which outlive the call below. Empty words
        // and words with blanks or tabs arrive unsplit, so use this helper where Editor's single
        // line could not express them.
        std::vector<const char*> aArgs;
        for (const std::string& s : aWords)
            aArgs.push_back(s.c_str());
        return CMainCommand::instance->Execute(m_pEditor, (int)aArgs.size(), aArgs.data());
    }

    // Ties a text to its level and to the editor as receiver, so a right message sent to the
    // console or at another level does not count.
    bool Said(TLogLevel iLevel, const std::string& sText) const { return Logged(iLevel, m_pEditor, sText); }

    // Puts the editor's feet there and lets one tick update its eye.
    void StandAt(const Vector& vFeet)
    {
        // Feet at z 0 put the eye at z 64, the height AddWaypoints uses, so created and added
        // waypoints lie in one plane.
        Server().Teleport(*Server().Player(m_pEditorEdict), vFeet);
        Server().RunTicks(1);
    }

    // n waypoints 100 units apart along x at eye height, no paths.
    void AddWaypoints(int n)
    {
        // Each call starts again at x 0. Two calls with 3 give ids 0 to 5, where 3 lies on the
        // same point as 0, 4 on 1 and 5 on 2. Ids stay distinct, but a search by position could
        // find either of a pair.
        for (int i = 0; i < n; ++i)
            CWaypoints::Add(Vector(100.0f * i, 0.0f, 64.0f));
    }

    // The file is named after the running map, flat_room, which also appears in the message of a
    // failed load. Starting the fixture on another map means changing both.
    std::string WaypointsFile() const { return m_sGameDir + "/addons/tarvex/waypoints/flat_room.way"; }

    // The simulated server finds its player by this edict, while commands take the client looked
    // up from it. Both must stay for the same player.
    edict_t* m_pEditorEdict = nullptr;
    CClient* m_pEditor = nullptr;
};

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, EveryCommandButAreaShowNeedsAPlayer)
{
    // A new command that needs a player belongs in this list and in the list of the hostile words
    // test near the end. The arguments are mostly well formed, so the missing player is what gets
    // reported.
    const char* aLines[] = {"waypoint addtype stop", "waypoint area remove x", "waypoint area rename x y",
                            "waypoint area set", "waypoint argument", "waypoint autocreate", "waypoint clear",
                            "waypoint create", "waypoint destination", "waypoint drawtype", "waypoint info",
                            "waypoint load", "waypoint move", "waypoint remove", "waypoint removetype",
                            "waypoint reset", "waypoint save", "path autocreate", "path addtype jump",
                            "path argument", "path create", "path drawtype", "path info", "path remove",
                            "path removetype"};
    // One waypoint makes a slip visible: a clear or remove that ran without a player would leave
    // 0, a create 2.
    AddWaypoints(1);
    for (const char* szLine : aLines)
    {
        SCOPED_TRACE(szLine);
        EXPECT_EQ(ECommandFailed, Run(nullptr, szLine));
        EXPECT_TRUE(Logged(ELogLevelWarning, nullptr, szLogin)) << Dump();
        EXPECT_EQ(1, CWaypoints::Size());
    }

    // Showing the areas needs no position and no current waypoint, so the console may do it. A map
    // without named areas still lists the default one.
    EXPECT_EQ(ECommandOk, Run(nullptr, "waypoint area show"));
    EXPECT_TRUE(Logged(ELogLevelInfo, nullptr, "Area names:\n   - default")) << Dump();
    // The loop above logged this text for each of its lines, so the check also depends on Run
    // starting with an empty log.
    EXPECT_FALSE(LoggedText(szLogin));
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, CreateAddsAWaypointAtTheEyeAndConnectsItsNeighbours)
{
    // The test goes through three creations: a first waypoint without neighbours, a second that is
    // connected by itself, and a third with automatic paths off that is connected to the chosen
    // destination alone.
    StandAt(Vector(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(m_pEditor->bAutoCreatePaths); // waypoint access starts with automatic paths
    EXPECT_EQ(ECommandOk, Editor("waypoint create"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 0 added.")) << Dump();
    // The new waypoint becomes the current one at once, with no tick in between, so a following
    // command without an id works on it.
    EXPECT_EQ(0, m_pEditor->m_iCurrentWaypoint);
    EXPECT_EQ(Vector(0.0f, 0.0f, 64.0f), CWaypoints::Get(0).vOrigin);

    // Waypoint 1 lands 200 units from waypoint 0. The player stands upright, so the two automatic
    // paths, one each way, carry no flags.
    StandAt(Vector(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(ECommandOk, Editor("waypoint create"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 1 added."));
    EXPECT_TRUE(CWaypoints::HasPath(0, 1));
    EXPECT_TRUE(CWaypoints::HasPath(1, 0));
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(0, 1)->iFlags);

    // Without automatic paths only the destination is connected, here crouching.
    EXPECT_EQ(ECommandOk, Editor("path autocreate off"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint's auto paths creation is: off."));
    // Set after the second creation and directly in the client, so the third creation has one
    // explicit partner. Waypoint 1 is neither destination nor given, and the checks at the end
    // expect no path to or from it.
    m_pEditor->iDestinationWaypoint = 0;
    StandAt(Vector(0.0f, 200.0f, 0.0f));
    CBotCmd cDuck;
    cDuck.buttons = IN_DUCK;
    Server().SetCommand(*Server().Player(m_pEditorEdict), cDuck);
    Server().RunTicks(30); // ducking on the ground takes 0.4 s
    // Guards the flag checks below: if the duck were not finished, the paths would come out
    // without the crouch flag and the failure would point at the wrong place.
    ASSERT_TRUE(CWaypoints::IsPlayerCrouched(m_pEditor));
    EXPECT_EQ(ECommandOk, Editor("waypoint create"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 2 added."));
    ASSERT_TRUE(CWaypoints::HasPath(0, 2));
    // Creating a waypoint flags both directions as crouching. The path command differs: it makes
    // and flags one direction, as a later test shows.
    EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(0, 2)->iFlags);
    EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(2, 0)->iFlags);
    EXPECT_FALSE(CWaypoints::HasPath(1, 2));
    EXPECT_FALSE(CWaypoints::HasPath(2, 1));
}

// A refused creation must leave the graph as it was, hence the size check after the message. The
// ticks after the kill let the server carry it out, and the assertion makes sure it did before the
// command runs.
TEST_F(WaypointCommandsTest, CreateRefusesADeadPlayer)
{
    Server().ServerCommand("sim_kill Editor");
    Server().RunTicks(2);
    ASSERT_FALSE(m_pEditor->IsAlive());
    EXPECT_EQ(ECommandFailed, Editor("waypoint create"));
    EXPECT_TRUE(Said(ELogLevelWarning,
                     "Error, you need to be alive to create waypoints (bots can't just fly around you know)."));
    EXPECT_EQ(0, CWaypoints::Size());
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, RemoveRenumbersThePlayersWaypoints)
{
    // Three holders of ids are needed, because a removal treats them differently: clients have
    // their ids renumbered, a bot has its ids reset.
    edict_t* pOtherEdict = Connect("Other", szNoAccessId);
    CClient* pOther = ClientOf(pOtherEdict);
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    // Removing waypoint 1 of 0 to 3 turns 2 into 1 and 3 into 2. The path from 0 to 2 must then
    // read 0 to 1, and the one from 2 to 3 must read 1 to 2.
    AddWaypoints(4);
    CWaypoints::CreatePath(0, 2);
    CWaypoints::CreatePath(2, 3);
    // The ids cover each case of the renumbering: the removed one itself (current 1 and the other
    // player's destination 1 become -1), one above it (destination 3 becomes 2) and one below it
    // (current 0 stays 0).
    m_pEditor->m_iCurrentWaypoint = 1;
    m_pEditor->iDestinationWaypoint = 3;
    pOther->m_iCurrentWaypoint = 0;
    pOther->iDestinationWaypoint = 1;
    pBot->m_iCurrentWaypoint = 0;
    pBot->m_iNextWaypoint = 2;

    EXPECT_EQ(ECommandOk, Editor("waypoint remove"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 1 deleted.")) << Dump();
    EXPECT_EQ(3, CWaypoints::Size());
    EXPECT_EQ(-1, m_pEditor->m_iCurrentWaypoint);
    EXPECT_EQ(2, m_pEditor->iDestinationWaypoint);
    EXPECT_EQ(0, pOther->m_iCurrentWaypoint);
    EXPECT_EQ(-1, pOther->iDestinationWaypoint);
    // The bot held 0 and 2, neither of them the removed waypoint, and still loses both. Its way
    // through the old numbering is given up instead of being translated.
    EXPECT_EQ(-1, pBot->m_iCurrentWaypoint);
    EXPECT_EQ(-1, pBot->m_iNextWaypoint);
    EXPECT_TRUE(CWaypoints::HasPath(0, 1));
    EXPECT_TRUE(CWaypoints::HasPath(1, 2));

    // With three waypoints left, 3 is the first id out of range. The others are one word too many,
    // no number, a negative number and one too large for 32 bits. A bad word must not remove
    // anything.
    for (const char* szWords : {"waypoint remove 3", "waypoint remove 0 1", "waypoint remove x", "waypoint remove -1",
                                "waypoint remove 99999999999"})
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Editor(szWords));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid given or current waypoint (move closer to some waypoint)."));
        EXPECT_EQ(3, CWaypoints::Size());
    }
    // The editor's destination became 2 in the first removal and the refused commands left it
    // alone. Now it is the removed waypoint itself, so it ends at -1.
    EXPECT_EQ(ECommandOk, Editor("waypoint remove 2"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 2 deleted."));
    EXPECT_EQ(-1, m_pEditor->iDestinationWaypoint);
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, MoveTakesTheDestinationOrAnIdAndTheEyeOrAPoint)
{
    // The number of words decides their meaning: none or one moves a waypoint to the eye, three
    // are a point for the destination waypoint, four are an id and a point.
    AddWaypoints(3);
    m_pEditor->iDestinationWaypoint = 1;
    // The half unit tells storing from printing: the waypoint must keep x -300.5 exactly, while
    // the message shows -300.
    StandAt(Vector(-300.5f, 400.0f, 0.0f));
    const Vector vEye = m_pEditor->GetHead();

    // The rows run in order on one graph. Signs and leading zeros are accepted, so "+7 -0 007"
    // gives 7, 0, 7, and both limits of the range are inside it. The last row leaves waypoint 0 at
    // (-16384, 16384, -1), which the refusals below use as their reference.
    struct
    {
        const char* szWords;
        // The waypoint that should have moved. It is 1, the editor's destination, in the rows
        // whose words name no waypoint.
        int id;
        Vector vExpected;
        const char* szMessage;
    } aCases[] = {
        {"waypoint move", 1, vEye, "Set new position for waypoint 1 (-300, 400, 64)."},
        {"waypoint move 2", 2, vEye, "Set new position for waypoint 2 (-300, 400, 64)."},
        {"waypoint move 10 -20 30", 1, Vector(10, -20, 30), "Set new position for waypoint 1 (10, -20, 30)."},
        {"waypoint move 0 +7 -0 007", 0, Vector(7, 0, 7), "Set new position for waypoint 0 (7, 0, 7)."},
        {"waypoint move 0 -16384 16384 -1", 0, Vector(-16384, 16384, -1),
         "Set new position for waypoint 0 (-16384, 16384, -1)."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(ECommandOk, Editor(c.szWords));
        EXPECT_TRUE(Said(ELogLevelInfo, c.szMessage)) << Dump();
        EXPECT_EQ(c.vExpected, CWaypoints::Get(c.id).vOrigin);
        // Filed under the cell of its new position.
        EXPECT_GE(CWaypoints::GetCell(CWaypoints::CellCoord(c.vExpected.x), CWaypoints::CellCoord(c.vExpected.y),
                                      CWaypoints::CellCoord(c.vExpected.z))
                      .find(c.id),
                  0);
    }

    // Counts and ids are checked as well as coordinates. 16385 is one past the limit, -99999999999
    // does not fit 32 bits, and "%s%n" must come back letter by letter, which shows that a
    // player's word is not used as a format string.
    struct
    {
        const char* szWords;
        const char* szMessage;
    } aRefused[] = {
        {"waypoint move 1 2", "Error, invalid arguments count, must be 1 or 3/4 (with given point x/y/z)."},
        {"waypoint move 1 2 3 4 5", "Error, invalid arguments count, must be 1 or 3/4 (with given point x/y/z)."},
        {"waypoint move 3", "Error, invalid given or destination waypoint."},
        {"waypoint move here", "Error, invalid given or destination waypoint."},
        {"waypoint move 0 16385 0 0", "Error, invalid coordinate 16385 (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 0 -99999999999 0",
         "Error, invalid coordinate -99999999999 (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 0 0 up", "Error, invalid coordinate up (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 0 0 %s%n", "Error, invalid coordinate %s%n (must be a whole number from -16384 to 16384)."},
        // A word that only starts with a number is no whole number: nothing is cut off.
        {"waypoint move 0 -5.7 0 0", "Error, invalid coordinate -5.7 (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 0 12abc 0", "Error, invalid coordinate 12abc (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 0 0 1e3", "Error, invalid coordinate 1e3 (must be a whole number from -16384 to 16384)."},
        {"waypoint move 0 - 0 0", "Error, invalid coordinate - (must be a whole number from -16384 to 16384)."},
    };
    for (const auto& c : aRefused)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(ECommandFailed, Editor(c.szWords));
        EXPECT_TRUE(Said(ELogLevelWarning, c.szMessage)) << Dump();
        // Rows such as "0 0 0 up" have good coordinates before the bad one. The unchanged origin
        // shows that the point is stored as a whole or not at all.
        EXPECT_EQ(Vector(-16384, 16384, -1), CWaypoints::Get(0).vOrigin);
    }
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, AutoCreateSwitchesTakeOnOffWords)
{
    // The rows are a sequence, not separate cases: each starts from the state the row before it
    // left. The empty row asks without changing, a refused row keeps the state, and "ON" is
    // refused because case counts.
    struct
    {
        const char* szArguments;
        TCommandResult iResult;
        bool bWaypoints; // state afterwards
    } aCases[] = {
        {"", ECommandOk, false},      {"on", ECommandOk, true},      {"maybe", ECommandFailed, true},
        {"off", ECommandOk, false},   {"yes", ECommandOk, true},     {"off on", ECommandFailed, true},
        {"false", ECommandOk, false}, {"ON", ECommandFailed, false}, {"true", ECommandOk, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szArguments);
        EXPECT_EQ(c.iResult, Editor(std::string("waypoint autocreate ") + c.szArguments));
        EXPECT_EQ(c.bWaypoints, m_pEditor->bAutoCreateWaypoints);
        if (c.iResult == ECommandOk)
            EXPECT_TRUE(Said(ELogLevelInfo, c.bWaypoints ? "Auto create waypoints is on." : "Auto create waypoints is off."));
        else
            EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid argument (must be 'on' or 'off')."));

        // Read before the path command runs, because an empty or refused argument has to leave the
        // switch at this value.
        bool bPaths = m_pEditor->bAutoCreatePaths;
        EXPECT_EQ(c.iResult, Editor(std::string("path autocreate ") + c.szArguments));
        if (c.iResult == ECommandOk)
        {
            // After a row with a word both switches agree. The empty row comes first, when paths
            // are still on by default and waypoints are off, so it has to be compared with the
            // path switch's own earlier value.
            EXPECT_EQ(c.szArguments[0] ? c.bWaypoints : bPaths, m_pEditor->bAutoCreatePaths);
            EXPECT_TRUE(Said(ELogLevelInfo, std::string("Waypoint's auto paths creation is: ") +
                                                (m_pEditor->bAutoCreatePaths ? "on." : "off.")));
        }
        else
        {
            EXPECT_EQ(bPaths, m_pEditor->bAutoCreatePaths);
            EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid argument (must be 'on' or 'off')."));
        }
    }
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, ClearAndLoadMakeEveryPlayerForgetItsWaypoints)
{
    // Ids are held by the editor, a second client and a bot, so the test shows that replacing the
    // graph reaches players other than the one who gave the command.
    edict_t* pOtherEdict = Connect("Other", szNoAccessId);
    CClient* pOther = ClientOf(pOtherEdict);
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    AddWaypoints(3);
    CWaypoints::CreatePath(0, 1);
    // This file with 3 waypoints and one path is what the later load reads. Three more waypoints
    // are added after it, so a load that appended to the graph would end with 9 and not 3.
    EXPECT_EQ(ECommandOk, Editor("waypoint save"));
    EXPECT_TRUE(Said(ELogLevelInfo, "3 waypoints saved.")) << Dump();
    ASSERT_TRUE(std::filesystem::exists(WaypointsFile()));

    AddWaypoints(3);
    // Gives the players ids 4 and 5, which exist now but not in the saved graph of three, so a
    // kept id would be out of range after the load. It needs at least six waypoints when called. A
    // failed assertion inside leaves this lambda, not the whole test.
    auto hold = [&]() {
        m_pEditor->m_iCurrentWaypoint = 5;
        m_pEditor->iDestinationWaypoint = 4;
        pOther->m_iCurrentWaypoint = 4;
        pOther->iDestinationWaypoint = 5;
        pBot->m_iCurrentWaypoint = 5;
        pBot->m_iNextWaypoint = 4;
        // A route found in the graph about to go.
        pBot->m_iDestinationWaypoint = 5;
        // The two paths join 3, 4 and 5, so the search has a route to find. The search runs in
        // steps, and a step returns false until the search has ended.
        CWaypoints::CreatePath(3, 4);
        CWaypoints::CreatePath(4, 5);
        ASSERT_TRUE(pBot->m_pNavigator.SearchSetup(3, 5, nullptr, 0));
        while (!pBot->m_pNavigator.SearchStep())
            ;
        ASSERT_TRUE(pBot->m_pNavigator.PathFound());
        // Set by hand so that its reset can be seen: a bot without a route must not go on moving
        // along it.
        pBot->m_bNeedMove = true;
    };
    auto forgotten = [&]() {
        EXPECT_EQ(-1, m_pEditor->m_iCurrentWaypoint);
        EXPECT_EQ(-1, m_pEditor->iDestinationWaypoint);
        EXPECT_EQ(-1, pOther->m_iCurrentWaypoint);
        EXPECT_EQ(-1, pOther->iDestinationWaypoint);
        EXPECT_EQ(-1, pBot->m_iCurrentWaypoint);
        EXPECT_EQ(-1, pBot->m_iNextWaypoint);
        EXPECT_EQ(-1, pBot->m_iDestinationWaypoint);
        EXPECT_FALSE(pBot->m_pNavigator.PathFound());
        EXPECT_FALSE(pBot->m_bNeedMove);
    };

    hold();
    EXPECT_EQ(ECommandOk, Editor("waypoint load"));
    EXPECT_TRUE(Said(ELogLevelInfo, "3 waypoints loaded.")) << Dump();
    EXPECT_EQ(3, CWaypoints::Size());
    EXPECT_TRUE(CWaypoints::HasPath(0, 1));
    // Has to come before the ticks below, because running frames may give players a current
    // waypoint again.
    forgotten();
    // The next frames find the players' waypoints in the new graph.
    Server().RunTicks(2);
    // Either result is right, since it depends on whether a waypoint is close enough to the
    // editor. What must not happen is an id outside the new graph.
    EXPECT_TRUE(m_pEditor->m_iCurrentWaypoint == -1 || CWaypoints::IsValid(m_pEditor->m_iCurrentWaypoint));

    AddWaypoints(3);
    hold();
    EXPECT_EQ(ECommandOk, Editor("waypoint clear"));
    EXPECT_TRUE(Said(ELogLevelInfo, "All waypoints deleted."));
    EXPECT_EQ(0, CWaypoints::Size());
    forgotten();

    // Without the file the next load must fail.
    std::filesystem::remove(WaypointsFile());
    AddWaypoints(6);
    hold();
    // A failed load does not bring the old graph back: the waypoints are gone and the players have
    // forgotten theirs, just as after a clear. Callers cannot take a failure to mean that nothing
    // has changed.
    EXPECT_EQ(ECommandFailed, Editor("waypoint load"));
    EXPECT_TRUE(Said(ELogLevelError, "Error, could not load waypoints for flat_room.")) << Dump();
    EXPECT_EQ(0, CWaypoints::Size());
    forgotten();
}

// Items keep their nearest waypoint in the graph that replaced the old one.
class WaypointItemsTest : public CommandsTest
{
protected:
    // The extra configuration section makes item_healthkit a health item of the mod. The item list
    // read by HealthKitWaypoint depends on it.
    void SetUp() override
    {
        CommandsTest::SetUp();
        Start(CommandsConfig("[HalfLife2Deathmatch.items.health]\nitem_healthkit = respawnable\n\n"));
        m_pEditor = ClientOf(Connect("Editor", szWaypointId));
        ASSERT_NE(nullptr, m_pEditor);
    }

    // Returns -1 for a kit without a waypoint but -2 unless there is exactly one kit. The
    // different number keeps a missing item from passing the checks that expect -1.
    int HealthKitWaypoint() const
    {
        const kest::vector<CEntity>& aHealth = CItems::GetItems(EEntityTypeHealth);
        return aHealth.size() == 1 ? aHealth[0].iWaypoint : -2;
    }

    CClient* m_pEditor = nullptr;
};

TEST_F(WaypointItemsTest, LoadAndClearGiveItemsWaypointsOfTheNewGraph)
{
    ASSERT_EQ(-1, HealthKitWaypoint()); // the map started without waypoints
    // The far waypoint comes first on purpose. It is about 479 units from the kit and the second
    // one about 33 (26 along y, 20 along z), so the right answer is id 1 and cannot be mixed up
    // with a plain 0.
    CWaypoints::Add(Vector(400.0f, 0.0f, 64.0f));
    CWaypoints::Add(Vector(0.0f, 230.0f, 20.0f)); // beside the health kit at (0 256 0)
    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint save"));

    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint load"));
    EXPECT_EQ(1, HealthKitWaypoint());

    // The kit held waypoint 1, which no longer exists after the clear. It has to go back to -1,
    // not keep an id outside the empty graph.
    EXPECT_EQ(ECommandOk, Run(m_pEditor, "waypoint clear"));
    EXPECT_EQ(-1, HealthKitWaypoint());
}

TEST_F(WaypointCommandsTest, SaveReportsAFileThatCannotBeWritten)
{
    AddWaypoints(2);
    // A file where the waypoint folder should be: nothing can be written below it.
    std::ofstream(m_sGameDir + "/addons/tarvex/waypoints") << "in the way";
    // The stream above is a temporary that closes at the end of its statement, so the blocking
    // file is on disk by now. It can be created only while addons/tarvex exists and no waypoints
    // folder is there yet.
    EXPECT_EQ(ECommandFailed, Editor("waypoint save"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, could not save waypoints.")) << Dump();
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, AddTypeChecksNamesAndTheMixRule)
{
    // The names stand in the order of their flag bits, which the numbers in the messages below
    // follow: weapon is 8, ammo 16, armor 64 and health_machine 128.
    const std::string sAll = "stop camper sniper weapon ammo health armor health_machine armor_machine button see_button";
    // The mix rule looks at present and new types together, so camper already set refuses health
    // just as "camper weapon" in one line is refused. In "sniper bogus" the first word is valid,
    // yet sniper is not added, because one bad word rejects the whole line.
    struct
    {
        TWaypointFlags iPresent;
        const char* szWords;
        // Also decides the expected result: a row at info level must succeed, the others must
        // fail.
        TLogLevel iLevel;
        // The number in brackets covers the added types alone. With weapon (8) present, adding
        // ammo reports 16, not 24, while armor with health_machine gives 64 + 128 = 192.
        std::string sMessage;
        TWaypointFlags iAfter;
    } aCases[] = {
        {FWaypointNone, "camper weapon", ELogLevelWarning, "Error, you can't mix these waypoint types.", FWaypointNone},
        {FWaypointCamper, "health", ELogLevelWarning, "Error, you can't mix these waypoint types.", FWaypointCamper},
        {FWaypointButton, "ammo", ELogLevelWarning, "Error, you can't mix these waypoint types.", FWaypointButton},
        {FWaypointWeapon, "ammo", ELogLevelInfo, "Types ammo (16) added to waypoint 0.", FWaypointWeapon | FWaypointAmmo},
        {FWaypointNone, "armor health_machine", ELogLevelInfo, "Types armor health_machine (192) added to waypoint 0.",
         FWaypointArmor | FWaypointHealthMachine},
        {FWaypointSeeButton, "weapon", ELogLevelInfo, "Types weapon (8) added to waypoint 0.",
         FWaypointSeeButton | FWaypointWeapon},
        {FWaypointStop, "sniper bogus", ELogLevelError,
         "Error, invalid waypoint flag: bogus. Can be one of: " + sAll, FWaypointStop},
        {FWaypointStop, "%s%s%n", ELogLevelError, "Error, invalid waypoint flag: %s%s%n. Can be one of: " + sAll,
         FWaypointStop},
        {FWaypointNone, "", ELogLevelError, "Error, specify at least one waypoint type. Can be one of: " + sAll + ".",
         FWaypointNone},
    };
    AddWaypoints(1);
    m_pEditor->m_iCurrentWaypoint = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWords);
        // Sets the starting types directly, past the mix rule, so no row depends on the one before
        // it.
        CWaypoints::Get(0).iFlags = c.iPresent;
        EXPECT_EQ(c.iLevel == ELogLevelInfo ? ECommandOk : ECommandFailed,
                  Editor(std::string("waypoint addtype ") + c.szWords));
        EXPECT_TRUE(Said(c.iLevel, c.sMessage)) << Dump();
        EXPECT_EQ(c.iAfter, CWaypoints::Get(0).iFlags);
    }

    m_pEditor->m_iCurrentWaypoint = -1;
    EXPECT_EQ(ECommandFailed, Editor("waypoint addtype stop"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, no waypoint nearby to add type (move closer to waypoint)."));
}

TEST_F(WaypointCommandsTest, RemoveTypeInfoAndDestinationTakeTheCurrentOrAGivenWaypoint)
{
    AddWaypoints(2);
    // The fractions show how info prints an origin: 10.4 becomes 10 and 30.6 becomes 31. The types
    // are given as camper, stop but printed as stop, camper, the order of the type list.
    CWaypoints::Get(1) = CWaypoint(Vector(10.4f, -20.0f, 30.6f), FWaypointCamper | FWaypointStop, 1234);
    m_pEditor->m_iCurrentWaypoint = 1;

    EXPECT_EQ(ECommandOk, Editor("waypoint info"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint id 1: flags stop camper")) << Dump();
    EXPECT_TRUE(Said(ELogLevelInfo, "Origin: 10 -20 31"));
    EXPECT_EQ(ECommandOk, Editor("waypoint info 0"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint id 0: flags none"));

    EXPECT_EQ(ECommandOk, Editor("waypoint destination 0"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Path 'destination' is waypoint 0."));
    EXPECT_EQ(0, m_pEditor->iDestinationWaypoint);
    EXPECT_EQ(ECommandOk, Editor("waypoint destination"));
    EXPECT_EQ(1, m_pEditor->iDestinationWaypoint);

    // Takes away all the types at once but leaves the argument: 1234 is still there afterwards.
    EXPECT_EQ(ECommandOk, Editor("waypoint removetype"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 1 has no type now."));
    EXPECT_EQ(FWaypointNone, CWaypoints::Get(1).iFlags);
    EXPECT_EQ(1234, CWaypoints::Get(1).iArgument);

    // The blank in front separates the argument from the command it is appended to. The editor
    // still has a valid current waypoint 1, so these rows also show that a bad argument is refused
    // and does not fall back to the current waypoint.
    for (const char* szArguments : {" 2", " x", " -1", " 0 1", " 99999999999"})
    {
        SCOPED_TRACE(szArguments);
        EXPECT_EQ(ECommandFailed, Editor(std::string("waypoint info") + szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint)."));
        EXPECT_EQ(ECommandFailed, Editor(std::string("waypoint destination") + szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid given or current waypoint (move closer to waypoint)."));
        EXPECT_EQ(1, m_pEditor->iDestinationWaypoint);
        EXPECT_EQ(ECommandFailed, Editor(std::string("waypoint removetype") + szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, no waypoint nearby to remove type (move closer to waypoint)."));
    }
}

TEST_F(WaypointCommandsTest, ResetFindsTheNearestVisibleWaypoint)
{
    StandAt(Vector(0.0f, 0.0f, 0.0f));
    // The nearer waypoint is added second, 50 units away against 200, so the expected id 1 can
    // come from the distance and not from the order of the ids.
    CWaypoints::Add(Vector(200.0f, 0.0f, 64.0f));
    CWaypoints::Add(Vector(50.0f, 0.0f, 64.0f));
    m_pEditor->m_iCurrentWaypoint = -1;
    EXPECT_EQ(ECommandOk, Editor("waypoint reset"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Current waypoint 1.")) << Dump();
    EXPECT_EQ(1, m_pEditor->m_iCurrentWaypoint);

    // Clearing the graph directly leaves the editor's current waypoint at 1. The command must
    // replace that stale id, and finding nothing is a success that reports -1.
    CWaypoints::Clear();
    EXPECT_EQ(ECommandOk, Editor("waypoint reset"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Current waypoint -1."));
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, DrawTypesFollowTheDrawFlagPattern)
{
    // From no drawing, "next" shows one kind at a time by moving a single bit: 1, 2, 4, 8, then 0
    // for off. The message tells just on or off, so the value is checked too.
    const char* aNext[] = {"Waypoints drawing is on.", "Waypoints drawing is on.", "Waypoints drawing is on.",
                           "Waypoints drawing is on.", "Waypoints drawing is off."};
    const int aNextValues[] = {1, 2, 4, 8, 0};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ECommandOk, Editor("waypoint drawtype next"));
        EXPECT_EQ(aNextValues[i], m_pEditor->iWaypointDrawFlags);
        EXPECT_TRUE(Said(ELogLevelInfo, aNext[i]));
    }
    // All four kinds together: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(ECommandOk, Editor("waypoint drawtype all"));
    EXPECT_EQ(15, m_pEditor->iWaypointDrawFlags);
    EXPECT_EQ(ECommandOk, Editor("waypoint drawtype beam text"));
    EXPECT_EQ(FWaypointDrawBeam | FWaypointDrawText, m_pEditor->iWaypointDrawFlags);
    EXPECT_EQ(ECommandOk, Editor("waypoint drawtype"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint draw flags: beam text.")) << Dump();
    // Refused for three different reasons: "help" is no word of this command, "%n" follows a valid
    // word, and "none" and "all" do not work in a mix. The flags stay at beam and text each time.
    for (const char* szWords : {"waypoint drawtype help", "waypoint drawtype line %n", "waypoint drawtype none all"})
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Editor(szWords));
        EXPECT_TRUE(Said(ELogLevelError,
                         "Error, invalid draw flag(s). Can be 'none' / 'all' / 'next' or mix of: line beam box text"))
            << Dump();
        EXPECT_EQ(FWaypointDrawBeam | FWaypointDrawText, m_pEditor->iWaypointDrawFlags);
    }
    EXPECT_EQ(ECommandOk, Editor("waypoint drawtype none"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoints drawing is off."));
    EXPECT_EQ(ECommandOk, Editor("waypoint drawtype"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint draw flags: none."));

    // Paths have two kinds, so the cycle is 1, 2, 0 and then starts over. The fourth step proves
    // the return from off.
    const int aPathNext[] = {1, 2, 0, 1};
    for (int iValue : aPathNext)
    {
        EXPECT_EQ(ECommandOk, Editor("path drawtype next"));
        EXPECT_EQ(iValue, m_pEditor->iPathDrawFlags);
        EXPECT_TRUE(Said(ELogLevelInfo, iValue ? "Path drawing is on." : "Path drawing is off."));
    }
    EXPECT_EQ(ECommandOk, Editor("path drawtype all"));
    EXPECT_EQ(3, m_pEditor->iPathDrawFlags);
    EXPECT_EQ(ECommandOk, Editor("path drawtype"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Path draw flags: line beam."));
    // Unlike the waypoint command, this one answers "help" with a text and a success.
    EXPECT_EQ(ECommandOk, Editor("path drawtype help"));
    EXPECT_TRUE(Said(ELogLevelInfo, "[drawtype]: defines how to draw path")) << Dump();
    // "box" is a valid word for waypoints but not for paths. The refusal is logged as a warning
    // here, while the waypoint command logs its own as an error.
    EXPECT_EQ(ECommandFailed, Editor("path drawtype box"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid draw flag(s). Can be 'none' / 'all' / 'next' or mix of: line beam."));
    EXPECT_EQ(3, m_pEditor->iPathDrawFlags);
}

//------------------------------------------------------------------------------------------------------
class WaypointArgumentTest : public WaypointCommandsTest
{
protected:
    // Waypoint 0 with these types and argument is the editor's current waypoint.
    void Prepare(TWaypointFlags iFlags, int iArgument = 0)
    {
        // Tests call this many times in a loop, so the waypoint is added on the first call alone
        // and then reused. The flags, the argument and the current waypoint are set anew on each
        // call.
        if (CWaypoints::Size() == 0)
            AddWaypoints(1);
        CWaypoints::Get(0).iFlags = iFlags;
        CWaypoints::Get(0).iArgument = iArgument;
        m_pEditor->m_iCurrentWaypoint = 0;
    }
    // Sets the view on the simulated player and runs no tick, so the next command has to read the
    // angles as they stand at that moment.
    void Look(float fPitch, float fYaw)
    {
        Server().SetAngles(*Server().Player(m_pEditorEdict), QAngle(fPitch, fYaw, 0.0f));
    }
};

TEST_F(WaypointArgumentTest, WordsAreCheckedInOrderAndNothingIsStoredOnAnError)
{
    // Each refused row expects the one message that comes first. "weapon 3 2" on a camper reports
    // the mix with angles, not the missing type. The weapon index 4294967299 is 2 to the power of
    // 32 plus 3: cut to 32 bits it would be a valid 3, so the range check has to see the whole
    // number.
    struct
    {
        TWaypointFlags iFlags;
        const char* szWords;
        const char* szMessage; // null: accepted
    } aCases[] = {
        {FWaypointWeapon, "weapon 3 2 first_angle", "Error, you can't mix weapon/ammo with angles."},
        {FWaypointWeapon, "weapon 3", "Error, you must provide 2 arguments for weapon (index and subindex)."},
        {FWaypointCamper, "weapon 3 2", "Error, you can't mix weapon/ammo with angles."},
        {FWaypointStop, "weapon 3 2", "Error, first you need to set waypoint type accordingly (weapon/ammo)."},
        {FWaypointWeapon, "weapon 16 0", "Error, invalid weapon arguments (must be from 0 to 15)."},
        {FWaypointWeapon, "weapon 0 -1", "Error, invalid weapon arguments (must be from 0 to 15)."},
        {FWaypointWeapon, "weapon 4294967299 1", "Error, invalid weapon arguments (must be from 0 to 15)."},
        {FWaypointWeapon, "weapon one two", "Error, invalid weapon arguments (must be from 0 to 15)."},
        {FWaypointAmmo, "ammo 5", "Error, you must provide 2 arguments to ammo (ammo amount and 0=primary/1=secondary)."},
        {FWaypointWeapon, "ammo 5 1", "Error, first you need to set waypoint type accordingly (ammo)."},
        {FWaypointAmmo, "ammo 128 0", "Error, invalid ammo arguments (must be 0 .. 127 / 0 .. 1)."},
        {FWaypointAmmo, "ammo 5 2", "Error, invalid ammo arguments (must be 0 .. 127 / 0 .. 1)."},
        {FWaypointHealth, "health", "Error, you must provide 1 argument to health/health_machine (health amount)."},
        {FWaypointCamper, "health 30", "Error, you can't mix health with 2 angles."},
        {FWaypointArmor, "health 30", "Error, first you need to set waypoint type accordingly (health/health_machine)."},
        {FWaypointHealth, "health 101", "Error, invalid health argument (must be from 0 to 100)."},
        {FWaypointArmor, "armor -5", "Error, invalid armor argument (must be from 0 to 100)."},
        {FWaypointSniper, "armor 5", "Error, you can't mix armor with 2 angles."},
        {FWaypointHealth, "armor 5", "Error, first you need to set waypoint type accordingly (armor/armor_machine)."},
        {FWaypointButton, "button", "Error, you must provide 1 argument to button (button index)."},
        {FWaypointCamper, "button 1", "Error, you can't mix button with 2 angles."},
        {FWaypointStop, "button 1", "Error, first you need to set waypoint type accordingly (button/see_button)."},
        {FWaypointSeeButton, "button 1", "Error, invalid button argument (must be from 1 to 0)."},
        {FWaypointStop, "first_angle",
         "Error, first you need to set waypoint type accordingly (camper/sniper/armor_machine/health_machine)."},
        {FWaypointHealthMachine, "second_angle", "Error, first you need to set waypoint type accordingly (camper/sniper)."},
        {FWaypointCamper | FWaypointArmor, "second_angle",
         "Error, you can't mix weapon/ammo/health/armor with two angles."},
        {FWaypointHealth, "health 30 %s%n%s", "Error, invalid argument %s%n%s."},
        {FWaypointHealthMachine, "health 30", nullptr},
        {FWaypointAmmo, "weapon 3 2 ammo 127 1", nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWords);
        // A recognizable value put into the argument before each run, so that a partial write
        // shows. "health 30" followed by a bad word is such a case: the valid part comes first and
        // must still not be stored.
        const int iBefore = 0x5A5A5A5A;
        Prepare(c.iFlags, iBefore);
        EXPECT_EQ(c.szMessage ? ECommandFailed : ECommandOk, Editor(std::string("waypoint argument ") + c.szWords));
        if (c.szMessage)
        {
            EXPECT_TRUE(Said(ELogLevelWarning, c.szMessage)) << Dump();
            // Checking stops at the first error: one line, with no second complaint about later
            // words and no word of success.
            EXPECT_EQ(1u, Lines().size()) << Dump();
            EXPECT_EQ(iBefore, CWaypoints::Get(0).iArgument);
        }
        else
            EXPECT_NE(iBefore, CWaypoints::Get(0).iArgument);
    }

    Prepare(FWaypointHealthMachine);
    EXPECT_EQ(ECommandOk, Editor("waypoint argument health 30"));
    EXPECT_EQ(30, GetHealth(CWaypoints::Get(0).iArgument));

    // Weapon and ammo share one integer. 127 is the largest amount accepted, so reading back 3, 2,
    // 127 and the secondary mark shows that the parts do not run into each other. The ammo type
    // alone is enough for both words.
    Prepare(FWaypointAmmo);
    EXPECT_EQ(ECommandOk, Editor("waypoint argument weapon 3 2 ammo 127 1"));
    int iIndex, iSubIndex;
    bool bSecondary;
    GetWeapon(CWaypoints::Get(0).iArgument, iIndex, iSubIndex);
    EXPECT_EQ(3, iIndex);
    EXPECT_EQ(2, iSubIndex);
    EXPECT_EQ(127, GetAmmo(CWaypoints::Get(0).iArgument, bSecondary));
    EXPECT_TRUE(bSecondary);

    m_pEditor->m_iCurrentWaypoint = -1;
    EXPECT_EQ(ECommandFailed, Editor("waypoint argument health 30"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint)."));
}

TEST_F(WaypointArgumentTest, AnglesComeFromTheViewAndArePrinted)
{
    Prepare(FWaypointCamper);
    Look(-30.0f, 270.0f); // yaw 270 is -90
    EXPECT_EQ(ECommandOk, Editor("waypoint argument first_angle"));
    // The fractions are cut off: 63.9 is stored as 63 and 45.5 as 45. That is also why 63.9 passes
    // a limit of 63.
    Look(63.9f, 45.5f);
    EXPECT_EQ(ECommandOk, Editor("waypoint argument second_angle"));
    QAngle a;
    GetFirstAngle(CWaypoints::Get(0).iArgument, a);
    EXPECT_EQ(QAngle(-30.0f, -90.0f, 0.0f), a);
    GetSecondAngle(CWaypoints::Get(0).iArgument, a);
    EXPECT_EQ(QAngle(63.0f, 45.0f, 0.0f), a);

    EXPECT_EQ(ECommandOk, Editor("waypoint argument"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Angle 1 (pitch, yaw): (-30, -90).")) << Dump();
    EXPECT_TRUE(Said(ELogLevelInfo, "Angle 2 (pitch, yaw): (63, 45)."));
    EXPECT_EQ(2u, Lines().size());

    // Kept to prove that the two refused views below change neither angle. Pitch 70 is above the
    // range and -65 is just below it.
    const int iStored = CWaypoints::Get(0).iArgument;
    Look(70.0f, 0.0f);
    EXPECT_EQ(ECommandFailed, Editor("waypoint argument first_angle"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, up/down angle (pitch) must be from -64 to 63."));
    Look(-65.0f, 0.0f);
    EXPECT_EQ(ECommandFailed, Editor("waypoint argument second_angle"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, up/down angle (pitch) must be from -64 to 63."));
    EXPECT_EQ(iStored, CWaypoints::Get(0).iArgument);

    // The call also resets the argument to 0, which removes the angles stored above. Four types
    // are then filled in by the setters themselves, so the printing is tested apart from the
    // parsing.
    Prepare(FWaypointWeapon | FWaypointAmmo | FWaypointHealth | FWaypointArmor);
    SetWeapon(CWaypoints::Get(0).iArgument, 7, 1);
    SetAmmo(CWaypoints::Get(0).iArgument, 20, false);
    SetHealth(CWaypoints::Get(0).iArgument, 55);
    SetArmor(CWaypoints::Get(0).iArgument, 45);
    EXPECT_EQ(ECommandOk, Editor("waypoint argument"));
    EXPECT_EQ((std::vector<std::string>{"Weapon index 7, subindex 1.", "Weapon ammo 20, secondary no.", "Health 55.",
                                        "Armor 45."}),
              TextsFor(m_pEditor));

    EXPECT_EQ(ECommandOk, Editor("waypoint argument help"));
    EXPECT_EQ(6u, TextsFor(m_pEditor).size());
    EXPECT_TRUE(Said(ELogLevelInfo, "You can mix next arguments:"));
    EXPECT_TRUE(Said(ELogLevelInfo, " - 'second_angle': set your current angles as second angles (camper, sniper)"));
}

// A client may send any view in its user command: one that is no number, or endless, counts as straight ahead.
TEST_F(WaypointArgumentTest, AViewThatIsNoFiniteNumberCountsAsStraightAhead)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // Pitch and yaw are replaced separately: in the first row the pitch becomes 0 while the yaw
    // stays 30. A NaN compares false with any limit and its conversion to an integer is undefined
    // in C++, so a range check alone would not stop it. The finite values are whole numbers, so
    // cutting fractions plays no part.
    const float aViews[][2] = {{fNaN, 30.0f}, {fInf, 30.0f}, {-fInf, 30.0f}, {10.0f, fInf}, {10.0f, -fInf},
                               {fInf, fNaN}};
    for (const auto& v : aViews)
    {
        SCOPED_TRACE(testing::Message() << "pitch " << v[0] << " yaw " << v[1]);
        Prepare(FWaypointCamper);
        Look(v[0], v[1]);
        // Empties the console, so an assertion reported there belongs to this view and not to an
        // earlier row.
        Server().ClearConsoleText();
        EXPECT_EQ(ECommandOk, Editor("waypoint argument first_angle")) << Dump();
        EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
        QAngle a;
        GetFirstAngle(CWaypoints::Get(0).iArgument, a);
        EXPECT_EQ(std::isfinite(v[0]) ? v[0] : 0.0f, a.x);
        EXPECT_EQ(std::isfinite(v[1]) ? v[1] : 0.0f, a.y);
    }
}

TEST_F(WaypointArgumentTest, SixtyFourWordsAreReadToTheEnd)
{
    Prepare(FWaypointHealth);
    std::vector<std::string> aWords = {"waypoint", "argument"};
    // Adds 32 pairs, which makes 64 words after the two of the command. Each pair overwrites the
    // one before it, so a stored 31 proves that the last pair was read.
    for (int i = 0; i < 32; ++i)
    {
        aWords.push_back("health");
        aWords.push_back(std::to_string(i));
    }
    EXPECT_EQ(ECommandOk, EditorWords(aWords));
    EXPECT_EQ(31, GetHealth(CWaypoints::Get(0).iArgument));

    // The last word needs one more after it.
    aWords.pop_back();
    EXPECT_EQ(ECommandFailed, EditorWords(aWords));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, you must provide 1 argument to health/health_machine (health amount)."));
    // The words now end in "health" without a value, after valid pairs up to 30. Had the pairs
    // been stored as they were read, this would be 30. It is still 31, from the run before.
    EXPECT_EQ(31, GetHealth(CWaypoints::Get(0).iArgument));
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, AreaSetTakesAnOptionalIdAndCreatesNames)
{
    // Thirteen waypoints make 12 a valid id of two digits and 13 the first one out of range. The
    // current waypoint 4 is none of the ids named below, so it shows which commands fell back to
    // it.
    AddWaypoints(13);
    m_pEditor->m_iCurrentWaypoint = 4;
    // A first word that starts with a number is the id, and the other words joined by blanks are
    // the name. An unknown name gets the next free area, here 1 since 0 is the default. Success
    // logs nothing.
    EXPECT_EQ(ECommandOk, Editor("waypoint area set 12 upper hall"));
    EXPECT_TRUE(Lines().empty()) << Dump();
    EXPECT_EQ(1, CWaypoints::Get(12).iAreaId);
    EXPECT_EQ(kest::string("upper hall"), CWaypoints::GetAreaName(1));

    // Here the leading number is enough: "2nd" means waypoint 2, unlike the coordinates of the
    // move command, where such a word is refused. The name is already known, so area 1 is used
    // again.
    EXPECT_EQ(ECommandOk, Editor("waypoint area set 2nd upper hall"));
    EXPECT_EQ(1, CWaypoints::Get(2).iAreaId);
    EXPECT_EQ(ECommandOk, Editor("waypoint area set hall%s%n"));
    EXPECT_EQ(2, CWaypoints::Get(4).iAreaId);
    EXPECT_EQ(kest::string("hall%s%n"), CWaypoints::GetAreaName(2));
    // The blanks at both ends of the joined name go, while the tab inside stays. There is no id,
    // so waypoint 4 moves from area 2 to the new area 3, which the next command reports.
    EXPECT_EQ(ECommandOk, EditorWords({"waypoint", "area", "set", "  tabbed\t", "name "}));
    EXPECT_EQ(kest::string("tabbed\t name"), CWaypoints::GetAreaName(3));

    EXPECT_EQ(ECommandOk, Editor("waypoint area set"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 4 is at area tabbed\t name (3).")) << Dump();
    EXPECT_EQ(ECommandOk, Editor("waypoint area set 0"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Waypoint 0 is at area default (0)."));

    EXPECT_EQ(ECommandOk, Editor("waypoint area show"));
    EXPECT_TRUE(Said(ELogLevelInfo,
                     "Area names:\n   - default\n   - upper hall\n   - hall%s%n\n   - tabbed\t name"))
        << Dump();

    // 13 is reported as it is, but the number too large for 32 bits is reported as -1, so either
    // message will do.
    for (const char* szWords : {"waypoint area set 13 x", "waypoint area set 99999999999 x"})
    {
        EXPECT_EQ(ECommandFailed, Editor(szWords));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid waypoint: -1.") ||
                    Said(ELogLevelWarning, "Error, invalid waypoint: 13."))
            << Dump();
    }
    m_pEditor->m_iCurrentWaypoint = -1;
    EXPECT_EQ(ECommandFailed, Editor("waypoint area set hall"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid waypoint: -1."));
    // The default area and the three names from above. The refused commands did not leave "x" or
    // "hall" behind, so the waypoint is checked before a name is added.
    EXPECT_EQ(4, CWaypoints::GetAreas().size());
}

TEST_F(WaypointCommandsTest, AreaSetRefusesTheTwoHundredFiftySixthArea)
{
    AddWaypoints(2);
    m_pEditor->m_iCurrentWaypoint = 0;
    // Area 0 is the default, so 254 names with the ids 1 to 254 fill the table of 255. The
    // assertion also checks that each new name gets the next id.
    for (int i = 1; i < CWaypoints::iMaxAreas; ++i)
        ASSERT_EQ(i, CWaypoints::AddAreaName(kest::string(("area " + std::to_string(i)).c_str())));
    ASSERT_EQ(255, CWaypoints::GetAreas().size());

    // A full table still takes a name it already holds. The first word "area" is no number, so the
    // command works on the current waypoint 0.
    EXPECT_EQ(ECommandOk, Editor("waypoint area set area 254"));
    EXPECT_EQ(254, CWaypoints::Get(0).iAreaId);
    EXPECT_EQ(ECommandFailed, Editor("waypoint area set 1 one too many"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, can't add area 'one too many': a map can have at most 255 areas."))
        << Dump();
    EXPECT_EQ(255, CWaypoints::GetAreas().size());
    EXPECT_EQ(0, CWaypoints::Get(1).iAreaId);

    // The full table still saves and loads, with fewer waypoints than areas.
    EXPECT_EQ(ECommandOk, Editor("waypoint save"));
    EXPECT_EQ(ECommandOk, Editor("waypoint load"));
    EXPECT_EQ(255, CWaypoints::GetAreas().size());
    EXPECT_EQ(254, CWaypoints::Get(0).iAreaId);
}

// The waypoint file holds area names shorter than 2048 characters: a longer one, by set or by rename, would
// make the saved file unreadable.
TEST_F(WaypointCommandsTest, AreaNamesTheWaypointFileCannotHoldAreRefused)
{
    AddWaypoints(2);
    m_pEditor->m_iCurrentWaypoint = 0;
    // The longest name that is accepted and the shortest that is refused, one character apart.
    const std::string sLongest(2047, 'n'), sTooLong(2048, 'n');

    EXPECT_EQ(ECommandFailed, EditorWords({"waypoint", "area", "set", "1", sTooLong}));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid area name (must be shorter than 2048 characters).")) << Dump();
    // The name is refused before it enters the table: just the default area is there, and the
    // waypoint keeps it.
    EXPECT_EQ(1, CWaypoints::GetAreas().size());
    EXPECT_EQ(0, CWaypoints::Get(1).iAreaId);

    EXPECT_EQ(ECommandOk, EditorWords({"waypoint", "area", "set", "1", sLongest}));
    EXPECT_EQ(1, CWaypoints::Get(1).iAreaId);
    // Becomes area 2 and serves as the one to rename. Its new name is too long, so "hall" has to
    // stay as it was.
    EXPECT_EQ(ECommandOk, EditorWords({"waypoint", "area", "set", "0", "hall"}));
    EXPECT_EQ(ECommandFailed, EditorWords({"waypoint", "area", "rename", "hall", sTooLong}));
    EXPECT_EQ(1u, Lines().size()) << Dump();
    EXPECT_EQ(kest::string("hall"), CWaypoints::GetAreaName(2));

    EXPECT_EQ(ECommandOk, Editor("waypoint save"));
    EXPECT_EQ(ECommandOk, Editor("waypoint load")) << Dump();
    ASSERT_EQ(3, CWaypoints::GetAreas().size());
    EXPECT_EQ(kest::string(sLongest.c_str()), CWaypoints::GetAreaName(1));
    EXPECT_EQ(1, CWaypoints::Get(1).iAreaId);
}

TEST_F(WaypointCommandsTest, AreaRenameTakesTheFirstAreaThatIsAPrefix)
{
    AddWaypoints(1);
    // Both names fit the beginning of the words below, and their order in the table decides. "hall
    // big hall" is therefore read as "hall" followed by the new name "big hall".
    CWaypoints::AddAreaName(kest::string("hall"));
    CWaypoints::AddAreaName(kest::string("hall b"));
    m_pEditor->m_iCurrentWaypoint = 0;

    EXPECT_EQ(ECommandOk, Editor("waypoint area rename hall big hall"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Renamed 'hall' to 'big hall'.")) << Dump();
    EXPECT_EQ(kest::string("big hall"), CWaypoints::GetAreaName(1));
    EXPECT_EQ(kest::string("hall b"), CWaypoints::GetAreaName(2));

    // Area 1 is now "big hall", so the first fit is "hall b" itself. It uses up all the words and
    // leaves an empty new name, which is refused.
    EXPECT_EQ(ECommandFailed, Editor("waypoint area rename hall b"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, can't rename 'hall b' to ''."));
    EXPECT_EQ(ECommandFailed, Editor("waypoint area rename hall"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, 2 arguments needed."));
    // The default area cannot be renamed and is treated as if there were no area of that name.
    EXPECT_EQ(ECommandFailed, Editor("waypoint area rename default x"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, no area with such name."));
    EXPECT_EQ(ECommandOk, Editor("waypoint area rename hall b %d%%"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Renamed 'hall b' to '%d%%'."));
    EXPECT_EQ(3, CWaypoints::GetAreas().size());
}

TEST_F(WaypointCommandsTest, AreaRemoveMovesWaypointsDown)
{
    AddWaypoints(4);
    CWaypoints::AddAreaName(kest::string("hall"));
    CWaypoints::AddAreaName(kest::string("upper hall"));
    CWaypoints::AddAreaName(kest::string("roof"));
    // Waypoint i lies in area i, so one removal shows each case. When area 2 goes, waypoint 2
    // falls back to the default 0, waypoint 3 follows its area "roof" from 3 to 2, and waypoint 1
    // stays.
    const TAreaId aAreas[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        CWaypoints::Get(i).iAreaId = aAreas[i];

    EXPECT_EQ(ECommandOk, Editor("waypoint area remove upper hall"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Deleted area 'upper hall'.")) << Dump();
    EXPECT_EQ(3, CWaypoints::GetAreas().size());
    EXPECT_EQ(0, CWaypoints::Get(2).iAreaId);
    EXPECT_EQ(2, CWaypoints::Get(3).iAreaId);
    EXPECT_EQ(kest::string("roof"), CWaypoints::GetAreaName(2));
    EXPECT_EQ(1, CWaypoints::Get(1).iAreaId);

    // The default area cannot be removed, and "Roof" does not match "roof", because case counts.
    for (const char* szWords : {"waypoint area remove default", "waypoint area remove upper", "waypoint area remove Roof"})
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Editor(szWords));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, no area with such name."));
    }
    EXPECT_EQ(ECommandFailed, Editor("waypoint area remove"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, 1 argument needed."));
    EXPECT_EQ(3, CWaypoints::GetAreas().size());
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, PathCreateAndRemoveTakeFromAndTo)
{
    AddWaypoints(3);
    m_pEditor->m_iCurrentWaypoint = 0;
    m_pEditor->iDestinationWaypoint = 1;
    // With no id the path goes from the current waypoint to the destination, with one id from the
    // current waypoint to that one, and with two from the first to the second.
    struct
    {
        const char* szArguments;
        int iFrom, iTo;
    } aCases[] = {{"", 0, 1}, {" 2", 0, 2}, {" 2 1", 2, 1}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szArguments);
        const std::string sFromTo = std::to_string(c.iFrom) + " to " + std::to_string(c.iTo);
        EXPECT_EQ(ECommandOk, Editor(std::string("path create") + c.szArguments));
        EXPECT_TRUE(Said(ELogLevelInfo, "Path created: from " + sFromTo + ".")) << Dump();
        ASSERT_TRUE(CWaypoints::HasPath(c.iFrom, c.iTo));
        EXPECT_EQ(FPathNone, CWaypoints::GetPath(c.iFrom, c.iTo)->iFlags);
        EXPECT_FLOAT_EQ(CWaypoints::Get(c.iFrom).vOrigin.DistTo(CWaypoints::Get(c.iTo).vOrigin),
                        CWaypoints::GetPath(c.iFrom, c.iTo)->fLength);
        // The same command again fails because the path is there now, and a second removal fails
        // because it is gone. Each row thus ends without paths and the next one starts clean.
        EXPECT_EQ(ECommandFailed, Editor(std::string("path create") + c.szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error creating path from " + sFromTo + " (exists or too big distance?)."));

        EXPECT_EQ(ECommandOk, Editor(std::string("path remove") + c.szArguments));
        EXPECT_TRUE(Said(ELogLevelInfo, "Path removed: from " + sFromTo + "."));
        EXPECT_FALSE(CWaypoints::HasPath(c.iFrom, c.iTo));
        EXPECT_EQ(ECommandFailed, Editor(std::string("path remove") + c.szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, there is no path from " + sFromTo + "."));
    }
    // One id means from the current waypoint, which is 0 as well. A path from a waypoint to itself
    // is refused with the same message as an existing one.
    EXPECT_EQ(ECommandFailed, Editor("path create 0"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error creating path from 0 to 0 (exists or too big distance?)."));

    // The editor has a valid current waypoint and destination, so a bad word has to be refused and
    // not replaced by them. The four commands treat their ids alike and give the same message.
    for (const char* szArguments : {" 3", " x", " 0 1 2", " -1 0", " 0 99999999999"})
    {
        SCOPED_TRACE(szArguments);
        for (const char* szCommand : {"path create", "path remove", "path removetype", "path info"})
        {
            EXPECT_EQ(ECommandFailed, Editor(std::string(szCommand) + szArguments));
            EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid parameters, current or 'destination' waypoints."));
        }
    }
    EXPECT_EQ(0, (int)CWaypoints::GetPaths(0).size() + CWaypoints::GetPaths(1).size() + CWaypoints::GetPaths(2).size());
}

TEST_F(WaypointCommandsTest, PathTypesAndArguments)
{
    const std::string sAll = "crouch jump break sprint ladder stop damage flashlight door totem";
    AddWaypoints(2);
    // One direction only. The end of this test swaps the two waypoints to get a pair without a
    // path.
    CWaypoints::CreatePath(0, 1);
    m_pEditor->m_iCurrentWaypoint = 0;

    EXPECT_EQ(ECommandFailed, Editor("path addtype jump"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, you need to set 'destination' waypoint first."));
    m_pEditor->iDestinationWaypoint = 1;
    // The valid "jump" before the bad word must not be added, which the flags check after the next
    // command confirms.
    EXPECT_EQ(ECommandFailed, Editor("path addtype jump %n"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid path flag: %n. Can be one of: " + sAll)) << Dump();
    EXPECT_EQ(ECommandFailed, Editor("path addtype"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, at least one path flag is needed. Can be one of: " + sAll));
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(0, 1)->iFlags);
    // Given as jump, crouch but printed as crouch, jump: the message follows the order of the flag
    // list, not that of the words.
    EXPECT_EQ(ECommandOk, Editor("path addtype jump crouch"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Added path types crouch jump (path from 0 to 1)."));
    EXPECT_EQ(FPathCrouch | FPathJump, CWaypoints::GetPath(0, 1)->iFlags);

    // Path argument: time in the low byte, duration in the high byte.
    EXPECT_EQ(ECommandOk, Editor("path argument 5 20"));
    EXPECT_TRUE(Said(ELogLevelInfo,
                     "Set path (from 0 to 1) action time 5, action duration 20. Time in deciseconds."));
    // 20 * 256 + 5 = 5125. Each part has one byte, so 255 is the largest value that fits, and 256
    // as well as 300 are refused below. Exactly two numbers are needed.
    EXPECT_EQ(20 * 256 + 5, CWaypoints::GetPath(0, 1)->iArgument);
    for (const char* szArguments : {" 5 300", " 5", " -1 5", " 5 20 1", " 99999999999 1", " 256 0", " a b"})
    {
        SCOPED_TRACE(szArguments);
        EXPECT_EQ(ECommandFailed, Editor(std::string("path argument") + szArguments));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid parameters, must be from 0 to 256."));
        EXPECT_EQ(20 * 256 + 5, CWaypoints::GetPath(0, 1)->iArgument);
    }
    EXPECT_EQ(ECommandOk, Editor("path argument"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Path (from 0 to 1) action time 5, action duration 20. Time in deciseconds."));

    EXPECT_EQ(ECommandOk, Editor("path info"));
    EXPECT_EQ((std::vector<std::string>{"Path (from 0 to 1) has flags: crouch jump.",
                                        "Path action time 5, action duration 20. Time in deciseconds."}),
              TextsFor(m_pEditor));

    EXPECT_EQ(ECommandOk, Editor("path removetype"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Removed all types for path from 0 to 1."));
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(0, 1)->iFlags);
    // Removing the types leaves the argument at 5125. The info below still prints just the flags
    // line, so whether the times are shown depends on the flags and not on a stored argument.
    EXPECT_EQ(20 * 256 + 5, CWaypoints::GetPath(0, 1)->iArgument);
    EXPECT_EQ(ECommandOk, Editor("path info 0 1"));
    EXPECT_EQ((std::vector<std::string>{"Path (from 0 to 1) has flags: none."}), TextsFor(m_pEditor));

    // For a door path the same argument is read as a door number, with 0 meaning that none is set.
    CWaypoints::GetPath(0, 1)->iFlags = FPathDoor;
    CWaypoints::GetPath(0, 1)->iArgument = 0;
    EXPECT_EQ(ECommandOk, Editor("path info"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Door not set."));
    CWaypoints::GetPath(0, 1)->iArgument = 3;
    EXPECT_EQ(ECommandOk, Editor("path info"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Door 3."));
    // With the demo flag the other bits hold an id and not types. 77 is 64 + 8 + 4 + 1, and info
    // must print it as a number instead of as path types.
    CWaypoints::GetPath(0, 1)->iFlags = FPathDemo | 77;
    EXPECT_EQ(ECommandOk, Editor("path info"));
    EXPECT_EQ((std::vector<std::string>{"Path (from 0 to 1) has demo: id 77."}), TextsFor(m_pEditor));

    // Commands on a pair without a path.
    m_pEditor->m_iCurrentWaypoint = 1;
    m_pEditor->iDestinationWaypoint = 0;
    for (const char* szWords : {"path addtype jump", "path argument", "path argument 1 1", "path info", "path removetype"})
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Editor(szWords));
        EXPECT_TRUE(Said(ELogLevelWarning, "Error, no path from 1 to 0.")) << Dump();
    }
    m_pEditor->m_iCurrentWaypoint = -1;
    EXPECT_EQ(ECommandFailed, Editor("path addtype jump"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint)."));
    EXPECT_EQ(ECommandFailed, Editor("path argument"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, invalid current or 'destination' waypoints."));
}

TEST_F(WaypointCommandsTest, PathCreateMarksACrouchingPlayersPath)
{
    AddWaypoints(2);
    m_pEditor->m_iCurrentWaypoint = 0;
    m_pEditor->iDestinationWaypoint = 1;
    CBotCmd cDuck;
    cDuck.buttons = IN_DUCK;
    Server().SetCommand(*Server().Player(m_pEditorEdict), cDuck);
    Server().RunTicks(30); // ducking on the ground takes 0.4 s
    // Set again because the ticks above let the server update the editor's current waypoint, while
    // the command takes its start from this field.
    m_pEditor->m_iCurrentWaypoint = 0;
    EXPECT_EQ(ECommandOk, Editor("path create"));
    ASSERT_TRUE(CWaypoints::HasPath(0, 1));
    EXPECT_EQ(FPathCrouch, CWaypoints::GetPath(0, 1)->iFlags);
    // The command makes the path in one direction, so the way back stays missing even though the
    // player is crouching.
    EXPECT_FALSE(CWaypoints::HasPath(1, 0));
}

//------------------------------------------------------------------------------------------------------
// Every command given 64 hostile words: a clear result, no assertion, and a graph whose waypoints are
// still filed in the cells of their positions.
TEST_F(WaypointCommandsTest, EveryCommandSurvivesSixtyFourHostileWords)
{
    const char* aCommands[] = {"waypoint addtype", "waypoint area remove", "waypoint area rename",
                               "waypoint area set", "waypoint area show", "waypoint argument",
                               "waypoint autocreate", "waypoint clear", "waypoint create", "waypoint destination",
                               "waypoint drawtype", "waypoint info", "waypoint load", "waypoint move",
                               "waypoint remove", "waypoint removetype", "waypoint reset", "waypoint save",
                               "path autocreate", "path addtype", "path argument", "path create", "path drawtype",
                               "path info", "path remove", "path removetype"};
    // Valid words such as "health", "weapon", "0" and "next" stand between the bad ones, so that
    // some commands get past their first word. 2147483648 is one more than a signed 32-bit integer
    // holds.
    const char* aHostile[] = {"%s%n%s", "99999999999", "-1", "", "health", "-99999999999", "2147483648", "weapon",
                              "%d%%", "\\", "0", "next"};
    for (const char* szCommand : aCommands)
    {
        SCOPED_TRACE(szCommand);
        // Commands such as clear, load and remove change the graph, so each one starts from the
        // same three waypoints, one path and valid ids for the editor.
        CWaypoints::Clear();
        AddWaypoints(3);
        CWaypoints::CreatePath(0, 1);
        CWaypoints::Get(0).iFlags = FWaypointHealth | FWaypointWeapon;
        m_pEditor->m_iCurrentWaypoint = 0;
        m_pEditor->iDestinationWaypoint = 1;

        std::vector<std::string> aWords;
        std::istringstream cIn(szCommand);
        for (std::string sWord; cIn >> sWord;)
            aWords.push_back(sWord);
        // The 64 words include those of the command. A command of two words gets 62 more, which
        // goes through the twelve hostile ones five times and then takes the first two again.
        for (int i = 0; aWords.size() < 64; ++i)
            aWords.push_back(aHostile[i % (sizeof(aHostile) / sizeof(aHostile[0]))]);

        TCommandResult iResult = EditorWords(aWords);
        EXPECT_TRUE(iResult == ECommandOk || iResult == ECommandFailed) << iResult;
        // A search backwards from position 0 can match at the very start only, so a result of 0
        // means that the line begins with this text.
        for (const CLoggedLine& l : Lines())
            EXPECT_NE(0u, l.sText.rfind("Assert failed", 0)) << l.sText;
        // Holds for however many waypoints the command left: after a clear the loop has nothing to
        // check. A waypoint that was moved without being filed again would be missing from its
        // cell, and the search would give a negative index.
        for (int id = 0; id < CWaypoints::Size(); ++id)
        {
            const Vector& v = CWaypoints::Get(id).vOrigin;
            EXPECT_GE(CWaypoints::GetCell(CWaypoints::CellCoord(v.x), CWaypoints::CellCoord(v.y),
                                          CWaypoints::CellCoord(v.z))
                          .find(id),
                      0);
        }
        EXPECT_TRUE(m_pEditor->m_iCurrentWaypoint == -1 || CWaypoints::IsValid(m_pEditor->m_iCurrentWaypoint));
        EXPECT_TRUE(m_pEditor->iDestinationWaypoint == -1 || CWaypoints::IsValid(m_pEditor->iDestinationWaypoint));
    }
}

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointCommandsTest, AClientRoadFailureIsReportedAfterTheCommandsOwnLine)
{
    // Goes the way of a typed client command, with the root word in front, and not through Run.
    // Both the missing waypoint and the 300 could be reported, and the expected text shows that
    // the waypoints are checked first.
    ClientLine(m_pEditorEdict, "tarvex path argument 5 300");
    std::string sOutput = Server().ClientOutput(m_pEditorEdict);
    // No current waypoint: the command's line, then the root's report.
    size_t iOwn = sOutput.find("Error, invalid current or 'destination' waypoints.");
    size_t iReport = sOutput.find("Command error.");
    // Both finds have to succeed before the order is compared. A missing report would give npos,
    // the largest size_t, and the comparison below would pass without it.
    ASSERT_NE(std::string::npos, iOwn) << sOutput;
    ASSERT_NE(std::string::npos, iReport) << sOutput;
    EXPECT_LT(iOwn, iReport);
}
} // namespace
