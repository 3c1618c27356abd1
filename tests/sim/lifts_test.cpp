// Lifts: rest at the bottom, rise under a rider, wait at the top, come back, and stop for a player below.
// Doors that slide sideways: at their speed, open for their wait, back, stopped by a player in their way.
// Doors that move up or down: open when a trigger naming them fires, carry their riders, close after their
// wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_plugin.h"

namespace
{

// Lift "up" is built at its top (16 thick, top at 200) beside a landing 200 high; it travels its "height"
// and rests flush with the floor. Lift "short" has no height: it travels its brush's height less 8.
const char* kMap = R"({
  "name": "lifts",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]},
             {"mins": [64, -64, 0], "maxs": [320, 64, 200]},
             {"mins": [-600, -100, 130], "maxs": [-500, 100, 146]}],
  "entities": [
    {"class": "func_plat", "origin": [0, 0, 0], "mins": [-64, -64, 184], "maxs": [64, 64, 200],
     "keys": {"height": "200", "wait": "2", "dmg": "5"}},
    {"class": "func_plat", "origin": [-600, 0, 0], "mins": [-64, -64, 0], "maxs": [64, 64, 64],
     "keys": {"speed": "100"}}
  ]
})";

// A server on a map of its own, player A parked far from everything on it.
struct CMoverFixture : ::testing::Test
{
	void Start(const char* szMap)
	{
		server = simtest::StartServer(simtest::WriteMap(szMap), 2);
		ASSERT_NE(server, nullptr);
		a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
		ASSERT_NE(a, nullptr);
		server->Teleport(*a, Vector(-1000, -1000, 0));
		server->RunTicks(1);
	}
	// The map entities of the class, in the map's order.
	std::vector<CBaseEntity*> Entities(const char* szClass)
	{
		std::vector<CBaseEntity*> aFound;
		for (int i = 3; i < server->Edicts().Count(); ++i)
			if (CBaseEntity* e = server->Edicts().Entity(i))
				if (e->m_sClassName == szClass)
					aFound.push_back(e);
		return aFound;
	}
	// Runs until the condition holds or the time is up; the seconds it took.
	template <class F> float RunUntil(F fnDone, float fMaxSeconds)
	{
		float fStart = server->Time();
		while (!fnDone() && server->Time() - fStart < fMaxSeconds)
			server->RunTicks(1);
		return server->Time() - fStart;
	}
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* a = nullptr;
};

struct CLiftFixture : CMoverFixture
{
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(Start(kMap));
		std::vector<CBaseEntity*> aLifts = Entities("func_plat");
		ASSERT_EQ(aLifts.size(), 2u);
		lift = aLifts[0];
		shortLift = aLifts[1];
	}
	// Height of what a line straight down at (x, y) meets first.
	float FloorAt(float x, float y)
	{
		Ray_t r;
		r.Init(Vector(x, y, 500), Vector(x, y, -100));
		trace_t tr;
		server->Trace().TraceRay(r, MASK_PLAYERSOLID, nullptr, &tr);
		return tr.endpos.z;
	}
	float RunUntilLiftAt(float z, float fMaxSeconds)
	{
		return RunUntil([&] { return lift->m_vOrigin.z == z; }, fMaxSeconds);
	}
	CBaseEntity* lift = nullptr;
	CBaseEntity* shortLift = nullptr;
};

TEST_F(CLiftFixture, LiftsRestAtTheBottomOfTheirTravel)
{
	EXPECT_EQ(lift->m_vOrigin.z, -200.0f);
	EXPECT_EQ(shortLift->m_vOrigin.z, -56.0f);
	// Traces meet a lift where it is.
	EXPECT_EQ(FloorAt(0, 0), 0.0f);
	EXPECT_EQ(FloorAt(-560, 0), 146.0f); // the slab above the short lift
	EXPECT_EQ(FloorAt(-640, 0), 8.0f);
	// Standing on its edge does not start it; 33 units in from its side does.
	server->Teleport(*a, Vector(-60, 0, 0));
	ASSERT_TRUE(a->m_bOnGround);
	server->RunSeconds(3.0f);
	EXPECT_EQ(lift->m_vOrigin.z, -200.0f);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	server->Teleport(*a, Vector(-45, 0, 0));
	server->RunTicks(2);
	EXPECT_GT(lift->m_vOrigin.z, -200.0f);
}

