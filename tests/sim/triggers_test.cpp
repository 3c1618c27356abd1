// Teleporters, jump pads, hurt volumes and doors that open for a player near them.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_plugin.h"
#include "plugin/quake_map_writer.h"

namespace
{

const char* kMap = R"({
  "name": "triggers",
  "solids": [{"mins": [-2048, -2048, -16], "maxs": [2048, 2048, 0]},
             {"mins": [-900, -900, 0], "maxs": [-700, -700, 48], "contents": 48}],
  "entities": [
    {"class": "trigger_teleport", "origin": [300, 0, 0], "mins": [-32, -32, 0], "maxs": [32, 32, 64],
     "keys": {"target": "out"}},
    {"class": "info_teleport_destination", "origin": [-600, 600, 0], "angles": [0, 90, 0],
     "keys": {"targetname": "out"}},
    {"class": "trigger_push", "origin": [0, -400, 0], "mins": [-32, -32, -8], "maxs": [32, 32, 0],
     "keys": {"target": "top"}},
    {"class": "info_target", "origin": [0, -800, 200], "keys": {"targetname": "top"}},
    {"class": "trigger_hurt", "origin": [600, 0, 0], "mins": [-32, -32, 0], "maxs": [32, 32, 64],
     "keys": {"dmg": "20"}},
    {"class": "trigger_hurt", "origin": [600, 600, 0], "mins": [-32, -32, 0], "maxs": [32, 32, 64],
     "keys": {"damage": "10"}},
    {"class": "func_door", "origin": [-300, 0, 0], "mins": [-8, -64, 0], "maxs": [8, 64, 128],
     "keys": {"wait": "2"}}
  ]
})";

struct CTriggerFixture : ::testing::Test
{
	void SetUp() override
	{
		server = simtest::StartServer(simtest::WriteMap(kMap), 2);
		ASSERT_NE(server, nullptr);
		a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
		ASSERT_NE(a, nullptr);
		server->RunTicks(1);
	}
	CBaseEntity* Entity(const char* szClass)
	{
		for (int i = 3; i < server->Edicts().Count(); ++i)
			if (CBaseEntity* e = server->Edicts().Entity(i))
				if (e->m_sClassName == szClass)
					return e;
		return nullptr;
	}
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* a = nullptr;
};

TEST_F(CTriggerFixture, TeleporterSendsThePlayerToItsDestination)
{
	server->Teleport(*a, Vector(300, 0, 0));
	server->RunTicks(1);
	EXPECT_EQ(a->m_vOrigin, Vector(-600, 600, 0));
	EXPECT_EQ(a->m_aAngles.y, 90.0f);
	EXPECT_EQ(a->m_vVelocity, Vector(0, 0, 0));
}

// The pad's volume lies in the floor, up to its surface: a player standing there touches it.
TEST_F(CTriggerFixture, JumpPadThrowsThePlayerOverItsTarget)
{
	server->Teleport(*a, Vector(0, -400, 0));
	float fTop = 0.0f, fYAtTop = 0.0f;
	for (int i = 0; i < 200; ++i)
	{
		server->RunTicks(1);
		if (a->m_vOrigin.z > fTop)
		{
			fTop = a->m_vOrigin.z;
			fYAtTop = a->m_vOrigin.y;
		}
	}
	EXPECT_NEAR(fTop, 200.0f, 6.0f);
	EXPECT_NEAR(fYAtTop, -800.0f, 12.0f);
	EXPECT_EQ(a->m_vOrigin.z, 0.0f); // landed again
	EXPECT_LT(a->m_vOrigin.y, -1000.0f);
	EXPECT_FALSE(a->m_bDead);
}

TEST_F(CTriggerFixture, HurtVolumesStrikeByTheirPeriod)
{
	// Quake 3 "dmg" 20 ten times a second: five strikes kill, within half a second.
	server->Teleport(*a, Vector(600, 0, 0));
	server->RunTicks(1);
	EXPECT_EQ(a->m_iHealth, 80);
	server->RunSeconds(0.08f);
	EXPECT_EQ(a->m_iHealth, 80);
	server->RunSeconds(0.5f);
	EXPECT_TRUE(a->m_bDead);
	const auto& delivered = server->Events().Delivered();
	EXPECT_NE(std::find(delivered.begin(), delivered.end(), "player_death"), delivered.end());
	// Source "damage" 10 a second, in halves. (The map has no spawn points: the dead are respawned where
	// they lie.)
	server->Teleport(*a, Vector(-1000, -1000, 0));
	server->RunSeconds(6.0f);
	ASSERT_FALSE(a->m_bDead);
	server->Teleport(*a, Vector(600, 600, 0));
	server->RunTicks(1);
	EXPECT_EQ(a->m_iHealth, 95);
	server->RunSeconds(1.05f);
	EXPECT_EQ(a->m_iHealth, 85);
}

