// The deathmatch bot's task choice on the simulated server: what a bot goes for from its health, armor,
// weapons and the map's offer, route failures retried and given up, arrival, damage and pick-ups, the
// client variables set at creation, and a hurt bot walking to a health kit and taking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/player.h"
#include "players_fixture.h"

#include "item.h"
#include "mods/hl2dm/bot_hl2dm.h"
#include "weapon.h"

namespace
{
// Items and weapons of the test: a health kit that is not respawnable (forgotten for the full time), a
// respawnable battery, a melee weapon, a pistol, the machine gun with grenades, the shotgun (the one
// weapon flat_room offers) and a weapon of the highest preference that is on no map.
std::string TaskConfig()
{
    return ConfigWithNames("Ash") +
           "\n[HalfLife2Deathmatch.items.health]\n"
           "item_healthkit = none\n"
           "\n[HalfLife2Deathmatch.items.armor]\n"
           "item_battery = respawnable\n"
           "\n[HalfLife2Deathmatch.weapons]\n"
           "weapon_crowbar = type manual, preference lowest, damage 25, delay 400, holster 500\n"
           "weapon_pistol = type pistol, preference lowest, clip 18, max_ammo 150, default_ammo 18, damage 8, "
           "delay 100, reload 1400, holster 500, ammo item_ammo_pistol 20\n"
           "weapon_smg1 = type rifle, preference normal, clip 45, max_ammo 225, default_ammo 45, damage 5, delay 75, "
           "reload 1500, holster 500, ammo item_ammo_smg1 45, secondary, clip 1, max_ammo 2, damage 100, "
           "delay 1000, reload 0, zoom_distance 300, ammo item_ammo_smg1_grenade 1\n"
           "weapon_shotgun = type shotgun, preference high, clip 6, max_ammo 30, default_ammo 6, damage 63, "
           "delay 700, reload 500, holster 500, ammo item_box_buckshot 20, secondary, same_ammo, bullets 2, "
           "damage 126, delay 1000\n"
           "weapon_ar2 = type rifle, preference highest, clip 30, max_ammo 60, default_ammo 30, damage 11, "
           "delay 100, reload 1500, holster 500, ammo item_ammo_ar2 20, secondary, clip 1, max_ammo 2, "
           "damage 100, delay 1500, reload 0, ammo item_ammo_ar2_altfire 1\n"
           "default = weapon_crowbar, weapon_pistol 150, weapon_smg1 45 0\n";
}

// Waypoints on flat_room at eye height, none farther than 272 units from the middle so that a walking
// bot always has one within 256: the middle, one over each item, and two towards the corners.
enum
{
    W_Middle = 0,
    W_Health,  // item_healthkit (0, 256)
    W_Armor,   // item_battery (0, -256)
    W_Shotgun, // weapon_shotgun (256, 0)
    W_Ammo,    // item_ammo_smg1 (-256, 0)
    W_CornerA,
    W_CornerB,
    W_Count
};
const float aWaypoints[W_Count][2] = {{0, 0}, {0, 256}, {0, -256}, {256, 0}, {-256, 0}, {-192, -192}, {192, 192}};

class BotTaskTest : public PluginServerTest
{
protected:
    void SetUp() override
    {
        PluginServerTest::SetUp();
        Start(TaskConfig());
        BuildWaypoints(W_Count);
    }

    // The registries are process-wide: later tests start without this test's weapons and classes.
    void TearDown() override
    {
        PluginServerTest::TearDown();
        CWeapons::Clear();
        CItems::ClearItemClasses();
        for (bool& b : CMod::bMapHas)
            b = false;
    }

    // The first iCount waypoints of the layout, the middle connected both ways with every other one;
    // items and the map's offer follow the new graph.
    void BuildWaypoints(int iCount)
    {
        CWaypoints::Clear();
        for (int i = 0; i < iCount; ++i)
            ASSERT_EQ(i, CWaypoints::Add(Vector(aWaypoints[i][0], aWaypoints[i][1], (float)CMod::iPlayerEye)));
        for (int i = 1; i < iCount; ++i)
        {
            ASSERT_TRUE(CWaypoints::CreatePath(W_Middle, i));
            ASSERT_TRUE(CWaypoints::CreatePath(i, W_Middle));
        }
        CItems::RecomputeWaypoints();
        CMod::MapLoaded();
    }

    // A bot standing on a waypoint, respawned and with its first choice made.
    CBot_HL2DM* AddBot(TBotIntelligence iIntelligence, int iWaypoint = W_Middle)
    {
        CBot* pBot = CPlayers::AddBot(iIntelligence);
        EXPECT_NE(nullptr, pBot);
        if (pBot == nullptr)
            return nullptr;
        sim::CPlayer* p = Server().Player(pBot->GetEdict());
        Server().Teleport(*p, Vector(aWaypoints[iWaypoint][0], aWaypoints[iWaypoint][1], 0.0f));
        // The respawn of the creation, then the one of the game's spawn event.
        for (int i = 0; i < 5 && (pBot->m_iRespawnCount < 2 || pBot->m_bRespawnPending); ++i)
            Server().RunTicks(1);
        EXPECT_FALSE(pBot->m_bRespawnPending);
        EXPECT_EQ(iWaypoint, pBot->m_iCurrentWaypoint);
        return static_cast<CBot_HL2DM*>(pBot);
    }

    sim::CPlayer& Sim(CBot* pBot) { return *Server().Player(pBot->GetEdict()); }

    // A fool with full health, no armor and the pistol as its best weapon, after a forced choice (which
    // gives it the armor task).
    CBot_HL2DM* AddBotWantingArmor()
    {
        CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
        if (pBot == nullptr)
            return nullptr;
        Sim(pBot).m_iHealth = 100;
        Sim(pBot).m_iArmor = 0;
        pBot->m_iBestWeapon = WeaponId("weapon_pistol");
        pBot->CheckNewTasks(true);
        return pBot;
    }

    static int WeaponId(const char* szName) { return CWeapons::GetIdFromWeaponName(kest::string(szName)); }

    // Full health and armor and the best weapon full: the bot's choice is roaming.
    void NeedsNothing(CBot_HL2DM* pBot)
    {
        int iAr2 = WeaponId("weapon_ar2");
        pBot->m_aWeapons[iAr2].AddWeapon();
        pBot->m_aWeapons[iAr2].AddBullets(255, 0);
        pBot->m_aWeapons[iAr2].AddBullets(255, 1);
        pBot->m_iBestWeapon = iAr2;
        Sim(pBot).m_iArmor = 100;
    }

    // Debug line of the bot: "<name> -> <text>".
    bool BotSaid(CBot* pBot, const std::string& sText)
    {
        return ConsoleHas(std::string(pBot->GetName()) + " -> " + sText);
    }

    // How often the console holds the text.
    int Count(const std::string& sText)
    {
        const std::string& s = Server().ConsoleText();
        int n = 0;
        for (size_t i = s.find(sText); i != std::string::npos; i = s.find(sText, i + 1))
            ++n;
        return n;
    }
};

//------------------------------------------------------------------------------------------------------
// The choice itself, from the bot's state.
//------------------------------------------------------------------------------------------------------
struct CChoiceCase
{
    const char* szName;
    TBotIntelligence iIntelligence;
    int iHealth;
    int iArmor;
    const char* szBestWeapon; // the best weapon, given to the bot with full ammunition when not default
    bool bFullAmmo;
    int iPrimaryExtra; // >= 0: the best weapon given afresh with that many spare bullets and one grenade
    bool bMapOffersNothing;
    TBotTask iTask;
    int iWaypoint; // -1: a random waypoint other than the current one
    const char* szClass;
};

const CChoiceCase aChoiceCases[] = {
    // Below half health the choice is always health.
    {"hurt", EBotIntelligencePro, 49, 0, "weapon_pistol", false, -1, false, EBotTaskFindHealth, W_Health,
     "item_healthkit"},
    // A weapon below the bot's intelligence: the shotgun, the only weapon on the map.
    {"weak weapon", EBotIntelligenceNormal, 100, 0, "weapon_pistol", false, -1, false, EBotTaskFindWeapon, W_Shotgun,
     "weapon_shotgun"},
    // Content with its weapon, the bot first tops up health, then armor.
    {"scratched", EBotIntelligenceFool, 80, 0, "weapon_pistol", false, -1, false, EBotTaskFindHealth, W_Health,
     "item_healthkit"},
    {"no armor", EBotIntelligenceFool, 100, 0, "weapon_pistol", false, -1, false, EBotTaskFindArmor, W_Armor,
     "item_battery"},
    // Healthy and armored, a fool still wants a weapon one step better than its own.
    {"fool wants better", EBotIntelligenceFool, 100, 100, "weapon_pistol", false, -1, false, EBotTaskFindWeapon,
     W_Shotgun, "weapon_shotgun"},
    // Nothing to fetch: a weapon of the highest preference with full ammunition.
    {"content", EBotIntelligencePro, 100, 100, "weapon_ar2", true, -1, false, EBotTaskFindEnemy, -1, ""},
    // Spare bullets below a clip: the machine gun's ammunition lying on the map.
    {"low on bullets", EBotIntelligenceFool, 100, 100, "weapon_smg1", false, 10, false, EBotTaskFindAmmo, W_Ammo,
     "item_ammo_smg1"},
    // No grenade for the machine gun, and none on the map: the bot roams.
    {"grenades nowhere", EBotIntelligenceFool, 100, 100, "weapon_smg1", false, -1, false, EBotTaskFindEnemy, -1, ""},
    // A map offering nothing: a hurt bot roams too.
    {"bare map", EBotIntelligencePro, 30, 0, "weapon_pistol", false, -1, true, EBotTaskFindEnemy, -1, ""},
};

class BotTaskChoiceTest : public BotTaskTest, public ::testing::WithParamInterface<CChoiceCase>
{
};

TEST_P(BotTaskChoiceTest, ChoosesTaskAndRoute)
{
    const CChoiceCase& c = GetParam();
    CBot_HL2DM* pBot = AddBot(c.iIntelligence);
    ASSERT_NE(nullptr, pBot);

    Sim(pBot).m_iHealth = c.iHealth;
    Sim(pBot).m_iArmor = c.iArmor;
    int iBest = WeaponId(c.szBestWeapon);
    ASSERT_GE(iBest, 0);
    if (c.bFullAmmo)
    {
        pBot->m_aWeapons[iBest].AddWeapon();
        pBot->m_aWeapons[iBest].AddBullets(255, 0);
        pBot->m_aWeapons[iBest].AddBullets(255, 1);
    }
    if (c.iPrimaryExtra >= 0)
    {
        pBot->m_aWeapons[iBest] = CWeaponWithAmmo(CWeapons::Get(iBest)->GetBaseWeapon());
        pBot->m_aWeapons[iBest].AddWeapon(c.iPrimaryExtra, 1);
    }
    pBot->m_iBestWeapon = iBest;
    if (c.bMapOffersNothing)
        for (bool& b : CMod::bMapHas)
            b = false;

    Server().ClearConsoleText();
    pBot->CheckNewTasks(true);

    EXPECT_EQ(c.iTask, pBot->m_iCurrentTask);
    if (c.iWaypoint >= 0)
        EXPECT_EQ(c.iWaypoint, pBot->m_iTaskWaypoint);
    else
    {
        EXPECT_TRUE(CWaypoints::IsValid(pBot->m_iTaskWaypoint));
        EXPECT_NE(W_Middle, pBot->m_iTaskWaypoint);
    }
    // The route to the task's waypoint is asked for.
    EXPECT_EQ(pBot->m_iTaskWaypoint, pBot->m_iDestinationWaypoint);
    EXPECT_TRUE(pBot->m_bNeedSetupSearch && pBot->m_bUseNavigatorToMove && pBot->m_bNeedMove);
    EXPECT_FALSE(pBot->m_bNeedTaskCheck);
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "new task: %s %s, waypoint %d (current %d).",
                  kest::name_of(c.iTask, aBotTaskNames, iBotTaskNamesCount).c_str(), c.szClass, pBot->m_iTaskWaypoint,
                  W_Middle);
    EXPECT_TRUE(BotSaid(pBot, szLine)) << Server().ConsoleText();
}

INSTANTIATE_TEST_SUITE_P(Cases, BotTaskChoiceTest, ::testing::ValuesIn(aChoiceCases),
                         [](const ::testing::TestParamInfo<CChoiceCase>& i)
                         {
                             std::string s = i.param.szName;
                             for (char& ch : s)
                                 if (ch == ' ')
                                     ch = '_';
                             return s;
                         });

TEST_F(BotTaskTest, ClientVariablesSetAtCreation)
{
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    const auto& aVars = Sim(pBot).m_aConVars;
    ASSERT_EQ(1u, aVars.count("cl_autowepswitch"));
    EXPECT_EQ("0", aVars.at("cl_autowepswitch"));
    ASSERT_EQ(1u, aVars.count("cl_defaultweapon"));
    EXPECT_EQ("weapon_smg1", aVars.at("cl_defaultweapon"));
}

TEST_F(BotTaskTest, RespawnAsksForTaskAndFirstThinkChooses)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    // The pistol-armed bot went for the shotgun at once.
    EXPECT_EQ(EBotTaskFindWeapon, pBot->m_iCurrentTask);
    EXPECT_FALSE(pBot->m_bNeedTaskCheck);

    pBot->Respawned();
    EXPECT_EQ(EBotTaskInvalid, pBot->m_iCurrentTask);
    EXPECT_EQ(-1, pBot->m_iFailedWaypoint);
    EXPECT_TRUE(pBot->m_bNeedTaskCheck);
}

TEST_F(BotTaskTest, SameTaskKeptUnlessForced)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iArmor = 0;
    pBot->m_iBestWeapon = WeaponId("weapon_pistol");
    pBot->CheckNewTasks(true);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);

    // Unforced, the same choice keeps the task and its waypoint and says nothing.
    pBot->m_iTaskWaypoint = W_CornerB;
    pBot->m_bNeedSetupSearch = false;
    Server().ClearConsoleText();
    pBot->CheckNewTasks(false);
    EXPECT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    EXPECT_EQ(W_CornerB, pBot->m_iTaskWaypoint);
    EXPECT_FALSE(pBot->m_bNeedSetupSearch);
    EXPECT_FALSE(ConsoleHas("new task"));

    // Below half health a health task is chosen anew each time, even over a health task.
    Sim(pBot).m_iHealth = 49;
    for (int i = 0; i < 2; ++i)
    {
        pBot->m_iTaskWaypoint = W_CornerB;
        pBot->CheckNewTasks(false);
        EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
        EXPECT_EQ(W_Health, pBot->m_iTaskWaypoint);
    }
    EXPECT_EQ(2, Count("new task: find health item_healthkit"));
}

TEST_F(BotTaskTest, UnreachableWeaponSkippedForTheChoice)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iArmor = 0;
    pBot->m_iBestWeapon = WeaponId("weapon_pistol");
    // The shotgun on the map is left alone: no weapon can be fetched, the armor comes next.
    int iShotgun = CItems::GetNearestItem(EEntityTypeWeapon, Vector(256, 0, 0), pBot->m_aPickedItems);
    ASSERT_GE(iShotgun, 0);
    pBot->m_aPickedItems.push_back(CPickedItem(EEntityTypeWeapon, iShotgun, CTarvexPlugin::fTime + 60.0f));
    pBot->CheckNewTasks(true);
    EXPECT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    EXPECT_EQ(W_Armor, pBot->m_iTaskWaypoint);
    // The skip set lasts one choice only.
    for (int i = 0; i < pBot->m_cSkipWeapons.size(); ++i)
        EXPECT_FALSE(pBot->m_cSkipWeapons.test(i));
}

