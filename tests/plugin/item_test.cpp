// The item registry on the simulated server: the map scan with its warnings, entities allocated and freed
// while the map runs, nearest waypoints, button waypoints and door paths, waypoint removal, the queries
// bots use and the drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/server.h"

#include "clients.h"
#include "item.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "test_support.h"
#include "types.h"
#include "waypoint.h"

namespace
{
std::string TestMap(const char* szName) { return std::string(TARVEX_SOURCE_DIR) + "/tests/plugin/maps/" + szName; }

// Waypoints of item_room.json, at eye height over the items they serve.
enum
{
    W_HealthKit = 0, // 44 units beside the first healthkit
    W_NearVial,      // 210 units from the health vial: offered in its warning only
    W_Shotgun,
    W_Ammo,
    W_Button,
    W_DoorWest, // the two sides of the first door
    W_DoorEast,
    W_LoneDoor, // the only waypoint near the second door
    W_BehindKit, // 124 units from the first healthkit: too far for it, near enough after a removal
    W_SecondKit,
    W_Count
};

const float aWaypoints[W_Count][3] = {
    {0, 300, 64},    {-600, 800, 64}, {256, 40, 64},     {-256, 40, 64}, {300, -260, 64},
    {-40, -500, 64}, {48, -500, 64},  {-548, -500, 64},  {0, 150, 64},   {-300, 340, 64},
};

class ItemTest : public TempGameServerTest
{
protected:
    ItemTest() : TempGameServerTest("tarvex_item") {}

    void SetUp() override
    {
        TempGameServerTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteConfig("[General]\nconsole_log_level = debug\nnames = Bot\n\n"
                    "[HalfLife2Deathmatch.mod]\ngames = srcds\nmods = hl2mp\nbot = hl2dm\n"
                    "teams = unassigned, spectators, Combine, Rebels\n\n[User access]\n");
        LoadServer(TestMap("item_room.json"), true, 4);
        if (HasFatalFailure())
            return;

        // The classes this map's entities are filed under (the configuration's work at load).
        CItems::ClearItemClasses();
        CItems::AddItemClass(EEntityTypeHealth, kest::string("item_healthkit"), FEntityRespawnable, 0);
        CItems::AddItemClass(EEntityTypeHealth, kest::string("item_healthvial"), FEntityRespawnable, 0);
        CItems::AddItemClass(EEntityTypeArmor, kest::string("item_battery"), FEntityRespawnable, 0);
        CItems::AddItemClass(EEntityTypeWeapon, kest::string("weapon_shotgun"), FEntityNone, 0);
        CItems::AddItemClass(EEntityTypeWeapon, kest::string("weapon_smg1"), FEntityNone, 0);
        CItems::AddItemClass(EEntityTypeAmmo, kest::string("item_ammo_smg1"), FEntityNone, 45);
        CItems::AddItemClass(EEntityTypeButton, kest::string("func_button"), FEntityUse, 0);
        CItems::AddItemClass(EEntityTypeDoor, kest::string("func_door"), FEntityNone, 0);
        CItems::AddItemClass(EEntityTypeObject, kest::string("prop_physics"), FEntityNone, 0);
        CItems::AddObjectFlags(kest::string("oildrum001_explosive"), FEntityExplosive);

        ASSERT_TRUE(m_pServer->Start());
        std::srand(7);

        // The map's waypoints, then the scan the plugin does when a level starts.
        CWaypoints::Clear();
        for (const float* v : aWaypoints)
            CWaypoints::Add(Vector(v[0], v[1], v[2]));
        CWaypoints::CreatePath(W_DoorWest, W_DoorEast);
        CWaypoints::CreatePath(W_DoorEast, W_DoorWest);
        CWaypoints::CreatePath(W_HealthKit, W_BehindKit);
        m_pServer->ClearConsoleText();
        CItems::MapUnloaded();
        CItems::MapLoaded();
    }

    void TearDown() override
    {
        StopServer();
        CItems::MapUnloaded();
        CItems::ClearItemClasses();
        TempGameServerTest::TearDown();
    }

    static kest::vector<CEntity>& Items(TEntityType iType) { return CItems::GetItems(iType); }
    static int EdictIndex(const CEntity& cItem) { return pEngineServer->IndexOfEdict(cItem.pEdict); }

    int ConsoleCount(const std::string& sText) const
    {
        const std::string& s = m_pServer->ConsoleText();
        int n = 0;
        for (size_t i = s.find(sText); i != std::string::npos; i = s.find(sText, i + 1))
            ++n;
        return n;
    }

