// CUtil on the simulated server: traces, reachability, lookups, console output, the message queue, files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/server.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "test_support.h"
#include "types.h"

namespace
{
std::string TestMap(const char* szName) { return std::string(TARVEX_SOURCE_DIR) + "/tests/plugin/maps/" + szName; }

// Returns copies in the order they were drawn, so back() is the latest one and the result stays
// valid after the drawing list is cleared.
std::vector<sim::CDrawing> OfKind(const std::vector<sim::CDrawing>& aAll, sim::CDrawing::EKind eKind)
{
    std::vector<sim::CDrawing> aResult;
    for (const sim::CDrawing& d : aAll)
        if (d.m_eKind == eKind)
            aResult.push_back(d);
    return aResult;
}

// Gives the first live entity of the class, or null when there is none, so callers check it before
// use. The search starts at 1 because index 0 is the world. It goes through pEngineServer, so the
// server must have been started.
edict_t* FindEntity(const char* szClassName)
{
    for (int i = 1; i < pEngineServer->GetEntityCount(); ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict && !pEdict->IsFree() && std::strcmp(pEdict->GetClassName(), szClassName) == 0)
            return pEdict;
    }
    return nullptr;
}

// Each test calls StartServer itself, because the map and the withheld interface differ from test
// to test; SetUp only prepares the folder.
class UtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The executable "lives" in the temporary folder, so the default configuration is written there.
        ASSERT_TRUE(m_cRoot.Created());
        m_sRoot = m_cRoot.Path();
    }

    // The server goes here, while the temporary folder and the executable path override of m_cRoot
    // still exist.
    void TearDown() override { m_pServer.reset(); }

    // Loads the plugin and starts the level on one of the test maps. szWithheld names an engine
    // interface that the simulated server will not offer. A failed ASSERT in here ends this method
    // only, not the test that called it.
    void StartServer(const char* szMap, const char* szWithheld = nullptr)
    {
        sim::CServerOptions cOptions;
        cOptions.sMapFile = TestMap(szMap);
        cOptions.sGameDir = m_sRoot + "/srcds/hl2mp";
        if (szWithheld)
            cOptions.aWithheld.insert(szWithheld);
        m_pServer.reset(new sim::CServer(cOptions));
        ASSERT_TRUE(m_pServer->LoadPlugin(TarvexCreateInterface));
        ASSERT_TRUE(m_pServer->Start());
        // Drops whatever was drawn during loading and starting, so the tests count only their own
        // drawings.
        m_pServer->Drawing().Clear();
    }

    // Declared before the server, so it is destroyed after it.
    CTempServerRoot m_cRoot{"tarvex_util"};
    std::string m_sRoot;
    std::unique_ptr<sim::CServer> m_pServer;
};

//------------------------------------------------------------------------------------------------------
struct CReachCase
{
    const char* szName;
    Vector vFrom, vTo;
    TReach iExpected;
    const char* szText; // last text shown, null when nothing is drawn
};

