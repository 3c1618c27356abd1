#include <gtest/gtest.h>

#include <cmath>

#include "fake_plugin.h"
#include "plugin/quake_map_writer.h"

namespace
{

// A long corridor along +x with obstacles placed per test.
std::string Corridor(const std::string& sExtra, const std::string& sWater = "", const std::string& sLadders = "")
{
	return R"({"name": "corridor", "solids": [
	  {"mins": [-512, -512, -16], "maxs": [2048, 512, 0]})" +
	       sExtra + R"(], "water": [)" + sWater + R"(], "ladders": [)" + sLadders +
	       R"(], "spawns": [{"origin": [0, 0, 0]}, {"origin": [1800, 400, 0]}, {"origin": [1800, -400, 0]}]})";
}

struct CMoveFixture : ::testing::Test
{
	void Start(const std::string& sMap) { StartFile(simtest::WriteMap(sMap)); }
	void StartFile(const std::string& sMapFile)
	{
		simtest::CFakePlugin::Get().Reset();
		sim::CServerOptions opt;
		opt.sMapFile = sMapFile;
		opt.sGameDir = simtest::TempDir();
		opt.iMaxPlayers = 4;
		server = std::make_unique<sim::CServer>(opt);
		ASSERT_TRUE(server->Start());
		p = server->Player(server->ConnectHuman("Walker", "STEAM_0:0:5"));
		ASSERT_NE(p, nullptr);
		server->RunTicks(2);
	}
	void Command(float fwd, int buttons = 0, float yaw = 0, float pitch = 0, float up = 0)
	{
		CBotCmd c;
		c.forwardmove = fwd;
		c.buttons = buttons;
		c.upmove = up;
		c.viewangles = QAngle(pitch, yaw, 0);
		server->SetCommand(*p, c);
	}
	// Highest feet position of a jump from where the player stands.
	float JumpPeak()
	{
		Command(0, IN_JUMP);
		float fPeak = 0;
		for (int i = 0; i < 60; ++i)
		{
			server->RunTicks(1);
			fPeak = std::max(fPeak, p->m_vOrigin.z);
		}
		return fPeak;
	}
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* p = nullptr;
};

TEST_F(CMoveFixture, WalkSpeeds)
{
	Start(Corridor(""));
	struct { int buttons; float fwd; float speed; } cases[] = {
	    {0, 190, 190}, {IN_SPEED, 400, 320}, {IN_WALK, 190, 150}, {0, 1000, 190}, {IN_DUCK, 190, 190.0f / 3}};
	for (auto& c : cases)
	{
		// Up to speed (and ducked) first.
		server->Teleport(*p, Vector(0, 0, 0));
		Command(0, c.buttons);
		server->RunTicks(30);
		Command(c.fwd, c.buttons);
		server->RunTicks(30);
		float x0 = p->m_vOrigin.x;
		server->RunTicks(67);
		float dist = p->m_vOrigin.x - x0;
		EXPECT_NEAR(dist, c.speed * 67 / 66.67f, 1.0f) << c.buttons;
		EXPECT_NEAR(p->m_vOrigin.z, 0.0f, 0.01f);
	}
}

TEST_F(CMoveFixture, StepsUpTo18ButNot20)
{
	Start(Corridor(R"(, {"mins": [100, -512, 0], "maxs": [2048, 512, 18]}, {"mins": [400, -512, 0], "maxs": [2048, 512, 38]})"));
	server->Teleport(*p, Vector(0, 0, 0));
	Command(190);
	server->RunSeconds(3.0f);
	// Up the 18 step, stopped at the next 20 rise (38 - 18).
	EXPECT_NEAR(p->m_vOrigin.x, 400 - 16, 0.1f);
	EXPECT_NEAR(p->m_vOrigin.z, 18.0f, 0.01f);
	// With a jump it gets up.
	Command(190, IN_JUMP);
	server->RunSeconds(1.0f);
	EXPECT_NEAR(p->m_vOrigin.z, 38.0f, 0.01f);
	EXPECT_GT(p->m_vOrigin.x, 400);
}

