/*
 * Checks the kest text helpers that split, trim, unescape, lower the case, match prefixes and
 * endings and parse whole numbers. Four of the tests run a table of inputs through one helper and
 * compare the results with the expected ones. A string built from a bare literal only refers to
 * it, so the escape and lower-case tests also check that the referred characters stay as they
 * were.
 */
#include <gtest/gtest.h>

#include "kest/test_util.h"
#include "kest/text.h"

namespace
{
// The brackets make empty pieces visible: two empty pieces give "<><>", while an empty array gives
// "".
std::string joined(const kest::vector<kest::string>& a)
{
    std::string s;
    for (const kest::string& p : a)
        s += "<" + std::string(p.c_str(), p.size()) + ">";
    return s;
}

TEST(Text, Split)
{
    struct
    {
        const char* szText;
        bool bTrim;
        const char* szPieces;
    } aCases[] = {
        {"a,,b", false, "<a><><b>"},    {"", false, "<>"},
        {"abc", false, "<abc>"},        {" a , b\t,c ", true, "<a><b><c>"},
        {" a , b", false, "< a >< b>"}, {",", false, "<><>"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szText);
        kest::vector<kest::string> aOut;
        // A piece already in the array must survive, as split appends to its output and does not
        // clear it.
        aOut.push_back(kest::string("kept"));
        kest::split(kest::string(c.szText), aOut, ',', c.bTrim);
        EXPECT_EQ(joined(aOut), std::string("<kept>") + c.szPieces);
        // Starts at 1 to pass over "kept"; a piece with text must own its characters and not point
        // into the split text.
        for (int i = 1; i < aOut.size(); ++i)
            EXPECT_TRUE(aOut[i].owns() || aOut[i].empty());
    }
}

TEST(Text, Trim)
{
    struct
    {
        const char* szText;
        const char* szTrimmed;
    } aCases[] = {{"  a b \t\r\n", "a b"}, {"", ""}, {" \t ", ""}, {"x", "x"}, {"\r\nx", "x"}};
    for (const auto& c : aCases)
    {
        kest::string s(c.szText);
        kest::trim(s);
        EXPECT_EQ(s, c.szTrimmed);
        kest::string sOwned(c.szText, true);
        kest::trim(sOwned);
        EXPECT_EQ(sOwned, c.szTrimmed);
    }
}

TEST(Text, Escape)
{
    struct
    {
        std::string sText;
        std::string sEscaped;
    } aCases[] = {
        {"a\\,b", "a,b"},   {"a\\nb", "a\nb"},  {"\\\\", "\\"}, {"\\t\\r", "\t\r"}, {"x\\0y", bytes("x\0y")},
        {"plain", "plain"}, {"end\\", "end\\"}, // a lone final backslash is kept
        {"\\q", "q"},     {bytes("a\0\\n"), bytes("a\0\n")}, // a zero before the escape does not hide it
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sText);
        // The size is passed because a zero inside the text would otherwise end it early.
        kest::string s(c.sText.c_str(), (int)c.sText.size(), false);
        kest::escape(s);
        EXPECT_EQ(std::string(s.c_str(), s.size()), c.sEscaped);
    }
    const char* szLiteral = "a\\nb";
    kest::string s(szLiteral);
    kest::escape(s);
    EXPECT_STREQ(szLiteral, "a\\nb"); // the referred text is not written
}

TEST(Text, LowerCase)
{
    // In ASCII '@' comes just before 'A' and '[' just after 'Z', so a range test off by one would
    // change them.
    char szText[] = "AbZ\xC9\x80@[";
    kest::string s(szText);
    kest::lower_case(s);
    EXPECT_EQ(s, "abz\xC9\x80@[");
    EXPECT_STREQ(szText, "AbZ\xC9\x80@["); // a copy was made first
    kest::string sLower("abc");
    kest::lower_case(sLower);
    EXPECT_FALSE(sLower.owns()); // nothing to change, nothing copied
}

TEST(Text, StartsAndEndsWith)
{
    kest::string s("General.mod");
    EXPECT_TRUE(kest::starts_with(s, "Gen"));
    EXPECT_TRUE(kest::starts_with(s, ""));
    EXPECT_FALSE(kest::starts_with(s, "gen"));
    EXPECT_TRUE(kest::ends_with(s, ".mod"));
    EXPECT_FALSE(kest::ends_with(s, ".MOD"));
    // Here and in the next check the text is shorter than what is looked for, which must give
    // false.
    EXPECT_FALSE(kest::ends_with(kest::string("od"), ".mod"));
    EXPECT_FALSE(kest::starts_with(kest::string("Ge"), "Gen"));
}

TEST(Text, WholeNumber)
{
    const struct
    {
        const char* szText;
        bool bWhole;
        int iValue;
    } aCases[] = {
        {"12", true, 12},           {"-5", true, -5},        {"+7", true, 7},          {"007", true, 7},
        {"-0", true, 0},            {"2147483647", true, 2147483647},                  {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},   {"-99999999999999999999", false, 0},               {"-5.7", false, 0},
        {"5x", false, 0},           {"1e3", false, 0},       {" 5", false, 0},         {"5 ", false, 0},
        {"", false, 0},             {"-", false, 0},         {"+", false, 0},          {"--5", false, 0},
    };
    for (const auto& c : aCases)
    {
        // No case expects 99, so a refused text such as "5x" passes only if the call stores 0.
        int iValue = 99;
        EXPECT_EQ(c.bWhole, kest::whole_number(c.szText, iValue)) << c.szText;
        EXPECT_EQ(c.iValue, iValue) << c.szText;
    }
    int iValue = 99;
    EXPECT_FALSE(kest::whole_number(nullptr, iValue));
}
} // namespace
