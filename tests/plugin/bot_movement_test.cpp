// Route following on the simulated server: walking a route, jump and crouch paths, getting stuck and
// recovering, the path-test command and pausing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "bot_fixture.h"
#include "map_volumes.h"
#include "quake_map_writer.h"
#include "test_support.h"
#include "waypoint_navigator.h"

namespace
{
float Distance2D(const Vector& a, const Vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace

TEST(BotTouchTest, ArrivalRadiusAndHeight)
{
    struct
    {
        Vector vEye, vPoint;
        bool bLadder, bTouching;
    } aCases[] = {
        {Vector(0, 0, 64), Vector(9, 0, 64), false, true},     // 81: at the radius
        {Vector(0, 0, 64), Vector(9, 0.5f, 64), false, false}, // just outside
        {Vector(0, 0, 64), Vector(0, 0, 119), false, true},    // 55 up
        {Vector(0, 0, 64), Vector(0, 0, 120), false, false},   // the jump height is not within
        {Vector(0, 0, 64), Vector(0, 0, 8), false, false},     // 56 down
        {Vector(0, 0, 64), Vector(3, 3, 65.9f), true, true},   // on a ladder: under 2 units
        {Vector(0, 0, 64), Vector(0, 0, 66), true, false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.bTouching, CBot::IsTouching(c.vEye, c.vPoint, c.bLadder))
            << c.vPoint.x << " " << c.vPoint.y << " " << c.vPoint.z << " ladder " << c.bLadder;
}

class BotMovementTest : public BotServerTest
{
protected:
    // A closed 2048-unit room 256 high with the given extra solids (JSON objects, each with a leading
    // comma) and one spawn point; returns the map file's path.
    std::string WriteRoom(const std::string& sName, const std::string& sSolids, const std::string& sSpawn)
    {
        std::string sMap = m_sFolder + "/" + sName + ".json";
        std::ofstream f(sMap, std::ios::binary);
        f << R"({"name": ")" << sName << R"(", "solids": [
            {"mins": [-1024, -1024, -16], "maxs": [1024, 1024, 0]},
            {"mins": [-1040, -1024, 0], "maxs": [-1024, 1024, 256]},
            {"mins": [1024, -1024, 0], "maxs": [1040, 1024, 256]},
            {"mins": [-1024, -1040, 0], "maxs": [1024, -1024, 256]},
            {"mins": [-1024, 1024, 0], "maxs": [1024, 1040, 256]},
            {"mins": [-1024, -1024, 256], "maxs": [1024, 1024, 272]})"
          << sSolids << R"(],
          "spawns": [{"origin": [)" << sSpawn << R"(], "angles": [0, 0, 0]}]})";
        return sMap;
    }
};

TEST_F(BotMovementTest, WalksRouteOnFlatRoomToDestination)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-400, -400, 0);
    int w1 = AddWaypoint(-200, -400, 0);
    int w2 = AddWaypoint(0, -400, 0);
    int w3 = AddWaypoint(0, -200, 0);
    int w4 = AddWaypoint(200, -200, 0);
    Connect(w0, w1);
    Connect(w1, w2);
    Connect(w2, w3);
    Connect(w3, w4);
    // A shortcut that does not exist in one direction must not be taken.
    ASSERT_TRUE(CWaypoints::CreatePath(w4, w0));

    CBot* pBot = TestBot(w0, w4);
    ASSERT_NE(nullptr, pBot);
    std::vector<Vector> aTrail;
    int iTicks = RunWhileThere(pBot, 67 * 15, &aTrail);
    ASSERT_FALSE(aTrail.empty());
    // Kicked when it arrived; the sim moved it to the destination (feet below the waypoint).
    EXPECT_LT(iTicks, 67 * 15);
    EXPECT_LT(Distance2D(aTrail.back(), Vector(200, -200, 0)), 12.0f);
    EXPECT_TRUE(ConsoleHas("reached destination waypoint 4."));
    // It passed the corner at w2 on its way (the route, not a straight line from w0 to w4).
    float fNearestToCorner = 1e9f;
    for (const Vector& v : aTrail)
        fNearestToCorner = std::min(fNearestToCorner, Distance2D(v, Vector(0, -400, 0)));
    EXPECT_LT(fNearestToCorner, 12.0f);
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

