/*
 * Checks the vector and angle maths, the splitting of command lines, the dispatch of console
 * commands and the set-up of trace rays that engine_sdk.h supplies, with no server running. Each
 * test builds its own objects; the command tests fill one CCommand repeatedly, so words left over
 * from an earlier line would show. Callback adds to the global g_iCalls, which has to be zeroed
 * before a dispatch is measured.
 */
#include <gtest/gtest.h>

#include "engine_sdk.h"

namespace
{

TEST(SdkVector, BasicMaths)
{
	Vector a(3, 4, 0), b(1, 0, 0);
	EXPECT_FLOAT_EQ(a.Length(), 5.0f);
	EXPECT_FLOAT_EQ(a.LengthSqr(), 25.0f);
	EXPECT_FLOAT_EQ(Vector(3, 4, 12).Length2D(), 5.0f);
	// The difference is (2, 4, 0), hence 4 + 16 under the root.
	EXPECT_FLOAT_EQ(a.DistTo(b), std::sqrt(4.0f + 16.0f));
	EXPECT_FLOAT_EQ(a.Dot(b), 3.0f);
	Vector c = Vector(1, 0, 0).Cross(Vector(0, 1, 0));
	EXPECT_EQ(c, Vector(0, 0, 1));
	// A zero vector has no direction: the call reports length 0 and leaves the vector as it was.
	Vector n(0, 0, 0);
	EXPECT_FLOAT_EQ(n.NormalizeInPlace(), 0.0f);
	EXPECT_EQ(n, Vector(0, 0, 0));
	Vector m(0, 10, 0);
	EXPECT_FLOAT_EQ(m.NormalizeInPlace(), 10.0f);
	EXPECT_FLOAT_EQ(m.y, 1.0f);
	EXPECT_EQ(a + b * 2.0f, Vector(5, 4, 0));
}

TEST(SdkVector, AnglesRoundTrip)
{
	// Roll is 0 in each case because a forward vector alone cannot carry it.
	struct { QAngle a; } cases[] = {{QAngle(0, 0, 0)}, {QAngle(0, 90, 0)}, {QAngle(30, 200, 0)}, {QAngle(315, 45, 0)}};
	for (auto& c : cases)
	{
		Vector f;
		AngleVectors(c.a, &f);
		EXPECT_NEAR(f.Length(), 1.0f, 1e-5f);
		QAngle back;
		VectorAngles(f, back);
		// AngleDiff compares modulo a full turn, so -45 coming back for 315 still counts as equal.
		EXPECT_NEAR(AngleDiff(back.x, c.a.x), 0.0f, 1e-3f);
		EXPECT_NEAR(AngleDiff(back.y, c.a.y), 0.0f, 1e-3f);
	}
	Vector fwd, right, up;
	AngleVectors(QAngle(0, 0, 0), &fwd, &right, &up);
	EXPECT_NEAR(right.y, -1.0f, 1e-6f);
	EXPECT_NEAR(up.z, 1.0f, 1e-6f);
	QAngle down;
	// Positive pitch looks down. Yaw has no meaning for a vertical vector, so it is not checked.
	VectorAngles(Vector(0, 0, -1), down);
	EXPECT_FLOAT_EQ(down.x, 90.0f);
}

TEST(SdkVector, AngleNormalize)
{
	EXPECT_FLOAT_EQ(AngleNormalize(190.0f), -170.0f);
	EXPECT_FLOAT_EQ(AngleNormalize(-190.0f), 170.0f);
	// 540 - 360 = 180, and 180 stays positive rather than turning into -180.
	EXPECT_FLOAT_EQ(AngleNormalize(540.0f), 180.0f);
	EXPECT_FLOAT_EQ(AngleNormalize(45.0f), 45.0f);
}

TEST(SdkCommand, TokenizesWordsAndQuotes)
{
	CCommand cmd;
	ASSERT_TRUE(cmd.Tokenize("  tarvex   waypoint \"area name\" set 3\n"));
	ASSERT_EQ(cmd.ArgC(), 5);
	EXPECT_STREQ(cmd.Arg(0), "tarvex");
	EXPECT_STREQ(cmd.Arg(1), "waypoint");
	EXPECT_STREQ(cmd.Arg(2), "area name");
	EXPECT_STREQ(cmd.Arg(3), "set");
	EXPECT_STREQ(cmd.Arg(4), "3");
	// An index outside the words gives an empty string, not null, so callers may compare it
	// without a check.
	EXPECT_STREQ(cmd.Arg(5), "");
	EXPECT_STREQ(cmd.Arg(-1), "");
	// ArgS is the text after the first word as typed, quotes included, but without the newline.
	EXPECT_STREQ(cmd.ArgS(), "waypoint \"area name\" set 3");
}

// The engine's break characters are words of their own, unless quoted; "//" ends the line.
TEST(SdkCommand, BreakCharactersAreWordsOfTheirOwn)
{
	CCommand cmd;
	ASSERT_TRUE(cmd.Tokenize("tarvex config admins access STEAM_0:1:2 bot // note"));
	ASSERT_EQ(cmd.ArgC(), 10);
	EXPECT_STREQ(cmd.Arg(4), "STEAM_0");
	EXPECT_STREQ(cmd.Arg(5), ":");
	EXPECT_STREQ(cmd.Arg(6), "1");
	EXPECT_STREQ(cmd.Arg(8), "2");
	EXPECT_STREQ(cmd.Arg(9), "bot");
	EXPECT_STREQ(cmd.ArgS(), "config admins access STEAM_0:1:2 bot // note");
	ASSERT_TRUE(cmd.Tokenize("x \"STEAM_0:1:2\" {a}"));
	ASSERT_EQ(cmd.ArgC(), 5);
	EXPECT_STREQ(cmd.Arg(1), "STEAM_0:1:2");
	EXPECT_STREQ(cmd.Arg(2), "{");
	EXPECT_STREQ(cmd.Arg(3), "a");
	// The second argument replaces the break characters for this call, so the colons no longer
	// split the id.
	ASSERT_TRUE(cmd.Tokenize("sim_connect Admin STEAM_0:1:2", ""));
	ASSERT_EQ(cmd.ArgC(), 3);
	EXPECT_STREQ(cmd.Arg(2), "STEAM_0:1:2");
}

TEST(SdkCommand, EdgeCases)
{
	CCommand cmd;
	EXPECT_TRUE(cmd.Tokenize(""));
	EXPECT_EQ(cmd.ArgC(), 0);
	EXPECT_STREQ(cmd.Arg(0), "");
	EXPECT_STREQ(cmd.ArgS(), "");
	// The end of the line closes an open quote.
	EXPECT_TRUE(cmd.Tokenize("say \"unterminated text"));
	ASSERT_EQ(cmd.ArgC(), 2);
	EXPECT_STREQ(cmd.Arg(1), "unterminated text");
	EXPECT_TRUE(cmd.Tokenize("one"));
	EXPECT_EQ(cmd.ArgC(), 1);
	EXPECT_STREQ(cmd.ArgS(), "");
	EXPECT_TRUE(cmd.Tokenize("a \"\" b"));
	ASSERT_EQ(cmd.ArgC(), 3);
	EXPECT_STREQ(cmd.Arg(1), "");
	EXPECT_FALSE(cmd.Tokenize(nullptr));
	std::string longLine(600, 'x');
	EXPECT_FALSE(cmd.Tokenize(longLine.c_str()));
	EXPECT_EQ(cmd.ArgC(), 0);
	// Short enough as a line, but its words split at break characters need more room than the line: each
	// takes a terminator of its own (a fuzzed console line overran the argument buffer).
	std::string splitLine = "tarvex config admins access " + std::string(450, 'S') + std::string(30, ':');
	// The line has 508 characters. Split, it is 35 words with 504 characters and 35 terminators,
	// 539 bytes. This check makes sure that the refusal comes from the splitting and not from the
	// length of the line.
	ASSERT_LT(splitLine.size(), (size_t)CCommand::MaxCommandLength());
	EXPECT_FALSE(cmd.Tokenize(splitLine.c_str()));
	EXPECT_EQ(cmd.ArgC(), 0);
	EXPECT_STREQ(cmd.GetCommandString(), "");
	std::string many;
	for (int i = 0; i < 100; ++i)
		many += "w ";
	// Words beyond the limit are dropped without an error.
	EXPECT_TRUE(cmd.Tokenize(many.c_str()));
	EXPECT_EQ(cmd.ArgC(), CCommand::COMMAND_MAX_ARGC);
}

// Sum of the word counts dispatched, not the number of calls: "cmd a b" adds 3.
int g_iCalls = 0;
void Callback(const CCommand& args) { g_iCalls += args.ArgC(); }
// Ignores the partial text, fills the first row only and returns the number of rows filled.
int Complete(const char*, char rows[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	std::strcpy(rows[0], "cmd one");
	return 1;
}

TEST(SdkCommand, ConCommandDispatchAndCompletion)
{
	ConCommand c("cmd", Callback, "help", FCVAR_NONE, Complete);
	EXPECT_STREQ(c.GetName(), "cmd");
	EXPECT_STREQ(c.GetHelpText(), "help");
	EXPECT_TRUE(c.IsCommand());
	CCommand args;
	args.Tokenize("cmd a b");
	g_iCalls = 0;
	c.Dispatch(args);
	EXPECT_EQ(g_iCalls, 3);
	char rows[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	EXPECT_EQ(c.AutoCompleteSuggest("cmd o", rows), 1);
	EXPECT_STREQ(rows[0], "cmd one");
	ConCommand bare("bare", nullptr);
	EXPECT_EQ(bare.AutoCompleteSuggest("x", rows), 0);
	bare.Dispatch(args); // no callback: nothing happens
}

TEST(SdkTrace, RayInit)
{
	Ray_t ray;
	ray.Init(Vector(0, 0, 0), Vector(10, 0, 0));
	EXPECT_TRUE(ray.m_IsRay);
	EXPECT_TRUE(ray.m_IsSwept);
	EXPECT_EQ(Vector(ray.m_Delta), Vector(10, 0, 0));
	// The box reaches from z 0 to 72, so its centre is 36 above the given start. Init moves the
	// start to that centre, keeps half sizes as extents and stores the way back, -36, as the
	// offset. Start and end are equal, so the ray is not swept.
	ray.Init(Vector(0, 0, 0), Vector(0, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72));
	EXPECT_FALSE(ray.m_IsRay);
	EXPECT_FALSE(ray.m_IsSwept);
	EXPECT_EQ(Vector(ray.m_Start), Vector(0, 0, 36));
	EXPECT_EQ(Vector(ray.m_Extents), Vector(16, 16, 36));
	EXPECT_EQ(Vector(ray.m_StartOffset), Vector(0, 0, -36));
}

} // namespace