TEST_F(CLiftFixture, RiderIsCarriedToTheTopWhereTheLiftWaitsThenReturns)
{
	server->Teleport(*a, Vector(0, 0, 0));
	ASSERT_TRUE(a->m_bOnGround);
	float fLastZ = a->m_vOrigin.z;
	bool bAlwaysOnGround = true, bAlwaysOnTop = true;
	float fStart = server->Time();
	while (lift->m_vOrigin.z < 0.0f && server->Time() - fStart < 3.0f)
	{
		server->RunTicks(1);
		Vector lo, hi;
		lift->AbsBounds(lo, hi);
		bAlwaysOnGround = bAlwaysOnGround && a->m_bOnGround;
		bAlwaysOnTop = bAlwaysOnTop && a->m_vOrigin.z == hi.z && a->m_vOrigin.z >= fLastZ;
		fLastZ = a->m_vOrigin.z;
	}
	// 200 units at the default speed of 200 a second.
	EXPECT_NEAR(server->Time() - fStart, 1.0f, 0.05f);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	EXPECT_EQ(a->m_vOrigin.z, 200.0f);
	EXPECT_TRUE(bAlwaysOnGround);
	EXPECT_TRUE(bAlwaysOnTop);
	EXPECT_EQ(FloorAt(40, 40), 200.0f);
	EXPECT_EQ(a->m_iHealth, 100);

	// A rider keeps it up; it waits "wait" seconds after he left, then comes down in a second.
	server->RunSeconds(3.0f);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	server->Teleport(*a, Vector(200, 0, 200));
	server->RunSeconds(1.9f);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	EXPECT_NEAR(RunUntilLiftAt(-200.0f, 3.0f), 1.1f, 0.05f);
	EXPECT_EQ(FloorAt(0, 0), 0.0f);
}

TEST_F(CLiftFixture, RiderComesDownWithTheLift)
{
	server->Teleport(*a, Vector(0, 0, 0));
	RunUntilLiftAt(0.0f, 3.0f);
	// He walks off onto the landing at the top.
	server->WalkTo(*a, Vector(200, 0, 200));
	server->RunSeconds(1.5f);
	EXPECT_GT(a->m_vOrigin.x, 150.0f);
	EXPECT_EQ(a->m_vOrigin.z, 200.0f);
	EXPECT_TRUE(a->m_bOnGround);
	// Going down, it carries whoever steps on it.
	RunUntil([&] { return lift->m_vOrigin.z <= -100.0f; }, 4.0f);
	ASSERT_LE(lift->m_vOrigin.z, -100.0f);
	Vector lo, hi;
	lift->AbsBounds(lo, hi);
	server->Teleport(*a, Vector(0, 0, hi.z));
	ASSERT_TRUE(a->m_bOnGround);
	// Standing on it while it goes down does not send it up again until it is at the bottom.
	bool bOnIt = true;
	while (lift->m_vOrigin.z > -200.0f && server->Time() < 60.0f)
	{
		server->RunTicks(1);
		lift->AbsBounds(lo, hi);
		bOnIt = bOnIt && a->m_bOnGround && a->m_vOrigin.z == hi.z;
	}
	EXPECT_TRUE(bOnIt);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	// At the bottom, the rider on it sends it up again.
	server->RunTicks(3);
	EXPECT_GT(lift->m_vOrigin.z, -200.0f);
}

TEST_F(CLiftFixture, PlayerUnderTheLiftStopsItGoingDownAndSendsItBack)
{
	server->Teleport(*a, Vector(0, 0, 0));
	RunUntilLiftAt(0.0f, 3.0f);
	server->Teleport(*a, Vector(200, 0, 200));
	server->RunSeconds(2.5f);
	ASSERT_LT(lift->m_vOrigin.z, 0.0f);
	// Under it, 72 tall: it comes down onto his head, strikes him and goes back up.
	server->Teleport(*a, Vector(0, 0, 0));
	float fLowest = lift->m_vOrigin.z;
	bool bWentUp = false;
	for (int i = 0; i < 300 && !bWentUp; ++i)
	{
		float z = lift->m_vOrigin.z;
		server->RunTicks(1);
		fLowest = std::min(fLowest, lift->m_vOrigin.z);
		bWentUp = lift->m_vOrigin.z > z;
	}
	EXPECT_TRUE(bWentUp);
	EXPECT_GE(fLowest + 184.0f, 72.0f); // its underside never went into him
	EXPECT_LT(fLowest + 184.0f, 72.0f + 4.0f);
	EXPECT_EQ(a->m_iHealth, 95);
	EXPECT_EQ(RunUntilLiftAt(0.0f, 3.0f) < 3.0f, true);
}

