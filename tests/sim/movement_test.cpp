#include <gtest/gtest.h>

#include <cmath>

#include "fake_plugin.h"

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
	void Start(const std::string& sMap)
	{
		simtest::CFakePlugin::Get().Reset();
		sim::CServerOptions opt;
		opt.sMapFile = simtest::WriteMap(sMap);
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
	Command(0, IN_JUMP);
	float peak = 0;
	for (int i = 0; i < 60; ++i)
	{
		server->RunTicks(1);
		peak = std::max(peak, p->m_vOrigin.z);
	}
	EXPECT_NEAR(peak, 21.3f, 0.5f);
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

TEST_F(CMoveFixture, LadderClimb)
{
	// Wall from x 100 up to 200, ladder volume in front of it.
	Start(Corridor(R"(, {"mins": [100, -512, 0], "maxs": [2048, 512, 200]})", "",
	               R"({"mins": [80, -32, 0], "maxs": [100, 32, 210]})"));
	server->Teleport(*p, Vector(60, 0, 0));
	Command(190);
	server->RunSeconds(0.5f);
	EXPECT_GT(p->m_vOrigin.z, 20.0f); // climbing
	server->RunSeconds(2.0f);
	EXPECT_NEAR(p->m_vOrigin.z, 200.0f, 0.01f); // on top of the wall
	EXPECT_GT(p->m_vOrigin.x, 100.0f);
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
