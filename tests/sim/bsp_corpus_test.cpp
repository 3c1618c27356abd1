// Every map of the OpenArena corpus (Debian's openarena-081-maps) loads and stands a player on a
// floor at each spawn point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "entities/trace.h"
#include "host/server.h"
#include "world/bsp.h"

namespace
{

// Runs real game maps, read straight out of one archive, through the map loader, the trace code
// and a whole server. Two parameterised tests repeat for every listed map: one loads the map alone
// and sweeps a standing hull down from its spawns, the other starts a server and runs a player
// about. Two plain tests cover looking up map names inside the archive. A map is addressed as the
// archive's path, a colon and the member's path. Each test first asserts that the archive is
// readable, so a missing archive fails the run instead of skipping it.
const char* kCorpus = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

// Each name serves as the member's file name, the expected m_sName and the gtest name suffix, so
// entries must be unique and use only letters, digits and underscores.
const char* const kMaps[] = {
    "aggressor",     "am_galmevish", "cbctf1",        "ce1m7",       "ctf_compromise", "ctf_gate1",   "ctf_inyard",
    "czest1dm",      "czest1tourney", "czest2ctf",    "czest3ctf",   "delta",          "dm4ish",      "dm6ish",
    "fan",           "hydronex",     "islandctf",     "islanddm",    "kaos",           "kaos2",       "oasago2",
    "oa_bases3",     "oa_bases3cl",  "oa_bases3plus3", "oa_bases5",  "oa_bases7",      "oa_ctf2",     "oa_ctf2old",
    "oa_ctf4ish",    "oa_dm1",       "oa_dm2",        "oa_dm3",      "oa_dm4",         "oa_dm5",      "oa_dm6",
    "oa_dm7",        "oa_koth1",     "oa_minia",      "oa_pvomit",   "oa_rpg3dm2",     "oa_shine",    "oa_shouse",
    "oa_spirit3",    "ps37ctf",      "pul1ctf",       "q3dm6ish",    "sleekgrinder",   "slimefac",    "suspended",
    "wrackdm17"};

class CCorpusMap : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CCorpusMap, LoadsAndEverySpawnStandsOnAFloor)
{
	ASSERT_EQ(access(kCorpus, R_OK), 0) << "The OpenArena map corpus " << kCorpus
	                                    << " is missing: install the Debian package openarena-081-maps "
	                                       "(scripts/deps.sh does).";
	sim::CMap map;
	std::string sError;
	ASSERT_TRUE(map.LoadFile(std::string(kCorpus) + ":maps/" + GetParam() + ".bsp", sError)) << sError;
	EXPECT_EQ(map.m_sName, GetParam());
	// Catches a load that reports success but brings in hardly any geometry.
	EXPECT_GT(map.m_cWorld.Brushes().size(), 30u);
	ASSERT_FALSE(map.m_aSpawns.empty());
	sim::CEdicts edicts;
	edicts.Reset(2);
	sim::CEngineTrace trace(map, edicts);
	for (const sim::CSpawnPoint& sp : map.m_aSpawns)
	{
		Ray_t ray;
		// The hull's bottom is at the spawn's origin, so origins must already be at the feet. With
		// a floor 16 below, the 64-unit sweep stops at fraction 0.25.
		ray.Init(sp.m_vOrigin, sp.m_vOrigin - Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72));
		trace_t tr;
		trace.TraceRay(ray, MASK_PLAYERSOLID, nullptr, &tr);
		EXPECT_FALSE(tr.startsolid) << sp.m_sClassName << " at " << sp.m_vOrigin.x << " " << sp.m_vOrigin.y << " "
		                            << sp.m_vOrigin.z << " starts in solid";
		EXPECT_LT(tr.fraction, 1.0f) << sp.m_sClassName << " at " << sp.m_vOrigin.x << " " << sp.m_vOrigin.y << " "
		                             << sp.m_vOrigin.z << " has no floor within 64 units";
		// The normal's z is the cosine of the slope, so 0.7 allows about 45 degrees.
		EXPECT_GE(tr.plane.normal.z, 0.7f) << "the floor below " << sp.m_vOrigin.x << " " << sp.m_vOrigin.y
		                                   << " is too steep to stand on";
		// The file's clusters hold the spawn's eyes, which see their own cluster.
		if (!map.m_cVis.Empty())
		{
			int c = map.m_cVis.Cluster(sp.m_vOrigin + Vector(0, 0, 64));
			EXPECT_GE(c, 0) << "the eyes above " << sp.m_vOrigin.x << " " << sp.m_vOrigin.y << " are in no cluster";
			EXPECT_TRUE(map.m_cVis.Sees(c, c));
		}
	}
}