TEST_F(CLiftFixture, LiftRisingAgainstACeilingWithARiderGoesBack)
{
	// The short lift rises 56 under a slab 130 high: a standing rider meets it.
	server->Teleport(*a, Vector(-560, 0, 8));
	ASSERT_TRUE(a->m_bOnGround);
	float fHighest = shortLift->m_vOrigin.z;
	bool bCameBack = false;
	for (int i = 0; i < 400; ++i)
	{
		server->RunTicks(1);
		fHighest = std::max(fHighest, shortLift->m_vOrigin.z);
		if (shortLift->m_vOrigin.z < fHighest)
			bCameBack = true;
		if (bCameBack)
			break;
	}
	EXPECT_TRUE(bCameBack);
	EXPECT_LE(a->m_vOrigin.z + 72.0f, 130.0f);
	EXPECT_LT(a->m_iHealth, 100);
}

// Buttons: "touch" moves up when touched (built at its bottom, its top 8 above the floor, 288 tall less a
// lip of 8: it rises 280 at 1000 a second, waits 1 s); "used" waits for a player's use; "sideways" moves
// along x. Only the first is a lift.
const char* kButtonMap = R"({
  "name": "buttons",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]}],
  "entities": [
    {"class": "func_button", "origin": [0, 0, 0], "mins": [-64, -64, -280], "maxs": [64, 64, 8],
     "keys": {"spawnflags": "256", "movedir": "-90 0 0", "lip": "8", "speed": "1000", "wait": "1"}},
    {"class": "func_button", "origin": [400, 0, 0], "mins": [-64, -64, -280], "maxs": [64, 64, 8],
     "keys": {"movedir": "-90 0 0", "lip": "8", "speed": "1000"}},
    {"class": "func_button", "origin": [800, 0, 0], "mins": [-64, -64, -280], "maxs": [64, 64, 8],
     "keys": {"spawnflags": "256", "movedir": "0 0 0", "lip": "8", "speed": "1000"}}
  ]
})";

TEST(TouchButton, LiftsWhoeverTouchesItAndReturnsAfterItsWaitWhoeverStandsOnIt)
{
	auto server = simtest::StartServer(simtest::WriteMap(kButtonMap), 2);
	ASSERT_NE(server, nullptr);
	sim::CPlayer* a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
	ASSERT_NE(a, nullptr);
	server->Teleport(*a, Vector(-1000, -1000, 0));
	server->RunTicks(1);
	std::vector<CBaseEntity*> aButtons;
	for (int i = 3; i < server->Edicts().Count(); ++i)
		if (CBaseEntity* e = server->Edicts().Entity(i))
			if (e->m_sClassName == "func_button")
				aButtons.push_back(e);
	ASSERT_EQ(aButtons.size(), 3u);
	ASSERT_EQ(server->Rules().Lifts().size(), 1u);
	CBaseEntity* pTouch = aButtons[0];
	// Stepping onto its edge presses it: it carries him up 280 in about 0.28 s.
	server->Teleport(*a, Vector(-70, 0, 8));
	ASSERT_TRUE(a->m_bOnGround);
	float fStart = server->Time();
	while (pTouch->m_vOrigin.z < 280.0f && server->Time() - fStart < 2.0f)
		server->RunTicks(1);
	EXPECT_NEAR(server->Time() - fStart, 0.28f, 0.05f);
	EXPECT_EQ(pTouch->m_vOrigin.z, 280.0f);
	EXPECT_EQ(a->m_vOrigin.z, 288.0f);
	EXPECT_TRUE(a->m_bOnGround);
	// He stays on it: after its wait it takes him down again, and there it is pressed anew.
	server->RunSeconds(0.9f);
	EXPECT_EQ(pTouch->m_vOrigin.z, 280.0f);
	fStart = server->Time();
	while (pTouch->m_vOrigin.z > 0.0f && server->Time() - fStart < 2.0f)
		server->RunTicks(1);
	EXPECT_LT(server->Time() - fStart, 0.5f);
	EXPECT_EQ(a->m_vOrigin.z, 8.0f);
	EXPECT_EQ(a->m_iHealth, 100);
	server->RunTicks(3);
	EXPECT_GT(pTouch->m_vOrigin.z, 0.0f);
	// The others stay where they are for whoever stands on them.
	for (int k = 1; k < 3; ++k)
	{
		server->Teleport(*a, Vector(aButtons[k]->m_vOrigin.x, 0, 8));
		server->RunSeconds(1.0f);
		EXPECT_EQ(aButtons[k]->m_vOrigin, Vector(400.0f * k, 0, 0));
		EXPECT_EQ(a->m_vOrigin.z, 8.0f);
	}
}

