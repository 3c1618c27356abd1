// Swept-box traces against convex brushes: a small world whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "world/brushes.h"

namespace
{

using sim::CBrushWorld;
using sim::CPlane;
using sim::CWorldHit;

const float kRoot = 0.70710678f;

// Floor z 0 below x < 100; a 45-degree ramp rising from x 100 to its top edge at x 200, z 100, with a
// wall at x 200; a wall 1 unit thin at x 300; a column with its corner at x 400, y -32.
CBrushWorld World()
{
	CBrushWorld w;
	w.AddBox(Vector(-512, -512, -16), Vector(100, 512, 0), CONTENTS_SOLID);
	// Inside: z >= 0, z <= x - 100, x <= 200, |y| <= 64 (the missing x >= 100 side is added as a bevel).
	std::vector<CPlane> ramp = {{Vector(0, 0, -1), 0},         {Vector(-kRoot, 0, kRoot), -100 * kRoot},
	                            {Vector(1, 0, 0), 200},        {Vector(0, -1, 0), 64},
	                            {Vector(0, 1, 0), 64}};
	EXPECT_TRUE(w.AddBrush(ramp, CONTENTS_SOLID));
	w.AddBox(Vector(300, -64, 0), Vector(301, 64, 128), CONTENTS_SOLID);
	w.AddBox(Vector(400, -32, 0), Vector(464, 32, 128), CONTENTS_SOLID);
	w.AddBox(Vector(-300, -300, -16), Vector(-200, -200, 48), CONTENTS_WATER);
	w.Build();
	return w;
}

const Vector kPoint(0, 0, 0);
const Vector kPlayer(16, 16, 36); // half size of a standing player; centres are 36 above the feet

TEST(BrushTrace, HandCheckedCases)
{
	CBrushWorld w = World();
	const float kBack = CBrushWorld::kSlantBackoff / kRoot; // pulled back along a 45-degree normal, upright
	const struct
	{
		const char* szName;
		Vector vStart, vEnd, vExtents;
		bool bHit, bStartSolid, bAllSolid;
		Vector vEnd2; // where the trace stops
		Vector vNormal;
		float fTolerance;
	} aCases[] = {
	    // A shot down onto the ramp at x 150 meets it at z 50.
	    {"line onto slope", Vector(150, 0, 200), Vector(150, 0, 0), kPoint, true, false, false,
	     Vector(150, 0, 50 + kBack), Vector(-kRoot, 0, kRoot), 0.01f},
	    // A player over x 150 spans 134..166: its corner at 166 touches first, at z 66.
	    {"player onto slope", Vector(150, 0, 236), Vector(150, 0, 36), kPlayer, true, false, false,
	     Vector(150, 0, 66 + 36 + kBack), Vector(-kRoot, 0, kRoot), 0.01f},
	    // Over the top edge (x 194..226) the player stands on the edge at z 100, not on the slope's
	    // extension above it (126): the top side the ramp lacks is bevelled in.
	    {"player onto top edge", Vector(210, 0, 236), Vector(210, 0, 36), kPlayer, true, false, false,
	     Vector(210, 0, 136), Vector(0, 0, 1), 0.0f},
	    // Along the floor the player meets the ramp's foot with its front edge at x 100; the floor is
	    // only grazed.
	    {"walk into the ramp", Vector(0, 0, 36.0f), Vector(90, 0, 36.0f), kPlayer, true, false, false,
	     Vector(84 - CBrushWorld::kSlantBackoff / kRoot, 0, 36), Vector(-kRoot, 0, kRoot), 0.01f},
	    {"walk into the back wall", Vector(280, 0, 126), Vector(150, 0, 126), kPlayer, true, false, false,
	     Vector(216, 0, 126), Vector(1, 0, 0), 0.0f},
	    // A thin wall stops a fast player that would pass it in one step.
	    {"thin wall", Vector(250, 0, 37), Vector(400, 0, 37), kPlayer, true, false, false, Vector(284, 0, 37),
	     Vector(-1, 0, 0), 0.0f},
	    {"thin wall edge-on", Vector(300.5f, -200, 20), Vector(300.5f, 200, 20), kPoint, true, false, false,
	     Vector(300.5f, -64, 20), Vector(0, -1, 0), 0.0f},
	    // Diagonally at the column's corner: x would touch first (t .34), y enters last (t .52).
	    {"corner", Vector(350, -100, 37), Vector(450, 0, 37), kPlayer, true, false, false, Vector(402, -48, 37),
	     Vector(0, -1, 0), 0.0f},
	    {"past the corner", Vector(350, -100, 37), Vector(380, -70, 37), kPlayer, false, false, false,
	     Vector(380, -70, 37), Vector(0, 0, 0), 0.0f},
	    {"start inside the ramp", Vector(190, 0, 10), Vector(195, 0, 10), kPoint, true, true, true,
	     Vector(190, 0, 10), Vector(0, 0, 0), 0.0f},
	    {"start inside, leave", Vector(190, 0, 10), Vector(250, 0, 10), kPoint, true, true, false,
	     Vector(190, 0, 10), Vector(0, 0, 0), 0.0f},
	    {"start touching the thin wall", Vector(284, 0, 37), Vector(230, 0, 37), kPlayer, false, false, false,
	     Vector(230, 0, 37), Vector(0, 0, 0), 0.0f},
	};
	for (const auto& c : aCases)
	{
		CWorldHit h = w.Trace(c.vStart, c.vEnd - c.vStart, c.vExtents, MASK_PLAYERSOLID);
		EXPECT_EQ(h.m_iBrush >= 0, c.bHit) << c.szName;
		EXPECT_EQ(h.m_bStartSolid, c.bStartSolid) << c.szName;
		EXPECT_EQ(h.m_bAllSolid, c.bAllSolid) << c.szName;
		float f = h.m_iBrush >= 0 ? h.m_cHit.m_fFraction : 1.0f;
		Vector vEnd = c.vStart + (c.vEnd - c.vStart) * f;
		if (h.m_iBrush >= 0 && h.m_cHit.m_iAxis >= 0)
			vEnd[h.m_cHit.m_iAxis] = h.m_cHit.m_fContact;
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(vEnd[i], c.vEnd2[i], c.fTolerance + 1e-4f) << c.szName << " axis " << i;
		if (c.bHit && !c.bStartSolid)
		{
			for (int i = 0; i < 3; ++i)
				EXPECT_NEAR(h.m_cHit.m_vNormal[i], c.vNormal[i], 1e-5f) << c.szName << " normal " << i;
		}
	}
}

TEST(BrushTrace, TracesThatAreNotNumbersMeetNothing)
{
	CBrushWorld w = World();
	const float fNan = std::nanf(""), fInf = INFINITY;
	for (const Vector& s : {Vector(fNan, 0, 10), Vector(150, fInf, 10)})
		EXPECT_LT(w.Trace(s, Vector(0, 0, -100), kPlayer, MASK_ALL).m_iBrush, 0);
	EXPECT_LT(w.Trace(Vector(150, 0, 10), Vector(0, fNan, 0), kPoint, MASK_ALL).m_iBrush, 0);
	EXPECT_EQ(w.PointContents(Vector(fNan, fNan, fNan)), 0);
}

TEST(BrushTrace, ContentsOfPointsAndBoxes)
{
	CBrushWorld w = World();
	EXPECT_EQ(w.PointContents(Vector(150, 0, 49)), CONTENTS_SOLID);
	EXPECT_EQ(w.PointContents(Vector(150, 0, 50)), CONTENTS_SOLID); // on the surface counts
	EXPECT_EQ(w.PointContents(Vector(150, 0, 51)), 0);
	EXPECT_EQ(w.PointContents(Vector(-250, -250, 0)), CONTENTS_WATER | CONTENTS_SOLID);
	// A player standing on the ramp touches it but does not overlap it.
	EXPECT_EQ(w.BoxContents(Vector(134, -16, 66.01f), Vector(166, 16, 138)), 0);
	EXPECT_EQ(w.BoxContents(Vector(134, -16, 65), Vector(166, 16, 137)), CONTENTS_SOLID);
	EXPECT_EQ(w.BoxContents(Vector(-260, -260, 0), Vector(-240, -240, 72)), CONTENTS_WATER);
}

TEST(BrushTrace, BrushesThatBoundNoVolumeAreRefused)
{
	CBrushWorld w;
	// Open on one side, empty, not unit normals.
	EXPECT_FALSE(w.AddBrush({{Vector(0, 0, 1), 0}, {Vector(1, 0, 0), 0}, {Vector(0, 1, 0), 0}, {Vector(-1, 0, 0), 0}},
	                        CONTENTS_SOLID));
	EXPECT_FALSE(w.AddBrush({{Vector(0, 0, 1), 0}, {Vector(0, 0, -1), -10}, {Vector(1, 0, 0), 8},
	                         {Vector(-1, 0, 0), 8}, {Vector(0, 1, 0), 8}, {Vector(0, -1, 0), 8}},
	                        CONTENTS_SOLID));
	EXPECT_FALSE(w.AddBrush({{Vector(0, 0, 2), 0}, {Vector(0, 0, -1), 0}, {Vector(1, 0, 0), 8},
	                         {Vector(-1, 0, 0), 8}, {Vector(0, 1, 0), 8}, {Vector(0, -1, 0), 8}},
	                        CONTENTS_SOLID));
	EXPECT_FALSE(w.AddTriangle(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2), Vector(0, 0, 1), CONTENTS_SOLID));
	EXPECT_TRUE(w.Empty());
}

