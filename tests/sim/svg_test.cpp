// The match picture: legend and scores, deaths with their killers, trails that fade, the waypoint graph.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "fake_plugin.h"
#include "picture/svg.h"
#include "picture/waypoint_graph.h"

namespace
{

// Reads the file byte for byte, so sizes and line ends can be checked exactly. A file that cannot
// be opened gives an empty string.
std::string ReadText(const std::string& sFile)
{
	std::ifstream in(sFile, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier contents. The stream closes on return, so the bytes are on file before a reader
// opens it.
void WriteText(const std::string& sFile, const std::string& s)
{
	std::ofstream out(sFile, std::ios::binary);
	out << s;
}

// Little-endian waypoint file bytes.
struct CWayBytes
{
	std::string s;
	// Appends the lowest byte first: 1000 becomes E8 03 00 00. The cast to unsigned lets a
	// negative count such as -1 through as four FF bytes.
	CWayBytes& I32(int v)
	{
		for (int i = 0; i < 4; ++i)
			s += (char)(((unsigned)v >> (8 * i)) & 0xFF);
		return *this;
	}
	// 80 bytes: four of magic without a terminator, 64 zero bytes, then version, waypoint count
	// and a zero. The count is written as given, so a test can claim more waypoints than follow.
	CWayBytes& Header(int iCount, const char* szMagic = "TvxW", int iVersion = 1)
	{
		s.append(szMagic, 4);
		s.append(64, '\0');
		return I32(iVersion).I32(iCount).I32(0);
	}
	CWayBytes& Waypoint(float x, float y, float z)
	{
		for (float f : {x, y, z})
		{
			// The bit pattern of the float is copied, not its value converted, so it passes
			// through I32 unchanged. A waypoint takes 19 bytes: three floats and seven zero bytes.
			int v;
			std::memcpy(&v, &f, 4);
			I32(v);
		}
		s.append(7, '\0');
		return *this;
	}
	// One list per waypoint, in waypoint order, after all the waypoints: a list does not name its
	// owner. Each path takes eight bytes, the target index and a zero. An empty list still writes
	// its count of 0.
	CWayBytes& Paths(std::initializer_list<int> aTargets)
	{
		I32((int)aTargets.size());
		for (int t : aTargets)
			I32(t).I32(0);
		return *this;
	}
};

// A running server with two players and a folder of its own for each test. The server owns the
// players; a and b only point at them and must not be used once the player has left or the server
// is gone.
struct SimPicture : ::testing::Test
{
	void SetUp() override
	{
		simtest::CFakePlugin::Get().Reset();
		m_sFolder = simtest::TempDir();
		sim::CServerOptions opt;
		opt.sMapFile = sim::CServer::MapPath("flat_room");
		opt.sGameDir = m_sFolder;
		opt.iMaxPlayers = 4;
		server = std::make_unique<sim::CServer>(opt);
		ASSERT_TRUE(server->LoadPlugin(&simtest::CFakePlugin::Factory));
		ASSERT_TRUE(server->Start());
		a = server->Player(server->ConnectHuman("Alice", "STEAM_0:0:1"));
		// The "<" in the name has to come out escaped, or the picture would be no valid XML.
		b = server->Player(server->ConnectHuman("Bob <3", "STEAM_0:0:2"));
		server->RunTicks(1);
	}
	void TearDown() override
	{
		// The server goes first because the folder is its game directory. The error code overload
		// keeps a failed removal from throwing.
		server.reset();
		std::error_code ec;
		std::filesystem::remove_all(m_sFolder, ec);
	}
	// Writes the picture, expecting success, and returns its text. Each call overwrites the same
	// match.svg.
	std::string Picture(const sim::CPictureOptions& cOptions = sim::CPictureOptions())
	{
		const std::string sFile = m_sFolder + "/match.svg";
		EXPECT_TRUE(sim::WriteSvg(*server, sFile, cOptions));
		return ReadText(sFile);
	}

	std::string m_sFolder;
	std::unique_ptr<sim::CServer> server;
	sim::CPlayer* a = nullptr;
	sim::CPlayer* b = nullptr;
};

// Alice is in slot 1 (red), Bob in slot 2 (green).
const char* const szAlice = "#e6194b";
const char* const szBob = "#3cb44b";

TEST_F(SimPicture, LegendNamesEachPlayerInItsColourWithTheScores)
{
	// The victim comes first, then the killer.
	server->Rules().Kill(*b, a, "weapon_smg1");
	server->RunSeconds(6.0f); // Bob is back
	server->Rules().Kill(*b, a, "weapon_357");
	server->Rules().Kill(*a, b, "weapon_357");
	const std::string s = Picture();
	// Best score first: Alice 2 frags 1 death, then Bob 1 and 2.
	const std::string sAliceRow = std::string("fill=\"") + szAlice + "\"/>\n<text x=";
	// The player colours also appear in trails and death marks. Only in the legend is the colour
	// directly followed by a text element, which is why the pattern includes it.
	size_t iAlice = s.find(sAliceRow), iBob = s.find(std::string("fill=\"") + szBob + "\"/>\n<text x=");
	ASSERT_NE(std::string::npos, iAlice) << s;
	ASSERT_NE(std::string::npos, iBob) << s;
	EXPECT_LT(iAlice, iBob);
	EXPECT_NE(std::string::npos, s.find(">Bob &lt;3</text>")) << s;
	// The name is followed by frags, then deaths.
	EXPECT_TRUE(std::regex_search(s, std::regex(">Alice</text>\n<text[^>]*>2</text>\n<text[^>]*>1</text>"))) << s;
	EXPECT_TRUE(std::regex_search(s, std::regex(">Bob &lt;3</text>\n<text[^>]*>1</text>\n<text[^>]*>2</text>"))) << s;
	EXPECT_NE(std::string::npos, s.find("flat_room, 0:06 played, 3 deaths")) << s;
	// Kills by weapon, most first, and the kill list with the killer before the victim.
	EXPECT_TRUE(std::regex_search(s, std::regex(">357</text>\n<text[^>]*>2</text>\n<text[^>]*>smg1</text>\n<text[^>]*>1</text>")))
	    << s;
	EXPECT_TRUE(std::regex_search(s, std::regex(std::string("fill=\"") + szAlice + "\">Alice</text>\n<text[^>]*fill=\"" + szBob +
	                                            "\">Bob &lt;3</text>\n<text[^>]*>smg1</text>")))
	    << s;
	// "</svg>" and the newline are 7 characters, so the closing tag must be the very end of the
	// file.
	EXPECT_EQ(s.size() - 7, s.rfind("</svg>\n"));
}

TEST_F(SimPicture, RecentDeathsShowKillerAndWeaponOlderOnesFade)
{
	server->Teleport(*a, Vector(100, 0, 0));
	server->Teleport(*b, Vector(-300, 0, 0));
	server->Rules().Kill(*b, a, "weapon_shotgun");
	// Moves the second kill to 1:10 and makes the first one old enough to be drawn faded.
	server->RunSeconds(70.0f);
	server->Teleport(*b, Vector(200, 200, 0));
	server->Rules().Kill(*b, a, "weapon_crossbow");
	const std::string s = Picture();
	size_t iOld = s.find("<title>0:00 Alice killed Bob &lt;3 (shotgun)</title>");
	size_t iNew = s.find("<title>1:10 Alice killed Bob &lt;3 (crossbow)</title>");
	ASSERT_NE(std::string::npos, iOld) << s;
	ASSERT_NE(std::string::npos, iNew) << s;
	// The title lies inside the group of its death mark, so the search goes back to the nearest
	// "<g" and forward to the next "</g>".
	const std::string sOld = s.substr(s.rfind("<g", iOld), s.find("</g>", iOld) - s.rfind("<g", iOld));
	const std::string sNew = s.substr(s.rfind("<g", iNew), s.find("</g>", iNew) - s.rfind("<g", iNew));
	// The old mark keeps its tooltip with killer and weapon but loses the line to the killer and
	// the weapon label.
	EXPECT_NE(std::string::npos, sOld.find("opacity=\"0.45\"")) << sOld;
	EXPECT_EQ(std::string::npos, sOld.find("<line")) << sOld;
	EXPECT_EQ(std::string::npos, sOld.find(">shotgun<")) << sOld;
	EXPECT_NE(std::string::npos, sOld.find(std::string("stroke=\"") + szBob)) << sOld;
	EXPECT_NE(std::string::npos, sNew.find("opacity=\"1\"")) << sNew;
	EXPECT_NE(std::string::npos, sNew.find(std::string("<line x1=\"")) ) << sNew;
	// The dashed line has the killer's colour, while the mark itself has the victim's.
	EXPECT_NE(std::string::npos, sNew.find(std::string("stroke=\"") + szAlice + "\" stroke-width=\"2\" stroke-dasharray")) << sNew;
	EXPECT_NE(std::string::npos, sNew.find(">crossbow</text>")) << sNew;
}

TEST_F(SimPicture, TrailsFadeWithAgeAndOldOnesAreThinned)
{
	// Alice walks to and fro for three minutes.
	for (int i = 0; i < 18; ++i)
	{
		// The first walk goes to 600, the next to -600, so from the second on each leg is 1200
		// units long.
		server->WalkTo(*a, Vector(i % 2 ? -600.0f : 600.0f, 0, 0));
		server->RunSeconds(10.0f);
	}
	const std::string s = Picture();
	const size_t iGroup = s.find("<title>Alice</title>");
	ASSERT_NE(std::string::npos, iGroup) << s;
	const std::string sTrail = s.substr(iGroup, s.find("</g>", iGroup) - iGroup);
	// Captures width, opacity and point list of each stretch of the trail.
	std::regex cLine("stroke-width=\"([0-9])\" stroke-opacity=\"([0-9.]+)\" points=\"([^\"]*)\"");
	std::vector<float> aOpacity;
	std::vector<size_t> aPoints;
	std::vector<int> aWidth;
	for (std::sregex_iterator it(sTrail.begin(), sTrail.end(), cLine), end; it != end; ++it)
	{
		aWidth.push_back(std::stoi((*it)[1]));
		aOpacity.push_back(std::stof((*it)[2]));
		const std::string sPoints = (*it)[3];
		// Points are separated by single spaces, so there is one more point than there are spaces.
		aPoints.push_back((size_t)std::count(sPoints.begin(), sPoints.end(), ' ') + 1);
	}
	ASSERT_GE(aOpacity.size(), 15u) << sTrail;
	EXPECT_LT(aOpacity.front(), 0.2f);
	EXPECT_GT(aOpacity.back(), 0.9f);
	// Stretches are written oldest first, so newer ones are painted over older ones. Neighbours
	// may share an opacity.
	for (size_t i = 1; i < aOpacity.size(); ++i)
		EXPECT_LE(aOpacity[i - 1], aOpacity[i]);
	EXPECT_EQ(2, aWidth.front());
	EXPECT_EQ(3, aWidth.back());
	// A walk of 1200 units gives about 75 samples 16 units apart; an old stretch keeps one in 40 units.
	EXPECT_LT(aPoints.front(), 45u);
	// The stretch before the last one. The three vectors grow together, so the size check above
	// also keeps this index in range.
	EXPECT_GT(aPoints[aPoints.size() - 2], 60u);
}

TEST_F(SimPicture, FinalPositionsAreMarkedHollowForTheDead)
{
	server->Teleport(*a, Vector(300, 100, 0));
	// A null killer is allowed and stands for a death nobody else caused.
	server->Rules().Kill(*b, nullptr, "world");
	const std::string s = Picture();
	// A living player is a filled disc with a white edge; a dead one has only an outline in the
	// player's colour.
	EXPECT_TRUE(std::regex_search(s, std::regex(std::string("r=\"8\" fill=\"") + szAlice + "\" stroke=\"#ffffff\"")))
	    << s;
	EXPECT_TRUE(std::regex_search(s, std::regex(std::string("r=\"8\" fill=\"none\" stroke=\"") + szBob + "\""))) << s;
	EXPECT_NE(std::string::npos, s.find("<title>0:00 Bob &lt;3 died (world)</title>")) << s;
	EXPECT_NE(std::string::npos, s.find(">world or own hand</text>")) << s;
}

TEST_F(SimPicture, DeathsOfPlayersWhoLeftStayInGrey)
{
	server->Rules().Kill(*b, a, "weapon_smg1");
	// Frees Alice's player, so a is not used from here on. The kill list has to work from what was
	// recorded at the time of the death.
	ASSERT_TRUE(server->Disconnect(server->Edicts().Edict(1)));
	const std::string s = Picture();
	// The font attributes single out the score table, as her name is still in the kill list.
	EXPECT_EQ(std::string::npos, s.find("font-size=\"14\" font-weight=\"normal\" fill=\"#ffffff\">Alice</text>"))
	    << s; // no longer in the score table
	EXPECT_TRUE(std::regex_search(s, std::regex("fill=\"#a0a0a0\">Alice</text>\n<text[^>]*fill=\"" + std::string(szBob) +
	                                            "\">Bob &lt;3</text>")))
	    << s;
}

TEST_F(SimPicture, WaypointGraphIsDrawnUnderTheTrails)
{
	sim::CPictureOptions cOptions;
	cOptions.m_sWaypointFile = m_sFolder + "/flat_room.way";
	// Waypoint 0 leads to 1 and 2, waypoint 1 back to 0, and 2 has no paths. Each direction counts
	// by itself, so 0 to 1 and back are two of the three lines.
	WriteText(cOptions.m_sWaypointFile,
	          CWayBytes().Header(3).Waypoint(0, 0, 64).Waypoint(200, 0, 64).Waypoint(0, 300, 64).Paths({1, 2}).Paths({0}).Paths({}).s);
	server->WalkTo(*a, Vector(300, 0, 0));
	server->RunSeconds(1.0f);
	const std::string s = Picture(cOptions);
	const size_t iGraph = s.find("<g stroke=\"#7088a0\"");
	ASSERT_NE(std::string::npos, iGraph) << s;
	// Cut off at the next group, so that lines of other parts of the picture are not counted.
	const std::string sGraph = s.substr(iGraph, s.find("<g fill=\"#a0b8d0\"", iGraph) - iGraph);
	size_t iLines = 0;
	for (size_t i = sGraph.find("<line"); i != std::string::npos; i = sGraph.find("<line", i + 1))
		++iLines;
	EXPECT_EQ(3u, iLines) << sGraph; // three paths
	// SVG paints in document order: what comes earlier lies underneath.
	EXPECT_LT(iGraph, s.find("<title>Alice</title>"));

	// A waypoint file that can't be read: the picture comes without the graph, and says so.
	WriteText(cOptions.m_sWaypointFile, "TvxW");
	sim::CConsoleOutput::Clear();
	// False reports the missing graph, yet the rest of the picture is written and properly closed.
	EXPECT_FALSE(sim::WriteSvg(*server, m_sFolder + "/match.svg", cOptions));
	EXPECT_EQ(std::string::npos, ReadText(m_sFolder + "/match.svg").find("#7088a0"));
	EXPECT_EQ(ReadText(m_sFolder + "/match.svg").size() - 7, ReadText(m_sFolder + "/match.svg").rfind("</svg>\n"));
	EXPECT_NE(std::string::npos, sim::CConsoleOutput::Text().find("Picture without waypoints: "));
}

TEST(SimWaypointGraph, BrokenFilesAreRefusedWithTheReason)
{
	const std::string sFolder = simtest::TempDir();
	const std::string sFile = sFolder + "/w.way";
	const std::string sGood = CWayBytes().Header(2).Waypoint(0, 0, 0).Waypoint(1, 2, 3).Paths({1}).Paths({0}).s;
	sim::CWaypointGraph g;
	std::string sError;
	WriteText(sFile, sGood);
	ASSERT_TRUE(sim::ReadWaypointGraph(sFile, g, sError)) << sError;
	EXPECT_EQ(2u, g.m_aWaypoints.size());
	EXPECT_EQ(Vector(1, 2, 3), g.m_aWaypoints[1]);
	EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}), g.m_aPaths);