// Each y coordinate selects another stretch of reach.json. The limit of 256 units is inclusive:
// 256 passes and 256.01 fails without drawing. The steep rise climbs 200 over 100.25 units, about
// 224 in a straight line, so its slope is what rejects it and not its length. The same two points
// in the other direction are a fall, so the verdict depends on the direction.
TEST_F(UtilTest, ReachabilityCases)
{
    StartServer("reach.json");
    const CReachCase aCases[] = {
        {"flat", Vector(0, 0, 40), Vector(200, 0, 40), EReachReachable, "Walkable"},
        {"256 apart", Vector(0, 0, 40), Vector(256, 0, 40), EReachReachable, "Walkable"},
        {"256.01 apart", Vector(0, 0, 40), Vector(256.01f, 0, 40), EReachNotReachable, nullptr},
        {"18-unit step", Vector(0, 200, 40), Vector(200, 200, 40), EReachReachable, "Walkable"},
        {"20-unit jump", Vector(0, 400, 40), Vector(200, 400, 40), EReachNeedJump, "Reachable with one jump"},
        {"two jumps", Vector(0, 600, 40), Vector(200, 600, 40), EReachNotReachable, "Can't jump twice"},
        {"high wall", Vector(0, 800, 70), Vector(200, 800, 70), EReachNotReachable, "Too high to jump"},
        {"wall hides", Vector(0, 800, 40), Vector(200, 800, 40), EReachNotReachable, nullptr},
        {"both in water", Vector(0, 1000, 80), Vector(200, 1000, 80), EReachReachable, nullptr},
        {"steep rise", Vector(0, 1400, 40), Vector(100.25f, 1400, 240), EReachNotReachable, "Too high gradient"},
        {"drop seen", Vector(100.25f, 1400, 240), Vector(0, 1400, 40), EReachFallDamage, "Falling risk"},
        {"walk off ledge", Vector(40, 1200, 240), Vector(190, 1200, 40), EReachFallDamage, "Falling risk"},
        // Steps whose boxes share their faces: the floor in front of each step is the step below it.
        {"up the stairs", Vector(500, 150, 64), Vector(500, 350, 128), EReachReachable, "Walkable"},
        {"down the stairs", Vector(500, 350, 128), Vector(500, 150, 64), EReachReachable, "Walkable"},
        // From right at the foot of an 8-unit step (a waypoint whose hull stands on the step while its centre
        // is just off it) the straight line up over the step cuts the step's edge.
        {"step from its foot", Vector(299.5f, 1540, 64), Vector(360, 1540, 72), EReachReachable, "Walkable"},
        {"step from closer", Vector(299.9f, 1540, 64), Vector(360, 1540, 72), EReachReachable, "Walkable"},
        {"step from its face", Vector(300, 1540, 64), Vector(360, 1540, 72), EReachReachable, "Walkable"},
        // Onto a ledge whose face lies right under the end: the line between the ground points passes
        // just over the edge.
        {"onto a ledge at its edge", Vector(-332, 50, 40), Vector(-300, 50, 80), EReachNeedJump,
         "Reachable with one jump"},
        {"onto a low ledge at its edge", Vector(-332, 200, 40), Vector(-300, 200, 64), EReachNeedJump,
         "Reachable with one jump"},
        {"run-up to a ledge's edge", Vector(-480, 50, 40), Vector(-300, 50, 80), EReachNeedJump,
         "Reachable with one jump"},
        // A player clip floor over a wall: players walk on the clip, not below it.
        {"over a clip floor", Vector(560, 1520, 164), Vector(740, 1520, 164), EReachReachable, "Walkable"},
        // Over a crack 2 units wide between two floors over the void (narrower than anybody's feet) a player
        // stands on the floor; over a gap 40 units wide he does not.
        {"over a crack", Vector(100, 1750, 64), Vector(250, 1750, 64), EReachReachable, "Walkable"},
        {"onto a crack", Vector(250, 1750, 64), Vector(100, 1750, 64), EReachReachable, "Walkable"},
        {"over a gap", Vector(100, 1900, 64), Vector(250, 1900, 64), EReachNotReachable, "Too high to jump"},
    };
    for (const CReachCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Without this the texts of earlier cases would stay in the list, and a case that draws
        // nothing could not be told from one that does.
        m_pServer->Drawing().Clear();
        EXPECT_EQ(c.iExpected, CUtil::GetReachableInfoFromTo(c.vFrom, c.vTo));
        const std::vector<sim::CDrawing>& aAll = m_pServer->Drawing().All();
        std::vector<sim::CDrawing> aTexts = OfKind(aAll, sim::CDrawing::EKindText);
        // No text expected means no drawing of any kind, lines included. That holds for refusals
        // made early and also for the water case, which succeeds silently.
        if (c.szText == nullptr)
            EXPECT_TRUE(aAll.empty());
        else
        {
            ASSERT_FALSE(aTexts.empty());
            // Only the last text counts as the verdict; texts drawn before it are tolerated.
            EXPECT_EQ(c.szText, aTexts.back().m_sText);
            for (const sim::CDrawing& d : aAll)
            {
                EXPECT_FLOAT_EQ(10.0f, d.m_fDuration);
                // Lines must be white and keep the depth test, so walls hide them. The duration is
                // checked for every kind of drawing, the colour for lines only.
                if (d.m_eKind == sim::CDrawing::EKindLine)
                {
                    EXPECT_EQ(255, d.m_iR);
                    EXPECT_EQ(255, d.m_iG);
                    EXPECT_EQ(255, d.m_iB);
                    EXPECT_FALSE(d.m_bNoDepthTest);
                }
            }
        }
    }
}

