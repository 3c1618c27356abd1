/*
 * Traces lines and boxes through a small hand-made map whose round distances let the expected
 * fractions be worked out by hand. The fixture loads the map and resets the entity table before
 * each test, and its trace object reads both, so a box that a test adds is met by the next trace.
 * The mask, the filter and the filter's trace type together decide what may stop a ray. The tests
 * without the fixture build their own maps and tables to check refused input and slot counting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "entities/edicts.h"
#include "entities/entity.h"
#include "entities/trace.h"

namespace
{

// The wall's near face is at x = 100, the window spans x = 300 to 310 and the floor's top is at z
// = -8, so lines along z = 0 pass 8 units above the floor. The expected numbers below follow from
// these boxes.
const char* kMap = R"({
  "name": "t",
  "solids": [
    {"mins": [100, -50, -50], "maxs": [200, 50, 50]},
    {"mins": [300, -50, -50], "maxs": [310, 50, 50], "type": "window"},
    {"mins": [-100, -100, -10], "maxs": [1000, 100, -8]}
  ],
  "water": [{"mins": [-100, 200, -100], "maxs": [100, 400, 0]}]
})";

struct CTraceFixture : ::testing::Test
{
	void SetUp() override
	{
		std::string err;
		// A failed ASSERT in SetUp keeps the test body from running against a map that did not
		// load.
		ASSERT_TRUE(map.LoadText(kMap, "t", err)) << err;
		edicts.Reset(4);
	}
	trace_t Line(const Vector& a, const Vector& b, unsigned mask, ITraceFilter* f = nullptr)
	{
		Ray_t r;
		r.Init(a, b);
		trace_t tr;
		trace.TraceRay(r, mask, f, &tr);
		return tr;
	}
	int AddBox(const Vector& o, int contents)
	{
		auto e = std::make_unique<CBaseEntity>("func_door");
		e->m_vOrigin = o;
		e->m_vMins.Init(-10, -10, -10);
		e->m_vMaxs.Init(10, 10, 10);
		e->m_iContents = contents;
		// The table takes ownership; callers keep the slot number and look the entity up through
		// it.
		return edicts.Add(std::move(e));
	}
	sim::CMap map;
	sim::CEdicts edicts;
	// Must stay below map and edicts: members are built in order of declaration, and this one is
	// given both.
	sim::CEngineTrace trace{map, edicts};
};

TEST_F(CTraceFixture, LineHitsBoxAtExactFraction)
{
	// The wall's face at 100 on a line of 400 gives 100 / 400 = 0.25. The normal points back
	// towards the start, and map geometry reports entity 0, the world.
	trace_t tr = Line(Vector(0, 0, 0), Vector(400, 0, 0), MASK_SOLID_BRUSHONLY);
	EXPECT_FLOAT_EQ(tr.fraction, 0.25f);
	EXPECT_EQ(tr.endpos, Vector(100, 0, 0));
	EXPECT_EQ(tr.plane.normal, Vector(-1, 0, 0));
	EXPECT_EQ(tr.m_pEnt, edicts.Entity(0));
	EXPECT_FALSE(tr.startsolid);
}

TEST_F(CTraceFixture, MissGivesFullFractionAndTarget)
{
	trace_t tr = Line(Vector(0, 0, 100), Vector(400, 0, 100), MASK_ALL);
	EXPECT_EQ(tr.fraction, 1.0f);
	EXPECT_EQ(tr.endpos, Vector(400, 0, 100));
	EXPECT_EQ(tr.m_pEnt, nullptr);
}

TEST_F(CTraceFixture, MaskDecidesWhatStopsTheLine)
{
	struct { unsigned mask; float fraction; } cases[] = {
	    {MASK_OPAQUE, 1.0f},          // window is not opaque
	    {MASK_SOLID_BRUSHONLY, 0.5f}, // but blocks solids
	    {CONTENTS_WATER, 1.0f},
	};
	for (auto& c : cases)
	{
		// The window at 300 is halfway from 250 to 350, hence 0.5. The water begins at y = 200, so
		// the water mask meets nothing here.
		trace_t tr = Line(Vector(250, 0, 0), Vector(350, 0, 0), c.mask);
		EXPECT_FLOAT_EQ(tr.fraction, c.fraction) << c.mask;
	}
}

TEST_F(CTraceFixture, StartInsideIsStartSolid)
{
	// Both ends lie within the wall's 100 to 200, so the line never gets out: allsolid as well as
	// startsolid.
	trace_t tr = Line(Vector(150, 0, 0), Vector(160, 0, 0), MASK_SOLID);
	EXPECT_TRUE(tr.startsolid);
	EXPECT_TRUE(tr.allsolid);
	EXPECT_EQ(tr.fraction, 0.0f);
}

TEST_F(CTraceFixture, SweptBoxStopsAtContact)
{
	Ray_t r;
	r.Init(Vector(0, 0, 0), Vector(0, 0, -100), Vector(-16, -16, 0), Vector(16, 16, 72));
	trace_t tr;
	trace.TraceRay(r, MASK_PLAYERSOLID, nullptr, &tr);
	// The floor's top is 8 down a sweep of 100, hence 0.08. endpos is where the origin given to
	// Init ends up, here the box's bottom, not its middle 36 units higher.
	EXPECT_EQ(tr.endpos, Vector(0, 0, -8));
	EXPECT_FLOAT_EQ(tr.fraction, 0.08f);
	EXPECT_EQ(tr.plane.normal, Vector(0, 0, 1));
	// A box resting on the floor is not inside it.
	r.Init(Vector(0, 0, -8), Vector(50, 0, -8), Vector(-16, -16, 0), Vector(16, 16, 72));
	trace.TraceRay(r, MASK_PLAYERSOLID, nullptr, &tr);
	EXPECT_FALSE(tr.startsolid);
	EXPECT_EQ(tr.fraction, 1.0f);
	// The box edge reaches the wall 16 units early.
	r.Init(Vector(0, 0, 0), Vector(200, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 32));
	trace.TraceRay(r, MASK_SOLID, nullptr, &tr);
	EXPECT_EQ(tr.endpos, Vector(84, 0, 0));
}

class CSkipOne : public CTraceFilter
{
public:
	explicit CSkipOne(IHandleEntity* p) : m_p(p) {}
	bool ShouldHitEntity(IHandleEntity* e, int) override { return e != m_p; }
	IHandleEntity* m_p;
};

// Takes the bare interface, so it must state its trace type itself; that type is what leaves the
// world out.
class COnly : public ITraceFilter
{
public:
	explicit COnly(IHandleEntity* p) : m_p(p) {}
	bool ShouldHitEntity(IHandleEntity* e, int) override { return e == m_p; }
	TraceType_t GetTraceType() const override { return TRACE_ENTITIES_ONLY; }
	IHandleEntity* m_p;
};

TEST_F(CTraceFixture, EntitiesHonourFilterAndTraceType)
{
	// near covers x = 40 to 60 and far 240 to 260, with the wall at 100 to 200 between them.
	int near = AddBox(Vector(50, 0, 0), CONTENTS_SOLID);
	int far = AddBox(Vector(250, 0, 0), CONTENTS_SOLID);
	IHandleEntity* hNear = edicts.Edict(near)->GetUnknown();
	IHandleEntity* hFar = edicts.Edict(far)->GetUnknown();
	trace_t tr = Line(Vector(0, 0, 0), Vector(400, 0, 0), MASK_SOLID);
	EXPECT_EQ(tr.m_pEnt, edicts.Entity(near));
	EXPECT_EQ(tr.endpos, Vector(40, 0, 0));
	CSkipOne skip(hNear);
	tr = Line(Vector(0, 0, 0), Vector(400, 0, 0), MASK_SOLID, &skip);
	EXPECT_EQ(tr.m_pEnt, edicts.Entity(0)); // the world box at 100 comes next
	COnly only(hFar);
	tr = Line(Vector(0, 0, 0), Vector(400, 0, 0), MASK_SOLID, &only);
	EXPECT_EQ(tr.m_pEnt, edicts.Entity(far)); // the world is ignored
	EXPECT_FLOAT_EQ(tr.fraction, 240.0f / 400.0f);
	CTraceFilterWorldOnly world;
	// Ends at 90, short of the wall, so only the near box is in the way and a full fraction shows
	// that it was passed over.
	tr = Line(Vector(0, 0, 0), Vector(90, 0, 0), MASK_SOLID, &world);
	EXPECT_EQ(tr.fraction, 1.0f);
	// Mask without the entity's contents, and hidden entities, are not hit.
	tr = Line(Vector(0, 0, 0), Vector(90, 0, 0), CONTENTS_WINDOW);
	EXPECT_EQ(tr.fraction, 1.0f);
	edicts.Entity(near)->SetEffects(EF_NODRAW);
	tr = Line(Vector(0, 0, 0), Vector(90, 0, 0), MASK_SOLID);
	EXPECT_EQ(tr.fraction, 1.0f);
}

TEST_F(CTraceFixture, PointContents)
{
	EXPECT_EQ(trace.GetPointContents(Vector(0, 300, -50)), CONTENTS_WATER);
	EXPECT_EQ(trace.GetPointContents(Vector(150, 0, 0)), CONTENTS_SOLID);
	EXPECT_EQ(trace.GetPointContents(Vector(0, 0, 0)), 0);
	int e = AddBox(Vector(0, 0, 30), CONTENTS_MOVEABLE);
	IHandleEntity* h = nullptr;
	EXPECT_EQ(trace.GetPointContents(Vector(0, 0, 30), &h), CONTENTS_MOVEABLE);
	EXPECT_EQ(h, edicts.Edict(e)->GetUnknown());
}

TEST(SimMap, RejectsBadInput)
{
	// The last value is 2^32 + 1, which cut to 32 bits would pass as a plausible 1.
	const char* bad[] = {
	    "not json", "[]", R"({"solids": 3})", R"({"solids": [{"mins": [0, 0], "maxs": [1, 1, 1]}]})",
	    R"({"solids": [{"mins": [5, 0, 0], "maxs": [1, 1, 1]}]})", R"({"entities": [{"origin": [0, 0, 0]}]})",
	    R"({"solids": [{"mins": [0, 0, 0], "maxs": [1, 1, 1], "type": "jelly"}]})",
	    R"({"clusters": [{"mins": [0, 0, 0], "maxs": [1, 1, 1], "sees": [4]}]})",
	    // Numbers a float or an int can't hold.
	    R"({"solids": [{"mins": [-1e39, 0, 0], "maxs": [1, 1, 1]}]})",
	    R"({"spawns": [{"origin": [0, 4e38, 0]}]})",
	    R"({"entities": [{"class": "item_battery", "origin": [0, 0, 0], "respawn": 1e39}]})",
	    R"({"solids": [{"mins": [0, 0, 0], "maxs": [1, 1, 1], "contents": 4294967297}]})"};
	for (const char* b : bad)
	{
		sim::CMap m;
		std::string err;
		EXPECT_FALSE(m.LoadText(b, "x", err)) << b;
		EXPECT_FALSE(err.empty());
		// A refused map must not leave some of its boxes behind.
		EXPECT_TRUE(m.m_aBoxes.empty());
	}
}

TEST(SimMap, ShippedMapsLoad)
{
	for (const char* name : {"flat_room", "dm_arena"})
	{
		sim::CMap m;
		std::string err;
		ASSERT_TRUE(m.LoadFile(std::string(TARVEX_SIM_MAPS) + "/" + name + ".json", err)) << err;
		EXPECT_EQ(m.m_sName, name);
		EXPECT_FALSE(m.m_aSpawns.empty());
		EXPECT_FALSE(m.m_aEntities.empty());
	}
}

} // namespace

// The table's count (one past the highest slot in use, which traces walk up to) follows additions and
// removals at the top, in the middle and of every entity.
TEST(SimEdicts, CountIsOnePastTheHighestSlotInUse)
{
	sim::CEdicts edicts;
	edicts.Reset(4);
	EXPECT_EQ(1, edicts.Count()); // the world
	int a = edicts.Add(std::make_unique<CBaseEntity>("info_target"));
	int b = edicts.Add(std::make_unique<CBaseEntity>("info_target"));
	int c = edicts.Add(std::make_unique<CBaseEntity>("info_target"));
	EXPECT_EQ(5, a);
	EXPECT_EQ(c + 1, edicts.Count());
	EXPECT_TRUE(edicts.Remove(b));
	// b was below c, so the gap it leaves does not move the count.
	EXPECT_EQ(c + 1, edicts.Count());
	EXPECT_TRUE(edicts.Remove(c));
	// With c gone the count must also step down over b's empty slot, to 6.
	EXPECT_EQ(a + 1, edicts.Count());
	edicts.Add(std::make_unique<CBaseEntity>("player"), 2);
	EXPECT_TRUE(edicts.Remove(a));
	EXPECT_EQ(3, edicts.Count());
	EXPECT_TRUE(edicts.Remove(2));
	EXPECT_EQ(1, edicts.Count());
	edicts.Reset(4);
	EXPECT_EQ(1, edicts.Count());
}