// Players running off every spawn point, in four directions, stay in the map: over curved floors,
// down stairs and off ledges they land on something, and never end up inside a brush.
TEST_P(CCorpusMap, PlayersRunningFromTheSpawnsStayInTheMap)
{
	ASSERT_EQ(access(kCorpus, R_OK), 0) << "The OpenArena map corpus " << kCorpus << " is missing.";
	sim::CServerOptions opt;
	opt.sMapFile = std::string(kCorpus) + ":maps/" + GetParam() + ".bsp";
	opt.sGameDir = ::testing::TempDir();
	opt.iMaxPlayers = 1;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	edict_t* pEdict = server.ConnectHuman("Runner", "STEAM_0:0:1");
	ASSERT_NE(pEdict, nullptr);
	sim::CPlayer* p = server.Player(pEdict);
	Vector lo, hi;
	server.Map().Bounds(lo, hi);
	// A copy, so the spawns stay the same while the server runs.
	const std::vector<sim::CSpawnPoint> aSpawns = server.Map().m_aSpawns;
	// Eight spawns in four directions keep a map to at most 32 simulated seconds.
	for (size_t i = 0; i < aSpawns.size() && i < 8; ++i)
	{
		// Reset for each spawn and kept across the four runs: walls may block three directions as
		// long as one leads out.
		float fFarthest = 0.0f;
		for (float fYaw : {0.0f, 90.0f, 180.0f, 270.0f})
		{
			server.Teleport(*p, aSpawns[i].m_vOrigin);
			CBotCmd cmd;
			cmd.viewangles = QAngle(0, fYaw, 0);
			cmd.forwardmove = 320.0f;
			cmd.buttons = IN_SPEED;
			server.SetCommand(*p, cmd);
			server.RunSeconds(1.0f);
			const Vector& v = p->m_vOrigin;
			EXPECT_GT(v.z, lo.z) << "fell out of the map running " << fYaw << " from spawn " << i;
			Ray_t ray;
			// Start and end are equal, so this only tests overlap where the player came to rest.
			// The brush-only mask matters because no entity is filtered out, and the player's own
			// body must not count.
			ray.Init(v, v, p->Mins(), p->Maxs());
			trace_t tr;
			server.Trace().TraceRay(ray, MASK_PLAYERSOLID_BRUSHONLY, nullptr, &tr);
			EXPECT_FALSE(tr.startsolid) << "inside a brush at " << v.x << " " << v.y << " " << v.z << " running "
			                            << fYaw << " from spawn " << i;
			// Horizontal distance only, so a fall straight down does not pass for a way out.
			fFarthest = std::max(fFarthest, (v - aSpawns[i].m_vOrigin).Length2D());
		}
		EXPECT_GT(fFarthest, 64.0f) << "no way out of spawn " << i;
	}
}

TEST(OpenArenaArchive, AMapTheArchiveLacksIsRefused)
{
	ASSERT_EQ(access(kCorpus, R_OK), 0) << "The OpenArena map corpus " << kCorpus << " is missing.";
	sim::CMap map;
	std::string sError;
	EXPECT_FALSE(map.LoadFile(std::string(kCorpus) + ":maps/nothere.bsp", sError));
	// The message shows that the archive was opened and searched; a failure to open it would not
	// pass here.
	EXPECT_NE(sError.find("holds no maps/nothere.bsp"), std::string::npos) << sError;
}

TEST(OpenArenaArchive, ChangeLevelFindsTheNextMapInTheSameArchive)
{
	ASSERT_EQ(access(kCorpus, R_OK), 0) << "The OpenArena map corpus " << kCorpus << " is missing.";
	sim::CServerOptions opt;
	opt.sMapFile = std::string(kCorpus) + ":maps/oa_dm1.bsp";
	opt.sGameDir = ::testing::TempDir();
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	// Only the bare map name is given; the archive and folder have to come from the running map,
	// which the m_sFile check below confirms.
	server.ServerCommand("changelevel oa_dm2");
	server.RunTicks(1);
	EXPECT_EQ(server.Map().m_sName, "oa_dm2");
	EXPECT_EQ(server.Map().m_sFile, std::string(kCorpus) + ":maps/oa_dm2.bsp");
	server.ServerCommand("changelevel no_such_map");
	server.RunTicks(1);
	EXPECT_EQ(server.Map().m_sName, "oa_dm2"); // a map the archive lacks leaves the level running
}

// Names each case after its map, so a gtest filter can pick out a single one, such as those ending
// in /oa_dm1.
INSTANTIATE_TEST_SUITE_P(OpenArena, CCorpusMap, ::testing::ValuesIn(kMaps),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace
