// Bot combat on the simulated server: seeing players, choosing the enemy, aiming, shooting with the mode
// and weapon that suit the distance, reloading, zooming, and stepping aside for a player in the way.
//
// The bot under test is paused, so its own PreThink does nothing; each frame the test runs the combat part
// of the bot's cycle itself (eye update, world update with the player scan, the turn, the fighting step,
// the weapon check) and hands the command to the engine, which then fires hitscan weapons on attack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "players_fixture.h"
#include "weapon.h"

namespace
{
// Room of 2048 x 2048 with a tall wall segment at x 0..16, y 100..300. The PVS has two clusters: x < 600 and
// x >= 600, neither seeing the other.
const char* const szCombatMap = R"({
  "name": "combat_room",
  "solids": [
    {"mins": [-1024, -1024, -16], "maxs": [1024, 1024, 0]},
    {"mins": [-1040, -1024, 0], "maxs": [-1024, 1024, 256]},
    {"mins": [1024, -1024, 0], "maxs": [1040, 1024, 256]},
    {"mins": [-1024, -1040, 0], "maxs": [1024, -1024, 256]},
    {"mins": [-1024, 1024, 0], "maxs": [1024, 1040, 256]},
    {"mins": [-1024, -1024, 256], "maxs": [1024, 1024, 272]},
    {"mins": [0, 100, 0], "maxs": [16, 300, 256]}
  ],
  "clusters": [
    {"mins": [-1024, -1024, -100], "maxs": [600, 1024, 400]},
    {"mins": [600, -1024, -100], "maxs": [1024, 1024, 400]}
  ],
  "spawns": [
    {"origin": [-800, -800, 0], "angles": [0, 0, 0]},
    {"origin": [-800, 800, 0], "angles": [0, 0, 0]},
    {"origin": [-600, -800, 0], "angles": [0, 0, 0]},
    {"origin": [-600, 800, 0], "angles": [0, 0, 0]}
  ]
})";

// Weapons as the distribution describes them, with a pistol clip of 3 so that a fight empties it quickly.
const char* const szWeapons =
    "\n[HalfLife2Deathmatch.weapons]\n"
    "weapon_physcannon = type physics, preference lowest, delay 500, holster 500\n"
    "weapon_crowbar = type manual, preference lowest, damage 25, delay 400, holster 500\n"
    "weapon_pistol = type pistol, preference lowest, clip 3, max_ammo 150, default_ammo 18, damage 8, delay 100, "
    "reload 500, holster 500, ammo item_ammo_pistol 20\n"
    "weapon_smg1 = type rifle, preference normal, clip 45, max_ammo 225, default_ammo 45, damage 5, delay 75, "
    "reload 1500, holster 500, ammo item_ammo_smg1 45, secondary, clip 1, max_ammo 2, damage 100, delay 1000, "
    "reload 0, zoom_distance 300, ammo item_ammo_smg1_grenade 1\n"
    "weapon_crossbow = type sniper, preference high, clip 1, max_ammo 10, default_ammo 4, damage 100, delay 500, "
    "reload 1900, holster 500, ammo item_ammo_crossbow 6, secondary, zoom_distance 1000, zoom_time 300\n";

// Configuration: one bot name, the weapons and the default equipment.
std::string CombatConfig(const std::string& sDefault)
{
    std::string s = ConfigWithNames("Bob");
    // The weapons belong before the access section; the access section is last and empty.
    size_t iAccess = s.find("\n[User access]");
    s.insert(iAccess, std::string(szWeapons) + "default = " + sDefault + "\n");
    return s;
}

const char* const szPistolDefault = "weapon_physcannon, weapon_crowbar, weapon_pistol 150";
const char* const szSmgDefault = "weapon_physcannon, weapon_crowbar, weapon_smg1 45 2";

float Angle180(float f)
{
    f = std::fmod(f + 180.0f, 360.0f);
    if (f < 0.0f)
        f += 360.0f;
    return f - 180.0f;
}
} // namespace

class BotCombatTest : public PluginServerTest
{
protected:
    void TearDown() override
    {
        PluginServerTest::TearDown();
        // The weapon registry outlives the plugin's unload; the descriptions of this test go with it.
        CWeapons::Clear();
    }

    // Starts the map with that default equipment, connects the humans' first and adds the bot.
    void StartCombat(const char* szDefault, TBotIntelligence iIntelligence = EBotIntelligenceNormal,
                     int iMaxPlayers = 8)
    {
        std::string sMap = m_sFolder + "/combat_room.json";
        {
            std::ofstream f(sMap, std::ios::binary);
            f << szCombatMap;
        }
        m_iIntelligence = iIntelligence;
        Start(CombatConfig(szDefault), true, iMaxPlayers, sMap);
        Server().ClearConsoleText();
        m_iButtons = 0;
    }

    edict_t* Human(const char* szName, const Vector& vFeet, int iTeam = 0)
    {
        std::string sId = std::string("STEAM_0:0:") + std::to_string(m_iNextId++);
        edict_t* pEdict = Server().ConnectHuman(szName, sId, iTeam);
        EXPECT_NE(nullptr, pEdict);
        if (pEdict)
            Server().Teleport(*Server().Player(pEdict), vFeet);
        return pEdict;
    }