// A line down the edge two triangles share meets one of them, not the gap between.
TEST(BrushTrace, SharedTriangleEdgesHaveNoGap)
{
	CBrushWorld w;
	ASSERT_TRUE(w.AddTriangle(Vector(0, 0, 0), Vector(64, 0, 0), Vector(64, 64, 0), Vector(0, 0, 1), CONTENTS_SOLID));
	ASSERT_TRUE(w.AddTriangle(Vector(0, 0, 0), Vector(64, 64, 0), Vector(0, 64, 0), Vector(0, 0, 1), CONTENTS_SOLID));
	w.Build();
	for (const Vector& p : {Vector(32, 32, 0), Vector(10, 10, 0), Vector(63, 63, 0), Vector(20, 5, 0)})
	{
		CWorldHit h = w.Trace(p + Vector(0, 0, 50), Vector(0, 0, -100), kPoint, MASK_SHOT);
		ASSERT_GE(h.m_iBrush, 0) << p.x << " " << p.y;
		EXPECT_EQ(h.m_cHit.m_vNormal, Vector(0, 0, 1));
		EXPECT_EQ(h.m_cHit.m_fContact, 0.0f);
	}
}

// A line running exactly in a side's plane is on the brush's side of it, as in the engine: straight down the
// seam of two abutting blocks (a map's grid lines) it meets their tops instead of slipping between them to
// the floor below. Boxes keep touching as not being inside: a player resting on a floor slides along it.
TEST(BrushTrace, LinesAlongASeamMeetTheBlocksOnBothSides)
{
	for (bool bBrushes : {false, true})
	{
		SCOPED_TRACE(bBrushes ? "brushes" : "boxes");
		CBrushWorld w;
		auto block = [&](const Vector& lo, const Vector& hi) {
			if (!bBrushes)
				w.AddBox(lo, hi, CONTENTS_SOLID);
			else
				EXPECT_TRUE(w.AddBrush({{Vector(-1, 0, 0), -lo.x}, {Vector(1, 0, 0), hi.x}, {Vector(0, -1, 0), -lo.y},
				                        {Vector(0, 1, 0), hi.y}, {Vector(0, 0, -1), -lo.z}, {Vector(0, 0, 1), hi.z}},
				                       CONTENTS_SOLID));
		};
		block(Vector(-256, -256, -16), Vector(256, 256, 0)); // floor
		block(Vector(32, 128, 0), Vector(160, 256, 16));     // two blocks meeting at x 160
		block(Vector(160, 128, 0), Vector(288, 256, 16));
		w.Build();
		const struct
		{
			const char* szName;
			Vector vStart, vEnd;
			float fStop; // z where the line stops (or its end's z)
			bool bHit;
		} aCases[] = {
		    {"down the seam", Vector(160, 200, 64), Vector(160, 200, -100), 16.0f, true},
		    {"down the seam at the corner", Vector(160, 128, 64), Vector(160, 128, -100), 16.0f, true},
		    {"down the outer face", Vector(32, 200, 64), Vector(32, 200, -100), 16.0f, true},
		    {"down beside the blocks", Vector(31, 200, 64), Vector(31, 200, -100), 0.0f, true},
		    {"just over the tops", Vector(100, 200, 17), Vector(250, 200, 17), 17.0f, false},
		};
		for (const auto& c : aCases)
		{
			CWorldHit h = w.Trace(c.vStart, c.vEnd - c.vStart, kPoint, MASK_PLAYERSOLID);
			EXPECT_EQ(c.bHit, h.m_iBrush >= 0) << c.szName;
			EXPECT_FALSE(h.m_bStartSolid) << c.szName;
			float f = h.m_iBrush >= 0 ? h.m_cHit.m_fFraction : 1.0f;
			EXPECT_NEAR(c.fStop, c.vStart.z + (c.vEnd.z - c.vStart.z) * f, 1e-3f) << c.szName;
		}
		// A player standing on the blocks walks over the seam.
		CWorldHit h = w.Trace(Vector(100, 200, 16 + 36), Vector(150, 0, 0), kPlayer, MASK_PLAYERSOLID);
		EXPECT_LT(h.m_iBrush, 0);
	}
}