TEST_F(BotMovementTest, JumpsLedgeAndCrouchesThroughVent)
{
    StartMap(TestMap("bot_course"));
    int w0 = AddWaypoint(-200, 0, 0);
    int w1 = AddWaypoint(240, 0, 0);
    int w2 = AddWaypoint(360, 0, 40);
    int w3 = AddWaypoint(560, 0, 40);
    // Inside the vent the waypoint is at a crouched player's eye, under the vent's ceiling.
    int w4 = CWaypoints::Add(Vector(800, 0, 40 + 34));
    int w5 = AddWaypoint(1000, 0, 40);
    Connect(w0, w1);
    Connect(w1, w2, FPathCrouch | FPathJump);
    Connect(w2, w3);
    Connect(w3, w4, FPathCrouch);
    Connect(w4, w5, FPathCrouch);

    CBot* pBot = TestBot(w0, w5);
    ASSERT_NE(nullptr, pBot);
    edict_t* pEdict = pBot->GetEdict();
    std::vector<Vector> aTrail;
    bool bJumped = false, bDuckedInVent = false;
    int iSlot = pBot->GetIndex();
    for (int i = 0; i < 67 * 30 && InRegistry(pBot, iSlot); ++i)
    {
        Server().RunTicks(1);
        if (!InRegistry(pBot, iSlot))
            break;
        sim::CPlayer* p = Server().Player(pEdict);
        aTrail.push_back(p->m_vOrigin);
        if (pBot->GetCommand().buttons & CBot::FButtonJump)
            bJumped = true;
        if (p->m_vOrigin.x > 720 && p->m_vOrigin.x < 880)
            bDuckedInVent = bDuckedInVent || ((pBot->GetCommand().buttons & CBot::FButtonDuck) && p->m_bDucked);
    }
    ASSERT_FALSE(aTrail.empty());
    EXPECT_TRUE(bJumped);
    EXPECT_TRUE(bDuckedInVent);
    EXPECT_LT(Distance2D(aTrail.back(), Vector(1000, 0, 0)), 12.0f);
    EXPECT_NEAR(40.0f, aTrail.back().z, 1.0f);
    EXPECT_TRUE(ConsoleHas("reached destination waypoint 5."));
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// The vent is 40 units wide, the player 32: a bot that comes to the waypoint at its mouth at a slant
// touches it a few units off the vent's line, with speed across the way, and must turn in along the crouch
// path's line instead of pressing on the wall beside the mouth.
TEST_F(BotMovementTest, EntersTheVentStraightAfterComingToItsMouthAtASlant)
{
    StartMap(TestMap("bot_course"));
    for (float fSide : {190.0f, -190.0f})
    {
        SCOPED_TRACE(fSide);
        CWaypoints::Clear();
        int w0 = AddWaypoint(520, fSide, 40);
        int w1 = AddWaypoint(672, 0, 40);
        int w2 = AddWaypoint(928, 0, 40);
        Connect(w0, w1);
        Connect(w1, w2, FPathCrouch);
        CBot* pBot = TestBot(w0, w2);
        ASSERT_NE(nullptr, pBot);
        std::vector<Vector> aTrail;
        int iTicks = RunWhileThere(pBot, 67 * 10, &aTrail);
        ASSERT_FALSE(aTrail.empty());
        EXPECT_LT(iTicks, 67 * 10);
        EXPECT_LT(Distance2D(aTrail.back(), Vector(928, 0, 40)), 12.0f);
        EXPECT_FALSE(ConsoleHas("stucked")) << Server().ConsoleText();
        Server().ClearConsoleText();
    }
}

TEST_F(BotMovementTest, DetectsStuckAgainstPillarAndRecovers)
{
    StartMap(TestMap("bot_course"));
    int w0 = AddWaypoint(-150, 600, 0);
    int w1 = AddWaypoint(150, 600, 0);
    Connect(w0, w1);

    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    std::vector<Vector> aTrail;
    RunWhileThere(pBot, 67 * 20, &aTrail);
    ASSERT_FALSE(aTrail.empty());
    EXPECT_TRUE(ConsoleHas("-> stucked, but not lost, try to move "));
    EXPECT_LT(Distance2D(aTrail.back(), Vector(150, 600, 0)), 12.0f);
    EXPECT_TRUE(ConsoleHas("reached destination waypoint 1."));
}

TEST_F(BotMovementTest, BotTestCommandWalksFromOneWaypointToAnother)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(-100, 0, 0);
    int w2 = AddWaypoint(100, 0, 0);
    Connect(w0, w1);
    Connect(w1, w2);
    edict_t* pAdmin = Server().ConnectHuman("Admin", "STEAM_0:0:1", 3);
    ASSERT_NE(nullptr, pAdmin);
    Server().ClientCommand(pAdmin, "tarvex bot test 0 2");
    EXPECT_NE(std::string::npos, Server().ClientOutput(pAdmin).find("Testing path from 0 to 2."));
    CBot* pBot = nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot())
            pBot = static_cast<CBot*>(CPlayers::Get(i).get());
    ASSERT_NE(nullptr, pBot);
    EXPECT_TRUE(pBot->m_bTest);
    EXPECT_EQ(w2, pBot->m_iDestinationWaypoint);
    std::vector<Vector> aTrail;
    int iTicks = RunWhileThere(pBot, 67 * 10, &aTrail);
    EXPECT_LT(iTicks, 67 * 10);
    ASSERT_FALSE(aTrail.empty());
    EXPECT_LT(Distance2D(aTrail.front(), Vector(-300, 0, 0)), 1.0f);
    EXPECT_LT(Distance2D(aTrail.back(), Vector(100, 0, 0)), 12.0f);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

TEST_F(BotMovementTest, TestBotWithoutRouteIsKicked)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(-100, 0, 0);
    AddWaypoint(100, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, 2);
    ASSERT_NE(nullptr, pBot);
    int iTicks = RunWhileThere(pBot, 67 * 5);
    EXPECT_LT(iTicks, 67 * 5);
    EXPECT_TRUE(ConsoleHas("-> can't reach waypoint 2."));
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

