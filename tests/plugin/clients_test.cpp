/*
 * Checks how a human client gets its access flags and editor settings, from connection through id
 * validation to a repeated activation. The tests start a simulated server with a generated
 * configuration, connect humans with chosen steam ids, then read the fields of the resulting
 * CClient or the console text. Start has to come before the first connection, because the access
 * table is part of the configuration handed to it. Validation is triggered by calling
 * NetworkIDValidated on the plugin directly, so a test decides when it happens and with which id.
 * The last test leaves access aside and follows the current waypoint of a dead human.
 */
#include <gtest/gtest.h>

#include <string>

#include "players_fixture.h"

namespace
{
class ClientsTest : public PluginServerTest
{
};

// One entry per line: an id, then flag words separated by single blanks. Ids 1 to 3 are valid, 4,
// 5 and 7 are rejected with a message, and 6 is empty, which is no error. The ids ending in 9, 50
// and 99 must stay out of this table, since tests use them for clients without an entry.
const char* const szAccessTable = "STEAM_0:0:1 = waypoint bot config\n"
                                  "STEAM_0:0:2 = waypoint\n"
                                  "STEAM_0:0:3 = config\n"
                                  "STEAM_0:0:4 = none\n"
                                  "STEAM_0:0:5 = waypoint admin\n"
                                  "STEAM_0:0:6 =\n"
                                  "STEAM_0:0:7 = bot  waypoint\n";

struct CAccessCase
{
    const char* szSteamId;
    TCommandAccessFlags iFlags;
    // Compared in both directions, so an unexpected "invalid access" message fails the case as
    // much as a missing one.
    bool bInvalidMessage;
    // Follows the waypoint flag: true for ids 1 and 2, the only ones that hold it.
    bool bAutoCreatePaths;
    // Follows the config flag: true for ids 1 and 3.
    bool bDebuggingEvents;
};

TEST_F(ClientsTest, AccessComesFromTheTableAndSetsTheEditorDefaults)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable));
    const CAccessCase aCases[] = {
        {"STEAM_0:0:1", FCommandAccessAll, false, true, true},
        {"STEAM_0:0:2", FCommandAccessWaypoint, false, true, false},
        {"STEAM_0:0:3", FCommandAccessConfig, false, false, true},
        // "none" is how no flags are written, but no flag name when read.
        {"STEAM_0:0:4", FCommandAccessNone, true, false, false},
        // One unknown word spoils the valid ones next to it.
        {"STEAM_0:0:5", FCommandAccessNone, true, false, false},
        {"STEAM_0:0:6", FCommandAccessNone, false, false, false},
        // Two blanks in a row make an empty word.
        {"STEAM_0:0:7", FCommandAccessNone, true, false, false},
        {"STEAM_0:0:99", FCommandAccessNone, false, false, false},
    };
    for (const CAccessCase& c : aCases)
    {
        SCOPED_TRACE(c.szSteamId);
        // Without this, the search for the message would also see the text of earlier cases.
        Server().ClearConsoleText();
        edict_t* pEdict = Server().ConnectHuman(std::string("P") + c.szSteamId, c.szSteamId);
        ASSERT_NE(nullptr, pEdict);
        CClient* pClient = ClientOf(pEdict);
        ASSERT_NE(nullptr, pClient);
        EXPECT_EQ(c.iFlags, pClient->iAccessFlags);
        EXPECT_EQ(c.bAutoCreatePaths, pClient->bAutoCreatePaths);
        EXPECT_EQ(c.bDebuggingEvents, pClient->bDebuggingEvents);
        // From here to the destination, the defaults are the same for each case and do not depend
        // on access.
        EXPECT_FALSE(pClient->bAutoCreateWaypoints);
        EXPECT_EQ(FItemDrawAll, pClient->iItemDrawFlags);
        EXPECT_EQ(0, pClient->iItemTypeFlags);
        EXPECT_EQ(-1, pClient->iDestinationWaypoint);
        EXPECT_EQ(c.bInvalidMessage, ConsoleHas(std::string("invalid access for ") + c.szSteamId))
            << Server().ConsoleText();
        // Each client leaves before the next one joins, so the eight cases never need more than
        // one slot.
        ASSERT_TRUE(Server().Disconnect(pEdict));
    }
}