    static sim::CEntityDef Def(const char* szClass, float x, float y, float z)
    {
        sim::CEntityDef d;
        d.m_sClassName = szClass;
        d.m_vOrigin = Vector(x, y, z);
        d.m_vMins = Vector(-8, -8, 0);
        d.m_vMaxs = Vector(8, 8, 8);
        return d;
    }
};

//------------------------------------------------------------------------------------------------------
TEST_F(ItemTest, ScanFilesEntitiesByTypeWithTheirWaypoints)
{
    ASSERT_TRUE(CItems::IsMapLoaded());
    struct CCase
    {
        TEntityType iType;
        int iIndex;
        const char* szClass;
        int iWaypoint;
    };
    const CCase aCases[] = {
        {EEntityTypeHealth, 0, "item_healthkit", W_HealthKit}, {EEntityTypeHealth, 1, "item_healthvial", -1},
        {EEntityTypeHealth, 2, "item_healthkit", W_SecondKit}, {EEntityTypeArmor, 0, "item_battery", -1},
        {EEntityTypeWeapon, 0, "weapon_shotgun", W_Shotgun},   {EEntityTypeWeapon, 1, "weapon_smg1", -1},
        {EEntityTypeAmmo, 0, "item_ammo_smg1", W_Ammo},        {EEntityTypeButton, 0, "func_button", W_Button},
        {EEntityTypeDoor, 0, "func_door", W_DoorWest},         {EEntityTypeDoor, 1, "func_door", W_LoneDoor},
        {EEntityTypeObject, 0, "prop_physics", -1},
    };
    const int aSizes[CItems::iItemTypes] = {3, 1, 2, 1, 1, 2, 1};
    for (int iType = 0; iType < CItems::iItemTypes; ++iType)
        EXPECT_EQ(aSizes[iType], Items(iType).size()) << "type " << iType;
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szClass) + " " + std::to_string(c.iIndex));
        ASSERT_LT(c.iIndex, Items(c.iType).size());
        const CEntity& e = Items(c.iType)[c.iIndex];
        ASSERT_NE(nullptr, e.pEdict);
        EXPECT_STREQ(c.szClass, e.pEdict->GetClassName());
        EXPECT_STREQ(c.szClass, e.pItemClass->sClassName.c_str());
        EXPECT_EQ(c.iWaypoint, e.iWaypoint);
        EXPECT_NE(nullptr, e.pItemClass->szEngineName);
    }

    // The class's flag word, with the argument in the high half; the carried weapon is a "box".
    EXPECT_EQ(FEntityRespawnable, Items(EEntityTypeHealth)[0].iFlags);
    EXPECT_EQ(45, Items(EEntityTypeAmmo)[0].GetArgument());
    EXPECT_EQ(FEntityNone, Items(EEntityTypeAmmo)[0].GetFlags());
    EXPECT_EQ(FEntityBox, Items(EEntityTypeWeapon)[1].iFlags);
    EXPECT_EQ(0, Items(EEntityTypeWeapon)[0].iFlags & FEntityBox);
    // An object takes the flags of the first model fragment its model holds.
    EXPECT_EQ(FEntityExplosive, Items(EEntityTypeObject)[0].iFlags);
    EXPECT_EQ(-1, Items(EEntityTypeObject)[0].iWaypoint);

    // Position as entered, second waypoint 0 for all but doors.
    EXPECT_EQ(Vector(0, 256, 0), Items(EEntityTypeHealth)[0].vOrigin);
    EXPECT_EQ(0, Items(EEntityTypeHealth)[0].iSecondWaypoint);

    // Entities of no configured class are kept for drawing only.
    bool bSprite = false;
    for (edict_t* pEdict : CItems::GetOthers())
        bSprite |= std::strcmp(pEdict->GetClassName(), "env_sprite") == 0;
    EXPECT_TRUE(bSprite);
}

TEST_F(ItemTest, PickupRadiusComesFromTheFirstItemOfItsClass)
{
    // Healthkit: corners (8, 8, 12) -> 272 -> radius 16.49; 26 + 40 + r, squared.
    float fKit = 66.0f + std::sqrt(272.0f);
    EXPECT_NEAR(fKit * fKit, Items(EEntityTypeHealth)[0].fPickupDistanceSqr, 0.01f);
    EXPECT_NEAR(fKit * fKit, Items(EEntityTypeHealth)[0].pItemClass->fPickupDistanceSqr, 0.01f);
    EXPECT_FLOAT_EQ(Items(EEntityTypeHealth)[0].fPickupDistanceSqr, Items(EEntityTypeHealth)[2].fPickupDistanceSqr);
    // Shotgun: (16, 4, 8) -> 336.
    float fShotgun = 66.0f + std::sqrt(336.0f);
    EXPECT_NEAR(fShotgun * fShotgun, Items(EEntityTypeWeapon)[0].fPickupDistanceSqr, 0.01f);
    // Objects: 26 + r, not kept in the class. Drum: (16, 16, 16) -> 768 -> 27.71.
    float fDrum = 26.0f + std::sqrt(768.0f);
    EXPECT_NEAR(fDrum * fDrum, Items(EEntityTypeObject)[0].fPickupDistanceSqr, 0.01f);
    EXPECT_FLOAT_EQ(0.0f, Items(EEntityTypeObject)[0].pItemClass->fPickupDistanceSqr);
}