// A path that runs through a wall (a closed door, a changed map): the bot steps aside and goes back to its
// waypoint a few times, then gives the route up instead of trying for ever; a path test then fails.
TEST_F(BotMovementTest, PathBlockedForGoodIsGivenUpAfterRepeatedRecovery)
{
    std::string sMap =
        WriteRoom("walled_room", R"(, {"mins": [-8, -1024, 0], "maxs": [8, 1024, 256]})", "-512, -512, 0");
    StartMap(sMap);
    int w0 = AddWaypoint(-150, 0, 0);
    int w1 = AddWaypoint(150, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    int iTicks = RunWhileThere(pBot, 67 * 90);
    EXPECT_LT(iTicks, 67 * 90);
    EXPECT_TRUE(ConsoleHas("-> stucked, but not lost, go to previous waypoint 0 and touch it."));
    EXPECT_TRUE(ConsoleHas("-> stucked again on the way from waypoint 0 to 1, route failed."));
    EXPECT_TRUE(ConsoleHas("-> path test failed, leaving."));
    EXPECT_EQ(0, CPlayers::GetBotsCount());
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// A player stands still in a corridor in the bot's way and the bot's right is a wall: stepping aside for him
// gets it nowhere, and the bot must notice that it makes no progress instead of stepping for ever.
TEST_F(BotMovementTest, PlayerStandingInACorridorDoesNotHoldTheBotForEver)
{
    std::string sMap = WriteRoom("corridor",
                                 R"(, {"mins": [-400, -80, 0], "maxs": [400, -36, 256]},
            {"mins": [-400, 36, 0], "maxs": [400, 80, 256]})",
                                 "-800, -800, 0");
    StartMap(sMap);
    int w0 = AddWaypoint(-200, 0, 0);
    int w1 = AddWaypoint(200, 0, 0);
    Connect(w0, w1);
    // A team mate of the bot's, so that only the way matters.
    edict_t* pBob = Server().ConnectHuman("Bob", "STEAM_0:0:5", 2);
    ASSERT_NE(nullptr, pBob);
    Server().Teleport(*Server().Player(pBob), Vector(0, 0, 0));
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(2);
    Server().Player(pBot->GetEdict())->m_iTeam = 2;
    int iTicks = RunWhileThere(pBot, 67 * 60);
    // Bob never moves: the route cannot be walked, and the test ends with a failure instead of a bot
    // stepping against the wall.
    EXPECT_LT(iTicks, 67 * 60);
    EXPECT_TRUE(ConsoleHas("-> stucked, but not lost, ")) << Server().ConsoleText();
    EXPECT_TRUE(ConsoleHas("-> path test failed, leaving."));
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// Stuck twice in a row before the waypoint it stands at: the first recovery sends the bot back to touch that
// waypoint, the second would send it one further back along the route, against a one-way path. The route
// is given up instead of being walked against a path that does not exist.
TEST_F(BotMovementTest, GoingBackAgainstAOneWayPathGivesTheRouteUp)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(-100, 0, 0);
    int w2 = AddWaypoint(100, 0, 0);
    ASSERT_TRUE(CWaypoints::CreatePath(w0, w1));
    ASSERT_TRUE(CWaypoints::CreatePath(w1, w2));
    CBot* pBot = TestBot(w0, w2);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    pBot->m_bPaused = true;

    // On the way from w1 to w2, a little off w1.
    Server().Teleport(*Server().Player(pBot->GetEdict()), Vector(-100, 40, 0));
    pBot->m_vHead = Vector(-100, 40, CMod::iPlayerEye);
    CWaypointNavigator& cNavigator = pBot->m_pNavigator;
    cNavigator.Stop();
    ASSERT_TRUE(cNavigator.SearchSetup(w0, w2, &pBot->m_aAvoidAreas, 0));
    ASSERT_TRUE(cNavigator.SearchStep());
    ASSERT_TRUE(cNavigator.PathFound());
    for (int i = 0; i < 3; ++i)
        cNavigator.GetNextWaypoints(pBot->m_iNextWaypoint, pBot->m_iAfterNextWaypoint);
    ASSERT_EQ(w2, pBot->m_iNextWaypoint);
    pBot->m_iCurrentWaypoint = w1;
    pBot->m_bNeedMove = pBot->m_bUseNavigatorToMove = true;
    pBot->m_bPathFailure = false;
    Server().ClearConsoleText();

    // The side step was tried: back to w1.
    pBot->m_bSideStepTried = true;
    EXPECT_TRUE(pBot->ResolveStuck());
    EXPECT_EQ(w1, pBot->m_iNextWaypoint);
    EXPECT_FALSE(pBot->m_bPathFailure);
    // Stuck again before w1, the side step tried again: going further back would need a path w1 -> w0.
    pBot->m_bSideStepTried = true;
    pBot->ResolveStuck();
    EXPECT_TRUE(pBot->m_bPathFailure);
    EXPECT_FALSE(ConsoleHas("Assert failed")) << Server().ConsoleText();
}

TEST_F(BotMovementTest, BotPauseStopsCommands)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(300, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(20);
    edict_t* pAdmin = Server().ConnectHuman("Admin", "STEAM_0:0:1", 3);
    ASSERT_NE(nullptr, pAdmin);
    Server().ClientCommand(pAdmin, "tarvex bot pause");
    ASSERT_TRUE(pBot->m_bPaused);
    float fThink = pBot->m_fPrevThinkTime;
    Vector vHead = pBot->m_vHead;
    int iPathIndex = pBot->m_pNavigator.GetPathIndex();
    Server().RunTicks(67);
    // Nothing ran: no new command, no new eye position, the route where it was.
    EXPECT_EQ(fThink, pBot->m_fPrevThinkTime);
    EXPECT_EQ(vHead, pBot->m_vHead);
    EXPECT_EQ(iPathIndex, pBot->m_pNavigator.GetPathIndex());
    Server().ClientCommand(pAdmin, "tarvex bot pause");
    EXPECT_FALSE(pBot->m_bPaused);
    Server().RunTicks(1);
    EXPECT_GT(pBot->m_fPrevThinkTime, fThink);
}

TEST_F(BotMovementTest, PathFlagsSetMovementStyleAndTimedActions)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(-100, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(1);
    pBot->m_bNeedMove = pBot->m_bUseNavigatorToMove = true;
    pBot->m_iCurrentWaypoint = w0;
    pBot->m_iNextWaypoint = w1;
    CWaypointPath* pPath = CWaypoints::GetPath(w0, w1);
    ASSERT_NE(nullptr, pPath);

    struct
    {
        TPathFlags iFlags;
        unsigned short iArgument;
        bool bCrouch, bJump, bJumpDuck, bSprint, bLadder;
        float fStart, fEnd;
    } aCases[] = {
        {FPathCrouch, 0, true, false, false, false, false, 0, 0},
        {FPathCrouch | FPathJump, 0, false, true, true, false, false, 0.0f, 1.0f},
        {FPathJump, 3 | (5 << 8), false, true, false, false, false, 0.3f, 0.8f},
        {FPathTotem, 0, false, true, true, false, false, 0.0f, 1.0f},
        {FPathSprint, 0, false, false, false, true, false, 0, 0},
        {FPathLadder, 0, false, false, false, false, true, 0, 0},
    };
    for (const auto& c : aCases)
    {
        pPath->iFlags = c.iFlags;
        pPath->iArgument = c.iArgument;
        pBot->m_fStartActionTime = pBot->m_fEndActionTime = -1.0f;
        pBot->ApplyPathFlags();
        pBot->DoPathAction();
        SCOPED_TRACE(c.iFlags);
        EXPECT_EQ(c.bCrouch, pBot->m_bCrouch);
        EXPECT_EQ(c.bJump, pBot->m_bJump);
        EXPECT_EQ(c.bJumpDuck, pBot->m_bJumpDuck);
        EXPECT_EQ(c.bSprint, pBot->m_bSprint);
        EXPECT_EQ(c.bLadder, pBot->m_bLadder);
        if (c.bJump)
        {
            EXPECT_NEAR(CTarvexPlugin::fTime + c.fStart, pBot->m_fStartActionTime, 1e-4f);
            EXPECT_NEAR(CTarvexPlugin::fTime + c.fEnd, pBot->m_fEndActionTime, 1e-4f);
        }
    }
}

TEST_F(BotMovementTest, FlashlightImpulseOncePerChange)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(300, 0, 0);
    Connect(w0, w1, FPathFlashlight);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    int iImpulses = 0;
    for (int i = 0; i < 67; ++i)
    {
        Server().RunTicks(1);
        if (pBot->GetCommand().impulse == CBot::iImpulseFlashlight)
            ++iImpulses;
    }
    EXPECT_TRUE(pBot->m_bFlashlightOn);
    EXPECT_EQ(1, iImpulses);
}

