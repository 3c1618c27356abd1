#include <gtest/gtest.h>

#include <memory>

#include "entities/edicts.h"
#include "entities/entity.h"

namespace
{
std::unique_ptr<CBaseEntity> Thing() { return std::make_unique<CBaseEntity>("info_target"); }

// Slots above the players are handed out lowest first, a freed one is taken again before higher ones,
// player slots are only ever taken by asking for them, and a level start frees everything.
TEST(EdictsTest, FreeSlotsAreReusedLowestFirst)
{
	sim::CEdicts edicts;
	edicts.Reset(4);
	const int iFirst = edicts.Add(Thing());
	EXPECT_EQ(5, iFirst);
	EXPECT_EQ(6, edicts.Add(Thing()));
	EXPECT_EQ(7, edicts.Add(Thing()));
	ASSERT_TRUE(edicts.Remove(6));
	ASSERT_TRUE(edicts.Remove(5));
	EXPECT_EQ(5, edicts.Add(Thing()));
	EXPECT_EQ(6, edicts.Add(Thing()));
	EXPECT_EQ(8, edicts.Add(Thing()));

	EXPECT_EQ(2, edicts.Add(Thing(), 2)); // a player's slot
	EXPECT_EQ(-1, edicts.Add(Thing(), 2)); // taken
	EXPECT_EQ(-1, edicts.Add(Thing(), 8)); // taken
	EXPECT_EQ(10, edicts.Add(Thing(), 10));
	EXPECT_EQ(9, edicts.Add(Thing()));
	EXPECT_EQ(11, edicts.Add(Thing()));
	ASSERT_TRUE(edicts.Remove(2));
	EXPECT_EQ(12, edicts.Add(Thing())); // a freed player slot is not handed out
	EXPECT_EQ(13, edicts.Count());

	edicts.Reset(4);
	EXPECT_EQ(1, edicts.Count()); // the world
	EXPECT_EQ(5, edicts.Add(Thing()));
}

TEST(EdictsTest, FullTableRefusesAndTakesAFreedSlotAgain)
{
	sim::CEdicts edicts;
	edicts.Reset(1);
	int iAdded = 0;
	while (edicts.Add(Thing()) >= 0)
		++iAdded;
	EXPECT_EQ(sim::CEdicts::MAX_EDICTS_SIM - 2, iAdded); // all but the world and the one player
	ASSERT_TRUE(edicts.Remove(100));
	EXPECT_EQ(100, edicts.Add(Thing()));
	EXPECT_EQ(-1, edicts.Add(Thing()));
}
} // namespace