    // Adds the bot at vFeet looking along fYaw, lets its respawn happen and pauses it.
    // A bot of team 2 facing Alice (team 3, too strong to die) with its team mate Carol standing in the line
    // of fire between them; the bot has chosen its enemy.
    CBot* FightBehindATeamMate(edict_t*& pAlice)
    {
        StartCombat(szPistolDefault);
        pAlice = Human("Alice", Vector(150.0f, 0.0f, 0.0f), 3);
        Human("Carol", Vector(-200.0f, 0.0f, 0.0f), 2);
        CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f, 2);
        if (pBot == nullptr)
            return nullptr;
        Server().Player(pAlice)->m_iHealth = 100000;
        Frames(pBot, 30);
        return pBot;
    }

    CBot* AddBot(const Vector& vFeet, float fYaw, int iTeam = 0)
    {
        CBot* pBot = CPlayers::AddBot(m_iIntelligence);
        EXPECT_NE(nullptr, pBot);
        if (pBot == nullptr)
            return nullptr;
        m_pBotEdict = pBot->GetEdict();
        Server().RunTicks(2);
        pBot->m_bPaused = true;
        // Placed and turned, the bot starts afresh there: nothing it saw on its way counts.
        sim::CPlayer* pSim = Server().Player(m_pBotEdict);
        pSim->m_iTeam = iTeam;
        Server().Teleport(*pSim, vFeet);
        Server().SetAngles(*pSim, QAngle(0.0f, fYaw, 0.0f));
        pBot->Respawned();
        pBot->GetController()->RunPlayerMove(&pBot->m_cCmd);
        Server().RunTicks(1);
        return pBot;
    }

    // One frame of the bot's combat cycle, then one server tick with its command.
    void Frame(CBot* pBot)
    {
        pBot->CPlayer::PreThink();
        pBot->m_cCmd.forwardmove = pBot->m_cCmd.sidemove = pBot->m_cCmd.upmove = 0.0f;
        pBot->m_cCmd.buttons = 0;
        pBot->m_cCmd.impulse = 0;
        if (pBot->IsAlive())
        {
            pBot->UpdateWorld();
            if (pBot->m_bNeedAim)
                pBot->AimStep();
            pBot->CombatStep();
            if (pBot->m_bNeedCheckWeapon)
                pBot->CheckWeapon();
        }
        m_iButtons |= pBot->m_cCmd.buttons;
        pBot->GetController()->RunPlayerMove(&pBot->m_cCmd);
        Server().RunTicks(1);
    }

    // Frames until a button of iMask is pressed (true) or iFrames passed (false).
    bool FramesUntil(CBot* pBot, int iMask, int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
        {
            Frame(pBot);
            if (pBot->m_cCmd.buttons & iMask)
                return true;
        }
        return false;
    }

    void Frames(CBot* pBot, int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
            Frame(pBot);
    }

    int WeaponId(const char* szName) { return CWeapons::GetIdFromWeaponName(kest::string(szName)); }

    // Gives the bot a weapon in the game and in its own list, and puts it in hand.
    void GiveAndHold(CBot* pBot, const char* szName)
    {
        sim::CPlayer* pSim = Server().Player(m_pBotEdict);
        pSim->m_aWeapons[szName].m_iClip = 1;
        pSim->m_aWeapons[szName].m_iReserve = 10;
        int iId = WeaponId(szName);
        ASSERT_TRUE(pBot->IsWeaponIndex(iId));
        pBot->m_aWeapons[iId].AddWeapon();
        pBot->SetActiveWeapon(iId);
        ASSERT_EQ(iId, pBot->m_iWeapon);
        // Let the weapon be drawn.
        Frames(pBot, 40);
    }

    int Health(edict_t* pEdict) { return Server().Player(pEdict)->m_iHealth; }

    TBotIntelligence m_iIntelligence = EBotIntelligenceNormal;
    edict_t* m_pBotEdict = nullptr;
    int m_iNextId = 1;
    int m_iButtons = 0;
};