// A ladder path is climbed with forward held, after use pressed once at its foot before the bot is on the
// ladder (use on it would let go). The foot waypoint in line with the ladder, and aside it, where walking
// from it to the top does not run into the ladder along its axis.
TEST_F(BotMovementTest, ClimbsLadderPathWithUseAtItsFootAndForward)
{
    struct
    {
        const char* szWhere;
        float fFootY;
    } aCases[] = {{"in line", 0.0f}, {"aside", 40.0f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWhere);
        StartMap(TestMap("bot_ladder"));
        int w0 = AddWaypoint(-100, c.fFootY, 0);
        int w1 = AddWaypoint(c.fFootY == 0.0f ? 60 : 50, c.fFootY, 0);
        // On the ledge, above the top of the ladder.
        int w2 = AddWaypoint(140, 0, 160);
        Connect(w0, w1);
        Connect(w1, w2, FPathLadder);

        CBot* pBot = TestBot(w0, w2);
        ASSERT_NE(nullptr, pBot);
        edict_t* pEdict = pBot->GetEdict();
        int iSlot = pBot->GetIndex();
        bool bForwardOnLadder = true, bClimbed = false;
        int iUsesOffLadder = 0, iUsesOnLadder = 0;
        Vector vLast;
        for (int i = 0; i < 67 * 15 && InRegistry(pBot, iSlot); ++i)
        {
            bool bOnLadder = Server().Player(pEdict)->m_iLadder >= 0; // when the tick's command comes
            Server().RunTicks(1);
            if (!InRegistry(pBot, iSlot))
                break;
            sim::CPlayer* p = Server().Player(pEdict);
            vLast = p->m_vOrigin;
            if (pBot->m_bLadder)
                bForwardOnLadder = bForwardOnLadder && (pBot->GetCommand().buttons & CBot::FButtonForward) != 0;
            if (pBot->GetCommand().buttons & CBot::FButtonUse)
                ++(bOnLadder ? iUsesOnLadder : iUsesOffLadder);
            bClimbed = bClimbed || p->m_iLadder >= 0;
        }
        EXPECT_TRUE(bClimbed);
        EXPECT_TRUE(bForwardOnLadder);
        EXPECT_EQ(1, iUsesOffLadder);
        EXPECT_EQ(0, iUsesOnLadder);
        EXPECT_NEAR(160.0f, vLast.z, 1.0f);
        EXPECT_LT(Distance2D(vLast, Vector(140, 0, 0)), 12.0f);
        EXPECT_TRUE(ConsoleHas("reached destination waypoint 2."));
        EXPECT_FALSE(ConsoleHas("Assert failed"));
    }
}