	// Each broken file with a part of the message it must give. The fourth last claims a count of
	// 1000 or -1 aside, the cut file lacks 3 of the 12 bytes in the list of waypoint 1. In the
	// file with the single list {0, 1}, the error names waypoint 0, so that list is refused before
	// the missing second one matters.
	const std::vector<std::pair<std::string, std::string>> aCases = {
	    {CWayBytes().Header(2, "TvxX").s, "is no waypoint file of version 1"},
	    {CWayBytes().Header(2, "TvxW", 2).s, "is no waypoint file of version 1"},
	    {CWayBytes().Header(1000).Waypoint(0, 0, 0).s, "is no waypoint file of version 1"},
	    {CWayBytes().Header(-1).s, "is no waypoint file of version 1"},
	    {sGood.substr(0, sGood.size() - 3), "the paths of waypoint 1 are broken"},
	    {CWayBytes().Header(2).Waypoint(0, 0, 0).Waypoint(1, 2, 3).Paths({0, 1}).s, "the paths of waypoint 0 are broken"},
	    {CWayBytes().Header(2).Waypoint(0, 0, 0).Waypoint(1, 2, 3).Paths({7}).Paths({}).s,
	     "waypoint 0 has a path to missing waypoint 7"},
	};
	for (const auto& c : aCases)
	{
		WriteText(sFile, c.first);
		sError.clear();
		EXPECT_FALSE(sim::ReadWaypointGraph(sFile, g, sError));
		EXPECT_NE(std::string::npos, sError.find(c.second)) << sError;
		// g still holds the good file read first: a failed read must not change the caller's
		// graph.
		EXPECT_EQ(2u, g.m_aWaypoints.size()); // untouched
	}
	EXPECT_FALSE(sim::ReadWaypointGraph(sFolder + "/missing.way", g, sError));
	EXPECT_EQ("cannot open " + sFolder + "/missing.way", sError);
	std::error_code ec;
	std::filesystem::remove_all(sFolder, ec);
}