TEST_F(CTriggerFixture, SlimeHurtsWhoeverWadesInIt)
{
	server->Teleport(*a, Vector(-800, -800, 0));
	server->RunTicks(1);
	EXPECT_EQ(a->m_iHealth, 90);
	server->RunSeconds(0.9f);
	EXPECT_EQ(a->m_iHealth, 90);
	server->RunSeconds(0.2f);
	EXPECT_EQ(a->m_iHealth, 80);
	server->Teleport(*a, Vector(0, 0, 0));
	server->RunSeconds(2.0f);
	EXPECT_EQ(a->m_iHealth, 80);
}

TEST_F(CTriggerFixture, DoorWithoutANameOpensForAPlayerNearIt)
{
	CBaseEntity* door = Entity("func_door");
	ASSERT_NE(door, nullptr);
	server->Teleport(*a, Vector(-200, 0, 0)); // 76 from the door's face
	server->RunTicks(2);
	EXPECT_EQ(door->m_vOrigin.z, 0.0f);
	server->Teleport(*a, Vector(-250, 0, 0));
	server->RunTicks(2);
	EXPECT_EQ(door->m_vOrigin.z, 124.0f);
	server->Teleport(*a, Vector(200, 200, 0));
	server->RunSeconds(2.5f);
	EXPECT_EQ(door->m_vOrigin.z, 0.0f);
}

// A Quake 3 jump pad shaped as a diamond (|x| + |y| <= 64) in its 128-wide box: the game tests a player
// against the brush, so one standing in a corner of the box, clear of the diamond, stays where he is; and a
// trace against the pad alone meets the brush, not its box.
TEST(CTriggerShapeTest, AJumpPadActsOnlyOnAPlayerWhoseBoxMeetsItsBrush)
{
	const float r = 0.70710678f;
	CQuakeMapWriter w;
	w.Box(Vector(-1024, -1024, -16), Vector(1024, 1024, 0));
	w.BrushEntity("trigger_push", Vector(-64, -64, 0), Vector(64, 64, 16),
	              {{Vector(r, r, 0), 64 * r}, {Vector(r, -r, 0), 64 * r}, {Vector(-r, r, 0), 64 * r},
	               {Vector(-r, -r, 0), 64 * r}},
	              "\"target\" \"top\"");
	w.Entity("target_position", Vector(0, 300, 324), "\"targetname\" \"top\"");
	w.Entity("info_player_deathmatch", Vector(-500, 0, 24));
	std::string sMap = simtest::TempDir() + "/diamond_pad.bsp";
	ASSERT_TRUE(w.Write(sMap));
	std::unique_ptr<sim::CServer> server = simtest::StartServer(sMap, 2);
	ASSERT_NE(server, nullptr);
	sim::CPlayer* a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
	ASSERT_NE(a, nullptr);
	server->RunTicks(1);
	CBaseEntity* pPad = nullptr;
	for (int i = 3; i < server->Edicts().Count(); ++i)
		if (CBaseEntity* e = server->Edicts().Entity(i))
			if (e->m_sClassName == "trigger_push")
				pPad = e;
	ASSERT_NE(pPad, nullptr);

	struct CCase
	{
		Vector vFeet;
		bool bInBrush;
	};
	// (56, 56): the box's corner 40 from both sides, 80 from the middle along the axes' sum.
	for (const CCase& c : {CCase{Vector(56, 56, 0), false}, CCase{Vector(-56, 50, 0), false},
	                       CCase{Vector(40, 0, 0), true}, CCase{Vector(30, 30, 0), true}})
	{
		SCOPED_TRACE(testing::Message() << c.vFeet.x << " " << c.vFeet.y);
		Ray_t ray;
		ray.Init(c.vFeet + Vector(0, 0, 36), c.vFeet + Vector(0, 0, 36), Vector(-16, -16, -36), Vector(16, 16, 36));
		trace_t tr;
		server->Trace().ClipRayToEntity(ray, MASK_ALL, pPad->GetEntityHandle(), &tr);
		EXPECT_EQ(c.bInBrush, tr.startsolid);
		server->Teleport(*a, c.vFeet);
		server->RunTicks(1);
		EXPECT_EQ(c.bInBrush, a->m_vVelocity.z > 100.0f);
	}
}

} // namespace