// Door "lift" (flush with the floor, 16 thick) rises 16 + 384 to a landing 400 high when the trigger on its
// middle fires (at most every 5 s); a second trigger on the landing calls it too. Door "drop" rests at the
// top of a block 200 high and opens 200 down when its trigger fires, once only. The door without a name
// at (0, 600) opens upwards for a player coming near. Door "sunk" moves up but starts open, 200 over the
// floor, and opens back down to it. Door "press" comes down 200 onto whoever stands on its trigger under
// it and crushes him. The button at (-600, 600) is a platform pressed by standing on it: it rises 200 and
// then fires "liftage"; the one at (-600, 900) is not pressed by touching.
const char* kDoorMap = R"({
  "name": "door_lifts",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]},
             {"mins": [648, -64, 0], "maxs": [800, 64, 400]},
             {"mins": [-800, -64, 0], "maxs": [-648, 64, 200]}],
  "entities": [
    {"class": "func_door", "origin": [600, 0, 0], "mins": [-48, -48, -16], "maxs": [48, 48, 0],
     "keys": {"movedir": "-90 0 0", "targetname": "liftage", "lip": "-384", "speed": "600", "wait": "2"}},
    {"class": "trigger_multiple", "origin": [600, 0, 0], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "liftage", "wait": "5"}},
    {"class": "trigger_multiple", "origin": [760, 0, 400], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "liftage"}},
    {"class": "func_door", "origin": [-600, 0, 0], "mins": [-48, -48, 184], "maxs": [48, 48, 200],
     "keys": {"movedir": "90 0 0", "targetname": "drop", "lip": "-184"}},
    {"class": "trigger_multiple", "origin": [-600, 0, 200], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "drop", "wait": "-1"}},
    {"class": "func_door", "origin": [0, 600, 0], "mins": [-8, -48, 0], "maxs": [8, 48, 128],
     "keys": {"movedir": "-90 0 0", "speed": "100"}},
    {"class": "func_door", "origin": [0, -600, 0], "mins": [-48, -48, -16], "maxs": [48, 48, 0],
     "keys": {"movedir": "-90 0 0", "targetname": "sunk", "lip": "-184", "spawnflags": "1"}},
    {"class": "trigger_multiple", "origin": [0, -600, 200], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "sunk"}},
    {"class": "func_door", "origin": [600, 600, 0], "mins": [-48, -48, 184], "maxs": [48, 48, 200],
     "keys": {"movedir": "90 0 0", "targetname": "press", "lip": "-184", "spawnflags": "4", "dmg": "5"}},
    {"class": "trigger_multiple", "origin": [600, 600, 0], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "press"}},
    {"class": "func_button", "origin": [-600, 600, 0], "mins": [-48, -48, -16], "maxs": [48, 48, 0],
     "keys": {"movedir": "-90 0 0", "lip": "-184", "speed": "1000", "spawnflags": "256", "target": "liftage"}},
    {"class": "func_button", "origin": [-600, 900, 0], "mins": [-48, -48, -16], "maxs": [48, 48, 0],
     "keys": {"movedir": "-90 0 0", "lip": "-184", "speed": "1000"}}
  ]
})";

struct CDoorLiftFixture : CMoverFixture
{
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(Start(kDoorMap));
		for (CBaseEntity* e : Entities("func_door"))
		{
			std::string sName = e->KeyValue("targetname");
			(sName == "liftage" ? lift : sName == "drop" ? drop : sName == "sunk" ? sunk : sName == "press" ? press : gate) = e;
		}
		for (CBaseEntity* e : {lift, drop, sunk, press, gate})
			ASSERT_NE(e, nullptr);
	}
	// Runs until the door's origin is at z; the seconds it took. The rider, while the door moves, stays
	// on its top and on the ground (bRiding false otherwise).
	float RideUntil(CBaseEntity* door, float z, float fMaxSeconds)
	{
		return RunUntil(
		    [&] {
			    Vector lo, hi;
			    door->AbsBounds(lo, hi);
			    bRiding = bRiding && a->m_bOnGround && a->m_vOrigin.z == hi.z;
			    return door->m_vOrigin.z == z;
		    },
		    fMaxSeconds);
	}
	CBaseEntity* lift = nullptr;
	CBaseEntity* drop = nullptr;
	CBaseEntity* gate = nullptr;
	CBaseEntity* sunk = nullptr;
	CBaseEntity* press = nullptr;
	bool bRiding = true;
};

