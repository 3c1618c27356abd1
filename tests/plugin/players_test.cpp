/*
 * Tests the plugin's player table on a simulated server: humans and bots that join and leave, the
 * waypoint a human is at, bot names, kicks, and the display of events to clients. Each test starts
 * a server, then acts as the engine through Server() or as the plugin through CPlayers, and
 * compares the table with what is expected. A kick is carried out later by the engine, so its
 * result is read after RunTicks. Slots and names needed after a player has left are saved
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "players_fixture.h"

namespace
{
// Gives an empty string for a missing player or a null name, so a comparison fails with a readable
// value instead of building a std::string from null.
std::string NameOf(const CPlayer* p)
{
    return p && p->GetName() ? p->GetName() : "";
}

class PlayersTest : public PluginServerTest
{
};

TEST_F(PlayersTest, HumansFillSlotsByEntityIndexAndAreCounted)
{
    Start(ConfigWithNames("Alpha"));
    edict_t* pAlice = Server().ConnectHuman("Alice", "STEAM_0:0:11");
    edict_t* pBob = Server().ConnectHuman("BoB", "STEAM_0:0:12");
    ASSERT_TRUE(pAlice && pBob);
    // Size is the number of slots, here the server's 8 player places, and not the number of
    // players present.
    ASSERT_EQ(8, CPlayers::Size());
    EXPECT_EQ(2, CPlayers::GetClientsCount());
    EXPECT_EQ(0, CPlayers::GetBotsCount());

    CClient* pBobClient = ClientOf(pBob);
    ASSERT_NE(nullptr, pBobClient);
    // The index worked out from the engine's entity and the one stored in the client must agree,
    // since both are used to address the table.
    EXPECT_EQ(CPlayers::GetIndex(pBob), pBobClient->GetIndex());
    EXPECT_STREQ("bob", pBobClient->GetLowerName().c_str());
    EXPECT_STREQ("BoB", pBobClient->GetName());
    EXPECT_STREQ("STEAM_0:0:12", pBobClient->sSteamId.c_str());

    // Alice leaves: her slot stays empty, the table is not compacted.
    int iAliceSlot = CPlayers::GetIndex(pAlice);
    ASSERT_TRUE(Server().Disconnect(pAlice));
    EXPECT_EQ(nullptr, CPlayers::Get(iAliceSlot).get());
    EXPECT_EQ(1, CPlayers::GetClientsCount());
    EXPECT_NE(nullptr, ClientOf(pBob));

    // The next client gets the slot of its entity index, here Alice's old one.
    edict_t* pCarol = Server().ConnectHuman("Carol", "STEAM_0:0:13");
    ASSERT_NE(nullptr, pCarol);
    EXPECT_EQ(iAliceSlot, CPlayers::GetIndex(pCarol));
    EXPECT_STREQ("carol", ClientOf(pCarol)->GetLowerName().c_str());
    EXPECT_EQ(2, CPlayers::GetClientsCount());
}

TEST_F(PlayersTest, ListenServerHostGetsEveryFlagAndLosesTheRoleOnLeaving)
{
    // The access table grants this id waypoint access only, so the full flags expected below can
    // come only from being the host of a listen server.
    Start(ConfigWithNames("Alpha", "hl2dm", "STEAM_0:0:1 = waypoint\n"), false);
    edict_t* pHost = Server().ConnectHuman("Host", "STEAM_0:0:1");
    edict_t* pGuest = Server().ConnectHuman("Guest", "STEAM_0:0:2");
    ASSERT_TRUE(pHost && pGuest);
    CClient* pHostClient = ClientOf(pHost);
    EXPECT_EQ(pHostClient, CPlayers::m_pListenServerClient);
    EXPECT_EQ(FCommandAccessAll, pHostClient->iAccessFlags);
    // Editor defaults stay as the table's flags give them.
    EXPECT_TRUE(pHostClient->bAutoCreatePaths);
    // Unlike the config entry in the event display test, the waypoint entry does not turn on event
    // debugging, and the host's full access must not turn it on either.
    EXPECT_FALSE(pHostClient->bDebuggingEvents);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pGuest)->iAccessFlags);

    ASSERT_TRUE(Server().Disconnect(pHost));
    // The pointer has to be cleared with the host's slot, or it would go on naming a client that
    // has left.
    EXPECT_EQ(nullptr, CPlayers::m_pListenServerClient);
}

TEST_F(PlayersTest, DedicatedServerHasNoListenServerClient)
{
    Start(ConfigWithNames("Alpha"));
    edict_t* pAlice = Server().ConnectHuman("Alice", "STEAM_0:0:11");
    ASSERT_NE(nullptr, pAlice);
    // Being the first human gives no role here, and without an entry in the access table no rights
    // either.
    EXPECT_EQ(nullptr, CPlayers::m_pListenServerClient);
    EXPECT_EQ(FCommandAccessNone, ClientOf(pAlice)->iAccessFlags);
}

TEST_F(PlayersTest, HumanIsTrackedToItsCurrentWaypointAsItMoves)
{
    Start(ConfigWithNames("Alpha"));
    // Eye height is 64 above the floor at z 0.
    int w0 = CWaypoints::Add(Vector(0, 0, 64));
    int w1 = CWaypoints::Add(Vector(200, 0, 64));
    int wFar = CWaypoints::Add(Vector(600, 0, 64));
    // Close to w0 but not connected to it.
    int wLoose = CWaypoints::Add(Vector(120, 40, 64));
    ASSERT_TRUE(CWaypoints::CreatePath(w0, w1));
    ASSERT_TRUE(CWaypoints::CreatePath(w1, wFar));

    edict_t* pEdict = Server().ConnectHuman("Walker", "STEAM_0:0:21");
    ASSERT_NE(nullptr, pEdict);
    sim::CPlayer* pSim = Server().Player(pEdict);
    CClient* pClient = ClientOf(pEdict);

    // Teleport takes the position of the feet. The head is then at z 64, level with the waypoints,
    // so the distances below are those in x and y alone.
    Server().Teleport(*pSim, Vector(10, 0, 0));
    Server().RunTicks(1);
    EXPECT_EQ(w0, pClient->m_iCurrentWaypoint);
    // On the first lookup there is no earlier waypoint, so both fields get the same one.
    EXPECT_EQ(w0, pClient->m_iPrevWaypoint);

    // Past the midpoint of w0-w1, but nearer to the loose waypoint: only path neighbours are candidates.
    Server().Teleport(*pSim, Vector(115, 30, 0));
    Server().RunTicks(1);
    // From (115, 30) it is about 11 units to wLoose, 90 to w1 and 119 to w0. A plain search for
    // the nearest would give wLoose, but following the path from w0 gives w1.
    EXPECT_EQ(w1, pClient->m_iCurrentWaypoint);
    EXPECT_EQ(w0, pClient->m_iPrevWaypoint);
    EXPECT_NE(wLoose, pClient->m_iCurrentWaypoint);

    // 256 units from w1 exactly: kept, and wFar (344 away) is not nearer.
    Server().Teleport(*pSim, Vector(200, -256, 0));
    Server().RunTicks(1);
    EXPECT_EQ(w1, pClient->m_iCurrentWaypoint);

    // Just over 256 units: looked up afresh, nothing visible within 256.
    Server().Teleport(*pSim, Vector(200, -257, 0));
    Server().RunTicks(1);
    // At y -257 it is 257 units to w1, about 308 to wLoose and 326 to w0, so the new lookup finds
    // none. The previous waypoint is reset along with the current one.
    EXPECT_EQ(-1, pClient->m_iCurrentWaypoint);
    EXPECT_EQ(-1, pClient->m_iPrevWaypoint);

    Server().Teleport(*pSim, Vector(590, 0, 0));
    Server().RunTicks(1);
    // With no current waypoint the search is not tied to path neighbours, so wFar is found 10
    // units away although the player did not come along a path.
    EXPECT_EQ(wFar, pClient->m_iCurrentWaypoint);
    EXPECT_FLOAT_EQ(64.0f, pClient->GetHead().z);
}

TEST_F(PlayersTest, CurrentWaypointRemovedUnderThePlayerIsLookedUpAgain)
{
    Start(ConfigWithNames("Alpha"));
    CWaypoints::Add(Vector(0, 0, 64));
    edict_t* pEdict = Server().ConnectHuman("Walker", "STEAM_0:0:21");
    sim::CPlayer* pSim = Server().Player(pEdict);
    Server().Teleport(*pSim, Vector(0, 0, 0));
    Server().RunTicks(1);
    // The only waypoint has id 0, which makes the stored id the one that goes out of range when
    // the graph is cleared.
    ASSERT_EQ(0, ClientOf(pEdict)->m_iCurrentWaypoint);

    // The graph is reloaded under the player: id 0 no longer exists.
    CWaypoints::Clear();
    Server().RunTicks(1);
    // The tick must notice that the stored id lies beyond the now empty graph and drop it before
    // using it.
    EXPECT_EQ(-1, ClientOf(pEdict)->m_iCurrentWaypoint);
}

TEST_F(PlayersTest, AddedBotsAreNamedWithIntelligenceAndCounted)
{
    // Two names for two fools: the second fool can get only the name the first one left.
    Start(ConfigWithNames("Alpha, Beta"));
    CBot* pFool1 = CPlayers::AddBot(EBotIntelligenceFool);
    CBot* pFool2 = CPlayers::AddBot(EBotIntelligenceFool);
    CBot* pPro = CPlayers::AddBot(EBotIntelligencePro);
    ASSERT_TRUE(pFool1 && pFool2 && pPro);
    EXPECT_EQ(3, CPlayers::GetBotsCount());
    EXPECT_EQ(0, CPlayers::GetClientsCount());
    EXPECT_EQ(pFool1, CPlayers::Get(pFool1->GetIndex()).get());
    EXPECT_TRUE(pFool1->IsBot());
    EXPECT_EQ(EBotIntelligencePro, pPro->GetIntelligence());

    // Two fools share no name; the pro may reuse one, told apart by the suffix.
    std::string s1 = NameOf(pFool1), s2 = NameOf(pFool2), s3 = NameOf(pPro);
    // Which of the two names comes first is left to the random choice, so either is accepted and
    // only the inequality below is strict.
    EXPECT_TRUE(s1 == "Alpha (fool)" || s1 == "Beta (fool)") << s1;
    EXPECT_TRUE(s2 == "Alpha (fool)" || s2 == "Beta (fool)") << s2;
    EXPECT_NE(s1, s2);
    EXPECT_TRUE(s3 == "Alpha (pro)" || s3 == "Beta (pro)") << s3;
    // The engine knows the bot by the full name, suffix included, so a lookup by the bare name
    // would not match.
    EXPECT_NE(nullptr, Server().PlayerByName(s3));
    EXPECT_EQ(s1 == "Alpha (fool)" ? "alpha (fool)" : "beta (fool)", std::string(pFool1->GetLowerName().c_str()));

    // Every name taken for this intelligence: a taken name is reused.
    CBot* pFool3 = CPlayers::AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pFool3);
    std::string s4 = NameOf(pFool3);
    EXPECT_TRUE(s4 == "Alpha (fool)" || s4 == "Beta (fool)") << s4;
    EXPECT_EQ(4, CPlayers::GetBotsCount());
}

TEST_F(PlayersTest, EveryIntelligenceHasItsNameSuffix)
{
    Start(ConfigWithNames("Alpha"));
    // Names are compared letter for letter, so these suffixes must stay exactly as the plugin
    // writes them. One base name is enough for five bots, because a name counts as taken only
    // within the same intelligence.
    const struct
    {
        TBotIntelligence iIntelligence;
        const char* szName;
    } aCases[] = {{EBotIntelligenceFool, "Alpha (fool)"},     {EBotIntelligenceStupid, "Alpha (stupied)"},
                  {EBotIntelligenceNormal, "Alpha (normal)"}, {EBotIntelligenceSmart, "Alpha (smart)"},
                  {EBotIntelligencePro, "Alpha (pro)"}};
    for (const auto& c : aCases)
    {
        CBot* pBot = CPlayers::AddBot(c.iIntelligence);
        ASSERT_NE(nullptr, pBot) << c.szName;
        EXPECT_EQ(c.szName, NameOf(pBot));
    }
}

TEST_F(PlayersTest, EmptyBotNameListNamesBotsAfterTheirSlot)
{
    Start(ConfigWithNames(""));
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:11");
    ASSERT_NE(nullptr, pHuman);
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    // The number is the bot's own slot: in slot 1 it is called "bot1 (normal)".
    EXPECT_EQ("bot" + std::to_string(pBot->GetIndex()) + " (normal)", NameOf(pBot));

    CMod::bIntelligenceInBotName = false;
    CBot* pPlain = CPlayers::AddBot(EBotIntelligenceSmart);
    // The switch is static, so it is put back before the assertion that could leave the test
    // early; otherwise later bots would lose their suffix.
    CMod::bIntelligenceInBotName = true;
    ASSERT_NE(nullptr, pPlain);
    EXPECT_EQ("bot" + std::to_string(pPlain->GetIndex()), NameOf(pPlain));
}

TEST_F(PlayersTest, FakeClientTheEngineAddsItselfIsTrackedAsAHuman)
{
    Start(ConfigWithNames("Alpha"));
    // The bot is made by the server itself and not through CPlayers::AddBot, so the plugin has no
    // CBot for it and enters it as a client.
    edict_t* pEdict = Server().CreateBot("Outsider");
    ASSERT_NE(nullptr, pEdict);
    CPlayer* pPlayer = PlayerOf(pEdict);
    ASSERT_NE(nullptr, pPlayer);
    EXPECT_FALSE(pPlayer->IsBot());
    EXPECT_EQ(1, CPlayers::GetClientsCount());
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

TEST_F(PlayersTest, BotsForgetAnEnemyThatLeaves)
{
    Start(ConfigWithNames("Alpha"));
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:11");
    ASSERT_TRUE(pBot && pHuman);
    Server().RunTicks(1);
    ASSERT_TRUE(pBot->IsAlive());
    // Set by hand in place of a real fight. It is a plain pointer, so a human who leaves must be
    // removed from it at once; no tick runs between the disconnect and the checks.
    pBot->m_pCurrentEnemy = PlayerOf(pHuman);
    pBot->m_bUnderAttack = true;
    ASSERT_TRUE(Server().Disconnect(pHuman));
    EXPECT_EQ(nullptr, pBot->m_pCurrentEnemy);
    EXPECT_FALSE(pBot->m_bUnderAttack);
    EXPECT_EQ(0, CPlayers::GetClientsCount());
}

// The engine reports events between frames, by user id: a player that came and went within one frame, or a
// bot kicked and replaced in the same slot, leaves events that must not reach whoever holds the slot now.
TEST_F(PlayersTest, EventsOfAPlayerGoneWithinTheFrameMissTheSlotsNewOccupant)
{
    // Two slots only, so the later bot and human have to take the places of those who left.
    Start(ConfigWithNames("Alpha, Beta"), true, 2);
    CBot* pFirst = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pFirst);
    Server().RunTicks(2);
    ASSERT_TRUE(pFirst->IsAlive());

    // A human joins the last free slot and leaves in the same frame; the bot is hurt to death and kicked,
    // and a new bot takes its slot, all before the frame's events are delivered.
    edict_t* pHuman = Server().ConnectHuman("Passer", "STEAM_0:0:30");
    ASSERT_NE(nullptr, pHuman);
    // Saved now, because the slot is compared again after this human has gone.
    const int iHumanSlot = CPlayers::GetIndex(pHuman);
    ASSERT_TRUE(Server().Disconnect(pHuman));
    const int iBotSlot = pFirst->GetIndex();
    // The bot's name contains a space, so it is quoted to reach the command as one argument.
    Server().ServerCommand("sim_kill \"" + std::string(pFirst->GetName()) + "\"");
    CPlayers::KickBot(pFirst);
    // Runs the queued kill and kick at once without ending the frame. A tick here would deliver
    // the death event too early, before the slot has its new holder.
    Server().Console().ExecuteBuffer();
    ASSERT_EQ(0, CPlayers::GetPlayersCount());
    CBot* pSecond = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pSecond);
    ASSERT_EQ(iBotSlot, pSecond->GetIndex());
    edict_t* pNext = Server().ConnectHuman("Stayer", "STEAM_0:0:31");
    ASSERT_NE(nullptr, pNext);
    // Together with the bot's slot above, this makes sure the places really were reused; otherwise
    // the late events would have nobody to hit by mistake.
    ASSERT_EQ(iHumanSlot, CPlayers::GetIndex(pNext));

    // Now the held events of the first bot and of the first human arrive, while their slots belong
    // to others.
    Server().RunTicks(2);
    // The new bot spawned and stays alive: the first bot's death was not taken for its own.
    EXPECT_TRUE(pSecond->IsAlive());
    EXPECT_EQ(pSecond, CPlayers::Get(iBotSlot).get());
    EXPECT_EQ(1, CPlayers::GetBotsCount());
    EXPECT_EQ(1, CPlayers::GetClientsCount());
}

TEST_F(PlayersTest, AddBotOnAFullServerGivesNone)
{
    Start(ConfigWithNames("Alpha"), true, 2);
    ASSERT_NE(nullptr, Server().ConnectHuman("Alice", "STEAM_0:0:11"));
    ASSERT_NE(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    // One human and one bot fill both places, so the request gives null and leaves the counts as
    // they were.
    EXPECT_EQ(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    EXPECT_EQ(2, CPlayers::GetPlayersCount());
    EXPECT_EQ(1, CPlayers::GetBotsCount());
}

TEST_F(PlayersTest, AddBotRefusesAnIntelligenceOutOfRange)
{
    Start(ConfigWithNames("Alpha"));
    EXPECT_EQ(nullptr, CPlayers::AddBot(5));
    EXPECT_EQ(nullptr, CPlayers::AddBot(-1));
    Server().RunTicks(1);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    // The refusal must come before the engine is asked for a player, so no bot with a made-up
    // suffix may appear, even after a tick.
    EXPECT_EQ(nullptr, Server().PlayerByName("Alpha (unknown)"));
}

TEST_F(PlayersTest, AddBotWithoutModCreatesNoEngineBot)
{
    Start(ConfigWithNames("Alpha"));
    // Cleared after Start, so the names are loaded and only the mod is missing.
    CMod::m_iModId = EModId_Invalid;
    Server().ClearConsoleText();
    EXPECT_EQ(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    EXPECT_TRUE(ConsoleHas("Error, can't create bot: unknown mod.")) << Server().ConsoleText();
    // Looked up without a tick, unlike in the next test: here the mod is checked before the engine
    // creates a player, so there is nothing to kick.
    EXPECT_EQ(nullptr, Server().PlayerByName("Alpha (normal)"));
}

TEST_F(PlayersTest, AddBotForAModWithoutBotsKicksTheEngineBotAgain)
{
    Start(ConfigWithNames("Alpha", "css"));
    EXPECT_TRUE(ConsoleHas("Error: unknown mod."));
    EXPECT_EQ(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    // The engine's player already exists when the mod turns out to have no bot. Its kick is
    // carried out during the tick, so the name is looked up only afterwards.
    Server().RunTicks(1);
    EXPECT_EQ(nullptr, Server().PlayerByName("Alpha (normal)"));
}

TEST_F(PlayersTest, KickedBotLeavesWhenTheEngineReportsIt)
{
    Start(ConfigWithNames("Alpha, Beta"));
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    // Slot and name are copied while the bot is still in the table; after the tick they are
    // checked without touching pBot.
    int iSlot = pBot->GetIndex();
    std::string sName = NameOf(pBot);

    CPlayers::KickBot(pBot);
    // The server command runs at the end of the frame: counts change only then.
    EXPECT_EQ(1, CPlayers::GetBotsCount());
    Server().RunTicks(1);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    EXPECT_EQ(nullptr, CPlayers::Get(iSlot).get());
    EXPECT_EQ(nullptr, Server().PlayerByName(sName));
}

TEST_F(PlayersTest, KickingAHumanAsABotIsRefused)
{
    Start(ConfigWithNames("Alpha"));
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:11");
    Server().ClearConsoleText();
    CPlayers::KickBot(ClientOf(pHuman));
    CPlayers::KickBot(nullptr);
    Server().RunTicks(1);
    EXPECT_NE(nullptr, ClientOf(pHuman));
    // The condition covers both calls: null fails its first half and a human its second. A failure
    // is logged and the kick is skipped, so the server goes on running.
    EXPECT_TRUE(ConsoleHas("Assert failed: (pPlayer && pPlayer->IsBot())"));
}

TEST_F(PlayersTest, KickRandomBotHonoursTheTeam)
{
    Start(ConfigWithNames("Alpha, Beta, Gamma"));
    // A team of -1 stands for any team. Without bots there is nobody to kick and the answer is
    // false.
    EXPECT_FALSE(CPlayers::KickRandomBot(-1));

    CBot* pBot1 = CPlayers::AddBot(EBotIntelligenceNormal);
    CBot* pBot2 = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_TRUE(pBot1 && pBot2);
    Server().Player(pBot1->GetEdict())->m_iTeam = 2;
    Server().Player(pBot2->GetEdict())->m_iTeam = 3;

    // Bots exist but none is on team 1, so the call must fail rather than fall back to another
    // team.
    EXPECT_FALSE(CPlayers::KickRandomBot(1));
    EXPECT_TRUE(CPlayers::KickRandomBot(3));
    Server().RunTicks(1);
    EXPECT_EQ(1, CPlayers::GetBotsCount());
    // The bot of team 2 is still there, which shows that the one kicked was the bot of team 3.
    EXPECT_NE(nullptr, CPlayers::Get(pBot1->GetIndex()).get());

    EXPECT_TRUE(CPlayers::KickRandomBot(-1));
    Server().RunTicks(1);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

TEST_F(PlayersTest, KickRandomBotTwiceInOneFrameKicksTwoBots)
{
    Start(ConfigWithNames("Alpha, Beta, Gamma"));
    ASSERT_TRUE(CPlayers::AddBot(EBotIntelligenceNormal));
    ASSERT_TRUE(CPlayers::AddBot(EBotIntelligenceNormal));

    // The engine removes a kicked bot later, so the second kick must pick the other one.
    EXPECT_TRUE(CPlayers::KickRandomBot(-1));
    EXPECT_TRUE(CPlayers::KickRandomBot(-1));
    // No tick has run, so both bots are still in the table. The third call must fail because bots
    // already being kicked are no longer candidates.
    EXPECT_FALSE(CPlayers::KickRandomBot(-1));
    Server().RunTicks(1);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

TEST_F(PlayersTest, LevelEndEmptiesTheTable)
{
    // A listen server, so that Alice becomes the host and the check for a cleared host pointer has
    // something to clear.
    Start(ConfigWithNames("Alpha"), false);
    Server().ConnectHuman("Alice", "STEAM_0:0:11");
    ASSERT_NE(nullptr, CPlayers::AddBot(EBotIntelligenceNormal));
    // The plugin is told of the level's end directly, with no disconnect for the single players,
    // so it has to empty the table by itself.
    Server().Plugin()->LevelShutdown();
    EXPECT_EQ(0, CPlayers::GetPlayersCount());
    EXPECT_EQ(nullptr, CPlayers::m_pListenServerClient);
    EXPECT_FALSE(CPlayers::m_bClientDebuggingEvents);
    for (int i = 0; i < CPlayers::Size(); ++i)
        EXPECT_EQ(nullptr, CPlayers::Get(i).get());
}

TEST_F(PlayersTest, EventDisplayGoesToTheClientsThatAskedForIt)
{
    Start(ConfigWithNames("Alpha", "hl2dm", "STEAM_0:0:1 = config\n"));
    edict_t* pAdmin = Server().ConnectHuman("Admin", "STEAM_0:0:1");
    edict_t* pUser = Server().ConnectHuman("User", "STEAM_0:0:2");
    ASSERT_TRUE(pAdmin && pUser);
    // The config entry in the access table turns the display on as the client joins; nobody has to
    // ask for it by command.
    EXPECT_TRUE(ClientOf(pAdmin)->bDebuggingEvents);
    EXPECT_FALSE(ClientOf(pUser)->bDebuggingEvents);
    EXPECT_TRUE(CPlayers::m_bClientDebuggingEvents);

    // Lines sent while the two were joining are dropped, so the checks below see only this event.
    ClientLines().clear();
    CPlayers::DebugEvent("Event: %s", "player_spawn");
    EXPECT_TRUE(ClientGot(ClientOf(pAdmin), "Event: player_spawn"));
    EXPECT_FALSE(ClientGot(ClientOf(pUser), "Event:"));

    ASSERT_TRUE(Server().Disconnect(pAdmin));
    // The shared flag tells whether at least one client wants events, so it must fall when the
    // last such client leaves, even though another client stays.
    EXPECT_FALSE(CPlayers::m_bClientDebuggingEvents);
}
} // namespace
