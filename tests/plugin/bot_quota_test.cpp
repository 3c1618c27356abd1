// The bot quota on the simulated server: an evening of humans joining and leaving, with the number of players
// held by adding and kicking bots, never a human; the quota command and its saving into config.ini.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bot_quota.h"
#include "commands_fixture.h"
#include "config.h"

namespace
{
// The numbers below depend on this size: seven players, humans or bots, leave exactly one slot
// through which another human can connect.
const int iSlots = 8;

// The text in sQuotaLine must end with its own newline, because the rest of the section follows it
// directly. An empty string leaves the configuration without a quota line.
std::string QuotaConfig(const std::string& sQuotaLine)
{
    std::string sConfig = CommandsConfig();
    // The 10 is the length of the header with its newline, so the header is swapped for itself
    // plus the quota line. If the header were absent, find would give npos and replace would
    // throw.
    sConfig.replace(sConfig.find("[General]\n"), 10, "[General]\n" + sQuotaLine);
    return sConfig;
}

class BotQuotaTest : public CommandsTest
{
protected:
    // The players in the server's slots, as the server counts them.
    void Count(int& iHumans, int& iBots)
    {
        iHumans = iBots = 0;
        // Client edicts start at 1, as index 0 is the world. Slots without a player give null and
        // are not counted.
        for (int i = 1; i <= Server().Edicts().MaxClients(); ++i)
            if (sim::CPlayer* p = Server().Player(Server().Edicts().Edict(i)))
                ++(p->m_bBot ? iBots : iHumans);
    }

    // Runs the server for a while; every tick each human that joined is still there.
    void Play(float fSeconds)
    {
        int iTicks = (int)(fSeconds / Server().TickInterval());
        for (int t = 0; t < iTicks; ++t)
        {
            Server().RunTicks(1);
            // A fatal assertion leaves only this function, so after a kicked human the caller
            // still goes on to its own checks.
            for (const auto& h : m_aHumans)
                ASSERT_NE(nullptr, Server().Player(h.second)) << h.first << " was kicked";
        }
    }

    // Names are the keys of m_aHumans, so humans present together need different names. The
    // default id is for players who give no commands; admins pass szBotId.
    void Join(const std::string& sName, const char* szSteamId = szNoAccessId)
    {
        edict_t* pEdict = Server().ConnectHuman(sName, szSteamId);
        ASSERT_NE(nullptr, pEdict) << sName << " could not join";
        m_aHumans[sName] = pEdict;
    }
    void Leave(const std::string& sName)
    {
        ASSERT_TRUE(Server().Disconnect(m_aHumans[sName]));
        // The entry has to go before the next Play, which would otherwise report the human who
        // left as kicked.
        m_aHumans.erase(sName);
    }

    // After a few seconds of play the server holds these humans and bots, and the plugin agrees.
    void ExpectPlayers(int iHumans, int iBots)
    {
        // Bots are added and kicked while ticks run, so the counts are compared only after the
        // server has had time to settle.
        Play(3.0f);
        int iServerHumans, iServerBots;
        Count(iServerHumans, iServerBots);
        EXPECT_EQ(iHumans, iServerHumans);
        EXPECT_EQ(iBots, iServerBots);
        EXPECT_EQ(iHumans, CPlayers::GetClientsCount());
        EXPECT_EQ(iBots, CPlayers::GetBotsCount());
    }