// The bot sees a human in front of it in the open, turns to it and shoots it with the weapon in hand.
TEST_F(BotCombatTest, SeesTurnsToAndShootsHumanInTheOpen)
{
    StartCombat(szPistolDefault);
    // The human stands 500 units away, 30 degrees to the right of the bot's view.
    edict_t* pAlice = Human("Alice", Vector(-300.0f + 433.0f, 250.0f * -1.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    CPlayer* pAlicePlayer = PlayerOf(pAlice);
    ASSERT_EQ(WeaponId("weapon_pistol"), pBot->m_iWeapon);

    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    EXPECT_EQ(pAlicePlayer, pBot->m_pCurrentEnemy);
    EXPECT_TRUE(pBot->m_bUnderAttack);
    EXPECT_TRUE(pBot->m_bEnemyAimed);
    // Turned towards her: yaw of about -30 degrees.
    EXPECT_NEAR(-30.0f, Angle180(pBot->m_cCmd.viewangles.y), 3.0f);
    EXPECT_TRUE(ConsoleHas(" -> Shoot primary weapon_pistol, ammo 3/150."));

    Frames(pBot, 60);
    EXPECT_LT(Health(pAlice), 100);
    bool bHurt = false;
    for (const std::string& s : Server().Events().Delivered())
        bHurt = bHurt || s == "player_hurt";
    EXPECT_TRUE(bHurt);
    // Within 512 units the bot stands to fight.
    EXPECT_TRUE(pBot->m_bEnemyNear);
}

struct CVisibilityCase
{
    const char* szName;
    Vector vHumanFeet;
    bool bSeen;
};

// The player scan finds an enemy only in the PVS, inside the view cone and with nothing solid between.
TEST_F(BotCombatTest, SeesOnlyVisiblePlayers)
{
    const CVisibilityCase aCases[] = {
        {"open, ahead", Vector(200.0f, 0.0f, 0.0f), true},
        {"behind the wall", Vector(200.0f, 200.0f, 0.0f), false},
        {"behind the bot", Vector(-700.0f, 0.0f, 0.0f), false},
        {"other PVS cluster", Vector(800.0f, 0.0f, 0.0f), false},
    };
    for (const CVisibilityCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_iButtons = 0;
        StartCombat(szPistolDefault);
        edict_t* pAlice = Human("Alice", c.vHumanFeet);
        CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
        ASSERT_NE(nullptr, pBot);
        Frames(pBot, 40);
        EXPECT_EQ(c.bSeen, pBot->m_pCurrentEnemy == PlayerOf(pAlice));
        EXPECT_EQ(c.bSeen, (m_iButtons & CBot::FButtonAttack) != 0);
        if (!c.bSeen)
        {
            EXPECT_EQ(100, Health(pAlice));
        }
    }
}

// An attacker is judged without the visibility test: even behind the bot it becomes the enemy.
TEST_F(BotCombatTest, AttackerBehindBecomesEnemyWithoutVisibilityTest)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(-700.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    CPlayer* pAlicePlayer = PlayerOf(pAlice);
    ASSERT_FALSE(pBot->IsVisible(pAlicePlayer));
    pBot->CheckEnemy(pAlicePlayer->GetIndex(), pAlicePlayer, false);
    EXPECT_EQ(pAlicePlayer, pBot->m_pCurrentEnemy);
    EXPECT_TRUE(pBot->m_bUnderAttack);
    EXPECT_FALSE(pBot->m_bEnemyAimed);
    EXPECT_TRUE(pBot->m_bNeedAim);
    // The bot turns round and fires.
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    EXPECT_NEAR(180.0f, std::fabs(Angle180(pBot->m_cCmd.viewangles.y)), 3.0f);
}

struct CTeamCase
{
    const char* szName;
    int iBotTeam;
    int iHumanTeam;
    bool bEnemy;
};

// Team mates are left alone; other teams are fought; a bot of the unassigned team fights everyone.
TEST_F(BotCombatTest, FightsOnlyEnemiesByTeam)
{
    const CTeamCase aCases[] = {
        {"same team", 2, 2, false},
        {"other team", 2, 3, true},
        {"bot unassigned", 0, 2, true},
    };
    for (const CTeamCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_iButtons = 0;
        StartCombat(szPistolDefault);
        edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f), c.iHumanTeam);
        CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f, c.iBotTeam);
        ASSERT_NE(nullptr, pBot);
        Frames(pBot, 60);
        EXPECT_EQ(c.bEnemy, pBot->m_pCurrentEnemy == PlayerOf(pAlice));
        EXPECT_EQ(c.bEnemy, (m_iButtons & CBot::FButtonAttack) != 0);
        EXPECT_EQ(c.bEnemy, Health(pAlice) < 100);
    }
}

// A dead player is not taken as enemy, and an enemy that dies is dropped at its next scan.
TEST_F(BotCombatTest, IgnoresDeadPlayersAndDropsAnEnemyThatDied)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f));
    edict_t* pCarol = Human("Carol", Vector(200.0f, -150.0f, 0.0f));
    Server().Rules().Kill(*Server().Player(pCarol), nullptr, "world");
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    ASSERT_FALSE(PlayerOf(pCarol)->IsAlive());

    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    EXPECT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);

    Server().Rules().Kill(*Server().Player(pAlice), nullptr, "world");
    Server().RunTicks(1);
    ASSERT_FALSE(PlayerOf(pAlice)->IsAlive());
    // Within one round of the scan over the 8 slots the enemy is dropped; then nobody is attacked.
    Frames(pBot, 10);
    EXPECT_EQ(nullptr, pBot->m_pCurrentEnemy);
    EXPECT_FALSE(pBot->m_bUnderAttack);
    m_iButtons = 0;
    Frames(pBot, 30);
    EXPECT_EQ(0, m_iButtons & (CBot::FButtonAttack | CBot::FButtonAttack2));
}

// On a full server the scan comes back to a slot only after a round over all players; an enemy that died
// in the meantime is not shot at any more.
TEST_F(BotCombatTest, NoShotAtAnEnemyThatDiedBeforeItsSlotIsScannedAgain)
{
    StartCombat(szPistolDefault, EBotIntelligenceNormal, 16);
    edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f));
    // Players behind the bot, out of its view: they only make the scan's round longer.
    for (int i = 0; i < 12; ++i)
        Human(("Watcher" + std::to_string(i)).c_str(), Vector(-700.0f, -600.0f + 100.0f * i, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);

    Server().Rules().Kill(*Server().Player(pAlice), nullptr, "world");
    Server().RunTicks(1);
    ASSERT_FALSE(PlayerOf(pAlice)->IsAlive());
    m_iButtons = 0;
    Frames(pBot, 40);
    EXPECT_EQ(0, m_iButtons & (CBot::FButtonAttack | CBot::FButtonAttack2));
    EXPECT_EQ(nullptr, pBot->m_pCurrentEnemy);
    EXPECT_FALSE(pBot->m_bUnderAttack);
}

