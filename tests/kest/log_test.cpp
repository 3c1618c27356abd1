/*
 * Checks the kest::log functions: how a line is built from prefix, message and newline, how it is
 * cut to fit the buffer, and which levels reach the file. The prefix, file level and open file are
 * shared by the whole process, so the fixture sets them before each test and resets them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kest/log.h"
#include "kest/test_util.h"

namespace
{
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kest::log::set_prefix("[Tarvex] ");
        kest::log::iFileLevel = 4;
    }
    void TearDown() override
    {
        // Runs even when a failed ASSERT leaves a test early, so an open file cannot leak into the
        // next test.
        kest::log::close_file();
        kest::log::set_prefix("");
        kest::log::iFileLevel = 4;
    }
    char m_szLine[2048];
};

TEST_F(LogTest, FormatsPrefixMessageAndNewline)
{
    // The prefix has 9 characters and the message 18, so the newline makes 28; the terminating
    // zero is not counted.
    EXPECT_EQ(kest::log::format(m_szLine, sizeof(m_szLine), "Waypoint %d added.", 12), 28);
    EXPECT_STREQ(m_szLine, "[Tarvex] Waypoint 12 added.\n");
}

TEST_F(LogTest, LongMessageIsCut)
{
    std::string sLong(3000, 'x');
    std::memset(m_szLine, 'Z', sizeof(m_szLine));
    // The message is shortened, not the newline: 9 prefix characters, 2037 of the 3000 and the
    // newline fill 2047 bytes, leaving one for the zero.
    int iLength = kest::log::format(m_szLine, sizeof(m_szLine), "%s", sLong.c_str());
    EXPECT_EQ(iLength, 2047);
    EXPECT_EQ(std::strlen(m_szLine), 2047u);
    EXPECT_EQ(std::string(m_szLine, 9), "[Tarvex] ");
    EXPECT_EQ(m_szLine[2046], '\n');
    EXPECT_EQ(m_szLine[2045], 'x');

    // Exactly fitting: prefix + 2037 characters + newline = 2047.
    EXPECT_EQ(kest::log::format(m_szLine, sizeof(m_szLine), "%s", std::string(2037, 'y').c_str()), 2047);
    EXPECT_EQ(m_szLine[2045], 'y');
}

TEST_F(LogTest, PrefixAloneTooLong)
{
    std::string sPrefix(5000, 'p');
    kest::log::set_prefix(sPrefix.c_str());
    char szSmall[64];
    std::memset(szSmall, 'Z', sizeof(szSmall));
    // The limit passed is 32 although the array has 64 bytes, so the untouched 'Z' at index 32
    // shows that the limit is obeyed.
    EXPECT_EQ(kest::log::format(szSmall, 32, "message"), 31);
    EXPECT_EQ(szSmall[30], '\n');
    EXPECT_EQ(szSmall[31], 0);
    EXPECT_EQ(szSmall[29], 'p');
    EXPECT_EQ(szSmall[32], 'Z');

    // The prefix keeps at most 4095 characters.
    char szBig[8192];
    EXPECT_EQ(kest::log::format(szBig, sizeof(szBig), "m"), 4097);
    EXPECT_EQ(std::string(szBig + 4094, 3), "pm\n");
}

TEST_F(LogTest, WritesOnlyAtOrAboveTheFileLevelAndFlushes)
{
    kest::log::write(5, "no file\n"); // nothing to do, nothing breaks
    CTempFolder folder;
    std::string sPath = folder.file("tarvex.log");
    ASSERT_TRUE(kest::log::open_file(sPath.c_str()));
    EXPECT_TRUE(kest::log::is_file_open());
    // Level 3 lets 3 and 5 through and drops 2.
    kest::log::iFileLevel = 3;
    kest::log::write(2, "debug\n");
    kest::log::write(3, "info\n");
    kest::log::write(5, "error\n");
    EXPECT_EQ(CTempFolder::read(sPath), "info\nerror\n"); // already on disk before closing
    kest::log::iFileLevel = 0;
    kest::log::write(1, "trace\n");
    kest::log::close_file();
    EXPECT_FALSE(kest::log::is_file_open());
    EXPECT_EQ(CTempFolder::read(sPath), "info\nerror\ntrace\n");
    kest::log::write(5, "after close\n");
    EXPECT_EQ(CTempFolder::read(sPath), "info\nerror\ntrace\n");

    EXPECT_FALSE(kest::log::open_file(folder.file("missing/x.log").c_str()));
    EXPECT_FALSE(kest::log::open_file(""));
}
} // namespace
