// The command framework: the tree, dispatch with access checks and the reports on both roads, help
// printing, completion rows and the engine console command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "console_commands.h"
#include "source_engine.h"

namespace
{
//------------------------------------------------------------------------------------------------------
// The whole tree, depth first in the order of adding: path, access, short help, long help.
struct CNode
{
    // Full path from the root, with single spaces between words. ExpectedHelp counts these spaces
    // to get the depth, so a doubled space would shift the expected indent.
    const char* szPath;
    // Bit mask of access flags: 0 leaves the command open, otherwise one shared bit is enough. A
    // player with FCommandAccessWaypoint can use the rows with 1, but not those with 2 or 4.
    int iAccess;
    // An empty text marks a container. Both ExpectedHelp and the tree test rely on this, so a leaf
    // must have a short help here.
    const char* szShortHelp;
    // Empty when the help has no second line for the command.
    const char* szLongHelp;
};

const char* const szDrawHelp = "Can be 'none' / 'all' / 'next' or mix of: ";

// The row order is part of the expectation: the tree test compares by index and ExpectedHelp
// prints in this order. A new command needs its row exactly where the tree adds it, for example
// "redo" after "undo" as the last one of "waypoint". Texts must match to the letter, since they
// are compared with the tree's own help and with the printed lines.
const CNode aTree[] = {
    {"tarvex", 0, "", ""},
    {"tarvex waypoint", 0, "", ""},
    {"tarvex waypoint addtype", 1, "add type to waypoint",
     "Can be mix of: stop camper sniper weapon ammo health armor health_machine armor_machine button see_button"},
    {"tarvex waypoint area", 0, "", ""},
    {"tarvex waypoint area remove", 1, "delete waypoint area", ""},
    {"tarvex waypoint area rename", 1, "rename waypoint area", ""},
    {"tarvex waypoint area set", 1, "set waypoint area", ""},
    {"tarvex waypoint area show", 1, "print all waypoint areas", ""},
    {"tarvex waypoint argument", 1,
     "set waypoint arguments (angles, ammo count, weapon index/subindex, armor count, health count)", ""},
    {"tarvex waypoint autocreate", 1, "automatically create new waypoints ('off' - disable, 'on' - enable)",
     "Waypoint will be added when player goes too far from current one."},
    {"tarvex waypoint clear", 1, "delete all waypoints", ""},
    {"tarvex waypoint create", 1, "create new waypoint at current player's position", ""},
    {"tarvex waypoint destination", 0, "set given or current waypoint as path 'destination'", ""},
    {"tarvex waypoint drawtype", 1, "defines how to draw waypoint",
     "Can be 'none' / 'all' / 'next' or mix of: line beam box text"},
    {"tarvex waypoint generate", 1, "generate waypoints for the whole map: 'generate [spacing]' or 'generate stop'", ""},
    {"tarvex waypoint info", 0, "display info of current waypoint at console", ""},
    {"tarvex waypoint load", 1, "load waypoints", ""},
    {"tarvex waypoint move", 1, "moves destination or given waypoint to current player's position", ""},
    {"tarvex waypoint remove", 1, "delete given or current waypoint", ""},
    {"tarvex waypoint removetype", 1, "remove all waypoint types", ""},
    {"tarvex waypoint reset", 0, "reset current waypoint to nearest", ""},
    {"tarvex waypoint save", 1, "save waypoints", ""},
    {"tarvex waypoint undo", 1, "undo the last change of waypoints, paths or areas", ""},
    {"tarvex waypoint redo", 1, "redo the last undone change of waypoints, paths or areas", ""},
    {"tarvex path", 0, "", ""},
    {"tarvex path autocreate", 1, "enable auto path creation for new waypoints ('off' - disable, 'on' - enable)",
     "If disabled, only path from 'destination' to new waypoint will be added"},
    {"tarvex path addtype", 1, "add path type (from current waypoint to 'destination').",
     "Can be mix of: crouch jump break sprint ladder stop damage flashlight door totem"},
    {"tarvex path argument", 1, "set path arguments.",
     "First parameter is time to wait before action, and second is action duration."},
    {"tarvex path create", 1, "create path (from current waypoint to 'destination')", ""},
    {"tarvex path drawtype", 1, "defines how to draw path", "Can be 'none' / 'all' / 'next' or mix of: line beam"},
    {"tarvex path info", 1, "display path info on console (from current waypoint to 'destination')", ""},
    {"tarvex path remove", 1, "remove path (from current waypoint to 'destination')", ""},
    {"tarvex path removetype", 1, "remove path type (from current waypoint to 'destination')", ""},
    {"tarvex item", 0, "", ""},
    {"tarvex item draw", 1, "defines which items to draw",
     "Can be 'none' / 'all' / 'next' or mix of: health armor weapon ammo button door object other"},
    {"tarvex item drawtype", 1, "defines how to draw items",
     "Can be 'none' / 'all' / 'next' or mix of: name box waypoint"},
    {"tarvex item reload", 1, "reload all items (will recalculate nearest waypoints)", ""},
    {"tarvex bot", 0, "", ""},
    {"tarvex bot add", 2, "add random bot", ""},
    {"tarvex bot debug", 2,
     "show bot debug messages on server (arguments are bot name and optionally 'on' or 'off')", ""},
    {"tarvex bot drawpath", 2, "defines how to draw bot's path", "Can be 'none' / 'all' / 'next' or mix of: line beam"},
    {"tarvex bot kick", 2, "kick random bot or bot on team (given argument)", ""},
    {"tarvex bot pause", 2, "pause/resume given or all bots", ""},
    {"tarvex bot quota", 2, "keep this many players on the server, adding and kicking bots (0 - off; no argument shows it)", ""},
    {"tarvex bot test", 2, "create bot to test path from given (current) to given (destination) waypoints", ""},
    {"tarvex bot weapon", 0, "", ""},
    {"tarvex bot weapon allow", 2, "allow bots to use given weapons", ""},
    {"tarvex bot weapon forbid", 2, "forbid bots to use given weapons", ""},
    {"tarvex config", 0, "", ""},
    {"tarvex config admins", 0, "", ""},
    {"tarvex config admins access", 4, "set access flags for given admin",
     "Arguments: <Steam ID> <Access Flags>. Can be none / all / mix of: waypoint bot config"},
    {"tarvex config admins show", 4, "show admins currently on server", ""},
    {"tarvex config event", 4, "display events on console ('off' - disable, 'on' - enable)", ""},
    {"tarvex version", 4, "display plugin version", ""},
};

struct CWalked
{
    std::string sPath;
    // Points into the tree and does not own the command, so it may be used only while the tree
    // exists.
    const CConsoleCommand* pCommand;
    int iDepth;
};

// Appends the command itself before going down to its children, which gives the same parent-first
// order as aTree. For "add" below "tarvex bot" the prefix is "tarvex bot" and the recorded path is
// "tarvex bot add".
void Walk(const CConsoleCommand* pCommand, const std::string& sPrefix, int iDepth, std::vector<CWalked>& aOut)
{
    // The root comes with an empty prefix and must not get a leading space, or no path would equal
    // those in aTree.
    std::string sPath = sPrefix.empty() ? pCommand->GetName().c_str() : sPrefix + " " + pCommand->GetName().c_str();
    aOut.push_back({sPath, pCommand, iDepth});
    // The check makes the cast below valid: only a container has GetCommands().
    if (pCommand->IsContainer())
        for (const auto& p : static_cast<const CConsoleCommandContainer*>(pCommand)->GetCommands())
            Walk(p.get(), sPath, iDepth + 1, aOut);
}

// The help lines of the whole tree at indent 0, marking what a player with iAccess may not use (no marks for
// iAccess < 0, the server console).
std::vector<std::string> ExpectedHelp(int iAccess)
{
    std::vector<std::string> a;
    for (const CNode& n : aTree)
    {
        std::string sPath = n.szPath;
        // The depth is the number of spaces in the path: "tarvex bot add" has two, so its line
        // starts with four spaces, while the root has none and starts at column 0.
        int iDepth = 0;
        for (char c : sPath)
            iDepth += c == ' ';
        std::string sIndent(2 * iDepth, ' ');
        // Help shows only the last word of the path. The root has no space to search for, so its
        // whole path is taken.
        std::string sWord = sPath.substr(sPath.rfind(' ') == std::string::npos ? 0 : sPath.rfind(' ') + 1);
        // Containers print just their bracketed name. They get no mark even for a player who can
        // use nothing below them, as their own access is 0.
        if (n.szShortHelp[0] == 0)
        {
            a.push_back(sIndent + "[" + sWord + "]");
            continue;
        }
        // Marked only when a player is asked about, the command needs a flag and none is shared. A
        // need of 2 against the player's 1 gives 2 & 1 == 0, so "bot add" is marked for a waypoint
        // admin. A player with iAccess 0 gets marks on the rows that need a flag, which is why the
        // console is a negative value and not 0.
        bool bMark = iAccess >= 0 && n.iAccess != 0 && (n.iAccess & iAccess) == 0;
        a.push_back(sIndent + "[" + sWord + "]" + (bMark ? "[can't use]" : "") + ": " + n.szShortHelp);
        // The long help is a line of its own, two spaces deeper than its command, and never
        // carries the mark.
        if (n.szLongHelp[0])
            a.push_back(sIndent + "  " + n.szLongHelp);
    }
    return a;
}

// Keeps the order of logging, so the result can be compared with a whole help listing at once. The
// client must match exactly: nullptr picks the lines of the server console and not those of
// players. Warnings and errors, such as the final report, are left out.
std::vector<std::string> InfoTexts(const std::vector<CLoggedLine>& aLines, const CClient* pClient)
{
    std::vector<std::string> a;
    for (const CLoggedLine& l : aLines)
        if (l.iLevel == ELogLevelInfo && l.pClient == pClient)
            a.push_back(l.sText);
    return a;
}

//------------------------------------------------------------------------------------------------------
class ConsoleCommandsTest : public CommandsTest
{
};

TEST_F(ConsoleCommandsTest, TreeHoldsEveryCommandInOrderWithItsAccessAndHelp)
{
    Start();
    ASSERT_TRUE(CMainCommand::instance);
    std::vector<CWalked> aWalked;
    Walk(CMainCommand::instance.get(), "", 0, aWalked);
    const int iCount = sizeof(aTree) / sizeof(aTree[0]);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(iCount, (int)aWalked.size());
    for (int i = 0; i < iCount; ++i)
    {
        SCOPED_TRACE(aTree[i].szPath);
        const CConsoleCommand* p = aWalked[i].pCommand;
        EXPECT_EQ(aTree[i].szPath, aWalked[i].sPath);
        EXPECT_EQ(aTree[i].iAccess, p->GetNeededAccess());
        EXPECT_STREQ(aTree[i].szShortHelp, p->GetShortHelp().c_str());
        EXPECT_STREQ(aTree[i].szLongHelp, p->GetLongHelp().c_str());
        // Ties the convention of aTree to the real tree: an empty short help if and only if the
        // command is a container.
        EXPECT_EQ(aTree[i].szShortHelp[0] == 0, p->IsContainer());
        std::vector<std::string> aCompletions;
        for (const kest::string& s : p->GetCompletions())
            aCompletions.push_back(s.c_str());
        // Only this command offers words for its argument. Others, such as "path drawtype", list
        // words in their long help but have no completions. "next" is in the help of this one too,
        // yet it is not among the offered words.
        if (aWalked[i].sPath == "tarvex waypoint drawtype")
            EXPECT_EQ((std::vector<std::string>{"none", "line", "beam", "box", "text", "all"}), aCompletions);
        else
            EXPECT_TRUE(aCompletions.empty());
    }
}

TEST_F(ConsoleCommandsTest, EngineCommandIsRegisteredWhileThePluginIsLoaded)
{
    Start();
    ConCommandBase* pBase = Server().Console().FindCommandBase("tarvex");
    ASSERT_NE(nullptr, pBase);
    EXPECT_TRUE(pBase->IsCommand());
    EXPECT_STREQ("Tarvex plugin's commands. v0.0.2 Beta(BUILD Jul 31 2014)\n", pBase->GetHelpText());
    EXPECT_EQ(0, pBase->GetFlags());
    // Unloading must take the command out of the engine's list as well as drop the tree. pBase is
    // not used after this point; the lookup is done again by name.
    Server().Shutdown();
    EXPECT_EQ(nullptr, Server().Console().FindCommandBase("tarvex"));
    EXPECT_FALSE(CMainCommand::instance);
}

TEST_F(ConsoleCommandsTest, RootAloneOnTheConsolePrintsTheWholeTreeThenNotFound)
{
    Start();
    ConsoleLine("tarvex");
    // With no word after the root there is nothing to dispatch to, so the root prints itself and
    // what is below it. The -1 stands for the console, whose help has no marks.
    EXPECT_EQ(ExpectedHelp(-1), InfoTexts(Lines(), nullptr)) << Dump();
    ASSERT_FALSE(Lines().empty());
    // The report has to be the last line, after the help, so that it is not scrolled away by the
    // listing.
    EXPECT_EQ(ELogLevelWarning, Lines().back().iLevel);
    EXPECT_EQ(nullptr, Lines().back().pClient);
    EXPECT_EQ("Error, command not found.", Lines().back().sText);
    // The console text has the "[Tarvex] " prefix before the line's own indent: one space of the
    // prefix and four for depth 2 make the five seen here.
    EXPECT_NE(std::string::npos, Server().ConsoleText().find("[Tarvex]     [add]: add random bot\n"));
}

TEST_F(ConsoleCommandsTest, WordsAreCaseSensitive)
{
    Start();
    ConsoleLine("tarvex Bot add");
    // "Bot" does not match "bot", so the words stop at the root and the whole tree is printed, not
    // the part below "bot".
    EXPECT_EQ(ExpectedHelp(-1), InfoTexts(Lines(), nullptr));
    EXPECT_TRUE(Logged(ELogLevelWarning, nullptr, "Error, command not found."));
    // The "add" after the unmatched word must not be run or searched for elsewhere.
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

TEST_F(ConsoleCommandsTest, ContainerAlonePrintsItselfAtIndentZeroThenNotFound)
{
    Start();
    ConsoleLine("tarvex bot");
    // The indent counts from the container that prints, not from the root: "[add]" has four spaces
    // in the full listing and two here.
    std::vector<std::string> aExpected = {
        "[bot]",
        "  [add]: add random bot",
        "  [debug]: show bot debug messages on server (arguments are bot name and optionally 'on' or 'off')",
        "  [drawpath]: defines how to draw bot's path",
        "    Can be 'none' / 'all' / 'next' or mix of: line beam",
        "  [kick]: kick random bot or bot on team (given argument)",
        "  [pause]: pause/resume given or all bots",
        "  [quota]: keep this many players on the server, adding and kicking bots (0 - off; no argument shows it)",
        "  [test]: create bot to test path from given (current) to given (destination) waypoints",
        "  [weapon]",
        "    [allow]: allow bots to use given weapons",
        "    [forbid]: forbid bots to use given weapons",
    };
    EXPECT_EQ(aExpected, InfoTexts(Lines(), nullptr));
    EXPECT_EQ("Error, command not found.", Lines().back().sText);

    // An unknown word below a container prints that container only.
    ConsoleLine("tarvex bot weapon juggle");
    // The comparison is exact, so Lines() must hold the output of this command alone, without that
    // of "tarvex bot" before it.
    EXPECT_EQ((std::vector<std::string>{"[weapon]", "  [allow]: allow bots to use given weapons",
                                        "  [forbid]: forbid bots to use given weapons"}),
              InfoTexts(Lines(), nullptr));
    EXPECT_EQ("Error, command not found.", Lines().back().sText);
}

TEST_F(ConsoleCommandsTest, HelpToAPlayerMarksWhatHeCannotUse)
{
    Start();
    edict_t* pGuest = Connect("Guest", szWaypointId);
    CClient* pClient = ClientOf(pGuest);
    ClientLine(pGuest, "tarvex");
    std::vector<std::string> aHelp = InfoTexts(Lines(), pClient);
    // The guest connects with an id that gives the waypoint flag only, so rows needing 2 or 4 are
    // marked and rows with 0 or 1 are not.
    EXPECT_EQ(ExpectedHelp(FCommandAccessWaypoint), aHelp);
    // The literal lines here do not go through ExpectedHelp, so they still pin the format if that
    // helper changes: the mark sits between the bracketed word and the colon.
    EXPECT_NE(aHelp.end(), std::find(aHelp.begin(), aHelp.end(), "    [add][can't use]: add random bot"));
    EXPECT_NE(aHelp.end(), std::find(aHelp.begin(), aHelp.end(), "    [create]: create new waypoint at current player's position"));
    EXPECT_NE(aHelp.end(), std::find(aHelp.begin(), aHelp.end(), "  [version][can't use]: display plugin version"));
    // The player's report has its own wording, without the "Error, " of the server console.
    EXPECT_NE(std::string::npos, Server().ClientOutput(pGuest).find("Command not found."));
}

TEST_F(ConsoleCommandsTest, HelpForABotsEdictIsAnAssertionAndGoesOutUnmarked)
{
    Start();
    ASSERT_EQ(ECommandOk, Run(nullptr, "bot add"));
    // The bot is looked up among the players only after the server has run two ticks.
    Server().RunTicks(2);
    CPlayer* pBot = nullptr;
    // A slot can be empty, so the pointer is tested before IsBot() is called. The loop ends at the
    // first bot found.
    for (int i = 0; i < CPlayers::Size() && !pBot; ++i)
        if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot())
            pBot = CPlayers::Get(i).get();
    ASSERT_NE(nullptr, pBot);
    CConsoleCommand* pVersion = CMainCommand::instance->Find("version");
    ASSERT_NE(nullptr, pVersion);
    // Drops what adding the bot has logged; the count of two lines below is for PrintCommand
    // alone.
    Clear();
    // The second argument is the indent level, and level 1 gives the two leading spaces expected
    // below.
    pVersion->PrintCommand(pBot->GetEdict(), 1);
    ASSERT_EQ(2u, Lines().size()) << Dump();
    EXPECT_EQ(ELogLevelError, Lines()[0].iLevel);
    // A search from position 0 that must return 0 is a "starts with" test. The text after "in " is
    // left open, so moving the assertion within the sources does not break this.
    EXPECT_EQ(0u, Lines()[0].sText.rfind("Assert failed: (pPlayer && !pPlayer->IsBot()); in ", 0)) << Dump();
    // After the failed assertion the help still goes out, but to no client and without "[can't
    // use]", although "version" needs a flag.
    EXPECT_TRUE(Logged(ELogLevelInfo, nullptr, "  [version]: display plugin version")) << Dump();
}

TEST_F(ConsoleCommandsTest, NoHelpIsPrintedAnywhereWhenBothLevelsAreAboveInfo)
{
    Start();
    edict_t* pGuest = Connect("Guest", szNoAccessId);
    // Both levels are static and outlive this test, so they are put back at the end. The checks in
    // between are EXPECT and not ASSERT: a failed ASSERT would return early and leave help
    // switched off for the tests that follow.
    TLogLevel iFileLevel = kest::log::iFileLevel;
    CLogger::iConsoleLevel = ELogLevelWarning;
    kest::log::iFileLevel = ELogLevelWarning;
    ClientLine(pGuest, "tarvex");
    // Levels are ordered numbers, so this lets the report through while a single help line at info
    // level fails it.
    for (const CLoggedLine& l : Lines())
        EXPECT_GE(l.iLevel, ELogLevelWarning) << l.sText;
    EXPECT_EQ(std::string::npos, Server().ClientOutput(pGuest).find("[waypoint]"));
    EXPECT_NE(std::string::npos, Server().ClientOutput(pGuest).find("Command not found."));
    ConsoleLine("tarvex");
    // The one line left is the "command not found" report, which is a warning and so passes the
    // raised level.
    EXPECT_EQ(1u, Lines().size()) << Dump();
    EXPECT_EQ(std::string::npos, Server().ConsoleText().find("[version]"));
    CLogger::iConsoleLevel = ELogLevelInfo;
    kest::log::iFileLevel = iFileLevel;
}

//------------------------------------------------------------------------------------------------------
// Reports of the four results.

struct CReportCase
{
    const char* szSteamId; // client road: the player's id
    const char* szLine;
    // Without the "[Tarvex] " prefix, which the checks add where they search the output text.
    const char* szClientReport;  // null: nothing
    const char* szConsoleReport; // on the server console road (dedicated), null: nothing
};

// One row for each result: done, unknown, no access and failed. The third row expects nothing on
// the console because a dedicated console passes the access check, so the command runs there. The
// last one fails on both roads since "bot debug" is given no bot name.
const CReportCase aReportCases[] = {
    {szConfigId, "tarvex version", nullptr, nullptr},
    {szConfigId, "tarvex nothing", "Command not found.", "Error, command not found."},
    {szWaypointId, "tarvex config admins show", "Sorry, you don't have access to this command.", nullptr},
    {szBotId, "tarvex bot debug", "Command error.", "Command error."},
};

TEST_F(ConsoleCommandsTest, ClientRoadReportsEveryResultAtErrorLevel)
{
    Start();
    for (const CReportCase& c : aReportCases)
    {
        SCOPED_TRACE(c.szLine);
        edict_t* pEdict = Connect(std::string("P") + c.szSteamId, c.szSteamId);
        ClientLine(pEdict, c.szLine);
        std::string sOutput = Server().ClientOutput(pEdict);
        // The three texts are searched for in every case, so a row fails both when its report is
        // missing and when another one appears. For the successful row all three must be absent.
        const char* aReports[] = {"Command not found.", "Sorry, you don't have access to this command.",
                                  "Command error."};
        for (const char* szReport : aReports)
        {
            // The null test comes first, as strcmp must not be called with the null of the
            // successful row.
            bool bExpected = c.szClientReport && std::strcmp(c.szClientReport, szReport) == 0;
            EXPECT_EQ(bExpected, sOutput.find(std::string("[Tarvex] ") + szReport + "\n") != std::string::npos)
                << szReport << "\n" << sOutput;
            // The report must also be in the log, at error level. The server console road uses
            // warning level for the same results.
            bool bLogged = false;
            for (const CLoggedLine& l : Lines())
                bLogged |= l.iLevel == ELogLevelError && l.sText == szReport;
            EXPECT_EQ(bExpected, bLogged) << Dump();
        }
        // The first two rows connect with the same Steam id, so the player leaves before the next
        // row connects.
        Server().Disconnect(pEdict);
    }
}

TEST_F(ConsoleCommandsTest, ServerConsoleRoadReportsEveryResultAtWarningLevel)
{
    Start();
    for (const CReportCase& c : aReportCases)
    {
        SCOPED_TRACE(c.szLine);
        ConsoleLine(c.szLine);
        int iReports = 0;
        // Commands may log other warnings of their own, so only the known report texts are
        // counted. The access text is among them though no row expects it: if the console were
        // refused in the third row, it would be counted and fail.
        for (const CLoggedLine& l : Lines())
            if (l.iLevel >= ELogLevelWarning && l.pClient == nullptr &&
                (l.sText == "Error, command not found." || l.sText == "Error, you don't have access to this command." ||
                 l.sText == "Command error."))
            {
                ++iReports;
                EXPECT_EQ(ELogLevelWarning, l.iLevel);
                // When the row expects no report, the null pointer differs from any text, so
                // EXPECT_STREQ fails cleanly instead of reading it.
                EXPECT_STREQ(c.szConsoleReport, l.sText.c_str());
            }
        EXPECT_EQ(c.szConsoleReport ? 1 : 0, iReports) << Dump();
        if (c.szConsoleReport)
        {
            EXPECT_NE(std::string::npos, Server().ConsoleText().find(std::string("[Tarvex] ") + c.szConsoleReport));
        }
    }
}

TEST_F(ConsoleCommandsTest, ListenServerConsoleRunsAsTheHost)
{
    // The second argument makes this a listen server, where the connected host becomes
    // m_pListenServerClient and console lines run in his name.
    Start(CommandsConfig(), false);
    edict_t* pHost = Connect("Host", szNoAccessId);
    CClient* pHostClient = ClientOf(pHost);
    ASSERT_EQ(pHostClient, CPlayers::m_pListenServerClient);

    // The host's id gives no access, yet "version", which needs 4, runs for him here.
    ConsoleLine("tarvex version");
    EXPECT_TRUE(Logged(ELogLevelInfo, pHostClient, "Version v0.0.2")) << Dump();

    // The report of the console road goes to the host's console too.
    pHostClient->iAccessFlags = FCommandAccessWaypoint;
    // His flags are now cut to waypoint alone, so 4 & 1 == 0 and the command is refused. The
    // wording is still that of the console road, with "Error, " and not "Sorry, ".
    ConsoleLine("tarvex version");
    EXPECT_TRUE(Logged(ELogLevelWarning, pHostClient, "Error, you don't have access to this command.")) << Dump();
    // A refused command must not have run at all, not merely be reported.
    EXPECT_FALSE(LoggedText("Version v0.0.2"));
    ConsoleLine("tarvex");
    // The help follows the same flags: it is marked like that of an ordinary player and logged for
    // the host's client, not for nullptr.
    EXPECT_EQ(ExpectedHelp(FCommandAccessWaypoint), InfoTexts(Lines(), pHostClient));
    EXPECT_TRUE(Logged(ELogLevelWarning, pHostClient, "Error, command not found."));
}

TEST_F(ConsoleCommandsTest, DedicatedConsoleHasEveryFlag)
{
    Start();
    // Without a listen server host the console runs with a null client, which passes the access
    // checks.
    EXPECT_EQ(nullptr, CPlayers::m_pListenServerClient);
    ConsoleLine("tarvex version");
    EXPECT_TRUE(Logged(ELogLevelInfo, nullptr, "Version v0.0.2")) << Dump();
    EXPECT_EQ(ECommandOk, Run(nullptr, "config admins show"));
}

TEST_F(ConsoleCommandsTest, QuotedWordsArriveAsOneWord)
{
    Start();
    ConsoleLine("tarvex bot debug \"no such\" on");
    // The name in the message shows how the words were split: without respect for the quotes the
    // bot searched for would be "no".
    EXPECT_TRUE(Logged(ELogLevelWarning, nullptr, "Error, no such bot: no such.")) << Dump();
}

//------------------------------------------------------------------------------------------------------
// Completion through the engine command.

struct CCompletionCase
{
    // The console line typed so far, starting with the engine command itself and possibly cut in
    // the middle of a word.
    const char* szPartial;
    // Whole console lines, not just the missing words, in the order in which the tree holds them.
    std::vector<std::string> aRows;
};

// A trailing space decides what is offered: "drawtype" gives the command itself, "drawtype " gives
// its words. Spaces between command names are reduced to one, but what follows the last command is
// kept as typed, so "drawtype  n" gives "drawtype  none" with both spaces. A missing space after a
// command name is tolerated: "tarvexwaypoint" completes to "tarvex waypoint". Earlier arguments
// stay in the row, as in "line t" to "line text".
const CCompletionCase aCompletionCases[] = {
    {"tarvex waypoint drawtype b", {"tarvex waypoint drawtype beam", "tarvex waypoint drawtype box"}},
    {"tarvex waypoint drawtype ",
     {"tarvex waypoint drawtype none", "tarvex waypoint drawtype line", "tarvex waypoint drawtype beam",
      "tarvex waypoint drawtype box", "tarvex waypoint drawtype text", "tarvex waypoint drawtype all"}},
    {"tarvex waypoint drawtype line t", {"tarvex waypoint drawtype line text"}},
    {"tarvex  waypoint   drawtype  n", {"tarvex waypoint drawtype  none"}},
    {"tar", {"tarvex"}},
    {"", {"tarvex"}},
    {"tarvex",  {"tarvex"}},
    {"tarvex ",
     {"tarvex waypoint", "tarvex path", "tarvex item", "tarvex bot", "tarvex config", "tarvex version"}},
    {"tarvex bot w", {"tarvex bot weapon"}},
    {"tarvex bot weapon ", {"tarvex bot weapon allow", "tarvex bot weapon forbid"}},
    {"tarvex waypoint r",
     {"tarvex waypoint remove", "tarvex waypoint removetype", "tarvex waypoint reset", "tarvex waypoint redo"}},
    {"tarvex waypoint drawtype", {"tarvex waypoint drawtype"}},
    {"tarvex waypoint drawtype x", {}},
    {"tarvex waypoint info 3", {}},
    {"tarvex waypoint drawtypes b", {}},
    {"tarvexwaypoint", {"tarvex waypoint"}},
    {"tarvex botweapon f", {"tarvex bot weapon forbid"}},
    {"tarvexx", {}},
    {"Tarvex", {}},
    {"tarvex nothing", {}},
};

TEST_F(ConsoleCommandsTest, CompletionOffersTheMatchingRows)
{
    Start();
    ConCommand* pCommand = static_cast<ConCommand*>(Server().Console().FindCommandBase("tarvex"));
    ASSERT_NE(nullptr, pCommand);
    ASSERT_TRUE(pCommand->CanAutoComplete());
    for (const CCompletionCase& c : aCompletionCases)
    {
        SCOPED_TRACE(std::string("'") + c.szPartial + "'");
        char aRows[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
        // The filler makes untouched bytes visible, both in the rows beyond the result and at the
        // end of the filled ones.
        std::memset(aRows, '#', sizeof(aRows));
        int iRows = pCommand->AutoCompleteSuggest(c.szPartial, aRows);
        // Stops the test on a mismatch, since r indexes the expected rows below.
        ASSERT_EQ((int)c.aRows.size(), iRows);
        for (int r = 0; r < iRows; ++r)
        {
            // Even a short row must have its last byte set to zero; the '#' put there before would
            // remain if only the text were written.
            EXPECT_EQ(0, aRows[r][COMMAND_COMPLETION_ITEM_LENGTH - 1]);
            EXPECT_EQ(c.aRows[r], std::string(aRows[r]));
        }
        // Rows beyond the filled ones are left alone.
        for (int r = iRows; r < COMMAND_COMPLETION_MAXITEMS; ++r)
            for (int i = 0; i < COMMAND_COMPLETION_ITEM_LENGTH; ++i)
                ASSERT_EQ('#', aRows[r][i]) << "row " << r;
    }
}

//------------------------------------------------------------------------------------------------------
// The framework on a tree of its own (no server needed).

// A leaf that records its calls.
class CRecordingCommand : public CConsoleCommand
{
public:
    // The result is fixed at construction, so a test can choose what the leaf returns and see
    // whether the containers pass it on.
    CRecordingCommand(const char* szName, TCommandAccessFlags iAccess, TCommandResult iResult = ECommandOk)
        : CConsoleCommand(szName, iAccess, "records"), m_iResult(iResult)
    {
    }
    // Only the last call's words are kept, while m_iCalls adds up over the calls. The words are
    // copied to strings, so they can be checked after the caller's argv is gone.
    TCommandResult Execute(CClient*, int argc, const char** argv) override
    {
        ++m_iCalls;
        m_aWords.clear();
        for (int i = 0; i < argc; ++i)
            m_aWords.push_back(argv[i]);
        return m_iResult;
    }
    void AddCompletion(const char* sz) { m_aCompletions.push_back(kest::string(sz, true)); }

    TCommandResult m_iResult;
    int m_iCalls = 0;
    std::vector<std::string> m_aWords;
};

// The root runs for "clients" built without an engine: only the access flags matter to dispatch.
class CFakeClient : public CClient
{
public:
    // There is no edict behind this client, so it may only be given to code that looks at its
    // flags, as the access check does.
    explicit CFakeClient(TCommandAccessFlags iAccess) : CClient(nullptr, 0) { iAccessFlags = iAccess; }
};

TEST(CommandFramework, ContainerHandsTheRemainingWordsToTheMatchingCommand)
{
    CConsoleCommandContainer cRoot("root");
    // The test deletes none of these: a container keeps its commands in smart pointers. The raw
    // pointers are therefore good only as long as cRoot lives.
    CConsoleCommandContainer* pSub = new CConsoleCommandContainer("sub");
    CRecordingCommand* pLeaf = new CRecordingCommand("leaf", FCommandAccessNone, ECommandFailed);
    CRecordingCommand* pTwin = new CRecordingCommand("leaf", FCommandAccessNone);
    pSub->Add(pLeaf);
    pSub->Add(pTwin);
    cRoot.Add(pSub);

    const char* aWords[] = {"sub", "leaf", "a", "b c"};
    // Each container takes off the word it has matched: the root uses "sub", the next one uses
    // "leaf", and the leaf gets "a" and "b c". The leaf's ECommandFailed must come back unchanged
    // through both.
    EXPECT_EQ(ECommandFailed, cRoot.Execute(nullptr, 4, aWords));
    EXPECT_EQ(1, pLeaf->m_iCalls);
    EXPECT_EQ(0, pTwin->m_iCalls); // the first match wins
    EXPECT_EQ((std::vector<std::string>{"a", "b c"}), pLeaf->m_aWords);

    // The same array with a count of 2 leaves no words for the leaf, which still runs. This shows
    // that the count limits the words and not the array's length.
    EXPECT_EQ(ECommandFailed, cRoot.Execute(nullptr, 2, aWords));
    EXPECT_TRUE(pLeaf->m_aWords.empty());

    // Words that end at a container are unknown, not a success, since nothing was run.
    EXPECT_EQ(ECommandUnknown, cRoot.Execute(nullptr, 1, aWords));
    // With a count of 0 argv may be null and must not be read.
    EXPECT_EQ(ECommandUnknown, cRoot.Execute(nullptr, 0, nullptr));
    const char* aOther[] = {"Sub", "leaf"};
    EXPECT_EQ(ECommandUnknown, cRoot.Execute(nullptr, 2, aOther));
    // Two calls are those with four and two words; the three unknown lines must not have reached
    // the leaf.
    EXPECT_EQ(2, pLeaf->m_iCalls);
}

struct CAccessCase
{
    // FCommandAccessNone opens the command to clients without flags.
    TCommandAccessFlags iNeeded;
    TCommandAccessFlags iHas;
    bool bUsable;
};

TEST(CommandFramework, AccessNeedsOneSharedFlagAndIsCheckedBeforeRunning)
{
    // Sharing one flag is enough: a command needing waypoint or bot runs for a client with bot
    // only. Having other flags does not help, as the row with bot and config against waypoint
    // shows.
    const CAccessCase aCases[] = {
        {FCommandAccessNone, FCommandAccessNone, true},
        {FCommandAccessWaypoint, FCommandAccessNone, false},
        {FCommandAccessWaypoint, FCommandAccessBot | FCommandAccessConfig, false},
        {FCommandAccessWaypoint, FCommandAccessWaypoint, true},
        {FCommandAccessWaypoint | FCommandAccessBot, FCommandAccessBot, true},
        {FCommandAccessConfig, FCommandAccessAll, true},
    };
    for (const CAccessCase& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.iNeeded) + " with " + std::to_string(c.iHas));
        CConsoleCommandContainer cRoot("root");
        CRecordingCommand* pLeaf = new CRecordingCommand("leaf", c.iNeeded);
        cRoot.Add(pLeaf);
        CFakeClient cClient(c.iHas);
        EXPECT_EQ(c.bUsable, pLeaf->CanUse(&cClient));
        // A null client is the server console and passes whatever the command needs.
        EXPECT_TRUE(pLeaf->CanUse(nullptr));
        const char* aWords[] = {"leaf"};
        EXPECT_EQ(c.bUsable ? ECommandOk : ECommandNoAccess, cRoot.Execute(&cClient, 1, aWords));
        // Checked before the console's call below, which runs the leaf once more whatever the
        // flags are.
        EXPECT_EQ(c.bUsable ? 1 : 0, pLeaf->m_iCalls);
        EXPECT_EQ(ECommandOk, cRoot.Execute(nullptr, 1, aWords));
    }
}