struct CDistanceCase
{
    const char* szName;
    float fDistance;
    int iFirstButton;
};

// The SMG's grenade (secondary, loaded from the two carried) is fired first from 300 units on; nearer the
// bot fires bullets.
TEST_F(BotCombatTest, FireModeSuitsTheDistance)
{
    const CDistanceCase aCases[] = {
        {"near: bullets", 200.0f, CBot::FButtonAttack},
        {"far: grenade", 600.0f, CBot::FButtonAttack2},
    };
    for (const CDistanceCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartCombat(szSmgDefault);
        Human("Alice", Vector(-400.0f + c.fDistance, 0.0f, 0.0f));
        CBot* pBot = AddBot(Vector(-400.0f, 0.0f, 0.0f), 0.0f);
        ASSERT_NE(nullptr, pBot);
        int iSmg = WeaponId("weapon_smg1");
        ASSERT_EQ(iSmg, pBot->m_iWeapon);
        ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack | CBot::FButtonAttack2, 200));
        EXPECT_EQ(c.iFirstButton, pBot->m_cCmd.buttons & (CBot::FButtonAttack | CBot::FButtonAttack2));
        const CWeaponWithAmmo& cSmg = pBot->m_aWeapons[iSmg];
        EXPECT_EQ(c.iFirstButton == CBot::FButtonAttack2, cSmg.IsSecondary());
    }
}

struct CZoomCase
{
    const char* szName;
    float fDistance;
    bool bZoom;
};

// With the crossbow the bot zooms in on an enemy from the zoom distance on and not nearer; after the fight
// it zooms out.
TEST_F(BotCombatTest, SniperZoomsByDistanceAndOutAfterTheFight)
{
    const CZoomCase aCases[] = {
        {"far", 1300.0f, true},
        {"near", 400.0f, false},
    };
    for (const CZoomCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartCombat(szPistolDefault);
        edict_t* pAlice = Human("Alice", Vector(-850.0f + c.fDistance, 0.0f, 0.0f));
        CBot* pBot = AddBot(Vector(-850.0f, 0.0f, 0.0f), 180.0f);
        ASSERT_NE(nullptr, pBot);
        GiveAndHold(pBot, "weapon_crossbow");
        pBot->m_cCmd.viewangles.y = 0.0f;
        m_iButtons = 0;
        ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 300));
        const CWeaponWithAmmo& cBow = pBot->m_aWeapons[pBot->m_iWeapon];
        EXPECT_EQ(c.bZoom, cBow.IsUsingZoom());
        EXPECT_EQ(c.bZoom, (m_iButtons & CBot::FButtonAttack2) != 0);
        EXPECT_EQ(c.bZoom, ConsoleHas(" -> Zoom weapon_crossbow: true."));
        if (!c.bZoom)
            continue;
        // The bolt may have killed her already.
        if (!Server().Player(pAlice)->m_bDead)
            Server().Rules().Kill(*Server().Player(pAlice), nullptr, "world");
        // The enemy is dropped at its next scan; the zoom goes once the shot and the reload are over.
        Frames(pBot, 250);
        EXPECT_FALSE(pBot->m_bUnderAttack);
        EXPECT_FALSE(pBot->m_aWeapons[pBot->m_iWeapon].IsUsingZoom());
        EXPECT_TRUE(ConsoleHas(" -> Zoom weapon_crossbow: false."));
    }
}

// An empty clip is reloaded during the fight by the weapon itself; after the fight the bot reloads the
// partly used clip with the reload button.
TEST_F(BotCombatTest, ReloadsEmptyClipInFightAndPartClipAfterIt)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    int iPistol = WeaponId("weapon_pistol");
    ASSERT_EQ(iPistol, pBot->m_iWeapon);
    const CWeaponWithAmmo& cPistol = pBot->m_aWeapons[iPistol];

    bool bReloaded = false;
    for (int i = 0; i < 300 && !bReloaded; ++i)
    {
        Frame(pBot);
        bReloaded = cPistol.IsReloading() && cPistol.GetBulletsInClip(0) == 0;
    }
    ASSERT_TRUE(bReloaded);
    EXPECT_TRUE(pBot->m_bUnderAttack);
    EXPECT_EQ(0, m_iButtons & CBot::FButtonReload);
    for (int i = 0; i < 60 && cPistol.GetBulletsExtra(0) == 150; ++i)
        Frame(pBot);
    EXPECT_EQ(150 - 3, cPistol.GetBulletsExtra(0));

    // Fighting on from the full clip, then the enemy dies with the clip partly used.
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 100));
    ASSERT_LT(cPistol.GetBulletsInClip(0), 3);
    Server().Rules().Kill(*Server().Player(pAlice), nullptr, "world");
    m_iButtons = 0;
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonReload, 20));
    EXPECT_FALSE(pBot->m_bUnderAttack);
    EXPECT_TRUE(ConsoleHas(" -> Reload weapon_pistol."));
    EXPECT_TRUE(cPistol.IsReloading());
    Frames(pBot, 40);
    EXPECT_EQ(3, cPistol.GetBulletsInClip(0));
    EXPECT_LT(cPistol.GetBulletsExtra(0), 150 - 3);
    EXPECT_FALSE(pBot->m_bNeedCheckReload);
}

