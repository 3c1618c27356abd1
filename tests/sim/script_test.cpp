/*
 * Checks how console scripts are read and run against a simulated server, and how its commands
 * answer bad input. Script text becomes a list of lines with times; RunDue hands those that are
 * due to the server, between ticks. Errors are not returned but printed to a console buffer shared
 * by the whole process, so the tests clear it first and then search its text. The last test
 * compares the server's state before and after a row of refused commands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "fake_plugin.h"
#include "host/script.h"
#include "picture/svg.h"

namespace
{

// A temporary folder that goes with everything in it at the end of the scope.
struct CScopedFolder
{
	std::string m_sPath = simtest::TempDir();
	~CScopedFolder()
	{
		std::error_code ec;
		std::filesystem::remove_all(m_sPath, ec);
	}
};

TEST(SimScript, SchedulesTimedLinesAndWaits)
{
	sim::CConsoleOutput::Clear();
	sim::CScript s;
	// An "@" time also moves the script's clock: the second status runs at 2.5 + 1 = 3.5.
	// Comments, blank lines and waits add no entry, and the two bad lines add only a message, so
	// three lines remain.
	s.LoadText("# comment\nsim_connect A S1\n@2.5 status\nsim_wait 1\nstatus\n@x bad\nsim_wait -3\n\n");
	ASSERT_EQ(s.Lines().size(), 3u);
	EXPECT_EQ(s.Lines()[0].m_fTime, 0.0f);
	EXPECT_EQ(s.Lines()[1].m_fTime, 2.5f);
	EXPECT_EQ(s.Lines()[2].m_fTime, 3.5f);
	EXPECT_NE(sim::CConsoleOutput::Text().find("bad time \"x\""), std::string::npos);
	EXPECT_NE(sim::CConsoleOutput::Text().find("bad sim_wait \"-3\""), std::string::npos);
}

TEST(SimScript, HitchMakesTheNextTickLonger)
{
	simtest::CFakePlugin::Get().Reset();
	sim::CServerOptions opt;
	opt.sMapFile = sim::CServer::MapPath("flat_room");
	// Declared before the server so that it is destroyed after it; the folder must outlast the
	// server that uses it.
	CScopedFolder cFolder;
	opt.sGameDir = cFolder.m_sPath;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	server.RunTicks(1);
	const float fBefore = server.Time();
	server.ServerCommand("sim_hitch 2.5");
	// The command itself does not move the clock. The next tick takes the 2.5 seconds on top of
	// its normal length, and the tick after that is normal again.
	EXPECT_EQ(fBefore, server.Time());
	server.RunTicks(1);
	EXPECT_NEAR(fBefore + 2.5f + server.TickInterval(), server.Time(), 1e-4f);
	server.RunTicks(1);
	EXPECT_NEAR(fBefore + 2.5f + 2 * server.TickInterval(), server.Time(), 1e-4f);
}

TEST(SimScript, RunsAgainstServerAndBadLinesDoNotStopIt)
{
	simtest::CFakePlugin::Get().Reset();
	sim::CConsoleOutput::Clear();
	sim::CServerOptions opt;
	opt.sMapFile = sim::CServer::MapPath("flat_room");
	opt.sGameDir = simtest::TempDir();
	opt.iMaxPlayers = 4;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	sim::CScript s;
	// Good and bad lines are mixed on purpose: each bad one must leave a message and let the
	// following ones run. The lines after "@1" have no time of their own and share that second.
	s.LoadText("sim_connect A STEAM_0:0:1 2\nsim_pos A 1 2\nsim_pos A 100 0 0\nsim_hurt A lots\n"
	           "@1 sim_kill A\nsim_hide_entity 5 maybe\nsim_hide_entity 5 on\nno_such_thing 1\n");
	// 80 ticks take the clock past the last lines at one second. Due lines run before the tick, at
	// the time the server has reached.
	for (int t = 0; t < 80; ++t)
	{
		s.RunDue(server, server.Time());
		server.RunTicks(1);
	}
	EXPECT_TRUE(s.Done());
	sim::CPlayer* a = server.PlayerByName("A");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->m_iTeam, 2);
	// The one death is from sim_kill, since the sim_hurt with a word for its amount was refused.
	EXPECT_EQ(a->m_iDeaths, 1);
	EXPECT_TRUE(server.Edicts().Entity(5)->IsHidden());
	const std::string& out = sim::CConsoleOutput::Text();
	EXPECT_NE(out.find("Usage: sim_pos NAME X Y Z"), std::string::npos);
	EXPECT_NE(out.find("sim_hurt: bad amount."), std::string::npos);
	EXPECT_NE(out.find("sim_hide_entity: bad index or value."), std::string::npos);
	EXPECT_NE(out.find("Unknown command \"no_such_thing\""), std::string::npos);
	std::string svg = simtest::TempDir() + "/pic.svg";
	ASSERT_TRUE(sim::WriteSvg(server, svg));
	std::ifstream in(svg);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("<polyline"), std::string::npos);
	EXPECT_NE(text.find("item_healthkit"), std::string::npos);
	// The closing tag and its newline are 7 characters; finding them at the very end shows that
	// the picture was written out whole.
	EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

// Numbers beyond the float range would turn into infinite positions and angles, empty names into nameless
// players and entities: refused like any bad argument.
TEST(SimScript, NumbersBeyondTheFloatRangeAndEmptyNamesAreBadArguments)
{
	simtest::CFakePlugin::Get().Reset();
	sim::CConsoleOutput::Clear();
	sim::CServerOptions opt;
	opt.sMapFile = sim::CServer::MapPath("flat_room");
	CScopedFolder cFolder;
	opt.sGameDir = cFolder.m_sPath;
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	ASSERT_NE(server.ConnectHuman("A", "STEAM_0:0:1"), nullptr);
	sim::CPlayer* a = server.PlayerByName("A");
	// Position and entity count are taken before the bad commands, to compare with afterwards.
	const Vector vOrigin = a->m_vOrigin;
	const int iEntities = server.Edicts().Count();
	struct CCase
	{
		const char* szLine;
		const char* szError;
	};
	// The largest float is about 3.4e38, so 1e39 and -4e38 are just beyond it, while 1e300 would
	// still fit a double. The value "nan" parses as a number but is no usable angle.
	const CCase aCases[] = {
	    {"sim_pos A 1e39 0 0", "sim_pos: bad coordinates."},
	    {"sim_pos A 0 -4e38 0", "sim_pos: bad coordinates."},
	    {"sim_walk A 0 0 1e300", "sim_walk: bad coordinates."},
	    {"sim_ang A 1e39 0", "sim_ang: bad angles."},
	    {"sim_ang A 0 nan", "sim_ang: bad angles."},
	    {"sim_spawn_entity item_battery 0 0 1e39", "sim_spawn_entity: bad coordinates."},
	    // Empty words where a name is needed.
	    {"sim_connect \"\" STEAM_0:0:2", "sim_connect: NAME and STEAMID must not be empty."},
	    {"sim_connect B \"\"", "sim_connect: NAME and STEAMID must not be empty."},
	    {"sim_spawn_entity \"\" 0 0 0", "sim_spawn_entity: CLASS must not be empty."},
	    {"sim_hitch -1", "sim_hitch: bad seconds \"-1\", from 0 to 86400."},
	    {"sim_hitch 1e30", "sim_hitch: bad seconds \"1e30\", from 0 to 86400."},
	    {"sim_hitch soon", "sim_hitch: bad seconds \"soon\", from 0 to 86400."},
	    {"sim_hitch", "Usage: sim_hitch SECONDS"},
	};
	for (const CCase& c : aCases)
	{
		SCOPED_TRACE(c.szLine);
		// Cleared for each case, or the same message from an earlier case would satisfy the
		// search.
		sim::CConsoleOutput::Clear();
		server.ServerCommand(c.szLine);
		EXPECT_NE(sim::CConsoleOutput::Text().find(c.szError), std::string::npos) << sim::CConsoleOutput::Text();
	}
	const float fBefore = server.Time();
	// A walk or hitch that had been accepted would show only once time passes, so some ticks run
	// before the state is compared.
	server.RunTicks(5);
	EXPECT_NEAR(fBefore + 5 * server.TickInterval(), server.Time(), 1e-4f); // no bad hitch was taken
	EXPECT_TRUE(std::isfinite(a->m_aAngles.x) && std::isfinite(a->m_aAngles.y));
	EXPECT_EQ(a->m_vOrigin.x, vOrigin.x);
	EXPECT_EQ(a->m_vOrigin.y, vOrigin.y);
	EXPECT_FALSE(a->m_bWalking);
	// Neither refused sim_spawn_entity line left an entity behind.
	EXPECT_EQ(iEntities, server.Edicts().Count());
	EXPECT_EQ(nullptr, server.PlayerByName(""));
	EXPECT_EQ(nullptr, server.PlayerByName("B"));
}

} // namespace
