/*
 * Tests the static mod layer on a simulated server: the event handlers it registers, the way an
 * event reaches one of them, what a map is found to offer, and the choice of bot names. Every test
 * first calls Start, which loads the plugin from a small configuration, and then works on CMod
 * directly or through the server's events. Events are created, fired and then delivered, and the
 * counters are read after that last step. With the default configuration the tests count on
 * exactly six handlers after Start.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "event.h"
#include "item.h"
#include "players_fixture.h"
#include "source_engine.h"

namespace
{
// The order matters: the first test compares these names by index with CMod::m_aEvents.
const char* const aHandledEvents[] = {"player_activate", "player_team",  "player_spawn",
                                      "player_hurt",     "player_death", "player_say"};

// Counts the events it is given.
class CCountingEvent : public CEvent
{
public:
    CCountingEvent(const char* szName, int* pCount) : CEvent(szName), m_pCount(pCount) {}
    void Execute(IEventInterface*) override { ++*m_pCount; }

private:
    // Points to a local variable of the test, so the handler must not be executed once that test
    // has returned.
    int* m_pCount;
};

class ModTest : public PluginServerTest
{
protected:
    // A closed room without any map entity.
    std::string EmptyMap()
    {
        std::string sPath = m_sFolder + "/empty_room.json";
        std::ofstream f(sPath);
        f << R"({"name": "empty_room",
  "solids": [{"mins": [-512, -512, -16], "maxs": [512, 512, 0]}],
  "spawns": [{"origin": [0, 0, 0], "angles": [0, 0, 0]}],
  "entities": []})";
        // The stream is closed by its destructor on return, so the whole text is written before
        // the caller loads the map.
        return sPath;
    }

    IGameEventListener2* Listener() { return static_cast<IGameEventListener2*>(CTarvexPlugin::instance); }
};

TEST_F(ModTest, HalfLife2DeathmatchRegistersTheSixHandlersInOrder)
{
    Start(ConfigWithNames("Alpha"));
    // Must stop the test on failure, because the loop below reads six elements by index.
    ASSERT_EQ(6, CMod::m_aEvents.size());
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(aHandledEvents[i], CMod::m_aEvents[i]->GetName().c_str());
        EXPECT_TRUE(Server().Events().FindListener(Listener(), aHandledEvents[i])) << aHandledEvents[i];
    }
    // Loading again leaves the same six, each listened to once.
    EXPECT_TRUE(CMod::Load(EModId_HL2DM));
    EXPECT_EQ(6, CMod::m_aEvents.size());
}

TEST_F(ModTest, OtherModsAreUnknownAndListenToNothing)
{
    // "css" becomes the bot key of the mod section. The mod id is still set from it, although no
    // handler is registered.
    Start(ConfigWithNames("Alpha", "css"));
    EXPECT_TRUE(ConsoleHas("Error: unknown mod."));
    EXPECT_EQ(EModId_CSS, CMod::m_iModId);
    EXPECT_EQ(0, CMod::m_aEvents.size());
    for (const char* szEvent : aHandledEvents)
        EXPECT_FALSE(Server().Events().FindListener(Listener(), szEvent)) << szEvent;
    EXPECT_FALSE(CMod::Load(EModId_Invalid));
}

TEST_F(ModTest, HandlerOfAnEventTheEngineDoesNotKnowIsDropped)
{
    Start(ConfigWithNames("Alpha"));
    int iCount = 0;
    // A refused handler must not stay in the list: the count remains 6 here and rises to 7 only
    // with an event the engine knows.
    EXPECT_FALSE(CMod::AddEvent(new CCountingEvent("no_such_event", &iCount)));
    EXPECT_EQ(6, CMod::m_aEvents.size());
    EXPECT_TRUE(CMod::AddEvent(new CCountingEvent("item_pickup", &iCount)));
    EXPECT_EQ(7, CMod::m_aEvents.size());
}

TEST_F(ModTest, EventGoesToTheFirstHandlerOfItsName)
{
    Start(ConfigWithNames("Alpha"));
    int iFirst = 0, iSecond = 0;
    // A second handler of the same name is accepted too, so the order of adding decides which one
    // runs.
    ASSERT_TRUE(CMod::AddEvent(new CCountingEvent("item_pickup", &iFirst)));
    ASSERT_TRUE(CMod::AddEvent(new CCountingEvent("item_pickup", &iSecond)));

    IGameEvent* pEvent = Server().Events().CreateEvent("item_pickup", true);
    ASSERT_NE(nullptr, pEvent);
    Server().Events().FireEvent(pEvent);
    Server().Events().Deliver();
    EXPECT_EQ(1, iFirst);
    EXPECT_EQ(0, iSecond);

    // An event nobody handles, and a kind of event the mod does not read, are ignored.
    pEvent = Server().Events().CreateEvent("player_footstep", true);
    Server().Events().FireEvent(pEvent);
    Server().Events().Deliver();
    pEvent = Server().Events().CreateEvent("item_pickup", true);
    // The name has a handler, so only the kind 2 can keep iFirst at 1. This event is never fired,
    // which is why the test frees it itself.
    CMod::ExecuteEvent(pEvent, 2);
    CMod::ExecuteEvent(nullptr, 1);
    Server().Events().FreeEvent(pEvent);
    EXPECT_EQ(1, iFirst);
}

// One row of the table: the waypoints to place and, indexed by entity type, what CMod::bMapHas
// must then hold.
struct CMapCase
{
    const char* szName;
    std::vector<TWaypointFlags> aWaypoints;
    bool aHas[6]; // health, armor, weapon, ammo, button, door
};

TEST_F(ModTest, MapOfferFollowsTheWaypointFlagsWithoutItems)
{
    Start(ConfigWithNames("Alpha"), true, 8, EmptyMap());
    const CMapCase aCases[] = {
        {"no waypoints", {}, {false, false, false, false, false, false}},
        {"one plain waypoint", {FWaypointNone}, {true, true, true, true, true, true}},
        {"only health", {FWaypointHealth, FWaypointHealth}, {true, false, false, false, false, false}},
        {"machines", {FWaypointHealthMachine, FWaypointArmorMachine}, {true, true, false, false, false, false}},
        {"weapon and ammo", {FWaypointWeapon | FWaypointAmmo}, {false, false, true, true, false, false}},
        {"health then plain", {FWaypointHealth, FWaypointStop, FWaypointNone}, {true, true, true, true, true, true}},
        {"no matching flag", {FWaypointCamper, FWaypointButton}, {false, false, false, false, false, false}},
    };
    for (const CMapCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Waypoints of the previous row would otherwise count for this one. MapLoaded must also
        // reset old results: "only health" expects false where the row before it left true.
        CWaypoints::Clear();
        float x = 0;
        for (TWaypointFlags iFlags : c.aWaypoints)
            CWaypoints::Add(Vector(x += 50, 0, 64), iFlags);
        // In "health then plain" the waypoints stand at x 50, 100 and 150. The last one has no
        // flag and turns on all six types, whatever the two before it say.
        CMod::MapLoaded();
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(c.aHas[t], CMod::bMapHas[t]) << "entity type " << t;
    }
}

TEST_F(ModTest, MapOfferFollowsTheItemsOnTheMap)
{
    Start(ConfigWithNames("Alpha"));
    // The items of the loaded map go first, then their classes. Only then are the test's own
    // classes added and the map searched again, so that nothing from the configuration takes part.
    CItems::MapUnloaded();
    CItems::ClearItemClasses();
    CItems::AddItemClass(EEntityTypeHealth, kest::string("item_healthkit"), FEntityRespawnable, 0);
    CItems::AddItemClass(EEntityTypeWeapon, kest::string("weapon_shotgun"), FEntityRespawnable, 0);
    // A class the map has no entity of offers nothing.
    CItems::AddItemClass(EEntityTypeDoor, kest::string("func_door"), FEntityUse, 0);
    CItems::MapLoaded();
    // Without waypoints their flags add nothing, so the result below comes from the items alone.
    ASSERT_EQ(0, CWaypoints::Size());

    CMod::MapLoaded();
    const bool aHas[6] = {true, false, true, false, false, false};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(aHas[t], CMod::bMapHas[t]) << "entity type " << t;

    CItems::MapUnloaded();
    CItems::ClearItemClasses();
}

TEST_F(ModTest, BotNameIsTakenOnlyByABotOfTheSameIntelligence)
{
    Start(ConfigWithNames("Al"));
    CBot* pBot = CPlayers::AddBot(EBotIntelligenceFool);
    ASSERT_NE(nullptr, pBot);
    ASSERT_STREQ("Al (fool)", pBot->GetName());

    // "Al" is taken by "Al (fool)"; "Alpha" is free, "Al (fool)" does not begin with it.
    CMod::aBotNames.push_back(kest::string("Alpha"));
    // The name is drawn at random, so one draw could be right by chance; four make a wrong
    // candidate likely to show.
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ("Alpha", CMod::GetRandomBotName(EBotIntelligenceFool).c_str());
    // For a pro nothing is taken: either name may come.
    std::string sPro = CMod::GetRandomBotName(EBotIntelligencePro).c_str();
    EXPECT_TRUE(sPro == "Al" || sPro == "Alpha") << sPro;

    // An empty list must give an empty name rather than a draw from nothing.
    CMod::aBotNames.clear();
    EXPECT_TRUE(CMod::GetRandomBotName(EBotIntelligenceFool).empty());
}
} // namespace