// A weapon the engine did not change to is not taken as the weapon in hand.
TEST_F(BotCombatTest, WeaponChangeTheEngineRefusedLeavesTheWeaponInHand)
{
    StartCombat(szPistolDefault);
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    int iPistol = WeaponId("weapon_pistol");
    int iBow = WeaponId("weapon_crossbow");
    ASSERT_EQ(iPistol, pBot->m_iWeapon);
    // The bot believes it has the crossbow; the game never gave it.
    pBot->m_aWeapons[iBow].AddWeapon();
    pBot->SetActiveWeapon(iBow);
    EXPECT_EQ(iPistol, pBot->m_iWeapon);
    EXPECT_FALSE(ConsoleHas(" -> Set weapon weapon_crossbow"));
    // Given in the game, the change goes through.
    Server().Player(m_pBotEdict)->m_aWeapons["weapon_crossbow"].m_iClip = 1;
    pBot->SetActiveWeapon(iBow);
    EXPECT_EQ(iBow, pBot->m_iWeapon);
    EXPECT_TRUE(ConsoleHas(" -> Set weapon weapon_crossbow"));
    EXPECT_TRUE(pBot->m_aWeapons[iBow].IsChanging());
}

// A forbidden weapon in hand is changed for the best weapon at the next weapon check.
TEST_F(BotCombatTest, ForbiddenWeaponInHandIsChangedAtTheNextCheck)
{
    StartCombat(szSmgDefault);
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    int iSmg = WeaponId("weapon_smg1");
    ASSERT_EQ(iSmg, pBot->m_iWeapon);
    Server().Player(m_pBotEdict)->m_aWeapons["weapon_crossbow"].m_iClip = 1;
    int iBow = WeaponId("weapon_crossbow");
    pBot->m_aWeapons[iBow].AddWeapon();
    pBot->m_aWeapons[iSmg].GetBaseWeapon()->bForbidden = true;
    pBot->CheckWeapon();
    pBot->m_aWeapons[iSmg].GetBaseWeapon()->bForbidden = false;
    EXPECT_EQ(iBow, pBot->m_iWeapon);
    EXPECT_EQ(iBow, pBot->m_iBestWeapon);
}

struct CSwitchCase
{
    const char* szName;
    float fSecondDistance;
    bool bSwitch;
};

// A second visible enemy replaces the first (chosen a while ago, no line of fire to it) only when it is more
// than 128 units nearer than the first one is now: players at about the same distance do not take turns.
TEST_F(BotCombatTest, SecondEnemyReplacesFirstOnlyWhenMuchNearer)
{
    // The first enemy is 400 units away.
    const CSwitchCase aCases[] = {
        {"a little nearer", 390.0f, false},
        {"nearer by less than the margin", 280.0f, false},
        {"nearer by more than the margin", 260.0f, true},
        {"farther", 401.0f, false},
    };
    for (const CSwitchCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartCombat(szPistolDefault);
        edict_t* pAlice = Human("Alice", Vector(100.0f, 0.0f, 0.0f));
        float fAngle = -20.0f * 3.14159265f / 180.0f;
        // Carol waits out of sight until Alice is the enemy (a first enemy is the nearest in sight).
        edict_t* pCarol = Human("Carol", Vector(-300.0f, 900.0f, 0.0f));
        CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), -10.0f);
        ASSERT_NE(nullptr, pBot);
        // The scan looks at Alice's slot first, then Carol's.
        Frames(pBot, 1);
        ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
        // Alice has been the enemy for a while, without a line of fire.
        pBot->m_fEnemySince -= 2.0f;
        Server().Teleport(*Server().Player(pCarol), Vector(-300.0f + c.fSecondDistance * std::cos(fAngle),
                                                           c.fSecondDistance * std::sin(fAngle), 0.0f));
        Server().RunTicks(1);
        Frames(pBot, 1);
        EXPECT_EQ(c.bSwitch ? PlayerOf(pCarol) : PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    }
}

struct CIntelligenceCase
{
    const char* szName;
    TBotIntelligence iIntelligence;
    bool bSmart;
};

// From "normal" on a bot crouches to fight a near enemy it can see crouched and leads a moving enemy;
// "fool" and "stupied" bots do neither.
TEST_F(BotCombatTest, CrouchAndLeadFromNormalIntelligenceOn)
{
    const CIntelligenceCase aCases[] = {
        {"fool", EBotIntelligenceFool, false},
        {"stupied", EBotIntelligenceStupid, false},
        {"normal", EBotIntelligenceNormal, true},
        {"pro", EBotIntelligencePro, true},
    };
    for (const CIntelligenceCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartCombat(szPistolDefault, c.iIntelligence);
        edict_t* pAlice = Human("Alice", Vector(0.0f, -300.0f, 0.0f));
        CBot* pBot = AddBot(Vector(-300.0f, -300.0f, 0.0f), 0.0f);
        ASSERT_NE(nullptr, pBot);
        CPlayer* pAlicePlayer = PlayerOf(pAlice);
        // Alice walks sideways: 10 units between the last two eye positions the plugin saw.
        pAlicePlayer->m_vPrevHead = pAlicePlayer->m_vHead - Vector(0.0f, 10.0f, 0.0f);
        std::srand(3);
        pBot->CheckEnemy(pAlicePlayer->GetIndex(), pAlicePlayer, true);
        ASSERT_EQ(pAlicePlayer, pBot->m_pCurrentEnemy);
        EXPECT_EQ(c.bSmart, pBot->m_bCrouchToShoot);
        EXPECT_TRUE(pBot->m_bEnemyNear);
        // The look point is the target with at most 10 units of scatter, plus the lead for brighter bots:
        // 10 units x 60 frames x the aim time.
        float fLead = pBot->m_vLook.y - pAlicePlayer->m_vHead.y;
        if (c.bSmart)
        {
            EXPECT_GT(fLead, 100.0f);
        }
        else
        {
            EXPECT_LE(std::fabs(fLead), 10.0f);
        }
    }
}

