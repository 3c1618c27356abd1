// BSP map files: a Quake 3 file and Source files written here load with the geometry and entities they
// hold; damaged files are refused with a message and never crash the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "bsp_writer.h"
#include "entities/trace.h"
#include "fake_plugin.h"
#include "world/bsp.h"

namespace
{

using simtest::CBspWriter;

enum
{
	EQEntities = 0,
	EQShaders = 1,
	EQPlanes = 2,
	EQNodes = 3,
	EQLeafs = 4,
	EQModels = 7,
	EQBrushes = 8,
	EQSides = 9,
	EQVerts = 10,
	EQSurfaces = 13,
	EQVisibility = 16
};
enum
{
	EVEntities = 0,
	EVPlanes = 1,
	EVVisibility = 4,
	EVNodes = 5,
	EVLeafs = 10,
	EVModels = 14,
	EVLeafBrushes = 17,
	EVBrushes = 18,
	EVSides = 19
};

enum
{
	EShaderSolid,
	EShaderSlime,
	EShaderLadder,
	EShaderDecoration,
	EShaderClip,
	EShaderTrigger
};

// A small Quake 3 map: a floor, a slime pool, a ladder, a see-through decoration, a player clip, a
// curved floor over a void, a teleporter trigger and a door (brush models 1 and 2), and entities.
class CQuakeMap
{
public:
	// iPatch: control points on each side of the curved floor (3: one dome).
	explicit CQuakeMap(int iPatch = 3)
	{
		const struct
		{
			const char* szName;
			int iSurface, iContents;
		} aShaders[] = {{"solid", 0, 1},         {"slime", 0, 16},          {"ladder", 8, 1},
		                {"leaves", 0, 0x20000000}, {"clip", 0, 0x10000}, {"trigger", 0, 0x40000000}};
		for (auto& s : aShaders)
		{
			simtest::CQ3Shader sh{};
			std::strncpy(sh.szName, s.szName, sizeof(sh.szName) - 1);
			sh.iSurfaceFlags = s.iSurface;
			sh.iContents = s.iContents;
			m_cWriter.Add(EQShaders, sh);
		}
		Box(Vector(-256, -256, -16), Vector(0, 256, 0), EShaderSolid);
		Box(Vector(-200, -200, 0), Vector(-150, -150, 40), EShaderSlime);
		Box(Vector(-32, 200, 0), Vector(-16, 232, 128), EShaderLadder);
		Box(Vector(-100, -100, 0), Vector(-90, -90, 50), EShaderDecoration);
		Box(Vector(-64, -64, 0), Vector(-48, -48, 64), EShaderClip);
		int iWorldBrushes = m_iBrushes;
		// A dome over x 64..192, y -64..64: edges at 0, the middle control point at 64 (the top at 16);
		// more control points make a field of such domes.
		for (int r = 0; r < iPatch; ++r)
			for (int c = 0; c < iPatch; ++c)
			{
				simtest::CQ3Vert v{};
				v.aPos[0] = 64.0f + 64.0f * c;
				v.aPos[1] = -64.0f + 64.0f * r;
				v.aPos[2] = (r % 2 == 1 && c % 2 == 1) ? 64.0f : 0.0f;
				v.aNormal[2] = 1.0f;
				m_cWriter.Add(EQVerts, v);
			}
		simtest::CQ3Surface patch{};
		patch.iShader = EShaderSolid;
		patch.iType = 2;
		patch.iVerts = iPatch * iPatch;
		patch.iPatchWidth = iPatch;
		patch.iPatchHeight = iPatch;
		m_cWriter.Add(EQSurfaces, patch);
		Model(Vector(-256, -256, -16), Vector(256, 256, 128), 0, iWorldBrushes, 1);
		int iFirst = m_iBrushes;
		Box(Vector(100, -200, 0), Vector(164, -136, 64), EShaderTrigger);
		Model(Vector(100, -200, 0), Vector(164, -136, 64), iFirst, 1, 0);
		iFirst = m_iBrushes;
		Box(Vector(-8, 100, 0), Vector(8, 164, 96), EShaderSolid);
		Model(Vector(-8, 100, 0), Vector(8, 164, 96), iFirst, 1, 0);
		iFirst = m_iBrushes;
		Box(Vector(300, 300, 56), Vector(364, 364, 64), EShaderSolid);
		Model(Vector(300, 300, 56), Vector(364, 364, 64), iFirst, 1, 0);
		iFirst = m_iBrushes;
		Box(Vector(324, 324, 64), Vector(340, 340, 72), EShaderTrigger);
		Model(Vector(324, 324, 64), Vector(340, 340, 72), iFirst, 1, 0);
		// Two clusters split at x 0: the one at x >= 0 (0) sees only itself, the other (1) sees both.
		int iSplit = m_cWriter.Add(EQPlanes, simtest::CQ3Plane{{1, 0, 0}, 0});
		m_cWriter.Add(EQNodes, simtest::CQ3Node{iSplit, {-1, -2}, {}, {}});
		m_cWriter.Add(EQLeafs, simtest::CQ3Leaf{0, 0, {}, {}, 0, 0, 0, 0});
		m_cWriter.Add(EQLeafs, simtest::CQ3Leaf{1, 0, {}, {}, 0, 0, 0, 0});
		for (int32_t i : {2, 1})
			m_cWriter.Add(EQVisibility, i);
		m_cWriter.Text(EQVisibility, std::string("\x01\x03", 2));
		m_sEntities = "{\n\"classname\" \"worldspawn\"\n}\n"
		              "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"-128 0 24\" \"angle\" \"90\" }\n"
		              "{ \"classname\" \"team_CTF_bluespawn\" \"origin\" \"-128 128 24\" }\n"
		              "{ \"classname\" \"item_health_small\" \"origin\" \"-128 64 40\" }\n"
		              "{ \"classname\" \"weapon_railgun\" \"origin\" \"-128 -64 16\" \"spawnflags\" \"1\" }\n"
		              "{ \"classname\" \"ammo_bullets\" \"origin\" \"-128 -128 -8\" }\n"
		              "{ \"classname\" \"trigger_teleport\" \"model\" \"*1\" \"target\" \"dest1\" }\n"
		              "{ \"classname\" \"misc_teleporter_dest\" \"origin\" \"-200 100 24\" \"targetname\" \"dest1\" }\n"
		              "{ \"classname\" \"target_teleporter\" \"origin\" \"-200 -100 24\" \"targetname\" \"dest2\" }\n"
		              "{ \"classname\" \"target_push\" \"origin\" \"0 -100 100\" \"targetname\" \"apex1\" }\n"
		              "{ \"classname\" \"func_door\" \"model\" \"*2\" \"wait\" \"3\" \"angle\" \"180\" }\n"
		              "{ \"classname\" \"func_plat\" \"model\" \"*3\" \"height\" \"48\" }\n"
		              "{ \"classname\" \"trigger_multiple\" \"model\" \"*4\" \"target\" \"lift1\" \"wait\" \"6\" }\n"
		              "{ \"classname\" \"light\" \"origin\" \"0 0 100\" }\n"
		              "{ \"classname\" \"item_quad\" \"origin\" \"0 0 16\" }\n"
		              "{ \"classname\" \"item_quad\" \"origin\" \"0 16 16\" }\n"
		              "{ \"classname\" \"misc_strange\" \"origin\" \"0 32 16\" }\n";
	}

