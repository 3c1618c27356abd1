// The tarvex-sim executable: its command line, and runs that repeat exactly for a given seed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fake_plugin.h"

namespace
{

namespace fs = std::filesystem;

// The build folder: this program runs as BUILD/tests/sim_tests.
fs::path BuildFolder() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

struct CRun
{
	// Stays -1 when the pipe could not be opened or the shell did not exit normally, so it never
	// equals an exit code that a test expects.
	int iStatus = -1;
	std::string sOutput; // stdout and stderr together
};

// Goes through the shell, so sArguments is pasted in as it stands and callers put single quotes
// round paths and empty arguments themselves. With sFolder the program starts in that folder and
// relative paths in its arguments are resolved there.
CRun RunSim(const std::string& sArguments, const std::string& sFolder = "")
{
	// popen hands over stdout only; the redirection sends the error messages down the same pipe.
	std::string sCommand = "'" + (BuildFolder() / "sim" / "tarvex-sim").string() + "' " + sArguments + " 2>&1";
	// If the folder cannot be entered, && keeps the program from starting and the status is that
	// of cd, which is not 0.
	if (!sFolder.empty())
		sCommand = "cd '" + sFolder + "' && " + sCommand;
	CRun r;
	FILE* pPipe = popen(sCommand.c_str(), "r");
	if (!pPipe)
		return r;
	char szChunk[4096];
	size_t n;
	// Reads to the end of the output before pclose, since a program still writing would otherwise
	// be cut off. The chunk has no terminating zero, so exactly n bytes are appended.
	while ((n = std::fread(szChunk, 1, sizeof(szChunk), pPipe)) > 0)
		r.sOutput.append(szChunk, n);
	int iWait = pclose(pPipe);
	// pclose returns a wait status, not the exit code: on Linux an exit code of 2 arrives as 512,
	// which WEXITSTATUS turns back into 2.
	r.iStatus = WIFEXITED(iWait) ? WEXITSTATUS(iWait) : -1;
	return r;
}

class SimCommandLine : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A skip in SetUp leaves out the test body but still runs TearDown, which then finds
		// m_sFolder empty and has nothing to remove.
		if (!fs::exists(BuildFolder() / "sim" / "tarvex-sim"))
			GTEST_SKIP() << "tarvex-sim not built";
		m_sFolder = simtest::TempDir();
		m_sMap = "--map '" + sim::CServer::MapPath("flat_room") + "'";
	}
	void TearDown() override
	{
		// With an error code remove_all reports a failure instead of throwing. The folder is also
		// on the list TempDir keeps; removing it a second time at the end of the program is no
		// error.
		std::error_code ec;
		if (!m_sFolder.empty())
			fs::remove_all(m_sFolder, ec);
	}

	std::string m_sFolder;
	// The whole option with its quotes, ready to be put before other arguments.
	std::string m_sMap;
};

TEST_F(SimCommandLine, HelpAndUsage)
{
	CRun r = RunSim("--help");
	EXPECT_EQ(0, r.iStatus);
	// Position 0 means that the help text comes first. For the two wrong command lines below, the
	// message may stand anywhere in the output.
	EXPECT_EQ(0u, r.sOutput.find("usage: tarvex-sim --map FILE")) << r.sOutput;
	r = RunSim("");
	EXPECT_EQ(2, r.iStatus);
	EXPECT_NE(std::string::npos, r.sOutput.find("usage: tarvex-sim")) << r.sOutput;
	r = RunSim("--bogus");
	EXPECT_EQ(2, r.iStatus);
	EXPECT_NE(std::string::npos, r.sOutput.find("unknown option \"--bogus\"")) << r.sOutput;
}