TEST_F(ItemTest, ScanReportsItemsWithoutWaypointsOnce)
{
    EXPECT_TRUE(ConsoleHas("Warning: entity item_healthvial 2 doesn't have waypoint close.\n"));
    EXPECT_TRUE(ConsoleHas("\tNearest waypoint 1.\n"));
    EXPECT_TRUE(ConsoleHas("Warning: entity item_battery 1 doesn't have waypoint close.\n"));
    EXPECT_EQ(1, ConsoleCount("\tNearest waypoint"));
    EXPECT_TRUE(ConsoleHas("Door 1 doesn't have 2 waypoints near.\n"));
    EXPECT_EQ(1, ConsoleCount("waypoints near."));
    // The carried weapon gets no waypoint and no warning.
    EXPECT_FALSE(ConsoleHas("weapon_smg1 2 doesn't"));
    EXPECT_TRUE(ConsoleHas("New item: health 0 (item_healthkit), waypoint 0 (none).\n"));
    EXPECT_TRUE(ConsoleHas("New item: armor 0 (item_battery), waypoint -1 ().\n"));

    // Entities entered later are not reported.
    Server().ClearConsoleText();
    Server().SpawnEntity(Def("item_battery", 900, 900, 0));
    Server().RunTicks(1);
    EXPECT_EQ(2, Items(EEntityTypeArmor).size());
    EXPECT_FALSE(ConsoleHas("doesn't have waypoint close"));
}

TEST_F(ItemTest, ButtonWaypointAndDoorPathsAreMarked)
{
    const CWaypoint& cButton = CWaypoints::Get(W_Button);
    EXPECT_TRUE(cButton.iFlags & FWaypointButton);
    EXPECT_EQ(1, GetButton(cButton.iArgument));

    const CEntity& cDoor = Items(EEntityTypeDoor)[0];
    EXPECT_EQ(W_DoorWest, cDoor.iWaypoint);
    EXPECT_EQ(W_DoorEast, cDoor.iSecondWaypoint);
    for (int iFrom : {W_DoorWest, W_DoorEast})
    {
        const CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iFrom == W_DoorWest ? W_DoorEast : W_DoorWest);
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(FPathDoor, pPath->iFlags);
        EXPECT_EQ(1, pPath->iArgument);
    }
    EXPECT_EQ(-1, Items(EEntityTypeDoor)[1].iSecondWaypoint);
    // Other paths stay as they were.
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(W_HealthKit, W_BehindKit)->iFlags);
}

TEST_F(ItemTest, DoorIsOpenedWhenTheLineBetweenItsWaypointsMissesIt)
{
    EXPECT_FALSE(CItems::IsDoorOpened(0));
    // The game lifts an open door above the line between its waypoints.
    CBaseEntity* pDoor = Server().Edicts().Entity(EdictIndex(Items(EEntityTypeDoor)[0]));
    ASSERT_NE(nullptr, pDoor);
    pDoor->m_vOrigin.z += 124.0f;
    EXPECT_TRUE(CItems::IsDoorOpened(0));
    // Without two waypoints, or for a bad index, a door counts as closed.
    EXPECT_FALSE(CItems::IsDoorOpened(1));
    EXPECT_FALSE(CItems::IsDoorOpened(2));
    EXPECT_FALSE(CItems::IsDoorOpened(-1));
}

TEST_F(ItemTest, AllocatedEntityIsEnteredAtTheNextFrame)
{
    edict_t* pEdict = Server().SpawnEntity(Def("item_healthkit", -310, 300, 0));
    ASSERT_NE(nullptr, pEdict);
    EXPECT_EQ(3, Items(EEntityTypeHealth).size());
    Server().RunTicks(1);
    ASSERT_EQ(4, Items(EEntityTypeHealth).size());
    const CEntity& cItem = Items(EEntityTypeHealth)[3];
    EXPECT_EQ(pEdict, cItem.pEdict);
    EXPECT_EQ(W_SecondKit, cItem.iWaypoint);
    EXPECT_FLOAT_EQ(Items(EEntityTypeHealth)[0].pItemClass->fPickupDistanceSqr, cItem.fPickupDistanceSqr);
    Server().RunTicks(2);
    EXPECT_EQ(4, Items(EEntityTypeHealth).size());

    // Allocated and freed within one frame: never entered.
    edict_t* pGone = Server().SpawnEntity(Def("item_battery", 0, 0, 0));
    ASSERT_NE(nullptr, pGone);
    ASSERT_TRUE(Server().RemoveEntity(pEngineServer->IndexOfEdict(pGone)));
    Server().RunTicks(1);
    EXPECT_EQ(1, Items(EEntityTypeArmor).size());
}

