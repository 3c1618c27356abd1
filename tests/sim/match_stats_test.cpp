// The match report: what the server sees of the bots' shots, hits, kills, weapons and stand-stills, and
// what it reads from their debug lines on the console.
#include <gtest/gtest.h>

#include "fake_plugin.h"
#include "stats/match_stats.h"

namespace
{

struct CMatchStatsFixture : ::testing::Test
{
	void SetUp() override
	{
		server = simtest::StartFlatRoom();
		ASSERT_TRUE(server);
		stats.Activate();
		ann = server->Player(server->CreateBot("Ann (pro)"));
		ben = server->Player(server->CreateBot("Ben"));
		ASSERT_TRUE(ann && ben);
		server->RunTicks(1);
	}
	// Both bots stand still with their commands for the tick; Ann fires when bFire is set.
	void Tick(bool bFire)
	{
		CBotCmd cAnn, cBen;
		cAnn.viewangles = annView;
		cAnn.buttons = bFire ? IN_ATTACK : 0;
		ann->m_cController.RunPlayerMove(&cAnn);
		ben->m_cController.RunPlayerMove(&cBen);
		server->RunTicks(1);
	}
	const sim::CMatchStats::CBotRecord& Record(const std::string& sName)
	{
		for (const auto& r : stats.Bots())
			if (r.m_sName == sName)
				return r;
		static sim::CMatchStats::CBotRecord none;
		ADD_FAILURE() << "no record of " << sName;
		return none;
	}
	void Line(const std::string& sText) { stats.ConsoleText(sText, server->Edicts()); }