TEST_F(CDoorLiftFixture, TriggerOnTheDoorSendsItUpWithItsRiderUntilItsWaitIsOver)
{
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f); // built closed
	// Beside the trigger, even on the door and near it, nothing opens a named door.
	server->Teleport(*a, Vector(560, 0, 0));
	ASSERT_TRUE(a->m_bOnGround);
	server->RunSeconds(3.0f);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	// On the trigger: 400 up at 600 a second, the rider on its top all the way.
	server->Teleport(*a, Vector(600, 0, 0));
	float fStart = server->Time();
	EXPECT_NEAR(RideUntil(lift, 400.0f, 2.0f), 0.67f, 0.05f);
	EXPECT_EQ(a->m_vOrigin.z, 400.0f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_iHealth, 100);
	// Open for its wait, rider or not, then down again with him.
	server->RunSeconds(1.9f);
	EXPECT_EQ(lift->m_vOrigin.z, 400.0f);
	EXPECT_NEAR(RideUntil(lift, 0.0f, 2.0f), 0.77f, 0.05f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	// Back on its trigger, which fires again only 5 s after it fired.
	RunUntil([&] { return server->Time() - fStart >= 4.9f; }, 5.0f);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	server->RunSeconds(0.2f);
	EXPECT_GT(lift->m_vOrigin.z, 0.0f);
}

// A rider half over the landing when the door goes down stays on the landing, not carried into it.
TEST_F(CDoorLiftFixture, RiderHalfOnTheLandingStaysThereWhenTheDoorGoesDown)
{
	server->Teleport(*a, Vector(600, 0, 0));
	RideUntil(lift, 400.0f, 2.0f);
	server->Teleport(*a, Vector(640, 0, 400));
	ASSERT_TRUE(a->m_bOnGround);
	RunUntil([&] { return lift->m_vOrigin.z == 0.0f; }, 4.0f);
	ASSERT_EQ(lift->m_vOrigin.z, 0.0f);
	EXPECT_EQ(a->m_vOrigin.z, 400.0f);
	EXPECT_TRUE(a->m_bOnGround);
	Ray_t ray;
	ray.Init(a->m_vOrigin, a->m_vOrigin, a->Mins(), a->Maxs());
	trace_t tr;
	server->Trace().TraceRay(ray, MASK_PLAYERSOLID_BRUSHONLY, nullptr, &tr);
	EXPECT_FALSE(tr.startsolid);
}

TEST_F(CDoorLiftFixture, DoorFiredWhileClosingTurnsBackAndWaitsAgain)
{
	server->Teleport(*a, Vector(600, 0, 0));
	RideUntil(lift, 400.0f, 2.0f);
	server->Teleport(*a, Vector(-1000, -1000, 0));
	RunUntil([&] { return lift->m_vOrigin.z < 200.0f; }, 4.0f);
	ASSERT_LT(lift->m_vOrigin.z, 200.0f);
	ASSERT_GT(lift->m_vOrigin.z, 0.0f);
	// The trigger on the landing calls it back up.
	server->Teleport(*a, Vector(760, 0, 400));
	ASSERT_TRUE(a->m_bOnGround);
	server->RunTicks(1);
	server->Teleport(*a, Vector(-1000, -1000, 0));
	EXPECT_LT(RunUntil([&] { return lift->m_vOrigin.z == 400.0f; }, 2.0f), 0.4f);
	server->RunSeconds(1.9f);
	EXPECT_EQ(lift->m_vOrigin.z, 400.0f);
	EXPECT_LT(RunUntil([&] { return lift->m_vOrigin.z == 0.0f; }, 2.0f), 1.0f);
}