TEST_F(ItemTest, ItemStateIsReadOnceAFrameAndLiveBetweenFrames)
{
    const CEntity& cItem = Items(EEntityTypeHealth)[0];
    const int iIndex = EdictIndex(cItem);
    EXPECT_EQ(0u, CItems::GetFrame());
    EXPECT_TRUE(cItem.IsOnMap());
    // Between frames every question goes to the engine.
    ASSERT_TRUE(Server().HideEntity(iIndex, true));
    EXPECT_FALSE(cItem.IsOnMap());
    ASSERT_TRUE(Server().HideEntity(iIndex, false));
    EXPECT_TRUE(cItem.IsOnMap());

    // Within a frame the first answer stands for every bot...
    CItems::Update();
    EXPECT_NE(0u, CItems::GetFrame());
    EXPECT_TRUE(cItem.IsOnMap());
    ASSERT_TRUE(Server().HideEntity(iIndex, true));
    EXPECT_TRUE(cItem.IsOnMap());
    CItems::FrameEnded();
    EXPECT_FALSE(cItem.IsOnMap());
    // The position likewise.
    CItems::Update();
    const Vector vWas = cItem.CurrentPosition();
    CBaseEntity* pEntity = Server().Edicts().Entity(iIndex);
    ASSERT_NE(nullptr, pEntity);
    pEntity->m_vOrigin = vWas + Vector(64, 0, 0);
    EXPECT_FLOAT_EQ(vWas.x, cItem.CurrentPosition().x);
    CItems::FrameEnded();
    EXPECT_FLOAT_EQ(vWas.x + 64, cItem.CurrentPosition().x);
    // ...and the next frame reads it anew; a frame of the plugin leaves no frame running behind it.
    CItems::Update();
    EXPECT_FALSE(cItem.IsOnMap());
    CItems::FrameEnded();
    ASSERT_TRUE(Server().HideEntity(iIndex, false));
    Server().RunTicks(1);
    EXPECT_EQ(0u, CItems::GetFrame());
    EXPECT_TRUE(cItem.IsOnMap());
}

