// Undo and redo of the waypoint editor on the simulated server: every editing command and automatic creation
// is one step; undo gives back the graph of before, byte for byte in the saved file, and redo the one of after.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "commands_fixture.h"
#include "waypoint.h"
#include "waypoint_history.h"

namespace
{
// Fixture in which each test has a started server and one connected client, the editor, with
// waypoint access. SetUp leaves the waypoints alone, so a test calls BuildGraph first, sends
// commands through Editor, and compares strings from Saved to tell whether two graphs are the
// same. The step counts come from CWaypointHistory, whose state is static and not held by the
// fixture.
class WaypointHistoryTest : public CommandsTest
{
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        Start();
        m_pEditorEdict = Connect("Editor", szWaypointId);
        m_pEditor = ClientOf(m_pEditorEdict);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // editor.
        ASSERT_NE(nullptr, m_pEditor);
        // Eye at (50, 50, 64): within reach of the first waypoints below.
        Server().Teleport(*Server().Player(m_pEditorEdict), Vector(50, 50, 0));
        Server().RunTicks(1);
    }

    TCommandResult Editor(const std::string& sWords) { return Run(m_pEditor, sWords); }
    bool Said(TLogLevel iLevel, const std::string& sText) const { return Logged(iLevel, m_pEditor, sText); }

    // Five waypoints with types, arguments, an area and paths with flags; the editor stands at 0 with 1 as
    // its destination. The history starts empty.
    void BuildGraph()
    {
        // Ids follow the order of adding, 0 to 4, and the tests name waypoints by these numbers.
        // Clearing first lets a test call this repeatedly, as the loop over actions does.
        CWaypoints::Clear();
        CWaypoints::Add(Vector(0, 0, 64), FWaypointHealth, 0);
        CWaypoints::Add(Vector(100, 0, 64));
        CWaypoints::Add(Vector(200, 0, 64), FWaypointArmor, 0x00140000);
        CWaypoints::Add(Vector(300, 0, 64));
        CWaypoints::Add(Vector(0, 100, 64));
        // The area name has to be added first, because the waypoint stores only the id that comes
        // back.
        CWaypoints::Get(1).iAreaId = CWaypoints::AddAreaName(kest::string("hall"));
        CWaypoints::CreatePath(0, 1);
        CWaypoints::CreatePath(1, 0, 0.0f, FPathCrouch);
        CWaypoints::CreatePath(1, 2, 0.0f, FPathJump);
        CWaypoints::CreatePath(2, 1);
        CWaypoints::CreatePath(2, 3);
        CWaypoints::CreatePath(0, 4);
        CWaypoints::CreatePath(4, 2);
        // The path must already exist here, since the returned pointer is used at once. Path 1 to
        // 2 thus carries both a flag and an argument, and undoing its removal has to bring back
        // both.
        CWaypoints::GetPath(1, 2)->iArgument = 0x0203;
        // Commands that give no id, such as 'waypoint addtype stop', depend on this state, so it
        // is set afresh with the graph.
        m_pEditor->m_iCurrentWaypoint = 0;
        m_pEditor->iDestinationWaypoint = 1;
        // Building through CWaypoints directly is not an editing command and must leave no step
        // behind; otherwise the counts in the tests would be off from the start.
        ASSERT_EQ(0, CWaypointHistory::UndoSteps());
    }