// The optional third argument replaces the measured distance. The points are 10 units apart, yet
// 300 is rejected for being over the 256 limit, while 100 passes. A caller that passes a distance
// must therefore pass the right one.
TEST_F(UtilTest, ReachabilityGivenDistanceIsUsed)
{
    StartServer("reach.json");
    EXPECT_EQ(EReachNotReachable, CUtil::GetReachableInfoFromTo(Vector(0, 0, 40), Vector(10, 0, 40), 300.0f));
    EXPECT_EQ(EReachReachable, CUtil::GetReachableInfoFromTo(Vector(0, 0, 40), Vector(10, 0, 40), 100.0f));
}

// The text stands at the middle of the line, which is the same point for both directions of a
// pair. Moving it by 10 units on every other call keeps the two texts from covering each other.
TEST_F(UtilTest, ReachabilityTextAlternatesHeight)
{
    StartServer("reach.json");
    Vector a(0, 0, 40), b(200, 0, 40);
    CUtil::GetReachableInfoFromTo(a, b);
    CUtil::GetReachableInfoFromTo(b, a);
    CUtil::GetReachableInfoFromTo(a, b);
    std::vector<sim::CDrawing> aTexts = OfKind(m_pServer->Drawing().All(), sim::CDrawing::EKindText);
    // Three calls give one text each. This has to be an ASSERT because the lines below index the
    // list.
    ASSERT_EQ(3u, aTexts.size());
    // The alternation is state that lasts between calls, so only the difference is checked and not
    // which of the two heights comes first.
    EXPECT_FLOAT_EQ(10.0f, std::fabs(aTexts[0].m_vStart.z - aTexts[1].m_vStart.z));
    EXPECT_FLOAT_EQ(aTexts[0].m_vStart.z, aTexts[2].m_vStart.z);
    // Halfway between x = 0 and x = 200.
    EXPECT_FLOAT_EQ(100.0f, aTexts[0].m_vStart.x);
}

// Drawing is optional: when the engine does not offer the overlay, reachability gives the same
// verdicts as in the cases above and the draw calls do nothing.
TEST_F(UtilTest, ReachabilityWithoutOverlayDrawsNothing)
{
    StartServer("reach.json", "VDebugOverlay003");
    EXPECT_EQ(nullptr, pVDebugOverlay);
    EXPECT_EQ(EReachNeedJump, CUtil::GetReachableInfoFromTo(Vector(0, 400, 40), Vector(200, 400, 40)));
    EXPECT_EQ(EReachNotReachable, CUtil::GetReachableInfoFromTo(Vector(0, 800, 70), Vector(200, 800, 70)));
    // Called directly as well, since each of these has to cope with the null pVDebugOverlay by
    // itself.
    CUtil::DrawLine(Vector(0, 0, 0), Vector(1, 1, 1), 1.0f, 1, 2, 3);
    CUtil::DrawBox(Vector(0, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), 1.0f, 1, 2, 3, QAngle(0, 0, 0));
    CUtil::DrawText(Vector(0, 0, 0), 0, 1.0f, "text");
    EXPECT_TRUE(m_pServer->Drawing().All().empty());
}

//------------------------------------------------------------------------------------------------------
TEST_F(UtilTest, TraceLineAgainstWorldBox)
{
    StartServer("traces.json");
    CTraceFilterWorldAndPropsOnly cFilter;
    // The result is kept in one shared place that GetTraceResult() reads, so it has to be checked
    // before the next trace replaces it.
    CUtil::TraceLine(Vector(0, 0, 50), Vector(200, 0, 50), MASK_SOLID_BRUSHONLY, &cFilter);
    // The line is 200 units long and meets the box at x = 100, so the fraction is 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, CUtil::GetTraceResult().fraction);
    EXPECT_FLOAT_EQ(100.0f, CUtil::GetTraceResult().endpos.x);
    EXPECT_FLOAT_EQ(50.0f, CUtil::GetTraceResult().endpos.z);

    // A line that meets nothing ends at its own end point with fraction 1 and no entity.
    CUtil::TraceLine(Vector(0, 100, 50), Vector(200, 100, 50), MASK_SOLID_BRUSHONLY, &cFilter);
    EXPECT_EQ(1.0f, CUtil::GetTraceResult().fraction);
    EXPECT_EQ(200.0f, CUtil::GetTraceResult().endpos.x);
    EXPECT_EQ(nullptr, CUtil::GetTraceResult().m_pEnt);
}