TEST_F(ClientsTest, ConnectionIsLoggedWithTheAccessText)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable));
    Server().ClearConsoleText();
    Server().ConnectHuman("Alice", "STEAM_0:0:1");
    Server().ConnectHuman("Bob", "STEAM_0:0:99");
    // The flags are turned back into the words of the table; a client with no entry is shown as
    // "none".
    EXPECT_TRUE(ConsoleHas("User connected Alice (steam id STEAM_0:0:1), access: waypoint bot config."));
    EXPECT_TRUE(ConsoleHas("User connected Bob (steam id STEAM_0:0:99), access: none."));
}

TEST_F(ClientsTest, ClientWithoutNetworkIdGetsNoAccess)
{
    Start(ConfigWithNames("Alpha", "hl2dm", "STEAM_0:0:1 = config\n"));
    edict_t* pEdict = Server().ConnectHuman("Nobody", "");
    ASSERT_NE(nullptr, pEdict);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pEdict)->iAccessFlags);
    EXPECT_TRUE(ClientOf(pEdict)->sSteamId.empty());
}

TEST_F(ClientsTest, ValidatedNetworkIdGrantsTheTableAccess)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable));
    edict_t* pFirst = Server().ConnectHuman("First", "STEAM_0:0:99");
    edict_t* pSecond = Server().ConnectHuman("Second", "STEAM_0:0:2");
    CClient* pSecondClient = ClientOf(pSecond);
    // The connection has already granted the waypoint flag. Wiping it by hand makes sure that the
    // check below sees the work of the validation and not of the connection.
    pSecondClient->iAccessFlags = FCommandAccessNone;

    Server().ClearConsoleText();
    Server().Plugin()->NetworkIDValidated("Second", "STEAM_0:0:2");
    EXPECT_EQ(FCommandAccessWaypoint, pSecondClient->iAccessFlags);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pFirst)->iAccessFlags);
    EXPECT_TRUE(ConsoleHas("User id validated Second (steam id STEAM_0:0:2), access: waypoint."));

    // An id with no access changes nothing and is still logged.
    pSecondClient->iAccessFlags = FCommandAccessBot;
    // The bot flag set by hand is in neither table entry used for this client, so finding it
    // afterwards proves the flags were left alone and not replaced by none.
    Server().Plugin()->NetworkIDValidated("Second", "STEAM_0:0:4");
    // A null name and id must be survived and must not touch the client's flags either.
    Server().Plugin()->NetworkIDValidated(nullptr, nullptr);
    EXPECT_EQ(FCommandAccessBot, pSecondClient->iAccessFlags);
    EXPECT_TRUE(ConsoleHas("User id validated Second (steam id STEAM_0:0:4), access: none."));
}

// Until Steam has validated a client the engine reports a placeholder id; the client may be in the game by
// then, and the validation that follows must still reach it.
TEST_F(ClientsTest, ClientActivatedWithAPlaceholderIdGetsItsAccessWhenTheIdIsValidated)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable));
    edict_t* pFirst = Server().ConnectHuman("First", "STEAM_0:0:9");
    edict_t* pLate = Server().ConnectHuman("Late", "STEAM_ID_PENDING");
    // Two clients now share the same placeholder, so the id they connected with cannot tell them
    // apart; the validation of Late must leave Other as it is.
    edict_t* pOther = Server().ConnectHuman("Other", "STEAM_ID_PENDING");
    CClient* pLateClient = ClientOf(pLate);
    ASSERT_NE(nullptr, pLateClient);
    EXPECT_EQ(FCommandAccessNone, pLateClient->iAccessFlags);

    // The simulated player's id changes before the plugin is told, so both sources agree when the
    // validation arrives.
    Server().Player(pLate)->m_sNetworkId = "STEAM_0:0:2";
    Server().Plugin()->NetworkIDValidated("Late", "STEAM_0:0:2");
    EXPECT_EQ(FCommandAccessWaypoint, pLateClient->iAccessFlags);
    EXPECT_EQ(kest::string("STEAM_0:0:2"), pLateClient->sSteamId);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pFirst)->iAccessFlags);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pOther)->iAccessFlags);
    EXPECT_EQ(kest::string("STEAM_ID_PENDING"), ClientOf(pOther)->sSteamId);

    // An id without access is still the client's id from now on, so that access given to it later by a
    // command reaches the client at once.
    Server().Player(pOther)->m_sNetworkId = "STEAM_0:0:50";
    Server().Plugin()->NetworkIDValidated("Other", "STEAM_0:0:50");
    EXPECT_EQ(FCommandAccessNone, ClientOf(pOther)->iAccessFlags);
    EXPECT_EQ(kest::string("STEAM_0:0:50"), ClientOf(pOther)->sSteamId);
}

