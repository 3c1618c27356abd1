/*
 * Checks how the static CConfiguration reads an ini file into CMod, CBotQuota and the log levels,
 * and how it writes access rights and the bot quota back. The usual path is to write a text to
 * config.ini, load it, and compare the returned mod id, the static values and the captured log
 * lines; tests of saving also compare the file's bytes. Since the tested state is static, it is
 * cleared before and after each test. To reload a saved file, a test must call
 * CConfiguration::Load itself, because the fixture's Load overwrites the file first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kest/log.h"

#include "bot_quota.h"
#include "config.h"
#include "mod.h"
#include "test_support.h"

namespace
{
// Copies by pointer and length rather than by terminator, so a null byte inside the string would
// show up in a comparison instead of cutting it short.
std::string Text(const kest::string& s) { return std::string(s.c_str(), s.size()); }

std::vector<std::string> Texts(const kest::vector<kest::string>& a)
{
    std::vector<std::string> aOut;
    for (const kest::string& s : a)
        aOut.push_back(Text(s));
    return aOut;
}

// GoogleTest builds a new fixture object for each test, so the folder and the log capture start
// fresh. The configuration, mod and log settings are static and outlive the object, which is why
// SetUp and TearDown have to reset them by hand.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // write to a path that was not created.
        ASSERT_TRUE(m_cFolder.Created());
        m_sFolder = m_cFolder.Path();
        m_sFile = m_sFolder + "/config.ini";
        // A loaded file can change both levels, so each test sets them anew. Trace on the console
        // lets the debug messages reach the capture, and Warning for the file is a known start
        // value that WrongValuesAreReportedAndIgnored compares against later.
        CLogger::iConsoleLevel = ELogLevelTrace;
        kest::log::iFileLevel = ELogLevelWarning;
        kest::log::set_prefix("[Tarvex] ");
        CConfiguration::Clear();
        CConfiguration::SetFileName(m_sFile.c_str());
    }

    void TearDown() override
    {
        CConfiguration::Clear();
        // A test may leave the log open on a file inside the temporary folder. It is closed here,
        // while the fixture's members still exist, so that the next test doesn't start with an
        // open log.
        kest::log::close_file();
    }

    void Write(const std::string& sText)
    {
        // Binary mode keeps line ends as given on every platform, which both the tests with "\r\n"
        // and the exact comparisons of saved files need. The stream closes at the end of the
        // function, so the text is on disk before a load reads it.
        std::ofstream f(m_sFile, std::ios::binary);
        f << sText;
    }

    // Gives the file's bytes unchanged. A file that is missing or empty gives an empty string
    // rather than a failure, so a comparison with the expected text is what reveals it.
    std::string Read() const
    {
        std::ifstream f(m_sFile, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Replaces the file on disk, drops earlier log lines and then loads, so that Logged and
    // CountAt see only the messages of this load. The default game and mod folders are both
    // "hl2mp", which is what the mod sections in these tests are matched against.
    TModId Load(const std::string& sText, const char* szGame = "hl2mp", const char* szMod = "hl2mp")
    {
        Write(sText);
        m_cLog.Clear();
        return CConfiguration::Load(szGame, szMod);
    }

    bool Logged(TLogLevel iLevel, const std::string& sMessage) const { return m_cLog.Logged(iLevel, sMessage); }
    int CountAt(TLogLevel iLevel) const { return m_cLog.Count(iLevel); }
    std::string Dump() const { return m_cLog.Dump(); }
    const std::vector<CLoggedLine>& Lines() const { return m_cLog.Lines(); }

    CTempFolder m_cFolder{"tarvex_config"};
    CLogCapture m_cLog;
    std::string m_sFolder;
    std::string m_sFile;
};

// Two mod sections make the selection visible: Other.mod matches neither "hl2mp" as game nor as
// mod, so the second one has to be found. In the file the second name reads "Be\,ta", where the
// backslash keeps the comma from splitting the list.
const char* const szFullConfig = "; Tarvex configuration\n"
                                 "[General]\n"
                                 "console_log_level = debug\n"
                                 "file_log_level = error\n"
                                 "name_with_intelligence = off\n"
                                 "names = Alpha, Be\\,ta ,Gamma\n"
                                 "\n"
                                 "[Other.mod]\n"
                                 "games = srcds\n"
                                 "mods = other\n"
                                 "bot = css\n"
                                 "\n"
                                 "[HalfLife2Deathmatch.mod]\n"
                                 "games = HL2MP, srcds\n"
                                 "mods = hl2mp\n"
                                 "bot = hl2dm\n"
                                 "teams = unassigned, spectators, Combine, Rebels\n"
                                 "models spectators = ignored\n"
                                 "models Rebels = models/humans/group03/male_01.mdl, models/humans/group03/female_01.mdl\n"
                                 "\n"
                                 "[User access]\n"
                                 "STEAM_0:1:1 = waypoint bot\n";

TEST_F(ConfigurationTest, LoadsGeneralModTeamsAndModels)
{
    EXPECT_EQ(EModId_HL2DM, Load(szFullConfig));
    EXPECT_EQ(0, CountAt(ELogLevelError)) << Dump();
    EXPECT_EQ(ELogLevelDebug, CLogger::iConsoleLevel);
    EXPECT_EQ(ELogLevelError, kest::log::iFileLevel);
    EXPECT_FALSE(CMod::bIntelligenceInBotName);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Be,ta", "Gamma"}), Texts(CMod::aBotNames));
    // The mod name is the section name without its ending: "HalfLife2Deathmatch.mod" gives
    // "HalfLife2Deathmatch". The mod id, in contrast, comes from the "bot" key, here hl2dm.
    EXPECT_EQ("HalfLife2Deathmatch", Text(CMod::sModName));
    EXPECT_TRUE(CMod::sModName.owns());
    EXPECT_EQ((std::vector<std::string>{"unassigned", "spectators", "Combine", "Rebels"}), Texts(CMod::aTeamNames));
    EXPECT_EQ(0, CMod::iUnassignedTeam);
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    // The model lists run parallel to the team names, so index 3 holds the models of Rebels. A
    // team without a "models" key, such as Combine at index 2, still has an entry, an empty one.
    // The size is asserted because the next lines index into the list.
    ASSERT_EQ(4, CMod::aModelNames.size());
    EXPECT_TRUE(CMod::aModelNames[1].empty()); // spectators get no models
    EXPECT_TRUE(CMod::aModelNames[2].empty());
    EXPECT_EQ((std::vector<std::string>{"models/humans/group03/male_01.mdl", "models/humans/group03/female_01.mdl"}),
              Texts(CMod::aModelNames[3]));
    EXPECT_FALSE(CConfiguration::bModified);

    // The messages in their order and at their levels.
    std::vector<std::pair<TLogLevel, std::string>> aExpected = {
        {ELogLevelInfo, "Console log level: debug."},
        {ELogLevelInfo, "File log level: error."},
        {ELogLevelDebug, "Intelligence in bot name: off."},
        {ELogLevelDebug, "Bot names:"},
        {ELogLevelDebug, "  Alpha"},
        {ELogLevelDebug, "  Be,ta"},
        {ELogLevelDebug, "  Gamma"},
        {ELogLevelDebug, "Current mod: 'HalfLife2Deathmatch'."},
        {ELogLevelDebug, "Team names:"},
        {ELogLevelDebug, "  unassigned"},
        {ELogLevelDebug, "  spectators"},
        {ELogLevelDebug, "  Combine"},
        {ELogLevelDebug, "  Rebels"},
        {ELogLevelDebug, "Model names for team Rebels:"},
        {ELogLevelDebug, "  models/humans/group03/male_01.mdl"},
        {ELogLevelDebug, "  models/humans/group03/female_01.mdl"},
        // Item, object-model and weapon sections are read last; this file has none.
        {ELogLevelWarning, "  No entities of type 'health' available."},
        {ELogLevelWarning, "  No entities of type 'armor' available."},
        {ELogLevelWarning, "  No entities of type 'button' available."},
        {ELogLevelWarning, "  No entities of type 'door' available."},
        {ELogLevelWarning, "  No entities of type 'object' available."},
        {ELogLevelWarning, "  No models of type 'object' available."},
        {ELogLevelWarning, "  No weapons available."},
    };
    // The sizes must agree before the loop, which indexes both lists with the same i; a missing
    // line would otherwise read past the end of the captured ones.
    ASSERT_EQ(aExpected.size(), Lines().size()) << Dump();
    for (size_t i = 0; i < aExpected.size(); ++i)
    {
        // Captured lines are compared whole here, with prefix and line end, while Logged is given
        // the bare message. The file level of error set by this configuration doesn't thin the
        // list: info and debug lines are still captured.
        EXPECT_EQ(aExpected[i].first, Lines()[i].iLevel) << i;
        EXPECT_EQ("[Tarvex] " + aExpected[i].second + "\n", Lines()[i].sLine);
    }
    // Each word of the access value stands for one flag and the flags are combined, so "waypoint
    // bot" gives two of them.
    EXPECT_EQ(FCommandAccessWaypoint | FCommandAccessBot, CConfiguration::GetClientAccess("STEAM_0:1:1"));
}

TEST_F(ConfigurationTest, UnreadableFileGivesInvalidMod)
{
    // SetUp sets the file name but writes no file, so this first load meets a path where nothing
    // exists.
    m_cLog.Clear();
    EXPECT_EQ(EModId_Invalid, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_TRUE(Logged(ELogLevelError, "Error reading configuration file " + m_sFile + ".")) << Dump();

    // Larger than the reader takes.
    Write(std::string(1048577, ';'));
    // 1048577 is 1024 * 1024 + 1, one byte over 1 MiB. The text is a single comment line, so its
    // size and not its syntax makes the load fail. The log is cleared because the expected message
    // is the same as the one above and the old line would satisfy the check.
    m_cLog.Clear();
    EXPECT_EQ(EModId_Invalid, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_TRUE(Logged(ELogLevelError, "Error reading configuration file " + m_sFile + ".")) << Dump();
}

// Every key with a value of the wrong kind: the error names file and section, the default stays and the
// rest of the file is still read (the bot names after the bad key, the mod selection after General).
TEST_F(ConfigurationTest, WrongValuesAreReportedAndIgnored)
{
    const std::string sMod = "[HalfLife2Deathmatch.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n";
    // The folders in this path don't exist, so opening the log there has to fail without any
    // change of file permissions.
    const std::string sNoLogFile = m_sFolder + "/missing/folder/tarvex.log";
    // Each row holds one bad line for [General] and the end of the error it causes. The rows fix
    // how strict the reader is: level names and boolean words are lower case, a level can't be
    // given as a digit, and a quota of 4.5 is refused rather than cut to 4.
    struct
    {
        std::string sGeneral;
        std::string sMessage;
    } aCases[] = {
        {"console_log_level = Warning\n", "section [General]: invalid log level Warning."},
        {"console_log_level = 4\n", "section [General]: invalid log level 4."},
        {"file_log_level = loud\n", "section [General]: invalid log level loud."},
        {"file_log = " + sNoLogFile + "\n", "section [General]: can't open log file " + sNoLogFile + "."},
        {"name_with_intelligence = 1\n", "section [General]: invalid parameter 1 for name_with_intelligence."},
        {"name_with_intelligence = On\n", "section [General]: invalid parameter On for name_with_intelligence."},
        {"bot_quota = -1\n", "section [General]: invalid parameter -1 for bot_quota."},
        {"bot_quota = 4.5\n", "section [General]: invalid parameter 4.5 for bot_quota."},
        {"bot_quota = 256\n", "section [General]: invalid parameter 256 for bot_quota."},
        {"bot_quota = six\n", "section [General]: invalid parameter six for bot_quota."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sGeneral);
        // The levels are set again for each row, so that a change let through by one row is
        // reported there and doesn't spread to the rows after it.
        CLogger::iConsoleLevel = ELogLevelTrace;
        kest::log::iFileLevel = ELogLevelWarning;
        EXPECT_EQ(EModId_HL2DM, Load("[General]\n" + c.sGeneral + "names = Bob\n" + sMod));
        EXPECT_TRUE(Logged(ELogLevelError, "File \"" + m_sFile + "\", " + c.sMessage)) << Dump();
        // Exactly one error shows that the bad value has no follow-up messages and that the names,
        // mod and bot keys after it were read without complaint.
        EXPECT_EQ(1, CountAt(ELogLevelError)) << Dump();
        EXPECT_EQ(ELogLevelTrace, CLogger::iConsoleLevel);
        EXPECT_EQ(ELogLevelWarning, kest::log::iFileLevel);
        // These are the values that hold without a valid key: intelligence in the name is on, the
        // quota is 0 and no log file is open.
        EXPECT_TRUE(CMod::bIntelligenceInBotName);
        EXPECT_EQ(0, CBotQuota::iQuota);
        EXPECT_FALSE(kest::log::is_file_open());
        EXPECT_EQ((std::vector<std::string>{"Bob"}), Texts(CMod::aBotNames));
        EXPECT_EQ("HalfLife2Deathmatch", Text(CMod::sModName));
        EXPECT_TRUE(Logged(ELogLevelDebug, "Current mod: 'HalfLife2Deathmatch'."));
    }
}

TEST_F(ConfigurationTest, MissingNamesAndMissingGeneral)
{
    EXPECT_EQ(EModId_HL2DM, Load("[General]\nconsole_log_level = trace\n"
                                 "[HalfLife2Deathmatch.mod]\ngames = hl2mp\nmods = hl2mp\n"));
    EXPECT_TRUE(Logged(ELogLevelError, "File \"" + m_sFile + "\", section [General]: missing bot_names.")) << Dump();
    EXPECT_TRUE(Logged(ELogLevelDebug, "Bot names:"));
    EXPECT_TRUE(CMod::aBotNames.empty());

    // Without General the mod is still selected and the bot names are empty.
    CMod::aBotNames.push_back(kest::string("Stale", true));
    // The stale name was put in by hand, so that the empty list checked below proves that Load
    // resets the names even when there is no [General] section to read them from.
    EXPECT_EQ(EModId_CSS, Load("[CounterStrike.mod]\ngames = srcds\nmods = cstrike\nbot = css\n", "srcds", "cstrike"));
    EXPECT_TRUE(Logged(ELogLevelError, "File " + m_sFile + ", missing [General] section.")) << Dump();
    EXPECT_TRUE(Logged(ELogLevelDebug, "Current mod: 'CounterStrike'."));
    EXPECT_TRUE(CMod::aBotNames.empty());
    EXPECT_TRUE(CMod::aTeamNames.empty());
    EXPECT_EQ("CounterStrike", Text(CMod::sModName));
}

TEST_F(ConfigurationTest, ModSectionErrors)
{
    // Each row lists every error it expects, because the count is compared as well. A section
    // without "games" or "mods" is skipped and the search goes on, so in the first row B is chosen
    // after A. A missing or unknown "bot" doesn't reject the section: its name is kept and only
    // the bot falls back to hl2dm.
    struct
    {
        std::string sSections;
        TModId iExpected;
        std::vector<std::string> aMessages;
        const char* szModName;
    } aCases[] = {
        {"[A.mod]\ngames = hl2mp\n[B.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n", EModId_HL2DM,
         {"File \"" + m_sFile + "\", section [A.mod], invalid mod section (missing games/mods keys)."}, "B"},
        {"[A.mod]\nmods = hl2mp\n", EModId_HL2DM,
         {"File \"" + m_sFile + "\", section [A.mod], invalid mod section (missing games/mods keys).",
          "File " + m_sFile + ": there is no mod that matches current game & mod folders.",
          "Using default mod 'HalfLife2Deathmatch'."},
         "HalfLife2Deathmatch"},
        {"[A.mod]\ngames = hl2mp\nmods = hl2mp\n", EModId_HL2DM,
         {"Not 'bot' key in section [A.mod]. Using default bot: hl2dm."}, "A"},
        {"[A.mod]\ngames = hl2mp\nmods = hl2mp\nbot = HL2DM\n", EModId_HL2DM,
         {"File \"" + m_sFile + "\", section [A.mod], invalid bot -> HL2DM.", "Using default bot: hl2dm."}, "A"},
        {"[A.mod]\ngames = hl2mp\nmods = hl2mp\nbot = daxil\n", EModId_Daxil, {}, "A"},
        // Names end in ".mod" case-sensitively.
        {"[A.MOD]\ngames = hl2mp\nmods = hl2mp\nbot = css\n", EModId_HL2DM,
         {"File " + m_sFile + ": there is no mod that matches current game & mod folders.",
          "Using default mod 'HalfLife2Deathmatch'."},
         "HalfLife2Deathmatch"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sSections);
        EXPECT_EQ(c.iExpected, Load("[General]\nnames = a\n" + c.sSections));
        for (const std::string& sMessage : c.aMessages)
            EXPECT_TRUE(Logged(ELogLevelError, sMessage)) << sMessage << "\n" << Dump();
        // The messages are looked up one by one above; the equal count makes sure that nothing
        // else was logged as an error. For the daxil row, with an empty list, this means no error
        // at all.
        EXPECT_EQ((int)c.aMessages.size(), CountAt(ELogLevelError)) << Dump();
        EXPECT_EQ(c.szModName, Text(CMod::sModName));
    }
    // The default mod has no section here: no teams.
    EXPECT_TRUE(Logged(ELogLevelWarning, "  No teams & models information.")) << Dump();
    // This check and the one above look at what the last row of the table left behind. That row
    // has to be one that falls back to the default mod, so a new row belongs above it.
    EXPECT_TRUE(CMod::aTeamNames.empty());
}

TEST_F(ConfigurationTest, EscapedListItems)
{
    struct
    {
        const char* szNames;
        std::vector<std::string> aExpected;
    } aCases[] = {
        {"a\\,b", {"a,b"}},
        {" a , b ,, c", {"a", "b", "", "c"}},
        {"a\\\\, b", {"a\\", "b"}},
        {"tab\\tin, end\\", {"tab\tin", "end\\"}},
        // Items are trimmed after the escapes are resolved: escaped blanks at an end go too.
        {"a\\ , b\\t,\\tc", {"a", "b", "c"}},
        {" \\,x ", {",x"}},
        {"", {""}},
    };
    for (const auto& c : aCases)
    {
        // There is no mod section in this text, so the load falls back to the default mod. The
        // returned id is of no interest here; only the names are.
        Load(std::string("[General]\nnames = ") + c.szNames + "\n");
        EXPECT_EQ(c.aExpected, Texts(CMod::aBotNames)) << c.szNames;
    }
}

TEST_F(ConfigurationTest, GamesAreLowerCasedModsAreNot)
{
    // Upper fails because "HL2MP" under "mods" is compared as written, though its "games" value
    // would match once lower-cased. Games matches through the second item of its list. Later would
    // match too, which shows that the first matching section in file order is taken.
    const char* szConfig = "[General]\nnames = a\n"
                           "[Upper.mod]\ngames = HL2MP\nmods = HL2MP\nbot = css\n"
                           "[Games.mod]\ngames = Srcds, HL2MP\nmods = hl2mp\nbot = daxil\n"
                           "[Later.mod]\ngames = hl2mp\nmods = hl2mp\nbot = css\n";
    EXPECT_EQ(EModId_Daxil, Load(szConfig));
    EXPECT_EQ("Games", Text(CMod::sModName));
}

TEST_F(ConfigurationTest, CapitalisedTeamsGetNoSpecialIndexesAndAllModels)
{
    EXPECT_EQ(EModId_HL2DM, Load("[General]\nnames = a\n"
                                 "[M.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n"
                                 "teams = Combine, Spectators, Unassigned\n"
                                 "models Spectators = s.mdl\nmodels Unassigned = u1.mdl, u\\,2.mdl\n"));
    // The special teams are recognised by their exact lower-case names. "Unassigned" stands at
    // index 2, yet the index stays 0, and the 1 for spectators is likewise the value kept when no
    // such name is found. "Spectators" therefore also gets its models, although it happens to
    // stand at index 1.
    EXPECT_EQ(0, CMod::iUnassignedTeam);
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    ASSERT_EQ(3, CMod::aModelNames.size());
    EXPECT_TRUE(CMod::aModelNames[0].empty());
    EXPECT_EQ((std::vector<std::string>{"s.mdl"}), Texts(CMod::aModelNames[1]));
    EXPECT_EQ((std::vector<std::string>{"u1.mdl", "u,2.mdl"}), Texts(CMod::aModelNames[2]));

    EXPECT_EQ(EModId_HL2DM, Load("[General]\nnames = a\n"
                                 "[M.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n"
                                 "teams = Combine, spectators, Rebels, unassigned\n"));
    // With lower-case names the indexes follow the position in the list: spectators is second,
    // giving 1, and unassigned is fourth, giving 3.
    EXPECT_EQ(3, CMod::iUnassignedTeam);
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    // Without any "models" key the outer list is empty rather than holding an empty entry per
    // team, so code that indexes it by team has to check its size first.
    EXPECT_TRUE(CMod::aModelNames.empty());
}

TEST_F(ConfigurationTest, IntelligenceInNameReadsEveryBooleanText)
{
    const std::string sMod = "[M.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n";
    for (const char* szValue : {"on", "yes", "true"})
    {
        CMod::bIntelligenceInBotName = false;
        Load(std::string("[General]\nnames = a\nname_with_intelligence = ") + szValue + "\n" + sMod);
        EXPECT_TRUE(CMod::bIntelligenceInBotName) << szValue;
        // True is also the value without a valid key, so the flag alone wouldn't prove that the
        // word was read. The message repeats the word as written, for example "yes", and so does.
        EXPECT_TRUE(Logged(ELogLevelDebug, std::string("Intelligence in bot name: ") + szValue + "."));
    }
    for (const char* szValue : {"off", "no", "false"})
    {
        Load(std::string("[General]\nnames = a\nname_with_intelligence = ") + szValue + "\n" + sMod);
        EXPECT_FALSE(CMod::bIntelligenceInBotName) << szValue;
    }
}

TEST_F(ConfigurationTest, LogFileIsOpenedAndTruncated)
{
    std::string sLog = m_sFolder + "/tarvex.log";
    {
        std::ofstream f(sLog);
        f << "old contents\n";
    }
    // SetUp leaves the file level at Warning, which would keep the info message "Log to file" out
    // of the file. Trace lets it through, and it becomes the first line checked below.
    kest::log::iFileLevel = ELogLevelTrace;
    Load("[General]\nfile_log = " + sLog + "\nnames = a\n[M.mod]\ngames = hl2mp\nmods = hl2mp\nbot = hl2dm\n");
    EXPECT_TRUE(Logged(ELogLevelInfo, "Log to file: " + sLog + ".")) << Dump();
    EXPECT_TRUE(kest::log::is_file_open());
    // The log is closed before it is read back, so that everything written to it has reached the
    // disk. Finding the new message on the first line shows that the old contents are gone.
    kest::log::close_file();
    std::ifstream f(sLog);
    std::string sFirst;
    std::getline(f, sFirst);
    EXPECT_EQ("[Tarvex] Log to file: " + sLog + ".", sFirst);
}

TEST_F(ConfigurationTest, LogFileThatIsTheConfigurationItselfIsRefused)
{
    // A slip of the admin's hand must not wipe the configuration out: opening the log truncates it.
    const std::string sConfig = "[General]\nfile_log = " + m_sFile + "\nnames = a\n[User access]\nSTEAM_0:1:1 = bot\n";
    Load(sConfig);
    EXPECT_TRUE(Logged(ELogLevelError, "File \"" + m_sFile + "\", section [General]: can't open log file " + m_sFile +
                                           "."))
        << Dump();
    EXPECT_FALSE(kest::log::is_file_open());
    // The refusal has to come before the file is opened for writing, as the unchanged bytes show.
    // The load then goes on past the refused key, so the access section further down still counts.
    EXPECT_EQ(sConfig, Read());
    EXPECT_EQ(FCommandAccessBot, CConfiguration::GetClientAccess("STEAM_0:1:1"));
}

TEST_F(ConfigurationTest, ClientAccessLookups)
{
    // The rows cover the edge cases of an access value. One unknown word voids the whole value, so
    // "bot admin" gives 0 and not the bot flag. Two blanks in a row make "bot  config" invalid as
    // well, while an empty value simply means no rights and is no error. Ids are compared with
    // case, so "steam_0:0:1" isn't found.
    Load("[User access]\n"
         "STEAM_0:0:1 = waypoint config\n"
         "STEAM_0:0:2 = none\n"
         "STEAM_0:0:3 =\n"
         "STEAM_0:0:4 = bot admin\n"
         "STEAM_0:0:5 = bot  config\n"
         "STEAM_0:0:1 = bot\n");
    m_cLog.Clear();
    struct
    {
        const char* szId;
        int iExpected;
        const char* szInvalid;
    } aCases[] = {
        {"STEAM_0:0:1", FCommandAccessWaypoint | FCommandAccessConfig, nullptr}, // the first key counts
        {"STEAM_0:0:2", 0, "none"},
        {"STEAM_0:0:3", 0, nullptr},
        {"STEAM_0:0:4", 0, "bot admin"},
        {"STEAM_0:0:5", 0, "bot  config"},
        {"steam_0:0:1", 0, nullptr},
        {"STEAM_0:0:9", 0, nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szId);
        m_cLog.Clear();
        EXPECT_EQ(c.iExpected, CConfiguration::GetClientAccess(c.szId));
        // A null szInvalid means that the lookup must log nothing at all. An id that isn't listed
        // is thus an ordinary case and not an error.
        if (c.szInvalid)
            EXPECT_TRUE(Logged(ELogLevelError, "File \"" + m_sFile + "\", section [User access], invalid access for " +
                                                   c.szId + ": " + c.szInvalid + "."))
                << Dump();
        else
            EXPECT_TRUE(Lines().empty()) << Dump();
    }
    // Logged again at every lookup.
    m_cLog.Clear();
    CConfiguration::GetClientAccess("STEAM_0:0:4");
    EXPECT_EQ(1, CountAt(ELogLevelError));
}

TEST_F(ConfigurationTest, MissingAccessSectionIsCreatedOnlyInMemory)
{
    const std::string sText = "[General]\nnames = a\n";
    Load(sText);
    EXPECT_EQ(0, CConfiguration::GetClientAccess("STEAM_0:0:1"));
    // Asking for an id must not mark the configuration as changed, even though the section it
    // looks in is missing. Otherwise the next Save would write an empty section into the admin's
    // file. Save returns 0 here too, when there is nothing to write.
    EXPECT_FALSE(CConfiguration::bModified);
    EXPECT_EQ(0, CConfiguration::Save());
    EXPECT_EQ(sText, Read());
}

// A hand-written file keeps every byte but the changed key line, and the values that went through
// unescaping and lower-casing during Load are written back as the admin wrote them.
TEST_F(ConfigurationTest, AccessChangeKeepsEveryOtherLine)
{
    const std::string sBefore = "; Tarvex configuration, edited by hand\n"
                                "\n"
                                "[General] ; main settings\n"
                                "console_log_level = info\n"
                                "names = Alpha, Be\\,ta, Gamma ; a comment after the value\n"
                                "; a comment line between keys\n"
                                "\n"
                                "[HalfLife2Deathmatch.mod]\n"
                                "games = HL2MP, Srcds\n"
                                "mods = hl2mp\n"
                                "bot = hl2dm\n"
                                "teams = unassigned, spectators, Com\\,bine\n"
                                "\n"
                                "[User access]\n"
                                "; admins\n"
                                "STEAM_0:0:111 = waypoint\n"
                                "STEAM_0:0:222 = bot ; the bot tester\n"
                                "\n"
                                "; end of file\n";
    EXPECT_EQ(EModId_HL2DM, Load(sBefore));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Be,ta", "Gamma"}), Texts(CMod::aBotNames));

    // SetClientAccess saves at once: 0 means that the file is written, and bModified is false
    // again afterwards.
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:0:111", FCommandAccessAll));
    EXPECT_FALSE(CConfiguration::bModified);
    std::string sExpected = sBefore;
    // 24 is the length of "STEAM_0:0:111 = waypoint": 13 for the id, 3 for " = " and 8 for the
    // word. Only this stretch may differ, so the expected text is made from the old one instead of
    // being typed out again.
    sExpected.replace(sExpected.find("STEAM_0:0:111 = waypoint"), 24, "STEAM_0:0:111 = waypoint bot config");
    EXPECT_EQ(sExpected, Read());

    // A new id is appended at the end of the section.
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:0:333", FCommandAccessConfig));
    std::string sAfter = Read();
    // Finding the earlier text at position 0 means that the file still begins with all of it. The
    // last section runs to the end of the file, so the new key comes after the closing comment
    // line, and the next check makes sure that nothing else was added.
    EXPECT_EQ(0u, sAfter.find(sExpected)) << sAfter;
    EXPECT_EQ("STEAM_0:0:333 = config\n", sAfter.substr(sExpected.size())) << sAfter;

    // Reloading the saved file gives the same access table.
    EXPECT_EQ(EModId_HL2DM, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_EQ(FCommandAccessAll, CConfiguration::GetClientAccess("STEAM_0:0:111"));
    EXPECT_EQ(FCommandAccessBot, CConfiguration::GetClientAccess("STEAM_0:0:222"));
    EXPECT_EQ(FCommandAccessConfig, CConfiguration::GetClientAccess("STEAM_0:0:333"));
}

// The bot quota is read from [General] and written back into it in place, the rest of the file as it was; a
// file without the key gets it at the end of the section, one without the section gets the section.
TEST_F(ConfigurationTest, BotQuotaIsReadAndWrittenBackInGeneral)
{
    const std::string sBefore = "[General]\n"
                                "; players to keep\n"
                                "bot_quota = 3 ; evening\n"
                                "names = Alpha\n"
                                "\n"
                                "[User access]\n"
                                "STEAM_0:0:1 = bot\n";
    EXPECT_EQ(EModId_HL2DM, Load(sBefore));
    EXPECT_EQ(3, CBotQuota::iQuota);
    EXPECT_TRUE(Logged(ELogLevelDebug, "Bot quota: 3.")) << Dump();
    // SetBotQuota writes the file itself, so no Save follows. The comment "; evening" after the
    // value and the comment line above it have to survive.
    EXPECT_EQ(0, CConfiguration::SetBotQuota(12));
    std::string sExpected = sBefore;
    // 13 is the length of "bot_quota = 3". The replacement is one character longer, so everything
    // after it moves by one but stays the same.
    sExpected.replace(sExpected.find("bot_quota = 3"), 13, "bot_quota = 12");
    EXPECT_EQ(sExpected, Read());
    EXPECT_EQ(EModId_HL2DM, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_EQ(12, CBotQuota::iQuota);

    Load("[General]\nnames = a\n[User access]\nSTEAM_0:0:1 = bot\n");
    EXPECT_EQ(0, CBotQuota::iQuota);
    EXPECT_EQ(0, CConfiguration::SetBotQuota(5));
    // The key goes to the end of [General], before the next header. Appended to the end of the
    // file it would belong to [User access] instead.
    EXPECT_EQ("[General]\nnames = a\nbot_quota = 5\n[User access]\nSTEAM_0:0:1 = bot\n", Read());

    Load("[User access]\nSTEAM_0:0:1 = bot\n");
    // This file has no [General] section at all. The test doesn't fix where the new section goes;
    // it reloads the file and checks that both the quota and the existing access entry are read.
    EXPECT_EQ(0, CConfiguration::SetBotQuota(2));
    EXPECT_EQ(EModId_HL2DM, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_EQ(2, CBotQuota::iQuota);
    EXPECT_EQ(FCommandAccessBot, CConfiguration::GetClientAccess("STEAM_0:0:1"));
    CConfiguration::Clear();
    EXPECT_EQ(0, CBotQuota::iQuota);
}

TEST_F(ConfigurationTest, AccessChangesInARowKeepAnEmptySameLineComment)
{
    const std::string sBefore = "[User access]\nSTEAM_0:1:2 = bot ;\nSTEAM_0:1:3 = config ;\n";
    Load(sBefore);
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:1:4", FCommandAccessBot));
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:1:5", FCommandAccessWaypoint));
    // Changes an id that was added two calls earlier and isn't the last line any more. It has to
    // be changed in place, ahead of STEAM_0:1:5, and not be appended a second time. The bare ";"
    // after the older values must come through all three saves.
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:1:4", FCommandAccessConfig));
    EXPECT_EQ(sBefore + "STEAM_0:1:4 = config\nSTEAM_0:1:5 = waypoint\n", Read());
}

TEST_F(ConfigurationTest, AccessChangeKeepsEditsMadeToTheFileSinceItWasRead)
{
    Load("[General]\nnames = a\n[User access]\nSTEAM_0:0:1 = bot\n");
    // The admin edits the file while the server runs.
    const std::string sEdited = "[General]\nnames = a, b\n; new weapons below\n[User access]\nSTEAM_0:0:1 = bot\n"
                                "STEAM_0:0:9 = waypoint\n";
    // Write is used instead of Load, so the file on disk is now newer than what the plugin holds
    // in memory. The next change has to take up the new text first, or saving would undo the
    // admin's edits.
    Write(sEdited);
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:0:2", FCommandAccessConfig));
    EXPECT_EQ(sEdited + "STEAM_0:0:2 = config\n", Read());

    // An unsaved change of the plugin's own is not dropped for what the file holds.
    std::filesystem::create_directory(m_sFile + ".tmp");
    // The folder named like the temporary file blocks the save, which gives 2. The id stays in
    // memory as an unsaved change, and the next successful call writes it together with its own,
    // STEAM_0:0:3 before STEAM_0:0:4.
    EXPECT_EQ(2, CConfiguration::SetClientAccess("STEAM_0:0:3", FCommandAccessBot));
    std::filesystem::remove(m_sFile + ".tmp");
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:0:4", FCommandAccessBot));
    EXPECT_EQ(sEdited + "STEAM_0:0:2 = config\nSTEAM_0:0:3 = bot\nSTEAM_0:0:4 = bot\n", Read());

    // A file that is gone is written anew from what was read.
    std::filesystem::remove(m_sFile);
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_0:0:5", FCommandAccessBot));
    EXPECT_EQ(sEdited + "STEAM_0:0:2 = config\nSTEAM_0:0:3 = bot\nSTEAM_0:0:4 = bot\nSTEAM_0:0:5 = bot\n", Read());
}

TEST_F(ConfigurationTest, FirstAccessCreatesTheFile)
{
    // Nothing was loaded and no file exists, so both the section and the file are created by this
    // call. The words are written in a fixed order: waypoint, bot, config.
    EXPECT_EQ(0, CConfiguration::SetClientAccess("STEAM_ID_LAN", FCommandAccessAll));
    EXPECT_EQ("[User access]\nSTEAM_ID_LAN = waypoint bot config\n", Read());
    EXPECT_EQ(FCommandAccessAll, CConfiguration::GetClientAccess("STEAM_ID_LAN"));
}

TEST_F(ConfigurationTest, FailedSaveKeepsTheOldFileAndTriesAgain)
{
    const std::string sBefore = "; keep me\n[User access]\nSTEAM_0:0:1 = bot\n";
    Load(sBefore);
    // The temporary file cannot be created where a folder of its name stands.
    std::filesystem::create_directory(m_sFile + ".tmp");
    m_cLog.Clear();
    // The result 2 stands for a failed write, unlike the -1 for a refused id. The new text goes to
    // the temporary file first, so the old file is still whole when that step fails.
    EXPECT_EQ(2, CConfiguration::SetClientAccess("STEAM_0:0:1", FCommandAccessConfig));
    EXPECT_TRUE(Logged(ELogLevelError, "Error writing configuration file " + m_sFile + ".")) << Dump();
    EXPECT_TRUE(CConfiguration::bModified);
    EXPECT_EQ(sBefore, Read());
    // The change is still in memory and goes out with the next save.
    EXPECT_EQ(FCommandAccessConfig, CConfiguration::GetClientAccess("STEAM_0:0:1"));
    std::filesystem::remove(m_sFile + ".tmp");
    EXPECT_EQ(0, CConfiguration::Save());
    EXPECT_FALSE(CConfiguration::bModified);
    EXPECT_EQ("; keep me\n[User access]\nSTEAM_0:0:1 = config\n", Read());

    // A folder that does not exist.
    CConfiguration::SetFileName((m_sFolder + "/no/such/config.ini").c_str());
    // A missing target folder gives the same result as a blocked temporary file; the save doesn't
    // create folders.
    EXPECT_EQ(2, CConfiguration::SetClientAccess("STEAM_0:0:2", FCommandAccessBot));
}

TEST_F(ConfigurationTest, AccessIdsThatWouldBreakTheFileAreRefused)
{
    const std::string sBefore = "[User access]\nSTEAM_0:0:1 = bot\n";
    Load(sBefore);
    // Each id holds something that would change its meaning once written as a key: a line end
    // starts a new line, ";" a comment and "=" the value, while blanks at the ends would be
    // trimmed. Such an id gives -1 and one error, and must leave neither an unsaved change nor a
    // written file.
    for (const char* szId : {"", "STEAM_1\n[General]\nfile_log = /tmp/x", "STEAM_1;x", "STEAM=1", " STEAM_1",
                             "STEAM_1 ", "STEAM_[1]", "STEAM_1\\"})
    {
        m_cLog.Clear();
        EXPECT_EQ(-1, CConfiguration::SetClientAccess(szId, FCommandAccessAll)) << szId;
        EXPECT_EQ(1, CountAt(ELogLevelError)) << Dump();
        EXPECT_FALSE(CConfiguration::bModified);
    }
    EXPECT_EQ(sBefore, Read());
}

TEST_F(ConfigurationTest, LoadClearsModifiedAndSaveWithoutChangesWritesNothing)
{
    const std::string sText = "[User access]\nSTEAM_0:0:1=bot\n";
    Load(sText);
    EXPECT_FALSE(CConfiguration::bModified);
    EXPECT_EQ(0, CConfiguration::Save());
    EXPECT_EQ(sText, Read()); // not rewritten in spaced form
    CConfiguration::bModified = true;
    // The 0 is a mod id here and not a status: the file has no mod section, so the default mod is
    // chosen. The flag was set by hand just before, to show that a load clears it.
    EXPECT_EQ(0, CConfiguration::Load("hl2mp", "hl2mp"));
    EXPECT_FALSE(CConfiguration::bModified);
}

TEST_F(ConfigurationTest, SyntaxErrorsStillLoad)
{
    // The first header lacks its closing bracket and the second line has two equals signs, yet the
    // mod section after them is found. Its lines end in "\r\n", and the match of "hl2mp" and "css"
    // shows that the carriage return doesn't become part of a value.
    EXPECT_EQ(EModId_CSS, Load("[General\nnames = a = b\n[M.mod]\r\ngames = hl2mp\r\nmods = hl2mp\r\nbot = css\r\n"));
    EXPECT_EQ("M", Text(CMod::sModName));
}
} // namespace