TEST_F(UtilTest, TraceFiltersAndEntities)
{
    StartServer("traces.json");
    edict_t* pDoor = FindEntity("func_door");
    ASSERT_NE(nullptr, pDoor);
    Vector vStart(0, 200, 50), vEnd(400, 200, 50);

    // World filters let the line pass through the door entity.
    CTraceFilterWorldAndPropsOnly cWorld;
    CUtil::TraceLine(vStart, vEnd, MASK_SOLID_BRUSHONLY, &cWorld);
    EXPECT_EQ(1.0f, CUtil::GetTraceResult().fraction);
    // IsVisible ignores the door as well, so a closed door does not block the view between two
    // points.
    EXPECT_TRUE(CUtil::IsVisible(vStart, vEnd));

    // The one-entity filter stops at the door.
    COnlyOneEntityTraceFilter cDoor(pDoor);
    // The near face of the door is at x = 290, 10 units before the centre at 300 that the
    // EntityCenter test finds. On a line from 0 to 400 that is a fraction of 0.725.
    CUtil::TraceLine(vStart, vEnd, MASK_OPAQUE, &cDoor);
    EXPECT_FLOAT_EQ(290.0f / 400.0f, CUtil::GetTraceResult().fraction);
    EXPECT_FLOAT_EQ(290.0f, CUtil::GetTraceResult().endpos.x);

    EXPECT_TRUE(CUtil::TraceHitsEntity(pDoor, vStart, vEnd));
    EXPECT_FALSE(CUtil::TraceHitsEntity(pDoor, Vector(0, 200, 150), Vector(400, 200, 150)));
    // The wall lies across this line, the door does not: entities only.
    EXPECT_FALSE(CUtil::TraceHitsEntity(pDoor, Vector(0, 0, 50), Vector(200, 0, 50)));
}

// The engine calls a filter through its table: the should-hit test in the first slot, the trace type in the
// second.
TEST(TraceFilterTable, EngineSlotOrder)
{
    // The slots are called as plain functions, which relies on an ABI that passes the object
    // pointer like an ordinary first argument, as on Linux.
    typedef bool (*TShouldHitSlot)(ITraceFilter*, IHandleEntity*, int);
    typedef TraceType_t (*TTraceTypeSlot)(const ITraceFilter*);
    CTraceFilterWorldAndPropsOnly cWorld;
    // Looks for a null entity and is asked about a null handle below, and must still answer that
    // it does not hit.
    COnlyOneEntityTraceFilter cOne(nullptr);
    CVisibilityTraceFilter cVisibility(CVisibilityTraceFilter::EVisibilityWorld);
    const struct
    {
        ITraceFilter* pFilter;
        TraceType_t iType;
    } aCases[] = {{&cWorld, TRACE_EVERYTHING}, {&cOne, TRACE_ENTITIES_ONLY}, {&cVisibility, TRACE_WORLD_ONLY}};
    for (const auto& c : aCases)
    {
        // The first word of the object points to its table of virtual methods. A virtual method or
        // destructor declared ahead of these two would shift the slots, and an engine built
        // separately would then call the wrong one.
        void** pTable = *reinterpret_cast<void***>(c.pFilter);
        EXPECT_FALSE(reinterpret_cast<TShouldHitSlot>(pTable[0])(c.pFilter, nullptr, MASK_OPAQUE));
        EXPECT_EQ(c.iType, reinterpret_cast<TTraceTypeSlot>(pTable[1])(c.pFilter));
    }
}