TEST_F(BotMovementTest, HealthMachineIsUsedUntilItGivesNothingMore)
{
    struct
    {
        int iHealth;     // health of the bot when it comes to the machine
        bool bUsed;      // it stops and presses use
    } aCases[] = {{40, true}, {100, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.iHealth);
        StartMap("flat_room");
        CWaypoints::Clear();
        int w0 = AddWaypoint(-300, 0, 0);
        int w1 = AddWaypoint(-100, 0, 0, FWaypointHealthMachine);
        int w2 = AddWaypoint(100, 0, 0);
        Connect(w0, w1);
        Connect(w1, w2);
        CBot* pBot = TestBot(w0, w2);
        ASSERT_NE(nullptr, pBot);
        edict_t* pEdict = pBot->GetEdict();
        int iSlot = pBot->GetIndex();
        Server().RunTicks(1);
        sim::CPlayer* p = Server().Player(pEdict);
        ASSERT_NE(nullptr, p);
        p->m_iHealth = c.iHealth;
        // The machine gives 1 health per tick of use, up to 70.
        int iUseTicks = 0, iHealth = 0;
        float fFirstUse = -1.0f, fLastUse = -1.0f;
        Vector vLast;
        for (int i = 0; i < 67 * 15 && InRegistry(pBot, iSlot); ++i)
        {
            Server().RunTicks(1);
            if (!InRegistry(pBot, iSlot))
                break;
            vLast = p->m_vOrigin;
            if (pBot->GetCommand().buttons & CBot::FButtonUse)
            {
                ++iUseTicks;
                if (fFirstUse < 0)
                    fFirstUse = CTarvexPlugin::fTime;
                fLastUse = CTarvexPlugin::fTime;
                EXPECT_LT(Distance2D(p->m_vOrigin, Vector(-100, 0, 0)), 12.0f);
                if (p->m_iHealth < 70)
                    ++p->m_iHealth;
            }
            iHealth = p->m_iHealth;
        }
        EXPECT_FALSE(InRegistry(pBot, iSlot));
        EXPECT_EQ(c.bUsed, iUseTicks > 0);
        if (c.bUsed)
        {
            EXPECT_EQ(70, iHealth);
            // Health stops rising at 70; use goes on until two reads 0.5 s apart agree.
            EXPECT_GE(fLastUse - fFirstUse, 30 / 66.67f + 0.4f);
            EXPECT_LT(fLastUse - fFirstUse, 30 / 66.67f + 1.1f);
        }
        EXPECT_LT(Distance2D(vLast, Vector(100, 0, 0)), 12.0f);
        EXPECT_TRUE(ConsoleHas("reached destination waypoint 2."));
        EXPECT_FALSE(ConsoleHas("Assert failed"));
        Server().ClearConsoleText();
    }
}

namespace
{
const char* const szObjectSections = "[HalfLife2Deathmatch.items.object]\nprop_physics = none\n";
const char* const szPhysicsWeapon = "[HalfLife2Deathmatch.weapons]\n"
                                    "weapon_physcannon = type physics, preference lowest, delay 500, holster 500\n"
                                    "default = weapon_physcannon\n";

sim::CEntityDef Prop(float x, float fHeight)
{
    sim::CEntityDef d;
    d.m_sClassName = "prop_physics";
    d.m_vOrigin = Vector(x, 0, 0);
    d.m_vMins = Vector(-16, -16, 0);
    d.m_vMaxs = Vector(16, 16, fHeight);
    d.m_sModel = "models/props_junk/wood_crate001a.mdl";
    return d;
}
} // namespace

