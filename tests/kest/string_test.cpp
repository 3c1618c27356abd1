/*
 * Checks kest::string, which either refers to outside characters or owns a copy, and
 * string_buffer, which appends into a fixed caller buffer or into owned storage that grows.
 * Pointer comparisons show whether text was copied, handed over or left in place. Where an assert
 * is expected, printed_by collects the output so that both the message and the result after it can
 * be checked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kest/string.h"
#include "kest/test_util.h"
#include "kest/text.h"

namespace
{
using kest::string;
using kest::string_buffer;

TEST(String, RefersUnlessACopyIsAsked)
{
    const char* szText = "abc";
    string sRef(szText);
    EXPECT_FALSE(sRef.owns());
    EXPECT_EQ(sRef.c_str(), szText);
    EXPECT_EQ(sRef.size(), 3);

    string sCopy(szText, true);
    EXPECT_TRUE(sCopy.owns());
    EXPECT_NE(sCopy.c_str(), szText);
    EXPECT_EQ(sCopy, "abc");

    string sPart("abcdef", 2, true);
    EXPECT_EQ(sPart, "ab");

    string sEmpty;
    EXPECT_FALSE(sEmpty.owns());
    EXPECT_EQ(sEmpty.c_str()[0], 0);
    EXPECT_EQ(string(nullptr).size(), 0);
}

TEST(String, CopyingAnOwningStringHandsItOver)
{
    string sRef("literal");
    // Copying a string that only refers shares the pointer and leaves the source as it was.
    string sRefCopy(sRef);
    EXPECT_EQ(sRefCopy.c_str(), sRef.c_str());
    EXPECT_EQ(sRef, "literal");

    string sOwner("text", true);
    const char* pChars = sOwner.c_str();
    // Copying from an owner moves the characters: the same pointer turns up in the new string and
    // the source becomes empty. Assignment below does the same, so code that needs both strings
    // must call duplicate().
    string sTaker(sOwner);
    EXPECT_EQ(sTaker.c_str(), pChars);
    EXPECT_TRUE(sTaker.owns());
    EXPECT_TRUE(sOwner.empty());
    EXPECT_FALSE(sOwner.owns());

    string sAssigned;
    sAssigned = sTaker;
    EXPECT_EQ(sAssigned.c_str(), pChars);
    EXPECT_TRUE(sTaker.empty());

    string sIndependent = sAssigned.duplicate();
    EXPECT_TRUE(sIndependent.owns());
    EXPECT_NE(sIndependent.c_str(), pChars);
    EXPECT_EQ(sIndependent, "text");
    EXPECT_EQ(sAssigned, "text");
}

TEST(String, Substr)
{
    char szBuffer[] = "hello world";
    string s(szBuffer);
    string sCopy = s.substr(6, 5);
    EXPECT_TRUE(sCopy.owns());
    EXPECT_EQ(sCopy, "world");
    EXPECT_EQ(s, "hello world");
    EXPECT_EQ(s.substr(6), "world");

    // Passing false asks for a piece without a copy. It has to be terminated inside the source, so
    // the source must be writable, which is why szBuffer is an array and not a literal.
    string sPiece = s.substr(0, 5, false);
    EXPECT_FALSE(sPiece.owns());
    EXPECT_EQ(sPiece.c_str(), szBuffer);
    EXPECT_EQ(sPiece, "hello");
    EXPECT_EQ(szBuffer[5], 0); // the zero went into the source
}

TEST(String, FindAndReverseFind)
{
    // The value for "not found" is a large positive number, so a test for -1 or for a negative
    // result would miss it.
    EXPECT_EQ(string::npos, 0x3FFFFFFF);
    string s("abcabc");
    EXPECT_EQ(s.find('c'), 2);
    EXPECT_EQ(s.find('c', 3), 5);
    EXPECT_EQ(s.find('c', 6), string::npos);
    EXPECT_EQ(s.find('x'), string::npos);
    EXPECT_EQ(s.find("ca"), 2);
    EXPECT_EQ(s.find("bc", 2), 4);
    EXPECT_EQ(s.find("abcd"), string::npos);
    EXPECT_EQ(s.rfind('a'), 3);
    // The second argument is the last index looked at: from 2 backwards the 'a' at 3 is out of
    // reach and the one at 0 is found.
    EXPECT_EQ(s.rfind('a', 2), 0);
    EXPECT_EQ(s.rfind('c', 0), string::npos);
    EXPECT_EQ(string().rfind('a'), string::npos);
    EXPECT_EQ(s.rfind('a', -1), string::npos); // nothing lies at or before -1

    string sZero(bytes("ab\0c").c_str(), 4, true);
    EXPECT_EQ(sZero.size(), 4);
    EXPECT_EQ(sZero.find('c'), string::npos); // the scan stops at the zero
}

TEST(String, EraseAndCompare)
{
    string s("abcdef");
    // Removes two characters from index 1, "bc". The string only referred to a literal, so it must
    // take its own copy before changing anything.
    s.erase(1, 2);
    EXPECT_EQ(s, "adef");
    EXPECT_TRUE(s.owns()); // the literal was not written
    s.erase(2);
    EXPECT_EQ(s, "ad");

    EXPECT_TRUE(string("abc") == string("abc", true));
    EXPECT_FALSE(string("abc") == "ABC");
    EXPECT_FALSE(string("abc") == "abcd");
    EXPECT_TRUE(string("ab") != "abc");

    bool bEqual = true;
    // The cast selects the comparison with a character pointer. A null there prints the assert and
    // then compares as unequal.
    std::string sOut = printed_by([&] { bEqual = string("abc") == (const char*)nullptr; });
    EXPECT_FALSE(bEqual);
    EXPECT_NE(sOut.find("Assert failed: (sz); in operator==(), file "), std::string::npos) << sOut;
}

TEST(StringBuffer, FixedBufferIsNeverWrittenPast)
{
    char szBuffer[16];
    std::memset(szBuffer, 'Z', sizeof(szBuffer));
    // Only 8 of the 16 bytes are offered; the remaining 'Z' bytes reveal a write past the
    // capacity.
    string_buffer sb(szBuffer, 8);
    EXPECT_TRUE(sb.is_fixed());
    sb.append("abc");
    EXPECT_EQ(sb.c_str(), szBuffer);
    // Capacity 8 holds 7 characters and the zero, so after "abc" only "defg" fits. The rest is
    // dropped and the assert is printed.
    std::string sOut = printed_by([&] { sb.append("defghijk"); });
    EXPECT_EQ(sb, "abcdefg");
    EXPECT_EQ(szBuffer[7], 0);
    EXPECT_NE(sOut.find("Assert failed: (!this->m_iStatic); in append(), file "), std::string::npos) << sOut;

    sb.clear();
    sOut = printed_by([&] { sb.appendf("%d-%s", 12345, "long text"); });
    EXPECT_EQ(sb, "12345-l");
    EXPECT_NE(sOut.find("Assert failed: (!this->m_iStatic)"), std::string::npos);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(szBuffer[i], 'Z');
}

TEST(StringBuffer, NoFixedBufferGivenWorksOwned)
{
    std::string sOut = printed_by([] {
        // A null buffer with no capacity trips the assert, then the object carries on with owned
        // storage.
        string_buffer sb(nullptr, 0);
        EXPECT_FALSE(sb.is_fixed());
        sb.append("still works");
        EXPECT_EQ(sb, "still works");
    });
    EXPECT_NE(sOut.find("Assert failed: (szBuffer && iCapacity > 0)"), std::string::npos) << sOut;
}

TEST(StringBuffer, FixedBufferKeepsItsStorageAfterTextFunctions)
{
    char szBuffer[16];
    std::memset(szBuffer, 'Z', sizeof(szBuffer));
    string_buffer sb(szBuffer, 8);
    sb.append("  ABC ");
    // Both functions change the text to "abc" but must leave it in szBuffer with the limit of 8,
    // or the next append would not stop at "abcdefg".
    kest::lower_case(sb);
    kest::trim(sb);
    std::string sOut = printed_by([&] { sb.append("defghijk"); });
    EXPECT_EQ(sb.c_str(), szBuffer);
    EXPECT_EQ(sb, "abcdefg");
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(szBuffer[i], 'Z');
}

TEST(StringBuffer, OwnedBufferGrowsByDoubling)
{
    string_buffer sb;
    EXPECT_FALSE(sb.is_fixed());
    sb.append('a');
    EXPECT_EQ(sb.capacity(), 16);
    sb.append("bcdefghijklmnop"); // 16 characters need 17 bytes
    EXPECT_EQ(sb.capacity(), 32);
    // 16 + 100 + 1 characters give 117, which need 118 bytes with the zero, so the capacity
    // doubles from 32 through 64 to 128.
    sb.appendf("%s%d", std::string(100, 'x').c_str(), 7);
    EXPECT_EQ(sb.size(), 117);
    EXPECT_EQ(sb.capacity(), 128);
    sb.truncate(3);
    EXPECT_EQ(sb, "abc");
    sb += "d";
    sb += 'e';
    sb += string("f");
    EXPECT_EQ(sb, "abcdef");
    EXPECT_EQ(sb.view(), "abcdef");

    // After an assignment through the base class it adopts the new text and still grows safely.
    static_cast<string&>(sb) = string("xy", true);
    // The assignment bypassed string_buffer, so the append must work from the new text and not
    // from the earlier capacity of 128: 2 + 40 characters give 42.
    sb.append(std::string(40, 'z').c_str());
    EXPECT_EQ(sb.size(), 42);
    static_cast<string&>(sb) = string("ref");
    // The text now refers to a literal, so shortening it must not write the zero into the literal
    // itself.
    sb.truncate(2);
    EXPECT_EQ(sb, "re");
    sb.append("!");
    EXPECT_EQ(sb, "re!");
    sb.clear();
    EXPECT_EQ(sb, "");
}
} // namespace