// Two overloads are compared: from point to point, the view passes through the window; from a
// point to a player, the window blocks it. The map has one lane for each situation: the wall at y
// = 0, the window at y = 400 and a free view at y = 600.
TEST_F(UtilTest, VisibilityThroughWindowDependsOnMask)
{
    StartServer("traces.json");
    edict_t* pHuman = m_pServer->ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_NE(nullptr, pHuman);
    sim::CPlayer* pPlayer = m_pServer->Player(pHuman);
    ASSERT_NE(nullptr, pPlayer);

    // Behind the window: seen through it, but it is a solid brush for the player test.
    m_pServer->Teleport(*pPlayer, Vector(200, 400, 0));
    Vector vEye;
    // The player's feet are at z = 0 and the eye is 64 above them, so the lines below run level.
    CUtil::GetPlayerEye(pHuman, vEye);
    EXPECT_FLOAT_EQ(64.0f, vEye.z);
    EXPECT_TRUE(CUtil::IsVisible(Vector(0, 400, 64), vEye));
    EXPECT_FALSE(CUtil::IsVisible(Vector(0, 400, 64), pHuman));

    m_pServer->Teleport(*pPlayer, Vector(200, 600, 0));
    // With nothing in between, the player test succeeds, which shows that the window alone caused
    // the failure above.
    EXPECT_TRUE(CUtil::IsVisible(Vector(0, 600, 64), pHuman));
    EXPECT_FALSE(CUtil::IsVisible(Vector(0, 0, 50), Vector(200, 0, 50)));
}

// Looks players up by the user id that the engine's player info reports. An id that nobody holds,
// a negative one included, gives null.
TEST_F(UtilTest, EntityByUserId)
{
    StartServer("traces.json");
    edict_t* pAlice = m_pServer->ConnectHuman("Alice", "STEAM_0:0:1");
    edict_t* pBob = m_pServer->ConnectHuman("Bob", "STEAM_0:0:2");
    ASSERT_NE(nullptr, pAlice);
    ASSERT_NE(nullptr, pBob);
    int iBob = pPlayerInfoManager->GetPlayerInfo(pBob)->GetUserID();
    int iAlice = pPlayerInfoManager->GetPlayerInfo(pAlice)->GetUserID();
    // The lookups below can tell the two players apart only if their ids differ.
    EXPECT_NE(iAlice, iBob);
    EXPECT_EQ(pBob, CUtil::GetEntityByUserId(iBob));
    EXPECT_EQ(pAlice, CUtil::GetEntityByUserId(iAlice));
    EXPECT_EQ(nullptr, CUtil::GetEntityByUserId(12345));
    EXPECT_EQ(nullptr, CUtil::GetEntityByUserId(-1));
}

// IsVisiblePVS answers for the set that the last SetPVSForVector call stored, so that call has to
// come first.
TEST_F(UtilTest, PotentiallyVisibleSet)
{
    StartServer("traces.json");
    CUtil::SetPVSForVector(Vector(0, 0, 50));
    EXPECT_TRUE(CUtil::IsVisiblePVS(Vector(400, 300, 50)));
    EXPECT_FALSE(CUtil::IsVisiblePVS(Vector(1000, 300, 50)));
    // The new set replaces the old one and is not added to it: the point near the first origin is
    // no longer visible.
    CUtil::SetPVSForVector(Vector(1000, 0, 50));
    EXPECT_TRUE(CUtil::IsVisiblePVS(Vector(1200, 300, 50)));
    EXPECT_FALSE(CUtil::IsVisiblePVS(Vector(0, 0, 50)));
}

TEST_F(UtilTest, EntityCenter)
{
    StartServer("traces.json");
    edict_t* pDoor = FindEntity("func_door");
    ASSERT_NE(nullptr, pDoor);
    EXPECT_TRUE(CUtil::IsNetworkable(pDoor));
    Vector vCenter;
    ASSERT_TRUE(CUtil::EntityCenter(pDoor, vCenter));
    EXPECT_FLOAT_EQ(300.0f, vCenter.x);
    EXPECT_FLOAT_EQ(200.0f, vCenter.y);
    EXPECT_FLOAT_EQ(50.0f, vCenter.z);

    EXPECT_FALSE(CUtil::IsNetworkable(nullptr));
    // Cleared so that the assertion text found below can only come from the call that follows.
    m_pServer->ClearConsoleText();
    Vector vUntouched(1, 2, 3);
    // A null entity is reported on the console and refused with false instead of stopping the
    // process, and the output vector keeps its value.
    EXPECT_FALSE(CUtil::EntityCenter(nullptr, vUntouched));
    EXPECT_EQ(1.0f, vUntouched.x);
    // The message contains the asserted expression as written in the source, so renaming the
    // parameter there breaks this check.
    EXPECT_NE(std::string::npos, m_pServer->ConsoleText().find("Assert failed: (IsNetworkable(pEntity))"));
}