TEST(CommandFramework, ReportTextsOfBothRoads)
{
    // True picks the wording of the server console, false that of a player. Success has no text at
    // all, so a caller has to test for null before printing.
    EXPECT_EQ(nullptr, CommandResultText(ECommandOk, true));
    EXPECT_EQ(nullptr, CommandResultText(ECommandOk, false));
    EXPECT_STREQ("Error, command not found.", CommandResultText(ECommandUnknown, true));
    EXPECT_STREQ("Command not found.", CommandResultText(ECommandUnknown, false));
    EXPECT_STREQ("Error, you don't have access to this command.", CommandResultText(ECommandNoAccess, true));
    EXPECT_STREQ("Sorry, you don't have access to this command.", CommandResultText(ECommandNoAccess, false));
    EXPECT_STREQ("Command error.", CommandResultText(ECommandFailed, true));
    EXPECT_STREQ("Command error.", CommandResultText(ECommandFailed, false));
}

// Rows of a completion, '#' where nothing was written.
struct CRows
{
    CRows() { std::memset(a, '#', sizeof(a)); }
    char a[iCompletionRows][iCompletionColumns];
};

TEST(CommandFramework, CompletionFillsAtMost63Rows)
{
    CConsoleCommandContainer cRoot("r");
    CRecordingCommand* pLeaf = new CRecordingCommand("w", FCommandAccessNone);
    for (int i = 0; i < 100; ++i)
        pLeaf->AddCompletion(("c" + std::to_string(i)).c_str());
    cRoot.Add(pLeaf);

    CRows cRows;
    // The arguments are the partial line, its length, the rows, the first row to fill and 0. Of
    // the 100 matching words only the first 63 fit, in the order of adding.
    EXPECT_EQ(63, cRoot.AutoComplete("r w c", 5, cRows.a, 0, 0));
    for (int r = 0; r < 63; ++r)
    {
        EXPECT_EQ("r w c" + std::to_string(r), std::string(cRows.a[r]));
        EXPECT_EQ(0, cRows.a[r][iCompletionColumns - 1]);
    }
    // The array has one more row than may be filled, and it must stay untouched.
    for (int i = 0; i < iCompletionColumns; ++i)
        ASSERT_EQ('#', cRows.a[63][i]);

    // Starting further down, only the rows up to 62 are filled.
    CRows cLate;
    // The result is the number of rows added, not the index after the last one: starting at row
    // 60, rows 60, 61 and 62 are filled, so it is 3.
    EXPECT_EQ(3, cRoot.AutoComplete("r w c", 5, cLate.a, 60, 0));
    EXPECT_EQ("r w c2", std::string(cLate.a[62]));
    EXPECT_EQ('#', cLate.a[59][0]);
    EXPECT_EQ('#', cLate.a[63][0]);
    CRows cNone;
    // Starting at the limit itself adds nothing and does not write to row 63.
    EXPECT_EQ(0, cRoot.AutoComplete("r w c", 5, cNone.a, 63, 0));
    EXPECT_EQ('#', cNone.a[63][0]);

    // Many subcommands: the same limit.
    CConsoleCommandContainer cWide("r");
    for (int i = 0; i < 70; ++i)
        cWide.Add(new CRecordingCommand(("s" + std::to_string(i)).c_str(), FCommandAccessNone));
    CRows cWideRows;
    // The empty word after "r " matches all 70 subcommands, so here the limit has to stop the list
    // of commands and not the words of a leaf.
    EXPECT_EQ(63, cWide.AutoComplete("r ", 2, cWideRows.a, 0, 0));
    EXPECT_EQ("r s62", std::string(cWideRows.a[62]));
    EXPECT_EQ('#', cWideRows.a[63][0]);
}

