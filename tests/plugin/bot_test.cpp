// The bot core on the simulated server: respawn handling, the command handed over every frame, look
// control and the enemy test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bot_fixture.h"

class BotCoreTest : public BotServerTest
{
protected:
    CBot* NewBot()
    {
        StartMap("flat_room");
        CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
        EXPECT_NE(nullptr, pBot);
        return pBot;
    }
};

TEST_F(BotCoreTest, RespawnIsHandledAtFirstPreThink)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    EXPECT_TRUE(pBot->m_bRespawnPending);
    EXPECT_TRUE(pBot->m_bDebugging);
    EXPECT_FALSE(pBot->m_bTest);
    Server().RunTicks(1);
    // Before any spawn event reached it, the first frame ran the respawn.
    EXPECT_GE(pBot->m_iRespawnCount, 1);
    EXPECT_TRUE(pBot->IsAlive());
    // The command starts from the view the engine gave the bot.
    sim::CPlayer* p = Server().Player(pBot->GetEdict());
    ASSERT_NE(nullptr, p);
    EXPECT_NEAR(0.0f, CBot::NormalizeAngle(p->m_aAngles.y - pBot->GetCommand().viewangles.y), 0.01f);
    // A non-test bot has nowhere to go until its mod gives it a destination.
    EXPECT_FALSE(pBot->m_bNeedMove);
    EXPECT_FALSE(pBot->m_bDontAttack);
}

TEST_F(BotCoreTest, CommandReachesControllerEveryFrame)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    sim::CPlayer* p = Server().Player(pBot->GetEdict());
    ASSERT_NE(nullptr, p);
    // The join (activation, team, spawn) restarts the bot's command; then it is the bot's.
    Server().RunTicks(3);
    for (int i = 0; i < 10; ++i)
    {
        // A marker the bot does not touch: it must arrive with this frame's command.
        pBot->m_cCmd.tick_count = 1000 + i;
        Server().RunTicks(1);
        EXPECT_TRUE(p->m_bHasCmd);
        EXPECT_EQ(1000 + i, p->m_cCmd.tick_count);
        EXPECT_EQ(pBot->GetCommand().viewangles, p->m_cCmd.viewangles);
        EXPECT_EQ(CTarvexPlugin::fTime, pBot->m_fPrevThinkTime);
    }
}

TEST(BotLookTest, EndLookTimeByIntelligenceAndAngle)
{
    struct
    {
        TBotIntelligence iIntelligence;
        float fYaw; // angle to turn
        float fTime;
    } aCases[] = {
        {EBotIntelligenceFool, 10, 0.5f},   {EBotIntelligenceFool, 50, 0.7f},   {EBotIntelligenceFool, 170, 1.3f},
        {EBotIntelligenceStupid, 90, 0.7f}, {EBotIntelligenceNormal, 125, 0.65f}, {EBotIntelligenceSmart, 39, 0.4f},
        {EBotIntelligencePro, 40, 0.3f},    {EBotIntelligencePro, -179, 0.45f},
    };
    for (const auto& c : aCases)
    {
        // A bot object outside any server: only the look control is used.
        class CLookBot : public CBot
        {
        public:
            explicit CLookBot(TBotIntelligence i) : CBot(nullptr, 0, i) {}
            void KilledEnemy(int, CPlayer*) override {}
            void HurtBy(int, CPlayer*, int) override {}
            void Think() override {}
        } cBot(c.iIntelligence);
        cBot.m_vHead = Vector(0, 0, 0);
        cBot.m_cCmd.viewangles.Init(0, 0, 0);
        float fRad = c.fYaw * 3.14159265f / 180.0f;
        cBot.m_vLook = Vector(100 * std::cos(fRad), 100 * std::sin(fRad), 0);
        EXPECT_FLOAT_EQ(c.fTime, cBot.GetEndLookTime()) << c.iIntelligence << " " << c.fYaw;
    }
}