TEST_F(BotTaskTest, ItemWhereNoRouteLeadsIsLeftOutOfTheChoice)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iArmor = 0;
    pBot->m_iBestWeapon = WeaponId("weapon_pistol");
    // The shotgun's waypoint leads back to the middle, but nothing leads there.
    ASSERT_TRUE(CWaypoints::RemovePath(W_Middle, W_Shotgun));
    Server().ClearConsoleText();
    pBot->CheckNewTasks(true);
    EXPECT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    EXPECT_EQ(W_Armor, pBot->m_iTaskWaypoint);
    EXPECT_FALSE(BotSaid(pBot, "Trip to weapon_shotgun 0.")) << Server().ConsoleText();
    // With the path back, the shotgun is the choice again.
    ASSERT_TRUE(CWaypoints::CreatePath(W_Middle, W_Shotgun));
    pBot->CheckNewTasks(true);
    EXPECT_EQ(EBotTaskFindWeapon, pBot->m_iCurrentTask);
    EXPECT_EQ(W_Shotgun, pBot->m_iTaskWaypoint);
}

TEST_F(BotTaskTest, NothingReachableItNeedsMeansRoamingAndFighting)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    for (int iHealth : {30, 10})
    {
        Sim(pBot).m_iHealth = iHealth; // badly hurt, then so badly that it would not fight on its way
        int iKit = CItems::GetNearestItem(EEntityTypeHealth, Vector(0, 256, 0), pBot->m_aPickedItems);
        if (iKit >= 0)
            pBot->m_aPickedItems.push_back(CPickedItem(EEntityTypeHealth, iKit, CTarvexPlugin::fTime + 60.0f));
        ASSERT_LT(CItems::GetNearestItem(EEntityTypeHealth, Vector(0, 256, 0), pBot->m_aPickedItems), 0);
        pBot->m_iCurrentTask = EBotTaskInvalid;
        Server().ClearConsoleText();
        pBot->CheckNewTasks(true);
        // Before: four choices of the given-up kit, "No task", and the bot stood still frame after frame.
        EXPECT_EQ(EBotTaskFindEnemy, pBot->m_iCurrentTask) << iHealth;
        EXPECT_TRUE(CWaypoints::IsValid(pBot->m_iTaskWaypoint));
        EXPECT_NE(pBot->m_iCurrentWaypoint, pBot->m_iTaskWaypoint);
        EXPECT_TRUE(pBot->m_bNeedMove && pBot->m_bNeedSetupSearch);
        EXPECT_FALSE(pBot->m_bDontAttack || pBot->m_bLowHealth) << iHealth;
        EXPECT_FALSE(BotSaid(pBot, "No task, will continue to look for task on new frame."));
        EXPECT_FALSE(ConsoleHas("Assert failed"));
    }
}

// A graph of two parts (a generated one, on a map whose parts only jump pads or teleporters join): roaming
// goes where a route leads from the bot's waypoint, however many waypoints the other part has; a path from
// that part into the bot's does not lead out of it.
TEST_F(BotTaskTest, RoamingStaysWhereRoutesLeadFromTheBot)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligencePro);
    ASSERT_NE(nullptr, pBot);
    int iFirstOther = CWaypoints::Size();
    for (int i = 0; i < 40; ++i)
    {
        int id = CWaypoints::Add(Vector(-900.0f + 40.0f * (float)i, 900.0f, (float)CMod::iPlayerEye));
        if (i > 0)
        {
            ASSERT_TRUE(CWaypoints::CreatePath(id - 1, id));
            ASSERT_TRUE(CWaypoints::CreatePath(id, id - 1));
        }
    }
    ASSERT_TRUE(CWaypoints::CreatePath(iFirstOther, W_CornerA));
    NeedsNothing(pBot);
    std::srand(3);
    for (int i = 0; i < 20; ++i)
    {
        pBot->m_iCurrentTask = EBotTaskInvalid;
        pBot->CheckNewTasks(true);
        ASSERT_EQ(EBotTaskFindEnemy, pBot->m_iCurrentTask);
        EXPECT_LT(pBot->m_iTaskWaypoint, iFirstOther) << "draw " << i;
        EXPECT_NE(W_Middle, pBot->m_iTaskWaypoint);
    }
}