// The tree finds what a plain walk over every brush finds.
TEST(BrushTrace, TreeAnswersAsAWalkOverEveryBrush)
{
	CBrushWorld tree, plain;
	std::mt19937 rng(7);
	auto coord = [&](int range) { return (float)((int)(rng() % (2 * range)) - range); };
	for (int i = 0; i < 600; ++i)
	{
		Vector lo(coord(2000), coord(2000), coord(300));
		Vector hi = lo + Vector(8 + rng() % 120, 8 + rng() % 120, 8 + rng() % 120);
		int c = rng() % 5 ? CONTENTS_SOLID : CONTENTS_WATER;
		tree.AddBox(lo, hi, c);
		plain.AddBox(lo, hi, c);
		Vector a = lo + Vector(0, 0, 200);
		tree.AddTriangle(a, a + Vector(64, 0, 8), a + Vector(0, 64, 0), Vector(0, 0, 1), CONTENTS_SOLID);
		plain.AddTriangle(a, a + Vector(64, 0, 8), a + Vector(0, 64, 0), Vector(0, 0, 1), CONTENTS_SOLID);
	}
	tree.Build(); // plain is never built: it walks every brush
	for (int i = 0; i < 2000; ++i)
	{
		Vector s(coord(2100), coord(2100), coord(400));
		Vector d(coord(600), coord(600), coord(200));
		Vector ext = i % 2 ? kPlayer : kPoint;
		CWorldHit a = tree.Trace(s, d, ext, MASK_PLAYERSOLID), b = plain.Trace(s, d, ext, MASK_PLAYERSOLID);
		ASSERT_EQ(a.m_iBrush, b.m_iBrush) << i;
		EXPECT_EQ(a.m_cHit.m_fFraction, b.m_cHit.m_fFraction);
		EXPECT_EQ(a.m_bStartSolid, b.m_bStartSolid);
		EXPECT_EQ(a.m_bAllSolid, b.m_bAllSolid);
		EXPECT_EQ(tree.PointContents(s), plain.PointContents(s));
		EXPECT_EQ(tree.BoxContents(s - kPlayer, s + kPlayer), plain.BoxContents(s - kPlayer, s + kPlayer));
	}
}