TEST_F(SimCommandLine, BadValuesAreRefusedBeforeAnythingRuns)
{
	struct CCase
	{
		const char* szArguments;
		const char* szMessage;
	};
	// Several cases sit just past a limit: 65 players, where 64 is accepted below, a tick rate of
	// 1001 against 1000, and 2147483648 ticks, one more than a 32-bit signed integer holds. 1e300
	// seconds is a finite number, so it is refused for the ticks it would take and gets a message
	// of its own.
	const CCase aCases[] = {
	    {"--maxplayers 0", "bad value \"0\" for --maxplayers"},
	    {"--maxplayers 65", "bad value \"65\" for --maxplayers"},
	    {"--maxplayers 3.5", "bad value \"3.5\" for --maxplayers"},
	    {"--maxplayers 8x", "bad value \"8x\" for --maxplayers"},
	    {"--tickrate 0", "bad value \"0\" for --tickrate"},
	    {"--tickrate nan", "bad value \"nan\" for --tickrate"},
	    {"--tickrate 1001", "bad value \"1001\" for --tickrate"},
	    {"--seconds -1", "bad value \"-1\" for --seconds"},
	    {"--seconds inf", "bad value \"inf\" for --seconds"},
	    {"--seconds 1e300", "bad value for --seconds, a run of more than 2147483647 ticks is not possible"},
	    {"--ticks 2.5", "bad value \"2.5\" for --ticks"},
	    {"--ticks 1e30", "bad value \"1e30\" for --ticks"},
	    {"--ticks 2147483648", "bad value \"2147483648\" for --ticks"},
	    {"--seed -5", "bad value \"-5\" for --seed"},
	    {"--seed 1e20", "bad value \"1e20\" for --seed"},
	    {"--seed 0.5", "bad value \"0.5\" for --seed"},
	    {"--seconds 1 --ticks 5", "give --seconds or --ticks, not both"},
	    {"--listen Admin", "--listen needs 2 argument(s)"},
	    {"--seed", "--seed needs 1 argument(s)"},
	    {"--listen '' STEAM_0:0:1", "--listen needs a NAME and a STEAMID that are not empty"},
	    {"--svg-waypoints w.way", "--svg-waypoints needs --svg"},
	    {"--svg x.svg --svg-waypoints", "--svg-waypoints needs 1 argument(s)"},
	};
	for (const CCase& c : aCases)
	{
		SCOPED_TRACE(c.szArguments);
		// The case goes last, so that an option without its argument, such as "--seed", really
		// ends the command line and cannot take the next option as its value.
		CRun r = RunSim(m_sMap + " --game-dir '" + m_sFolder + "/hl2mp' " + c.szArguments);
		// Status 2 stands for a wrong command line; a run that fails later, as in the tests below,
		// ends with 1.
		EXPECT_EQ(2, r.iStatus) << r.sOutput;
		EXPECT_NE(std::string::npos, r.sOutput.find(std::string("tarvex-sim: ") + c.szMessage)) << r.sOutput;
		// Refused before the server started.
		EXPECT_EQ(std::string::npos, r.sOutput.find("started.")) << r.sOutput;
	}
	// The largest values are still good ones.
	CRun r = RunSim(m_sMap + " --quiet --seed 4294967295 --maxplayers 64 --tickrate 1000 --ticks 3");
	EXPECT_EQ(0, r.iStatus) << r.sOutput;
}