TEST_F(BotTaskTest, SingleWaypointRoamingIsDropped)
{
    BuildWaypoints(1);
    CBot_HL2DM* pBot = AddBot(EBotIntelligencePro);
    ASSERT_NE(nullptr, pBot);
    NeedsNothing(pBot);

    Server().ClearConsoleText();
    int iPicked = pBot->m_aPickedItems.size();
    pBot->CheckNewTasks(true);
    EXPECT_EQ(EBotTaskInvalid, pBot->m_iCurrentTask);
    EXPECT_TRUE(pBot->m_bNeedTaskCheck);
    EXPECT_FALSE(pBot->m_bNeedSetupSearch || pBot->m_bNeedMove);
    EXPECT_TRUE(BotSaid(pBot, "task find enemy, invalid waypoint -1 (current 0), recalculate task."));
    // Roaming has no item to forget.
    EXPECT_EQ(iPicked, pBot->m_aPickedItems.size());

    // Every frame the same.
    Server().ClearConsoleText();
    Server().RunTicks(3);
    EXPECT_EQ(3, Count("recalculate task"));
    EXPECT_EQ(iPicked, pBot->m_aPickedItems.size());
}

//------------------------------------------------------------------------------------------------------
// Route failures.
//------------------------------------------------------------------------------------------------------
TEST_F(BotTaskTest, MapWithoutWaypointsLeavesTheBotQuietUntilWaypointsCome)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    CWaypoints::Clear();
    CItems::RecomputeWaypoints();
    CMod::MapLoaded();
    Server().ClearConsoleText();
    Server().RunSeconds(2.0f);
    // Before: a failed choice, a path failure and "No task" every few frames, hundreds of lines a second.
    EXPECT_EQ("", Server().ConsoleText());
    EXPECT_TRUE(pBot->m_bNeedTaskCheck);

    BuildWaypoints(W_Count);
    Server().RunTicks(3);
    EXPECT_NE(EBotTaskInvalid, pBot->m_iCurrentTask);
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

TEST_F(BotTaskTest, RouteFailureRetriedTwiceThenItemForgotten)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iHealth = 40;
    pBot->CheckNewTasks(true);
    ASSERT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
    ASSERT_EQ(W_Health, pBot->m_iTaskWaypoint);
    int iKit = pBot->m_cTaskItem.iIndex;

    for (int i = 1; i <= 2; ++i)
    {
        pBot->m_bPathFailure = true;
        pBot->m_bNeedSetupSearch = pBot->m_bNeedMove = false;
        pBot->m_iDestinationWaypoint = -1;
        pBot->Think();
        EXPECT_FALSE(pBot->m_bPathFailure);
        EXPECT_EQ(i, pBot->m_iFailedCount);
        EXPECT_EQ(W_Middle, pBot->m_iFailedWaypoint);
        // The same task again.
        EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
        EXPECT_EQ(W_Health, pBot->m_iDestinationWaypoint);
        EXPECT_TRUE(pBot->m_bNeedSetupSearch && pBot->m_bUseNavigatorToMove && pBot->m_bNeedMove);
    }

    Server().ClearConsoleText();
    pBot->m_bPathFailure = true;
    pBot->Think();
    EXPECT_TRUE(ConsoleHas("Failed to follow path on same waypoint 0 3 times, marking task as finished."));
    EXPECT_EQ(0, pBot->m_iFailedCount);
    EXPECT_EQ(-1, pBot->m_iFailedWaypoint);
    // The kit is left alone for a minute; the only health there is, so the bot roams meanwhile.
    int iEntry = pBot->m_aPickedItems.find(CPickedItem(EEntityTypeHealth, iKit));
    ASSERT_GE(iEntry, 0);
    EXPECT_FLOAT_EQ(CTarvexPlugin::fTime + 60.0f, pBot->m_aPickedItems[iEntry].fRemoveTime);
    EXPECT_EQ(EBotTaskFindEnemy, pBot->m_iCurrentTask);
    EXPECT_FALSE(BotSaid(pBot, "No task"));
    EXPECT_TRUE(CWaypoints::IsValid(pBot->m_iTaskWaypoint));
}

TEST_F(BotTaskTest, FailuresAtDifferentWaypointsStartCountingAgain)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iHealth = 40;
    pBot->CheckNewTasks(true);
    const int aWhere[] = {W_Middle, W_Middle, W_Ammo, W_Ammo};
    const int aCount[] = {1, 2, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        pBot->m_iCurrentWaypoint = aWhere[i];
        pBot->m_bPathFailure = true;
        pBot->Think();
        EXPECT_EQ(aCount[i], pBot->m_iFailedCount);
        EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
    }
}

TEST_F(BotTaskTest, RetryOnTheTaskWaypointEndsTheTask)
{
    CBot_HL2DM* pBot = AddBotWantingArmor();
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);

    // The route failed with the bot already on the battery's waypoint: no search from there to itself.
    Server().ClearConsoleText();
    pBot->m_iCurrentWaypoint = W_Armor;
    pBot->m_bPathFailure = true;
    pBot->Think();
    EXPECT_TRUE(BotSaid(pBot, "task find armor done, waypoint 2 reached."));
    EXPECT_FALSE(pBot->m_bNeedSetupSearch && pBot->m_iDestinationWaypoint == pBot->m_iCurrentWaypoint);
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// The bot reached the battery's waypoint but not the battery (it lies out of reach, on a ledge the bot only
// touched from a jump) and came down beside it: the next choice leaves that battery alone instead of sending
// the bot there again and again.
TEST_F(BotTaskTest, ItemStillThereAfterArrivalIsNotChosenAgainAtOnce)
{
    CBot_HL2DM* pBot = AddBotWantingArmor();
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    ASSERT_EQ(W_Armor, pBot->m_iTaskWaypoint);
    CPickedItem cBattery(EEntityTypeArmor, pBot->m_cTaskItem.iIndex);
    ASSERT_TRUE(CItems::GetItems(EEntityTypeArmor)[cBattery.iIndex].IsOnMap());

    // Arrival at the task's waypoint, the battery still on the map.
    pBot->m_iCurrentWaypoint = W_Armor;
    pBot->DoWaypointAction();
    EXPECT_EQ(EBotTaskInvalid, pBot->m_iCurrentTask);
    EXPECT_TRUE(pBot->m_bNeedTaskCheck);
    EXPECT_GE(pBot->m_aPickedItems.find(cBattery), 0);

    // Back on the ground beside the ledge, the bot chooses again.
    pBot->m_iCurrentWaypoint = W_Middle;
    pBot->CheckNewTasks(false);
    EXPECT_FALSE(pBot->m_iCurrentTask == EBotTaskFindArmor && pBot->m_iTaskWaypoint == W_Armor);
}