TEST_F(BotMovementTest, ObstacleNotHigherThanAJumpIsJumpedOverTallerSteppedAround)
{
    struct
    {
        float fHeight;
        bool bSideStep;
    } aCases[] = {{56, false}, {57, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fHeight);
        StartMap("flat_room", szObjectSections);
        CWaypoints::Clear();
        int w0 = AddWaypoint(-100, 0, 0);
        int w1 = AddWaypoint(100, 0, 0);
        Connect(w0, w1);
        Server().SpawnEntity(Prop(0, c.fHeight));
        CBot* pBot = TestBot(w0, w1);
        ASSERT_NE(nullptr, pBot);
        Server().RunTicks(3);
        ASSERT_EQ(1, CItems::GetItems(EEntityTypeObject).size());
        // Stopped in front of the obstacle, the object in the near list, on the way to w1.
        pBot->m_bPaused = true;
        sim::CPlayer* p = Server().Player(pBot->GetEdict());
        Server().Teleport(*p, Vector(-33, 0, 0));
        pBot->m_vHead = Vector(-33, 0, CMod::iPlayerEye);
        pBot->m_aNearItems[EEntityTypeObject].clear();
        pBot->m_aNearItems[EEntityTypeObject].push_back(0);
        pBot->m_iCurrentWaypoint = w0;
        pBot->m_iNextWaypoint = w1;
        pBot->m_bJump = pBot->m_bJumpDuck = pBot->m_bSideStep = false;
        bool bLeft = pBot->m_bSideStepLeft;
        EXPECT_FALSE(pBot->ResolveStuck());
        EXPECT_TRUE(pBot->m_bJump);
        EXPECT_TRUE(pBot->m_bJumpDuck);
        EXPECT_EQ(c.bSideStep, pBot->m_bSideStep);
        EXPECT_EQ(c.bSideStep, ConsoleHas(std::string(" -> try going ") + (bLeft ? "right." : "left.")));
        float fStart = c.bSideStep ? 0.75f : 0.0f, fEnd = c.bSideStep ? 1.0f : 0.25f;
        EXPECT_NEAR(CTarvexPlugin::fTime + fStart, pBot->m_fStartActionTime, 1e-4f);
        EXPECT_NEAR(CTarvexPlugin::fTime + fEnd, pBot->m_fEndActionTime, 1e-4f);
        Server().ClearConsoleText();
    }
}

TEST_F(BotMovementTest, ObstacleThatDoesNotMoveWhenPushedIsHeavyAndJumpedOver)
{
    StartMap("flat_room", std::string(szObjectSections) + szPhysicsWeapon);
    int w0 = AddWaypoint(-150, 0, 0);
    int w1 = AddWaypoint(150, 0, 0);
    Connect(w0, w1);
    Server().SpawnEntity(Prop(0, 40));
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    std::vector<Vector> aTrail;
    RunWhileThere(pBot, 67 * 20, &aTrail);
    ASSERT_FALSE(aTrail.empty());
    // The simulated world does not move props: the push finds the object where it was.
    EXPECT_TRUE(ConsoleHas("did not move, it is heavy."));
    ASSERT_EQ(1, CItems::GetItems(EEntityTypeObject).size());
    EXPECT_TRUE(CItems::GetItems(EEntityTypeObject)[0].HasFlags(FEntityHeavy));
    EXPECT_TRUE(ConsoleHas("jump over it."));
    EXPECT_LT(Distance2D(aTrail.back(), Vector(150, 0, 0)), 12.0f);
    EXPECT_TRUE(ConsoleHas("reached destination waypoint 1."));
    EXPECT_FALSE(ConsoleHas("Assert failed"));
}

// Forward and side move from the angle between the way and the view: forward within 45 degrees, backwards
// beyond 135, sideways between; exactly on a boundary both are given.
TEST_F(BotMovementTest, MoveCommandFollowsTheAngleToTheDestination)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(300, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    pBot->m_bPaused = true;
    const float fRun = CMod::fPlayerSpeedRun;
    struct
    {
        float fAngle; // of the destination, counter-clockwise from the view
        float fForward, fSide;
    } aCases[] = {
        {0, fRun, 0},    {30, fRun, 0},     {45, fRun, -fRun},  {90, 0, -fRun},  {135, -fRun, -fRun},
        {180, -fRun, 0}, {-90, 0, fRun},    {-45, fRun, fRun},  {-135, -fRun, fRun}, {-150, -fRun, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fAngle);
        pBot->m_bStop = pBot->m_bSprint = pBot->m_bSideStep = pBot->m_bUnderAttack = false;
        pBot->m_fEndActionTime = 0.0f;
        pBot->m_fPrevThinkTime = CTarvexPlugin::fTime - 0.015f;
        pBot->m_cCmd.viewangles = QAngle(0, 20, 0);
        float fYaw = (20 + c.fAngle) * (float)M_PI / 180.0f;
        pBot->m_vDestination = pBot->m_vHead + Vector(200 * std::cos(fYaw), 200 * std::sin(fYaw), 0);
        pBot->m_cCmd.forwardmove = pBot->m_cCmd.sidemove = 0;
        ASSERT_TRUE(pBot->MoveStep(pBot->m_vHead));
        EXPECT_FLOAT_EQ(c.fForward, pBot->m_cCmd.forwardmove);
        EXPECT_FLOAT_EQ(c.fSide, pBot->m_cCmd.sidemove);
    }
}