TEST_F(CDoorLiftFixture, DoorOpeningDownwardsTakesItsRiderDownAndItsOneShotTriggerFiresOnce)
{
	EXPECT_EQ(drop->m_vOrigin.z, 0.0f); // closed where it is built, its top flush with the block's
	server->Teleport(*a, Vector(-600, 0, 200));
	ASSERT_TRUE(a->m_bOnGround);
	// 200 down at the default 400 a second.
	EXPECT_NEAR(RideUntil(drop, -200.0f, 2.0f), 0.5f, 0.05f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	// Open for the default 2 s, then it carries him back up.
	server->RunSeconds(1.9f);
	EXPECT_EQ(drop->m_vOrigin.z, -200.0f);
	RideUntil(drop, 0.0f, 2.0f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_vOrigin.z, 200.0f);
	// Its trigger is spent.
	server->RunSeconds(3.0f);
	EXPECT_EQ(drop->m_vOrigin.z, 0.0f);
}

TEST_F(CDoorLiftFixture, DoorThatStartsOpenRestsAtTheOtherEndAndOpensBackToWhereItWasBuilt)
{
	EXPECT_EQ(sunk->m_vOrigin.z, 200.0f);
	server->Teleport(*a, Vector(0, -600, 200));
	ASSERT_TRUE(a->m_bOnGround);
	EXPECT_NEAR(RideUntil(sunk, 0.0f, 2.0f), 0.5f, 0.05f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	server->Teleport(*a, Vector(-1000, -1000, 0));
	server->RunSeconds(1.9f);
	EXPECT_EQ(sunk->m_vOrigin.z, 0.0f);
	EXPECT_LT(RunUntil([&] { return sunk->m_vOrigin.z == 200.0f; }, 2.0f), 0.7f);
}

TEST_F(CDoorLiftFixture, CrushingDoorKeepsPushingIntoThePlayerInItsWayUntilHeDies)
{
	server->Teleport(*a, Vector(600, 600, 0));
	float fLowest = press->m_vOrigin.z;
	bool bTurnedBack = false;
	for (int i = 0; i < 600 && !a->m_bDead; ++i)
	{
		float z = press->m_vOrigin.z;
		server->RunTicks(1);
		bTurnedBack = bTurnedBack || press->m_vOrigin.z > z;
		fLowest = std::min(fLowest, press->m_vOrigin.z);
	}
	EXPECT_TRUE(a->m_bDead);
	EXPECT_FALSE(bTurnedBack);
	EXPECT_GE(fLowest + 184.0f, 72.0f); // its underside stopped on his head
	// With him gone it goes on down, then back up after its wait.
	EXPECT_LT(RunUntil([&] { return press->m_vOrigin.z == -200.0f; }, 1.0f), 1.0f);
	EXPECT_LT(RunUntil([&] { return press->m_vOrigin.z == 0.0f; }, 4.0f), 4.0f);
}

TEST_F(CDoorLiftFixture, ButtonPressedByStandingOnItCarriesHimUpAndFiresItsTargetThere)
{
	std::vector<CBaseEntity*> aButtons = Entities("func_button");
	ASSERT_EQ(aButtons.size(), 2u);
	CBaseEntity* button = aButtons[0];
	// Not pressed by touching: it stays.
	server->Teleport(*a, Vector(-600, 900, 0));
	server->RunSeconds(1.0f);
	EXPECT_EQ(aButtons[1]->m_vOrigin.z, 0.0f);
	// 200 up at 1000 a second with him; the door it names starts once it is there.
	server->Teleport(*a, Vector(-600, 600, 0));
	EXPECT_NEAR(RideUntil(button, 200.0f, 1.0f), 0.2f, 0.05f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(lift->m_vOrigin.z, 0.0f);
	server->RunTicks(2);
	EXPECT_GT(lift->m_vOrigin.z, 0.0f);
	// Up for the default second, then back down with him; at rest with him on it, it is pressed again.
	server->RunSeconds(0.9f);
	EXPECT_EQ(button->m_vOrigin.z, 200.0f);
	RideUntil(button, 0.0f, 1.0f);
	EXPECT_TRUE(bRiding);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f);
	server->RunTicks(3);
	EXPECT_GT(button->m_vOrigin.z, 0.0f);
}

TEST_F(CDoorLiftFixture, DoorWithoutANameSlidesOpenForAPlayerComingNear)
{
	server->Teleport(*a, Vector(-40, 600, 0));
	server->RunTicks(1);
	// It moves at its speed, 120 up (its height less the default lip of 8), rather than appearing open.
	server->RunSeconds(0.5f);
	EXPECT_GT(gate->m_vOrigin.z, 30.0f);
	EXPECT_LT(gate->m_vOrigin.z, 70.0f);
	EXPECT_NEAR(RunUntil([&] { return gate->m_vOrigin.z == 120.0f; }, 2.0f), 0.7f, 0.05f);
	// It stays open while he is near, and closes after he has gone.
	server->RunSeconds(3.0f);
	EXPECT_EQ(gate->m_vOrigin.z, 120.0f);
	server->Teleport(*a, Vector(-1000, -1000, 0));
	EXPECT_LT(RunUntil([&] { return gate->m_vOrigin.z == 0.0f; }, 5.0f), 4.0f);
}

// Doors that move sideways open along their "movedir" by their size that way less their "lip" (8 unless
// given); one with no way given rises by its height less 4.
const char* kSidewaysDoorMap = R"({
  "name": "sideways_doors",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]}],
  "entities": [
    {"class": "func_door", "origin": [0, 0, 0], "mins": [-64, -8, 0], "maxs": [64, 8, 128],
     "keys": {"movedir": "0 180 0"}},
    {"class": "func_door", "origin": [0, 400, 0], "mins": [-8, -64, 0], "maxs": [8, 64, 128],
     "keys": {"movedir": "0 90 0", "lip": "16"}},
    {"class": "func_door", "origin": [400, 0, 0], "mins": [-8, -64, 0], "maxs": [8, 64, 128]}
  ]
})";