// An item the bot took on its way is in its picked list already; arriving adds no second entry.
TEST_F(BotTaskTest, ArrivalAfterTakingTheItemKeepsOnePickedEntry)
{
    CBot_HL2DM* pBot = AddBotWantingArmor();
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    CPickedItem cBattery(EEntityTypeArmor, pBot->m_cTaskItem.iIndex);
    const CEntity& cItem = CItems::GetItems(EEntityTypeArmor)[cBattery.iIndex];
    pBot->PickItem(cItem, EEntityTypeArmor, cBattery.iIndex);
    ASSERT_GE(pBot->m_aPickedItems.find(cBattery), 0);
    float fTime = pBot->m_aPickedItems[pBot->m_aPickedItems.find(cBattery)].fRemoveTime;
    int iEntries = pBot->m_aPickedItems.size();

    pBot->m_iCurrentWaypoint = W_Armor;
    pBot->DoWaypointAction();
    EXPECT_EQ(EBotTaskInvalid, pBot->m_iCurrentTask);
    EXPECT_EQ(iEntries, pBot->m_aPickedItems.size());
    EXPECT_FLOAT_EQ(fTime, pBot->m_aPickedItems[pBot->m_aPickedItems.find(cBattery)].fRemoveTime);
}

// A given-up item is left alone for its class's seconds when it is respawnable (the battery's class has
// none: 0), and forgetting it again renews its one entry instead of adding another.
TEST_F(BotTaskTest, GivenUpRespawnableItemWithoutClassTimeKeepsOneEntryForTheDefaultTime)
{
    CBot_HL2DM* pBot = AddBotWantingArmor();
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    CPickedItem cBattery(EEntityTypeArmor, pBot->m_cTaskItem.iIndex);
    ASSERT_EQ(EEntityTypeArmor, pBot->m_cTaskItem.iType);

    for (int i = 0; i < 3; ++i)
        pBot->ForgetTaskItem();
    int iEntries = 0;
    for (const CPickedItem& c : pBot->m_aPickedItems)
        if (c == cBattery)
        {
            ++iEntries;
            // The battery class has no time of its own: a zero would let the bot choose it again at once.
            EXPECT_FLOAT_EQ(CTarvexPlugin::fTime + 60.0f, c.fRemoveTime);
        }
    EXPECT_EQ(1, iEntries);
}

//------------------------------------------------------------------------------------------------------
// Reactions.
//------------------------------------------------------------------------------------------------------
TEST_F(BotTaskTest, DamageBelowHalfAsksForChoice)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    std::string sName = pBot->GetName();

    Server().ServerCommand("sim_hurt \"" + sName + "\" 45");
    Server().RunTicks(1);
    EXPECT_EQ(55, pBot->m_iLastHealth);
    EXPECT_NE(EBotTaskFindHealth, pBot->m_iCurrentTask);

    Server().ClearConsoleText();
    Server().ServerCommand("sim_hurt \"" + sName + "\" 10");
    Server().RunTicks(2);
    EXPECT_EQ(45, Sim(pBot).m_iHealth);
    EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
    EXPECT_TRUE(BotSaid(pBot, "new task: find health item_healthkit, waypoint 1"));
}

TEST_F(BotTaskTest, VeryLowHealthStopsFightingUntilHealed)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iHealth = 19;
    pBot->CheckNewTasks(true);
    EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
    EXPECT_TRUE(pBot->m_bLowHealth);
    EXPECT_TRUE(pBot->m_bDontAttack);
    pBot->m_bSprint = false;
    pBot->Think();
    EXPECT_TRUE(pBot->m_bSprint);

    const kest::vector<CEntity>& aKits = CItems::GetItems(EEntityTypeHealth);
    ASSERT_GT(aKits.size(), 0);
    // A vial that brings 11: still too weak to fight.
    Sim(pBot).m_iHealth = 11;
    pBot->PickItem(aKits[0], EEntityTypeHealth, 0);
    EXPECT_TRUE(pBot->m_bLowHealth);
    EXPECT_TRUE(pBot->m_bDontAttack);
    Sim(pBot).m_iHealth = 12;
    pBot->PickItem(aKits[0], EEntityTypeHealth, 0);
    EXPECT_FALSE(pBot->m_bLowHealth);
    EXPECT_FALSE(pBot->m_bDontAttack);
}