// A jump pad at the bottom of a pit 416 units deep throws whoever falls in onto a platform: the bot walks
// off the pit's edge and falls farther from its path's start than the player base looks for a current
// waypoint, and keeps the path's start as its current waypoint until the throw carries it to the end.
TEST_F(BotMovementTest, BotFallingIntoADeepPitKeepsThePathThroughItsJumpPad)
{
    StartMap(TestMap("bot_deep_pad_pit"));
    int w0 = AddWaypoint(-100, 0, 0);
    int w1 = AddWaypoint(300, 0, 120);
    // A waypoint down in the pit, off the route, which the falling bot passes.
    int w2 = AddWaypoint(0, 0, -408);
    Connect(w0, w1);
    Connect(w2, w0);
    ASSERT_NE(-1, CMapVolumes::Link(CWaypoints::Get(w0).vOrigin, CWaypoints::Get(w1).vOrigin));
    std::vector<Vector> aTrail;
    EXPECT_EQ("", WalkFault(w0, w1, 1000, &aTrail));
    float fLowest = 1e9f;
    for (const Vector& v : aTrail)
        fLowest = std::min(fLowest, v.z);
    EXPECT_LT(fLowest, -300.0f);
    EXPECT_FALSE(ConsoleHas("invalid current waypoint"));
    EXPECT_FALSE(ConsoleHas("route failed"));
}

// A path through a teleporter shaped as a diamond (|x - 70| + |y| <= 30) that starts with the bot's box in
// the diamond's bounds, 3 units from its slanted side, the destination back behind the bot: so near, the bot
// is not carried yet (the game takes a player who meets the brush), and walks on into it instead of turning
// for the path's end.
TEST_F(BotMovementTest, BotKeepsOnIntoATeleporterUntilItIsMoved)
{
    CTempFolder cFolder("teleporter_near");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    const float r = 0.70710678f;
    w.BrushEntity("trigger_teleport", Vector(40, -30, 0), Vector(100, 30, 64),
                  {{Vector(r, r, 0), 100 * r}, {Vector(r, -r, 0), 100 * r}, {Vector(-r, r, 0), -40 * r},
                   {Vector(-r, -r, 0), -40 * r}},
                  "\"target\" \"away\"");
    w.Entity("misc_teleporter_dest", Vector(-400, 300, 24), "\"targetname\" \"away\"");
    w.Entity("info_player_deathmatch", Vector(-300, -300, 24));
    std::string sMap = cFolder.Path() + "/teleporter_near.bsp";
    ASSERT_TRUE(w.Write(sMap));
    StartMap(sMap);
    int w0 = AddWaypoint(30, -26.24f, 0);
    int w1 = AddWaypoint(-400, 300, 0);
    Connect(w0, w1);
    ASSERT_NE(-1, CMapVolumes::Link(CWaypoints::Get(w0).vOrigin, CWaypoints::Get(w1).vOrigin));
    // Within a second: a bot carried by nothing gives the volume up only after several.
    EXPECT_EQ("", WalkFault(w0, w1, 67));
}

// The progress watch: 31 units in the second of the window is stuck, 32 is progress.
TEST_F(BotMovementTest, StuckBelowHalfTheStuckSpeedInOneSecond)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(300, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    pBot->m_bPaused = true;
    for (float fMoved : {31.0f, 32.0f})
    {
        SCOPED_TRACE(fMoved);
        pBot->m_bStop = pBot->m_bSideStep = pBot->m_bUnderAttack = pBot->m_bUseMachine = false;
        pBot->m_bSideStepTried = true;
        pBot->m_fEndActionTime = 0.0f;
        pBot->m_fPrevThinkTime = CTarvexPlugin::fTime - 0.015f;
        pBot->m_bStuckCheck = true;
        pBot->m_vStuckCheck = pBot->m_vHead - Vector(fMoved, 0, 0);
        pBot->m_fStuckCheckTime = CTarvexPlugin::fTime;
        pBot->MoveStep(pBot->m_vHead);
        bool bStuck = fMoved < 31.665f;
        EXPECT_EQ(bStuck, pBot->m_bStuckCheck);
        if (bStuck)
        {
            EXPECT_FLOAT_EQ(CTarvexPlugin::fTime + 5.0f, pBot->m_fStuckCheckTime);
        }
    }
}

// Pushed onto a waypoint off its route while following it, the bot fails the route and forgets where it is.
TEST_F(BotMovementTest, ReachingAWaypointOffTheRouteFailsIt)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(-100, 0, 0);
    int w2 = AddWaypoint(-300, 300, 0);
    Connect(w0, w1);
    Connect(w0, w2);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(3);
    ASSERT_TRUE(pBot->m_pNavigator.PathFound());
    pBot->m_bPaused = true;
    pBot->m_iCurrentWaypoint = w2;
    pBot->CurrentWaypointJustChanged();
    EXPECT_TRUE(ConsoleHas(" -> invalid current waypoint 2 (should be 1).")) << Server().ConsoleText();
    EXPECT_TRUE(pBot->m_bPathFailure);
    EXPECT_EQ(-1, pBot->m_iCurrentWaypoint);
    EXPECT_FALSE(pBot->m_pNavigator.PathFound());
}