TEST(CommandFramework, CompletionCutsRowsAt64Columns)
{
    std::string sLong(80, 'x');
    CConsoleCommandContainer cRoot("root");
    CRecordingCommand* pLeaf = new CRecordingCommand("leaf", FCommandAccessNone);
    pLeaf->AddCompletion(sLong.c_str());
    pLeaf->AddCompletion("xy");
    cRoot.Add(pLeaf);

    CRows cRows;
    EXPECT_EQ(2, cRoot.AutoComplete("root leaf x", 11, cRows.a, 0, 0));
    // A row holds 63 characters and the closing zero. "root leaf " takes 10 of them, so 53 of the
    // 80 x are left.
    EXPECT_EQ(("root leaf " + sLong).substr(0, 63), std::string(cRows.a[0]));
    EXPECT_EQ(0, cRows.a[0][63]);
    // The cut of the first row must not disturb the next one.
    EXPECT_EQ("root leaf xy", std::string(cRows.a[1]));

    // A partial line that reaches the row's end at the leaf's column offers nothing.
    std::string sPartial = "root leaf " + std::string(54, 'x');
    // 10 characters and 54 x fill all 64 columns, which leaves no room for the closing zero. The
    // line with 60 x below is 70 long and would go past the row, so it must be refused as well.
    ASSERT_EQ(64u, sPartial.size());
    CRows cFull;
    EXPECT_EQ(0, cRoot.AutoComplete(sPartial.c_str(), (int)sPartial.size(), cFull.a, 0, 0));
    EXPECT_EQ('#', cFull.a[0][0]);
    std::string sLonger = "root leaf " + std::string(60, 'x');
    EXPECT_EQ(0, cRoot.AutoComplete(sLonger.c_str(), (int)sLonger.size(), cFull.a, 0, 0));

    // A long word written near the end of the row is cut there.
    std::string sWord(70, 'w');
    CConsoleCommandContainer cDeep("a");
    cDeep.Add(new CRecordingCommand(sWord.c_str(), FCommandAccessNone));
    CRows cDeepRows;
    EXPECT_EQ(1, cDeep.AutoComplete("a w", 3, cDeepRows.a, 0, 0));
    // This time the command's own name is cut: "a " and 61 of the 70 w make 63 characters. It is
    // still offered, unlike a partial line that is itself too long.
    EXPECT_EQ(("a " + sWord).substr(0, 63), std::string(cDeepRows.a[0]));
    EXPECT_EQ(0, cDeepRows.a[0][63]);
}

