// Lifts: rest at the bottom, rise under a rider, wait at the top, come back, and stop for a player below.
#include <gtest/gtest.h>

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

struct CLiftFixture : ::testing::Test
{
	void SetUp() override
	{
		server = simtest::StartServer(simtest::WriteMap(kMap), 2);
		ASSERT_NE(server, nullptr);
		a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
		ASSERT_NE(a, nullptr);
		server->Teleport(*a, Vector(-1000, -1000, 0));
		server->RunTicks(1);
		for (int i = 3; i < server->Edicts().Count(); ++i)
			if (CBaseEntity* e = server->Edicts().Entity(i))
				if (e->m_sClassName == "func_plat")
					(lift ? shortLift : lift) = e;
		ASSERT_NE(lift, nullptr);
		ASSERT_NE(shortLift, nullptr);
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
	// Runs until the condition holds or the time is up; the seconds it took.
	template <class F> float RunUntil(F fnDone, float fMaxSeconds)
	{
		float fStart = server->Time();
		while (!fnDone() && server->Time() - fStart < fMaxSeconds)
			server->RunTicks(1);
		return server->Time() - fStart;
	}
	float RunUntilLiftAt(float z, float fMaxSeconds)
	{
		return RunUntil([&] { return lift->m_vOrigin.z == z; }, fMaxSeconds);
	}
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* a = nullptr;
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

} // namespace