	std::string Bytes()
	{
		CBspWriter w = m_cWriter;
		w.Text(EQEntities, m_sEntities);
		return w.Bytes();
	}

	CBspWriter m_cWriter{false, 46};
	std::string m_sEntities;

private:
	void Box(const Vector& lo, const Vector& hi, int iShader)
	{
		simtest::CQ3Brush b{m_iSides, 6, iShader};
		for (int i = 0; i < 3; ++i)
			for (int s = -1; s <= 1; s += 2)
			{
				simtest::CQ3Plane p{};
				p.aNormal[i] = (float)s;
				p.fDist = s > 0 ? hi[i] : -lo[i];
				int iPlane = m_cWriter.Add(EQPlanes, p);
				m_cWriter.Add(EQSides, simtest::CQ3Side{iPlane, iShader});
				++m_iSides;
			}
		m_cWriter.Add(EQBrushes, b);
		++m_iBrushes;
	}
	void Model(const Vector& lo, const Vector& hi, int iFirstBrush, int iBrushes, int iSurfaces)
	{
		simtest::CQ3Model m{{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, 0, iSurfaces, iFirstBrush, iBrushes};
		m_cWriter.Add(EQModels, m);
	}
	int m_iSides = 0;
	int m_iBrushes = 0;
};

struct CLoaded
{
	sim::CMap m_cMap;
	sim::CEdicts m_cEdicts;
	sim::CEngineTrace m_cTrace{m_cMap, m_cEdicts};
	CLoaded() { m_cEdicts.Reset(2); }
	trace_t Hull(const Vector& a, const Vector& b, unsigned int fMask = MASK_PLAYERSOLID)
	{
		Ray_t r;
		r.Init(a, b, Vector(-16, -16, 0), Vector(16, 16, 72));
		trace_t tr;
		m_cTrace.TraceRay(r, fMask, nullptr, &tr);
		return tr;
	}
	trace_t Line(const Vector& a, const Vector& b, unsigned int fMask = MASK_SHOT)
	{
		Ray_t r;
		r.Init(a, b);
		trace_t tr;
		m_cTrace.TraceRay(r, fMask, nullptr, &tr);
		return tr;
	}
	const sim::CEntityDef* Entity(const std::string& sClass) const
	{
		for (const sim::CEntityDef& e : m_cMap.m_aEntities)
			if (e.m_sClassName == sClass)
				return &e;
		return nullptr;
	}
};

TEST(QuakeMap, CurvedFloorOverAVoidHoldsPlayersAndShots)
{
	CQuakeMap q;
	CLoaded l;
	std::string sError;
	ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", l.m_cMap, sError)) << sError;
	// The dome's top is at 16; a player coming down on it stands there, on the curve, not in the void.
	trace_t tr = l.Hull(Vector(128, 0, 100), Vector(128, 0, -200));
	EXPECT_FALSE(tr.startsolid);
	EXPECT_NEAR(tr.endpos.z, 16.0f, 0.1f);
	EXPECT_GE(tr.plane.normal.z, 0.7f);
	// Off the top the curve is lower: at x 96 (a quarter across) and y 0 (half) it is
	// 64 * (2 * 0.25 * 0.75) * (2 * 0.5 * 0.5) = 12, and a shot straight down meets it there.
	tr = l.Line(Vector(96, 0, 100), Vector(96, 0, -200));
	EXPECT_NEAR(tr.endpos.z, 12.0f, 0.75f);
	// Beside the dome there is nothing.
	tr = l.Hull(Vector(128, 100, 100), Vector(128, 100, -200));
	EXPECT_EQ(tr.fraction, 1.0f);
	// Walking across the dome's rim from the void side is blocked only by its slope, not by a seam.
	tr = l.Hull(Vector(128, 0, 17), Vector(128, 40, 17));
	EXPECT_FALSE(tr.startsolid);
}

TEST(QuakeMap, ContentsFollowTheShaders)
{
	CQuakeMap q;
	CLoaded l;
	std::string sError;
	ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", l.m_cMap, sError)) << sError;
	const struct
	{
		Vector vPoint;
		int iContents;
	} aCases[] = {
	    {Vector(-100, 0, -8), CONTENTS_SOLID},
	    {Vector(-175, -175, 20), CONTENTS_WATER | CONTENTS_SLIME},                  // slime is water that hurts
	    {Vector(-95, -95, 20), 0},                                                 // leaves are not solid
	    {Vector(-56, -56, 20), CONTENTS_PLAYERCLIP},
	    {Vector(-24, 216, 64), CONTENTS_SOLID | CONTENTS_LADDER},                  // the ladder brush
	    {Vector(-14.5f, 216, 64), CONTENTS_LADDER},                                // and just in front of it
	    {Vector(-10, 216, 64), 0},
	    {Vector(132, -168, 32), 0},                                                // triggers are entities
	};
	for (const auto& c : aCases)
		EXPECT_EQ(l.m_cTrace.GetPointContents(c.vPoint), c.iContents)
		    << c.vPoint.x << " " << c.vPoint.y << " " << c.vPoint.z;
	// Player clip stops players, not shots.
	EXPECT_LT(l.Hull(Vector(-56, -120, 1), Vector(-56, 0, 1)).fraction, 1.0f);
	EXPECT_EQ(l.Line(Vector(-56, -120, 20), Vector(-56, 0, 20)).fraction, 1.0f);
}

// A Quake ladder surface is a ladder volume, not a useable ladder: a player walking into it climbs it.
TEST(QuakeMap, PlayersClimbTheLadderSurface)
{
	std::string sDir = simtest::TempDir();
	std::ofstream(sDir + "/ladder.bsp", std::ios::binary) << CQuakeMap().Bytes();
	sim::CServerOptions opt;
	opt.sMapFile = sDir + "/ladder.bsp";
	opt.sGameDir = sDir;
	opt.iMaxPlayers = 2;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	sim::CPlayer* p = server.Player(server.ConnectHuman("Climber", "STEAM_0:0:7"));
	ASSERT_NE(nullptr, p);
	EXPECT_TRUE(server.Rules().m_cMovement.Ladders().empty());
	server.Teleport(*p, Vector(1, 216, 0)); // east of the ladder brush, at the floor's edge
	CBotCmd c;
	c.forwardmove = 190.0f;
	c.viewangles = QAngle(0, 180, 0);
	server.SetCommand(*p, c);
	server.RunSeconds(0.5f);
	EXPECT_TRUE(p->m_bOnLadder);
	EXPECT_GT(p->m_vOrigin.z, 40.0f);
	std::error_code ec;
	std::filesystem::remove_all(sDir, ec);
}

TEST(QuakeMap, EntitiesBecomeTheGamesAndUnknownOnesAreNamedOnce)
{
	CQuakeMap q;
	CLoaded l;
	std::string sError;
	ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", l.m_cMap, sError)) << sError;
	const sim::CMap& m = l.m_cMap;
	EXPECT_EQ(m.m_sName, "fixture");
	ASSERT_EQ(m.m_aSpawns.size(), 2u);
	EXPECT_EQ(m.m_aSpawns[0].m_sClassName, "info_player_deathmatch");
	EXPECT_EQ(m.m_aSpawns[0].m_vOrigin, Vector(-128, 0, 0)); // on the floor
	EXPECT_EQ(m.m_aSpawns[0].m_aAngles, QAngle(0, 90, 0));
	EXPECT_EQ(m.m_aSpawns[1].m_sClassName, "info_player_combine");
	const sim::CEntityDef* pVial = l.Entity("item_healthvial");
	ASSERT_NE(pVial, nullptr);
	EXPECT_EQ(pVial->m_vOrigin, Vector(-128, 64, 0)); // fell to the floor
	EXPECT_EQ(pVial->m_sModel, "models/healthvial.mdl");
	const sim::CEntityDef* pBow = l.Entity("weapon_crossbow");
	ASSERT_NE(pBow, nullptr);
	EXPECT_EQ(pBow->m_vOrigin, Vector(-128, -64, 16)); // hung in the air on purpose
	// The ammunition placed inside the floor is no item: the game removes one that starts in solid.
	EXPECT_EQ(l.Entity("item_ammo_smg1"), nullptr);
	EXPECT_NE(m.m_sNotes.find("1 items start inside something solid and were left out"), std::string::npos)
	    << m.m_sNotes;
	const sim::CEntityDef* pTele = l.Entity("trigger_teleport");
	ASSERT_NE(pTele, nullptr);
	EXPECT_EQ(pTele->m_vMins, Vector(100, -200, 0));
	EXPECT_EQ(pTele->m_vMaxs, Vector(164, -136, 64));
	EXPECT_EQ(pTele->m_iContents, 0);
	ASSERT_NE(pTele->m_pShape, nullptr); // its brush, which the game tests a player against
	EXPECT_NE(pTele->m_pShape->PointContents(Vector(132, -168, 32)), 0);
	EXPECT_EQ(pTele->m_pShape->PointContents(Vector(132, -100, 32)), 0);
	EXPECT_EQ(pTele->m_aKeyValues.at("target"), "dest1");
	const sim::CEntityDef* pDest = l.Entity("misc_teleporter_dest");
	ASSERT_NE(pDest, nullptr);
	EXPECT_EQ(pDest->m_aKeyValues.at("targetname"), "dest1");
	// Other entities a teleporter or jump pad may aim at: a destination stands on the floor, a throw's top is
	// where the map's player's origin (24 above the feet) tops out.
	const sim::CEntityDef* pTargetTeleporter = l.Entity("target_teleporter");
	ASSERT_NE(pTargetTeleporter, nullptr);
	EXPECT_EQ(pTargetTeleporter->m_aKeyValues.at("targetname"), "dest2");
	EXPECT_EQ(pTargetTeleporter->m_vOrigin, Vector(-200, -100, 0));
	const sim::CEntityDef* pTargetPush = l.Entity("target_push");
	ASSERT_NE(pTargetPush, nullptr);
	EXPECT_EQ(pTargetPush->m_aKeyValues.at("targetname"), "apex1");
	EXPECT_EQ(pTargetPush->m_vOrigin, Vector(0, -100, 76));
	const sim::CEntityDef* pDoor = l.Entity("func_door");
	ASSERT_NE(pDoor, nullptr);
	EXPECT_EQ(pDoor->m_vMaxs, Vector(8, 164, 96));
	EXPECT_EQ(pDoor->m_aKeyValues.at("wait"), "3");
	// Its "angle" is the way it moves, not a turn of its brushes round the map's origin.
	EXPECT_EQ(pDoor->m_aAngles, QAngle(0, 0, 0));
	EXPECT_EQ(pDoor->m_aKeyValues.at("movedir"), "0 180 0");
	const sim::CEntityDef* pLift = l.Entity("func_plat");
	ASSERT_NE(pLift, nullptr);
	EXPECT_EQ(pLift->m_vMins, Vector(300, 300, 56)); // where the map builds it: at its top
	EXPECT_EQ(pLift->m_aKeyValues.at("height"), "48");
	EXPECT_EQ(l.m_cTrace.WorldContents(Vector(332, 332, 60)), 0);
	// A trigger that fires what it names is kept, as a volume.
	const sim::CEntityDef* pTrigger = l.Entity("trigger_multiple");
	ASSERT_NE(pTrigger, nullptr);
	EXPECT_EQ(pTrigger->m_vMins, Vector(324, 324, 64));
	EXPECT_EQ(pTrigger->m_iContents, 0);
	EXPECT_EQ(pTrigger->m_aKeyValues.at("target"), "lift1");
	EXPECT_EQ(pTrigger->m_aKeyValues.at("wait"), "6");
	// The door and trigger brushes are not part of the world.
	EXPECT_EQ(l.m_cTrace.WorldContents(Vector(0, 132, 48)), 0);
	EXPECT_NE(m.m_sNotes.find("Entity classes not simulated: item_quad misc_strange\n"), std::string::npos)
	    << m.m_sNotes;
	EXPECT_EQ(m.m_sNotes.find("light"), std::string::npos);
}

// A jump pad aims at whatever entity bears its target's name: each class maps use for that is kept, where
// the map's player's origin tops out (24 above his feet).
TEST(QuakeMap, JumpPadTargetsOfEveryClassMapsUseAreKept)
{
	for (const char* szClass : {"target_position", "info_notnull", "target_push", "target_location"})
	{
		SCOPED_TRACE(szClass);
		CQuakeMap q;
		q.m_sEntities += std::string("{ \"classname\" \"") + szClass +
		                 "\" \"origin\" \"64 0 300\" \"targetname\" \"top\" }\n";
		CLoaded l;
		std::string sError;
		ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", l.m_cMap, sError)) << sError;
		const sim::CEntityDef* pTarget = nullptr;
		for (const sim::CEntityDef& e : l.m_cMap.m_aEntities)
			if (e.m_sClassName == szClass && e.m_aKeyValues.count("targetname") && e.m_aKeyValues.at("targetname") == "top")
				pTarget = &e;
		ASSERT_NE(pTarget, nullptr);
		EXPECT_EQ(pTarget->m_vOrigin, Vector(64, 0, 276));
	}
}

// Quake 3 buttons take the keys a button of the game has: pressed by a touch unless they have health (then
// by a shot), moving the way "angle" says (-1 up, -2 down) as "movedir", with Quake 3's lip of 4 unless one
// is given.
TEST(QuakeMap, ButtonsTakeTheKeysOfTheGamesButtons)
{
	const struct
	{
		const char* szKeys;
		const char* szFlags; // "" none
		const char* szMoveDir;
		const char* szLip;
	} aCases[] = {
	    {"\"angle\" \"-1\"", "256", "-90 0 0", "4"},
	    {"\"angle\" \"-2\" \"lip\" \"8\" \"spawnflags\" \"1\"", "257", "90 0 0", "8"},
	    {"\"angle\" \"90\" \"health\" \"10\"", "", "0 90 0", "4"},
	};
	for (const auto& c : aCases)
	{
		SCOPED_TRACE(c.szKeys);
		CQuakeMap q;
		q.m_sEntities += std::string("{ \"classname\" \"func_button\" \"model\" \"*2\" ") + c.szKeys + " }\n";
		CLoaded l;
		std::string sError;
		ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", l.m_cMap, sError)) << sError;
		const sim::CEntityDef* pButton = l.Entity("func_button");
		ASSERT_NE(pButton, nullptr);
		const auto& k = pButton->m_aKeyValues;
		EXPECT_EQ(k.count("spawnflags") ? k.at("spawnflags") : "", c.szFlags);
		EXPECT_EQ(k.at("movedir"), c.szMoveDir);
		EXPECT_EQ(k.at("lip"), c.szLip);
		EXPECT_EQ(pButton->m_aAngles, QAngle(0, 0, 0));
	}
}

TEST(QuakeMap, ClustersAndWhatTheySeeComeFromTheFile)
{
	CQuakeMap q;
	sim::CMap map;
	std::string sError;
	ASSERT_TRUE(sim::LoadBsp(q.Bytes(), "fixture", map, sError)) << sError;
	const sim::CVisibility& v = map.m_cVis;
	ASSERT_FALSE(v.Empty());
	EXPECT_EQ(v.Clusters(), 2);
	EXPECT_EQ(v.Cluster(Vector(10, 0, 0)), 0);
	EXPECT_EQ(v.Cluster(Vector(0, 0, 0)), 0); // on the plane is in front
	EXPECT_EQ(v.Cluster(Vector(-10, 0, 0)), 1);
	EXPECT_TRUE(v.Sees(1, 0));
	EXPECT_TRUE(v.Sees(0, 0));
	EXPECT_FALSE(v.Sees(0, 1));
	EXPECT_FALSE(v.Sees(0, 2));
	EXPECT_FALSE(v.Sees(-1, 0));
	// Through the engine: a server on that map.
	std::string sDir = simtest::TempDir();
	std::ofstream(sDir + "/vis.bsp", std::ios::binary) << q.Bytes();
	sim::CServerOptions opt;
	opt.sMapFile = sDir + "/vis.bsp";
	opt.sGameDir = sDir;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	IVEngineServer* pEngine = static_cast<IVEngineServer*>(sim::CServer::EngineFactory(INTERFACEVERSION_VENGINESERVER, nullptr));
	ASSERT_NE(pEngine, nullptr);
	unsigned char aPvs[4] = {0xff, 0xff, 0xff, 0xff};
	int iBytes = pEngine->GetPVSForCluster(pEngine->GetClusterForOrigin(Vector(50, 0, 0)), sizeof(aPvs), aPvs);
	EXPECT_EQ(iBytes, 1);
	EXPECT_TRUE(pEngine->CheckOriginInPVS(Vector(50, 0, 0), aPvs, iBytes));
	EXPECT_FALSE(pEngine->CheckOriginInPVS(Vector(-50, 0, 0), aPvs, iBytes));
	pEngine->GetPVSForCluster(pEngine->GetClusterForOrigin(Vector(-50, 0, 0)), sizeof(aPvs), aPvs);
	EXPECT_TRUE(pEngine->CheckOriginInPVS(Vector(50, 0, 0), aPvs, iBytes));
	server.Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(sDir, ec);
}

// A closed room of boxes, as JSON and as the same brushes in a Source file.
const struct
{
	float aMins[3], aMaxs[3];
	int iContents;
} kRoom[] = {
    {{-512, -512, -16}, {512, 512, 0}, CONTENTS_SOLID},      {{-512, -512, 256}, {512, 512, 272}, CONTENTS_SOLID},
    {{-528, -512, 0}, {-512, 512, 256}, CONTENTS_SOLID},     {{512, -512, 0}, {528, 512, 256}, CONTENTS_SOLID},
    {{-512, -528, 0}, {512, -512, 256}, CONTENTS_SOLID},     {{-512, 512, 0}, {512, 528, 256}, CONTENTS_SOLID},
    {{100, -50, 0}, {200, 50, 40}, CONTENTS_SOLID},          {{300, -50, 0}, {304, 50, 128}, CONTENTS_WINDOW},
    {{-300, -300, 0}, {-200, -200, 48}, CONTENTS_WATER},     {{-100, 400, 0}, {-60, 410, 200}, CONTENTS_LADDER},
    {{-400, 0, 0}, {-380, 100, 72}, CONTENTS_PLAYERCLIP},
};

std::string RoomJson()
{
	std::string s = "{\"name\": \"room\", \"solids\": [";
	for (size_t i = 0; i < sizeof(kRoom) / sizeof(kRoom[0]); ++i)
	{
		char buf[200];
		std::snprintf(buf, sizeof(buf), "%s{\"mins\": [%g, %g, %g], \"maxs\": [%g, %g, %g], \"contents\": %d}",
		              i ? ", " : "", kRoom[i].aMins[0], kRoom[i].aMins[1], kRoom[i].aMins[2], kRoom[i].aMaxs[0],
		              kRoom[i].aMaxs[1], kRoom[i].aMaxs[2], kRoom[i].iContents);
		s += buf;
	}
	return s + "], \"spawns\": [{\"origin\": [0, -200, 0], \"angles\": [0, 45, 0]}]}";
}

// The room as VBSP: one node over two leaves, all world brushes in the first; a door brush that
// only brush model 1 uses.
std::string RoomVbsp(int iVersion)
{
	CBspWriter w(true, iVersion);
	int iSides = 0;
	auto box = [&](const float* lo, const float* hi, int iContents) {
		simtest::CVBrush b{iSides, 6, iContents};
		for (int i = 0; i < 3; ++i)
			for (int s = -1; s <= 1; s += 2)
			{
				simtest::CVPlane p{};
				p.aNormal[i] = (float)s;
				p.fDist = s > 0 ? hi[i] : -lo[i];
				p.iType = i;
				int iPlane = w.Add(EVPlanes, p);
				w.Add(EVSides, simtest::CVSide{(uint16_t)iPlane, 0, -1, 0});
				++iSides;
			}
		return w.Add(EVBrushes, b);
	};
	int n = (int)(sizeof(kRoom) / sizeof(kRoom[0]));
	for (int i = 0; i < n; ++i)
		box(kRoom[i].aMins, kRoom[i].aMaxs, kRoom[i].iContents);
	const float aDoorLo[3] = {-8, -200, 0}, aDoorHi[3] = {8, -100, 96};
	box(aDoorLo, aDoorHi, CONTENTS_SOLID);
	w.Add(EVModels, simtest::CVModel{{-528, -528, -16}, {528, 528, 272}, {0, 0, 0}, 0, 0, 0});
	w.Add(EVModels, simtest::CVModel{{-8, -200, 0}, {8, -100, 96}, {0, 0, 0}, 1, 0, 0});
	w.Add(EVNodes, simtest::CVNode{0, {-1, -2}, {}, {}, 0, 0, 0, 0});
	w.Add(EVNodes, simtest::CVNode{0, {-3, -3}, {}, {}, 0, 0, 0, 0});
	// Version 19 files keep the light cube inside each leaf (leaf lump version 0).
	bool bLightInLeaf = iVersion == 19;
	w.LumpVersion(EVLeafs, bLightInLeaf ? 0 : 1);
	auto leaf = [&](int iFirst, int iCount, int16_t iCluster) {
		simtest::CVLeaf l{};
		l.iCluster = iCluster;
		l.iFirstBrush = (uint16_t)iFirst;
		l.iBrushes = (uint16_t)iCount;
		w.Add(EVLeafs, l);
		if (bLightInLeaf)
			w.Text(EVLeafs, std::string(24, '\0'));
	};
	// Leaf 0 (x <= -512, beyond the room's west face) is cluster 0 and sees only itself; leaf 1 (the
	// room) is cluster 1 and sees both. Rows run-length coded after the (PVS, PAS) offsets.
	leaf(0, n, 0);
	leaf(0, 0, 1);
	leaf(n, 1, -1);
	for (int32_t i : {2, 20, 20, 22, 22})
		w.Add(EVVisibility, i);
	w.Text(EVVisibility, std::string("\x01\x00\x03\x00", 4));
	for (int i = 0; i <= n; ++i)
		w.Add(EVLeafBrushes, (uint16_t)i);
	w.Text(EVEntities, "{ \"classname\" \"worldspawn\" }\n"
	                   "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"0 -200 0\" \"angles\" \"0 45 0\" }\n"
	                   "{ \"classname\" \"item_healthkit\" \"origin\" \"0 200 0\" }\n"
	                   "{ \"classname\" \"func_door\" \"model\" \"*1\" \"targetname\" \"d\" }\n"
	                   "{ \"classname\" \"trigger_push\" \"model\" \"*1\" \"target\" \"d\" }\n"
	                   "{ \"classname\" \"func_useableladder\" \"origin\" \"0 0 0\" \"point0\" \"100 0 96\" "
	                   "\"point1\" \"100 0 0\" }\n"
	                   "{ \"classname\" \"info_ladder_dismount\" \"origin\" \"120 0 0\" }\n");
	return w.Bytes();
}

class CSourceRoom : public ::testing::TestWithParam<int>
{
};

TEST_P(CSourceRoom, LoadsWithTheGeometryOfTheBoxRoom)
{
	CLoaded json, vbsp;
	std::string sError;
	ASSERT_TRUE(json.m_cMap.LoadText(RoomJson(), "room", sError)) << sError;
	ASSERT_TRUE(sim::LoadBsp(RoomVbsp(GetParam()), "room", vbsp.m_cMap, sError)) << sError;
	const auto& a = json.m_cMap.m_cWorld.Brushes();
	const auto& b = vbsp.m_cMap.m_cWorld.Brushes();
	ASSERT_EQ(a.size(), b.size()); // the door's brush is not the world's
	for (size_t i = 0; i < a.size(); ++i)
	{
		EXPECT_EQ(a[i].m_vMins, b[i].m_vMins) << i;
		EXPECT_EQ(a[i].m_vMaxs, b[i].m_vMaxs) << i;
		EXPECT_EQ(a[i].m_iContents, b[i].m_iContents) << i;
	}
	const struct
	{
		Vector vFrom, vTo;
		bool bHull;
		unsigned int fMask;
	} aTraces[] = {
	    {Vector(0, 0, 100), Vector(0, 0, -100), true, MASK_PLAYERSOLID},
	    {Vector(0, 0, 1), Vector(400, 0, 1), true, MASK_PLAYERSOLID},
	    {Vector(250, 0, 60), Vector(400, 0, 60), false, MASK_SHOT},
	    {Vector(250, 0, 60), Vector(400, 0, 60), false, MASK_OPAQUE},
	    {Vector(-500, 0, 1), Vector(-300, 50, 1), true, MASK_PLAYERSOLID},
	    {Vector(-500, 0, 1), Vector(-300, 50, 1), false, MASK_SHOT},
	    {Vector(150, 0, 20), Vector(150, 0, 300), false, MASK_SHOT},
	    {Vector(0, 0, 100), Vector(600, 600, 300), true, MASK_PLAYERSOLID},
	};
	for (const auto& t : aTraces)
	{
		trace_t x = t.bHull ? json.Hull(t.vFrom, t.vTo, t.fMask) : json.Line(t.vFrom, t.vTo, t.fMask);
		trace_t y = t.bHull ? vbsp.Hull(t.vFrom, t.vTo, t.fMask) : vbsp.Line(t.vFrom, t.vTo, t.fMask);
		EXPECT_EQ(x.fraction, y.fraction) << t.vTo.x;
		EXPECT_EQ(x.endpos, y.endpos) << t.vTo.x;
		EXPECT_EQ(x.plane.normal, y.plane.normal) << t.vTo.x;
		EXPECT_EQ(x.startsolid, y.startsolid) << t.vTo.x;
		EXPECT_EQ(x.contents, y.contents) << t.vTo.x;
	}
	for (const Vector& p : {Vector(-250, -250, 10), Vector(-80, 405, 100), Vector(0, 0, 0), Vector(-390, 50, 10)})
		EXPECT_EQ(json.m_cTrace.GetPointContents(p), vbsp.m_cTrace.GetPointContents(p));
	const sim::CVisibility& vis = vbsp.m_cMap.m_cVis;
	EXPECT_EQ(vis.Clusters(), 2);
	EXPECT_EQ(vis.Cluster(Vector(0, 0, 50)), 1);
	EXPECT_EQ(vis.Cluster(Vector(-600, 0, 50)), 0);
	EXPECT_TRUE(vis.Sees(1, 0));
	EXPECT_FALSE(vis.Sees(0, 1));
	ASSERT_EQ(vbsp.m_cMap.m_aSpawns.size(), 1u);
	EXPECT_EQ(vbsp.m_cMap.m_aSpawns[0].m_vOrigin, json.m_cMap.m_aSpawns[0].m_vOrigin);
	EXPECT_EQ(vbsp.m_cMap.m_aSpawns[0].m_aAngles, json.m_cMap.m_aSpawns[0].m_aAngles);
	ASSERT_NE(vbsp.Entity("item_healthkit"), nullptr);
	const sim::CEntityDef* pDoor = vbsp.Entity("func_door");
	ASSERT_NE(pDoor, nullptr);
	EXPECT_EQ(pDoor->m_vMins, Vector(-8, -200, 0));
	EXPECT_EQ(pDoor->m_vMaxs, Vector(8, -100, 96));
	EXPECT_EQ(pDoor->m_pShape, nullptr);
	// A trigger keeps the brushes below its model's head node as its shape.
	const sim::CEntityDef* pPad = vbsp.Entity("trigger_push");
	ASSERT_NE(pPad, nullptr);
	ASSERT_NE(pPad->m_pShape, nullptr);
	EXPECT_EQ(pPad->m_pShape->Brushes().size(), 1u);
	EXPECT_NE(pPad->m_pShape->PointContents(Vector(0, -150, 48)), 0);
	EXPECT_EQ(pPad->m_pShape->PointContents(Vector(0, -50, 48)), 0);
	// The game's ladder and its dismount spot come with their ends.
	const sim::CEntityDef* pLadder = vbsp.Entity("func_useableladder");
	ASSERT_NE(pLadder, nullptr);
	EXPECT_EQ(pLadder->m_aKeyValues.at("point0"), "100 0 96");
	EXPECT_NE(vbsp.Entity("info_ladder_dismount"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, CSourceRoom, ::testing::Values(19, 20, 21));

// Writes a 32-bit number into the file at a byte offset.
std::string Patched(std::string s, size_t iAt, int32_t iValue)
{
	if (iAt + 4 <= s.size())
		std::memcpy(&s[iAt], &iValue, 4);
	return s;
}

// A Source file whose only floor is a displacement over x, y -256..256 at z 0 (5 x 5 points) with one
// point raised 32: the one a quarter along from the start corner (256, -256) both ways, (128, -128).
std::string DisplacementVbsp()
{
	CBspWriter w(true, 20);
	w.Add(EVPlanes, simtest::CVPlane{{0, 0, 1}, 0, 2});
	const float aCorners[4][3] = {{-256, -256, 0}, {256, -256, 0}, {256, 256, 0}, {-256, 256, 0}};
	for (const auto& c : aCorners)
		w.Add(3, c);
	const uint16_t aEdges[5][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
	for (const auto& e : aEdges)
		w.Add(12, e);
	for (int32_t e : {1, 2, 3, 4})
		w.Add(13, e);
	simtest::CVFace f{};
	f.iEdges = 4;
	f.iDispInfo = 0;
	w.Add(7, f);
	simtest::CVDispInfo d{};
	d.aStart[0] = 256;
	d.aStart[1] = -256;
	d.iPower = 2;
	w.Add(26, d);
	for (int i = 0; i < 5; ++i)
		for (int j = 0; j < 5; ++j)
			w.Add(33, simtest::CVDispVert{{0, 0, 1}, (i == 1 && j == 1) ? 32.0f : 0.0f, 0});
	w.Add(EVModels, simtest::CVModel{{-256, -256, 0}, {256, 256, 32}, {0, 0, 0}, 0, 0, 1});
	w.Text(EVEntities, "{ \"classname\" \"worldspawn\" }\n");
	return w.Bytes();
}

TEST(SourceMap, DisplacementsAreFloors)
{
	CLoaded l;
	std::string sError;
	ASSERT_TRUE(sim::LoadBsp(DisplacementVbsp(), "disp", l.m_cMap, sError)) << sError;
	EXPECT_EQ(l.m_cMap.m_sNotes.find("Displacement"), std::string::npos) << l.m_cMap.m_sNotes;
	trace_t tr = l.Line(Vector(128, -128, 100), Vector(128, -128, -100));
	EXPECT_NEAR(tr.endpos.z, 32.0f, 0.1f);
	tr = l.Line(Vector(-128, -128, 100), Vector(-128, -128, -100));
	EXPECT_NEAR(tr.endpos.z, 0.0f, 0.1f);
	EXPECT_EQ(tr.plane.normal, Vector(0, 0, 1));
	// Half way up the bump's slope.
	tr = l.Line(Vector(192, -128, 100), Vector(192, -128, -100));
	EXPECT_NEAR(tr.endpos.z, 16.0f, 0.1f);
	tr = l.Hull(Vector(-128, 128, 100), Vector(-128, 128, -100));
	EXPECT_FALSE(tr.startsolid);
	EXPECT_NEAR(tr.endpos.z, 0.0f, 0.01f);
	// Beyond its edge there is nothing.
	EXPECT_EQ(l.Line(Vector(300, 0, 100), Vector(300, 0, -100)).fraction, 1.0f);
	// A displacement of a bad size, or naming points or a face that are not there, is refused.
	std::string bad = DisplacementVbsp();
	int32_t iAt;
	std::memcpy(&iAt, bad.data() + 8 + 16 * 26, 4);
	sim::CMap map;
	EXPECT_FALSE(sim::LoadBsp(Patched(bad, iAt + 20, 9), "disp", map, sError));
	EXPECT_NE(sError.find("bad size"), std::string::npos) << sError;
	EXPECT_FALSE(sim::LoadBsp(Patched(bad, iAt + 12, 9), "disp", map, sError));
	EXPECT_NE(sError.find("names points"), std::string::npos) << sError;
	EXPECT_FALSE(sim::LoadBsp(Patched(bad, iAt + 36, 7), "disp", map, sError));
	EXPECT_NE(sError.find("names a face"), std::string::npos) << sError;
}

// Where a Source file's visibility lump starts.
size_t VisAt(const std::string& s)
{
	int32_t i;
	std::memcpy(&i, s.data() + 8 + 16 * EVVisibility, 4);
	return (size_t)i;
}

TEST(BspFiles, DamagedFilesAreRefusedWithAReason)
{
	CQuakeMap q;
	const std::string good = q.Bytes();
	const std::string room = RoomVbsp(20);
	// Quake 3 header: lump i at 8 + 8 i (offset, length). Source: lump i at 8 + 16 i.
	const struct
	{
		const char* szName;
		std::string sFile;
		const char* szReason;
	} aCases[] = {
	    {"empty", "", "not a BSP file"},
	    {"text", "{\"name\": \"x\"}", "not a BSP file"},
	    {"ident only", "IBSP", "cut short"},
	    {"other version", Patched(good, 4, 47), "IBSP version 47 is not read"},
	    {"cut in half", good.substr(0, good.size() / 2), "lies outside the file"},
	    {"lump past the end", Patched(good, 8 + 8 * EQPlanes, 0x7ffffff0), "lump planes lies outside"},
	    {"negative length", Patched(good, 12 + 8 * EQBrushes, -12), "lump brushes lies outside"},
	    {"ragged records", Patched(good, 12 + 8 * EQPlanes, 17), "whole number of 16-byte records"},
	    {"no models", Patched(good, 12 + 8 * EQModels, 0), "no world model"},
	    {"visibility rows short", Patched(good, 12 + 8 * EQVisibility, 9), "visibility data does not match"},
	    {"curves beyond reason", CQuakeMap(257).Bytes(), "curved surfaces need more than 262144 triangles"},
	    {"source version", Patched(room, 4, 18), "VBSP version 18 is not read"},
	    {"source header cut", room.substr(0, 100), "VBSP file cut short"},
	    {"source lump past the end", Patched(room, 8 + 16 * EVBrushes, (int32_t)room.size()), "lump brushes"},
	    {"source compressed lump", Patched(room, 20 + 16 * EVPlanes, 999), "compressed"},
	    {"source visibility row outside", Patched(room, VisAt(room) + 4, 9999), "visibility row 0 lies outside"},
	    {"source visibility row cut", Patched(room, VisAt(room) + 12, 23), "visibility row 1 runs past"},
	};
	for (const auto& c : aCases)
	{
		sim::CMap map;
		std::string sError;
		EXPECT_FALSE(sim::LoadBsp(c.sFile, "bad", map, sError)) << c.szName;
		EXPECT_NE(sError.find(c.szReason), std::string::npos) << c.szName << ": " << sError;
		EXPECT_TRUE(map.m_cWorld.Empty() && map.m_aSpawns.empty() && map.m_aEntities.empty()) << c.szName;
	}
}

TEST(BspFiles, RecordsNamingWhatTheFileDoesNotHoldAreRefused)
{
	const struct
	{
		const char* szName;
		std::function<void(CQuakeMap&)> fnBreak;
		const char* szReason;
	} aCases[] = {
	    {"entity text", [](CQuakeMap& q) { q.m_sEntities += "{ \"classname\" \"light"; }, "entity text"},
	    {"entity without brace", [](CQuakeMap& q) { q.m_sEntities += "\"classname\" \"light\""; }, "entity text"},
	};
	for (const auto& c : aCases)
	{
		CQuakeMap q;
		c.fnBreak(q);
		sim::CMap map;
		std::string sError;
		EXPECT_FALSE(sim::LoadBsp(q.Bytes(), "bad", map, sError)) << c.szName;
		EXPECT_NE(sError.find(c.szReason), std::string::npos) << c.szName << ": " << sError;
	}
	// A brush side naming a plane past the lump, a brush naming sides past it, a patch of even width.
	std::string good = CQuakeMap().Bytes();
	int32_t iSidesAt, iBrushesAt, iSurfacesAt;
	std::memcpy(&iSidesAt, good.data() + 8 + 8 * EQSides, 4);
	std::memcpy(&iBrushesAt, good.data() + 8 + 8 * EQBrushes, 4);
	std::memcpy(&iSurfacesAt, good.data() + 8 + 8 * EQSurfaces, 4);
	const struct
	{
		const char* szName;
		std::string sFile;
		const char* szReason;
	} aRecords[] = {
	    {"plane", Patched(good, iSidesAt, 5000), "names a plane"},
	    {"sides", Patched(good, iBrushesAt + 4, 5000), "names sides"},
	    {"shader", Patched(good, iBrushesAt + 8, -3), "names sides or a shader"},
	    {"patch", Patched(good, iSurfacesAt + 100, 4), "bad size"},
	    {"patch vertices", Patched(good, iSurfacesAt + 12, 3), "bad size or names vertices"},
	};
	for (const auto& c : aRecords)
	{
		sim::CMap map;
		std::string sError;
		EXPECT_FALSE(sim::LoadBsp(c.sFile, "bad", map, sError)) << c.szName;
		EXPECT_NE(sError.find(c.szReason), std::string::npos) << c.szName << ": " << sError;
	}
}

TEST(BspFiles, ScrambledBytesNeverCrashTheLoader)
{
	const std::string aGood[] = {CQuakeMap().Bytes(), RoomVbsp(20), RoomVbsp(19)};
	std::mt19937 rng(14);
	int iLoaded = 0, iRefused = 0;
	for (const std::string& good : aGood)
		for (int i = 0; i < 400; ++i)
		{
			std::string s = good;
			int n = 1 + (int)(rng() % 8);
			for (int k = 0; k < n; ++k)
				s[rng() % s.size()] = (char)(rng() & 0xff);
			if (rng() % 4 == 0)
				s.resize(rng() % s.size());
			sim::CMap map;
			std::string sError;
			if (sim::LoadBsp(s, "scrambled", map, sError))
				++iLoaded;
			else
			{
				EXPECT_FALSE(sError.empty());
				++iRefused;
			}
		}
	EXPECT_GT(iLoaded, 0);
	EXPECT_GT(iRefused, 0);
}

TEST(BspFiles, MapFilesAndArchiveMembersAreFoundByName)
{
	namespace fs = std::filesystem;
	std::string sDir = simtest::TempDir();
	std::string sBsp = sDir + "/arena.bsp";
	{
		std::ofstream out(sBsp, std::ios::binary);
		out << CQuakeMap().Bytes();
	}
	sim::CMap map;
	std::string sError;
	ASSERT_TRUE(map.LoadFile(sBsp, sError)) << sError;
	EXPECT_EQ(map.m_sName, "arena");
	EXPECT_FALSE(map.m_cWorld.Empty());
	// A .bsp file holding something else is refused as a BSP file, not read as JSON.
	std::string sFake = sDir + "/fake.bsp";
	{
		std::ofstream out(sFake, std::ios::binary);
		out << "{\"name\": \"fake\"}";
	}
	EXPECT_FALSE(map.LoadFile(sFake, sError));
	EXPECT_NE(sError.find("not a BSP file"), std::string::npos) << sError;
	// A file too big to be a map is refused before it is read (a sparse file takes no room).
	std::string sHuge = sDir + "/huge.bsp";
	std::ofstream(sHuge, std::ios::binary) << "IBSP";
	fs::resize_file(sHuge, 600ull * 1024 * 1024);
	EXPECT_FALSE(map.LoadFile(sHuge, sError));
	EXPECT_NE(sError.find("too big"), std::string::npos) << sError;
	fs::remove(sHuge);
	EXPECT_FALSE(map.LoadFile(sDir + "/none.pk3:maps/x.bsp", sError));
	EXPECT_NE(sError.find("cannot open archive"), std::string::npos) << sError;
	EXPECT_FALSE(map.LoadFile(sBsp + ".pk3:maps/x.bsp", sError));
	EXPECT_TRUE(map.m_cWorld.Empty());
	std::error_code ec;
	fs::remove_all(sDir, ec);
}

} // namespace