TEST_F(CMoverFixture, DoorsOpenTheWayTheyMove)
{
	ASSERT_NO_FATAL_FAILURE(Start(kSidewaysDoorMap));
	std::vector<CBaseEntity*> aDoors = Entities("func_door");
	ASSERT_EQ(aDoors.size(), 3u);
	const struct
	{
		Vector vNear;
		Vector vOpen; // the door's origin once open
	} aCases[] = {
	    {Vector(0, -60, 0), Vector(-120, 0, 0)},
	    {Vector(-60, 400, 0), Vector(0, 512, 0)},
	    {Vector(340, 0, 0), Vector(400, 0, 124)},
	};
	for (size_t i = 0; i < aDoors.size(); ++i)
	{
		SCOPED_TRACE(i);
		server->Teleport(*a, aCases[i].vNear);
		server->RunSeconds(0.5f);
		EXPECT_EQ(aDoors[i]->m_vOrigin, aCases[i].vOpen);
		server->Teleport(*a, Vector(-1000, -1000, 0));
		server->RunSeconds(5.0f);
	}
}

} // namespace

namespace
{
// Sliding doors: "gate" slides north at 100 a second (120: its width less the lip of 8) when the touch button
// at (-600, 0) fires it, or the button at (600, 600) that wants shots worth 12 health, and stays open 3 s; "crusher" slides east, crushing, when the trigger at (600, 300)
// fires it; "bridge" starts open (120 south of where it was built) and slides back there for 2 s when the
// trigger at (600, -300) fires it.
const char* kSlidingDoorMap = R"({
  "name": "sliding_doors",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]}],
  "entities": [
    {"class": "func_door", "origin": [0, 0, 0], "mins": [-8, -64, 0], "maxs": [8, 64, 128],
     "keys": {"movedir": "0 90 0", "speed": "100", "wait": "3", "targetname": "gate"}},
    {"class": "func_button", "origin": [-600, 0, 0], "mins": [-8, -8, 0], "maxs": [8, 8, 64],
     "keys": {"spawnflags": "256", "target": "gate"}},
    {"class": "func_button", "origin": [600, 600, 0], "mins": [-8, -16, 32], "maxs": [8, 16, 96],
     "keys": {"health": "12", "target": "gate"}},
    {"class": "func_door", "origin": [0, 300, 0], "mins": [-64, -8, 0], "maxs": [64, 8, 128],
     "keys": {"movedir": "0 0 0", "spawnflags": "4", "dmg": "30", "wait": "1", "targetname": "crusher"}},
    {"class": "trigger_multiple", "origin": [600, 300, 0], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "crusher", "wait": "-1"}},
    {"class": "func_door", "origin": [0, -300, 0], "mins": [-8, -64, 0], "maxs": [8, 64, 128],
     "keys": {"movedir": "0 270 0", "spawnflags": "1", "targetname": "bridge"}},
    {"class": "trigger_multiple", "origin": [600, -300, 0], "mins": [-8, -8, 0], "maxs": [8, 8, 8],
     "keys": {"target": "bridge", "wait": "-1"}}
  ]
})";

struct CSlidingDoorFixture : CMoverFixture
{
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(Start(kSlidingDoorMap));
		std::vector<CBaseEntity*> aDoors = Entities("func_door");
		ASSERT_EQ(aDoors.size(), 3u);
		gate = aDoors[0];
		crusher = aDoors[1];
		bridge = aDoors[2];
	}
	// A touches the thing at vWhere for a tick, then goes back out of the way.
	void Touch(const Vector& vWhere)
	{
		server->Teleport(*a, vWhere);
		server->RunTicks(1);
		server->Teleport(*a, Vector(-1000, -1000, 0));
	}
	CBaseEntity* gate = nullptr;
	CBaseEntity* crusher = nullptr;
	CBaseEntity* bridge = nullptr;
};