    // Only humans who came through Join are watched by Play; one connected directly through the
    // server is not.
    std::map<std::string, edict_t*> m_aHumans;
};

//------------------------------------------------------------------------------------------------------
TEST_F(BotQuotaTest, HoldsThePlayersThroughAnEveningOfHumansComingAndGoing)
{
    Start(QuotaConfig("bot_quota = 5\n"), true, iSlots);
    EXPECT_EQ(5, CBotQuota::iQuota);
    {
        SCOPED_TRACE("the server starts empty");
        ExpectPlayers(0, 5);
    }
    {
        SCOPED_TRACE("the first human comes");
        Join("Alice", szBotId);
        ExpectPlayers(1, 4);
    }
    {
        SCOPED_TRACE("two friends join at once");
        Join("Bob");
        Join("Carol");
        ExpectPlayers(3, 2);
    }
    {
        SCOPED_TRACE("more humans than the quota, one after the other: no bot, no human kicked");
        // Each finds the slot the quota keeps free.
        for (const char* szName : {"Dave", "Erin", "Frank", "Grace"})
        {
            Join(szName);
            Play(1.0f);
        }
        // Dave and Erin take the places of the two bots, 3 + 2 becoming 5 + 0. Frank and Grace
        // then go past the quota, where no bot is left to remove.
        ExpectPlayers(7, 0);
    }
    {
        SCOPED_TRACE("the late ones leave, the quota is still met by humans");
        Leave("Grace");
        Leave("Frank");
        ExpectPlayers(5, 0);
    }
    {
        SCOPED_TRACE("two more leave: bots fill in");
        Leave("Erin");
        Leave("Dave");
        ExpectPlayers(3, 2);
    }
    {
        SCOPED_TRACE("the quota is raised by an admin");
        ClientLine(m_aHumans["Alice"], "tarvex bot quota 7");
        // The file is read again, so this checks the saved value and not just the one in memory.
        EXPECT_NE(std::string::npos, ReadConfig().find("bot_quota = 7\n")) << ReadConfig();
        // A bot quota as big as the server leaves one slot free for a human to join.
        ExpectPlayers(3, 4);
    }
    {
        SCOPED_TRACE("everyone goes home");
        Leave("Bob");
        Leave("Carol");
        Leave("Alice");
        ExpectPlayers(0, 7);
    }
    {
        SCOPED_TRACE("a night owl takes the free slot");
        Join("Owl");
        // Owl makes eight players on eight slots, so one bot must go, 1 + 6, before Lark can
        // connect.
        ExpectPlayers(1, 6);
        // The slot is free again for the next one.
        Join("Lark");
        ExpectPlayers(2, 5);
    }
    {
        SCOPED_TRACE("the quota is turned off: the bots stay, nobody is added or kicked");
        ConsoleLine("tarvex bot quota 0");
        EXPECT_NE(std::string::npos, ReadConfig().find("bot_quota = 0\n"));
        Leave("Owl");
        // Zero means no quota, not a target of zero players: Owl's departure turns 2 + 5 into 1 +
        // 5 and no bot fills the gap.
        ExpectPlayers(1, 5);
    }
}

TEST_F(BotQuotaTest, QuotaCommandShowsSetsAndSavesTheValue)
{
    Start(QuotaConfig(""), true, iSlots);
    edict_t* pAdminEdict = Server().ConnectHuman("Admin", szBotId);
    CClient* pAdmin = ClientOf(pAdminEdict);
    ASSERT_NE(nullptr, pAdmin);
    EXPECT_EQ(0, CBotQuota::iQuota);

    EXPECT_EQ(ECommandOk, Run(pAdmin, "bot quota"));
    EXPECT_EQ(std::vector<std::string>{"Bot quota is off."}, TextsFor(pAdmin));
    // Asking for the value must not write it to the file.
    EXPECT_EQ(std::string::npos, ReadConfig().find("bot_quota"));

    EXPECT_EQ(ECommandOk, Run(pAdmin, "bot quota 3"));
    // No tick has run since the command, so the bots are still 0; the two that complete 1 + 2
    // appear during the three seconds below.
    EXPECT_EQ(std::vector<std::string>{"Bot quota is 3 players (humans: 1, bots: 0)."}, TextsFor(pAdmin));
    EXPECT_EQ(3, CBotQuota::iQuota);
    // Appended to [General], before the next section.
    EXPECT_LT(ReadConfig().find("bot_quota = 3\n"), ReadConfig().find("[HalfLife2Deathmatch.mod]")) << ReadConfig();
    Server().RunSeconds(3.0f);
    EXPECT_EQ(ECommandOk, Run(pAdmin, "bot quota"));
    EXPECT_EQ(std::vector<std::string>{"Bot quota is 3 players (humans: 1, bots: 2)."}, TextsFor(pAdmin));

    struct
    {
        const char* szWords;
        const char* szMessage;
    } aRefused[] = {
        {"bot quota -1", "Error, invalid bot quota -1 (must be a whole number from 0 to 255)."},
        {"bot quota 2.5", "Error, invalid bot quota 2.5 (must be a whole number from 0 to 255)."},
        {"bot quota 256", "Error, invalid bot quota 256 (must be a whole number from 0 to 255)."},
        {"bot quota many", "Error, invalid bot quota many (must be a whole number from 0 to 255)."},
        {"bot quota 1 2", "Error, invalid arguments count."},
    };
    // Taken while the quota is 3, so that each refused command can be shown to leave the whole
    // file unchanged, not only the quota line.
    const std::string sConfig = ReadConfig();
    for (const auto& c : aRefused)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(ECommandFailed, Run(pAdmin, c.szWords));
        EXPECT_EQ(std::vector<std::string>{c.szMessage}, TextsFor(pAdmin));
        EXPECT_TRUE(Logged(ELogLevelWarning, pAdmin, c.szMessage));
        EXPECT_EQ(3, CBotQuota::iQuota);
        EXPECT_EQ(sConfig, ReadConfig());
    }