TEST_F(BotTaskTest, DeadBotOnlyPressesAttackAtRandom)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    pBot->Dead();
    int iPressed = 0;
    for (int i = 0; i < 40; ++i)
    {
        pBot->m_cCmd.buttons = 0;
        pBot->Think();
        ASSERT_EQ(0, pBot->m_cCmd.buttons & ~CBot::FButtonAttack);
        iPressed += pBot->m_cCmd.buttons;
    }
    EXPECT_GT(iPressed, 0);
    EXPECT_LT(iPressed, 40);
}

//------------------------------------------------------------------------------------------------------
// Walking the task.
//------------------------------------------------------------------------------------------------------
TEST_F(BotTaskTest, HurtBotWalksToHealthKitAndTakesIt)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal, W_CornerB);
    ASSERT_NE(nullptr, pBot);
    std::string sName = pBot->GetName();
    Server().ClearConsoleText();
    Server().ServerCommand("sim_hurt \"" + sName + "\" 60");

    int iTicks = 0;
    const int iMaxTicks = 20 * 67;
    for (; iTicks < iMaxTicks && Sim(pBot).m_iHealth <= 40; ++iTicks)
        Server().RunTicks(1);
    ASSERT_LT(iTicks, iMaxTicks) << Server().ConsoleText();
    EXPECT_EQ(65, Sim(pBot).m_iHealth);
    EXPECT_TRUE(BotSaid(pBot, "new task: find health item_healthkit, waypoint 1"));

    // The bot notices the pick-up and, at the kit's waypoint, the end of the task.
    Server().RunSeconds(2.0f);
    EXPECT_TRUE(BotSaid(pBot, "Picked item_healthkit. Health now 65.")) << Server().ConsoleText();
    EXPECT_NE(EBotTaskFindHealth, pBot->m_iCurrentTask);
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// Hit again and again on its way to health (each hit below half health asks for a new choice, and the
// choice is the same kit), the bot keeps going instead of turning back to its last waypoint at every hit.
TEST_F(BotTaskTest, BotUnderSteadyFireStillReachesTheHealthKit)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal, W_CornerA);
    ASSERT_NE(nullptr, pBot);
    std::string sName = pBot->GetName();
    Server().ClearConsoleText();
    Server().ServerCommand("sim_hurt \"" + sName + "\" 55");
    Server().RunTicks(1);
    ASSERT_EQ(45, Sim(pBot).m_iHealth);

    // One point of damage every fifth of a second: the 530 units to the kit take under 3 s at a run, the
    // damage would kill the bot in 9 s.
    int iTicks = 0;
    for (; iTicks < 20 * 67 && !Sim(pBot).m_bDead && !BotSaid(pBot, "Picked item_healthkit."); ++iTicks)
    {
        if (iTicks % 13 == 0)
            Server().ServerCommand("sim_hurt \"" + sName + "\" 1");
        Server().RunTicks(1);
    }
    EXPECT_FALSE(Sim(pBot).m_bDead);
    EXPECT_TRUE(BotSaid(pBot, "Picked item_healthkit."));
    EXPECT_LT(iTicks, 5 * 67);
    // Every hit chose the kit again.
    EXPECT_GT(Count("new task: find health item_healthkit"), 5);
}

TEST_F(BotTaskTest, BotWithWeakWeaponFetchesShotgun)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal, W_CornerA);
    ASSERT_NE(nullptr, pBot);
    int iShotgun = WeaponId("weapon_shotgun");
    ASSERT_GE(iShotgun, 0);
    EXPECT_EQ(EBotTaskFindWeapon, pBot->m_iCurrentTask);
    EXPECT_EQ(W_Shotgun, pBot->m_iTaskWaypoint);

    int iTicks = 0;
    const int iMaxTicks = 20 * 67;
    for (; iTicks < iMaxTicks && !pBot->m_aWeapons[iShotgun].IsPresent(); ++iTicks)
        Server().RunTicks(1);
    ASSERT_LT(iTicks, iMaxTicks) << Server().ConsoleText();
    EXPECT_TRUE(Sim(pBot).Owns("weapon_shotgun"));
    EXPECT_TRUE(BotSaid(pBot, "Picked weapon_shotgun"));
}
} // namespace