TEST_F(CMoveFixture, JumpHeightAndCrouchJump)
{
	Start(Corridor(R"(, {"mins": [100, -512, 0], "maxs": [300, 512, 56]})"));
	// A plain jump peaks at about 21 units.
	server->Teleport(*p, Vector(-200, 0, 0));
	server->RunTicks(5);
	EXPECT_NEAR(JumpPeak(), 21.3f, 0.5f);
	// Walking and jumping does not clear 56 units...
	server->Teleport(*p, Vector(50, 0, 0));
	Command(0);
	server->RunTicks(5);
	Command(190, IN_JUMP);
	server->RunSeconds(1.0f);
	EXPECT_LT(p->m_vOrigin.x, 100.0f);
	// ...a crouch-jump does.
	Command(0);
	server->RunTicks(5);
	Command(190, IN_JUMP | IN_DUCK);
	server->RunSeconds(1.0f);
	EXPECT_GT(p->m_vOrigin.x, 100.0f);
	EXPECT_NEAR(p->m_vOrigin.z, 56.0f, 0.01f);
	EXPECT_TRUE(p->m_bDucked);
}

TEST_F(CMoveFixture, CrouchUnderVent)
{
	// Opening 40 high between x 100 and 200.
	Start(Corridor(R"(, {"mins": [100, -512, 40], "maxs": [200, 512, 200]})"));
	server->Teleport(*p, Vector(0, 0, 0));
	Command(190);
	server->RunSeconds(2.0f);
	EXPECT_NEAR(p->m_vOrigin.x, 100 - 16, 0.1f);
	Command(190, IN_DUCK);
	server->RunSeconds(4.0f);
	EXPECT_GT(p->m_vOrigin.x, 200 + 16);
	// Standing up under the vent is refused.
	server->Teleport(*p, Vector(150, 0, 0));
	Command(0, IN_DUCK);
	server->RunTicks(3);
	Command(0, 0);
	server->RunTicks(3);
	EXPECT_TRUE(p->m_bDucked);
}

// Wall from x 100 up to 200, a ladder box in front of it: a useable ladder up the wall.
std::string LadderCorridor()
{
	return Corridor(R"(, {"mins": [100, -512, 0], "maxs": [2048, 512, 200]})", "",
	                R"({"mins": [80, -32, 0], "maxs": [100, 32, 210]})");
}

TEST_F(CMoveFixture, LadderMountedWithUseClimbedAndLeftAtTheTop)
{
	Start(LadderCorridor());
	ASSERT_EQ(1u, server->Rules().m_cMovement.Ladders().size());
	const sim::CLadder& l = server->Rules().m_cMovement.Ladders()[0];
	EXPECT_NEAR(l.m_vBottom.x, 84.0f, 1.0f); // against the wall, where a player fits
	EXPECT_FALSE(l.m_aDismounts.empty());
	// Walking into it does not climb it without facing along it... 
	server->Teleport(*p, Vector(40, -60, 0));
	Command(190, IN_FORWARD, 90);
	server->RunSeconds(1.0f);
	EXPECT_LT(p->m_iLadder, 0);
	EXPECT_LT(p->m_vOrigin.z, 1.0f);
	// ...use near it, facing it, mounts it.
	server->Teleport(*p, Vector(40, 0, 0));
	Command(0);
	server->RunTicks(2);
	Command(0, IN_USE);
	server->RunSeconds(0.5f);
	EXPECT_EQ(0, p->m_iLadder);
	EXPECT_NEAR(p->m_vOrigin.x, l.m_vBottom.x, 0.5f);
	// A mounted player without movement buttons holds still.
	Command(0);
	float z0 = p->m_vOrigin.z;
	server->RunSeconds(1.0f);
	EXPECT_FLOAT_EQ(z0, p->m_vOrigin.z);
	EXPECT_EQ(0, p->m_iLadder);
	// Forward climbs at the ladder speed, up when looking level or up, down when looking down.
	Command(190, IN_FORWARD);
	server->RunSeconds(0.5f);
	EXPECT_NEAR(p->m_vOrigin.z - z0, 200.0f * 0.5f, 6.0f);
	Command(190, IN_FORWARD, 0, 60);
	server->RunSeconds(0.25f);
	EXPECT_NEAR(p->m_vOrigin.z - z0, 200.0f * 0.25f, 6.0f);
	// Up to the top, where moving on steps off onto the ledge.
	Command(190, IN_FORWARD);
	server->RunSeconds(2.0f);
	EXPECT_LT(p->m_iLadder, 0);
	EXPECT_NEAR(p->m_vOrigin.z, 200.0f, 0.5f);
	EXPECT_GT(p->m_vOrigin.x, 100.0f);
	EXPECT_TRUE(p->m_bOnGround);
}

