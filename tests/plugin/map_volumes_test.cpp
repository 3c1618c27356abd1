// The map's teleporters, jump pads and doors as the waypoint generator and the bots see them: which doors
// open for a player coming near, what a jump pad's throw is, and which volume a path goes through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bot_fixture.h"
#include "quake_map_writer.h"
#include "test_support.h"

#include "map_volumes.h"

namespace
{
class MapVolumesTest : public BotServerTest
{
protected:
    // The entity index of the first entity of the class at that origin, -1 none.
    static int EntityAt(const char* szClass, const Vector& vOrigin)
    {
        for (int i = CUtil::iPlayerSlots + 1; i < pEngineServer->GetEntityCount(); ++i)
        {
            edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
            if (pEdict && !pEdict->IsFree() && std::string(pEdict->GetClassName()) == szClass &&
                pEdict->GetCollideable()->GetCollisionOrigin().DistTo(vOrigin) < 1.0f)
                return i;
        }
        return -1;
    }

    static Vector Eye(float x, float y, float z) { return Vector(x, y, z + CMod::iPlayerEye); }
};

TEST_F(MapVolumesTest, OnlyDoorsThatOpenForAPlayerComingNearLetTheGeneratorThrough)
{
    Start(ConfigWithNames(""), true, 8, TestMap("map_volumes"));
    struct CDoor
    {
        const char* szWhat;
        const char* szClass;
        Vector vOrigin;
        bool bOpened;
    };
    const CDoor aDoors[] = {
        {"plain door", "func_door", Vector(-300, 0, 0), true},
        {"named: a button opens it", "func_door", Vector(-100, 0, 0), false},
        {"health: a shot opens it", "func_door", Vector(100, 0, 0), false},
        {"lying flat: a hatch", "func_door", Vector(300, 0, -16), false},
        {"rotating door", "func_door_rotating", Vector(0, 300, 0), true},
        {"lying flat, sliding away sideways: whoever comes near falls through", "func_door", Vector(300, 200, -16),
         true},
        {"named by a trigger a player walking up to it touches", "func_door", Vector(-300, 150, 0), true},
        {"named by a trigger that fires once", "func_door", Vector(-100, 150, 0), false},
        {"named by a trigger far from it", "func_door", Vector(100, 150, 0), false},
    };
    for (const CDoor& d : aDoors)
    {
        SCOPED_TRACE(d.szWhat);
        int iEntity = EntityAt(d.szClass, d.vOrigin);
        ASSERT_NE(-1, iEntity);
        EXPECT_EQ(d.bOpened, CMapVolumes::IsOpenedByPlayers(iEntity));
    }
    EXPECT_FALSE(CMapVolumes::IsOpenedByPlayers(-1));
    EXPECT_FALSE(CMapVolumes::IsOpenedByPlayers(1 << 20));
}

// Without a target a jump pad gives its push direction times its speed, wherever the player stands; a pad
// without speed and a teleporter to a name no entity has send nobody anywhere and are left out.
TEST_F(MapVolumesTest, JumpPadsWithoutATargetPushAlongTheirDirection)
{
    Start(ConfigWithNames(""), true, 8, TestMap("map_volumes"));
    ASSERT_EQ(1, CMapVolumes::Size());
    const CMapVolumes::CVolume& v = CMapVolumes::Get(0);
    EXPECT_EQ(CMapVolumes::EVolumePush, v.iType);
    EXPECT_FALSE(v.bHasTarget);
    Vector vVelocity;
    ASSERT_TRUE(CMapVolumes::Throw(0, Vector(10, -290, 8), vVelocity));
    // Pitch -45 looks up: half of the speed's square goes up, half along +y.
    EXPECT_NEAR(0.0f, vVelocity.x, 0.01f);
    EXPECT_NEAR(400.0f / std::sqrt(2.0f), vVelocity.y, 0.01f);
    EXPECT_NEAR(400.0f / std::sqrt(2.0f), vVelocity.z, 0.01f);
}

// A Quake 3 jump pad shaped as a diamond (|x| + |y| <= 64) in its 128-wide box: a player standing in a corner of
// the box, clear of the brush, does not touch it; a way across the corner misses it and one across the
// middle meets it where the box meets the diamond; a player walking in from the corner steps into it where
// the brush is.
TEST_F(MapVolumesTest, AVolumeIsTouchedWhereItsBrushIsNotAllOverItsBox)
{
    CTempFolder cFolder("diamond_volume");
    CQuakeMapWriter w;
    w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
    w.DiamondPad();
    w.Entity("target_position", Vector(0, 0, 324), "\"targetname\" \"top\"");
    w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
    std::string sMap = cFolder.Path() + "/diamond.bsp";
    ASSERT_TRUE(w.Write(sMap));
    Start(ConfigWithNames(""), true, 8, sMap);
    ASSERT_EQ(1, CMapVolumes::Size());
    EXPECT_TRUE(CMapVolumes::Get(0).bShape);
    struct CCase
    {
        Vector vFeet;
        bool bTouches;
    };
    for (const CCase& c : {CCase{Vector(56, 56, 0), false}, CCase{Vector(-58, 52, 0), false},
                           CCase{Vector(40, 0, 0), true}, CCase{Vector(30, -30, 0), true}})
    {
        SCOPED_TRACE(testing::Message() << c.vFeet.x << " " << c.vFeet.y);
        EXPECT_EQ(c.bTouches ? 0 : -1, CMapVolumes::Touching(c.vFeet, 72.0f));
        EXPECT_EQ(c.bTouches, CMapVolumes::Touches(0, c.vFeet, 72.0f));
    }
    float fFraction = 0.0f;
    // Along x + y = 120 the hull crosses the box's corner, 88 from the middle along the axes' sum at nearest.
    EXPECT_EQ(-1, CMapVolumes::FirstOnWay(-1, Vector(20, 100, 0), Vector(100, 20, 0), 72.0f, fFraction));
    ASSERT_EQ(0, CMapVolumes::FirstOnWay(-1, Vector(-200, 0, 0), Vector(200, 0, 0), 72.0f, fFraction));
    EXPECT_NEAR((-81.0f + 200.0f) / 400.0f, fFraction, 0.01f);
    // From beyond the box's corner: the box's own nearest point lies off the diamond.
    Vector vEntry = CMapVolumes::EntryPoint(0, Eye(-150, -150, 0));
    EXPECT_TRUE(CMapVolumes::Touches(0, vEntry, 72.0f));
    EXPECT_LT(std::fabs(vEntry.x) + std::fabs(vEntry.y), 64.0f + 2.0f * 4.0f + 2.0f);
    EXPECT_LT(std::fabs(vEntry.x - vEntry.y), 17.0f);
}

TEST_F(MapVolumesTest, TeleportersAndJumpPadsAreReadWithWhereTheySendAPlayer)
{
    Start(ConfigWithNames(""), true, 8, TestMap("generator_links"));
    ASSERT_EQ(3, CMapVolumes::Size());
    int iTeleports = 0, iPads = 0;
    for (int i = 0; i < CMapVolumes::Size(); ++i)
    {
        const CMapVolumes::CVolume& v = CMapVolumes::Get(i);
        EXPECT_TRUE(v.bHasTarget);
        if (v.iType == CMapVolumes::EVolumeTeleport)
        {
            ++iTeleports;
            EXPECT_TRUE(v.vTarget.DistTo(Vector(1200, 0, 0)) < 1.0f || v.vTarget.DistTo(Vector(-300, 300, 0)) < 1.0f);
            continue;
        }
        ++iPads;
        EXPECT_LT(v.vTarget.DistTo(Vector(330, 0, 460)), 1.0f);
        EXPECT_LT(v.vMins.DistTo(Vector(118, -32, -8)), 1.0f);
        EXPECT_LT(v.vMaxs.DistTo(Vector(182, 32, 0)), 1.0f);
        // The throw's top is the target, wherever on the pad it starts.
        for (const Vector& vFeet : {Vector(150, 0, 0), Vector(120, 30, 0)})
        {
            Vector vVelocity;
            ASSERT_TRUE(CMapVolumes::Throw(i, vFeet, vVelocity));
            float fRise = vVelocity.z / CMapVolumes::fGravity;
            EXPECT_NEAR(460.0f, vFeet.z + vVelocity.z * vVelocity.z / (2.0f * CMapVolumes::fGravity), 0.5f);
            EXPECT_NEAR(330.0f, vFeet.x + vVelocity.x * fRise, 0.5f);
            EXPECT_NEAR(0.0f, vFeet.y + vVelocity.y * fRise, 0.5f);
        }
        // Nobody is thrown down to a target below him.
        Vector vVelocity;
        EXPECT_FALSE(CMapVolumes::Throw(i, Vector(150, 0, 500), vVelocity));
    }
    EXPECT_EQ(2, iTeleports);
    EXPECT_EQ(1, iPads);
    EXPECT_EQ(-1, CMapVolumes::Touching(Vector(0, 0, 0), 72.0f));
    EXPECT_NE(-1, CMapVolumes::Touching(Vector(-300, -340, 0), 72.0f)); // one unit from the teleporter counts
    EXPECT_EQ(-1, CMapVolumes::Touching(Vector(-300, -350, 0), 72.0f));
}

TEST_F(MapVolumesTest, APathGoesThroughTheVolumeBesideItsStartThatSendsAPlayerToItsEnd)
{
    Start(ConfigWithNames(""), true, 8, TestMap("generator_links"));
    struct CPath
    {
        const char* szWhat;
        Vector vFrom, vTo;
        int iType; // -1: no volume
    };
    const CPath aPaths[] = {
        {"beside the teleporter to its destination", Eye(-224, -256, 0), Eye(1200, 0, 0), CMapVolumes::EVolumeTeleport},
        {"beside the teleporter elsewhere", Eye(-224, -256, 0), Eye(-300, 0, 0), -1},
        {"far from the teleporter to its destination", Eye(300, 300, 0), Eye(1200, 0, 0), -1},
        {"beside the pad onto the ledge", Eye(64, 0, 0), Eye(430, 0, 320), CMapVolumes::EVolumePush},
        {"beside the pad, walking round it", Eye(200, -96, 0), Eye(240, 96, 0), -1},
        {"beside the pad, walking away from it", Eye(64, 0, 0), Eye(-150, 0, 0), -1},
    };
    for (const CPath& p : aPaths)
    {
        SCOPED_TRACE(p.szWhat);
        int iVolume = CMapVolumes::Link(p.vFrom, p.vTo);
        if (p.iType == -1)
            EXPECT_EQ(-1, iVolume);
        else
        {
            ASSERT_NE(-1, iVolume);
            EXPECT_EQ(p.iType, CMapVolumes::Get(iVolume).iType);
        }
    }
}
// A lift built at its top (192) rests at the floor; it is read where it rests, with how far it rises, and
// is never touched as a teleporter or jump pad is.
TEST_F(MapVolumesTest, LiftsAreReadAtTheBottomWithTheirTravel)
{
    Start(ConfigWithNames(""), true, 8, TestMap("generator_lift"));
    ASSERT_EQ(1, CMapVolumes::Size());
    const CMapVolumes::CVolume& v = CMapVolumes::Get(0);
    EXPECT_EQ(CMapVolumes::EVolumeLift, v.iType);
    EXPECT_LT(v.vMins.DistTo(Vector(0, -64, -16)), 0.01f);
    EXPECT_LT(v.vMaxs.DistTo(Vector(128, 64, 0)), 0.01f);
    EXPECT_EQ(192.0f, v.fTravel);
    EXPECT_LT(v.vTarget.DistTo(Vector(64, 0, 192)), 0.01f);
    EXPECT_TRUE(CMapVolumes::IsLiftDown(0));
    float fTop = 0.0f;
    ASSERT_TRUE(CMapVolumes::LiftTopNow(0, fTop));
    EXPECT_EQ(0.0f, fTop);
    EXPECT_EQ(-1, CMapVolumes::Touching(Vector(64, 0, 0), 72.0f));
    Vector vVelocity;
    EXPECT_FALSE(CMapVolumes::Throw(0, Vector(64, 0, 0), vVelocity));

    struct CFeet
    {
        const char* szWhat;
        Vector vFeet;
        int iUnder, iWhollyUnder;
    };
    const CFeet aFeet[] = {
        {"in its middle", Vector(64, 0, 0), 0, 0},
        {"a hull on it at its side", Vector(16, 0, 0), 0, 0},
        {"half a hull on it", Vector(0, 0, 0), 0, -1},
        {"beside it", Vector(-20, 0, 0), -1, -1},
        {"above it", Vector(64, 0, 20), -1, -1},
        {"where its top comes at the top", Vector(64, 0, 192), -1, -1},
    };
    for (const CFeet& f : aFeet)
    {
        SCOPED_TRACE(f.szWhat);
        EXPECT_EQ(f.iUnder, CMapVolumes::LiftUnder(f.vFeet));
        EXPECT_EQ(f.iWhollyUnder, CMapVolumes::LiftUnder(f.vFeet, true));
    }
    // It is boarded with the whole hull on it, on the side nearest the way in.
    EXPECT_LT(CMapVolumes::EntryPoint(0, Eye(-200, 0, 0)).DistTo(Vector(24, 0, 0)), 0.01f);
    EXPECT_LT(CMapVolumes::EntryPoint(0, Eye(64, 10, 0)).DistTo(Vector(64, 10, 0)), 0.01f);
}

TEST_F(MapVolumesTest, APathFromALiftToBesideItsTopIsRidden)
{
    Start(ConfigWithNames(""), true, 8, TestMap("generator_lift"));
    struct CPath
    {
        const char* szWhat;
        Vector vFrom, vTo;
        bool bRidden;
    };
    const CPath aPaths[] = {
        {"from its middle onto the block", Eye(64, 0, 0), Eye(160, 0, 192), true},
        {"from its edge onto the block", Eye(8, 40, 0), Eye(224, 32, 192), true},
        {"from its middle to the top, far from it", Eye(64, 0, 0), Eye(600, 0, 192), false},
        {"from its middle to the floor", Eye(64, 0, 0), Eye(-100, 0, 0), false},
        {"from beside it onto the block", Eye(-40, 0, 0), Eye(160, 0, 192), false},
        {"from the block down", Eye(160, 0, 192), Eye(64, 0, 0), false},
    };
    for (const CPath& p : aPaths)
    {
        SCOPED_TRACE(p.szWhat);
        int iVolume = CMapVolumes::Link(p.vFrom, p.vTo);
        EXPECT_EQ(p.bRidden ? 0 : -1, iVolume);
    }
    // Ways that walk on its top at the bottom: across it on the floor, or down onto it from the block.
    struct CWay
    {
        const char* szWhat;
        Vector vFrom, vTo;
        int iLift;
    };
    const CWay aWays[] = {
        {"across it on the floor", Vector(-100, 0, 0), Vector(64, 100, 0), 0},
        {"along its side, a hull off it", Vector(-100, -90, 0), Vector(200, -90, 0), -1},
        {"over it along the block's top", Vector(160, -100, 192), Vector(-40, 100, 192), -1},
        {"down from the block across it", Vector(160, 0, 192), Vector(-100, 0, 0), 0},
    };
    for (const CWay& w : aWays)
    {
        SCOPED_TRACE(w.szWhat);
        EXPECT_EQ(w.iLift, CMapVolumes::LiftCrossed(w.vFrom, w.vTo));
        EXPECT_EQ(w.iLift, CMapVolumes::LiftCrossed(w.vTo, w.vFrom));
    }
}
// A door that moves up, named by a trigger on its top, is a lift that trigger starts: boarded over the
// trigger, ridden from there before the jump pad in the shaft under it. A door whose trigger lies elsewhere
// is none, nor one whose trigger fires only once, nor a gate whose trigger stands round it, nor a door that
// rests up (it starts open) and opens downwards. A button that moves up when a player steps on it is a lift
// too, started anywhere on it.
TEST_F(MapVolumesTest, DoorLiftsAreReadWithTheTriggerOnTheirTop)
{
    Start(ConfigWithNames(""), true, 8, TestMap("generator_door_lift"));
    int iLift = -1, iPad = -1, iButton = -1;
    for (int i = 0; i < CMapVolumes::Size(); ++i)
        (CMapVolumes::Get(i).iType != CMapVolumes::EVolumeLift ? iPad : iLift == -1 ? iLift : iButton) = i;
    ASSERT_EQ(3, CMapVolumes::Size());
    ASSERT_NE(-1, iLift);
    ASSERT_NE(-1, iPad);
    ASSERT_NE(-1, iButton);
    const CMapVolumes::CVolume& v = CMapVolumes::Get(iLift);
    EXPECT_EQ(EntityAt("func_door", Vector(64, 0, 0)), v.iEntity);
    EXPECT_TRUE(v.bTriggered);
    EXPECT_EQ(192.0f, v.fTravel); // its height less a lip of -176
    EXPECT_LT(v.vTarget.DistTo(Vector(64, 0, 192)), 0.01f);
    EXPECT_TRUE(CMapVolumes::IsLiftDown(iLift));
    float fTop = 1.0f;
    ASSERT_TRUE(CMapVolumes::LiftTopNow(iLift, fTop));
    EXPECT_EQ(0.0f, fTop);

    struct CFeet
    {
        const char* szWhat;
        Vector vFeet;
        bool bUnder, bWhollyUnder;
    };
    const CFeet aFeet[] = {
        {"on its trigger", Vector(64, 0, 0), true, true},
        {"the box just over the trigger's side", Vector(64, 23, 0), true, true},
        {"within a bot's drift of the trigger", Vector(64, 39, 0), true, true},
        {"beside the trigger, wholly on the door", Vector(64, 41, 0), true, false},
        {"at its side", Vector(16, 0, 0), true, false},
        {"on the other door, flush with the floor", Vector(-600, -600, 0), false, false},
    };
    for (const CFeet& f : aFeet)
    {
        SCOPED_TRACE(f.szWhat);
        EXPECT_EQ(f.bUnder ? iLift : -1, CMapVolumes::LiftUnder(f.vFeet));
        EXPECT_EQ(f.bWhollyUnder ? iLift : -1, CMapVolumes::LiftUnder(f.vFeet, true));
    }
    // Boarded with the box over the trigger by 8, on the side nearest the way in.
    EXPECT_LT(CMapVolumes::EntryPoint(iLift, Eye(-200, 0, 0)).DistTo(Vector(48, 0, 0)), 0.01f);
    EXPECT_LT(CMapVolumes::EntryPoint(iLift, Eye(64, 100, 0)).DistTo(Vector(64, 16, 0)), 0.01f);
    // Ridden onto the block from over the trigger, never from beside it.
    EXPECT_EQ(iLift, CMapVolumes::Link(Eye(64, 0, 0), Eye(160, 0, 192)));
    EXPECT_NE(iLift, CMapVolumes::Link(Eye(-40, 0, 0), Eye(160, 0, 192)));

    // The button pressed by stepping on it, a piston 200 tall standing out 8 when up.
    const CMapVolumes::CVolume& b = CMapVolumes::Get(iButton);
    EXPECT_EQ(EntityAt("func_button", Vector(200, -448, 0)), b.iEntity);
    EXPECT_TRUE(b.bStartsOnTouch);
    EXPECT_EQ(192.0f, b.fTravel);
    EXPECT_LT(b.vTarget.DistTo(Vector(200, -448, 192)), 0.01f);
    EXPECT_EQ(iButton, CMapVolumes::LiftUnder(Vector(150, -400, 0), true)); // half on it starts it
    EXPECT_EQ(-1, CMapVolumes::LiftUnder(Vector(100, -400, 0), true));
    EXPECT_EQ(iButton, CMapVolumes::Link(Eye(200, -448, 0), Eye(200, -352, 192)));
}
// Doors named by a button: one rising far enough for a standing player or sliding sideways along its width
// (nearly all of it) is a way through that its button opens (how far, how soon and for how long it opens is read);
// one rising too little, lower than a player, starting open, named by a button that wants a shot, or named by
// no button at all is none.
TEST_F(MapVolumesTest, DoorsThatAButtonOpensAreKnownWithHowTheyOpen)
{
    struct CDoor
    {
        const char* szWhat;
        const char* szKeys;
        const char* szButtonKeys;
        bool bButtonDoor;
        Vector vOpening;
        float fOpeningSeconds, fOpenSeconds;
    };
    const CDoor aDoors[] = {
        {"rising 120", "\"angle\" \"-1\" \"speed\" \"200\" \"wait\" \"6\"", "", true, Vector(0, 0, 120), 0.6f, 6.0f},
        {"sliding east, across its thickness: it hardly leaves the doorway", "\"angle\" \"0\"", "", false, Vector(), 0,
         0},
        {"sliding north, staying open", "\"angle\" \"90\" \"wait\" \"-1\"", "", true, Vector(0, 56, 0), 0.14f, -1.0f},
        {"rising too little", "\"angle\" \"-1\" \"lip\" \"64\"", "", false, Vector(), 0, 0},
        {"starting open", "\"angle\" \"-1\" \"spawnflags\" \"1\"", "", false, Vector(), 0, 0},
        {"its button wants a shot", "\"angle\" \"-1\"", "\"health\" \"5\"", false, Vector(), 0, 0},
        {"no button names it", "\"angle\" \"-1\"", nullptr, false, Vector(), 0, 0},
    };
    CTempFolder cFolder("button_doors");
    CQuakeMapWriter w;
    w.Box(Vector(-1024, -1024, -16), Vector(1024, 1024, 0));
    const int iDoors = sizeof(aDoors) / sizeof(aDoors[0]);
    for (int i = 0; i < iDoors; ++i)
    {
        const float x = -900.0f + 250.0f * i;
        std::string sName = "door" + std::to_string(i);
        w.BrushEntity("func_door", Vector(x, -32, 0), Vector(x + 16, 32, 128), {},
                      "\"targetname\" \"" + sName + "\" " + aDoors[i].szKeys);
        if (aDoors[i].szButtonKeys)
            w.BrushEntity("func_button", Vector(x - 100, 200, 40), Vector(x - 92, 232, 72), {},
                          "\"target\" \"" + sName + "\" \"angle\" \"180\" " + aDoors[i].szButtonKeys);
    }
    w.Entity("info_player_deathmatch", Vector(0, -500, 24));
    std::string sMap = cFolder.Path() + "/button_doors.bsp";
    ASSERT_TRUE(w.Write(sMap));
    Start(ConfigWithNames(""), true, 8, sMap);
    int iFound = 0;
    for (int i = 0; i < iDoors; ++i)
    {
        const CDoor& d = aDoors[i];
        SCOPED_TRACE(d.szWhat);
        const float x = -900.0f + 250.0f * i;
        int iDoor = CMapVolumes::ButtonDoorCrossed(Vector(x - 100, 0, 0), Vector(x + 100, 0, 0));
        EXPECT_EQ(d.bButtonDoor, iDoor != -1);
        if (iDoor == -1)
            continue;
        ++iFound;
        const CMapVolumes::CButtonDoor& b = CMapVolumes::GetButtonDoor(iDoor);
        EXPECT_EQ(iDoor, CMapVolumes::ButtonDoorOf(b.iDoor));
        EXPECT_LT(b.vOpening.DistTo(d.vOpening), 0.01f);
        EXPECT_NEAR(d.fOpeningSeconds, b.fOpeningSeconds, 0.001f);
        EXPECT_EQ(d.fOpenSeconds, b.fOpenSeconds);
        EXPECT_EQ(Vector(x - 100, 200, 40), b.vButtonMins);
        EXPECT_FALSE(CMapVolumes::IsOpenedByPlayers(b.iDoor));
        EXPECT_FALSE(CMapVolumes::IsButtonDoorOpen(iDoor));
        // Beside the doorway, or along the wall, a walk does not go through it.
        EXPECT_EQ(-1, CMapVolumes::ButtonDoorCrossed(Vector(x - 100, 100, 0), Vector(x + 100, 100, 0)));
        EXPECT_EQ(-1, CMapVolumes::ButtonDoorCrossed(Vector(x - 17, -100, 0), Vector(x - 17, 100, 0)));
    }
    EXPECT_EQ(iFound, CMapVolumes::ButtonDoors());
}
} // namespace

// A door's way of moving reads the same whether the game reports the map's angles or the direction it
// converted them to at spawn.
TEST(MapVolumesMoveDir, AnglesAndConvertedDirectionsGiveTheSamePitch)
{
    struct CCase
    {
        const char* szMoveDir;
        bool bRead;
        float fPitch;
    };
    const CCase aCases[] = {
        {"-90 0 0", true, -90.0f}, {"0 0 1", true, -90.0f},  {"90 0 0", true, 90.0f},
        {"0 0 -1", true, 90.0f},   {"0 90 0", true, 0.0f},   {"0 1 0", true, 0.0f},
        {"0.7071 0 0.7071", true, -45.0f}, {"-90", true, -90.0f}, {"", false, 0.0f},
        {"up", false, 0.0f},       {"nan 0 0", false, 0.0f},
    };
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szMoveDir);
        float fPitch = 123.0f;
        EXPECT_EQ(c.bRead, CMapVolumes::MoveDirPitch(c.szMoveDir, fPitch));
        if (c.bRead)
        {
            EXPECT_NEAR(c.fPitch, fPitch, 0.05f);
        }
    }
}