TEST(CommandFramework, ReadIntegerReadsLikePercentD)
{
    // Leading spaces and a sign are accepted and reading stops at the first character that is no
    // digit, so "2nd" gives 2. Words without a number and values outside the int range give -1, on
    // the negative side too, while both limits themselves are read. A caller cannot tell these
    // failures from a real "-1".
    struct
    {
        const char* szWord;
        int iValue;
    } aCases[] = {{"12", 12},  {"-3", -3},   {"+4", 4},      {"  7", 7},           {"2nd", 2},
                  {"abc", -1}, {"", -1},     {"-", -1},      {"99999999999", -1}, {"2147483647", 2147483647},
                  {"-2147483648", -2147483647 - 1}, {"-99999999999999999999", -1}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.iValue, CConsoleCommand::ReadInteger(c.szWord)) << c.szWord;
    // A missing word may be passed as null and reads like one without a number.
    EXPECT_EQ(-1, CConsoleCommand::ReadInteger(nullptr));
}
} // namespace

//------------------------------------------------------------------------------------------------------
// README.md's "Commands" section lists every leaf of the tree, in order, as
// - `tarvex PATH` (ACCESS): SHORT HELP

void ReadmeLines(const CConsoleCommand* pCommand, const std::string& sPath, std::vector<std::string>& aOut)
{
    // A container gives no line of its own; it only adds its name to the paths of the leaves
    // below.
    if (pCommand->IsContainer())
    {
        for (const auto& p : static_cast<const CConsoleCommandContainer*>(pCommand)->GetCommands())
            ReadmeLines(p.get(), sPath + " " + p->GetName().c_str(), aOut);
        return;
    }
    // A need of 0 is written as "anyone"; otherwise the flag names are used. The text is copied
    // into sAccess in the same statement, so the pointer from c_str() is not kept.
    std::string sAccess = pCommand->GetNeededAccess() == FCommandAccessNone
                              ? "anyone"
                              : kest::flags_text(pCommand->GetNeededAccess(), aCommandAccessFlagNames,
                                                 iCommandAccessFlagNamesCount)
                                    .c_str();
    // An example of the result: "- `tarvex waypoint info` (anyone): display info of current
    // waypoint at console". Long helps are not part of the list.
    aOut.push_back("- `" + sPath + "` (" + sAccess + "): " + pCommand->GetShortHelp().c_str());
}