TEST_F(CSlidingDoorFixture, ADoorSlidesAtItsSpeedWaitsOpenAndSlidesBack)
{
	server->RunSeconds(1.0f);
	EXPECT_EQ(gate->m_vOrigin, Vector(0, 0, 0));
	Touch(Vector(-600, 0, 0));
	server->RunSeconds(0.6f);
	EXPECT_NEAR(gate->m_vOrigin.y, 60.0f, 4.0f);
	EXPECT_EQ(gate->m_vOrigin.x, 0.0f);
	EXPECT_NEAR(RunUntil([&] { return gate->m_vOrigin.y == 120.0f; }, 2.0f), 0.6f, 0.05f);
	// Open for its wait, then back at the same speed.
	EXPECT_NEAR(RunUntil([&] { return gate->m_vOrigin.y < 120.0f; }, 5.0f), 3.0f, 0.05f);
	EXPECT_NEAR(RunUntil([&] { return gate->m_vOrigin.y == 0.0f; }, 5.0f), 1.2f, 0.05f);
}

TEST_F(CSlidingDoorFixture, AButtonWithHealthGoesWhenShotsTookItAll)
{
	server->Teleport(*a, Vector(400, 600, 0));
	a->m_aAngles = QAngle(0, 0, 0);
	a->m_aWeapons["weapon_pistol"] = {18, 150};
	a->m_sActiveWeapon = "weapon_pistol";
	// Touching it does nothing; one shot of 8 neither; the second does.
	Touch(Vector(600 - 24, 600, 0));
	server->Teleport(*a, Vector(400, 600, 0));
	server->RunSeconds(0.5f);
	EXPECT_EQ(gate->m_vOrigin.y, 0.0f);
	CBotCmd cmd;
	cmd.viewangles = QAngle(0, 0, 0);
	cmd.buttons = IN_ATTACK;
	server->SetCommand(*a, cmd);
	server->RunTicks(1);
	cmd.buttons = 0;
	server->SetCommand(*a, cmd);
	server->RunSeconds(0.3f);
	EXPECT_EQ(gate->m_vOrigin.y, 0.0f);
	cmd.buttons = IN_ATTACK;
	server->SetCommand(*a, cmd);
	server->RunTicks(1);
	server->RunSeconds(0.3f);
	EXPECT_GT(gate->m_vOrigin.y, 0.0f);
}

TEST_F(CSlidingDoorFixture, APlayerInTheWayOfAClosingDoorSendsItBackOpen)
{
	Touch(Vector(-600, 0, 0));
	ASSERT_LT(RunUntil([&] { return gate->m_vOrigin.y == 120.0f; }, 2.0f), 2.0f);
	// He steps into the doorway before it closes: it comes to him, hurts him a little and opens again.
	server->Teleport(*a, Vector(0, 20, 0));
	int iHealth = a->m_iHealth;
	ASSERT_LT(RunUntil([&] { return gate->m_vOrigin.y < 120.0f; }, 4.0f), 4.0f);
	EXPECT_LT(RunUntil([&] { return a->m_iHealth < iHealth; }, 2.0f), 2.0f);
	EXPECT_EQ(a->m_iHealth, iHealth - 2);
	EXPECT_LT(RunUntil([&] { return gate->m_vOrigin.y == 120.0f; }, 2.0f), 2.0f);
	EXPECT_FALSE(a->m_bDead);
}

TEST_F(CSlidingDoorFixture, ACrusherKeepsPushingIntoThePlayerInItsWayUntilHeDies)
{
	server->Teleport(*a, Vector(100, 300, 0));
	server->RunTicks(1);
	Touch(Vector(600, 300, 0));
	server->Teleport(*a, Vector(100, 300, 0));
	EXPECT_LT(RunUntil([&] { return a->m_bDead; }, 3.0f), 1.0f);
	EXPECT_GT(crusher->m_vOrigin.x, 0.0f);
	EXPECT_LT(crusher->m_vOrigin.x, 120.0f);
}

TEST_F(CSlidingDoorFixture, ADoorThatStartsOpenSlidesShutWhenUsedAndOpensAgainAfterItsWait)
{
	EXPECT_EQ(bridge->m_vOrigin, Vector(0, -420, 0));
	Touch(Vector(600, -300, 0));
	EXPECT_NEAR(RunUntil([&] { return bridge->m_vOrigin.y == -300.0f; }, 2.0f), 0.3f, 0.05f);
	EXPECT_NEAR(RunUntil([&] { return bridge->m_vOrigin.y < -300.0f; }, 5.0f), 2.0f, 0.05f);
	EXPECT_LT(RunUntil([&] { return bridge->m_vOrigin.y == -420.0f; }, 2.0f), 0.5f);
}
} // namespace
