/*
 * Checks how a message travels from TVX_LOG or TVX_ASSERT_EXIT past two thresholds, one for the
 * console writer and one for the log file. The fixture opens a log file in a temporary folder and
 * holds a capture of what the writer is handed, so a test can compare both ends. The thresholds
 * are global state that TearDown does not restore, so a test sets the ones it depends on before it
 * logs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kest/log.h"

#include "logging.h"
#include "test_support.h"
#include "types.h"

namespace
{
// Counts how often the arguments of a message are evaluated.
int iEvaluated = 0;
int Evaluate()
{
    ++iEvaluated;
    return 7;
}

bool CheckPositive(int iValue)
{
    // The second argument is a statement, run when the condition fails: 0 or less logs the
    // assertion and returns false from this function.
    TVX_ASSERT_EXIT(iValue > 0, return false);
    return true;
}

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sFolder = m_cFolder.Path();
        m_sLog = m_sFolder + "/tarvex.log";
        kest::log::close_file();
        kest::log::set_prefix("[Tarvex] ");
        ASSERT_TRUE(kest::log::open_file(m_sLog.c_str()));
        iEvaluated = 0;
    }
    void TearDown() override
    {
        kest::log::close_file();
    }
    std::string FileText() const
    {
        std::ifstream f(m_sLog, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    const std::vector<CLoggedLine>& Lines() const { return m_cLog.Lines(); }

    CTempFolder m_cFolder{"tarvex_logging"};
    CLogCapture m_cLog;
    std::string m_sFolder, m_sLog;
    // Never dereferenced by the logging: only handed to the console writer.
    const CClient* m_pClient = reinterpret_cast<const CClient*>(&m_cLog);
};

TEST_F(LoggingTest, FileOnlyPassStillReachesTheNamedClient)
{
    CLogger::iConsoleLevel = ELogLevelWarning;
    kest::log::iFileLevel = ELogLevelTrace;
    TVX_LOG(ELogLevelDebug, m_pClient, "Bot %d -> %s", 3, "roaming");
    EXPECT_EQ(FileText(), "[Tarvex] Bot 3 -> roaming\n");
    // The writer gets it with its level; showing it only to the client is the writer's job.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].iLevel, ELogLevelDebug);
    EXPECT_EQ(Lines()[0].pClient, m_pClient);
    EXPECT_EQ(Lines()[0].sLine, "[Tarvex] Bot 3 -> roaming\n");
}

TEST_F(LoggingTest, BelowBothThresholdsNothingIsFormatted)
{
    CLogger::iConsoleLevel = ELogLevelError;
    kest::log::iFileLevel = ELogLevelError;
    // A marker in the shared format buffer: if it survives, the macro stopped before formatting.
    // Evaluate() shows in the same way that the arguments were never computed.
    std::strcpy(szLogBuffer, "untouched");
    TVX_LOG(ELogLevelWarning, m_pClient, "Command failed %d.", Evaluate());
    EXPECT_EQ(iEvaluated, 0);
    EXPECT_STREQ(szLogBuffer, "untouched");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(FileText(), "");
}

TEST_F(LoggingTest, ThresholdsPerLevel)
{
    // (console level, file level, message level, in the file, handed to the writer)
    struct
    {
        TLogLevel iConsole, iFile, iMessage;
        bool bFile, bWriter;
    } aCases[] = {
        {ELogLevelNone, ELogLevelNone, ELogLevelTrace, true, true},
        {ELogLevelError, ELogLevelError, ELogLevelWarning, false, false},
        {ELogLevelError, ELogLevelError, ELogLevelError, true, true},
        {ELogLevelInfo, ELogLevelWarning, ELogLevelInfo, false, true},
        {ELogLevelInfo, ELogLevelWarning, ELogLevelDebug, false, false},
        {ELogLevelError, ELogLevelDebug, ELogLevelInfo, true, true},
    };
    // The file gets a line at or above its own level, the writer gets it when either level lets it
    // through. With console Error and file Debug, an Info line therefore reaches both.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.iConsole << " " << c.iFile << " " << c.iMessage);
        // The exact comparison of the file's text needs each case to begin with an empty file,
        // which reopening provides.
        kest::log::close_file();
        ASSERT_TRUE(kest::log::open_file(m_sLog.c_str()));
        m_cLog.Clear();
        CLogger::iConsoleLevel = c.iConsole;
        kest::log::iFileLevel = c.iFile;
        TVX_LOG(c.iMessage, nullptr, "line");
        EXPECT_EQ(FileText(), c.bFile ? "[Tarvex] line\n" : "");
        EXPECT_EQ(Lines().size(), c.bWriter ? 1u : 0u);
    }
}

TEST_F(LoggingTest, LongMessageIsCutToTheLineBuffer)
{
    CLogger::iConsoleLevel = ELogLevelTrace;
    // The cut line keeps both ends: 9 characters of prefix, 2037 of the 3000 x's and the newline
    // make 2047, so index 2045 is the last x.
    std::string sLong(3000, 'x');
    TVX_LOG(ELogLevelInfo, nullptr, "%s", sLong.c_str());
    ASSERT_EQ(Lines().size(), 1u);
    const std::string& s = Lines()[0].sLine;
    EXPECT_EQ(s.size(), 2047u);
    EXPECT_EQ(s.substr(0, 9), "[Tarvex] ");
    EXPECT_EQ(s.back(), '\n');
    EXPECT_EQ(s[2045], 'x');
}

TEST_F(LoggingTest, AssertionLogsAtErrorAndGoesOn)
{
    CLogger::iConsoleLevel = ELogLevelError;
    kest::log::iFileLevel = ELogLevelError;
    EXPECT_FALSE(CheckPositive(-1));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].iLevel, ELogLevelError);
    // rfind with position 0 is a starts-with test; the file name and what follows it stay unpinned
    // because they vary with the build.
    EXPECT_EQ(Lines()[0].sLine.rfind("[Tarvex] Assert failed: (iValue > 0); in CheckPositive(), file ", 0), 0u);
    // The text ends in its own newline, so the line shows an empty line after it.
    EXPECT_EQ(Lines()[0].sLine.substr(Lines()[0].sLine.size() - 2), "\n\n");
    EXPECT_EQ(FileText(), Lines()[0].sLine);
}
} // namespace