TEST_F(ConsoleCommandsTest, ReadmeListsEveryCommandOfTheTree)
{
    Start();
    std::vector<std::string> aExpected;
    // ReadmeLines expects the finished path of the command it is given, so the root's name is
    // passed in here.
    ReadmeLines(CMainCommand::instance.get(), "tarvex", aExpected);

    std::ifstream cReadme(std::string(TARVEX_SOURCE_DIR) + "/README.md");
    // Without this an unreadable file would look like an empty section and hide the real cause.
    ASSERT_TRUE(cReadme.good());
    std::vector<std::string> aListed;
    bool bInSection = false;
    for (std::string sLine; std::getline(cReadme, sLine);)
    {
        // Every second-level heading is looked at, so the next one after "## Commands" ends the
        // section. A "### " heading does not match, as its third character is no space, and leaves
        // the section open.
        if (sLine.rfind("## ", 0) == 0)
            bInSection = sLine == "## Commands";
        else if (bInSection && sLine.rfind("- `tarvex", 0) == 0)
            aListed.push_back(sLine);
    }
    // The failure message carries the whole expected list, ready to be put into the section after
    // a change of the tree.
    std::string sSection;
    for (const std::string& s : aExpected)
        sSection += s + "\n";
    EXPECT_EQ(aExpected, aListed) << "The Commands section of README.md should list:\n" << sSection;
}