TEST(BotLookTest, LookPointThatIsNoNumberKeepsTheViewAndTakesTheLongestAimTime)
{
    class CLookBot : public CBot
    {
    public:
        CLookBot() : CBot(nullptr, 0, EBotIntelligenceNormal) {}
        void KilledEnemy(int, CPlayer*) override {}
        void HurtBy(int, CPlayer*, int) override {}
        void Think() override {}
    } cBot;
    const float fInf = std::numeric_limits<float>::infinity();
    for (const Vector& vLook : {Vector(std::nanf(""), 0, 0), Vector(fInf, 0, 0), Vector(0, -fInf, fInf)})
    {
        cBot.m_vHead = Vector(0, 0, 64);
        cBot.m_cCmd.viewangles.Init(10, 20, 0);
        cBot.m_vLook = vLook;
        // Before: the angle became INT_MIN as an index, reading outside the table.
        EXPECT_FLOAT_EQ(0.7f, cBot.GetEndLookTime());
        cBot.m_bNeedAim = true;
        cBot.m_fEndAimTime = CTarvexPlugin::fTime;
        cBot.AimStep();
        EXPECT_FLOAT_EQ(10.0f, cBot.m_cCmd.viewangles.x);
        EXPECT_FLOAT_EQ(20.0f, cBot.m_cCmd.viewangles.y);
        EXPECT_FALSE(cBot.m_bNeedAim);
    }
    // A view that is not a number: the widest turn, and the aim puts the view right again.
    cBot.m_vLook = Vector(100, 0, 64);
    cBot.m_cCmd.viewangles.Init(std::nanf(""), 0, 0);
    EXPECT_FLOAT_EQ(0.7f, cBot.GetEndLookTime());
    cBot.m_bNeedAim = true;
    cBot.m_fEndAimTime = CTarvexPlugin::fTime;
    cBot.AimStep();
    EXPECT_FLOAT_EQ(0.0f, cBot.m_cCmd.viewangles.x);
    EXPECT_FLOAT_EQ(0.0f, cBot.m_cCmd.viewangles.y);
}

TEST_F(BotCoreTest, TurnsSmoothlyAndSnapsAtTheEnd)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(1);
    pBot->m_bPaused = true; // the test drives the look control itself
    pBot->m_vHead = Vector(0, 0, 64);
    pBot->m_cCmd.viewangles.Init(0, 0, 0);
    pBot->m_vLook = Vector(0, 100, 64); // 90 degrees to the left
    pBot->m_bNeedAim = true;
    // A quarter of a second left: one fifteenth of the remaining angle per step. The clock stands at a
    // time where a quarter second is exact in float, so the frame count is 15 and not 14.
    const float fSavedTime = CTarvexPlugin::fTime;
    CTarvexPlugin::fTime = 8.0f;
    pBot->m_fEndAimTime = CTarvexPlugin::fTime + 0.25f;
    pBot->AimStep();
    EXPECT_NEAR(6.0f, pBot->m_cCmd.viewangles.y, 0.01f);
    EXPECT_TRUE(pBot->m_bNeedAim);
    // The turn goes on monotonically while frames are left, then snaps to the target.
    float fPrev = pBot->m_cCmd.viewangles.y;
    pBot->m_fEndAimTime = CTarvexPlugin::fTime + 0.1f;
    for (int i = 0; i < 5; ++i)
    {
        pBot->AimStep();
        EXPECT_GT(pBot->m_cCmd.viewangles.y, fPrev);
        EXPECT_LT(pBot->m_cCmd.viewangles.y, 90.0f);
        fPrev = pBot->m_cCmd.viewangles.y;
    }
    pBot->m_fEndAimTime = CTarvexPlugin::fTime + 0.01f;
    pBot->AimStep();
    EXPECT_FLOAT_EQ(90.0f, pBot->m_cCmd.viewangles.y);
    EXPECT_FALSE(pBot->m_bNeedAim);
    // Looking far up is clamped to 60 degrees of pitch while not fighting.
    pBot->m_vLook = Vector(1, 100, 1000);
    pBot->m_fEndAimTime = CTarvexPlugin::fTime;
    pBot->m_bNeedAim = true;
    pBot->AimStep();
    EXPECT_FLOAT_EQ(-60.0f, pBot->m_cCmd.viewangles.x);
    CTarvexPlugin::fTime = fSavedTime;
}

TEST_F(BotCoreTest, UnassignedBotTreatsEveryoneAsEnemy)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    edict_t* pHuman = Server().ConnectHuman("Alice", "STEAM_0:0:9", pBot->GetTeam());
    Server().RunTicks(1);
    CPlayer* pAlice = PlayerOf(pHuman);
    ASSERT_NE(nullptr, pAlice);
    EXPECT_FALSE(pBot->IsEnemy(pBot));
    if (pBot->GetTeam() == CMod::iUnassignedTeam)
        EXPECT_TRUE(pBot->IsEnemy(pAlice));
    else
        EXPECT_FALSE(pBot->IsEnemy(pAlice));
    pAlice->GetPlayerInfo()->ChangeTeam(pBot->GetTeam() == 2 ? 3 : 2);
    EXPECT_TRUE(pBot->IsEnemy(pAlice));
}

