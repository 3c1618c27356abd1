// Access over the whole command tree: every leaf for every access level from a client, and every leaf from
// the dedicated server's console.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace
{
// What a leaf does on the dedicated console (no player).
enum EConsoleRun
{
    ERunsAlone,      // needs no player
    ENeedsPlayer,    // "Please login to server to execute this command." and fails
    EFailsSilently,  // fails without a message of its own
};

// One command of the tree with the access it needs and its behaviour on a console without a
// player. All four tests below work from the table of these.
struct CLeaf
{
    const char* szPath; // words after "tarvex"
    // FCommandAccessNone means that the leaf is open to everyone.
    TCommandAccessFlags iAccess;
    EConsoleRun iConsole;
};

// Each path is run exactly as written, without arguments, so the expected console result is that
// of the bare command. Leaves run from top to bottom on one server, which means that the effects
// of earlier ones are still there for later ones. A command added to the tree needs a row here, or
// the coverage test fails.
const CLeaf aLeaves[] = {
    {"waypoint addtype", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint area remove", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint area rename", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint area set", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint area show", FCommandAccessWaypoint, ERunsAlone},
    {"waypoint argument", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint autocreate", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint clear", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint create", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint destination", FCommandAccessNone, ENeedsPlayer},
    {"waypoint drawtype", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint generate", FCommandAccessWaypoint, ERunsAlone},
    {"waypoint info", FCommandAccessNone, ENeedsPlayer},
    {"waypoint load", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint move", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint remove", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint removetype", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint reset", FCommandAccessNone, ENeedsPlayer},
    {"waypoint save", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint undo", FCommandAccessWaypoint, ENeedsPlayer},
    {"waypoint redo", FCommandAccessWaypoint, ENeedsPlayer},
    {"path autocreate", FCommandAccessWaypoint, ENeedsPlayer},
    {"path addtype", FCommandAccessWaypoint, ENeedsPlayer},
    {"path argument", FCommandAccessWaypoint, ENeedsPlayer},
    {"path create", FCommandAccessWaypoint, ENeedsPlayer},
    {"path drawtype", FCommandAccessWaypoint, ENeedsPlayer},
    {"path info", FCommandAccessWaypoint, ENeedsPlayer},
    {"path remove", FCommandAccessWaypoint, ENeedsPlayer},
    {"path removetype", FCommandAccessWaypoint, ENeedsPlayer},
    {"item draw", FCommandAccessWaypoint, ENeedsPlayer},
    {"item drawtype", FCommandAccessWaypoint, ENeedsPlayer},
    {"item reload", FCommandAccessWaypoint, EFailsSilently},
    {"bot add", FCommandAccessBot, ERunsAlone},
    {"bot debug", FCommandAccessBot, ERunsAlone},
    {"bot drawpath", FCommandAccessBot, ENeedsPlayer},
    {"bot kick", FCommandAccessBot, ERunsAlone},
    {"bot pause", FCommandAccessBot, ERunsAlone},
    {"bot quota", FCommandAccessBot, ERunsAlone},
    {"bot test", FCommandAccessBot, ENeedsPlayer},
    {"bot weapon allow", FCommandAccessBot, ERunsAlone},
    {"bot weapon forbid", FCommandAccessBot, ERunsAlone},
    {"config admins access", FCommandAccessConfig, ERunsAlone},
    {"config admins show", FCommandAccessConfig, ERunsAlone},
    {"config event", FCommandAccessConfig, ENeedsPlayer},
    {"version", FCommandAccessConfig, ERunsAlone},
};

const char* const szSorry = "Sorry, you don't have access to this command.";
const char* const szLogin = "Please login to server to execute this command.";

// Walks the tree depth first and stores the needed access of each leaf under its path. The root is
// entered with an empty path, so its own name is left out: "" leads to "waypoint", then "waypoint
// area", then "waypoint area remove".
void CollectLeaves(const CConsoleCommand* pCommand, const std::string& sPath, std::map<std::string, int>& aOut)
{
    // Only leaves are recorded; the access of a container does not get into the map.
    if (!pCommand->IsContainer())
    {
        aOut[sPath] = pCommand->GetNeededAccess();
        return;
    }
    // The cast is valid only because the check above has already returned for everything that is
    // not a container.
    for (const auto& p : static_cast<const CConsoleCommandContainer*>(pCommand)->GetCommands())
        CollectLeaves(p.get(), sPath.empty() ? p->GetName().c_str() : sPath + " " + p->GetName().c_str(), aOut);
}

class CommandAccessTest : public CommandsTest
{
};

TEST_F(CommandAccessTest, TableCoversEveryLeafOfTheTree)
{
    Start();
    std::map<std::string, int> aTree;
    CollectLeaves(CMainCommand::instance.get(), "", aTree);
    std::map<std::string, int> aTable;
    for (const CLeaf& l : aLeaves)
        aTable[l.szPath] = l.iAccess;
    // Comparing whole maps catches a missing leaf, a surplus one and a wrong access value at once.
    // Maps are sorted by path, so the order of the table does not matter here.
    EXPECT_EQ(aTable, aTree);
}

TEST_F(CommandAccessTest, ClientWithoutTheNeededFlagIsRefusedAndTheLeafDoesNotRun)
{
    // 32 slots instead of the fixture's default of 8 leave room for the bots that allowed runs
    // add. The server is dedicated, so no client gets full access as a host.
    Start(CommandsConfig(), true, 32);
    struct
    {
        const char* szId;
        TCommandAccessFlags iAccess;
    } aLevels[] = {{szNoAccessId, FCommandAccessNone},
                   {szWaypointId, FCommandAccessWaypoint},
                   {szBotId, FCommandAccessBot},
                   {szConfigId, FCommandAccessConfig},
                   {szAllId, FCommandAccessAll}};
    for (const auto& level : aLevels)
    {
        edict_t* pEdict = Connect(std::string("Level") + std::to_string(level.iAccess), level.szId);
        CClient* pClient = ClientOf(pEdict);
        ASSERT_NE(nullptr, pClient);
        // Everything below relies on the configuration having given exactly this level, so a
        // mismatch stops the test.
        ASSERT_EQ(level.iAccess, pClient->iAccessFlags);
        for (const CLeaf& leaf : aLeaves)
        {
            SCOPED_TRACE(std::string(leaf.szPath) + " with access " + std::to_string(level.iAccess));
            // One shared flag is enough. "waypoint info" needs none and is open to all five
            // levels, while "bot add" shares no flag with waypoint access and is refused there.
            bool bAllowed = leaf.iAccess == FCommandAccessNone || (leaf.iAccess & level.iAccess) != 0;
            // Taken before the command, to show further down that a refused bot command has
            // neither added nor removed a bot.
            int iBots = CPlayers::GetBotsCount();
            // ClientLine empties the captures first, so the output and log lines read below belong
            // to this leaf alone.
            ClientLine(pEdict, std::string("tarvex ") + leaf.szPath);
            std::string sOutput = Server().ClientOutput(pEdict);
            if (bAllowed)
            {
                // An allowed leaf does not have to succeed: run without arguments it may well
                // complain. Only the refusal must be absent.
                EXPECT_EQ(std::string::npos, sOutput.find(szSorry)) << sOutput;
                EXPECT_FALSE(LoggedText(szSorry));
                continue;
            }
            // The one line is the refusal at error level: no help, no message of the leaf, nothing changed.
            EXPECT_EQ(std::string("[Tarvex] ") + szSorry + "\n", sOutput);
            ASSERT_EQ(1u, Lines().size()) << Dump();
            EXPECT_EQ(ELogLevelError, Lines()[0].iLevel);
            EXPECT_EQ(szSorry, Lines()[0].sText);
            EXPECT_EQ(iBots, CPlayers::GetBotsCount());
        }
        // Bots added by the allowed runs leave again.
        for (int i = 0; i < CPlayers::Size(); ++i)
            if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot())
                CPlayers::KickBot(CPlayers::Get(i).get());
        // The ticks give the kicked bots time to go before the next level connects and counts bots
        // again.
        Server().RunTicks(2);
        Server().Disconnect(pEdict);
    }
}

TEST_F(CommandAccessTest, DedicatedConsoleRunsEveryLeafAndAsksForAPlayerWhereOneIsNeeded)
{
    Start(CommandsConfig(), true, 32);
    for (const CLeaf& leaf : aLeaves)
    {
        SCOPED_TRACE(leaf.szPath);
        ConsoleLine(std::string("tarvex ") + leaf.szPath);
        // This refusal has a different wording from szSorry, which is what a client gets to see.
        EXPECT_FALSE(LoggedText("Error, you don't have access to this command.")) << Dump();
        EXPECT_FALSE(LoggedText("Error, command not found.")) << Dump();
        switch (leaf.iConsole)
        {
        case ERunsAlone:
            // Other messages are accepted, since a leaf that runs may still reject its missing
            // arguments.
            EXPECT_FALSE(LoggedText(szLogin)) << Dump();
            break;
        case ENeedsPlayer:
            // Exactly two lines: the request to log in, then the general error of the failed
            // command. A third would mean that the leaf went on without a player.
            ASSERT_EQ(2u, Lines().size()) << Dump();
            // The null client stands for the console: the line is addressed to nobody in the game.
            EXPECT_TRUE(Logged(ELogLevelWarning, nullptr, szLogin)) << Dump();
            EXPECT_EQ(szLogin, Lines()[0].sText);
            EXPECT_EQ("Command error.", Lines()[1].sText);
            EXPECT_EQ(ELogLevelWarning, Lines()[1].iLevel);
            break;
        case EFailsSilently:
            // The leaf adds nothing of its own, so only the general error remains.
            ASSERT_EQ(1u, Lines().size()) << Dump();
            EXPECT_EQ("Command error.", Lines()[0].sText);
            break;
        }
    }
}

TEST_F(CommandAccessTest, ListenServerHostRunsEveryLeaf)
{
    Start(CommandsConfig(), false, 32);
    // This id has no entry in the configuration, so the full access asserted next can only come
    // from being the host.
    edict_t* pHost = Connect("Host", szNoAccessId);
    ASSERT_EQ(FCommandAccessAll, ClientOf(pHost)->iAccessFlags);
    for (const CLeaf& leaf : aLeaves)
    {
        SCOPED_TRACE(leaf.szPath);
        // The line is typed on the server console, not sent by the client. Leaves that need a
        // player must still run, because the host stands in as that player; hence no login request
        // is accepted below.
        ConsoleLine(std::string("tarvex ") + leaf.szPath);
        EXPECT_FALSE(LoggedText("Error, you don't have access to this command.")) << Dump();
        EXPECT_FALSE(LoggedText(szLogin)) << Dump();
    }
}
} // namespace