//------------------------------------------------------------------------------------------------------
TEST_F(UtilTest, MessageRoutesByLevel)
{
    StartServer("traces.json");
    edict_t* pAlice = m_pServer->ConnectHuman("Alice", "STEAM_0:0:1");
    ASSERT_NE(nullptr, pAlice);
    // Messages to the server console are filtered by this level; messages to a client are not.
    CLogger::iConsoleLevel = ELogLevelWarning;
    m_pServer->ClearConsoleText();
    m_pServer->ClearClientOutput(pAlice);

    // Below the console level: the client still gets it, the server console does not.
    CUtil::Message(ELogLevelInfo, pAlice, "info %s %d\n");
    // The text reaches the client as it is: Message does not treat it as a format, so the percent
    // signs stay.
    EXPECT_EQ("info %s %d\n", m_pServer->ClientOutput(pAlice));
    EXPECT_EQ(std::string::npos, m_pServer->ConsoleText().find("info"));

    CUtil::Message(ELogLevelError, nullptr, "error 100%\n");
    EXPECT_NE(std::string::npos, m_pServer->ConsoleText().find("error 100%\n"));

    // Level none prints nothing on the server console even when everything passes.
    CLogger::iConsoleLevel = ELogLevelNone;
    m_pServer->ClearConsoleText();
    // The message level equals the console level here, so a comparison of the two alone would let
    // it through; level none has to be refused separately.
    CUtil::Message(ELogLevelNone, nullptr, "nothing\n");
    EXPECT_EQ(std::string::npos, m_pServer->ConsoleText().find("nothing"));
    // The level is static and outlives the server, so the value none must not stay in force for
    // the tests that follow.
    CLogger::iConsoleLevel = ELogLevelTrace;
}

TEST_F(UtilTest, MessageQueuePrintedAtNextFrame)
{
    StartServer("traces.json");
    // One frame prints whatever the start left in the queue, so the console is quiet before the
    // test begins.
    m_pServer->RunTicks(1);
    m_pServer->ClearConsoleText();
    m_pServer->RunTicks(1);
    EXPECT_EQ("", m_pServer->ConsoleText()); // an empty queue prints nothing

    // Here the first argument is a format, unlike in Message. It is expanded once, when the
    // message is queued; the "%s" passed as an argument must come out unchanged and not be
    // expanded again on printing.
    CUtil::PutMessageInQueue("queued %d %s\n", 7, "%s");
    EXPECT_EQ(std::string::npos, m_pServer->ConsoleText().find("queued"));
    m_pServer->RunTicks(1);
    EXPECT_NE(std::string::npos, m_pServer->ConsoleText().find("queued 7 %s\n"));
    EXPECT_EQ(0, CUtil::GetMessageQueueLength());
}

// The frame only tries the mutex. When it is busy, the queue is left for a later frame and nothing
// is lost.
TEST_F(UtilTest, MessageQueueWaitsWhileMutexIsBusy)
{
    StartServer("traces.json");
    m_pServer->RunTicks(1);
    m_pServer->ClearConsoleText();

    // Held by the thread that also runs the frame, so a frame that waited for the mutex would
    // never return.
    CUtil::GetMessageQueueMutex().lock();
    // Another thread appends: it waits for the mutex.
    std::thread cWriter([]() { CUtil::PutMessageInQueue("from thread\n"); });
    m_pServer->RunTicks(1); // the frame does not wait for the mutex
    EXPECT_EQ(std::string::npos, m_pServer->ConsoleText().find("from thread"));
    // Has to come before the join: the writer is waiting for this mutex, and joining first would
    // wait forever.
    CUtil::GetMessageQueueMutex().unlock();
    cWriter.join();

    // After the join the message is certain to be in the queue, so this frame must print it.
    m_pServer->RunTicks(1);
    EXPECT_NE(std::string::npos, m_pServer->ConsoleText().find("from thread\n"));
}