TEST_F(CMoveFixture, LadderLeftWithUseOrJumpAndMapLaddersAsEntities)
{
	// A ladder given as the game's entities: its two ends and a dismount spot on the ledge.
	Start(R"({"name": "ladder_entities", "solids": [{"mins": [-512, -512, -16], "maxs": [2048, 512, 0]},
	  {"mins": [100, -512, 0], "maxs": [2048, 512, 200]}],
	  "spawns": [{"origin": [0, 0, 0]}, {"origin": [-400, 400, 0]}],
	  "entities": [
	  {"class": "func_useableladder", "origin": [0, 0, 0], "keys": {"point0": "84 0 200", "point1": "84 0 0"}},
	  {"class": "info_ladder_dismount", "origin": [120, 0, 200]},
	  {"class": "info_ladder_dismount", "origin": [120, 0, 900]},
	  {"class": "func_useableladder", "origin": [0, 0, 0], "keys": {"point0": "84 0 200"}}],
	  "ladders": [{"mins": [300, -32, 0], "maxs": [320, 32, 100]}]})");
	// A ladder box inside the wall and an entity ladder without its lower end are no ladders, and said so.
	EXPECT_NE(std::string::npos, server->ConsoleText().find("Map ladder_entities: ladders 0: no line in or beside "
	                                                        "the box where a player fits all the way up; not a ladder."));
	EXPECT_NE(std::string::npos, server->ConsoleText().find("must be three numbers each; not a ladder."));
	ASSERT_EQ(1u, server->Rules().m_cMovement.Ladders().size());
	const sim::CLadder& l = server->Rules().m_cMovement.Ladders()[0];
	EXPECT_EQ(Vector(84, 0, 0), l.m_vBottom);
	EXPECT_EQ(Vector(84, 0, 200), l.m_vTop);
	EXPECT_EQ((std::vector<Vector>{Vector(120, 0, 200)}), l.m_aDismounts); // the far one is not its own
	server->Teleport(*p, Vector(40, 0, 0));
	Command(0, IN_USE);
	server->RunSeconds(0.5f);
	ASSERT_EQ(0, p->m_iLadder);
	Command(190, IN_FORWARD);
	server->RunSeconds(0.4f);
	// Use halfway up lets go and the player falls back.
	Command(0, IN_USE);
	server->RunTicks(1);
	EXPECT_LT(p->m_iLadder, 0);
	Command(0);
	server->RunSeconds(1.5f);
	EXPECT_NEAR(p->m_vOrigin.z, 0.0f, 0.5f);
	// Jump lets go too.
	server->Teleport(*p, Vector(40, 0, 0));
	Command(0, IN_USE);
	server->RunSeconds(0.5f);
	ASSERT_EQ(0, p->m_iLadder);
	Command(0, IN_JUMP, 180);
	server->RunTicks(1);
	EXPECT_LT(p->m_iLadder, 0);
	server->RunSeconds(1.0f);
	EXPECT_LT(p->m_vOrigin.x, 60.0f);
}