// What stops a run is said on stderr, --quiet or not.
TEST_F(SimCommandLine, QuietRunThatCannotGoOnSaysWhy)
{
	struct CCase
	{
		// These are strings and not pointers as in the table above, because they are put together
		// from m_sFolder at run time and must own their text.
		std::string sArguments;
		std::string sMessage;
	};
	// The first case gives a folder where a map file is expected. The plugin message is compared
	// only up to its last colon; the reason that follows it is left open.
	const CCase aCases[] = {
	    {"--map '" + m_sFolder + "'", "tarvex-sim: Map load failed: " + m_sFolder + ": not a JSON object"},
	    {m_sMap + " --plugin '" + m_sFolder + "/none.so'", "tarvex-sim: Failed to load plugin " + m_sFolder + "/none.so: "},
	    {m_sMap + " --script '" + m_sFolder + "/none.txt'", "tarvex-sim: Cannot open script " + m_sFolder + "/none.txt"},
	    {m_sMap + " --ticks 2 --svg '" + m_sFolder + "/no/such/folder/x.svg'",
	     "tarvex-sim: cannot write the picture " + m_sFolder + "/no/such/folder/x.svg"},
	    // Found out before the run, which may be long.
	    {m_sMap + " --ticks 2 --svg '" + m_sFolder + "/x.svg' --svg-waypoints '" + m_sFolder + "/none.way'",
	     "tarvex-sim: cannot open " + m_sFolder + "/none.way"},
	    {m_sMap + " --ticks 2 --stats '" + m_sFolder + "/no/such/folder/r.json'",
	     "tarvex-sim: cannot write the match report " + m_sFolder + "/no/such/folder/r.json"},
	};
	for (const CCase& c : aCases)
	{
		SCOPED_TRACE(c.sArguments);
		CRun r = RunSim(c.sArguments + " --quiet");
		EXPECT_EQ(1, r.iStatus) << r.sOutput;
		// The reason must be the very first output, so this also checks that --quiet holds back
		// whatever would come before it.
		EXPECT_EQ(0u, r.sOutput.find(c.sMessage)) << r.sOutput;
	}
}

// A BSP file that is cut short or of another version stops the run with the reason, not a crash.
TEST_F(SimCommandLine, BadMapFilesAreRefused)
{
	// Five bytes, the four letters and one more, so the file ends inside its header. The temporary
	// stream closes at the end of the statement, before the program reads the file.
	std::ofstream(m_sFolder + "/short.bsp", std::ios::binary) << "IBSP\x2e";
	// The length is given because the text holds zero bytes; without it the string would end after
	// five characters. Hex 12 followed by three zeros is 18 as a little-endian integer, the
	// version named in the expected message.
	std::string sOld("VBSP\x12\0\0\0", 8);
	// Filled up to 2000 bytes, more than a VBSP header takes, so that the version and not the
	// length is the reason for the refusal.
	sOld.resize(2000, '\0');
	std::ofstream(m_sFolder + "/old.bsp", std::ios::binary) << sOld;
	std::ofstream(m_sFolder + "/text.bsp", std::ios::binary) << "hello";
	const std::pair<std::string, std::string> aCases[] = {
	    {"short.bsp", "IBSP file cut short in its header"},
	    {"old.bsp", "VBSP version 18 is not read"},
	    {"text.bsp", "not a BSP file (neither IBSP nor VBSP)"},
	    {"none.pk3:maps/x.bsp", "cannot open archive"},
	};
	for (const auto& c : aCases)
	{
		SCOPED_TRACE(c.first);
		CRun r = RunSim("--quiet --ticks 2 --map '" + m_sFolder + "/" + c.first + "'");
		EXPECT_EQ(1, r.iStatus) << r.sOutput;
		EXPECT_NE(std::string::npos, r.sOutput.find("tarvex-sim: Map load failed: ")) << r.sOutput;
		EXPECT_NE(std::string::npos, r.sOutput.find(c.second)) << r.sOutput;
	}
}

TEST_F(SimCommandLine, ScriptBeyondTheLongestRunIsRefused)
{
	// The first line has no time and the second asks for 1e30 seconds. The command line itself is
	// in order, so the status is 1 and not 2.
	std::ofstream(m_sFolder + "/far.txt") << "status\n@1e30 status\n";
	CRun r = RunSim(m_sMap + " --quiet --script '" + m_sFolder + "/far.txt'");
	EXPECT_EQ(1, r.iStatus) << r.sOutput;
	EXPECT_NE(std::string::npos, r.sOutput.find("its last line at 1e+30 s is beyond the longest run")) << r.sOutput;
}