	sim::CMatchStats stats;
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* ann = nullptr;
	sim::CPlayer* ben = nullptr;
	QAngle annView;
};

// Ann shoots Ben dead with the machine gun from 300 units: every shot is counted and hits, the kill is
// counted by weapon, and the pistol she also owns would have killed sooner, so the kill was not with her
// best weapon and she never held it. Neither bot moved: its stand-still is as long as the run.
TEST_F(CMatchStatsFixture, ShotsHitsKillsAndTheBestWeapon)
{
	server->Teleport(*ann, Vector(-150, 0, 0));
	server->Teleport(*ben, Vector(150, 0, 0));
	ann->m_sActiveWeapon = "weapon_smg1";
	EXPECT_EQ("weapon_pistol", sim::CMatchStats::BestWeapon(*ann, 300.0f));
	int iTicks = 0;
	for (; iTicks < 66 * 5 && !ben->m_bDead; ++iTicks)
		Tick(true);
	ASSERT_TRUE(ben->m_bDead);
	const auto& a = Record("Ann (pro)");
	EXPECT_EQ(20, a.m_iShots);
	EXPECT_EQ(20, a.m_iHits);
	EXPECT_EQ(1, a.m_iKills);
	EXPECT_EQ(1, a.m_aKillsByWeapon.at("weapon_smg1"));
	EXPECT_EQ(0, a.m_iKillsWithBest);
	EXPECT_GT(a.m_fArmed, 0.0f);
	EXPECT_EQ(0.0f, a.m_fBestHeld);
	EXPECT_NEAR(iTicks * server->TickInterval(), a.m_fLongestStill, 0.05f);
	EXPECT_EQ(1, Record("Ben").m_iDeaths);

	nlohmann::json j = stats.Json();
	EXPECT_EQ(2, j["run"]["bots"].get<int>());
	EXPECT_EQ(1, j["run"]["bots_that_never_fired"].get<int>());
	EXPECT_NE(std::string::npos, stats.Table().find("Ann (pro)"));
}

struct CStrengthCase
{
	const char* szWeapon;
	float fDistance;
	bool bReach;
};

// A weapon counts at a distance only within its range, with ammunition, and only if it is a firearm.
TEST_F(CMatchStatsFixture, StrengthByRangeAndAmmunition)
{
	ann->m_aWeapons["weapon_shotgun"] = sim::COwnedWeapon{6, 0};
	const CStrengthCase aCases[] = {
	    {"weapon_shotgun", 1000.0f, true}, {"weapon_shotgun", 3000.0f, false}, {"weapon_crowbar", 50.0f, false},
	    {"weapon_frag", 100.0f, false},    {"weapon_pistol", 3000.0f, true},   {"weapon_357", 100.0f, false},
	};
	for (const CStrengthCase& c : aCases)
	{
		SCOPED_TRACE(std::string(c.szWeapon) + " at " + std::to_string((int)c.fDistance));
		EXPECT_EQ(c.bReach, sim::CMatchStats::Strength(*ann, c.szWeapon, c.fDistance) > 0.0f);
	}
	EXPECT_EQ("weapon_shotgun", sim::CMatchStats::BestWeapon(*ann, 1000.0f));
	EXPECT_EQ("weapon_pistol", sim::CMatchStats::BestWeapon(*ann, 3000.0f));
	ann->m_aWeapons["weapon_shotgun"] = sim::COwnedWeapon{0, 0};
	EXPECT_EQ(0.0f, sim::CMatchStats::Strength(*ann, "weapon_shotgun", 100.0f));
}

// The bots' own lines: enemy switches (a first enemy is no switch), engaged time without a shot, item
// trips and how they ended, routes given up; a line may come in pieces, other players' lines are ignored.
TEST_F(CMatchStatsFixture, DebugLinesOfTheBots)
{
	Line("[Tarvex] Ann (pro) -> New enemy Ben (was ).\n[Tarvex] Ann (pro) -> New enemy Carl (was Ben).\n");
	Line("[Tarvex] Ann (pro) -> Trip to item_healthkit 2.\n[Tarvex] Ann (pro) -> Trip to item_hea");
	Line("lthkit 2 over: missing.\n[Tarvex] Ann (pro) -> Trip to item_battery 0.\n");
	Line("[Tarvex] Ann (pro) -> Trip to item_battery 0 over: taken.\n[Tarvex] Ann (pro) -> Route given up at "
	     "waypoint 4.\n[Tarvex] Nobody -> New enemy Ann (pro) (was Ben).\nFailed to follow path\n");
	for (int i = 0; i < 66 * 2; ++i)
		Tick(false);
	Line("[Tarvex] Ann (pro) -> Enemy Carl lost.\n");
	for (int i = 0; i < 66; ++i)
		Tick(false);
	const auto& a = Record("Ann (pro)");
	EXPECT_EQ(1, a.m_iEnemySwitches);
	EXPECT_EQ(2, a.m_iTrips);
	EXPECT_EQ(1, a.m_iTripsThere);
	EXPECT_EQ(1, a.m_iTripsMissing);
	EXPECT_EQ(1, a.m_iRoutesGivenUp);
	EXPECT_NEAR(2.0f, a.m_fEngaged, 0.05f);
	EXPECT_NEAR(2.0f, a.m_fEngagedNoFire, 0.05f);
	EXPECT_EQ(0, Record("Ben").m_iEnemySwitches);
}

// Health choices that go for another class than the one before in the same life are counted.
TEST_F(CMatchStatsFixture, HealthClassChangesInOneLife)
{
	Line("[Tarvex] Ann (pro) -> new task: find health item_healthkit, waypoint 3 (current 1).\n");
	Line("[Tarvex] Ann (pro) -> new task: find health item_healthkit, waypoint 4 (current 1).\n");
	Line("[Tarvex] Ann (pro) -> new task: find health item_healthvial, waypoint 5 (current 1).\n");
	EXPECT_EQ(1, Record("Ann (pro)").m_iHealthClassChanges);
	server->ServerCommand("sim_kill \"Ann (pro)\"");
	Line("[Tarvex] Ann (pro) -> new task: find health item_healthkit, waypoint 3 (current 1).\n");
	EXPECT_EQ(1, Record("Ann (pro)").m_iHealthClassChanges);
	EXPECT_EQ(1, stats.Json()["bots"][0]["health_class_changes"].get<int>());
}

// Every shot the bot announces is checked against the game's clip of that weapon.
TEST_F(CMatchStatsFixture, ClipCountOfTheBotAgainstTheGame)
{
	ann->m_sActiveWeapon = "weapon_pistol";
	ann->m_aWeapons["weapon_pistol"].m_iClip = 17;
	Line("[Tarvex] Ann (pro) -> Shoot primary weapon_pistol, ammo 17/150.\n");
	Line("[Tarvex] Ann (pro) -> Shoot primary weapon_pistol, ammo 12/150.\n");
	Line("[Tarvex] Ann (pro) -> Shoot secondary weapon_smg1, ammo 1/0.\n");
	EXPECT_EQ(2, Record("Ann (pro)").m_iAmmoChecks);
	EXPECT_EQ(1, Record("Ann (pro)").m_iAmmoMismatches);
}

} // namespace