TEST_F(CMoveFixture, SwimmingAndSinking)
{
	Start(Corridor(R"(, {"mins": [200, -512, -400], "maxs": [600, 512, -384]})",
	               R"({"mins": [200, -512, -384], "maxs": [600, 512, -16]})"));
	server->Teleport(*p, Vector(400, 0, -200));
	Command(0);
	server->RunSeconds(0.5f);
	EXPECT_TRUE(p->m_bInWater);
	float z0 = p->m_vOrigin.z;
	server->RunSeconds(1.0f);
	EXPECT_NEAR(p->m_vOrigin.z, z0 - 48, 1.0f); // slow sinking, no free fall
	Command(0, 0, 0, 0, 190);
	server->RunSeconds(0.5f);
	EXPECT_GT(p->m_vOrigin.z, z0 - 48);
	Command(190, 0, 0, 0, 0);
	server->RunSeconds(0.5f);
	float x0 = p->m_vOrigin.x;
	server->RunSeconds(0.5f);
	EXPECT_NEAR(p->m_vOrigin.x - x0, 190 * 0.8f * 0.5f, 3.0f);
}

TEST_F(CMoveFixture, FallsWithGravityAndPlayersBlock)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(0, 0, 300));
	Command(0);
	server->RunTicks(33);
	float t = 33 / 66.67f;
	EXPECT_NEAR(p->m_vOrigin.z, 300 - 0.5f * 600 * t * t, 1.0f);
	server->RunSeconds(1.0f);
	EXPECT_NEAR(p->m_vOrigin.z, 0.0f, 0.01f);
	// A second player stands in the way.
	sim::CPlayer* other = server->Player(server->ConnectHuman("Wall", "STEAM_0:0:6"));
	server->Teleport(*other, Vector(200, 0, 0));
	server->Teleport(*p, Vector(0, 0, 0));
	server->RunTicks(3);
	Command(190);
	server->RunSeconds(2.0f);
	EXPECT_NEAR(p->m_vOrigin.x, 200 - 32, 0.1f);
}

TEST_F(CMoveFixture, PlayerBoxesStayUnturnedWhateverTheView)
{
	Start(Corridor(""));
	sim::CPlayer* other = server->Player(server->ConnectHuman("Turner", "STEAM_0:0:6"));
	server->Teleport(*p, Vector(0, 0, 0));
	server->Teleport(*other, Vector(33, 0, 0));
	CBotCmd c;
	c.viewangles = QAngle(60, 45, 0); // looking down and aside
	server->SetCommand(*other, c);
	server->RunTicks(3);
	Vector lo, hi;
	other->AbsBounds(lo, hi);
	EXPECT_EQ(Vector(33 - 16, -16, 0), lo);
	EXPECT_EQ(Vector(33 + 16, 16, 72), hi);
	// A turned box would reach into the neighbour, who then could not move at all.
	Command(190, 0, 180);
	server->RunSeconds(1.0f);
	EXPECT_LT(p->m_vOrigin.x, -150.0f);
}

TEST_F(CMoveFixture, CommandThatIsNoNumberMovesNowhere)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(0, 0, 0));
	Command(0, 0, 30);
	server->RunTicks(2);
	const float fNan = std::nanf("");
	struct { float fwd, yaw, pitch; } cases[] = {{fNan, 30, 0}, {190, fNan, 0}, {190, 30, fNan}, {190, INFINITY, 0}};
	for (auto& k : cases)
	{
		Vector vBefore = p->m_vOrigin;
		Command(k.fwd, 0, k.yaw, k.pitch);
		server->RunTicks(10);
		EXPECT_TRUE(std::isfinite(p->m_vOrigin.x) && std::isfinite(p->m_vOrigin.y) && std::isfinite(p->m_vOrigin.z));
		EXPECT_FLOAT_EQ(30.0f, p->m_aAngles.y);
		if (!std::isfinite(k.fwd))
		{
			EXPECT_EQ(vBefore, p->m_vOrigin);
		}
	}
}

TEST_F(CMoveFixture, ScriptedWalkReachesTarget)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(0, 0, 0));
	server->ServerCommand("sim_walk Walker 300 100 0");
	server->RunSeconds(3.0f);
	EXPECT_LT((p->m_vOrigin - Vector(300, 100, 0)).Length2D(), 8.0f);
	EXPECT_FALSE(p->m_bWalking);
}

} // namespace