// The picture of a world of brushes: outlines seen from above, the map's outer shell left out.
TEST(SimPictureOfBrushes, BrushWorldIsDrawnFromAbove)
{
	const std::string sCorpus = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";
	// The map comes from an installed package. Without it the test fails with this message instead
	// of being skipped.
	ASSERT_EQ(access(sCorpus.c_str(), R_OK), 0) << "The OpenArena map corpus " << sCorpus << " is missing.";
	sim::CServerOptions opt;
	// Archive and member are joined by a colon.
	opt.sMapFile = sCorpus + ":maps/oa_dm1.bsp";
	opt.sGameDir = simtest::TempDir();
	// No plugin is loaded; the picture needs only the started level.
	sim::CServer server(opt);
	ASSERT_TRUE(server.Start());
	std::string sSvg = opt.sGameDir + "/oa_dm1.svg";
	ASSERT_TRUE(sim::WriteSvg(server, sSvg));
	std::ifstream in(sSvg);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t iPolygons = 0;
	for (size_t i = text.find("<polygon"); i != std::string::npos; i = text.find("<polygon", i + 1))
		++iPolygons;
	const size_t iBrushes = server.Map().m_cWorld.Brushes().size();
	// The bounds are loose on purpose of the map's own counts: more than half of the brushes are
	// drawn, but not all.
	EXPECT_GT(iPolygons, iBrushes / 2);
	EXPECT_LT(iPolygons, iBrushes); // the shell and the clip brushes are not drawn
	EXPECT_NE(text.find("item_healthkit"), std::string::npos);
	EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
	server.Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(opt.sGameDir, ec);
}

} // namespace