// A bot that stops fighting forgets its enemy, and engages it again once it fights again.
TEST_F(BotCombatTest, NotAttackingForgetsTheEnemyAndEngagesAgainLater)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    pBot->m_bDontAttack = true;
    m_iButtons = 0;
    Frames(pBot, 10);
    EXPECT_EQ(nullptr, pBot->m_pCurrentEnemy);
    EXPECT_FALSE(pBot->m_bUnderAttack);
    EXPECT_EQ(0, m_iButtons & CBot::FButtonAttack);
    pBot->m_bDontAttack = false;
    ASSERT_TRUE(FramesUntil(pBot, CBot::FButtonAttack, 200));
    EXPECT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
}

struct CBlockCase
{
    const char* szName;
    Vector vHumanFeet;
    bool bSideStep;
};

// A player within 52 units in the walking direction makes the bot step right for 0.25 s.
TEST_F(BotCombatTest, StepsAsideForAPlayerInTheWay)
{
    const CBlockCase aCases[] = {
        {"ahead", Vector(-255.0f, 0.0f, 0.0f), true},
        {"beside", Vector(-300.0f, 45.0f, 0.0f), false},
        {"ahead but too far", Vector(-240.0f, 0.0f, 0.0f), false},
    };
    for (const CBlockCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartCombat(szPistolDefault);
        // A team mate, so that only the way matters.
        Human("Alice", c.vHumanFeet, 2);
        CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f, 2);
        ASSERT_NE(nullptr, pBot);
        pBot->m_vDestination = Vector(300.0f, 0.0f, 64.0f);
        float fNow = CTarvexPlugin::fTime;
        Frames(pBot, 1);
        EXPECT_EQ(c.bSideStep, pBot->m_bSideStep);
        if (c.bSideStep)
        {
            EXPECT_FALSE(pBot->m_bSideStepLeft);
            EXPECT_NEAR(fNow + 0.25f, pBot->m_fEndActionTime, 0.001f);
        }
        EXPECT_EQ(nullptr, pBot->m_pCurrentEnemy);
    }
}

// The whole cycle, bot unpaused: a deathmatch bot standing on its only waypoint sees the human, turns to
// her and shoots until she dies.
TEST_F(BotCombatTest, DeathmatchBotKillsHumanInItsOwnFrames)
{
    StartCombat(szPistolDefault, EBotIntelligencePro);
    CWaypoints::Add(Vector(-300.0f, 0.0f, CMod::iPlayerEye), FWaypointNone, 0);
    edict_t* pAlice = Human("Alice", Vector(100.0f, 120.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 50.0f);
    ASSERT_NE(nullptr, pBot);
    // What the bot said at its spawn point before it was placed is not part of the fight.
    Server().ClearConsoleText();
    pBot->m_bPaused = false;
    sim::CPlayer* pSimAlice = Server().Player(pAlice);
    sim::CPlayer* pSimBot = Server().Player(m_pBotEdict);
    int iAttackTicks = 0;
    for (int i = 0; i < 66 * 20 && !pSimAlice->m_bDead; ++i)
    {
        Server().RunTicks(1);
        if (pSimBot->m_cCmd.buttons & CBot::FButtonAttack)
            ++iAttackTicks;
    }
    EXPECT_TRUE(pSimAlice->m_bDead);
    EXPECT_GT(iAttackTicks, 0);
    EXPECT_EQ(1, pSimBot->m_iFrags);
    EXPECT_TRUE(ConsoleHas(" -> Shoot primary weapon_pistol"));
    // The fight speaks only through the bot's own messages: no other line of the bot's.
    const char* const aMessages[] = {"Shoot ", "Reload ", "Set weapon ", "Current weapon ", "Picked ", "new task: ",
                                     "task ", "No task, ", "New enemy ", "Enemy ", "Trip to ", "No line of fire "};
    std::istringstream cLines(Server().ConsoleText());
    std::string sPrefix = std::string(pBot->GetName()) + " -> ";
    for (std::string sLine; std::getline(cLines, sLine);)
    {
        size_t i = sLine.find(sPrefix);
        if (i == std::string::npos)
            continue;
        std::string sText = sLine.substr(i + sPrefix.size());
        bool bKnown = false;
        for (const char* szMessage : aMessages)
            bKnown = bKnown || sText.compare(0, std::strlen(szMessage), szMessage) == 0;
        EXPECT_TRUE(bKnown) << sLine;
    }
}

// The engine holds another weapon than the bot believes: the bot says so and asks for its own.
TEST_F(BotCombatTest, WeaponInHandOtherThanTheBotsIsAskedForAgain)
{
    StartCombat(szPistolDefault);
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    Frames(pBot, 40);
    sim::CPlayer* pSim = Server().Player(m_pBotEdict);
    ASSERT_EQ("weapon_pistol", pSim->m_sActiveWeapon);
    pSim->m_sActiveWeapon = "weapon_crowbar";
    ASSERT_EQ("weapon_crowbar", pSim->m_sActiveWeapon);
    Server().ClearConsoleText();
    pBot->UpdateWorld();
    EXPECT_TRUE(ConsoleHas(" -> Current weapon weapon_crowbar, should be weapon_pistol.")) << Server().ConsoleText();
    EXPECT_EQ("weapon_pistol", pSim->m_sActiveWeapon);
}

// One player slot per frame, empty slots and the bot's own passed over; after the last one a frame looks
// at nobody and the scan starts again.
TEST_F(BotCombatTest, PlayerScanLooksAtOneSlotPerFrame)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(200.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(0, PlayerOf(pAlice)->GetIndex());
    int iBot = pBot->GetIndex();
    ASSERT_EQ(1, iBot);
    pBot->m_iNextCheckPlayer = 0;
    pBot->CheckPlayers();
    EXPECT_EQ(1, pBot->m_iNextCheckPlayer);
    EXPECT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    pBot->CheckPlayers();
    EXPECT_EQ(0, pBot->m_iNextCheckPlayer);
}

// The first enemy's distance is measured anew: once it has run far off, a second enemy that is now much
// nearer takes its place, although it is farther than the first one was when it was chosen.
TEST_F(BotCombatTest, EnemyThatRanOffIsReplacedByANearerOne)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(100.0f, 0.0f, 0.0f));
    float fAngle = -20.0f * 3.14159265f / 180.0f;
    edict_t* pCarol = Human("Carol", Vector(-300.0f + 500.0f * std::cos(fAngle), 500.0f * std::sin(fAngle), 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), -10.0f);
    ASSERT_NE(nullptr, pBot);
    Frames(pBot, 1);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    // Alice has been the enemy for a while, without a line of fire, and runs to 900 units away; Carol
    // stays at 500.
    pBot->m_fEnemySince -= 2.0f;
    Server().Teleport(*Server().Player(pAlice), Vector(600.0f, 0.0f, 0.0f));
    Server().RunTicks(1);
    Frames(pBot, 1);
    EXPECT_EQ(PlayerOf(pCarol), pBot->m_pCurrentEnemy);
    EXPECT_NEAR(500.0f, std::sqrt(pBot->m_fDistanceSqrToEnemy), 1.0f);
    EXPECT_TRUE(ConsoleHas(std::string(pBot->GetName()) + " -> New enemy Carol (was Alice)."));
}