TEST_F(ItemTest, FreedWeaponLeavesAReusedEntry)
{
    CEntity& cShotgun = Items(EEntityTypeWeapon)[0];
    int iIndex = EdictIndex(cShotgun);
    ASSERT_TRUE(Server().RemoveEntity(iIndex));
    EXPECT_EQ(nullptr, Items(EEntityTypeWeapon)[0].pEdict);
    EXPECT_TRUE(Items(EEntityTypeWeapon)[0].IsFreed());
    EXPECT_EQ(2, Items(EEntityTypeWeapon).size());

    // The next weapon the game creates takes the entry.
    edict_t* pEdict = Server().SpawnEntity(Def("weapon_smg1", 256, 10, 0));
    Server().RunTicks(1);
    ASSERT_EQ(2, Items(EEntityTypeWeapon).size());
    EXPECT_EQ(pEdict, Items(EEntityTypeWeapon)[0].pEdict);
    EXPECT_STREQ("weapon_smg1", Items(EEntityTypeWeapon)[0].pItemClass->sClassName.c_str());
    EXPECT_EQ(W_Shotgun, Items(EEntityTypeWeapon)[0].iWaypoint);
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// The game makes a picked-up map weapon anew at its place, hidden until it materialises: the new entity
// takes the freed entry and, once it shows, its waypoint, so that bots go for it again.
TEST_F(ItemTest, PickedUpWeaponComesBackAsANewEntityAndATargetAgain)
{
    const CEntity& cShotgun = Items(EEntityTypeWeapon)[0];
    ASSERT_EQ(W_Shotgun, cShotgun.iWaypoint);
    edict_t* pOld = cShotgun.pEdict;
    Vector vSpot = cShotgun.vOrigin;
    edict_t* pAlice = Server().ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_NE(nullptr, pAlice);
    Server().Teleport(*Server().Player(pAlice), vSpot);
    Server().RunTicks(1);
    ASSERT_TRUE(Server().Player(pAlice)->Owns("weapon_shotgun"));
    Server().Teleport(*Server().Player(pAlice), Vector(-600, 800, 0));
    Server().RunTicks(1);
    const CEntity& cNew = Items(EEntityTypeWeapon)[0];
    ASSERT_NE(nullptr, cNew.pEdict);
    EXPECT_NE(pOld, cNew.pEdict);
    EXPECT_FALSE(cNew.IsOnMap());
    EXPECT_EQ(-1, cNew.iWaypoint);
    kest::vector<CPickedItem> aNone;
    EXPECT_NE(0, CItems::GetNearestItem(EEntityTypeWeapon, vSpot, aNone, nullptr));
    // Materialised: on the map, at its waypoint, a target again.
    Server().RunSeconds(20.5f);
    EXPECT_TRUE(cNew.IsOnMap());
    EXPECT_FALSE(cNew.HasFlags(FEntityBox));
    EXPECT_EQ(W_Shotgun, cNew.iWaypoint);
    EXPECT_EQ(0, CItems::GetNearestItem(EEntityTypeWeapon, vSpot, aNone, nullptr));
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

TEST_F(ItemTest, FreedItemOfAnyTypeLeavesNoStaleEdict)
{
    // The healthkit's slot is the lowest free one after it goes, so the weapon spawned next gets the
    // very same edict: the health entry must not keep pointing at it.
    edict_t* pKit = Items(EEntityTypeHealth)[0].pEdict;
    ASSERT_TRUE(Server().RemoveEntity(pEngineServer->IndexOfEdict(pKit)));
    EXPECT_EQ(nullptr, Items(EEntityTypeHealth)[0].pEdict);
    EXPECT_FALSE(ConsoleHas("Assert failed"));

    edict_t* pWeapon = Server().SpawnEntity(Def("weapon_shotgun", 0, 256, 0));
    ASSERT_EQ(pKit, pWeapon);
    Server().RunTicks(1);
    EXPECT_EQ(nullptr, Items(EEntityTypeHealth)[0].pEdict);
    ASSERT_EQ(3, Items(EEntityTypeWeapon).size());
    EXPECT_EQ(pWeapon, Items(EEntityTypeWeapon)[2].pEdict);
    // The emptied entry is never a target: the other healthkit is.
    EXPECT_EQ(2, CItems::GetNearestItem(EEntityTypeHealth, Vector(0, 256, 0), kest::vector<CPickedItem>(),
                                        Items(EEntityTypeHealth)[0].pItemClass));

    // A freed healthkit's entry is reused by the next healthkit; objects and others let go as well.
    Server().SpawnEntity(Def("item_healthkit", 10, 256, 0));
    Server().RunTicks(1);
    EXPECT_EQ(3, Items(EEntityTypeHealth).size());
    EXPECT_NE(nullptr, Items(EEntityTypeHealth)[0].pEdict);

    edict_t* pDrum = Items(EEntityTypeObject)[0].pEdict;
    ASSERT_TRUE(Server().RemoveEntity(pEngineServer->IndexOfEdict(pDrum)));
    EXPECT_EQ(nullptr, Items(EEntityTypeObject)[0].pEdict);
    int iOthers = CItems::GetOthers().size();
    ASSERT_GT(iOthers, 0);
    ASSERT_TRUE(Server().RemoveEntity(pEngineServer->IndexOfEdict(CItems::GetOthers()[0])));
    EXPECT_EQ(iOthers - 1, CItems::GetOthers().size());
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

TEST_F(ItemTest, WaypointRemovalMovesAndRenumbersItemWaypoints)
{
    // The first healthkit's waypoint goes: it moves to the next nearest within 256 units.
    CWaypoints::Remove(W_HealthKit);
    EXPECT_EQ(W_BehindKit - 1, Items(EEntityTypeHealth)[0].iWaypoint);
    // Every other kept id names the same waypoint as before.
    EXPECT_EQ(W_SecondKit - 1, Items(EEntityTypeHealth)[2].iWaypoint);
    EXPECT_EQ(-1, Items(EEntityTypeHealth)[1].iWaypoint);
    EXPECT_EQ(W_Shotgun - 1, Items(EEntityTypeWeapon)[0].iWaypoint);
    EXPECT_EQ(W_DoorWest - 1, Items(EEntityTypeDoor)[0].iWaypoint);
    EXPECT_EQ(W_DoorEast - 1, Items(EEntityTypeDoor)[0].iSecondWaypoint);
    EXPECT_EQ(-1, Items(EEntityTypeDoor)[1].iSecondWaypoint);
    // Non-doors keep their second waypoint at 0.
    EXPECT_EQ(0, Items(EEntityTypeHealth)[2].iSecondWaypoint);
    EXPECT_FALSE(CItems::IsDoorOpened(0));
    const CWaypoint& w = CWaypoints::Get(Items(EEntityTypeWeapon)[0].iWaypoint);
    EXPECT_EQ(Vector(256, 40, 64), w.vOrigin);
}

TEST_F(ItemTest, DoorWaypointsFollowTheirRemoval)
{
    // The second waypoint goes: looked up again, and no other waypoint is near enough.
    CWaypoints::Remove(W_DoorEast);
    EXPECT_EQ(W_DoorWest, Items(EEntityTypeDoor)[0].iWaypoint);
    EXPECT_EQ(-1, Items(EEntityTypeDoor)[0].iSecondWaypoint);
    EXPECT_FALSE(CItems::IsDoorOpened(0));
    EXPECT_FALSE(ConsoleHas("Assert failed"));

    // A new waypoint on the far side and a reload of the items: the door has two waypoints again. Then
    // its first waypoint goes: the new first one is the nearest within 256 units that is not the second.
    int iEast = CWaypoints::Add(Vector(40, -500, 64));
    int iWest = CWaypoints::Add(Vector(-120, -500, 64)); // beyond 100 units: not taken at the scan
    CWaypoints::CreatePath(W_DoorWest, iEast);
    CItems::MapUnloaded();
    CItems::MapLoaded();
    ASSERT_EQ(W_DoorWest, Items(EEntityTypeDoor)[0].iWaypoint);
    ASSERT_EQ(iEast, Items(EEntityTypeDoor)[0].iSecondWaypoint);
    EXPECT_EQ(FPathDoor, CWaypoints::GetPath(W_DoorWest, iEast)->iFlags);
    CWaypoints::Remove(W_DoorWest);
    const CEntity& cDoor = Items(EEntityTypeDoor)[0];
    EXPECT_EQ(iWest - 1, cDoor.iWaypoint);
    EXPECT_EQ(iEast - 1, cDoor.iSecondWaypoint);
    EXPECT_EQ(Vector(40, -500, 64), CWaypoints::Get(cDoor.iSecondWaypoint).vOrigin);

    // The first one goes again and nothing replaces it: a door without a first waypoint has no second.
    CWaypoints::Remove(cDoor.iWaypoint);
    EXPECT_EQ(-1, cDoor.iWaypoint);
    EXPECT_EQ(-1, cDoor.iSecondWaypoint);
    EXPECT_FALSE(CItems::IsDoorOpened(0));
}

TEST_F(ItemTest, ReplacedGraphGivesItemsTheirWaypointsInIt)
{
    // The weapon's entry is emptied first: it must not keep an id of the old graph.
    ASSERT_TRUE(Server().RemoveEntity(EdictIndex(Items(EEntityTypeWeapon)[0])));

    // The same places in the opposite order, the door's paths without flags, and no button flag.
    CWaypoints::Clear();
    for (int i = W_Count - 1; i >= 0; --i)
        CWaypoints::Add(Vector(aWaypoints[i][0], aWaypoints[i][1], aWaypoints[i][2]));
    auto New = [](int iOld) { return W_Count - 1 - iOld; };
    CWaypoints::CreatePath(New(W_DoorWest), New(W_DoorEast));
    CWaypoints::CreatePath(New(W_DoorEast), New(W_DoorWest));
    CWaypoints::CreatePath(New(W_HealthKit), New(W_BehindKit));
    Server().ClearConsoleText();
    CItems::RecomputeWaypoints();

    struct CCase
    {
        TEntityType iType;
        int iIndex;
        int iWaypoint; // old id, -1 none
    };
    const CCase aCases[] = {
        {EEntityTypeHealth, 0, W_HealthKit}, {EEntityTypeHealth, 1, -1}, {EEntityTypeHealth, 2, W_SecondKit},
        {EEntityTypeArmor, 0, -1},           {EEntityTypeWeapon, 0, -1}, {EEntityTypeWeapon, 1, -1},
        {EEntityTypeAmmo, 0, W_Ammo},        {EEntityTypeButton, 0, W_Button}, {EEntityTypeDoor, 0, W_DoorWest},
        {EEntityTypeDoor, 1, W_LoneDoor},    {EEntityTypeObject, 0, -1},
    };
    for (const CCase& c : aCases)
        EXPECT_EQ(c.iWaypoint < 0 ? -1 : New(c.iWaypoint), Items(c.iType)[c.iIndex].iWaypoint)
            << "type " << c.iType << " index " << c.iIndex;
    // Second waypoints: 0 for non-doors, the door's far side, none for the lone door.
    EXPECT_EQ(0, Items(EEntityTypeHealth)[0].iSecondWaypoint);
    EXPECT_EQ(New(W_DoorEast), Items(EEntityTypeDoor)[0].iSecondWaypoint);
    EXPECT_EQ(-1, Items(EEntityTypeDoor)[1].iSecondWaypoint);
    // The carried weapon stays a "box" without waypoint.
    EXPECT_EQ(FEntityBox, Items(EEntityTypeWeapon)[1].iFlags);

    // Button waypoint and door paths are marked in the new graph.
    const CWaypoint& cButton = CWaypoints::Get(New(W_Button));
    EXPECT_TRUE(cButton.iFlags & FWaypointButton);
    EXPECT_EQ(1, GetButton(cButton.iArgument));
    for (int iFrom : {W_DoorWest, W_DoorEast})
    {
        const CWaypointPath* pPath = CWaypoints::GetPath(New(iFrom), New(iFrom == W_DoorWest ? W_DoorEast : W_DoorWest));
        ASSERT_NE(nullptr, pPath);
        EXPECT_EQ(FPathDoor, pPath->iFlags);
        EXPECT_EQ(1, pPath->iArgument);
    }
    EXPECT_EQ(FPathNone, CWaypoints::GetPath(New(W_HealthKit), New(W_BehindKit))->iFlags);
    EXPECT_FALSE(CItems::IsDoorOpened(0));
    EXPECT_EQ(2, CItems::GetNearestItem(EEntityTypeHealth, Vector(-250, 250, 0), kest::vector<CPickedItem>()));
    // Nothing is reported or entered again.
    EXPECT_EQ(3, Items(EEntityTypeHealth).size());
    EXPECT_FALSE(ConsoleHas("doesn't have"));
    EXPECT_FALSE(ConsoleHas("New item"));
    EXPECT_FALSE(ConsoleHas("Assert failed"));

    // An emptied graph leaves no item with a waypoint; nothing is a target and no door reads a stale id.
    CWaypoints::Clear();
    CItems::RecomputeWaypoints();
    for (int iType = 0; iType < CItems::iItemTypes; ++iType)
        for (const CEntity& e : Items(iType))
        {
            EXPECT_EQ(-1, e.iWaypoint) << "type " << iType;
            EXPECT_EQ(iType == EEntityTypeDoor ? -1 : 0, e.iSecondWaypoint) << "type " << iType;
        }
    EXPECT_EQ(-1, CItems::GetNearestItem(EEntityTypeHealth, Vector(0, 0, 0), kest::vector<CPickedItem>()));
    EXPECT_FALSE(CItems::IsDoorOpened(0));
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

TEST_F(ItemTest, NearestItemSkipsPickedItemsAndOtherClasses)
{
    kest::vector<CPickedItem> aPicked;
    const Vector vNearSecond(-250, 250, 0);
    EXPECT_EQ(2, CItems::GetNearestItem(EEntityTypeHealth, vNearSecond, aPicked));
    aPicked.push_back(CPickedItem(EEntityTypeHealth, 2, 100.0f));
    EXPECT_EQ(0, CItems::GetNearestItem(EEntityTypeHealth, vNearSecond, aPicked));
    // Same index of another type is a different item.
    aPicked.clear();
    aPicked.push_back(CPickedItem(EEntityTypeArmor, 2));
    EXPECT_EQ(2, CItems::GetNearestItem(EEntityTypeHealth, vNearSecond, aPicked));
    // The vial has no waypoint: never a target.
    const CEntityClass* pVial = Items(EEntityTypeHealth)[1].pItemClass;
    EXPECT_EQ(-1, CItems::GetNearestItem(EEntityTypeHealth, Vector(-600, 600, 0), aPicked, pVial));
    // The carried weapon neither.
    EXPECT_EQ(0, CItems::GetNearestItem(EEntityTypeWeapon, Vector(700, 700, 0), aPicked));
    EXPECT_EQ(-1, CItems::GetNearestItem(EEntityTypeArmor, Vector(0, 0, 0), aPicked));
    EXPECT_EQ(-1, CItems::GetNearestItem(EEntityTypeOther, Vector(0, 0, 0), aPicked));
}

TEST_F(ItemTest, RandomItemClassDrawsEveryClassOfTheType)
{
    std::set<const CEntityClass*> aSeen;
    for (int i = 0; i < 50; ++i)
    {
        const CEntityClass* pClass = CItems::GetRandomItemClass(EEntityTypeHealth);
        ASSERT_NE(nullptr, pClass);
        aSeen.insert(pClass);
    }
    EXPECT_EQ(2u, aSeen.size());
    EXPECT_EQ(CItems::GetItemClassAt(EEntityTypeDoor, 0), CItems::GetRandomItemClass(EEntityTypeDoor));

    CItems::ClearItemClasses();
    Server().ClearConsoleText();
    EXPECT_EQ(nullptr, CItems::GetRandomItemClass(EEntityTypeHealth));
    EXPECT_TRUE(ConsoleHas("Assert failed: (!m_aItemClasses[iEntityType].empty())"));
}

TEST_F(ItemTest, LowerTypeWinsForAClassNameConfiguredTwice)
{
    CItems::AddItemClass(EEntityTypeObject, kest::string("item_battery"), FEntityHeavy, 0);
    CItems::MapUnloaded();
    CItems::MapLoaded();
    EXPECT_EQ(1, Items(EEntityTypeArmor).size());
    EXPECT_EQ(1, Items(EEntityTypeObject).size());
    CEntityClass* pClass = nullptr;
    EXPECT_EQ(EEntityTypeArmor, CItems::GetItemClass("item_battery", pClass));
    EXPECT_EQ(CItems::GetItemClassAt(EEntityTypeArmor, 0), pClass);
    EXPECT_EQ(EEntityTypeOther, CItems::GetItemClass("weapon_rpg", pClass));
    EXPECT_EQ(nullptr, pClass);
}

TEST_F(ItemTest, UnloadForgetsEntitiesAndEngineNames)
{
    CItems::MapUnloaded();
    EXPECT_FALSE(CItems::IsMapLoaded());
    for (int iType = 0; iType < CItems::iItemTypes; ++iType)
        EXPECT_TRUE(Items(iType).empty());
    EXPECT_TRUE(CItems::GetOthers().empty());
    EXPECT_EQ(nullptr, CItems::GetItemClassAt(EEntityTypeHealth, 0)->szEngineName);
    // Nothing is followed while no map is loaded.
    Server().SpawnEntity(Def("item_battery", 0, 0, 0));
    Server().RunTicks(1);
    EXPECT_TRUE(Items(EEntityTypeArmor).empty());
}

//------------------------------------------------------------------------------------------------------
// Drawing.
//------------------------------------------------------------------------------------------------------
class ItemDrawTest : public ItemTest
{
protected:
    std::vector<sim::CDrawing> Draw(int iTypeFlags, TItemDrawFlags iDrawFlags)
    {
        m_pClient->iItemTypeFlags = iTypeFlags;
        m_pClient->iItemDrawFlags = iDrawFlags;
        Server().Drawing().Clear();
        CItems::Draw(m_pClient.get());
        return Server().Drawing().All();
    }
    static std::vector<std::string> Texts(const std::vector<sim::CDrawing>& aAll)
    {
        std::vector<std::string> a;
        for (const sim::CDrawing& d : aAll)
            if (d.m_eKind == sim::CDrawing::EKindText)
                a.push_back(d.m_sText);
        return a;
    }
    static int Count(const std::vector<sim::CDrawing>& aAll, sim::CDrawing::EKind eKind)
    {
        int n = 0;
        for (const sim::CDrawing& d : aAll)
            n += d.m_eKind == eKind;
        return n;
    }
    void Connect()
    {
        edict_t* pEdict = Server().ConnectHuman("Alice", "STEAM_0:0:1");
        ASSERT_NE(nullptr, pEdict);
        m_pClient.reset(new CClient(pEdict, pEngineServer->IndexOfEdict(pEdict) - 1));
        // A second later than any drawing of an earlier test.
        Server().RunSeconds(1.1f);
    }
    std::unique_ptr<CClient> m_pClient;
};

TEST_F(ItemDrawTest, NamesBoxesAndWaypointLinesOfVisibleItems)
{
    Connect();
    std::vector<sim::CDrawing> aAll = Draw(1 << EEntityTypeHealth, FItemDrawAll);
    std::vector<std::string> aTexts = Texts(aAll);
    std::vector<std::string> aExpected = {"health 1", "item_healthkit", "health 2", "item_healthvial",
                                          "health 3", "item_healthkit"};
    EXPECT_EQ(aExpected, aTexts);
    EXPECT_EQ(3, Count(aAll, sim::CDrawing::EKindBox));
    // Lines only for the two healthkits that have waypoints, yellow, for one second.
    ASSERT_EQ(2, Count(aAll, sim::CDrawing::EKindLine));
    for (const sim::CDrawing& d : aAll)
    {
        EXPECT_FLOAT_EQ(1.0f, d.m_fDuration);
        if (d.m_eKind == sim::CDrawing::EKindLine)
        {
            EXPECT_EQ(255, d.m_iR);
            EXPECT_EQ(255, d.m_iG);
            EXPECT_EQ(0, d.m_iB);
        }
        if (d.m_eKind == sim::CDrawing::EKindBox)
        {
            EXPECT_EQ(255, d.m_iR);
            EXPECT_EQ(255, d.m_iB);
        }
    }
    EXPECT_EQ(Vector(0, 300, 64), aAll[3].m_vStart);
    EXPECT_EQ(Vector(0, 256, 0), aAll[3].m_vEnd);

    // Once a second only.
    EXPECT_TRUE(Draw(1 << EEntityTypeHealth, FItemDrawAll).empty());
    Server().RunSeconds(1.1f);
    EXPECT_FALSE(Draw(1 << EEntityTypeHealth, FItemDrawName).empty());
    // Nothing asked for: nothing drawn.
    Server().RunSeconds(1.1f);
    EXPECT_TRUE(Draw(0, FItemDrawAll).empty());
    EXPECT_TRUE(Draw(1 << EEntityTypeHealth, FItemDrawNone).empty());
}

TEST_F(ItemDrawTest, DoorsObjectsAndOthersShowTheirState)
{
    Connect();
    std::vector<std::string> aTexts =
        Texts(Draw((1 << EEntityTypeDoor) | (1 << EEntityTypeObject) | (1 << EEntityTypeWeapon), FItemDrawName));
    std::vector<std::string> aExpected = {"weapon 1",     "weapon_shotgun", "door 1",    "func_door", "closed",
                                          "door 2",       "func_door",      "closed",    "object 1",  "prop_physics",
                                          "alive",        "breakable",      "explosive", "models/props_c17/oildrum001_explosive.mdl"};
    // The carried weapon is not drawn.
    EXPECT_EQ(aExpected, aTexts);

    Server().RunSeconds(1.1f);
    aTexts = Texts(Draw(1 << EEntityTypeOther, FItemDrawName));
    bool bSprite = false;
    for (size_t i = 0; i + 2 < aTexts.size(); ++i)
        if (aTexts[i + 1] == "env_sprite")
        {
            bSprite = true;
            EXPECT_EQ("other", aTexts[i].substr(0, 5));
            EXPECT_EQ("sprites/glow01.vmt", aTexts[i + 2]);
        }
    EXPECT_TRUE(bSprite);
}

TEST_F(ItemDrawTest, EveryClientGetsItsOwnDrawing)
{
    Connect();
    edict_t* pBob = Server().ConnectHuman("Bob", "STEAM_0:0:2");
    ASSERT_NE(nullptr, pBob);
    CClient cBob(pBob, pEngineServer->IndexOfEdict(pBob) - 1);
    cBob.iItemTypeFlags = 1 << EEntityTypeArmor;
    cBob.iItemDrawFlags = FItemDrawName;
    Server().RunSeconds(1.1f);

    EXPECT_FALSE(Draw(1 << EEntityTypeHealth, FItemDrawName).empty());
    Server().Drawing().Clear();
    CItems::Draw(&cBob);
    EXPECT_EQ(std::vector<std::string>({"armor 1", "item_battery"}), Texts(Server().Drawing().All()));
}
} // namespace