// The library closed and opened again, twice, while the level runs: each load starts the plugin afresh.
TEST_F(SimCommandLine, PluginLibraryUnloadedAndLoadedAgain)
{
	const fs::path cLibrary = BuildFolder() / "plugin" / "tarvex.so";
	if (!fs::exists(cLibrary))
		GTEST_SKIP() << "tarvex.so not built";
	// The plugin is loaded by --plugin, by the first plugin_load and by the one after "@1", which
	// makes three loads and two unloads. The second plugin_load finds it loaded and the second
	// plugin_unload after "@1" finds none, which gives each refusal once. A bot is added before
	// the first unload and after the last load.
	std::ofstream(m_sFolder + "/reload.txt") << "tarvex bot add\nplugin_unload\nplugin_load\nplugin_load\n"
	                                            "@1 plugin_unload\nplugin_unload\nplugin_load\ntarvex bot add\n@1.5 status\n";
	CRun r = RunSim(m_sMap + " --plugin '" + cLibrary.string() + "' --game-dir '" + m_sFolder +
	                "/hl2mp' --script '" + m_sFolder + "/reload.txt'");
	EXPECT_EQ(0, r.iStatus) << r.sOutput;
	// Counts how often the text occurs in the whole output, not on how many lines.
	auto Count = [&](const std::string& sNeedle) {
		int n = 0;
		for (size_t i = r.sOutput.find(sNeedle); i != std::string::npos; i = r.sOutput.find(sNeedle, i + 1))
			++n;
		return n;
	};
	EXPECT_EQ(3, Count("[Tarvex] Tarvex loaded.")) << r.sOutput;
	EXPECT_EQ(2, Count("Plugin unloaded.")) << r.sOutput;
	EXPECT_EQ(1, Count("No plugin loaded.")) << r.sOutput;
	EXPECT_EQ(1, Count("A plugin is already loaded.")) << r.sOutput;
	EXPECT_EQ(2, Count("[Tarvex] Bot added: ")) << r.sOutput;
	EXPECT_EQ(0, Count("Assert failed")) << r.sOutput;
}

// Two runs of the plugin with bots, with the same seed and the same folders, print the same text and draw the
// same picture; the plugin's own random choices (bot names, intelligence) follow the seed too.
TEST_F(SimCommandLine, SameSeedSameRun)
{
	const fs::path cBuild = BuildFolder();
	if (!fs::exists(cBuild / "plugin" / "tarvex.so") || !fs::exists(cBuild / "package" / "addons"))
		GTEST_SKIP() << "tarvex.so or the package not built";
	std::ofstream(m_sFolder + "/run.txt") << "sim_connect Admin STEAM_0:0:5 3\n"
	                                         "tarvex bot add\ntarvex bot add\ntarvex bot add\n"
	                                         "@2 sim_walk Admin 300 0 0\n"
	                                         "@3 status\n";
	// Each run starts from a newly copied game folder, since files left by the first run could
	// change the second. Both use the same folder names, so that paths in the output are equal
	// too.
	auto Once = [&](const std::string& sSvg) {
		std::error_code ec;
		fs::remove_all(m_sFolder + "/hl2mp", ec);
		// The recursive copy makes the addons folder itself but not the folder above it.
		fs::create_directories(m_sFolder + "/hl2mp");
		fs::copy(cBuild / "package" / "addons", m_sFolder + "/hl2mp/addons", fs::copy_options::recursive);
		return RunSim("--map '" + sim::CServer::MapPath("dm_arena") + "' --plugin '" +
		               (cBuild / "plugin" / "tarvex.so").string() +
		               "' --game-dir hl2mp --script run.txt --seconds 4 --seed 11 --svg " + sSvg,
		           m_sFolder);
	};
	CRun a = Once("a.svg");
	CRun b = Once("b.svg");
	ASSERT_EQ(0, a.iStatus) << a.sOutput;
	ASSERT_EQ(0, b.iStatus) << b.sOutput;
	// Two runs without a bot could match as well; this makes sure that there were random choices
	// to compare.
	EXPECT_NE(std::string::npos, a.sOutput.find("Bot added: ")) << a.sOutput;
	// Holds only while the output does not name the picture, as the two runs write to different
	// files.
	EXPECT_EQ(a.sOutput, b.sOutput);
	std::ifstream cA(m_sFolder + "/a.svg"), cB(m_sFolder + "/b.svg");
	std::string sA((std::istreambuf_iterator<char>(cA)), std::istreambuf_iterator<char>());
	std::string sB((std::istreambuf_iterator<char>(cB)), std::istreambuf_iterator<char>());
	EXPECT_FALSE(sA.empty());
	// Compared as a plain condition, so a failure does not print both pictures in full.
	EXPECT_TRUE(sA == sB) << "the pictures differ";
}