// A new enemy in the line the bot already aims along keeps the finished aim: the bot goes on firing. While
// the bot has a line of fire to its enemy, only a player hurting it from half as far takes its place.
TEST_F(BotCombatTest, NewEnemyInsideTheAimKeepsTheAim)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(500.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    Frames(pBot, 60);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    ASSERT_TRUE(pBot->m_bEnemyAimed);
    // Carol steps in 5 degrees off the line, much nearer.
    float fAngle = 5.0f * 3.14159265f / 180.0f;
    edict_t* pCarol = Human("Carol", Vector(-300.0f + 300.0f * std::cos(fAngle), 300.0f * std::sin(fAngle), 0.0f));
    Frames(pBot, 4);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    pBot->CheckEnemy(CPlayers::GetIndex(pCarol), PlayerOf(pCarol), false);
    ASSERT_EQ(PlayerOf(pCarol), pBot->m_pCurrentEnemy);
    EXPECT_TRUE(pBot->m_bEnemyAimed);
}

// A stronger weapon the bot comes to own during a fight is taken within a second, while the machine gun
// in hand could still shoot for seconds.
TEST_F(BotCombatTest, StrongerOwnedWeaponIsTakenDuringTheFight)
{
    StartCombat("weapon_physcannon, weapon_crowbar, weapon_smg1 45 0");
    edict_t* pAlice = Human("Alice", Vector(300.0f, 0.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    int iSmg = WeaponId("weapon_smg1"), iCrossbow = WeaponId("weapon_crossbow");
    ASSERT_EQ(iSmg, pBot->m_iWeapon);
    Frames(pBot, 60);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    ASSERT_TRUE(m_iButtons & CBot::FButtonAttack);
    Server().Player(pAlice)->m_iHealth = 100000;

    // The bot picks up a loaded crossbow.
    Server().Player(m_pBotEdict)->m_aWeapons["weapon_crossbow"] = sim::COwnedWeapon{1, 4};
    pBot->m_aWeapons[iCrossbow].AddWeapon(4, 0);
    int i = 0;
    for (; i < 70 && pBot->m_iWeapon != iCrossbow; ++i)
        Frames(pBot, 1);
    EXPECT_EQ(iCrossbow, pBot->m_iWeapon);
    EXPECT_TRUE(pBot->m_aWeapons[iSmg].HasAmmoInClip(0));
    EXPECT_TRUE(ConsoleHas(std::string(pBot->GetName()) + " -> Set weapon weapon_crossbow"));
}

// A fight in which the bot sees its enemy but cannot hit it (a team mate stands in the line of fire; the
// visibility test looks through players) ends after 3 s in moving on, and the standing starts again after.
TEST_F(BotCombatTest, FightWithoutLineOfFireEndsInMoving)
{
    edict_t* pAlice = nullptr;
    CBot* pBot = FightBehindATeamMate(pAlice);
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    ASSERT_TRUE(pBot->m_bEnemyNear);
    EXPECT_FALSE(pBot->HasLineOfFire());
    float fStart = CTarvexPlugin::fTime;
    int i = 0;
    for (; i < 66 * 5 && CTarvexPlugin::fTime >= pBot->m_fFightMoveUntil; ++i)
        Frames(pBot, 1);
    ASSERT_LT(CTarvexPlugin::fTime, pBot->m_fFightMoveUntil);
    EXPECT_GE(CTarvexPlugin::fTime - fStart, 2.0f);
    EXPECT_LE(CTarvexPlugin::fTime - fStart, 3.5f);
    EXPECT_TRUE(ConsoleHas(std::string(pBot->GetName()) + " -> No line of fire to Alice for 3 s, moving on."));

    // With Carol gone the line is clear: progress, no moving.
    Server().Teleport(*Server().PlayerByName("Carol"), Vector(-200.0f, 600.0f, 0.0f));
    Frames(pBot, 66 * 3);
    EXPECT_TRUE(pBot->HasLineOfFire());
    EXPECT_GE(CTarvexPlugin::fTime, pBot->m_fFightMoveUntil);
}

// The line of fire, against the rule it stands for (the shot's first hit is no nearer than where the line
// meets the enemy, both traced every time), for bot views scattered around the enemy with a team mate
// stepping in and out of the line.
TEST_F(BotCombatTest, LineOfFireIsTheShotsFirstHitOrTheEnemyBeforeIt)
{
    edict_t* pAlice = nullptr;
    CBot* pBot = FightBehindATeamMate(pAlice);
    ASSERT_NE(nullptr, pBot);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);

    struct CAllButShooter : public ITraceFilter
    {
        IHandleEntity* pShooter;
        bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return pEntity != pShooter; }
        TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }
    } cShot;
    cShot.pShooter = static_cast<IHandleEntity*>(pBot->GetEdict()->GetUnknown());
    unsigned iSeed = 11;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    int iClear = 0, iBlocked = 0;
    for (int i = 0; i < 300; ++i)
    {
        // Carol now in the line, now beside it; the view off the enemy by up to 12 degrees.
        Server().Teleport(*Server().PlayerByName("Carol"),
                          Vector(-200.0f + (float)(next() % 200), (float)(next() % 120) - 60.0f, 0.0f));
        pBot->m_cCmd.viewangles = QAngle((float)(next() % 25) - 12.0f, (float)(next() % 25) - 12.0f, 0.0f);
        Vector vForward;
        AngleVectors(pBot->m_cCmd.viewangles, &vForward);
        Vector vEnd = pBot->m_vHead + vForward * (std::sqrt(pBot->m_fDistanceSqrToEnemy) + 64.0f);
        CUtil::TraceLine(pBot->m_vHead, vEnd, MASK_SHOT, &cShot);
        float fFirst = CUtil::GetTraceResult().fraction;
        COnlyOneEntityTraceFilter cEnemy(pAlice);
        CUtil::TraceLine(pBot->m_vHead, vEnd, MASK_SHOT, &cEnemy);
        float fEnemy = CUtil::GetTraceResult().fraction;
        bool bExpected = fEnemy < 1.0f && fEnemy <= fFirst + 0.001f;
        EXPECT_EQ(bExpected, pBot->HasLineOfFire()) << "case " << i;
        (bExpected ? iClear : iBlocked)++;
    }
    EXPECT_GT(iClear, 30);
    EXPECT_GT(iBlocked, 30);
}

