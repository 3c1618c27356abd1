/*
 * Tests saving the waypoint graph to a binary file and loading it back, from the exact bytes to
 * truncated, altered and lying input. CBytes writes the format field by field, apart from the code
 * under test, and ValidFile uses it for the small graph that many tests load or damage. LoadBytes
 * puts such bytes on disk and loads them with a fresh log. The graph is static, so the fixture
 * empties it before and after a test. A refused load must leave no waypoints and the single area
 * "default", which ExpectEmptyGraph checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "kest/file.h"
#include "server_plugin.h"
#include "test_support.h"
#include "waypoint.h"

namespace
{

// Little-endian byte builder for hand-made files.
struct CBytes
{
    std::string s;
    // Shifts and masks give the low byte first on any host. The cast to unsigned keeps negative
    // values well defined: -5 becomes FB FF FF FF.
    CBytes& I32(int v)
    {
        for (int i = 0; i < 4; ++i)
            s += (char)(((unsigned)v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Takes the low 16 bits, low byte first: 0x0203 is written as 03 02.
    CBytes& U16(unsigned v)
    {
        s += (char)(v & 0xFF);
        s += (char)((v >> 8) & 0xFF);
        return *this;
    }
    CBytes& U8(unsigned v)
    {
        s += (char)v;
        return *this;
    }
    // Copies the bit pattern through memcpy, which avoids reading a float through an int pointer,
    // and then writes it like any 32-bit value: 1.0f becomes 00 00 80 3F.
    CBytes& F32(float f)
    {
        int v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    // Adds neither a length nor a terminator; zero bytes inside the string are kept.
    CBytes& Raw(const std::string& t)
    {
        s += t;
        return *this;
    }
    // Appends the 80 header bytes: 4 of magic, 64 of map name and three 32-bit numbers. szMagic
    // must have at least four characters, since exactly four are read.
    CBytes& Header(const char* szMagic, const char* szMap, int iVersion, int iNum, int iFlags)
    {
        s.append(szMagic, 4);
        std::string sName(szMap);
        // Pads a short name with zeros and cuts a long one, so a name of 64 or more characters
        // fills the field without a terminator.
        sName.resize(64, '\0');
        s += sName;
        return I32(iVersion).I32(iNum).I32(iFlags);
    }
    // One record is 12 + 2 + 1 + 4 = 19 bytes without padding; the offsets in the tests below
    // count on this size.
    CBytes& Waypoint(float x, float y, float z, unsigned iFlags, unsigned iArea, int iArg)
    {
        return F32(x).F32(y).F32(z).U16(iFlags).U8(iArea).I32(iArg);
    }
    // Eight bytes: target, flags and argument. The length of a path is not part of the file.
    CBytes& Path(int iTo, unsigned iFlags, unsigned iArg) { return I32(iTo).U16(iFlags).U16(iArg); }
    // The stored length leaves out the closing zero byte: "roof" is written as 4, its four letters
    // and a zero, nine bytes in all.
    CBytes& Name(const std::string& sName) { return I32((int)sName.size()).Raw(sName).U8(0); }
};

// The ASSERTs need a function returning void and leave only this function; the calling test goes
// on after a failure.
void WriteAll(const std::string& sPath, const std::string& s)
{
    FILE* f = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    size_t iWritten = s.empty() ? 0 : std::fwrite(s.data(), 1, s.size(), f);
    // Closed before the byte count is checked, so a short write does not leave the file open.
    std::fclose(f);
    ASSERT_EQ(s.size(), iWritten);
}

// A valid file of map "dm_test": 3 waypoints, areas "default" and "roof".
//   0 (0,0,0) stop, area 1, arg 7: paths to 1 (jump, 0x0203) and 2
//   1 (300,0,0): path to 0
//   2 (0,400,0) area 0: none
CBytes ValidFile()
{
    CBytes b;
    b.Header("TvxW", "dm_test", 1, 3, 2);
    // The last waypoint has a negative argument, so a reader that lost the sign would be noticed.
    b.Waypoint(0, 0, 0, FWaypointStop, 1, 7).Waypoint(300, 0, 0, 0, 0, 0).Waypoint(0, 400, 0, 0, 0, -5);
    b.I32(2).Path(1, FPathJump, 0x0203).Path(2, 0, 0);
    b.I32(1).Path(0, 0, 0);
    b.I32(0);
    // The count is 1 although the graph has two areas: "default" is not stored and takes index 0
    // by itself. The whole file is 186 bytes long.
    b.I32(1).Name("roof");
    return b;
}

// The fixture object is made anew for each test, and with it the temporary folder and the log
// capture.
class WaypointFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sDir = m_cFolder.Path();
        // The file is named after "dm_test", the map name in ValidFile and the default of
        // LoadBytes.
        m_sFile = m_sDir + "/dm_test.way";
        CLogger::iConsoleLevel = ELogLevelTrace;
        // A graph left behind by another test in the same process would otherwise mix with this
        // one.
        CWaypoints::Clear();
    }
    void TearDown() override
    {
        CWaypoints::Clear();
    }

    // Replaces the test file and then loads it. The log is cleared in between, so Log shows the
    // messages of this load alone.
    bool LoadBytes(const std::string& s, const char* szMap = "dm_test")
    {
        WriteAll(m_sFile, s);
        m_cLog.Clear();
        return CWaypoints::Load(m_sFile.c_str(), szMap);
    }
    // The search for a nearest waypoint covers the grid as well: an entry left there after the
    // waypoints are gone would give an id instead of -1.
    static void ExpectEmptyGraph()
    {
        EXPECT_EQ(0, CWaypoints::Size());
        ASSERT_EQ(1, CWaypoints::GetAreas().size());
        EXPECT_TRUE(CWaypoints::GetAreaName(0) == "default");
        EXPECT_EQ(-1, CWaypoints::GetNearestWaypoint(Vector(0, 0, 0), nullptr, false, 256));
    }

    // Every line logged since the last clear, one after the other.
    std::string Log() const { return m_cLog.Text(); }

    CTempFolder m_cFolder{"wpfile"};
    CLogCapture m_cLog;
    std::string m_sDir, m_sFile;
};

TEST_F(WaypointFileTest, LoadsAHandMadeFile)
{
    ASSERT_TRUE(LoadBytes(ValidFile().s)) << Log();
    EXPECT_NE(std::string::npos, Log().find("Waypoints loaded for map dm_test.")) << Log();
    ASSERT_EQ(3, CWaypoints::Size());
    EXPECT_EQ(FWaypointStop, CWaypoints::Get(0).iFlags);
    EXPECT_EQ(1, CWaypoints::Get(0).iAreaId);
    EXPECT_EQ(7, CWaypoints::Get(0).iArgument);
    // The negative value comes back with its sign.
    EXPECT_EQ(-5, CWaypoints::Get(2).iArgument);
    EXPECT_FLOAT_EQ(400.0f, CWaypoints::Get(2).vOrigin.y);
    ASSERT_EQ(2, CWaypoints::GetPaths(0).size());
    EXPECT_EQ(1, CWaypoints::GetPaths(0)[0].target);
    EXPECT_EQ(2, CWaypoints::GetPaths(0)[1].target);
    EXPECT_EQ(FPathJump, CWaypoints::GetPaths(0)[0].edge.iFlags);
    EXPECT_EQ(0x0203, CWaypoints::GetPaths(0)[0].edge.iArgument);
    // The file has no lengths, so the 300 here and the 400 below can only come from the positions
    // of the waypoints.
    EXPECT_FLOAT_EQ(300.0f, CWaypoints::GetPaths(0)[0].edge.fLength);
    EXPECT_FLOAT_EQ(400.0f, CWaypoints::GetPaths(0)[1].edge.fLength);
    ASSERT_EQ(2, CWaypoints::GetAreas().size());
    EXPECT_TRUE(CWaypoints::GetAreaName(1) == "roof");
    // A hit shows that loading also files the waypoints in the grid which the search uses.
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(Vector(1, 1, 1), nullptr, false, 256));
}

TEST_F(WaypointFileTest, SavesTheExactBytes)
{
    ASSERT_TRUE(LoadBytes(ValidFile().s));
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    // Loading and saving without a change must reproduce the file bit for bit, with the order of
    // paths and areas and the negative argument included.
    EXPECT_EQ(ValidFile().s, ReadFileBytes(m_sFile));
    // Saving goes through a temporary file beside the target; after success it has been renamed
    // and is gone.
    EXPECT_FALSE(kest::file::exists((m_sFile + ".tmp").c_str()));
}

TEST_F(WaypointFileTest, EmptyGraphIsHeaderPlusZeroAreaCount)
{
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    CBytes b;
    b.Header("TvxW", "dm_test", 1, 0, 0).I32(0);
    // The 80 header bytes plus an area count of four bytes.
    EXPECT_EQ(84u, b.s.size());
    EXPECT_EQ(b.s, ReadFileBytes(m_sFile));
    EXPECT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test"));
    ExpectEmptyGraph();
}

TEST_F(WaypointFileTest, HeaderFlagZeroPutsEveryWaypointInDefault)
{
    CBytes b;
    // The area ids 9 and 200 lie beyond the table, but with header flags 0 the area bytes are
    // ignored and the load still succeeds.
    b.Header("TvxW", "dm_test", 1, 2, 0).Waypoint(0, 0, 0, 0, 9, 0).Waypoint(10, 0, 0, 0, 200, 0);
    // Two path counts, one per waypoint, and the area count.
    b.I32(0).I32(0).I32(0);
    ASSERT_TRUE(LoadBytes(b.s)) << Log();
    EXPECT_EQ(0, CWaypoints::Get(0).iAreaId);
    EXPECT_EQ(0, CWaypoints::Get(1).iAreaId);
    EXPECT_EQ(1, CWaypoints::GetAreas().size());

    // Saved back with only "default": header flags 0.
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    std::string s = ReadFileBytes(m_sFile);
    ASSERT_GE(s.size(), 80u);
    // The flags are the last header field, at 4 + 64 + 4 + 4 = 76. The four bytes combined give
    // zero only if each of them is zero.
    EXPECT_EQ(0, s[76] | s[77] | s[78] | s[79]);
}

TEST_F(WaypointFileTest, RoundTripKeepsEverythingAndRecomputesLengths)
{
    // The names get the indexes 1 and 2 after "default"; the waypoints below use these numbers as
    // their area ids.
    CWaypoints::AddAreaName("hall");
    CWaypoints::AddAreaName("cellar");
    // An argument with the top bit set needs all 32 bits to come back unchanged.
    CWaypoints::Add(Vector(1.5f, -2.25f, 64), FWaypointCamper | FWaypointStop, (int)0xDEADBEEF, 2);
    CWaypoints::Add(Vector(100, 200, 300), FWaypointAll, -1, 1);
    CWaypoints::Add(Vector(-500, 0, 64), FWaypointNone, 0, 0);
    // The length of 1.0 is wrong on purpose. After loading, the real distance is expected, so a
    // stored or copied length would be found out.
    CWaypoints::CreatePath(0, 2, 1.0f, FPathDoor);
    CWaypoints::CreatePath(0, 1, 1.0f, FPathDemo | 5);
    CWaypoints::CreatePath(2, 0);
    // The largest value that the 16-bit argument can hold.
    CWaypoints::GetPath(0, 2)->iArgument = 0xFFFF;
    CWaypoints::Move(1, Vector(110, 200, 300)); // lengths come back from the positions
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();

    ASSERT_EQ(3, CWaypoints::Size());
    EXPECT_EQ(Vector(1.5f, -2.25f, 64), CWaypoints::Get(0).vOrigin);
    EXPECT_EQ(FWaypointCamper | FWaypointStop, CWaypoints::Get(0).iFlags);
    EXPECT_EQ((int)0xDEADBEEF, CWaypoints::Get(0).iArgument);
    EXPECT_EQ(2, CWaypoints::Get(0).iAreaId);
    EXPECT_EQ(Vector(110, 200, 300), CWaypoints::Get(1).vOrigin);
    EXPECT_EQ(FWaypointAll, CWaypoints::Get(1).iFlags);
    EXPECT_EQ(-1, CWaypoints::Get(1).iArgument);
    EXPECT_EQ(1, CWaypoints::Get(1).iAreaId);
    ASSERT_EQ(3, CWaypoints::GetAreas().size());
    EXPECT_TRUE(CWaypoints::GetAreaName(1) == "hall");
    EXPECT_TRUE(CWaypoints::GetAreaName(2) == "cellar");

    const TWaypointGraph::arcs_t& arcs = CWaypoints::GetPaths(0);
    ASSERT_EQ(2, arcs.size());
    // The paths come back in the order in which they were created, the one to 2 before the one to
    // 1, and not sorted by target.
    EXPECT_EQ(2, arcs[0].target);
    EXPECT_EQ(FPathDoor, arcs[0].edge.iFlags);
    EXPECT_EQ(0xFFFF, arcs[0].edge.iArgument);
    EXPECT_FLOAT_EQ(CWaypoints::Get(0).vOrigin.DistTo(CWaypoints::Get(2).vOrigin), arcs[0].edge.fLength);
    EXPECT_EQ(1, arcs[1].target);
    EXPECT_EQ(FPathDemo | 5, arcs[1].edge.iFlags);
    // Waypoint 1 was moved after this path was made, so the length has to match its new position.
    EXPECT_FLOAT_EQ(CWaypoints::Get(0).vOrigin.DistTo(CWaypoints::Get(1).vOrigin), arcs[1].edge.fLength);
    EXPECT_EQ(0, CWaypoints::GetPaths(1).size());
    ASSERT_EQ(1, CWaypoints::GetPaths(2).size());
    EXPECT_EQ(0, CWaypoints::GetPaths(2)[0].target);
    EXPECT_EQ(0, CWaypoints::GetNearestWaypoint(Vector(0, 0, 64), nullptr, false, 256));
}

TEST_F(WaypointFileTest, TwentyThousandWaypointsSaveTheSameBytesTwice)
{
    // A generator with a fixed seed gives the same graph on each run. The shift drops the low
    // bits, which repeat after short periods in a generator of this kind.
    unsigned iSeed = 99;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    // Twenty names and "default" make 21 areas, so the ids drawn below, 0 to 20, all exist.
    for (int i = 1; i <= 20; ++i)
        CWaypoints::AddAreaName(kest::string(("area" + std::to_string(i)).c_str()));
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        CWaypoints::Add(Vector((float)(next() % 30000) - 15000.0f, (float)(next() % 30000) - 15000.0f,
                               (float)(next() % 2000)),
                        (TWaypointFlags)(next() % 2048), (int)next(), (TAreaId)(next() % 21));
    for (int i = 0; i < n; ++i)
        for (int k = 0, m = next() % 5; k < m; ++k)
            CWaypoints::CreatePath(i, next() % n, 0.0f, (TPathFlags)(next() % 1024));
    std::string sSecond = m_sDir + "/second.way";
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();
    ASSERT_EQ(n, CWaypoints::Size());
    ASSERT_TRUE(CWaypoints::Save(sSecond.c_str(), "dm_test"));
    std::string a = ReadFileBytes(m_sFile), b = ReadFileBytes(sSecond);
    // The header and 20000 records of 19 bytes are 380080 bytes; the path counts, paths and names
    // come on top.
    EXPECT_GT(a.size(), 80u + 19u * n);
    // Compared as a bool, so that a difference does not print two files of several hundred
    // kilobytes.
    EXPECT_TRUE(a == b);
}

TEST_F(WaypointFileTest, LongMapNamesCompareTheirFirstSixtyFourBytes)
{
    // Longer than the 64 bytes of the header field, so the file holds only the beginning of the
    // name.
    std::string sMap(70, 'm');
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), sMap.c_str()));
    std::string s = ReadFileBytes(m_sFile);
    EXPECT_EQ(std::string(64, 'm'), s.substr(4, 64));
    // The full 70 characters still match, because the comparison ends with the field.
    EXPECT_TRUE(CWaypoints::Load(m_sFile.c_str(), sMap.c_str())) << Log();
    // Differs from the stored name in the 64th character, the last one that is compared.
    std::string sOther = std::string(63, 'm') + "x";
    EXPECT_FALSE(CWaypoints::Load(m_sFile.c_str(), sOther.c_str()));
    EXPECT_NE(std::string::npos, Log().find("Error loading waypoints: map name mismatch.s"));
}

TEST_F(WaypointFileTest, MoreAreasThanWaypointsSaveAndLoadBack)
{
    // Area 3 has no name yet at this point; the names added next give it one before the graph is
    // saved.
    CWaypoints::Add(Vector(0, 0, 0), FWaypointNone, 0, 3);
    for (const char* szName : {"hall", "roof", "cellar", "yard"})
        CWaypoints::AddAreaName(szName);
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();
    ASSERT_EQ(1, CWaypoints::Size());
    EXPECT_EQ(3, CWaypoints::Get(0).iAreaId);
    // Four names and "default", for a single waypoint: the number of areas is not bound by the
    // number of waypoints.
    ASSERT_EQ(5, CWaypoints::GetAreas().size());
    EXPECT_TRUE(CWaypoints::GetAreaName(4) == "yard");

    // Every waypoint removed: the names still come back.
    CWaypoints::Remove(0);
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();
    EXPECT_EQ(0, CWaypoints::Size());
    EXPECT_EQ(5, CWaypoints::GetAreas().size());
}

TEST_F(WaypointFileTest, MissingFileWarnsAndLeavesDefault)
{
    // Leaves something in the graph that the failed load has to remove.
    CWaypoints::Add(Vector(0, 0, 0));
    CWaypoints::AddAreaName("x");
    std::string sMissing = m_sDir + "/nope.way";
    EXPECT_FALSE(CWaypoints::Load(sMissing.c_str(), "nope"));
    EXPECT_NE(std::string::npos, Log().find("No waypoints for map nope:\n"));
    EXPECT_NE(std::string::npos, Log().find("    file '" + sMissing + "' doesn't exists.")) << Log();
    ExpectEmptyGraph();
}

TEST_F(WaypointFileTest, SaveCreatesTheFolder)
{
    // Neither "plugin" nor "waypoints" exists in the temporary folder, so two levels have to be
    // created.
    std::string sFile = m_sDir + "/plugin/waypoints/dm_test.way";
    ASSERT_TRUE(CWaypoints::Save(sFile.c_str(), "dm_test"));
    EXPECT_TRUE(kest::file::exists(sFile.c_str()));
}

TEST_F(WaypointFileTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(LoadBytes(ValidFile().s));
    // Makes the graph differ from the file on disk, so that an overwritten file could be told from
    // the old one.
    CWaypoints::Add(Vector(5, 5, 5));
    // The temporary file cannot be created: a folder has its name.
    ASSERT_EQ(0, mkdir((m_sFile + ".tmp").c_str(), 0700));
    EXPECT_FALSE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    EXPECT_EQ(ValidFile().s, ReadFileBytes(m_sFile));
    rmdir((m_sFile + ".tmp").c_str());

    // The old file cannot be replaced (a non-empty folder is in the way): the temporary file goes away.
    std::string sBlocked = m_sDir + "/blocked.way";
    // Here the temporary file can be written, and the failure comes at the last step, when it
    // should take the place of a folder.
    ASSERT_EQ(0, mkdir(sBlocked.c_str(), 0700));
    WriteAll(sBlocked + "/keep", "x");
    EXPECT_FALSE(CWaypoints::Save(sBlocked.c_str(), "dm_test"));
    EXPECT_FALSE(kest::file::exists((sBlocked + ".tmp").c_str()));
    EXPECT_EQ("x", ReadFileBytes(sBlocked + "/keep"));
}

TEST_F(WaypointFileTest, LeftoverOfAKilledSaveIsRemovedByTheNextLoadOrSave)
{
    const std::string sTemp = m_sFile + ".tmp";
    // Load: beside a good file, beside no file at all, and beside a link's target.
    WriteAll(m_sFile, ValidFile().s);
    WriteAll(sTemp, "half a save");
    m_cLog.Clear();
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));
    EXPECT_NE(std::string::npos, Log().find("Removed the leftover of an interrupted save of '" + m_sFile + "'."));
    EXPECT_EQ(3, CWaypoints::Size());

    // Without a waypoint file the load fails, yet the leftover, here an empty one, must go all the
    // same.
    std::remove(m_sFile.c_str());
    WriteAll(sTemp, "");
    EXPECT_FALSE(CWaypoints::Load(m_sFile.c_str(), "dm_test"));
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));

    const std::string sShared = m_sDir + "/shared.way";
    WriteAll(sShared, ValidFile().s);
    WriteAll(sShared + ".tmp", "half");
    // The link target is relative and is resolved from the link's own folder, where shared.way
    // lies.
    ASSERT_EQ(0, symlink("shared.way", m_sFile.c_str()));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test"));
    // The leftover lay beside the target and not beside the link, so the loader has to follow the
    // link to find it.
    EXPECT_FALSE(kest::file::exists((sShared + ".tmp").c_str()));
    std::remove(m_sFile.c_str());

    // Save: the leftover is written over and renamed into place.
    WriteAll(sTemp, std::string(5000, 'x'));
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));
    // The 5000 bytes written before are longer than the 186 of the new file; equality shows that
    // no tail of them remains.
    EXPECT_EQ(ValidFile().s, ReadFileBytes(m_sFile));

    // Only a plain file is removed: a folder of that name stays as the admin made it.
    ASSERT_EQ(0, mkdir(sTemp.c_str(), 0700));
    EXPECT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test"));
    EXPECT_TRUE(kest::file::exists(sTemp.c_str()));
    rmdir(sTemp.c_str());
}

TEST_F(WaypointFileTest, SaveThroughALinkReplacesItsTargetAndKeepsTheLinkAndPermissions)
{
    std::string sShared = m_sDir + "/shared.way";
    WriteAll(sShared, "old");
    // An unusual mode, so that a new file with default permissions would be noticed.
    ASSERT_EQ(0, chmod(sShared.c_str(), 0600));
    ASSERT_EQ(0, symlink("shared.way", m_sFile.c_str()));
    CWaypoints::Add(Vector(1, 2, 3));
    ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));

    struct stat st;
    // lstat looks at the link itself. Renaming the temporary file onto the link's name would have
    // left a plain file here.
    ASSERT_EQ(0, lstat(m_sFile.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(sShared.c_str(), &st));
    // The mask keeps the permission bits and drops the file type.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // Header, one waypoint record, its path count of zero and the area count: 107 bytes.
    EXPECT_EQ(80u + 19 + 4 + 4, ReadFileBytes(sShared).size());
    EXPECT_FALSE(kest::file::exists((sShared + ".tmp").c_str()));
    ASSERT_TRUE(CWaypoints::Load(m_sFile.c_str(), "dm_test")) << Log();
    EXPECT_EQ(1, CWaypoints::Size());
}

TEST_F(WaypointFileTest, SaveReportsAFullDisk)
{
    // The device exists on Linux; elsewhere the test is skipped, not failed.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    // The temporary file of "<dir>/full.way" is a link to a device where every write fails.
    std::string sFile = m_sDir + "/full.way";
    ASSERT_EQ(0, symlink("/dev/full", (sFile + ".tmp").c_str()));
    WriteAll(sFile, "old");
    // Makes about 46 KB of output, so the failing writes concern real data and not just a few
    // buffered bytes.
    for (int i = 0; i < 2000; ++i)
        CWaypoints::Add(Vector((float)i, 0, 0));
    EXPECT_FALSE(CWaypoints::Save(sFile.c_str(), "dm_test"));
    // Save must notice the failed writes before it replaces anything, so the old content is still
    // there.
    EXPECT_EQ("old", ReadFileBytes(sFile));
}

// Corrupt files: each is refused with its message and leaves an empty graph.
struct CCorruptCase
{
    const char* szName;
    std::string sBytes;
    // Part of a log line that the refused load has to write; it may leave out the end of the
    // message.
    const char* szMessage;
};

std::string Cut(const std::string& s, size_t n) { return s.substr(0, n); }

// Builds the cases from ValidFile by cutting it at a given offset or replacing single fields, and
// from hand-made headers. The expected message names the check that must stop the load, so a case
// refused for another reason fails.
std::vector<CCorruptCase> CorruptCases()
{
    const std::string sValid = ValidFile().s;
    // Offsets in the valid file: header 80, waypoints 3 x 19 = 57, paths at 137.
    const size_t iWaypoints = 80, iPaths = 80 + 57;
    // A path count takes 4 bytes and a path 8. Waypoint 0 has two paths, so waypoint 1 starts at
    // 157. It has one, so waypoint 2 starts at 169 and, having none, is followed by the area count
    // at 173.
    const size_t iPaths1 = iPaths + 4 + 16, iPaths2 = iPaths1 + 4 + 8, iAreas = iPaths2 + 4;
    std::vector<CCorruptCase> v;
    auto add = [&v](const char* szName, const std::string& s, const char* szMessage) { v.push_back({szName, s, szMessage}); };

    add("wrong magic", CBytes().Header("TvxV", "dm_test", 1, 0, 0).I32(0).s, "Error loading waypoints: invalid file.");
    add("version 0", CBytes().Header("TvxW", "dm_test", 0, 0, 0).I32(0).s, "Error loading waypoints: version mismatch.");
    add("version 2", CBytes().Header("TvxW", "dm_test", 2, 0, 0).I32(0).s, "Error loading waypoints: version mismatch.");
    add("map name case", CBytes().Header("TvxW", "DM_test", 1, 0, 0).I32(0).s,
        "Error loading waypoints: map name mismatch.s");
    add("empty file", "", "Assert failed: (iRead == sizeof(struct waypoint_header)); in CWaypoints::Load(), file ");
    add("truncated header", Cut(sValid, 79), "Assert failed: (iRead == sizeof(struct waypoint_header)); in CWaypoints::Load()");
    // Keeps 11 of the 12 origin bytes of waypoint 1, which shows that the check holds for later
    // records too.
    add("cut in origin", Cut(sValid, iWaypoints + 19 + 11), "Assert failed: (iRead == sizeof(Vector)); in CWaypoints::Load()");
    // After the 12 origin bytes only one of the two flag bytes is left.
    add("cut in flags", Cut(sValid, iWaypoints + 13), "Assert failed: (iRead == sizeof(TWaypointFlags)); in CWaypoints::Load()");
    // Origin and flags are complete, and the single area byte is missing.
    add("cut before area", Cut(sValid, iWaypoints + 14), "Assert failed: (iRead == sizeof(TAreaId)); in CWaypoints::Load()");
    // The argument starts at offset 15 of the record, so two of its four bytes are left.
    add("cut in argument", Cut(sValid, iWaypoints + 17), "Assert failed: (iRead == sizeof(int)); in CWaypoints::Load()");
    add("cut in path count", Cut(sValid, iPaths + 2),
        "Assert failed: ((iRead == sizeof(int)) && (0 <= iNumPaths) && (iNumPaths < header.iNumWaypoints)); in CWaypoints::Load()");
    // The first path of waypoint 0 is whole; of the second one, three of the four target bytes
    // remain.
    add("cut in path target", Cut(sValid, iPaths + 4 + 8 + 3),
        "Assert failed: ((iRead == sizeof(int)) && (0 <= iPathTo) && (iPathTo < header.iNumWaypoints)); in CWaypoints::Load()");
    // Four bytes of target and one of the two flag bytes.
    add("cut in path flags", Cut(sValid, iPaths + 4 + 5), "Assert failed: (iRead == sizeof(TPathFlags)); in CWaypoints::Load()");
    // Target and flags are there, but only one of the two argument bytes.
    add("cut in path argument", Cut(sValid, iPaths + 4 + 7),
        "Assert failed: (iRead == sizeof(unsigned short)); in CWaypoints::Load()");
    add("cut in area count", Cut(sValid, iAreas + 3), "Assert failed: (iRead == sizeof(int)); in CWaypoints::Load()");
    add("cut in name length", Cut(sValid, iAreas + 4 + 2), "Assert failed: (iRead == sizeof(int)); in CWaypoints::Load()");
    // Count, length and the four letters are present but not the closing zero. The loader reads
    // one byte more than the length says, so this is short.
    add("cut in name", Cut(sValid, iAreas + 8 + 4), "Assert failed: (iRead == iStrSize+1); in CWaypoints::Load()");

    {
        std::string s = sValid;
        std::string sCount = CBytes().I32(3).s; // equal to the number of waypoints
        // Replaces the zero count of waypoint 2. Three paths are too many among three waypoints,
        // since the count must be below the number of waypoints.
        s.replace(iPaths2, 4, sCount);
        add("path count equal to waypoint count", s,
            "Assert failed: ((iRead == sizeof(int)) && (0 <= iNumPaths) && (iNumPaths < header.iNumWaypoints))");
    }
    {
        std::string s = sValid;
        s.replace(iPaths + 4, 4, CBytes().I32(-1).s);
        add("negative path target", s, "Assert failed: ((iRead == sizeof(int)) && (0 <= iPathTo) && (iPathTo < header.iNumWaypoints))");
    }
    {
        std::string s = sValid;
        // Valid targets are 0 to 2, so 3 is the first one past the end.
        s.replace(iPaths1 + 4, 4, CBytes().I32(3).s);
        add("path target equal to waypoint count", s,
            "Assert failed: ((iRead == sizeof(int)) && (0 <= iPathTo) && (iPathTo < header.iNumWaypoints))");
    }
    {
        std::string s = Cut(sValid, iAreas) + CBytes().I32(1).I32(0).U8(0).s;
        add("area name length 0", s, "Assert failed: (0 < iStrSize && iStrSize < iMainBufferSize)");
    }
    {
        // The first length that is too long; a name of 2047 characters is accepted in a test
        // further down.
        std::string s = Cut(sValid, iAreas) + CBytes().I32(1).Name(std::string(2048, 'a')).s;
        add("area name length 2048", s, "Assert failed: (0 < iStrSize && iStrSize < iMainBufferSize)");
    }
    {
        std::string s = Cut(sValid, iAreas) + CBytes().I32(-1).s;
        add("negative area count", s, "Error loading waypoints: invalid number of areas -1.");
    }
    {
        // One name follows, but the message expected is the one about the count, so the count
        // itself must be refused.
        std::string s = Cut(sValid, iAreas) + CBytes().I32(255).Name("a").s;
        add("area count beyond the table", s, "Error loading waypoints: invalid number of areas 255.");
    }
    {
        // The fourth name is counted but absent, so the read of its length comes up short.
        std::string s = Cut(sValid, iAreas) + CBytes().I32(4).Name("a").Name("b").Name("c").s;
        add("fewer area names than counted", s, "Assert failed: (iRead == sizeof(int)); in CWaypoints::Load()");
    }
    {
        std::string s = sValid;
        // The area byte is at offset 14 of a record, after 12 bytes of origin and 2 of flags.
        s[iWaypoints + 19 + 14] = 2; // waypoint 1 in area 2, the table has 2 entries
        add("area id beyond the table", s, "Error loading waypoints: waypoint 1 has invalid area 2.");
    }
    {
        std::string s = sValid;
        s[iWaypoints + 2 * 19 + 14] = (char)255;
        add("area id 255", s, "Error loading waypoints: waypoint 2 has invalid area 255.");
    }
    // The announced number would need many gigabytes. The load has to end at the missing second
    // record instead of reserving room for them all.
    add("2^31-1 waypoints in a tiny file",
        CBytes().Header("TvxW", "dm_test", 1, 0x7FFFFFFF, 2).Waypoint(0, 0, 0, 0, 0, 0).s,
        "Assert failed: (iRead == sizeof(Vector)); in CWaypoints::Load()");
    add("negative waypoint count", CBytes().Header("TvxW", "dm_test", 1, -1, 0).I32(0).s,
        "Assert failed: (header.iNumWaypoints >= 0); in CWaypoints::Load()");
    return v;
}

TEST_F(WaypointFileTest, CorruptFilesAreRefusedAndLeaveAnEmptyGraph)
{
    for (const CCorruptCase& c : CorruptCases())
    {
        SCOPED_TRACE(c.szName);
        // Something loaded before must not survive a failed load either.
        CWaypoints::Add(Vector(0, 0, 0));
        // A second area, so a table that is not reset would show two entries instead of one.
        CWaypoints::AddAreaName("stale");
        EXPECT_FALSE(LoadBytes(c.sBytes));
        // Searches for a part of the log, as the messages of failed checks go on with a file name
        // and line.
        EXPECT_NE(std::string::npos, Log().find(c.szMessage)) << Log();
        // A load that is refused must not report success as well.
        EXPECT_EQ(std::string::npos, Log().find("Waypoints loaded")) << Log();
        ExpectEmptyGraph();
    }
}

TEST_F(WaypointFileTest, PathToMissingWaypointNamesTheWaypoint)
{
    // The first path of waypoint 0 starts after the header, three waypoint records and its path count.
    const int iFirstTarget = 80 + 3 * 19 + 4;
    // The first value past the end, a negative one and one far outside.
    for (int iTarget : {3, -1, 1000})
    {
        std::string s = ValidFile().s;
        s.replace(iFirstTarget, 4, CBytes().I32(iTarget).s);
        EXPECT_FALSE(LoadBytes(s));
        // Besides the failed check, the log names the waypoint and the bad target, which is what
        // someone repairing the file needs.
        EXPECT_NE(std::string::npos,
                  Log().find("Error loading waypoints: waypoint 0 has a path to missing waypoint " + std::to_string(iTarget) + "."))
            << Log();
        ExpectEmptyGraph();
    }
}

TEST_F(WaypointFileTest, ReadFileMapNameReadsOnlyTheHeader)
{
    // Larger than the 64-byte field, so a full name fits together with its terminator.
    char szName[128];
    WriteAll(m_sFile, ValidFile().s);
    ASSERT_TRUE(CWaypoints::ReadFileMapName(m_sFile.c_str(), szName, sizeof(szName)));
    EXPECT_STREQ("dm_test", szName);
    // Reading the name must not load anything: the graph is as empty as SetUp left it.
    EXPECT_EQ(0, CWaypoints::Size());

    // A name of 64 characters fills the field without a terminator; a small buffer cuts it.
    const std::string sLong(70, 'm');
    WriteAll(m_sFile, CBytes().Header("TvxW", sLong.c_str(), 1, 0, 0).I32(0).s);
    ASSERT_TRUE(CWaypoints::ReadFileMapName(m_sFile.c_str(), szName, sizeof(szName)));
    EXPECT_EQ(std::string(64, 'm'), szName);
    // Five bytes hold four characters and the terminator.
    ASSERT_TRUE(CWaypoints::ReadFileMapName(m_sFile.c_str(), szName, 5));
    EXPECT_STREQ("mmmm", szName);

    // The first has a wrong magic, the second ends inside the map name.
    for (const std::string& sBytes : {CBytes().Header("TvxV", "dm_test", 1, 0, 0).s, std::string("TvxWdm_te")})
    {
        WriteAll(m_sFile, sBytes);
        // Old text in the buffer shows that a failed read sets it to an empty string and does not
        // leave it as it was.
        std::strcpy(szName, "old");
        EXPECT_FALSE(CWaypoints::ReadFileMapName(m_sFile.c_str(), szName, sizeof(szName)));
        EXPECT_STREQ("", szName);
    }
    EXPECT_FALSE(CWaypoints::ReadFileMapName((m_sDir + "/missing.way").c_str(), szName, sizeof(szName)));
    EXPECT_STREQ("", szName);
}

TEST_F(WaypointFileTest, LyingHeaderFromAStreamOfUnknownSizeReservesNothing)
{
    // A pipe has no size to check the header against: 2^31-1 waypoints announced, 2 delivered.
    ASSERT_EQ(0, mkfifo(m_sFile.c_str(), 0600));
    // A header and two records, 118 bytes, although the header announces 2^31-1 waypoints.
    const std::string sBytes = CBytes().Header("TvxW", "dm_test", 1, 0x7FFFFFFF, 0)
                                   .Waypoint(0, 0, 0, 0, 0, 0).Waypoint(1, 0, 0, 0, 0, 0).s;
    // The writer serves every open of the pipe (the loader may open it more than once) until the load is
    // over; a reader that closes early must not kill the test through SIGPIPE.
    std::atomic<bool> bDone(false);
    // The handler is kept and put back at the end, as it applies to the whole process.
    void (*pOldHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    // The thread uses bDone, m_sFile and sBytes by reference, so it must be joined before they go
    // out of scope.
    std::thread cWriter([&]() {
        while (!bDone)
        {
            int fd = open(m_sFile.c_str(), O_WRONLY); // waits for a reader
            if (fd < 0)
                break;
            if (!bDone && write(fd, sBytes.data(), sBytes.size()) < 0)
                bDone = bDone.load(); // the reader left early: serve the next open
            close(fd);
        }
    });
    m_cLog.Clear();
    EXPECT_FALSE(CWaypoints::Load(m_sFile.c_str(), "dm_test"));
    // Set before the pipe is opened for release, so that the writer, once woken, sees it and ends
    // its loop.
    bDone = true;
    // Release a writer that waits for one more reader.
    int fdRelease = open(m_sFile.c_str(), O_RDONLY | O_NONBLOCK);
    // Opening for reading with O_NONBLOCK does not wait for a writer, so this cannot hang when the
    // writer has already gone.
    if (fdRelease >= 0)
        close(fdRelease);
    // After the join no write can happen any more, and only then is it right to restore the
    // SIGPIPE handling.
    cWriter.join();
    std::signal(SIGPIPE, pOldHandler);
    // Where the stream ends depends on how the pipe's writes and opens meet: some read comes up short.
    EXPECT_NE(std::string::npos, Log().find("Assert failed: (iRead == sizeof(")) << Log();
    ExpectEmptyGraph();
}

TEST_F(WaypointFileTest, AreaNameOf2047CharactersIsAccepted)
{
    // The longest name allowed: together with its zero byte it is 2048 bytes.
    std::string sName(2047, 'z');
    std::string s = ValidFile().s;
    // Cuts off the old area table of 13 bytes, which is the count, the length, "roof" and its
    // zero, and puts one with the long name in its place.
    s = s.substr(0, s.size() - (4 + 4 + 4 + 1)) + CBytes().I32(1).Name(sName).s;
    ASSERT_TRUE(LoadBytes(s)) << Log();
    EXPECT_EQ(sName, CWaypoints::GetAreaName(1).c_str());
}

TEST_F(WaypointFileTest, SaveAndLoadUseTheMapFileOfThePluginFolder)
{
    // The plugin instance is shared with other tests, so its folder and map name are kept here and
    // put back at the end.
    kest::string sOldFolder = CTarvexPlugin::instance->sPluginFolder.duplicate();
    kest::string sOldMap = CTarvexPlugin::instance->sMapName.duplicate();
    CTarvexPlugin::instance->sPluginFolder = kest::string(m_sDir.c_str(), true);
    CTarvexPlugin::instance->sMapName = kest::string("dm_lockdown", true);
    CWaypoints::Add(Vector(1, 2, 3));
    // Without arguments the path is made of the plugin folder, "waypoints" and the map name with
    // ".way".
    EXPECT_TRUE(CWaypoints::Save());
    EXPECT_TRUE(kest::file::exists((m_sDir + "/waypoints/dm_lockdown.way").c_str()));
    EXPECT_TRUE(CWaypoints::Load());
    EXPECT_EQ(1, CWaypoints::Size());
    CTarvexPlugin::instance->sPluginFolder = sOldFolder;
    CTarvexPlugin::instance->sMapName = sOldMap;
}
} // namespace

namespace
{
// Damaged copies of a good file: whatever a damaged file holds, the load either gives a graph whose
// arcs, areas and grid are consistent, or an empty one with only "default"; it never reads or writes
// out of bounds (the sanitizer build runs this too).
TEST_F(WaypointFileTest, DamagedFilesLoadConsistentlyOrNotAtAll)
{
    const std::string sGood = ValidFile().s;
    // The fixed seed lets a failure be repeated; the round number in the messages tells which
    // damage it was.
    std::srand(2027);
    for (int iRound = 0; iRound < 400; ++iRound)
    {
        std::string s = sGood;
        switch (iRound % 4)
        {
        case 0: // a few bytes flipped
            // The limit is drawn again before each pass, so the number of changes varies between
            // one and four, and the first one always happens.
            for (int i = 0; i < 1 + std::rand() % 4; ++i)
                s[std::rand() % s.size()] ^= (char)(1 + std::rand() % 255);
            break;
        case 1: // cut short
            // The new size is 0 to 185 bytes, so the file is always shorter than the good one.
            s.resize(std::rand() % s.size());
            break;
        case 2: // garbage appended
            for (int i = 0; i < 1 + std::rand() % 32; ++i)
                s += (char)(std::rand() % 256);
            break;
        default: // one 32-bit field after the header replaced by an extreme value
        {
            static const int aExtremes[] = {0, -1, 1, 255, 256, 2047, 2048, 0x7FFFFFFF, (int)0x80000000};
            // Steps of four bytes from the end of the header: 26 places for the 186-byte file, the
            // last at offset 180. They do not line up with the 19-byte records, so parts of two
            // fields may be hit.
            size_t iAt = 80 + 4 * (std::rand() % ((s.size() - 80) / 4));
            int v = aExtremes[std::rand() % 9];
            std::memcpy(&s[iAt], &v, 4);
            break;
        }
        }
        bool bLoaded = LoadBytes(s);
        if (!bLoaded)
        {
            // A refused load ends the round here; the checks below are for graphs that were
            // accepted.
            ExpectEmptyGraph();
            continue;
        }
        const int n = CWaypoints::Size();
        const int iAreas = CWaypoints::GetAreas().size();
        for (int id = 0; id < n; ++id)
        {
            // Each waypoint's area must exist in the table, or a later look-up of its name would
            // read past the end.
            EXPECT_LT((int)CWaypoints::Get(id).iAreaId, iAreas) << "round " << iRound;
            for (const auto& arc : CWaypoints::GetPaths(id))
                EXPECT_TRUE(CWaypoints::IsValid(arc.target)) << "round " << iRound;
            // Filed in the grid: the nearest waypoint to its own origin is found (a NaN or infinite origin is
            // at no distance from anything).
            const Vector& v = CWaypoints::Get(id).vOrigin;
            // Damaged origin bytes can give any float. Comparisons with NaN are false, so such a
            // waypoint cannot be found by distance and is left out.
            if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
            {
                EXPECT_NE(-1, CWaypoints::GetNearestWaypoint(v, nullptr, false, 1.0f)) << "round " << iRound;
            }
        }
    }
}
} // namespace

namespace
{
// Random graphs with areas saved and loaded back, and damaged copies of their files (bytes flipped, cut
// short, garbage appended, a field replaced by an extreme value): the results, the log lines (without the
// source file and line of a failed check) and the loaded graphs. The expected digest is what the loader
// gave when it read the file field by field.
TEST_F(WaypointFileTest, RandomAndDamagedFilesLoadAsBefore)
{
    // An own generator and not std::rand, whose sequence depends on the C library, since the
    // expected digest holds for one exact sequence.
    unsigned iSeed = 4242;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    unsigned long long iDigest = 1469598103934665603ull;
    // Mixes in one byte at a time, first by xor and then by multiplication, so the order of the
    // data counts as well as its content.
    auto digest = [&iDigest](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
        {
            iDigest ^= ((const unsigned char*)p)[i];
            iDigest *= 1099511628211ull;
        }
    };
    // Takes the fields one by one and not whole structures, whose padding bytes could differ
    // between runs.
    auto digestGraph = [&digest]() {
        int n = CWaypoints::Size();
        digest(&n, 4);
        for (int id = 0; id < n; ++id)
        {
            const CWaypoint& w = CWaypoints::Get(id);
            digest(&w.vOrigin, 12);
            digest(&w.iFlags, 2);
            digest(&w.iArgument, 4);
            digest(&w.iAreaId, 1);
            for (const auto& arc : CWaypoints::GetPaths(id))
            {
                digest(&arc.target, 4);
                digest(&arc.edge.fLength, 4);
                digest(&arc.edge.iFlags, 2);
                digest(&arc.edge.iArgument, 2);
            }
        }
        for (int i = 0; i < CWaypoints::GetAreas().size(); ++i)
            digest(CWaypoints::GetAreas()[i].c_str(), (size_t)CWaypoints::GetAreas()[i].size() + 1);
    };
    int iLoaded = 0, iRefused = 0;
    for (int iGraph = 0; iGraph < 10; ++iGraph)
    {
        CWaypoints::Clear();
        // Between 1 and 300 waypoints, so the remainders taken by n below never divide by zero.
        const int n = 1 + (int)(next() % 300);
        const int iAreas = (int)(next() % 4);
        for (int a = 0; a < iAreas; ++a)
            CWaypoints::AddAreaName(kest::string(("area" + std::to_string(a)).c_str(), true));
        for (int i = 0; i < n; ++i)
            CWaypoints::Add(Vector((float)(next() % 8000) - 4000.0f, (float)(next() % 8000) - 4000.0f,
                                   (float)(next() % 1000)),
                            (TWaypointFlags)(next() % 2048), (int)next(), (TAreaId)(next() % (iAreas + 1)));
        for (int i = 0; i < n * 3; ++i)
        {
            int a = (int)(next() % n), b = (int)(next() % n);
            // The argument is drawn only when the path was created. A change in which paths
            // CreatePath accepts therefore shifts the numbers that follow and changes the digest.
            if (CWaypoints::CreatePath(a, b, 0.0f, (TPathFlags)(next() % 1024)))
                CWaypoints::GetPath(a, b)->iArgument = (unsigned short)next();
        }
        ASSERT_TRUE(CWaypoints::Save(m_sFile.c_str(), "dm_test"));
        const std::string sGood = ReadFileBytes(m_sFile);
        // The saved bytes go into the digest as well, so a change in what Save writes is noticed
        // too.
        digest(sGood.data(), sGood.size());
        for (int iRound = 0; iRound < 60; ++iRound)
        {
            std::string s = sGood;
            switch (iRound % 5)
            {
            case 0: // intact
                break;
            case 1:
                for (int i = 0; i < 1 + (int)(next() % 4); ++i)
                    s[next() % s.size()] ^= (char)(1 + next() % 255);
                break;
            case 2:
                s.resize(next() % s.size());
                break;
            case 3:
                for (int i = 0; i < 1 + (int)(next() % 32); ++i)
                    s += (char)(next() % 256);
                break;
            default:
            {
                static const int aExtremes[] = {0, -1, 1, 255, 256, 2047, 2048, 0x7FFFFFFF, (int)0x80000000};
                // Starts at 68, right after magic and map name, so version, waypoint count and
                // flags can be hit too, unlike in the test above.
                size_t iAt = 68 + 4 * (next() % ((s.size() - 68) / 4));
                int v = aExtremes[next() % 9];
                std::memcpy(&s[iAt], &v, 4);
                break;
            }
            }
            bool bLoaded = LoadBytes(s);
            (bLoaded ? iLoaded : iRefused)++;
            // The result is part of the digest, so a file that is refused instead of accepted
            // shows even if nothing else differs.
            digest(&bLoaded, 1);
            for (const CLoggedLine& l : m_cLog.Lines())
            {
                // Without the source file and line of a failed check, which depend on the checkout.
                std::string sText = l.sText;
                size_t iFile = sText.find(", file ");
                if (iFile != std::string::npos)
                    sText.resize(iFile);
                digest(&l.iLevel, sizeof(l.iLevel));
                digest(sText.data(), sText.size());
            }
            // Taken after refused loads as well, where it records the empty graph.
            digestGraph();
        }
    }
    // The intact rounds alone are 12 of 60 for each of the ten graphs, 120 in all. The two limits
    // make sure that the digest covers both outcomes in number.
    EXPECT_GT(iLoaded, 100);
    EXPECT_GT(iRefused, 200);
    // Depends on each drawn number, each message and each loaded field. A change to the order of
    // the next() calls above changes it without any change in the loader.
    EXPECT_EQ(281066596003019360ull, iDigest) << iDigest;
}
} // namespace