// The match report of a deathmatch: every bot has its record, the run its figures, the table its rows; the
// same seed gives the same report.
TEST_F(SimCommandLine, MatchReportOfARun)
{
	const fs::path cBuild = BuildFolder();
	if (!fs::exists(cBuild / "plugin" / "tarvex.so") || !fs::exists(cBuild / "package" / "addons"))
		GTEST_SKIP() << "tarvex.so or the package not built";
	std::ofstream(m_sFolder + "/run.txt") << "tarvex bot add\ntarvex bot add\ntarvex bot add\n";
	auto Once = [&](const std::string& sReport) {
		std::error_code ec;
		fs::remove_all(m_sFolder + "/hl2mp", ec);
		fs::create_directories(m_sFolder + "/hl2mp");
		fs::copy(cBuild / "package" / "addons", m_sFolder + "/hl2mp/addons", fs::copy_options::recursive);
		// copy_file throws when the target exists or its folder is missing, so it has to come
		// after the old game folder is removed and the package copied.
		fs::copy_file(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way",
		              m_sFolder + "/hl2mp/addons/tarvex/waypoints/dm_arena.way");
		CRun r = RunSim("--map '" + sim::CServer::MapPath("dm_arena") + "' --plugin '" +
		                    (cBuild / "plugin" / "tarvex.so").string() +
		                    "' --game-dir hl2mp --script run.txt --seconds 30 --seed 3 --quiet --stats " + sReport,
		                m_sFolder);
		// An ASSERT cannot be used here, because it returns without a value and this lambda
		// returns a string.
		EXPECT_EQ(0, r.iStatus) << r.sOutput;
		std::ifstream cIn(m_sFolder + "/" + sReport);
		return std::string((std::istreambuf_iterator<char>(cIn)), std::istreambuf_iterator<char>());
	};
	std::string sA = Once("a.json"), sB = Once("b.json");
	// Stops here when no report was written, as parsing an empty text would throw.
	ASSERT_FALSE(sA.empty());
	EXPECT_EQ(sA, sB);
	nlohmann::json j = nlohmann::json::parse(sA);
	ASSERT_EQ(3u, j["bots"].size());
	EXPECT_EQ(3, j["run"]["bots"].get<int>());
	EXPECT_NEAR(30.0, j["run"]["seconds"].get<double>(), 0.1);
	// Added up over all bots, since a single bot may well end the match without a kill.
	int iShots = 0, iKills = 0;
	for (const nlohmann::json& b : j["bots"])
	{
		iShots += b["shots"].get<int>();
		iKills += b["kills"].get<int>();
		// The bots are added by script lines without a time, so each should be in the game for
		// nearly all of the 30 seconds.
		EXPECT_GT(b["seconds_in_game"].get<double>(), 29.0);
	}
	EXPECT_GT(iShots, 0);
	EXPECT_GT(iKills, 0);
	// The table lies beside the report under its name with ".txt" added. The second run removed
	// only hl2mp, so the table of the first is still there.
	std::ifstream cTable(m_sFolder + "/a.json.txt");
	std::string sTable((std::istreambuf_iterator<char>(cTable)), std::istreambuf_iterator<char>());
	EXPECT_NE(std::string::npos, sTable.find("run: 3 bots, 30 s, seed 3:")) << sTable;
}

} // namespace