// A weapon or ammunition the bot took goes into its own list with the configured amounts and is left alone
// for a minute; an item of a class the weapons do not know changes nothing.
TEST_F(BotTaskTest, TakenWeaponAndAmmunitionCountForTheBot)
{
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    pBot->m_bPaused = true;
    ASSERT_EQ(1, CItems::GetItems(EEntityTypeWeapon).size());
    ASSERT_EQ(1, CItems::GetItems(EEntityTypeAmmo).size());
    int iShotgun = WeaponId("weapon_shotgun"), iSmg = WeaponId("weapon_smg1");
    ASSERT_FALSE(pBot->m_aWeapons[iShotgun].IsPresent());
    int iSmgExtra = pBot->m_aWeapons[iSmg].GetBulletsExtra(0);
    pBot->m_aPickedItems.clear();
    Server().ClearConsoleText();

    pBot->PickItem(CItems::GetItems(EEntityTypeWeapon)[0], EEntityTypeWeapon, 0);
    EXPECT_TRUE(pBot->m_aWeapons[iShotgun].IsPresent());
    EXPECT_TRUE(BotSaid(pBot, "Picked weapon_shotgun (6, 0).")) << Server().ConsoleText();
    pBot->PickItem(CItems::GetItems(EEntityTypeAmmo)[0], EEntityTypeAmmo, 0);
    EXPECT_EQ(iSmgExtra + 45, pBot->m_aWeapons[iSmg].GetBulletsExtra(0));
    EXPECT_TRUE(BotSaid(pBot, "Picked item_ammo_smg1 (" + std::to_string(iSmgExtra + 45) + ", 0)."))
        << Server().ConsoleText();
    ASSERT_EQ(2, pBot->m_aPickedItems.size());
    EXPECT_EQ(CPickedItem(EEntityTypeWeapon, 0), pBot->m_aPickedItems[0]);
    EXPECT_EQ(CPickedItem(EEntityTypeAmmo, 0), pBot->m_aPickedItems[1]);
    EXPECT_FLOAT_EQ(CTarvexPlugin::fTime + 60.0f, pBot->m_aPickedItems[1].fRemoveTime);

    // A health kit filed as a weapon: no weapon of that name.
    pBot->PickItem(CItems::GetItems(EEntityTypeHealth)[0], EEntityTypeWeapon, 0);
    EXPECT_EQ(2, pBot->m_aPickedItems.size());
}

// An item known to be taken is chosen only when it is back by the time the bot can walk there: the
// battery 256 units away, taken just now, is not; taken 29 s ago (back in 1 s, the walk takes longer), it is.
TEST_F(BotTaskTest, TakenItemChosenOnlyWhenBackBeforeTheBotArrives)
{
    CBot_HL2DM* pBot = AddBotWantingArmor();
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(EBotTaskFindArmor, pBot->m_iCurrentTask);
    // Half a minute of the map goes by with the bot held where it is.
    pBot->m_bPaused = true;
    Server().RunSeconds(30.0f);
    kest::vector<CEntity>& aBatteries = CItems::GetItems(EEntityTypeArmor);
    ASSERT_EQ(1, aBatteries.size());
    ASSERT_EQ(0, pBot->NearestAvailableItem(EEntityTypeArmor, nullptr));

    ASSERT_TRUE(Server().HideEntity(Server().Edicts().IndexOf(aBatteries[0].pEdict), true));
    EXPECT_EQ(-1, pBot->NearestAvailableItem(EEntityTypeArmor, nullptr));
    EXPECT_NEAR(CTarvexPlugin::fTime, aBatteries[0].fHiddenSince, 0.001f);
    pBot->CheckNewTasks(true);
    EXPECT_NE(EBotTaskFindArmor, pBot->m_iCurrentTask);
    // What that choice left alone for a while does not count below.
    pBot->m_aPickedItems.clear();

    aBatteries[0].fHiddenSince = CTarvexPlugin::fTime - 20.0f;
    EXPECT_EQ(-1, pBot->NearestAvailableItem(EEntityTypeArmor, nullptr));
    aBatteries[0].fHiddenSince = CTarvexPlugin::fTime - 29.0f;
    EXPECT_EQ(0, pBot->NearestAvailableItem(EEntityTypeArmor, nullptr));

    // Back on the map: known to be there again.
    ASSERT_TRUE(Server().HideEntity(Server().Edicts().IndexOf(aBatteries[0].pEdict), false));
    EXPECT_EQ(0, pBot->NearestAvailableItem(EEntityTypeArmor, nullptr));
    EXPECT_LT(aBatteries[0].fHiddenSince, 0.0f);
}

// The health class is drawn once for a need: hit after hit the choice, forced every time, stays with it.
TEST_F(BotTaskTest, HealthClassDrawnOncePerNeed)
{
    // A second health class that flat_room has no item of.
    CItems::AddItemClass(EEntityTypeHealth, kest::string("item_healthvial"), FEntityRespawnable, 0);
    std::srand(7);
    CBot_HL2DM* pBot = AddBot(EBotIntelligenceNormal);
    ASSERT_NE(nullptr, pBot);
    Sim(pBot).m_iHealth = 40;
    pBot->CheckNewTasks(true);
    ASSERT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
    const CEntityClass* pClass = pBot->m_pNeedClass[EEntityTypeHealth];
    ASSERT_NE(nullptr, pClass);
    EXPECT_EQ("item_healthkit", std::string(pClass->sClassName.c_str()));
    for (int i = 0; i < 20; ++i)
    {
        pBot->CheckNewTasks(true);
        EXPECT_EQ(EBotTaskFindHealth, pBot->m_iCurrentTask);
        EXPECT_EQ(pClass, pBot->m_pNeedClass[EEntityTypeHealth]);
    }
    // Healed: the need is over, the next one draws again.
    Sim(pBot).m_iHealth = 100;
    pBot->CheckNewTasks(true);
    EXPECT_EQ(nullptr, pBot->m_pNeedClass[EEntityTypeHealth]);
}
