/*
 * Tests kest::ini_file as a round trip: text goes to a temporary file, is loaded into a model of
 * leading text, sections and entries, compared as one dumped string, and saved back. The fixture
 * holds the folder, path, captured output and model; save_text reads the path that load_text sets,
 * so load_text has to run first. Fixed cases pin models, saved texts and error reports, while
 * seeded random texts check general properties, such as entries surviving a save. Further tests
 * cover added keys and sections, string ownership, the size limit and the replacement of the file
 * through a temporary one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "kest/file.h"
#include "kest/ini_file.h"
#include "kest/test_util.h"

namespace
{
// Passes the size along with the pointer so that NUL bytes inside a value survive; from the
// pointer alone, "a\0b" would become "a".
std::string str(const kest::string& s)
{
    return std::string(s.c_str(), s.size());
}

// The model as one text: L<leading> then [name]T<trailing>N (N when the newline flag is set) and
// {key|value|trailing|flags} per entry.
std::string dump(const kest::ini_file& ini)
{
    std::string r = "L<" + str(ini.leading) + ">";
    for (const kest::ini_section& s : ini.sections)
    {
        r += "[" + str(s.name) + "]T<" + str(s.trailing) + ">" + (s.trailing_newline ? "N" : "");
        // In the expected models, flag bit 1 marks trailing text that follows a ';' on the key's
        // own line: "k = v ; note" gives "{k|v| note|3}". A comment on a line of its own keeps its
        // ';' in the text and has no such bit: "{a|1|; c|2}".
        for (const kest::ini_section::config& c : s.configs)
            r += "{" + str(c.key) + "|" + str(c.value) + "|" + str(c.trailing) + "|" + std::to_string(c.flags) + "}";
    }
    return r;
}

// One error report as printed for the file "@" (replaced by the real path).
std::string err(int iLine, int iColumn, const char* szReason)
{
    return "Invalid ini file @ at line " + std::to_string(iLine) + ", column " + std::to_string(iColumn) + ": " +
           szReason;
}

std::string with_path(std::string s, const std::string& sPath)
{
    // The search resumes behind the inserted path, so an '@' in the path itself is not replaced
    // again, which would never end.
    for (size_t i = s.find('@'); i != std::string::npos; i = s.find('@', i + sPath.size()))
        s.replace(i, 1, sPath);
    return s;
}

// Each reason ends in its own line feed, so several reports can be joined with + and compared with
// the whole output. BRACKET is expected for a stray ']' as well, although its text names only '['.
const char* const NO_BRACKET = "no ']', end of section character.\n";
const char* const BRACKET = "'[' character in section name or value.\n";
const char* const SEPARATOR_IN_HEADER = "key-value separator at section name.\n";
const char* const SEPARATOR_IN_VALUE = "key-value separator in value.\n";
const char* const LONE_CR = "carriage return without line feed; only line feeds end lines.\n";

// googletest builds a new fixture for each test, so every test starts with its own folder and a
// model nothing has been loaded into.
class IniFileTest : public ::testing::Test
{
protected:
    // Writes sText to a file, loads it into m_ini and returns the load's code; m_sOutput gets stdout.
    int load_text(const std::string& sText, bool bTrim = true)
    {
        m_sPath = m_folder.file("config.ini");
        CTempFolder::write(m_sPath, sText);
        // The second argument makes the name own its characters, so it does not hang on m_sPath,
        // which the next load_text assigns again.
        m_ini.name = kest::string(m_sPath.c_str(), true);
        // Has to be set before load(), which already trims by it. The later save depends on it
        // too: without trimming, no spaces are put around the '='.
        m_ini.m_bTrimSpaces = bTrim;
        // The capture spans only load(), so m_sOutput holds its error reports and nothing printed
        // by a save.
        testing::internal::CaptureStdout();
        int iResult = m_ini.load();
        m_sOutput = testing::internal::GetCapturedStdout();
        return iResult;
    }
    std::string save_text()
    {
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // cannot stand in a function that returns one. The text is read from m_sPath, not from
        // m_ini.name, so a test that points the model at another file must not use this helper to
        // read the result.
        EXPECT_EQ(m_ini.save(), kest::EIniSuccess);
        return CTempFolder::read(m_sPath);
    }

    CTempFolder m_folder;
    std::string m_sPath;
    std::string m_sOutput;
    kest::ini_file m_ini;
};

// One table row: a label for the failure trace, the text to load, the dump expected of it, the
// text a save then writes, and the error reports with '@' for the path. Empty sErrors means that
// the load has to succeed. The texts are std::string so that rows made with bytes() can carry
// NULs.
struct CIniCase
{
    const char* szWhat;
    std::string sInput;
    std::string sModel;
    std::string sSaved;
    std::string sErrors;
};

TEST_F(IniFileTest, LoadAndSaveCases)
{
    const CIniCase aCases[] = {
        {"header at the start", "[General]\nk=v\n", "L<>[General]T<>N{k|v||0}", "[General]\nk = v\n", ""},
        {"comment before the first header", "; comment\n[General]\n", "L<; comment\n>[General]T<\n>",
         "; comment\n[General]\n", ""},
        {"key before any section", "k=v\n", "L<>[]T<>{k|v||0}", "\nk = v\n", ""},
        {"same-line comment", "[s]\nk = v ; note\nj=w\n", "L<>[s]T<>N{k|v| note|3}{j|w||0}",
         "[s]\nk = v ; note\nj = w\n", ""},
        {"comment line between keys", "[s]\na=1\n; c\nb=2\n", "L<>[s]T<>N{a|1|; c|2}{b|2||0}",
         "[s]\na = 1\n; c\nb = 2\n", ""},
        {"one empty line between keys", "[s]\na = 1\n\nb = 2\n\n\nc = 3\n", "L<>[s]T<>N{a|1|\n|0}{b|2|\n|2}{c|3||0}",
         "[s]\na = 1\n\nb = 2\n\n\nc = 3\n", ""},
        {"stray line kept", "[s]\na = 1\nstray text\n", "L<>[s]T<>N{a|1|stray text\n|0}", "[s]\na = 1\nstray text\n",
         ""},
        {"CR LF line ends", "[s]\r\nk = v\r\n; c\r\nj=w\r\n", "L<>[s]T<\r>N{k|v|; c\r|2}{j|w||0}",
         "[s]\r\nk = v\n; c\r\nj = w\n", ""},
        {"header without ']' dropped silently", "[abc\nk = v\n", "L<[abc>[]T<>{k|v||0}", "[abc\nk = v\n", ""},
        {"section without keys", "[A]\n; x\n[B]\nk = 1\n", "L<>[A]T<\n; x\n>[B]T<>N{k|1||0}", "[A]\n; x\n[B]\nk = 1\n",
         ""},
        {"text before a header on its line", "abc [G]\n", "L<abc >[G]T<\n>", "abc [G]\n", ""},
        {"comments only", "; only a comment\n", "L<; only a comment\n>", "; only a comment\n", ""},
        {"empty file", "", "L<>", "", ""},
        {"backslash continues the value", "[s]\nk = a\\\nb\n", "L<>[s]T<>N{k|a\\\nb||0}", "[s]\nk = a\\\nb\n", ""},
        {"escaped ';' in a value", "[s]\nk = a\\;b ; c\n", "L<>[s]T<>N{k|a\\;b| c\n|1}", "[s]\nk = a\\;b ; c\n", ""},
        {"keys before the first header", "k = v\n[G]\nj = w\n", "L<>[]T<>{k|v||0}[G]T<>N{j|w||0}",
         "\nk = v\n[G]\nj = w\n", ""},
        {"header comment", "[G] ; general ] x\nk = v\n", "L<>[G]T< ; general ] x>N{k|v||0}",
         "[G] ; general ] x\nk = v\n", ""},
        {"header name trimmed", "[  Spaced Name  ]\n", "L<>[Spaced Name]T<\n>", "[Spaced Name]\n", ""},
        {"no line end at the end", "[s]\nk=v", "L<>[s]T<>N{k|v||0}", "[s]\nk = v\n", ""},
        {"header alone at the end", "[A]", "L<>[A]T<>", "[A]\n", ""},
        {"lone ';' after a value", "[s]\nk=v;\n", "L<>[s]T<>N{k|v|\n|1}", "[s]\nk = v ;\n", ""},
        {"backslash at the very end", "[s]\nk=v\\", "L<>[s]T<>N{k|v\\||0}", "[s]\nk = v\\ \n", ""},
        {"backslash and CR at the very end", "[s]\nk=v\\\r", "L<>[s]T<>N{k|v\\||0}", "[s]\nk = v\\ \n", ""},
        {"NUL bytes inside", bytes("[s]\nk=a\0b\n;c\0d\n"), bytes("L<>[s]T<>N{k|a\0b|;c\0d\n|0}"),
         bytes("[s]\nk = a\0b\n;c\0d\n"), ""},
        {"empty header after a section", "[A]\na = 1\n[]\nb = 2\n", "L<>[A]T<>N{a|1||0}[]T<>N{b|2||0}",
         "[A]\na = 1\n[]\nb = 2\n", ""},
        {"empty header at the start", "[ ]\nk = v\n", "L<>[]T<>N{k|v||0}", "[]\nk = v\n", ""},
        {"value ending in a backslash before a line end", "[s]\nk = a\\\n\nj = w\n", "L<>[s]T<>N{k|a\\||2}{j|w||0}",
         "[s]\nk = a\\ \nj = w\n", ""},
        {"value ending in two backslashes", "[s]\nk = a\\\\\nj = w\n", "L<>[s]T<>N{k|a\\\\||2}{j|w||0}",
         "[s]\nk = a\\\\\nj = w\n", ""},
        {"header name ending in a backslash", "[a\\ ]\nk = v\n", "L<>[a\\]T<>N{k|v||0}", "[a\\ ]\nk = v\n", ""},
        // Errors.
        {"';' in a header", "[a;b]\nk = v\n", "L<[a;b]>[]T<>{k|v||0}", "[a;b]\nk = v\n", err(1, 3, NO_BRACKET)},
        {"'[' in a header", "[a[b]]\n", "L<>[a[b]]T<\n>", "[a[b]]\n", err(1, 3, BRACKET)},
        {"'[' in a value", "[s]\nk = [v\n", "L<>[s]T<>N{k|[v||0}", "[s]\nk = [v\n", err(2, 5, BRACKET)},
        {"']' without a header", "]\n", "L<]\n>", "]\n", err(1, 1, BRACKET)},
        {"']' in a value", "[s]\nk=v]\n", "L<>[s]T<>N{k|v]||0}", "[s]\nk = v]\n", err(2, 4, BRACKET)},
        {"'=' in a header", "[a=b]\n", "L<>[a=b]T<\n>", "[a=b]\n", err(1, 3, SEPARATOR_IN_HEADER)},
        {"second '=' in a value", "[s]\nk = v=w\n", "L<>[s]T<>N{k|v=w||0}", "[s]\nk = v=w\n",
         err(2, 6, SEPARATOR_IN_VALUE)},
        {"line numbers count blank lines", "; one\n\n[G]\nk = 1 = 2\n", "L<; one\n\n>[G]T<>N{k|1 = 2||0}",
         "; one\n\n[G]\nk = 1 = 2\n", err(4, 7, SEPARATOR_IN_VALUE)},
        {"a continuation is not counted", "[s]\nk = a\\\nb\nj = 1 = 2\n", "L<>[s]T<>N{k|a\\\nb||2}{j|1 = 2||0}",
         "[s]\nk = a\\\nb\nj = 1 = 2\n", err(3, 7, SEPARATOR_IN_VALUE)},
        {"backslash CR LF continues the value", "[s]\nk=v\\\r\nj=w\n", "L<>[s]T<>N{k|v\\\r\nj=w||0}",
         "[s]\nk = v\\\r\nj=w\n", err(2, 8, SEPARATOR_IN_VALUE)},
        {"several errors", "[a;b]\n]\n", "L<[a;b]\n]\n>", "[a;b]\n]\n", err(1, 3, NO_BRACKET) + err(2, 1, BRACKET)},
        {"carriage returns alone end no line", "; c\r[s]\rk = v\r", "L<; c\r[s]\rk = v\r>", "; c\r[s]\rk = v\r",
         err(1, 4, LONE_CR)},
        {"one report for many", "[s]\nk = a\rb\rc\r\n", "L<>[s]T<>N{k|a\rb\rc||0}", "[s]\nk = a\rb\rc\n",
         err(2, 6, LONE_CR)},
        {"carriage returns before a line feed", "[s]\r\r\nk = v\r\r\n", "L<>[s]T<\r\r>N{k|v||0}", "[s]\r\r\nk = v\n", ""},
    };
    for (const CIniCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Any report makes the load return EIniSyntaxError, but the model is filled all the same.
        // Rows with errors therefore go through the same dump and save checks as the others.
        int iExpected = c.sErrors.empty() ? kest::EIniSuccess : kest::EIniSyntaxError;
        EXPECT_EQ(load_text(c.sInput), iExpected);
        EXPECT_EQ(dump(m_ini), c.sModel);
        EXPECT_EQ(m_sOutput, with_path(c.sErrors, m_sPath));
        EXPECT_EQ(save_text(), c.sSaved);
    }
}

TEST_F(IniFileTest, EveryOtherLineSurvivesLoadAndSave)
{
    // (line as written, line as saved): only key lines and header names are rewritten.
    const std::pair<const char*, const char*> aLines[] = {
        {"; comment", "; comment"},
        {"", ""},
        {"  \t ", "  \t "},
        {"stray text", "stray text"},
        {"[Section]", "[Section]"},
        {"[ Other ]  ; note", "[Other]  ; note"},
        {"key = value", "key = value"},
        {"k=v", "k = v"},
        {"k = v ; c", "k = v ; c"},
        {"k = a\\, b", "k = a\\, b"},
        {"; [x] = y", "; [x] = y"},
        {"text\r", "text\r"},
    };
    // A fixed seed repeats the same texts in every run. The standard fixes the output of mt19937
    // but not that of its distributions, so the plain % keeps the texts the same across standard
    // libraries too.
    std::mt19937 rng(12345);
    for (int iRound = 0; iRound < 300; ++iRound)
    {
        std::string sInput, sExpected;
        int iLines = (int)(rng() % 12);
        for (int i = 0; i < iLines; ++i)
        {
            const auto& line = aLines[rng() % (sizeof(aLines) / sizeof(aLines[0]))];
            // Picks out key lines: they contain '=' and start with neither '[' nor ';', which
            // excludes the row "; [x] = y". Only the first line needs the extra line feed, since a
            // later key already has a line end in front of it.
            if (i == 0 && line.first[0] != '[' && std::strchr(line.first, '=') && line.first[0] != ';')
                sExpected += "\n"; // a key on the first line: the unnamed section's header line is empty
            sInput += std::string(line.first) + "\n";
            sExpected += std::string(line.second) + "\n";
        }
        SCOPED_TRACE(sInput);
        ASSERT_EQ(load_text(sInput), kest::EIniSuccess);
        ASSERT_EQ(save_text(), sExpected);
    }
}

TEST_F(IniFileTest, AnyBytesLoadWithoutHarm)
{
    // Random texts over the bytes that drive the scan; the sanitizer build checks every access.
    const char aAlphabet[] = {'[', ']', '=', ';', '\\', '\r', '\n', '\0', ' ', 'a', 'b'};
    // The alphabet is a char array and not a string literal, so sizeof counts its eleven bytes,
    // the listed NUL among them, and no added terminator.
    std::mt19937 rng(777);
    for (int iRound = 0; iRound < 500; ++iRound)
    {
        std::string sInput;
        int iLength = (int)(rng() % 40);
        for (int i = 0; i < iLength; ++i)
            sInput += aAlphabet[rng() % sizeof(aAlphabet)];
        // Even rounds trim and odd rounds do not, so both forms meet such texts. The reload below
        // uses the same setting.
        int iResult = load_text(sInput, iRound % 2 == 0);
        ASSERT_TRUE(iResult == kest::EIniSuccess || iResult == kest::EIniSyntaxError);
        // The code and the output have to agree: no syntax error without a report, and no report
        // on success.
        ASSERT_EQ(iResult == kest::EIniSyntaxError, !m_sOutput.empty());
        std::string sSaved = save_text();
        // What was saved loads again.
        int iAgain = load_text(sSaved, iRound % 2 == 0);
        // Either code will do, because a syntax error in the input can still be there in the saved
        // text.
        ASSERT_TRUE(iAgain == kest::EIniSuccess || iAgain == kest::EIniSyntaxError);
    }
}

TEST_F(IniFileTest, WhatLoadsCleanlySavesToAFixedPoint)
{
    // A saved file loads to a model that saves the same text again: no key moves into another section or
    // value on the way, whatever the layout.
    const char aAlphabet[] = {'[', ']', '=', ';', '\\', '\r', '\n', '\n', ' ', 'a', 'b'};
    // The line feed stands twice in the alphabet, which makes it twice as likely as any other byte
    // and the texts richer in lines.
    std::mt19937 rng(4242);
    for (int iRound = 0; iRound < 800; ++iRound)
    {
        std::string sInput;
        int iLength = (int)(rng() % 30);
        for (int i = 0; i < iLength; ++i)
            sInput += aAlphabet[rng() % sizeof(aAlphabet)];
        // The property is claimed only for texts that load without errors; the rest are passed
        // over.
        if (load_text(sInput) != kest::EIniSuccess)
            continue;
        SCOPED_TRACE(sInput);
        // The first save may still rewrite the text, as "k=v" becomes "k = v". From then on,
        // loading and saving must change nothing.
        std::string sSaved = save_text();
        ASSERT_EQ(load_text(sSaved), kest::EIniSuccess);
        ASSERT_EQ(save_text(), sSaved);
    }
}

// (section, key, value) of every entry, in file order.
std::vector<std::string> entries(const kest::ini_file& ini)
{
    // Leaves out the leading and trailing texts and the flags, so a comparison shows only which
    // section each key is in and what it holds.
    std::vector<std::string> a;
    for (const kest::ini_section& s : ini.sections)
        for (const kest::ini_section::config& c : s.configs)
            a.push_back("[" + str(s.name) + "]{" + str(c.key) + "|" + str(c.value) + "}");
    return a;
}

TEST_F(IniFileTest, AddingAKeyToAnyTextKeepsEveryEntryAndTheNewOne)
{
    // Whatever the admin's text (syntax errors included), a save after one added access keeps every entry
    // where it was, the new one is read back, and saving again writes the same text.
    const char* const aTokens[] = {"[", "]", "=", ";", "\\", "\r", "\n", "\n", " ", "\t", "a", "[s]", "k=v", "[User access]"};
    const int iTokens = sizeof(aTokens) / sizeof(aTokens[0]);
    std::mt19937 rng(31337);
    for (int iRound = 0; iRound < 600; ++iRound)
    {
        std::string sInput;
        int iLength = (int)(rng() % 20);
        for (int i = 0; i < iLength; ++i)
        {
            // The index one past the table stands for a NUL byte. A C string token could not carry
            // it, since the conversion to std::string would stop there and add nothing.
            int t = (int)(rng() % (iTokens + 1));
            sInput += t == iTokens ? std::string(1, '\0') : std::string(aTokens[t]);
        }
        SCOPED_TRACE(sInput);
        int iResult = load_text(sInput);
        ASSERT_TRUE(iResult == kest::EIniSuccess || iResult == kest::EIniSyntaxError);
        // The expected list comes from the model before the change and is then edited by hand the
        // way set() has to act: replace the value of the first matching key, or append to the
        // section.
        std::vector<std::string> aExpected = entries(m_ini);
        kest::ini_file::iterator it = m_ini.find("User access");
        // The section test has to come first, because there is no section to search when the
        // iterator is at the end.
        if (it == m_ini.sections.end() || it->find("STEAM_0:1:2") == it->configs.end())
        {
            // Appended at the end of the first "User access" section, or in a new one at the end.
            size_t iAt = aExpected.size();
            int iSeen = 0;
            for (kest::ini_section& s : m_ini.sections)
            {
                // Counts the entries up to and including the found section, so the new one is
                // expected right behind that section's last entry: with two entries before the
                // section and three in it, at index 5.
                iSeen += (int)s.configs.size();
                if (&s == &*it)
                {
                    iAt = (size_t)iSeen;
                    break;
                }
            }
            if (it == m_ini.sections.end())
                iAt = aExpected.size();
            aExpected.insert(aExpected.begin() + (long)iAt, "[User access]{STEAM_0:1:2|bot}");
        }
        else
        {
            // rfind with position 0 can match only at the start, which makes it a prefix test. The
            // loop stops at the first match, since a repeated key keeps its later values.
            for (std::string& e : aExpected)
                if (e.rfind("[User access]{STEAM_0:1:2|", 0) == 0)
                {
                    e = "[User access]{STEAM_0:1:2|bot}";
                    break;
                }
        }
        m_ini["User access"].set("STEAM_0:1:2", "bot");
        std::string sSaved = save_text();
        // The returned code is not checked: an input with a syntax error can report it again here.
        // What counts is that the entries match.
        load_text(sSaved);
        ASSERT_EQ(entries(m_ini), aExpected) << sSaved;
        ASSERT_EQ(save_text(), sSaved);
    }
}

TEST_F(IniFileTest, KeyAddedAfterAFinalBackslashStaysAKey)
{
    ASSERT_EQ(load_text("[User access]\nA = bot\\"), kest::EIniSuccess);
    m_ini["User access"].set("B", "waypoint");
    // The space after the backslash keeps it from escaping the line end. Without it, the B line
    // would be read as the continuation of A's value. Loading trims the space again, so the value
    // is still "bot\" in the dump below.
    EXPECT_EQ(save_text(), "[User access]\nA = bot\\ \nB = waypoint\n");
    ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_EQ(dump(m_ini), "L<>[User access]T<>N{A|bot\\||2}{B|waypoint||0}");
}

TEST_F(IniFileTest, SectionAddedAfterALastLineThatEscapesItsLineEndStaysASection)
{
    // (file as the admin left it, file after an access was added): the added header must start a line
    // of its own, or its key would land in the section before it.
    const std::pair<std::string, std::string> aCases[] = {
        {"[General]\nk = v\nC:\\games\\", "[General]\nk = v\nC:\\games\\ \n"},
        {"[General]\nk = v\nx\\\r", "[General]\nk = v\nx\\\r \n"},
        {"[General]\nk = v\n[x\\\n", "[General]\nk = v\n[x\\\n\n"},
        {"[General]\nk = v\n; note \\", "[General]\nk = v\n; note \\\n"},
        {"[General] ; \\\nk = v\n", "[General] ; \\\nk = v\n"},
        {"[General] \\\nk = v\n", "[General] \\\nk = v\n"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(load_text(c.first), kest::EIniSuccess);
        m_ini["User access"].set("STEAM_0:1:2", "bot");
        // What a save puts before the new header depends on the last line. "C:\games\" gets a
        // space and a line feed, "[x\" with its line end already escaped gets one more line feed,
        // the comment ending in a backslash gets just its missing line feed, and files ending in a
        // plain key line get nothing.
        EXPECT_EQ(save_text(), c.second + "[User access]\nSTEAM_0:1:2 = bot\n");
        ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
        ASSERT_NE(m_ini.find("User access"), m_ini.sections.end());
        EXPECT_EQ(m_ini["User access"]["STEAM_0:1:2"], "bot");
        EXPECT_EQ(m_ini["General"]["k"], "v");
    }
}

TEST_F(IniFileTest, KeyAddedAfterAValueWhoseEscapesSpanACarriageReturnStaysAKey)
{
    // A backslash before a carriage return makes the byte after the carriage return plain text too, so the
    // value's last backslash is a lone one although two stand together at its end.
    ASSERT_EQ(load_text("[s]\nk = a\\\r\\\\\r\n"), kest::EIniSuccess);
    // The bytes are a, backslash, carriage return, backslash, backslash. The first backslash
    // covers the carriage return and the byte behind it, so only the last one is left to act on
    // what follows.
    ASSERT_EQ(m_ini["s"]["k"], "a\\\r\\\\");
    m_ini["s"].set("j", "w");
    // Counting backslashes from the end finds two, which looks like a closed pair needing no
    // space. The escapes have to be followed from the start of the value to see that the space is
    // needed.
    EXPECT_EQ(save_text(), "[s]\nk = a\\\r\\\\ \nj = w\n");
    ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_EQ(m_ini["s"]["k"], "a\\\r\\\\");
    EXPECT_EQ(m_ini["s"]["j"], "w");
}

TEST_F(IniFileTest, SectionAddedWithAnEmptyNameKeepsItsKeys)
{
    ASSERT_EQ(load_text("[A]\na = 1\n"), kest::EIniSuccess);
    m_ini[""].set("b", "2");
    // The empty name has to be written as "[]" here. An empty line, as used for an unnamed section
    // at the top of a file, would not start a section, and b would be read as a key of [A].
    EXPECT_EQ(save_text(), "[A]\na = 1\n[]\nb = 2\n");
}

TEST_F(IniFileTest, UnspacedFormKeepsKeyLinesAsWritten)
{
    ASSERT_EQ(load_text("[ s ]\n k = v ;c\nj=w\n", false), kest::EIniSuccess);
    // Without trimming, the spaces stay in the name, the key " k" and the value " v ". The save
    // adds none of its own, so "j=w" also comes back as it was.
    EXPECT_EQ(dump(m_ini), "L<>[ s ]T<>N{ k | v |c|3}{j|w||0}");
    EXPECT_EQ(save_text(), "[ s ]\n k = v ;c\nj=w\n");
}

TEST_F(IniFileTest, LoadedStringsReferIntoTheBufferAssignedOnesOwn)
{
    ASSERT_EQ(load_text("[General]\nname = first\n"), kest::EIniSuccess);
    kest::ini_file::iterator itSection = m_ini.find("General");
    ASSERT_NE(itSection, m_ini.sections.end());
    kest::ini_section::iterator it = itSection->find("name");
    ASSERT_NE(it, itSection->configs.end());
    // Loaded keys and values point into the text that load() read, so they are valid only as long
    // as the model keeps that buffer; duplicate() gives a string that outlasts it.
    EXPECT_FALSE(it->key.owns());
    EXPECT_FALSE(it->value.owns());

    // The scratch buffer is overwritten after set(), so the value can still read "second" only if
    // set() copied characters that its argument did not own.
    char szScratch[16] = "second";
    itSection->set("name", kest::string(szScratch));
    std::strcpy(szScratch, "garbage");
    EXPECT_TRUE(it->value.owns());
    EXPECT_EQ(it->value, "second");

    // Owning copies survive the buffer.
    kest::string sKept = it->value.duplicate();
    m_ini.clear();
    EXPECT_EQ(sKept, "second");
    EXPECT_EQ(dump(m_ini), "L<>");
}

TEST_F(IniFileTest, FindAndAccessWithCreation)
{
    ASSERT_EQ(load_text("[A]\nk = 1\nk = 2\n[A]\nk = 3\n"), kest::EIniSuccess);
    // Names are matched with regard to case: "a" does not find "A", and neither does "K" find "k"
    // below. A failed find creates nothing, unlike the [] operators.
    EXPECT_EQ(m_ini.find("a"), m_ini.sections.end());
    EXPECT_EQ(m_ini.find("B"), m_ini.sections.end());
    ASSERT_NE(m_ini.find("A"), m_ini.sections.end());
    EXPECT_EQ(m_ini.find("A")->find("k")->value, "1"); // first section, first key
    EXPECT_EQ(m_ini.find("A")->find("K"), m_ini.find("A")->configs.end());
    EXPECT_EQ(m_ini["A"]["k"], "1");

    // Overwritten once the section exists, which shows that a new section takes its own copy of
    // the name.
    char szName[8] = "New";
    kest::ini_section& s = m_ini[kest::string(szName)];
    std::strcpy(szName, "xyz");
    EXPECT_EQ(m_ini.sections.size(), 3);
    EXPECT_EQ(s.name, "New");
    EXPECT_TRUE(s.name.owns());
    // section() returns the existing section, the same object, and so the count stays at 3.
    EXPECT_EQ(&m_ini.section("New"), &s);
    EXPECT_EQ(m_ini.sections.size(), 3);

    // Asking for a missing key appends an entry with an empty value, no trailing text and flags 0.
    // The returned reference is the entry's value itself, as the address check with value() shows.
    kest::string& sValue = s["key"];
    EXPECT_TRUE(sValue.empty());
    const kest::ini_section::config& c = s.configs.back();
    EXPECT_EQ(c.key, "key");
    EXPECT_TRUE(c.key.owns());
    EXPECT_TRUE(c.trailing.empty());
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(&s.value("key"), &sValue);
    EXPECT_EQ(s.configs.size(), 1);

    s.set("key", "v");
    EXPECT_EQ(save_text(), "[A]\nk = 1\nk = 2\n[A]\nk = 3\n[New]\nkey = v\n");
}

TEST_F(IniFileTest, AddedContentStartsOnItsOwnLine)
{
    // The file ends in a comment without a line end; what is appended must not become part of it.
    ASSERT_EQ(load_text("[General]\nk = v\n; end"), kest::EIniSuccess);
    m_ini["User access"].set("STEAM_ID_LAN", "waypoint");
    // General gets its key after the new section was made, yet the key has to go behind the
    // comment "; end" and before [User access], because the comment is part of General.
    m_ini["General"].set("added", "1");
    EXPECT_EQ(save_text(), "[General]\nk = v\n; end\nadded = 1\n[User access]\nSTEAM_ID_LAN = waypoint\n");
    ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_EQ(m_ini["User access"]["STEAM_ID_LAN"], "waypoint");
    EXPECT_EQ(m_ini["General"]["added"], "1");
}

TEST_F(IniFileTest, HandWrittenConfigSurvivesAValueChange)
{
    const std::string sOriginal = "; Tarvex configuration\r\n"
                                  "; edited by hand\n"
                                  "\n"
                                  "[General]\n"
                                  "; levels: none, trace, debug, info, warning, error\n"
                                  "console_log_level = info ; shown on the server console\n"
                                  "file_log_level = warning\n"
                                  "file_log = tarvex.log\n"
                                  "\n"
                                  "names = Alice, Bob\\, Jr., Carol\n"
                                  "\n"
                                  "[HalfLife2Deathmatch.mod]   ; the default mod\n"
                                  "games = hl2mp\n"
                                  "mods = hl2mp\n"
                                  "bot = hl2dm\n"
                                  "   \t\n"
                                  "; access table\n"
                                  "[User access]\n"
                                  "STEAM_ID_LAN = waypoint, bot, config ; the listen host\n"
                                  "STEAM_0:1:2 = bot\n"
                                  "; end of file\n";
    ASSERT_EQ(load_text(sOriginal), kest::EIniSuccess);
    EXPECT_EQ(m_sOutput, "");
    // The escaped comma keeps its backslash, since a value is stored as written. The same-line
    // comment is no part of a value, so the log level below is just "info".
    EXPECT_EQ(m_ini["General"]["names"], "Alice, Bob\\, Jr., Carol");
    EXPECT_EQ(m_ini["General"]["console_log_level"], "info");

    m_ini["User access"].set("STEAM_0:1:2", "waypoint, bot");
    // Derived from the original by replacing the 17 characters of "STEAM_0:1:2 = bot", so any
    // other difference fails the test, even a lost carriage return in the first comment.
    std::string sExpected = sOriginal;
    sExpected.replace(sExpected.find("STEAM_0:1:2 = bot"), 17, "STEAM_0:1:2 = waypoint, bot");
    EXPECT_EQ(save_text(), sExpected);
}

TEST_F(IniFileTest, KeyLinesAreNormalisedEverythingElseKept)
{
    ASSERT_EQ(load_text("; top\n[  G  ] rest\n  key\t=  value  ;  c\n\n  other=1\r\n"), kest::EIniSuccess);
    // The header name is trimmed but the text behind its ']' stays. Key lines lose the spaces
    // around key and value and their carriage return, while the comment keeps the two spaces after
    // its ';'.
    EXPECT_EQ(save_text(), "; top\n[G] rest\nkey = value ;  c\n\nother = 1\n");
}

TEST_F(IniFileTest, MissingFileLeavesTheModelUnchanged)
{
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);
    m_ini.name = kest::string(m_folder.file("missing.ini").c_str(), true);
    EXPECT_EQ(m_ini.load(), kest::EIniCannotOpen);
    // The old model has to stay whole, so load() may not drop it before the file could be opened.
    EXPECT_EQ(dump(m_ini), "L<>[A]T<>N{k|v||0}");
}

TEST_F(IniFileTest, SizeLimit)
{
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);

    // "[B]", a line feed, "k = " and the final line feed take 9 bytes, so the text comes to
    // exactly 1048576 bytes, the largest size that loads.
    std::string sBig = "[B]\nk = " + std::string(1048576 - 9, 'x') + "\n";
    ASSERT_EQ(sBig.size(), 1048576u);
    std::string sPath = m_folder.file("big.ini");
    // One byte over the limit: the load is refused as a whole and the previous model stays, with
    // nothing cut off at the limit.
    CTempFolder::write(sPath, sBig + "y");
    m_ini.name = kest::string(sPath.c_str(), true);
    EXPECT_EQ(m_ini.load(), kest::EIniCannotRead);
    EXPECT_EQ(dump(m_ini), "L<>[A]T<>N{k|v||0}");

    CTempFolder::write(sPath, sBig);
    EXPECT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_EQ(m_ini["B"]["k"].size(), 1048576 - 9);
}

TEST_F(IniFileTest, ReloadReplacesTheModel)
{
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);
    CTempFolder::write(m_sPath, "[B]\nj = w\n");
    EXPECT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_EQ(dump(m_ini), "L<>[B]T<>N{j|w||0}");
}

TEST_F(IniFileTest, SaveReplacesTheFileAndLeavesNoTemporary)
{
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);
    m_ini["A"].set("k", "w");
    EXPECT_EQ(save_text(), "[A]\nk = w\n");
    EXPECT_FALSE(kest::file::exists((m_sPath + ".tmp").c_str()));
}

TEST_F(IniFileTest, LeftoverOfAKilledSaveIsRemovedByTheNextLoadOrSave)
{
    ASSERT_EQ(load_text("[a]\nk = v\n"), kest::EIniSuccess);
    const std::string sTemp = m_sPath + ".tmp";
    // Stands for a save that broke off halfway: the text ends within a value. The name is the
    // file's own path with ".tmp" added.
    CTempFolder::write(sTemp, "[a]\nk = ha");
    ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));

    // A missing file: the leftover goes all the same and the model stays.
    std::remove(m_sPath.c_str());
    CTempFolder::write(sTemp, "");
    EXPECT_EQ(m_ini.load(), kest::EIniCannotOpen);
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));
    EXPECT_EQ(entries(m_ini), (std::vector<std::string>{"[a]{k|v}"}));

    // The leftover is far longer than the new text, so any bytes kept from it would show in the
    // saved file.
    CTempFolder::write(sTemp, std::string(3000, ';'));
    EXPECT_EQ(save_text(), "[a]\nk = v\n");
    EXPECT_FALSE(kest::file::exists(sTemp.c_str()));

    // A folder of that name is the admin's: it stays.
    ASSERT_EQ(mkdir(sTemp.c_str(), 0700), 0);
    // The folder can be neither read nor removed as a leftover, but that must not make the load
    // fail.
    EXPECT_EQ(m_ini.load(), kest::EIniSuccess);
    EXPECT_TRUE(kest::file::exists(sTemp.c_str()));
    rmdir(sTemp.c_str());
}

TEST_F(IniFileTest, SaveIntoMissingFolderFailsAndLeavesNothing)
{
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);
    std::string sFolder = m_folder.file("nowhere");
    m_ini.name = kest::string((sFolder + "/config.ini").c_str(), true);
    // save() does not create missing folders; it fails, and the check below finds none made on the
    // way.
    EXPECT_EQ(m_ini.save(), kest::EIniCannotOpen);
    EXPECT_FALSE(kest::file::exists(sFolder.c_str()));
}

TEST_F(IniFileTest, FailedRenameKeepsWhatIsThere)
{
    // The target is a folder: the temporary file is written but cannot replace it.
    ASSERT_EQ(load_text("[A]\nk = v\n"), kest::EIniSuccess);
    std::string sFolder = m_folder.file("folder.ini");
    ASSERT_EQ(mkdir(sFolder.c_str(), 0755), 0);
    m_ini.name = kest::string(sFolder.c_str(), true);
    EXPECT_EQ(m_ini.save(), kest::EIniCannotOpen);
    // After the failed rename, the temporary file has to be removed again.
    EXPECT_FALSE(kest::file::exists((sFolder + ".tmp").c_str()));
    struct stat st;
    ASSERT_EQ(stat(sFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(IniFileTest, FullDiskKeepsTheOldFile)
{
    // /dev/full is a Linux device on which every write fails for lack of space; systems without it
    // skip the test.
    if (!kest::file::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string sOriginal = "; admin's file\n[A]\nk = v\n";
    ASSERT_EQ(load_text(sOriginal), kest::EIniSuccess);
    // Every write to the temporary file fails as on a full disk.
    ASSERT_EQ(symlink("/dev/full", (m_sPath + ".tmp").c_str()), 0);
    m_ini["A"].set("k", "changed");
    EXPECT_EQ(m_ini.save(), kest::EIniCannotOpen);
    // The old text is still there because the new one goes to the temporary file first and
    // replaces the original only after it was written in full.
    EXPECT_EQ(CTempFolder::read(m_sPath), sOriginal);
    struct stat st;
    // lstat asks about the name itself and does not follow links, so its failure shows that
    // nothing is left there, not even the link.
    EXPECT_NE(lstat((m_sPath + ".tmp").c_str(), &st), 0);
}

TEST_F(IniFileTest, SaveThroughALinkReplacesItsTargetAndKeepsTheLinkAndPermissions)
{
    // Several servers may share one file through links: an access change must reach the shared file.
    std::string sShared = m_folder.file("shared.ini");
    CTempFolder::write(sShared, "[A]\nk = v\n");
    ASSERT_EQ(chmod(sShared.c_str(), 0640), 0);
    std::string sLink = m_folder.file("config.ini");
    // The link's target is relative and therefore counts from the link's folder, not from the
    // working directory; a save has to resolve it that way.
    ASSERT_EQ(symlink("shared.ini", sLink.c_str()), 0);
    m_ini.name = kest::string(sLink.c_str(), true);
    ASSERT_EQ(m_ini.load(), kest::EIniSuccess);
    m_ini["A"].set("k", "changed");
    EXPECT_EQ(m_ini.save(), kest::EIniSuccess);

    struct stat st;
    // lstat looks at the link and not its target. A rename onto the link's own name would have put
    // a regular file there and left the shared file unchanged.
    ASSERT_EQ(lstat(sLink.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(CTempFolder::read(sShared), "[A]\nk = changed\n");
    ASSERT_EQ(stat(sShared.c_str(), &st), 0);
    // The saved text arrives in a newly made file, so the old permissions have to be carried over
    // to it. The mask removes the file type bits before the comparison.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(kest::file::exists((sShared + ".tmp").c_str()));
}

TEST_F(IniFileTest, SaveWithoutNameFails)
{
    // A model that was given no name can be filled like any other, but a save has nowhere to write
    // and fails.
    kest::ini_file ini;
    ini["A"].set("k", "v");
    EXPECT_EQ(ini.save(), kest::EIniCannotOpen);
}
} // namespace

TEST_F(IniFileTest, EmptySameLineCommentSurvivesEverySave)
{
    // "key = value ;" with nothing after the ';': the ';' stays through any number of saves.
    const std::string aCases[] = {
        "[User access]\nSTEAM_0:1:2 = bot ;\n",
        "[User access]\nSTEAM_0:1:2 = bot ;\nSTEAM_0:1:3 = config\n",
        "[User access]\nSTEAM_0:1:2 = bot ;",
        "[User access]\nSTEAM_0:1:2 = bot ;\n\nSTEAM_0:1:3 = config ;\n[Next]\n",
        "[User access]\nSTEAM_0:1:2=bot;\n# note\nSTEAM_0:1:3 = config ;  \n",
    };
    for (const std::string& sInput : aCases)
    {
        SCOPED_TRACE(sInput);
        ASSERT_EQ(load_text(sInput), kest::EIniSuccess);
        std::string sFirst = save_text();
        // The last case writes "bot;" without a space; the first save turns it into "bot ;", so
        // this search fits every case.
        EXPECT_NE(sFirst.find("bot ;"), std::string::npos) << sFirst;
        for (int iSave = 0; iSave < 3; ++iSave)
        {
            // Each round starts from the first saved text, not from the input, because that first
            // save may still have changed the spacing.
            ASSERT_EQ(load_text(sFirst), kest::EIniSuccess);
            EXPECT_EQ(save_text(), sFirst);
        }
    }
}
