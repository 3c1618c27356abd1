#include <gtest/gtest.h>

#include <fstream>

#include "fake_plugin.h"
#include "host/script.h"
#include "picture/svg.h"

namespace
{

TEST(SimScript, SchedulesTimedLinesAndWaits)
{
	sim::CConsoleOutput::Clear();
	sim::CScript s;
	s.LoadText("# comment\nsim_connect A S1\n@2.5 status\nsim_wait 1\nstatus\n@x bad\nsim_wait -3\n\n");
	ASSERT_EQ(s.Lines().size(), 3u);
	EXPECT_EQ(s.Lines()[0].m_fTime, 0.0f);
	EXPECT_EQ(s.Lines()[1].m_fTime, 2.5f);
	EXPECT_EQ(s.Lines()[2].m_fTime, 3.5f);
	EXPECT_NE(sim::CConsoleOutput::Text().find("bad time \"x\""), std::string::npos);
	EXPECT_NE(sim::CConsoleOutput::Text().find("bad sim_wait \"-3\""), std::string::npos);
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
	s.LoadText("sim_connect A STEAM_0:0:1 2\nsim_pos A 1 2\nsim_pos A 100 0 0\nsim_hurt A lots\n"
	           "@1 sim_kill A\nsim_hide_entity 5 maybe\nsim_hide_entity 5 on\n");
	for (int t = 0; t < 80; ++t)
	{
		s.RunDue(server, server.Time());
		server.RunTicks(1);
	}
	EXPECT_TRUE(s.Done());
	sim::CPlayer* a = server.PlayerByName("A");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->m_iTeam, 2);
	EXPECT_EQ(a->m_iDeaths, 1);
	EXPECT_TRUE(server.Edicts().Entity(5)->IsHidden());
	const std::string& out = sim::CConsoleOutput::Text();
	EXPECT_NE(out.find("Usage: sim_pos NAME X Y Z"), std::string::npos);
	EXPECT_NE(out.find("sim_hurt: bad amount."), std::string::npos);
	EXPECT_NE(out.find("sim_hide_entity: bad index or value."), std::string::npos);
	std::string svg = simtest::TempDir() + "/pic.svg";
	ASSERT_TRUE(sim::WriteSvg(server, svg));
	std::ifstream in(svg);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("<polyline"), std::string::npos);
	EXPECT_NE(text.find("item_healthkit"), std::string::npos);
	EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

} // namespace