// Items near a bot: the lists right after respawn and their update, and an item taken by someone else.
TEST_F(BotCoreTest, NearItemsFollowTheBotAndTakenItemsArePicked)
{
    StartMap("flat_room", "[HalfLife2Deathmatch.items.health]\nitem_healthkit = none\n"
                          "[HalfLife2Deathmatch.items.armor]\nitem_battery = none\n");
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    pBot->m_bPaused = true; // the test calls the perception itself
    sim::CPlayer* p = Server().Player(pBot->GetEdict());
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(1, CItems::GetItems(EEntityTypeHealth).size());
    ASSERT_EQ(1, CItems::GetItems(EEntityTypeArmor).size());
    const CEntity& cKit = CItems::GetItems(EEntityTypeHealth)[0];
    const CEntity& cBattery = CItems::GetItems(EEntityTypeArmor)[0];
    float fKitRadius = std::sqrt(CBot::PickupDistanceSqr(cKit));
    const kest::vector<int>& aNearHealth = pBot->m_aNearItems[EEntityTypeHealth];
    const kest::vector<int>& aNearestHealth = pBot->m_aNearestItems[EEntityTypeHealth];

    // One and a half pick-up radii away: near right after respawn, nearest on the next update.
    Vector vKit = cKit.CurrentPosition();
    Server().Teleport(*p, Vector(vKit.x, vKit.y - 1.5f * fKitRadius, 0));
    pBot->Respawned();
    EXPECT_EQ(1, aNearHealth.size());
    EXPECT_EQ(0, aNearestHealth.size());
    pBot->UpdateWorld();
    EXPECT_EQ(0, aNearHealth.size());
    ASSERT_EQ(1, aNearestHealth.size());
    EXPECT_EQ(0, aNearestHealth[0]);

    // Within the radius it is near; taken by someone else there, the bot believes it took it.
    Server().Teleport(*p, Vector(vKit.x, vKit.y - 0.8f * fKitRadius, 0));
    pBot->UpdateWorld();
    EXPECT_EQ(1, aNearHealth.size());
    EXPECT_EQ(0, aNearestHealth.size());
    ASSERT_TRUE(Server().HideEntity(pEngineServer->IndexOfEdict(cKit.pEdict), true));
    pBot->UpdateWorld();
    EXPECT_EQ(0, aNearHealth.size());
    EXPECT_TRUE(ConsoleHas(" -> Picked item_healthkit. Health now 100."));
    ASSERT_EQ(1, pBot->m_aPickedItems.size());
    EXPECT_EQ(EEntityTypeHealth, pBot->m_aPickedItems[0].iType);
    EXPECT_EQ(0, pBot->m_aPickedItems[0].iIndex);
    EXPECT_FLOAT_EQ(CTarvexPlugin::fTime + 60.0f, pBot->m_aPickedItems[0].fRemoveTime);

    // Farther than twice its radius the battery is only nearest after respawn; vanishing from there it is
    // just dropped. The picked items stay across the respawn.
    Vector vBattery = cBattery.CurrentPosition();
    float fBatteryRadius = std::sqrt(CBot::PickupDistanceSqr(cBattery));
    ASSERT_LT(2.0f * fBatteryRadius + 20.0f, 250.0f);
    Server().Teleport(*p, Vector(vBattery.x, vBattery.y + 2.0f * fBatteryRadius + 20.0f, 0));
    pBot->Respawned();
    EXPECT_EQ(0, pBot->m_aNearItems[EEntityTypeArmor].size());
    EXPECT_EQ(1, pBot->m_aNearestItems[EEntityTypeArmor].size());
    EXPECT_EQ(1, pBot->m_aPickedItems.size());
    ASSERT_TRUE(Server().HideEntity(pEngineServer->IndexOfEdict(cBattery.pEdict), true));
    pBot->UpdateWorld();
    EXPECT_EQ(0, pBot->m_aNearestItems[EEntityTypeArmor].size());
    EXPECT_FALSE(ConsoleHas("Picked item_battery"));
    EXPECT_EQ(1, pBot->m_aPickedItems.size());
}

// Items taken are looked at one per frame: an expired one goes (the rest move up), a live one is passed,
// and the look wraps to the first entry at the end of the list.
TEST_F(BotCoreTest, PickedItemsExpireOneEntryPerFrame)
{
    CBot* pBot = NewBot();
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    pBot->m_bPaused = true;
    float fNow = CTarvexPlugin::fTime;
    pBot->m_aPickedItems.clear();
    pBot->m_aPickedItems.push_back(CPickedItem(EEntityTypeHealth, 0, fNow - 1.0f));
    pBot->m_aPickedItems.push_back(CPickedItem(EEntityTypeHealth, 1, fNow + 10.0f));
    pBot->m_aPickedItems.push_back(CPickedItem(EEntityTypeHealth, 2, fNow));
    pBot->m_iNextPickedItem = 0;
    struct
    {
        int iSize, iNext;
    } aSteps[] = {{2, 0}, {2, 1}, {1, 0}, {1, 0}};
    for (const auto& s : aSteps)
    {
        pBot->UpdateWorld();
        ASSERT_EQ(s.iSize, pBot->m_aPickedItems.size());
        EXPECT_EQ(s.iNext, pBot->m_iNextPickedItem);
    }
    EXPECT_EQ(1, pBot->m_aPickedItems[0].iIndex);
}
