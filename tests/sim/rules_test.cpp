/*
 * Plays short scenes on a simulated server and checks the game rules they should follow: item
 * pickup and respawn, start equipment, damage, deaths, firing rates and the choice of spawn spots.
 * A scene usually places players or edits their fields directly, runs some ticks, then reads the
 * entities, the player fields or the log of the fake plugin. One fixture brings two players into a
 * flat room before each test. The other leaves the start to the test, which picks the map and
 * player limit and can so watch the joins themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fake_plugin.h"

namespace
{

// Holds a running server with A and B already joined. The server owns both players, so the raw
// pointers are valid only as long as it lives.
struct CRulesFixture : ::testing::Test
{
	void SetUp() override
	{
		// A failed start ends SetUp here, and googletest then skips the test body, so no test runs
		// with null players.
		server = simtest::StartFlatRoom();
		ASSERT_TRUE(server);
		a = server->Player(server->ConnectHuman("A", "STEAM_0:0:1"));
		b = server->Player(server->ConnectHuman("B", "STEAM_0:0:2"));
		server->RunTicks(1);
	}
	// Returns the match with the lowest index, or null if there is none. Indices below 5 are not
	// searched and empty slots are skipped. Call it again after a pickup, since the entity found
	// earlier may be gone.
	CBaseEntity* Item(const char* cls)
	{
		for (int i = 5; i < server->Edicts().Count(); ++i)
			if (CBaseEntity* e = server->Edicts().Entity(i))
				if (e->m_sClassName == cls)
					return e;
		return nullptr;
	}
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* a = nullptr;
	sim::CPlayer* b = nullptr;
	simtest::CFakePlugin& plugin = simtest::CFakePlugin::Get();
};

TEST_F(CRulesFixture, HealthPickedWhenHurtThenRespawnsAfter30s)
{
	CBaseEntity* kit = Item("item_healthkit");
	ASSERT_NE(kit, nullptr);
	server->Teleport(*a, Vector(0, 256, 0));
	server->RunTicks(2);
	EXPECT_FALSE(kit->IsHidden()); // full health: not taken
	// 100 health less 40 leaves 60. The player still stands on the kit, so the next tick takes it
	// and adds 25, giving 85.
	server->ServerCommand("sim_hurt A 40");
	EXPECT_EQ(a->m_iHealth, 60);
	server->RunTicks(1);
	EXPECT_TRUE(kit->IsHidden());
	EXPECT_EQ(a->m_iHealth, 85);
	EXPECT_EQ(kit->KeyValue("effects"), "32");
	// Moved off the kit, or the player, still below 100, could take it again as soon as it came
	// back.
	server->Teleport(*a, Vector(0, 0, 0));
	// The two runs straddle the 30 seconds: still hidden after 29.5, back after 30.5.
	server->RunSeconds(29.5f);
	EXPECT_TRUE(kit->IsHidden());
	server->RunSeconds(1.0f);
	EXPECT_FALSE(kit->IsHidden());
}

TEST_F(CRulesFixture, WeaponPickupAndAmmo)
{
	CBaseEntity* gun = Item("weapon_shotgun");
	ASSERT_NE(nullptr, gun);
	// Index and model are copied now because the pickup frees this entity; gun must not be
	// followed after that.
	int iOld = gun->Index();
	std::string sModel = gun->m_sModel;
	// Drops the entries from the server start, so that the filter below sees just the two edict
	// events of the pickup.
	plugin.m_aLog.clear();
	server->Teleport(*a, Vector(256, 0, 0));
	server->RunTicks(1);
	EXPECT_TRUE(a->Owns("weapon_shotgun"));
	// The picked weapon is freed after a new one was made at its place, hidden until it materialises.
	CBaseEntity* fresh = Item("weapon_shotgun");
	ASSERT_NE(nullptr, fresh);
	// The new weapon is allocated while the old one still holds its slot, so the two indices must
	// differ. The log checked below fixes the same order.
	EXPECT_NE(iOld, fresh->Index());
	EXPECT_EQ(nullptr, server->Edicts().Entity(iOld));
	EXPECT_EQ((std::vector<std::string>{"OnEdictAllocated " + std::to_string(fresh->Index()), "OnEdictFreed " + std::to_string(iOld)}),
	          plugin.Filter("OnEdict"));
	EXPECT_TRUE(fresh->IsHidden());
	EXPECT_EQ(Vector(256, 0, 0), fresh->m_vOrigin);
	EXPECT_EQ(sModel, fresh->m_sModel);
	EXPECT_FLOAT_EQ(fresh->m_fRespawnAt, server->Time() + 20.0f);
	server->Teleport(*a, Vector(0, 0, 0));
	// 19.9 seconds fall just short of the 20 second respawn, and the further 0.2 passes it.
	server->RunSeconds(19.9f);
	EXPECT_TRUE(fresh->IsHidden());
	server->RunSeconds(0.2f);
	EXPECT_FALSE(fresh->IsHidden());
	// Emptied first, so that the 45 rounds read below can come only from what is picked up at the
	// next place.
	a->m_aWeapons["weapon_smg1"].m_iReserve = 0;
	server->Teleport(*a, Vector(-256, 0, 0));
	server->RunTicks(1);
	EXPECT_EQ(a->m_aWeapons["weapon_smg1"].m_iReserve, 45);
}

TEST_F(CRulesFixture, SpawnEquipmentByTeamAndTheReloadButton)
{
	// The last argument puts C in team 2; A joined without one and gets the crowbar instead of the
	// stunstick.
	sim::CPlayer* c = server->Player(server->ConnectHuman("C", "STEAM_0:0:3", 2));
	server->RunTicks(1);
	EXPECT_TRUE(a->Owns("weapon_crowbar"));
	EXPECT_FALSE(a->Owns("weapon_stunstick"));
	EXPECT_TRUE(c->Owns("weapon_stunstick"));
	EXPECT_FALSE(c->Owns("weapon_crowbar"));
	EXPECT_EQ(18, a->m_aWeapons["weapon_pistol"].m_iClip);
	EXPECT_EQ(150, a->m_aWeapons["weapon_pistol"].m_iReserve);
	EXPECT_EQ(45, a->m_aWeapons["weapon_smg1"].m_iReserve);
	EXPECT_EQ(1, a->m_aWeapons["weapon_frag"].m_iReserve);

	// The reload button fills the clip from the reserve; the weapon is busy meanwhile.
	server->Teleport(*a, Vector(0, 0, 0));
	a->m_sActiveWeapon = "weapon_smg1";
	// The clip lacks 35 of its 45 rounds. The reload takes them from the reserve of 45, which
	// leaves 10.
	a->m_aWeapons["weapon_smg1"].m_iClip = 10;
	CBotCmd cmd;
	cmd.buttons = IN_RELOAD;
	server->SetCommand(*a, cmd);
	server->RunTicks(1);
	EXPECT_EQ(45, a->m_aWeapons["weapon_smg1"].m_iClip);
	EXPECT_EQ(10, a->m_aWeapons["weapon_smg1"].m_iReserve);
	// The clip is full after one tick, but the weapon stays busy: holding fire for 1.0 second
	// spends nothing, while by about 1.6 seconds a round has gone.
	cmd.buttons = IN_ATTACK;
	server->SetCommand(*a, cmd);
	server->RunSeconds(1.0f);
	EXPECT_EQ(45, a->m_aWeapons["weapon_smg1"].m_iClip);
	server->RunSeconds(0.6f);
	EXPECT_LT(a->m_aWeapons["weapon_smg1"].m_iClip, 45);
}

TEST_F(CRulesFixture, ArmourAbsorbsAndDeathCounts)
{
	a->m_iArmor = 50;
	// Armour takes four fifths of the damage: of 50 points 40 go to armour, leaving 10, and 10 go
	// to health, leaving 90.
	server->ServerCommand("sim_hurt A 50 B");
	EXPECT_EQ(a->m_iArmor, 10);
	EXPECT_EQ(a->m_iHealth, 90);
	server->ServerCommand("sim_hurt A 200 B");
	EXPECT_TRUE(a->m_bDead);
	EXPECT_TRUE(a->m_cInfo.IsDead());
	EXPECT_EQ(a->m_iDeaths, 1);
	EXPECT_EQ(b->m_iFrags, 1);
	EXPECT_EQ(a->m_cInfo.GetWeaponName(), nullptr);
	server->RunTicks(1);
	auto ev = plugin.Filter("Event player_");
	// The fatal hit must report the hurt before the death, and nothing else about players may
	// follow them.
	EXPECT_EQ(ev[ev.size() - 2], "Event player_hurt 1");
	EXPECT_EQ(ev.back(), "Event player_death 1");
	// Respawned at the latest after the forced delay.
	server->RunSeconds(5.1f);
	EXPECT_FALSE(a->m_bDead);
	EXPECT_EQ(a->m_iHealth, 100);
	// One spawn from joining and one from the respawn.
	EXPECT_EQ(plugin.Filter("Event player_spawn 1").size(), 2u);
}

TEST_F(CRulesFixture, ShootingHitsThePlayerInView)
{
	server->Teleport(*a, Vector(0, 0, 0));
	// B stands on the positive x axis from A, which is where zero view angles point.
	server->Teleport(*b, Vector(300, 0, 0));
	CBotCmd c;
	c.viewangles = QAngle(0, 0, 0);
	c.buttons = IN_ATTACK;
	server->SetCommand(*a, c);
	a->m_sActiveWeapon = "weapon_357";
	a->m_aWeapons["weapon_357"].m_iClip = 6;
	server->RunTicks(1);
	// One hit of 75 leaves 25 of 100 health, so the second hit kills.
	EXPECT_EQ(b->m_iHealth, 25);
	EXPECT_EQ(a->m_aWeapons["weapon_357"].m_iClip, 5);
	server->RunTicks(10); // still within the 0.75 s delay
	EXPECT_EQ(b->m_iHealth, 25);
	// With the 11 ticks already run, about 0.17 seconds, this makes some 0.87 seconds since the
	// first shot, enough for one more at a delay of 0.75.
	server->RunSeconds(0.7f);
	EXPECT_TRUE(b->m_bDead);
	EXPECT_EQ(a->m_iFrags, 1);
}

// Damage of one shot (weapon scripts) and shots in a second of held fire, measured on a target in view.
TEST_F(CRulesFixture, WeaponDamageAndFireRateMatchTheGame)
{
	struct
	{
		const char* szWeapon;
		int iShotDamage; // the script's damage, times the pellets
		float fDelay;    // seconds between shots
	} aCases[] = {{"weapon_pistol", 8, 0.1f}, {"weapon_smg1", 5, 0.075f}, {"weapon_ar2", 11, 0.1f},
	              {"weapon_357", 75, 0.75f}, {"weapon_shotgun", 9 * 7, 0.7f}};
	for (const auto& c : aCases)
	{
		SCOPED_TRACE(c.szWeapon);
		server->Teleport(*a, Vector(0, 0, 0));
		server->Teleport(*b, Vector(300, 0, 0));
		CBotCmd cmd;
		cmd.viewangles = QAngle(0, 0, 0);
		server->SetCommand(*a, cmd);
		server->RunTicks(70); // any earlier shot's delay is over
		// More rounds than a second of fire can use, so no reload interrupts the count.
		a->m_aWeapons[c.szWeapon].m_iClip = 100;
		a->m_sActiveWeapon = c.szWeapon;
		// Enough health to outlive the whole second, and no armour, so that the loss of health
		// equals the damage dealt.
		b->m_iHealth = 1000;
		b->m_iArmor = 0;
		cmd.buttons = IN_ATTACK;
		server->SetCommand(*a, cmd);
		server->RunTicks(1);
		EXPECT_EQ(1000 - c.iShotDamage, b->m_iHealth);
		int iShots = 1;
		// The first shot fell in the tick above, so 66 more ticks make 67. A shot is counted as a
		// drop in health within a tick, which works because the shortest delay, 0.075 seconds,
		// spans five ticks.
		for (int i = 1; i < 67; ++i) // one second of fire
		{
			int iBefore = b->m_iHealth;
			server->RunTicks(1);
			iShots += b->m_iHealth < iBefore;
		}
		// Shots can fall only on whole ticks, so the delay is rounded up. The small subtraction
		// keeps a product just above a whole number from gaining a tick: 0.075 * 66.67 is 5.00025,
		// which must give 5 and not 6. Then 67 / 5 rounds up to 14 shots.
		float fTicksPerShot = std::ceil(c.fDelay * 66.67f - 0.001f);
		EXPECT_NEAR(iShots, std::ceil(67 / fTicksPerShot), 1.0f);
		cmd.buttons = 0;
		server->SetCommand(*a, cmd);
	}
}

} // namespace

namespace
{

// Every death is kept for the match picture: who, by whom, with what, where both stood.
TEST_F(CRulesFixture, DeathsAreRecordedWithKillerWeaponAndPlaces)
{
	server->Teleport(*a, Vector(100, 0, 0));
	server->Teleport(*b, Vector(-200, 50, 0));
	server->Rules().Kill(*b, a, "weapon_smg1");
	server->Rules().Kill(*a, a, "weapon_frag");
	// Long enough for B to respawn, so that the third call kills a living player.
	server->RunSeconds(6.0f);
	server->Rules().Kill(*b, nullptr, "");
	const std::vector<sim::CKillRecord>& aKills = server->Rules().m_aKills;
	ASSERT_EQ(3u, aKills.size());
	EXPECT_EQ("B", aKills[0].m_sVictim);
	EXPECT_EQ("A", aKills[0].m_sKiller);
	EXPECT_EQ("weapon_smg1", aKills[0].m_sWeapon);
	EXPECT_EQ(Vector(-200, 50, 0), aKills[0].m_vVictim);
	EXPECT_EQ(Vector(100, 0, 0), aKills[0].m_vKiller);
	// A player's own death and the world's have no killer.
	EXPECT_EQ("", aKills[1].m_sKiller);
	EXPECT_EQ("weapon_frag", aKills[1].m_sWeapon);
	EXPECT_EQ(aKills[1].m_vVictim, aKills[1].m_vKiller);
	EXPECT_EQ("", aKills[2].m_sKiller);
	// The empty weapon name passed with a null killer is recorded as "world".
	EXPECT_EQ("world", aKills[2].m_sWeapon);
	EXPECT_LT(aKills[1].m_fTime + 5.9f, aKills[2].m_fTime);
}

// Each trail position carries the time it was taken.
TEST_F(CRulesFixture, TrailPositionsAreTimed)
{
	server->WalkTo(*a, Vector(400, 0, 0));
	server->RunSeconds(2.0f);
	ASSERT_GT(a->m_aTrail.size(), 3u);
	// The two lists run in parallel: the time at an index belongs to the position at the same
	// index.
	ASSERT_EQ(a->m_aTrail.size(), a->m_aTrailTimes.size());
	for (size_t i = 1; i < a->m_aTrailTimes.size(); ++i)
		EXPECT_LE(a->m_aTrailTimes[i - 1], a->m_aTrailTimes[i]);
	EXPECT_LE(a->m_aTrailTimes.back(), server->Time());
}

// Records, at each player_spawn, how many weapons the spawning player held.
struct CSpawnWatch : IGameEventListener2
{
	void FireGameEvent(IGameEvent* e) override
	{
		sim::CPlayer* p = m_pServer->PlayerByUserId(e->GetInt("userid"));
		m_aWeaponsAtSpawn.push_back(p ? (int)p->m_aWeapons.size() : -1);
	}
	sim::CServer* m_pServer = nullptr;
	std::vector<int> m_aWeaponsAtSpawn;
};

// Starts no server by itself; a test calls Start before Join.
struct CSpawnFixture : ::testing::Test
{
	void Start(const std::string& sMap, int iMaxPlayers)
	{
		// The fake plugin is one instance shared between tests, so what it kept from an earlier
		// server is cleared first.
		simtest::CFakePlugin::Get().Reset();
		sim::CServerOptions opt;
		opt.sMapFile = sMap;
		opt.sGameDir = simtest::TempDir();
		opt.iMaxPlayers = iMaxPlayers;
		// On a second call in the same test the new server is constructed before the assignment
		// destroys the old one. Player pointers from the earlier server are invalid from then on.
		server = std::make_unique<sim::CServer>(opt);
		ASSERT_TRUE(server->Start());
	}
	// The number makes name and Steam ID unique: 0 gives "P0" and "STEAM_0:0:100".
	sim::CPlayer* Join(int i)
	{
		return server->Player(server->ConnectHuman("P" + std::to_string(i), "STEAM_0:0:" + std::to_string(100 + i)));
	}
	std::unique_ptr<sim::CServer> server;
};

TEST_F(CSpawnFixture, PlayersSpawnApartWhileSpotsAreFreeThenTheSpotsStandingPlayerDies)
{
	// Four spots far apart: four players take one each.
	Start(sim::CServer::MapPath("flat_room"), 6);
	std::vector<sim::CPlayer*> aPlayers;
	for (int i = 0; i < 4; ++i)
		aPlayers.push_back(Join(i));
	for (size_t i = 0; i < aPlayers.size(); ++i)
		for (size_t j = i + 1; j < aPlayers.size(); ++j)
			EXPECT_GT(aPlayers[i]->m_vOrigin.DistTo(aPlayers[j]->m_vOrigin), 128.0f) << i << " " << j;
	// Every spot is taken: the fifth player spawns on one of them and whoever stood there dies by the world.
	sim::CPlayer* pFifth = Join(4);
	int iDead = 0;
	for (sim::CPlayer* p : aPlayers)
		if (p->m_bDead)
		{
			++iDead;
			EXPECT_LT(p->m_vOrigin.DistTo(pFifth->m_vOrigin), 1.0f);
			// A death by the world costs the victim one frag, from 0 to -1.
			EXPECT_EQ(-1, p->m_iFrags);
		}
	EXPECT_EQ(1, iDead);
	EXPECT_FALSE(pFifth->m_bDead);
}

TEST_F(CSpawnFixture, SpawnEventComesBeforeTheStartWeapons)
{
	Start(sim::CServer::MapPath("flat_room"), 4);
	CSpawnWatch watch;
	watch.m_pServer = server.get();
	ASSERT_TRUE(server->Events().AddListener(&watch, "player_spawn", true));
	sim::CPlayer* p = Join(0);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(std::vector<int>{0}, watch.m_aWeaponsAtSpawn); // handled inside the spawn, nothing held yet
	EXPECT_EQ(5u, p->m_aWeapons.size());
	// The watch is a local and dies before the fixture's server, which must not keep a pointer to
	// it.
	server->Events().RemoveListener(&watch);
}

TEST_F(CSpawnFixture, ManyPlayersOnTheArenaNeverShareASpot)
{
	for (int iPlayers : {16, 32})
	{
		SCOPED_TRACE(iPlayers);
		Start(sim::CServer::MapPath("dm_arena"), iPlayers);
		std::vector<sim::CPlayer*> aPlayers;
		for (int i = 0; i < iPlayers; ++i)
			aPlayers.push_back(Join(i));
		// Then they all die and come back in the same tick, three times.
		for (int iRound = 0; iRound < 3; ++iRound)
		{
			for (sim::CPlayer* p : aPlayers)
				server->Rules().Kill(*p, nullptr, "world");
			server->RunSeconds(6.0f);
		}
		for (size_t i = 0; i < aPlayers.size(); ++i)
			for (size_t j = i + 1; j < aPlayers.size(); ++j)
				if (!aPlayers[i]->m_bDead && !aPlayers[j]->m_bDead)
				{
					// Dead players are left out, because one killed by a spawn on its spot still
					// lies where the newcomer stands.
					EXPECT_GE(aPlayers[i]->m_vOrigin.DistTo(aPlayers[j]->m_vOrigin), 32.0f) << i << " " << j;
				}
	}
}

} // namespace