    // The graph as the waypoint file holds it.
    std::string Saved()
    {
        // The same file is written over on each call and the map name is fixed, so two results
        // differ only if the graph does.
        std::string sFile = m_sGameDir + "/history_check.way";
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(CWaypoints::Save(sFile.c_str(), "flat_room"));
        // Binary mode keeps the stream from translating line ends, so the comparison is byte for
        // byte.
        std::ifstream f(sFile, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    edict_t* m_pEditorEdict = nullptr;
    CClient* m_pEditor = nullptr;
};

//------------------------------------------------------------------------------------------------------
TEST_F(WaypointHistoryTest, UndoGivesBackTheGraphOfBeforeAndRedoTheOneOfAfter)
{
    // Each entry must change the graph built by BuildGraph, or the check that before and after
    // differ stops the test. A new undoable command can be covered by adding a line here.
    const char* aActions[] = {
        "waypoint create",
        "waypoint remove 1",
        "waypoint remove 4",
        "waypoint remove",
        "waypoint move 2 10 -20 30",
        "waypoint addtype stop",
        "waypoint removetype 2",
        "waypoint argument health 40",
        "waypoint area set 3 upper hall",
        "waypoint area set 4 hall",
        "waypoint area rename hall big hall",
        "waypoint area remove hall",
        "path create 0 3",
        "path create 3 2",
        "path remove 1 2",
        "path addtype jump sprint",
        "path removetype 1 0",
        "path argument 3 5",
    };
    for (const char* szAction : aActions)
    {
        SCOPED_TRACE(szAction);
        // A fresh graph for each action keeps them independent: ids mean the same each time and
        // exactly one step is expected.
        BuildGraph();
        const std::string sBefore = Saved();
        ASSERT_EQ(ECommandOk, Editor(szAction)) << Dump();
        const std::string sAfter = Saved();
        // Without this an action that changed nothing would make the later comparisons
        // meaningless.
        ASSERT_NE(sBefore, sAfter);
        EXPECT_EQ(1, CWaypointHistory::UndoSteps());

        EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
        EXPECT_TRUE(Said(ELogLevelInfo, std::string("Undid '") + szAction + "' (0 more to undo).")) << Dump();
        EXPECT_EQ(sBefore, Saved());
        // The grid holds the restored positions.
        EXPECT_EQ(2, CWaypoints::GetNearestWaypoint(Vector(200, 0, 64), nullptr, false, 1.0f));

        EXPECT_EQ(ECommandOk, Editor("waypoint redo"));
        EXPECT_TRUE(Said(ELogLevelInfo, std::string("Redid '") + szAction + "' (0 more to redo).")) << Dump();
        EXPECT_EQ(sAfter, Saved());

        // A second undo shows that redo puts the step back on the undo side with its old state
        // intact.
        EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
        EXPECT_EQ(sBefore, Saved());
    }
}

TEST_F(WaypointHistoryTest, StepsUndoInReverseOrderAndANewStepForgetsTheUndoneOnes)
{
    BuildGraph();
    // Entry i is the graph after i commands, so three commands need four entries.
    std::string aStates[4];
    aStates[0] = Saved();
    const char* aActions[] = {"waypoint remove 1", "path create 0 2", "waypoint area set 0 yard"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(ECommandOk, Editor(aActions[i]));
        aStates[i + 1] = Saved();
    }
    // Undoing with i = 3 must give entry 2, then entry 1, then entry 0, the graph as built.
    for (int i = 3; i > 0; --i)
    {
        EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
        EXPECT_EQ(aStates[i - 1], Saved()) << i;
    }
    EXPECT_EQ(ECommandFailed, Editor("waypoint undo"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, nothing to undo."));
    EXPECT_EQ(aStates[0], Saved());

    EXPECT_EQ(ECommandOk, Editor("waypoint redo"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Redid 'waypoint remove 1' (2 more to redo)."));
    EXPECT_EQ(aStates[1], Saved());
    // One step is redone and two are still waiting; this new change drops those two. What remains
    // to undo is this command and the redone removal, hence the two undos that lead back to entry
    // 0.
    ASSERT_EQ(ECommandOk, Editor("waypoint addtype stop"));
    EXPECT_EQ(0, CWaypointHistory::RedoSteps());
    EXPECT_EQ(ECommandFailed, Editor("waypoint redo"));
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, nothing to redo."));
    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_EQ(aStates[0], Saved());
}

// A change made between two commands (the item registry marking a button waypoint) is no part of either step.
TEST_F(WaypointHistoryTest, ChangesBetweenCommandsAreNotUndone)
{
    BuildGraph();
    ASSERT_EQ(ECommandOk, Editor("waypoint addtype stop"));
    // Written straight into the graph, with no command running. The state saved next already has
    // the flag, so undoing the path must keep it.
    CWaypoints::Get(3).iFlags |= FWaypointButton;
    const std::string sBefore = Saved();
    ASSERT_EQ(ECommandOk, Editor("path create 0 3"));
    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_EQ(sBefore, Saved());
    EXPECT_EQ(FWaypointButton, CWaypoints::Get(3).iFlags);
    EXPECT_EQ(ECommandOk, Editor("waypoint redo"));
    EXPECT_TRUE(CWaypoints::HasPath(0, 3));
    EXPECT_EQ(FWaypointButton, CWaypoints::Get(3).iFlags);
}

TEST_F(WaypointHistoryTest, WhatChangesNothingIsNoStep)
{
    BuildGraph();
    // A mix of commands that only show something, fail, or ask for what is there already, such as
    // path 0 to 1. Their results are ignored; only the step count matters, and the graph is not
    // rebuilt between them.
    const char* aLines[] = {"waypoint remove 99", "waypoint info", "waypoint drawtype all", "path create 0 1",
                            "path info 0 1", "waypoint area show", "waypoint save", "waypoint nosuch",
                            "waypoint addtype camper", "waypoint move 0 0 -5.7 64", "path drawtype beam",
                            "waypoint undo now"};
    for (const char* szLine : aLines)
    {
        SCOPED_TRACE(szLine);
        Editor(szLine);
        EXPECT_EQ(0, CWaypointHistory::UndoSteps()) << Dump();
    }
    EXPECT_TRUE(Said(ELogLevelWarning, "Error, this command takes no arguments."));
    // Setting what is already set changes nothing either.
    EXPECT_EQ(ECommandOk, Editor("waypoint addtype health"));
    EXPECT_EQ(0, CWaypointHistory::UndoSteps());
}

TEST_F(WaypointHistoryTest, LoadAndClearForgetTheSteps)
{
    BuildGraph();
    // Gives the later load a file with all five waypoints to read.
    ASSERT_EQ(ECommandOk, Editor("waypoint save"));
    ASSERT_EQ(ECommandOk, Editor("waypoint remove 0"));
    ASSERT_EQ(1, CWaypointHistory::UndoSteps());
    ASSERT_EQ(ECommandOk, Editor("waypoint load"));
    EXPECT_EQ(0, CWaypointHistory::UndoSteps());
    EXPECT_EQ(ECommandFailed, Editor("waypoint undo"));
    // All five are back because of the load; the undo before it failed.
    EXPECT_EQ(5, CWaypoints::Size());

    // Removing and undoing leaves one step on the redo side, so that clear is tested against that
    // side as well.
    ASSERT_EQ(ECommandOk, Editor("waypoint remove 0"));
    ASSERT_EQ(ECommandOk, Editor("waypoint undo"));
    ASSERT_EQ(1, CWaypointHistory::RedoSteps());
    ASSERT_EQ(ECommandOk, Editor("waypoint clear"));
    EXPECT_EQ(0, CWaypointHistory::UndoSteps());
    EXPECT_EQ(0, CWaypointHistory::RedoSteps());
    EXPECT_EQ(ECommandFailed, Editor("waypoint redo"));
    EXPECT_EQ(0, CWaypoints::Size());

    // The steps start again from the graph as it is now.
    ASSERT_EQ(ECommandOk, Editor("waypoint create"));
    ASSERT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_EQ(0, CWaypoints::Size());
}

TEST_F(WaypointHistoryTest, KeepsTheLastSixtyFourSteps)
{
    BuildGraph();
    // The x coordinate is the number of the move, so each move is a real change and the final
    // position tells how far the undoing went. With a limit of 64 there are 70 moves, and undoing
    // number 7 leaves x at 6.
    for (int i = 1; i <= CWaypointHistory::iMaxSteps + 6; ++i)
        ASSERT_EQ(ECommandOk, Editor("waypoint move 3 " + std::to_string(i) + " 500 64"));
    EXPECT_EQ(CWaypointHistory::iMaxSteps, CWaypointHistory::UndoSteps());
    // The ASSERT also ends the loop: an undo that failed without lowering the count would
    // otherwise repeat forever.
    while (CWaypointHistory::UndoSteps() > 0)
        ASSERT_EQ(ECommandOk, Editor("waypoint undo"));
    // The oldest six moves are forgotten: the undoing ends after the sixth.
    EXPECT_EQ(Vector(6, 500, 64), CWaypoints::Get(3).vOrigin);
    EXPECT_EQ(ECommandFailed, Editor("waypoint undo"));
}

// Steps share a memory budget: the oldest go first, the newest always stays.
TEST_F(WaypointHistoryTest, StepsBeyondTheMemoryBudgetAreForgottenOldestFirst)
{
    BuildGraph();
    ASSERT_EQ(ECommandOk, Editor("waypoint remove 0"));
    // Only one step is held here, so this is the size of that step alone. The small step is
    // measured the same way, after the undone removal has been dropped by the new command.
    const long iBigStep = CWaypointHistory::StoredBytes();
    ASSERT_EQ(ECommandOk, Editor("waypoint undo"));
    // The removal took the editor off its waypoint; the undo does not put it back there.
    EXPECT_EQ(-1, m_pEditor->m_iCurrentWaypoint);
    // Needed because the next command names no waypoint and works on the current one.
    m_pEditor->m_iCurrentWaypoint = 0;
    ASSERT_EQ(ECommandOk, Editor("waypoint addtype stop"));
    const long iSmallStep = CWaypointHistory::StoredBytes();
    // Removing the first waypoint renumbers every path: every waypoint is in that step.
    EXPECT_GT(iBigStep, iSmallStep);

    const long iBudget = CWaypointHistory::iMaxStoredBytes;
    // Room for two and a half small steps. If one took 100 bytes the budget would be 250: two fit
    // with 200, a third makes 300, and dropping the oldest brings it back to 200.
    CWaypointHistory::iMaxStoredBytes = 2 * iSmallStep + iSmallStep / 2;
    ASSERT_EQ(ECommandOk, Editor("waypoint removetype 0"));
    const int iTwoFit = CWaypointHistory::UndoSteps();
    ASSERT_EQ(ECommandOk, Editor("waypoint addtype stop"));
    const int iThirdCame = CWaypointHistory::UndoSteps();
    const long iStored = CWaypointHistory::StoredBytes();
    // No step fits into one byte, so the next command pushes out all older steps and stays as the
    // only one.
    CWaypointHistory::iMaxStoredBytes = 1;
    const std::string sBefore = Saved();
    ASSERT_EQ(ECommandOk, Editor("waypoint move 3 1 2 3"));
    const int iTooBig = CWaypointHistory::UndoSteps();
    // The budget is static and outlives this test, so the old value has to be put back for the
    // others.
    CWaypointHistory::iMaxStoredBytes = iBudget;

    EXPECT_EQ(2, iTwoFit);
    EXPECT_EQ(2, iThirdCame);
    EXPECT_LE(iStored, 2 * iSmallStep + iSmallStep / 2);
    EXPECT_EQ(1, iTooBig);
    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Undid 'waypoint move 3 1 2 3' (0 more to undo)."));
    EXPECT_EQ(sBefore, Saved());
    EXPECT_EQ(ECommandFailed, Editor("waypoint undo"));
}

TEST_F(WaypointHistoryTest, EveryAutomaticWaypointIsAStepOfItsOwn)
{
    BuildGraph();
    const std::string sBefore = Saved();
    ASSERT_EQ(ECommandOk, Editor("waypoint autocreate on"));
    EXPECT_EQ(0, CWaypointHistory::UndoSteps());
    // Walking away along y lays new waypoints 256 units apart.
    Server().Teleport(*Server().Player(m_pEditorEdict), Vector(0, 400, 0));
    // Each teleport is followed by a tick, in which the waypoint is laid. The two become ids 5 and
    // 6, which makes seven in all.
    Server().RunTicks(1);
    Server().Teleport(*Server().Player(m_pEditorEdict), Vector(0, 700, 0));
    Server().RunTicks(1);
    ASSERT_EQ(7, CWaypoints::Size());
    EXPECT_EQ(2, CWaypointHistory::UndoSteps());
    const std::string sAfter = Saved();
    // Switching off is no step either: the next undo takes back waypoint 6.
    ASSERT_EQ(ECommandOk, Editor("waypoint autocreate off"));

    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Undid 'automatic waypoint 6' (1 more to undo).")) << Dump();
    EXPECT_EQ(6, CWaypoints::Size());
    // The editor's waypoints that are gone are no ids any more.
    EXPECT_EQ(-1, m_pEditor->m_iCurrentWaypoint);
    // Waypoint 5 still exists after the first undo, so the destination stays valid until the
    // second one removes it.
    EXPECT_EQ(5, m_pEditor->iDestinationWaypoint);
    EXPECT_EQ(ECommandOk, Editor("waypoint undo"));
    EXPECT_TRUE(Said(ELogLevelInfo, "Undid 'automatic waypoint 5' (0 more to undo).")) << Dump();
    EXPECT_EQ(sBefore, Saved());
    EXPECT_EQ(-1, m_pEditor->iDestinationWaypoint);

    EXPECT_EQ(ECommandOk, Editor("waypoint redo"));
    EXPECT_EQ(ECommandOk, Editor("waypoint redo"));
    EXPECT_EQ(sAfter, Saved());
}

// Typed by the client in the game, as an admin does it.
TEST_F(WaypointHistoryTest, TypedUndoAnswersOnTheClientsConsole)
{
    BuildGraph();
    ClientLine(m_pEditorEdict, "tarvex waypoint area set 2 roof");
    ClientLine(m_pEditorEdict, "tarvex waypoint undo");
    EXPECT_NE(std::string::npos,
              Server().ClientOutput(m_pEditorEdict).find("Undid 'waypoint area set 2 roof' (0 more to undo)."))
        << Server().ClientOutput(m_pEditorEdict);
    EXPECT_EQ(0, CWaypoints::Get(2).iAreaId);
    // Setting the area added the name 'roof'; undo must take away the name as well as the
    // waypoint's area id.
    EXPECT_EQ(2, CWaypoints::GetAreas().size());
    ClientLine(m_pEditorEdict, "tarvex waypoint undo");
    EXPECT_NE(std::string::npos, Server().ClientOutput(m_pEditorEdict).find("Error, nothing to undo."));
    EXPECT_NE(std::string::npos, Server().ClientOutput(m_pEditorEdict).find("Command error."));
}

TEST_F(WaypointHistoryTest, UndoNeedsWaypointAccessAndAPlayer)
{
    BuildGraph();
    ASSERT_EQ(ECommandOk, Editor("waypoint remove 2"));
    edict_t* pGuest = Connect("Guest", szNoAccessId);
    EXPECT_EQ(ECommandNoAccess, Run(ClientOf(pGuest), "waypoint undo"));
    EXPECT_EQ(ECommandNoAccess, Run(ClientOf(pGuest), "waypoint redo"));
    // The server console has no player behind it, so the command is refused with a message.
    ConsoleLine("tarvex waypoint undo");
    EXPECT_TRUE(LoggedText("Please login to server to execute this command."));
    // None of the refused attempts used up the step: the removal still stands, with four of five
    // waypoints left.
    EXPECT_EQ(1, CWaypointHistory::UndoSteps());
    EXPECT_EQ(4, CWaypoints::Size());
}
} // namespace