// Fighting an enemy near it, the bot stands: no move and no progress watch; a far enemy does not stop it.
TEST_F(BotMovementTest, NearEnemyStopsTheBotFarOneDoesNot)
{
    StartMap("flat_room");
    int w0 = AddWaypoint(-300, 0, 0);
    int w1 = AddWaypoint(300, 0, 0);
    Connect(w0, w1);
    CBot* pBot = TestBot(w0, w1);
    ASSERT_NE(nullptr, pBot);
    Server().RunTicks(10);
    ASSERT_TRUE(pBot->m_pNavigator.PathFound());
    pBot->m_bPaused = true;
    for (bool bNear : {true, false})
    {
        SCOPED_TRACE(bNear);
        pBot->m_bUnderAttack = true;
        pBot->m_bEnemyNear = bNear;
        pBot->m_bStuckCheck = true;
        pBot->m_fStuckCheckTime = CTarvexPlugin::fTime + 1.0f;
        pBot->m_cCmd.forwardmove = pBot->m_cCmd.sidemove = 0;
        pBot->PerformMove(pBot->m_iCurrentWaypoint, pBot->m_vHead);
        EXPECT_EQ(bNear, pBot->m_cCmd.forwardmove == 0 && pBot->m_cCmd.sidemove == 0);
        EXPECT_FALSE(pBot->m_bStuckCheck);
    }
}

// What a stuck bot does with the object in front of it: a breakable one that does not explode is broken
// with the melee weapon, else one that is not heavy is pushed away with the physics weapon, else it is
// jumped over.
TEST_F(BotMovementTest, ObstacleIsBrokenPushedOrJumpedOverByWhatTheBotHolds)
{
    const std::string sWeapons = "[HalfLife2Deathmatch.weapons]\n"
                                 "weapon_physcannon = type physics, preference lowest, delay 500, holster 500\n"
                                 "weapon_crowbar = type manual, preference lowest, damage 25, delay 400, holster 500\n"
                                 "default = weapon_physcannon, weapon_crowbar\n";
    struct
    {
        const char* szName;
        bool bBreakable, bExplosive, bHeavy;
        bool bBreak, bPush;
    } aCases[] = {
        {"breakable", true, false, false, true, false},
        {"explosive", true, true, false, false, true},
        {"solid", false, false, false, false, true},
        {"heavy", false, false, true, false, false},
        {"explosive and heavy", true, true, true, false, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        StartMap("flat_room", std::string(szObjectSections) + sWeapons);
        CWaypoints::Clear();
        int w0 = AddWaypoint(-100, 0, 0);
        int w1 = AddWaypoint(100, 0, 0);
        Connect(w0, w1);
        sim::CEntityDef cProp = Prop(0, 40);
        if (c.bBreakable)
            cProp.m_aKeyValues["health"] = "10";
        Server().SpawnEntity(cProp);
        CBot* pBot = TestBot(w0, w1);
        ASSERT_NE(nullptr, pBot);
        Server().RunTicks(3);
        ASSERT_EQ(1, CItems::GetItems(EEntityTypeObject).size());
        CEntity& cObject = CItems::GetItems(EEntityTypeObject)[0];
        if (c.bExplosive)
            cObject.iFlags |= FEntityExplosive;
        if (c.bHeavy)
            cObject.iFlags |= FEntityHeavy;
        ASSERT_EQ(c.bBreakable, cObject.IsBreakable());
        pBot->m_bPaused = true;
        ASSERT_TRUE(pBot->IsWeaponIndex(pBot->m_iMeleeWeapon));
        ASSERT_TRUE(pBot->IsWeaponIndex(pBot->m_iPhysicsWeapon));
        Server().Teleport(*Server().Player(pBot->GetEdict()), Vector(-33, 0, 0));
        pBot->m_vHead = Vector(-33, 0, CMod::iPlayerEye);
        pBot->m_aNearItems[EEntityTypeObject].clear();
        pBot->m_aNearItems[EEntityTypeObject].push_back(0);
        pBot->m_iCurrentWaypoint = w0;
        pBot->m_iNextWaypoint = w1;
        pBot->m_bJump = pBot->m_bJumpDuck = pBot->m_bSideStep = pBot->m_bLockLook = pBot->m_bNeedAim = false;
        pBot->m_bBreakObject = pBot->m_bPushObject = false;
        float fNow = CTarvexPlugin::fTime;
        EXPECT_FALSE(pBot->ResolveStuck());
        EXPECT_EQ(c.bBreak, pBot->m_bBreakObject);
        EXPECT_EQ(c.bPush, pBot->m_bPushObject);
        EXPECT_EQ(c.bBreak || c.bPush, pBot->m_bLockLook);
        EXPECT_EQ(!c.bBreak && !c.bPush, pBot->m_bJump && pBot->m_bJumpDuck);
        if (c.bBreak || c.bPush)
        {
            EXPECT_EQ(cObject.CurrentPosition(), pBot->m_vLook);
            EXPECT_FALSE(pBot->m_bNeedAim);
            EXPECT_FLOAT_EQ(pBot->m_fEndAimTime, pBot->m_fStartActionTime);
            EXPECT_GT(pBot->m_fStartActionTime, fNow);
        }
        if (c.bPush)
        {
            EXPECT_EQ(cObject.CurrentPosition(), pBot->m_vObjectPosition);
            EXPECT_FLOAT_EQ(pBot->m_fStartActionTime + 2.0f, pBot->m_fEndActionTime);
        }
        Server().ClearConsoleText();
    }
}