namespace
{

const float fTick = 1.0f / 66.67f;

float Speed2D(const sim::CPlayer* p) { return p->m_vVelocity.Length2D(); }

// Each figure measured in the simulation against the game's value (5 % or the stated slack).
struct CFigure
{
	const char* m_szName;
	float m_fGame;
	float m_fSlack; // absolute; 0: 5 % of the game's value
};

TEST_F(CMoveFixture, FiguresMatchTheGame)
{
	Start(Corridor(""));
	std::vector<std::pair<CFigure, float>> aMeasured;
	auto Measure = [&](CFigure f, float fValue) { aMeasured.push_back({f, fValue}); };
	auto Ticks = [&](std::function<bool()> fnDone, int iMax) {
		int n = 0;
		while (!fnDone() && n < iMax)
		{
			server->RunTicks(1);
			++n;
		}
		return n * fTick;
	};

	// Time to full running speed from rest.
	server->Teleport(*p, Vector(0, 0, 0));
	Command(190);
	Measure({"time to running speed (s)", 0.135f, 0}, Ticks([&] { return Speed2D(p) >= 189.9f; }, 200));
	// Stopping from running speed: time and distance.
	server->RunTicks(20);
	float x0 = p->m_vOrigin.x;
	Command(0);
	Measure({"time to stop from 190 (s)", 0.42f, 0}, Ticks([&] { return Speed2D(p) == 0.0f; }, 200));
	Measure({"distance to stop from 190", 33.0f, 0}, p->m_vOrigin.x - x0);
	// Speed a forward move adds in the air from rest.
	server->Teleport(*p, Vector(0, 0, 1000));
	Command(190);
	server->RunSeconds(1.0f);
	Measure({"air speed from rest", 30.0f, 0}, Speed2D(p));
	// Duck and unduck on the ground.
	server->Teleport(*p, Vector(0, 0, 0));
	Command(0);
	server->RunTicks(2);
	Command(0, IN_DUCK);
	Measure({"duck time (s)", 0.4f, 0.03f}, Ticks([&] { return p->m_bDucked; }, 200));
	Command(0);
	// Both end on the first tick past the time, as in the game.
	Measure({"unduck time (s)", 0.2f, 0.03f}, Ticks([&] { return !p->m_bDucked; }, 200));
	// Sprinting lasts 4 s from a full suit; the empty suit refills in 8 s after half a second.
	server->Teleport(*p, Vector(-500, 0, 0));
	Command(0);
	server->RunTicks(2);
	Command(320, IN_SPEED);
	server->RunTicks(1);
	Measure({"sprint time on a full suit (s)", 4.0f, 0}, Ticks([&] { return !p->m_bSprinting; }, 1000));
	Command(0);
	Measure({"suit recharge from empty (s)", 8.5f, 0}, Ticks([&] { return p->m_fSuitPower >= 100.0f; }, 1000));
	// A plain jump.
	server->Teleport(*p, Vector(0, 0, 0));
	server->RunTicks(2);
	Measure({"jump height", 21.3f, 0}, JumpPeak());
	// Landing from 400 units takes the fixed 10 of the game's default mp_falldamage 0, armour or not; with
	// mp_falldamage 1 (speed - 526.5) * 100 / (922.5 - 526.5), speed = sqrt(2 * 600 * 400).
	auto fall = [&](float fHeight) {
		p->m_iHealth = 100;
		p->m_iArmor = 50;
		server->Teleport(*p, Vector(0, 0, fHeight));
		Command(0);
		server->RunSeconds(2.0f);
		EXPECT_EQ(50, p->m_iArmor) << "a fall of " << fHeight;
		return (float)(100 - p->m_iHealth);
	};
	Measure({"damage of a 400 unit fall", 10.0f, 0}, fall(400));
	Measure({"damage of a 200 unit fall", 0.0f, 0.01f}, fall(200));
	server->Console().Execute("mp_falldamage 1");
	Measure({"damage of a 400 unit fall, mp_falldamage 1", (std::sqrt(2.0f * 600 * 400) - 526.5f) * 100 / (922.5f - 526.5f), 0},
	        fall(400));
	server->Console().Execute("mp_falldamage 0");

	for (const auto& m : aMeasured)
	{
		float fSlack = m.first.m_fSlack > 0 ? m.first.m_fSlack : 0.05f * m.first.m_fGame;
		EXPECT_NEAR(m.second, m.first.m_fGame, fSlack) << m.first.m_szName;
	}
}

TEST_F(CMoveFixture, SprintNeedsSuitPowerToStartAndWalkOrDuckEndsIt)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(-500, 0, 0));
	Command(0);
	server->RunTicks(2);
	// Too little power: the sprint button does not start a sprint.
	p->m_fSuitPower = 9.0f;
	Command(320, IN_SPEED);
	server->RunTicks(30);
	EXPECT_FALSE(p->m_bSprinting);
	EXPECT_NEAR(Speed2D(p), 190.0f, 0.5f);
	// Standing still while sprinting costs nothing.
	Command(0);
	server->RunTicks(40);
	p->m_fSuitPower = 50.0f;
	Command(0, IN_SPEED);
	server->RunTicks(30);
	EXPECT_TRUE(p->m_bSprinting);
	EXPECT_FLOAT_EQ(50.0f, p->m_fSuitPower);
	// The walk button does not end a sprint, letting go of the sprint button does; so does ducking on the
	// ground.
	Command(320, IN_SPEED | IN_WALK);
	server->RunTicks(1);
	EXPECT_TRUE(p->m_bSprinting);
	Command(320, IN_WALK);
	server->RunTicks(30);
	EXPECT_FALSE(p->m_bSprinting);
	EXPECT_NEAR(Speed2D(p), 150.0f, 0.5f);
	Command(320, IN_SPEED);
	server->RunTicks(1);
	EXPECT_TRUE(p->m_bSprinting);
	Command(320, IN_SPEED | IN_DUCK);
	server->RunSeconds(0.5f);
	EXPECT_FALSE(p->m_bSprinting);
}