    // A guest without the bot flag may not use it.
    edict_t* pGuest = Connect("Guest", szWaypointId);
    // The value 9 is within the accepted range, so only the missing access can refuse it.
    EXPECT_EQ(ECommandNoAccess, Run(ClientOf(pGuest), "bot quota 9"));
    EXPECT_EQ(3, CBotQuota::iQuota);
}

TEST_F(BotQuotaTest, ManuallyAddedBotsAreKickedBackToTheQuota)
{
    Start(QuotaConfig("bot_quota = 2\n"), true, iSlots);
    Join("Admin", szBotId);
    ExpectPlayers(1, 1);
    ConsoleLine("tarvex bot add");
    ConsoleLine("tarvex bot add");
    // Both additions succeed at once although 1 + 3 exceeds the quota of 2; the surplus two are
    // kicked only when ticks run in the next check.
    EXPECT_EQ(3, CPlayers::GetBotsCount());
    ExpectPlayers(1, 1);
}
TEST_F(BotQuotaTest, PathTestBotIsNeitherCountedNorKicked)
{
    Start(QuotaConfig("bot_quota = 2\n"), true, iSlots);
    Join("Admin", szBotId);
    ExpectPlayers(1, 1);
    CWaypoints::Add(Vector(0, 0, 64));
    CWaypoints::Add(Vector(200, 0, 64));
    CClient* pAdmin = ClientOf(m_aHumans["Admin"]);
    ASSERT_EQ(ECommandOk, Run(pAdmin, "bot test 0 1"));
    CBot* pTester = nullptr;
    // Player slots can be empty, hence the null test first, and the cast to CBot is valid only
    // after IsBot.
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot() && static_cast<CBot*>(CPlayers::Get(i).get())->m_bTest)
            pTester = static_cast<CBot*>(CPlayers::Get(i).get());
    ASSERT_NE(nullptr, pTester);
    // Held at its start, so that its test lasts.
    pTester->m_bPaused = true;
    // The tester is included in both the server's and the plugin's bot totals, giving three
    // players against a quota of 2. ActiveBots leaves it out, so the quota sees 1 + 1 and kicks
    // nobody.
    ExpectPlayers(1, 2);
    EXPECT_EQ(1, CBotQuota::ActiveBots());
    EXPECT_FALSE(pTester->m_bKicked);
}
} // namespace