// Threads append while frames print: every message comes out once, whole, in the order its thread wrote it.
TEST_F(UtilTest, MessageQueueUnderLoadLosesNothingThatFits)
{
    StartServer("traces.json");
    m_pServer->RunTicks(1);
    m_pServer->ClearConsoleText();
    // Because all 6000 messages fit at once, none may be dropped even if no frame empties the
    // queue while the writers run.
    const int iThreads = 4, iMessages = 1500; // "w1 1499\n" at most: 48000 bytes, less than the queue holds
    std::vector<std::thread> aWriters;
    for (int t = 0; t < iThreads; ++t)
        aWriters.emplace_back([t]() {
            // Four digits give each message the same 8 bytes, which is what the size reckoned
            // above rests on. t is captured by value because the loop goes on changing it.
            for (int i = 0; i < iMessages; ++i)
                CUtil::PutMessageInQueue("w%d %04d\n", t, i);
        });
    // These frames compete with the writers for the mutex, and one that finds it taken prints
    // nothing. The frame after the joins prints whatever is left.
    for (int iFrames = 0; iFrames < 50; ++iFrames)
        m_pServer->RunTicks(1);
    for (std::thread& cWriter : aWriters)
        cWriter.join();
    m_pServer->RunTicks(1);

    // The number expected next from each thread. Threads may interleave freely, but within one
    // thread a lost message shows as a gap and a doubled one as a repeat.
    std::vector<int> aNext(iThreads, 0);
    const std::string& sText = m_pServer->ConsoleText();
    size_t iPos = 0;
    int iLines = 0;
    // Cuts the console text at each line end. iPos moves past the line end, so it lands exactly on
    // the size after the last whole message.
    while (iPos < sText.size())
    {
        size_t iEnd = sText.find('\n', iPos);
        ASSERT_NE(std::string::npos, iEnd) << "a cut message at the end";
        std::string sLine = sText.substr(iPos, iEnd - iPos);
        iPos = iEnd + 1;
        int t = -1, i = -1;
        // %d reads the leading zeros as decimal, so "0010" is 10. A message torn by another one
        // would fail to parse or break the sequence.
        ASSERT_EQ(2, std::sscanf(sLine.c_str(), "w%d %d", &t, &i)) << sLine;
        ASSERT_TRUE(t >= 0 && t < iThreads) << sLine;
        ASSERT_EQ(aNext[t], i) << sLine;
        ++aNext[t];
        ++iLines;
    }
    EXPECT_EQ(iThreads * iMessages, iLines);
    EXPECT_EQ(0, CUtil::GetMessageQueueLength());
}

// A message that does not fit is cut to the room left, and once the queue is full, further ones
// are dropped without a trace.
TEST_F(UtilTest, MessageQueueOverflowKeepsWhatFits)
{
    StartServer("traces.json");
    m_pServer->RunTicks(1);
    const int iSize = CUtil::iMessageQueueSize;
    std::string sHead(100, 'h');
    std::string sLong(iSize, 'x');
    CUtil::PutMessageInQueue("%s", sHead.c_str());
    CUtil::PutMessageInQueue("%s", sLong.c_str());
    // The length does not count the terminator, so a full queue holds iSize - 1 characters.
    EXPECT_EQ(iSize - 1, CUtil::GetMessageQueueLength());
    CUtil::PutMessageInQueue("%s", "dropped");
    EXPECT_EQ(iSize - 1, CUtil::GetMessageQueueLength());

    m_pServer->ClearConsoleText();
    m_pServer->RunTicks(1);
    // The first 100 characters survive whole, and the long message keeps iSize - 1 - 100 of its
    // own.
    std::string sExpected = sHead + std::string(iSize - 1 - sHead.size(), 'x');
    EXPECT_EQ(sExpected, m_pServer->ConsoleText());
    EXPECT_EQ(0, CUtil::GetMessageQueueLength());

    // Room again after printing.
    CUtil::PutMessageInQueue("again\n");
    m_pServer->RunTicks(1);
    EXPECT_NE(std::string::npos, m_pServer->ConsoleText().find("again\n"));
}