// The placeholder is no one's id: an entry for it, from a hand-edited table, grants nothing.
TEST_F(ClientsTest, ThePlaceholderIdGetsNoAccessFromTheTable)
{
    Start(ConfigWithNames("Alpha", "hl2dm", "STEAM_ID_PENDING = waypoint bot config\n"));
    edict_t* pLate = Server().ConnectHuman("Late", "STEAM_ID_PENDING");
    ASSERT_NE(nullptr, ClientOf(pLate));
    EXPECT_EQ(FCommandAccessNone, ClientOf(pLate)->iAccessFlags);
    EXPECT_FALSE(ClientOf(pLate)->bAutoCreatePaths);
    EXPECT_TRUE(ConsoleHas("User connected Late (steam id STEAM_ID_PENDING), access: none."));
}

TEST_F(ClientsTest, ValidationNeverLowersTheListenServerHost)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable), false);
    edict_t* pHost = Server().ConnectHuman("Host", "STEAM_0:0:2");
    ASSERT_NE(nullptr, pHost);
    // The table gives this id only waypoint. A validation that simply assigned the table's flags
    // would cut the host down from all access to that.
    Server().Plugin()->NetworkIDValidated("Host", "STEAM_0:0:2");
    EXPECT_EQ(FCommandAccessAll, ClientOf(pHost)->iAccessFlags);
}

TEST_F(ClientsTest, ActivationAgainResetsTheEditorButKeepsTheHostFlags)
{
    Start(ConfigWithNames("Alpha", "hl2dm", szAccessTable), false);
    edict_t* pHost = Server().ConnectHuman("Host", "STEAM_0:0:2");
    CClient* pClient = ClientOf(pHost);
    // These three values differ from the defaults, so the checks after the second activation can
    // tell a reset from a field that was never touched.
    pClient->bAutoCreateWaypoints = true;
    pClient->iWaypointDrawFlags = FWaypointDrawAll;
    pClient->iDestinationWaypoint = 3;

    pClient->Activated();
    EXPECT_EQ(FCommandAccessAll, pClient->iAccessFlags);
    EXPECT_FALSE(pClient->bAutoCreateWaypoints);
    EXPECT_EQ(FWaypointDrawNone, pClient->iWaypointDrawFlags);
    EXPECT_EQ(-1, pClient->iDestinationWaypoint);
    // Switched on again by the activation, since the host's full access includes waypoint.
    EXPECT_TRUE(pClient->bAutoCreatePaths);
}

TEST_F(ClientsTest, DeadHumanIsStillTracked)
{
    Start(ConfigWithNames("Alpha"));
    int w = CWaypoints::Add(Vector(0, 0, 64));
    edict_t* pEdict = Server().ConnectHuman("Ghost", "STEAM_0:0:99");
    CClient* pClient = ClientOf(pEdict);
    // The spawn of the connection is delivered first.
    Server().RunTicks(1);
    // Called only after the tick above, as the pending spawn would otherwise be delivered later
    // and undo it.
    pClient->Dead();
    // Puts the player 20 units along x from the waypoint. The next tick must make that waypoint
    // current although the client is dead.
    Server().Teleport(*Server().Player(pEdict), Vector(20, 0, 0));
    Server().RunTicks(1);
    EXPECT_FALSE(pClient->IsAlive());
    EXPECT_EQ(w, pClient->m_iCurrentWaypoint);
}
} // namespace
