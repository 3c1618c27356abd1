// The tool's commands: info, diff, the loader's texts for files it can't read, and its command line.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "way_fixture.h"

namespace
{
using waytool::CWayGraph;

class WayCommandTest : public waytest::WayToolTest
{
};

TEST_F(WayCommandTest, InfoCountsTypesAndAreas)
{
    CWayGraph g = waytest::Square();
    g.aAreas = {"default", "hall"};
    // Waypoint 0 has two types and counts under both, so the type lines below add up to 5 for 4
    // waypoints.
    g.aNodes[0].iFlags = FWaypointHealth | FWaypointArmor;
    g.aNodes[1].iFlags = FWaypointHealth;
    g.aNodes[1].iAreaId = 1;
    g.aNodes[2].aPaths[0].iFlags = FPathJump | FPathCrouch;
    // The bits beside FPathDemo must not count as types of their own: this path adds to the demo
    // line alone, and crouch and jump stay at 1 from the path of waypoint 2.
    g.aNodes[3].aPaths[0].iFlags = (TPathFlags)(FPathDemo | 3);
    waytest::CRun r = Run({"info", Write(g, "dm_square.way")});
    EXPECT_EQ(0, r.iExit) << r.sErr;
    EXPECT_EQ("file: " + Path("dm_square.way") +
                  "\nmap: dm_square\nwaypoints: 4\npaths: 8\nareas: 2\n  0 default: 3 waypoints\n  1 hall: 1 waypoints\n"
                  "waypoint types:\n  none: 2\n  health: 2\n  armor: 1\n"
                  "path types:\n  none: 6\n  crouch: 1\n  jump: 1\n  demo: 1\n",
              r.sOut);
}

TEST_F(WayCommandTest, UnreadableFilesGiveTheLoadersTexts)
{
    const std::string sGood = Write(waytest::Square(), "dm_square.way");
    const std::string sBytes = waytest::ReadBytes(sGood);
    std::string sBadMagic = sBytes, sBadVersion = sBytes;
    // Both bad copies differ from the good file in one byte, so the loader's text can be put down
    // to that byte alone.
    sBadMagic[3] = 'X';
    sBadVersion[68] = 2;
    waytest::WriteBytes(Path("magic.way"), sBadMagic);
    waytest::WriteBytes(Path("version.way"), sBadVersion);
    // The first 100 bytes are enough to pass the magic and version checks, so the loader gets as
    // far as a position and finds too few bytes for it.
    waytest::WriteBytes(Path("short.way"), sBytes.substr(0, 100));
    struct CCase
    {
        std::string sFile;
        std::vector<std::string> aLines;
    };
    const std::vector<CCase> aCases = {
        {Path("missing.way"),
         {"No waypoints for map missing:", "    file '" + Path("missing.way") + "' doesn't exists."}},
        {Path("magic.way"), {"Error loading waypoints: invalid file."}},
        {Path("version.way"), {"Error loading waypoints: version mismatch."}},
        {Path("short.way"), {"Assert failed: (iRead == sizeof(Vector)); in CWaypoints::Load()"}},
    };
    // Four files by five commands make 20 runs. diff gets the good file first, so its failure has
    // to come from the second one.
    for (const CCase& c : aCases)
        for (const std::vector<std::string>& aArgs :
             std::vector<std::vector<std::string>>{{"info", c.sFile}, {"dump", c.sFile}, {"diff", sGood, c.sFile},
                                                   {"render", c.sFile, Path("out.svg")}, {"check", c.sFile}})
        {
            SCOPED_TRACE(aArgs[0] + " " + c.sFile);
            waytest::CRun r = Run(aArgs);
            EXPECT_EQ(1, r.iExit);
            // check gives the loader's text on standard output, the other four commands on
            // standard error.
            const std::string& sText = aArgs[0] == "check" ? r.sOut : r.sErr;
            for (const std::string& sLine : c.aLines)
                EXPECT_NE(std::string::npos, sText.find(sLine)) << sText;
        }
}

TEST_F(WayCommandTest, DiffSaysWhatChanged)
{
    CWayGraph a = waytest::Square();
    const std::string sA = Write(a, "a.way");
    // Equal graphs give status 0 and no output at all; the differing pairs further down give
    // status 1.
    waytest::CRun same = Run({"diff", sA, Write(a, "same.way")});
    EXPECT_EQ(0, same.iExit);
    EXPECT_EQ("", same.sOut);

    CWayGraph b = a;
    b.aAreas.push_back("hall");
    b.aNodes[1].iFlags = FWaypointHealth;
    b.aNodes[1].iAreaId = 1;
    b.aNodes[2].aPaths[0].iFlags = FPathJump;
    b.aNodes[0].aPaths.pop_back(); // 0 -> 3
    waytest::AddWaypoint(b, 100, 300);
    b.aNodes[3].aPaths.push_back({4, FPathNone, 0});
    waytest::CRun r = Run({"diff", sA, Write(b, "b.way")});
    EXPECT_EQ(1, r.iExit) << r.sErr;
    // Areas come first, then waypoints, then paths ordered by the waypoint they leave. A changed
    // item is one line with its old and new values, an added or removed one is marked + or -.
    EXPECT_EQ("+ area 1 hall\n"
              "waypoint 1: (200 0 64) none, argument 0, area default -> (200 0 64) health, argument 0, area hall\n"
              "+ waypoint 4 (100 300 64) none, argument 0, area default\n"
              "- path 0 -> 3 none, argument 0\n"
              "path 2 -> 3: none, argument 0 -> jump, argument 0\n"
              "+ path 3 -> 4 none, argument 0\n",
              r.sOut);

    CWayGraph c = a;
    // Both paths of waypoint 0 are kept and just trade places. That still counts as a difference,
    // but it's told in one line instead of as removed and added paths.
    std::swap(c.aNodes[0].aPaths[0], c.aNodes[0].aPaths[1]);
    waytest::CRun order = Run({"diff", sA, Write(c, "c.way")});
    EXPECT_EQ(1, order.iExit);
    EXPECT_EQ("waypoint 0: the same paths in another order\n", order.sOut);
}

TEST_F(WayCommandTest, BadCommandLinesExitWithTwo)
{
    const std::string sFile = Write(waytest::Square(), "dm_square.way");
    const std::vector<std::pair<std::vector<std::string>, std::string>> aCases = {
        {{}, "usage: tarvex-way info FILE"},
        {{"frobnicate", sFile}, "tarvex-way: unknown command \"frobnicate\""},
        {{"info"}, "tarvex-way: info needs 1 file name"},
        {{"diff", sFile}, "tarvex-way: diff needs 2 file names"},
        {{"info", sFile, sFile}, "tarvex-way: info needs 1 file name"},
        {{"check", sFile, "--map"}, "tarvex-way: --map needs a map file"},
        {{"info", sFile, "--map", "x.json"}, "tarvex-way: unknown option \"--map\" for info"},
        {{"dump", ""}, "tarvex-way: a file name is empty"},
    };
    for (const auto& c : aCases)
    {
        waytest::CRun r = Run(c.first);
        EXPECT_EQ(2, r.iExit) << c.second;
        // The expected text may stand anywhere in standard error, so a case needn't spell out the
        // rest of the output.
        EXPECT_NE(std::string::npos, r.sErr.find(c.second)) << r.sErr;
    }
    // When asked for, the usage goes to standard output with status 0; for the empty command line
    // above it goes to standard error with status 2.
    waytest::CRun help = Run({"--help"});
    EXPECT_EQ(0, help.iExit);
    EXPECT_EQ(0u, help.sOut.find("usage: tarvex-way"));
}

TEST_F(WayCommandTest, BadMapFileIsNamed)
{
    // The JSON ends inside the array, so parsing fails.
    waytest::WriteBytes(Path("broken.json"), "{\"solids\": [");
    waytest::CRun r = Run({"check", Write(waytest::Square(), "dm_square.way"), "--map", Path("broken.json")});
    EXPECT_EQ(1, r.iExit);
    // A position of 0 means the message starts with the tool and the map file; what follows the
    // last colon is left open here.
    EXPECT_EQ(0u, r.sErr.find("tarvex-way: map " + Path("broken.json") + ": ")) << r.sErr;
}

TEST_F(WayCommandTest, LoadWritesWhereTheFolderIsMissing)
{
    // The plugin's writer makes missing folders, as it does for a fresh installation.
    const std::string sJson = Path("a.json");
    // The argument of dump also writes dm_square.way, which is read again below: dumping and
    // loading must give back the same bytes.
    waytest::WriteBytes(sJson, Run({"dump", Write(waytest::Square(), "dm_square.way")}).sOut);
    EXPECT_EQ(0, Run({"load", sJson, Path("waypoints/dm_square.way")}).iExit);
    EXPECT_EQ(waytest::ReadBytes(Path("dm_square.way")), waytest::ReadBytes(Path("waypoints/dm_square.way")));
}

// The executable itself: exit status and where the text goes.
TEST_F(WayCommandTest, ExecutableExitsWithTheStatusOfTheCommand)
{
    // This program runs as BUILD/tests/tools_tests.
    const std::filesystem::path cTool =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "tarvex-way";
    // Two steps up from the executable is BUILD, which has the tool under tools. Without it the
    // test is skipped rather than failed.
    if (!std::filesystem::exists(cTool))
        GTEST_SKIP() << "tarvex-way not built";
    // Runs the tool through the shell and returns its exit status, or -1 if the pipe can't be
    // opened or the process didn't exit normally. Standard error is dropped, so sOut holds
    // standard output alone.
    auto Status = [&](const std::string& sArguments, std::string& sOut) {
        FILE* pPipe = popen(("'" + cTool.string() + "' " + sArguments + " 2>/dev/null").c_str(), "r");
        if (!pPipe)
            return -1;
        char sz[4096];
        sOut.clear();
        // Reads to the end before pclose, so the tool can't block on a full pipe or lose its
        // reader while it still writes.
        for (size_t n; (n = std::fread(sz, 1, sizeof(sz), pPipe)) > 0;)
            sOut.append(sz, n);
        int iWait = pclose(pPipe);
        // pclose returns a wait status, not the exit code, which has to be taken out with the
        // macros.
        return WIFEXITED(iWait) ? WEXITSTATUS(iWait) : -1;
    };
    std::string sOut;
    EXPECT_EQ(0, Status("check '" + waytest::ShippedArena() + "'", sOut));
    EXPECT_NE(std::string::npos, sOut.find("0 errors")) << sOut;
    EXPECT_EQ(1, Status("info '" + Path("missing.way") + "'", sOut));
    // The message about the missing file belongs on standard error, so nothing may arrive here.
    EXPECT_EQ("", sOut);
    EXPECT_EQ(2, Status("", sOut));
}

} // namespace