// A box brush swept as planes stops where the box sweep does.
TEST(BrushTrace, BoxesAsPlanesAgreeWithTheBoxSweep)
{
	sim::CBrush b;
	CBrushWorld w;
	std::vector<CPlane> planes;
	for (int i = 0; i < 3; ++i)
		for (int s = -1; s <= 1; s += 2)
		{
			CPlane p;
			p.m_vNormal[i] = (float)s;
			p.m_fDist = s > 0 ? 50.0f : 30.0f;
			planes.push_back(p);
		}
	b.m_aPlanes = planes;
	std::mt19937 rng(3);
	auto coord = [&](int range) { return (float)((int)(rng() % (2 * range)) - range); };
	for (int i = 0; i < 3000; ++i)
	{
		Vector s(coord(150), coord(150), coord(150)), d(coord(200), coord(200), coord(200));
		Vector ext = i % 3 ? Vector(16, 16, 36) : Vector(0, 0, 0);
		if (i % 5 == 0)
			d[i % 3] = 0;
		sim::CSweepHit x = sim::SweepBox(s, d, ext, Vector(-30, -30, -30), Vector(50, 50, 50));
		sim::CSweepHit y = sim::SweepBrush(b, s, d, ext);
		ASSERT_EQ(x.m_bHit, y.m_bHit) << i;
		EXPECT_EQ(x.m_bStartSolid, y.m_bStartSolid) << i;
		EXPECT_EQ(x.m_bAllSolid, y.m_bAllSolid) << i;
		EXPECT_EQ(x.m_fFraction, y.m_fFraction) << i;
		if (x.m_bHit && !x.m_bStartSolid)
		{
			EXPECT_EQ(x.m_vNormal, y.m_vNormal) << i;
			EXPECT_EQ(x.m_fContact, y.m_fContact) << i;
		}
	}
}

} // namespace