TEST_F(CMoveFixture, NoJumpWhileStandingUpAndDuckInTheAirIsAtOnce)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(0, 0, 0));
	Command(0, IN_DUCK);
	server->RunSeconds(0.5f);
	ASSERT_TRUE(p->m_bDucked);
	// Let go of duck and press jump: still standing up, no jump.
	Command(0, IN_JUMP);
	server->RunTicks(1);
	EXPECT_NEAR(p->m_vOrigin.z, 0.0f, 0.01f);
	// In the air ducking tucks the legs up at once.
	server->Teleport(*p, Vector(0, 0, 300));
	Command(0);
	server->RunTicks(2);
	Command(0, IN_DUCK);
	float z = p->m_vOrigin.z;
	server->RunTicks(1);
	EXPECT_TRUE(p->m_bDucked);
	EXPECT_GT(p->m_vOrigin.z, z + 30.0f);
}

} // namespace

namespace
{

TEST_F(CMoveFixture, LaddersOfAnyHeightLoadAtOnce)
{
	// A box and an entity ladder reaching to the float range: sampled at a bounded number of heights.
	Start(R"({"name": "tall_ladders", "solids": [{"mins": [-512, -512, -16], "maxs": [512, 512, 0]}],
	  "ladders": [{"mins": [100, -16, 0], "maxs": [120, 16, 1e30]}],
	  "spawns": [{"origin": [0, 0, 0]}, {"origin": [-400, 400, 0]}],
	  "entities": [{"class": "func_useableladder", "origin": [0, 0, 0], "keys": {"point0": "-100 0 3e38", "point1": "-100 0 0"}}]})");
	EXPECT_EQ(2u, server->Rules().m_cMovement.Ladders().size());
}

} // namespace

