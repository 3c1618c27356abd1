/*
 * Checks how game events change the bots, clients and player table of the plugin on a simulated
 * server. Each test brings in players, sends events that name them by user id, and reads the
 * fields or text left behind. Raising an event and delivering it are separate steps: the Fire
 * helper does both at once, while one test disconnects a player in between. Tests that look at
 * console text clear it first, so earlier output can't decide the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "players_fixture.h"

namespace
{
class EventTest : public PluginServerTest
{
protected:
    void SetUp() override
    {
        PluginServerTest::SetUp();
        Start(ConfigWithNames("Alpha, Beta, Gamma"));
    }

    // Takes the id from the server's own player object, not the plugin's table, so it still works
    // after CPlayers::Init has rebuilt that table. The player must be connected, as the result is
    // used unchecked.
    int UserId(edict_t* pEdict) { return Server().Player(pEdict)->m_iUserId; }

    // Fires an event through the engine's manager and delivers it to the listeners now.
    void Fire(const char* szName, const std::map<std::string, int>& aInts, const char* szText = nullptr)
    {
        IGameEvent* pEvent = Server().Events().CreateEvent(szName, true);
        // A fatal failure here leaves only Fire; the calling test goes on.
        ASSERT_NE(nullptr, pEvent);
        for (const auto& kv : aInts)
            pEvent->SetInt(kv.first.c_str(), kv.second);
        // Without szText the "text" field stays unset, which the second player_say in
        // ChatIsReadWithoutEffect relies on.
        if (szText)
            pEvent->SetString("text", szText);
        Server().Events().FireEvent(pEvent);
        // Until this call the event is only waiting, and checks after Fire would see the old
        // state.
        Server().Events().Deliver();
    }

    // A bot whose first frame (the pending respawn) has run.
    CBot* NewBot()
    {
        CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
        // ASSERT_NE needs a void function, so callers repeat the null check as a fatal one.
        EXPECT_NE(nullptr, pBot);
        Server().RunTicks(1);
        return pBot;
    }
};

TEST_F(EventTest, HurtFromTheWorldNamesTheBotItselfAsAttacker)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    Fire("player_hurt", {{"userid", UserId(pBot->GetEdict())}, {"attacker", 0}, {"health", 42}});
    // Attacker 0 gives the victim's own slot here, not -1.
    EXPECT_EQ(pBot->GetIndex(), pBot->m_iLastAttacker);
    EXPECT_EQ(42, pBot->m_iLastHealth);
    EXPECT_FALSE(pBot->m_bUnderAttack); // the world is no enemy to fight
}

TEST_F(EventTest, HurtByAPlayerNamesThatPlayersSlot)
{
    CBot* pBot = NewBot();
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_TRUE(pBot && pHuman);
    Fire("player_hurt", {{"userid", UserId(pBot->GetEdict())}, {"attacker", UserId(pHuman)}, {"health", 7}});
    // Bot and human hold different slots, so this tells a real attacker from the own-slot fallback
    // for attacker 0.
    EXPECT_EQ(CPlayers::GetIndex(pHuman), pBot->m_iLastAttacker);
    EXPECT_EQ(7, pBot->m_iLastHealth);

    // A hurt human is not told; nothing changes for the bot either.
    pBot->m_iLastAttacker = -1;
    Fire("player_hurt", {{"userid", UserId(pHuman)}, {"attacker", UserId(pBot->GetEdict())}, {"health", 50}});
    // -1 is no valid slot, so a write by the second event would show.
    EXPECT_EQ(-1, pBot->m_iLastAttacker);
}

TEST_F(EventTest, DeathMarksTheVictimAndTellsOnlyABotKiller)
{
    CBot* pKiller = NewBot();
    CBot* pVictim = NewBot();
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_TRUE(pKiller && pVictim && pHuman);
    // Without this, a victim that was dead from the start would pass the check after the event.
    ASSERT_TRUE(pVictim->IsAlive());

    Fire("player_death", {{"userid", UserId(pVictim->GetEdict())}, {"attacker", UserId(pKiller->GetEdict())}});
    EXPECT_FALSE(pVictim->IsAlive());
    EXPECT_EQ(pVictim->GetIndex(), pKiller->m_iLastVictim);

    // A human killer: only the victim's death.
    pKiller->m_iLastVictim = -1;
    // The roles change: the former killer is now the victim, and a human without bot fields is the
    // attacker.
    Fire("player_death", {{"userid", UserId(pKiller->GetEdict())}, {"attacker", UserId(pHuman)}});
    EXPECT_FALSE(pKiller->IsAlive());
    EXPECT_EQ(-1, pKiller->m_iLastVictim);
    EXPECT_EQ(-1, pVictim->m_iLastVictim);

    // No player attacker.
    Fire("player_death", {{"userid", UserId(pHuman)}, {"attacker", 0}});
    EXPECT_FALSE(ClientOf(pHuman)->IsAlive());
}

TEST_F(EventTest, TeamChangeEndsTheLifeAndSpawnStartsANewOne)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    // NewBot has already run the first respawn, so the test compares with this base instead of a
    // fixed count.
    int iRespawns = pBot->m_iRespawnCount;
    Fire("player_team", {{"userid", UserId(pBot->GetEdict())}, {"team", 2}});
    EXPECT_FALSE(pBot->IsAlive());
    Fire("player_spawn", {{"userid", UserId(pBot->GetEdict())}});
    EXPECT_TRUE(pBot->IsAlive());
    EXPECT_EQ(iRespawns + 1, pBot->m_iRespawnCount);
}

TEST_F(EventTest, ActivateAgainResetsTheClient)
{
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    CClient* pClient = ClientOf(pHuman);
    pClient->bAutoCreateWaypoints = true;
    Fire("player_activate", {{"userid", UserId(pHuman)}});
    // The client is reset in place: the same object stays in its slot, so pointers to it remain
    // valid.
    EXPECT_EQ(pClient, ClientOf(pHuman));
    EXPECT_FALSE(pClient->bAutoCreateWaypoints);
}

TEST_F(EventTest, ChatIsReadWithoutEffect)
{
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    Server().ClearConsoleText();
    // The text holds printf conversions, so it must be handled as data and not as a format string.
    Fire("player_say", {{"userid", UserId(pHuman)}, {"teamonly", 1}}, "%s%n hello");
    // An unknown user id and no text: unlike the events in the next test, chat must not raise an
    // assertion for it.
    Fire("player_say", {{"userid", 999}});
    EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
    EXPECT_NE(nullptr, ClientOf(pHuman));
}

TEST_F(EventTest, UnknownUserIdIsAFailedAssertionAndDropsTheEvent)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    // Pairs each event with the assertion its unknown "userid" trips. For hurt and death
    // iActivator stands for that user, since the attacker passed below is a real bot.
    struct CCase
    {
        const char* szEvent;
        const char* szAssertion;
    } aCases[] = {
        {"player_activate", "Assert failed: (iIdx >= 0)"},    {"player_team", "Assert failed: (iIdx >= 0)"},
        {"player_spawn", "Assert failed: (iIdx >= 0)"},       {"player_hurt", "Assert failed: (iActivator >= 0)"},
        {"player_death", "Assert failed: (iActivator >= 0)"},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szEvent);
        // Three cases expect the same iIdx text, so output left from one would satisfy the next.
        Server().ClearConsoleText();
        Fire(c.szEvent, {{"userid", 999}, {"attacker", UserId(pBot->GetEdict())}, {"health", 1}});
        EXPECT_TRUE(ConsoleHas(c.szAssertion)) << Server().ConsoleText();
    }
    // The bot attacker of the dropped death is not told.
    EXPECT_EQ(-1, pBot->m_iLastVictim);
    EXPECT_TRUE(pBot->IsAlive());
}

TEST_F(EventTest, EventsOfPlayersThatLeftInTheSameTickAreDropped)
{
    // The game raises the event, then the player it names (or the attacker) is kicked before the events go
    // out: a respawn, a team change or an activation of a bot kicked in that tick, a bot kicked in a fight.
    struct CCase
    {
        const char* szEvent;
        // Only hurt and death are run both ways; the other events concern just the player in
        // "userid".
        bool bVictimLeaves;
    } aCases[] = {{"player_hurt", true},  {"player_hurt", false},  {"player_death", true}, {"player_death", false},
                  {"player_spawn", true}, {"player_team", true}, {"player_activate", true}};
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szEvent) + (c.bVictimLeaves ? ", victim left" : ", attacker left"));
        CBot* pVictim = NewBot();
        CBot* pAttacker = NewBot();
        ASSERT_TRUE(pVictim && pAttacker);
        // These pointers keep both bot objects alive past the disconnect, because the fields of
        // the one that left are read afterwards.
        TPlayerPtr pKeepVictim = CPlayers::Get(pVictim->GetIndex());
        TPlayerPtr pKeepAttacker = CPlayers::Get(pAttacker->GetIndex());
        pVictim->m_iLastAttacker = pAttacker->m_iLastVictim = -1;
        Server().ClearConsoleText();
        IGameEvent* pEvent = Server().Events().CreateEvent(c.szEvent, true);
        ASSERT_NE(nullptr, pEvent);
        pEvent->SetInt("userid", UserId(pVictim->GetEdict()));
        pEvent->SetInt("attacker", UserId(pAttacker->GetEdict()));
        pEvent->SetInt("health", 5);
        // Fire can't be used here, as it delivers at once and leaves no gap for the disconnect.
        // The ids were stored in the event while both bots were connected.
        Server().Events().FireEvent(pEvent);
        CBot* pLeaving = c.bVictimLeaves ? pVictim : pAttacker;
        ASSERT_TRUE(Server().Disconnect(pLeaving->GetEdict(), "Kicked by console"));
        Server().Events().Deliver();

        // An id whose player has just left is dropped quietly, while one that never existed still
        // asserts, as the end of this test shows.
        EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
        // Whoever stayed learns nothing of the one that left.
        EXPECT_EQ(-1, pVictim->m_iLastAttacker);
        EXPECT_EQ(-1, pAttacker->m_iLastVictim);
        CBot* pStaying = c.bVictimLeaves ? pAttacker : pVictim;
        // Removes the other bot too, so the seven cases don't pile up fourteen bots.
        Server().Disconnect(pStaying->GetEdict());
    }
    // A user id that never was still is a failed assertion.
    Server().ClearConsoleText();
    Fire("player_hurt", {{"userid", 4242}, {"attacker", 0}, {"health", 1}});
    EXPECT_TRUE(ConsoleHas("Assert failed: (iActivator >= 0)")) << Server().ConsoleText();
}

TEST_F(EventTest, EventsForUntrackedSlotsAreIgnored)
{
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    CBot* pBot = NewBot();
    ASSERT_TRUE(pHuman && pBot);
    edict_t* pBotEdict = pBot->GetEdict();
    // Edict and id are fetched before the table is rebuilt; after that the test no longer touches
    // pBot.
    int iBotUser = UserId(pBotEdict);
    // The table is built again (as at a map start) while both stay on the server.
    CPlayers::Init(CPlayers::Size());
    Server().ClearConsoleText();
    // The engine still resolves both ids, so these events reach slots that are valid but empty, a
    // different case from an unknown id.
    Fire("player_activate", {{"userid", UserId(pHuman)}});
    Fire("player_spawn", {{"userid", iBotUser}});
    Fire("player_team", {{"userid", iBotUser}});
    Fire("player_hurt", {{"userid", iBotUser}, {"attacker", UserId(pHuman)}, {"health", 3}});
    Fire("player_death", {{"userid", UserId(pHuman)}, {"attacker", iBotUser}});
    EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
    // Not even player_activate puts a player back into the table.
    EXPECT_EQ(nullptr, PlayerOf(pHuman));
    EXPECT_EQ(nullptr, PlayerOf(pBotEdict));
    // A table built again counts nobody, so bots can still be added.
    EXPECT_EQ(0, CPlayers::GetPlayersCount());
}

TEST_F(EventTest, FiredEventsAreShownToClientsThatDisplayEvents)
{
    // Starts again with an access entry for the admin's Steam id; the second user has none and
    // serves as the contrast.
    Start(ConfigWithNames("Alpha", "hl2dm", "STEAM_0:0:1 = config\n"));
    edict_t* pAdmin = Server().ConnectHuman("Admin", "STEAM_0:0:1");
    ASSERT_TRUE(ClientOf(pAdmin)->bDebuggingEvents);
    edict_t* pUser = Server().ConnectHuman("User", "STEAM_0:0:2");
    // Drops lines sent while connecting, so only the event's own output counts.
    ClientLines().clear();
    Fire("player_spawn", {{"userid", UserId(pAdmin)}});
    EXPECT_TRUE(ClientGot(ClientOf(pAdmin), "Event: player_spawn"));
    EXPECT_FALSE(ClientGot(ClientOf(pUser), "Event:"));

    // Nobody displays events any more: nothing is shown.
    ClientOf(pAdmin)->bDebuggingEvents = false;
    // The flag was changed directly, so the player table has to look at its clients again before
    // the next event.
    CPlayers::CheckForDebugging();
    ClientLines().clear();
    Fire("player_spawn", {{"userid", UserId(pAdmin)}});
    EXPECT_TRUE(ClientLines().empty());
}
} // namespace