// A bot that sees a first enemy takes the nearest enemy in sight, not the one the scan came to first.
TEST_F(BotCombatTest, FirstEnemyIsTheNearestInSight)
{
    StartCombat(szPistolDefault);
    Human("Alice", Vector(300.0f, 0.0f, 0.0f));
    edict_t* pCarol = Human("Carol", Vector(0.0f, -60.0f, 0.0f));
    Human("Dave", Vector(-300.0f, 200.0f, 0.0f)); // nearer still, but behind the bot
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(nullptr, pBot);
    Frames(pBot, 1);
    EXPECT_EQ(PlayerOf(pCarol), pBot->m_pCurrentEnemy);
    Frames(pBot, 5);
    EXPECT_EQ(PlayerOf(pCarol), pBot->m_pCurrentEnemy);
}

// An enemy chosen just now is kept for its first aim even when a nearer one comes into sight; one hurting
// the bot from half as far takes its place.
TEST_F(BotCombatTest, EnemyJustChosenIsKeptUnlessANearAttackerHurts)
{
    StartCombat(szPistolDefault);
    edict_t* pAlice = Human("Alice", Vector(300.0f, 0.0f, 0.0f));
    edict_t* pCarol = Human("Carol", Vector(-300.0f, 900.0f, 0.0f));
    CBot* pBot = AddBot(Vector(-300.0f, 0.0f, 0.0f), -10.0f);
    ASSERT_NE(nullptr, pBot);
    Frames(pBot, 1);
    ASSERT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    Server().Teleport(*Server().Player(pCarol), Vector(-100.0f, -30.0f, 0.0f));
    Server().RunTicks(1);
    Frames(pBot, 4);
    EXPECT_EQ(PlayerOf(pAlice), pBot->m_pCurrentEnemy);
    pBot->CheckEnemy(CPlayers::GetIndex(pCarol), PlayerOf(pCarol), false);
    EXPECT_EQ(PlayerOf(pCarol), pBot->m_pCurrentEnemy);
}