//------------------------------------------------------------------------------------------------------
TEST_F(UtilTest, BuildFileNameAndOpenFile)
{
    StartServer("traces.json");
    // The executable lies in ROOT/srcds, so the plugin folder ends up beside that folder, at
    // ROOT/tarvex.
    const kest::string& sPluginFolder = CTarvexPlugin::instance->sPluginFolder;
    EXPECT_EQ(m_sRoot + "/tarvex", std::string(sPluginFolder.c_str()));

    // Copied at once, because the result lies in a scratch buffer that the next call writes again.
    std::string sPath = CUtil::BuildFileName("waypoints", "dm_test", "way");
    EXPECT_EQ(m_sRoot + "/tarvex/waypoints/dm_test.way", sPath);
    // An empty extension leaves out the dot as well.
    EXPECT_EQ(m_sRoot + "/tarvex/logs/plain", std::string(CUtil::BuildFileName("logs", "plain", "")));

    // The folder does not exist yet: OpenFile creates it.
    FILE* pFile = CUtil::OpenFile(sPath.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    std::fputs("x", pFile);
    std::fclose(pFile);
    EXPECT_TRUE(std::filesystem::exists(sPath));

    // Reading a missing file fails, but its folder is there afterwards (creation is tried).
    std::string sMissing = m_sRoot + "/tarvex/other/none.way";
    EXPECT_EQ(nullptr, CUtil::OpenFile(sMissing.c_str(), "rb"));
    // An empty path is what BuildFileName gives for a name that is too long, so its result can go
    // straight to OpenFile and simply fails to open.
    EXPECT_EQ(nullptr, CUtil::OpenFile("", "rb"));

    // A name too long for the scratch buffer gives an empty path, never a cut one.
    std::string sLongName(iBufferSize, 'n');
    EXPECT_STREQ("", CUtil::BuildFileName("waypoints", sLongName.c_str(), "way"));
}

TEST_F(UtilTest, DrawingPrimitives)
{
    StartServer("traces.json");
    CUtil::iBeamSprite = 7;
    CUtil::DrawBeam(Vector(0, 0, 0), Vector(10, 0, 0), 4, 2.0f, 10, 20, 30);
    CUtil::DrawLine(Vector(0, 0, 0), Vector(0, 10, 0), 3.0f, 40, 50, 60);
    CUtil::DrawBox(Vector(5, 5, 5), Vector(-1, -2, -3), Vector(1, 2, 3), 4.0f, 70, 80, 90, QAngle(0, 45, 0));
    // The text must be drawn as it is. Used as a format, "%s" and "%n" would make the formatter
    // use arguments that were never passed.
    CUtil::DrawText(Vector(1, 1, 1), 2, 5.0f, "100% %s %n");
    const std::vector<sim::CDrawing>& aAll = m_pServer->Drawing().All();
    // Each call adds one drawing, so the index below is the order of the calls.
    ASSERT_EQ(4u, aAll.size());

    EXPECT_EQ(sim::CDrawing::EKindBeam, aAll[0].m_eKind);
    EXPECT_FLOAT_EQ(4.0f, aAll[0].m_fWidth);
    EXPECT_FLOAT_EQ(2.0f, aAll[0].m_fDuration);
    // Three different colour values were passed, so a mix-up of the channels would show.
    EXPECT_EQ(30, aAll[0].m_iB);

    EXPECT_EQ(sim::CDrawing::EKindLine, aAll[1].m_eKind);
    EXPECT_FALSE(aAll[1].m_bNoDepthTest);
    EXPECT_EQ(40, aAll[1].m_iR);

    EXPECT_EQ(sim::CDrawing::EKindBox, aAll[2].m_eKind);
    // DrawBox takes no alpha from its caller and passes 0.
    EXPECT_EQ(0, aAll[2].m_iA);
    EXPECT_FLOAT_EQ(45.0f, aAll[2].m_aAngles.y);
    // The corners stay relative to the origin: -3 as passed in, not 5 - 3 = 2.
    EXPECT_FLOAT_EQ(-3.0f, aAll[2].m_vMins.z);

    EXPECT_EQ(sim::CDrawing::EKindText, aAll[3].m_eKind);
    EXPECT_EQ("100% %s %n", aAll[3].m_sText);
    EXPECT_EQ(2, aAll[3].m_iLineOffset);
}
} // namespace