namespace
{

TEST_F(CMoveFixture, EyeGoesDownAndUpSmoothlyWhileDucking)
{
	Start(Corridor(""));
	server->Teleport(*p, Vector(0, 0, 0));
	Command(0, IN_DUCK);
	server->RunTicks(14); // about half of the duck: half way down, still the standing hull
	float fHalf = p->Eye().z - p->m_vOrigin.z;
	EXPECT_GT(fHalf, 40.0f);
	EXPECT_LT(fHalf, 52.0f);
	EXPECT_FALSE(p->m_bDucked);
	// Let go: back up along the part already done.
	Command(0);
	server->RunTicks(2);
	EXPECT_GT(p->Eye().z - p->m_vOrigin.z, fHalf);
	server->RunTicks(10);
	EXPECT_FLOAT_EQ(64.0f, p->Eye().z - p->m_vOrigin.z);
	// Fully ducked the eye is at 28; standing up it rises during 0.2 s.
	Command(0, IN_DUCK);
	server->RunSeconds(0.5f);
	EXPECT_FLOAT_EQ(28.0f, p->Eye().z - p->m_vOrigin.z);
	Command(0);
	server->RunTicks(7);
	float fUp = p->Eye().z - p->m_vOrigin.z;
	EXPECT_GT(fUp, 28.0f);
	EXPECT_LT(fUp, 64.0f);
	EXPECT_TRUE(p->m_bDucked);
}

} // namespace

namespace
{

TEST_F(CMoveFixture, SwimmerAtALedgeJumpsOutOfTheWater)
{
	// A pit 128 deep with water up to 8 below its rim; the floor around it at 0.
	Start(R"({"name": "pit", "solids": [
	  {"mins": [-512, -512, -144], "maxs": [200, 512, 0]}, {"mins": [600, -512, -144], "maxs": [1024, 512, 0]},
	  {"mins": [200, -512, -144], "maxs": [600, 512, -128]},
	  {"mins": [200, -512, -128], "maxs": [600, -300, 0]}, {"mins": [200, 300, -128], "maxs": [600, 512, 0]}],
	  "water": [{"mins": [200, -300, -128], "maxs": [600, 300, -8]}],
	  "spawns": [{"origin": [-300, 0, 0]}, {"origin": [-300, 300, 0]}]})");
	// From the bottom: swimming forward and up towards the east rim, out onto the floor beyond it.
	server->Teleport(*p, Vector(500, 0, -128));
	Command(190, 0, 0, -30);
	server->RunSeconds(4.0f);
	EXPECT_FALSE(p->m_bInWater);
	EXPECT_NEAR(p->m_vOrigin.z, 0.0f, 0.5f);
	EXPECT_GT(p->m_vOrigin.x, 600.0f);
	// Without a move towards a ledge the swimmer stays in.
	server->Teleport(*p, Vector(400, 0, -60));
	Command(0);
	server->RunSeconds(2.0f);
	EXPECT_TRUE(p->m_bInWater);
}

// As in the game, a player whose hull rests on a steep side (a curb's 60-degree face) stands there when a
// quarter of the hull finds walkable ground within the ground test's reach; farther up the face it slides.
TEST_F(CMoveFixture, AHullOnASteepSideStandsWhenAQuarterTouchesTheFloor)
{
	CQuakeMapWriter w;
	w.Box(Vector(-512, -512, -16), Vector(512, 512, 0));
	const float s = 0.8660254f, c = 0.5f;
	w.Brush({{Vector(0, -1, 0), 512.0f}, {Vector(0, 1, 0), 512.0f}, {Vector(0, 0, -1), 0.0f},
	         {Vector(-s, 0, c), -s * 44.0f}, {Vector(s, 0, c), s * 56.0f}});
	w.Entity("info_player_deathmatch", Vector(-300, 0, 24));
	std::string sMap = simtest::TempDir() + "/curb.bsp";
	ASSERT_TRUE(w.Write(sMap));
	StartFile(sMap);
	Command(0);
	// Front edge at x 45, where the face is 1.73 high: the back quarters reach the floor.
	p->m_vOrigin = Vector(29, 0, 1.75f);
	p->m_vVelocity.Init();
	p->m_bOnGround = false;
	server->RunTicks(1);
	EXPECT_TRUE(p->m_bOnGround);
	EXPECT_NEAR(29.0f, p->m_vOrigin.x, 0.1f);
	// Front edge at x 48, where the face is 6.9 high: the floor lies beyond the ground test; it slides off.
	p->m_vOrigin = Vector(32, 0, 7.0f);
	p->m_vVelocity.Init();
	p->m_bOnGround = false;
	server->RunTicks(1);
	EXPECT_FALSE(p->m_bOnGround);
}

} // namespace
