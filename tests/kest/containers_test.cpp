/*
 * Exercises the kest containers, smart pointers, bitset and small utilities through googletest,
 * pinning exact capacities, element order and ownership counts. Misuse runs in a lambda under
 * printed_by, whose returned text is searched for the assertion's wording; the test then goes on,
 * so a failed assertion has to print and return instead of ending the process. The searched texts
 * contain asserted expressions, so renaming a member such as m_iSize breaks these tests. Each test
 * builds its own objects and none depends on another having run.
 */
#include <gtest/gtest.h>

#include "kest/bitset.h"
#include "kest/list.h"
#include "kest/memory.h"
#include "kest/string.h"
#include "kest/test_util.h"
#include "kest/utility.h"
#include "kest/vector.h"

namespace
{
// Puts a space after every element, the last one too: {0, 1} gives "0 1 " and an empty vector
// gives "". Expected texts need that final space.
std::string items(const kest::vector<int>& v)
{
    std::string s;
    for (int i : v)
        s += std::to_string(i) + " ";
    return s;
}

TEST(Vector, GrowsFrom32ByDoubling)
{
    kest::vector<int> v;
    EXPECT_EQ(v.capacity(), 0);
    v.push_back(1);
    EXPECT_EQ(v.capacity(), 32);
    // Starts at 1 because one element is already in: 31 more pushes fill the first block exactly,
    // so the push after the loop is the one that has to double.
    for (int i = 1; i < 32; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacity(), 32);
    v.push_back(32);
    EXPECT_EQ(v.capacity(), 64);
    kest::vector<int> w;
    // reserve rounds up along the doubling steps 32, 64, 128 and stops at the first that holds
    // 100.
    w.reserve(100);
    EXPECT_EQ(w.capacity(), 128);
}

TEST(Vector, ExactReserveTakesNoMoreRoom)
{
    kest::vector<int> v;
    v.reserve_exact(3);
    EXPECT_EQ(v.capacity(), 3);
    for (int i = 0; i < 3; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacity(), 3);
    v.reserve_exact(2); // never shrinks
    EXPECT_EQ(v.capacity(), 3);
    v.push_back(3); // growth beyond it doubles as usual
    EXPECT_EQ(v.capacity(), 6);
    EXPECT_EQ("0 1 2 3 ", items(v));
}

TEST(Vector, CopiesTakeExactlyTheRoomOfTheirElements)
{
    kest::vector<int> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacity(), 32);
    kest::vector<int> c(v);
    EXPECT_EQ(c.capacity(), 5);
    EXPECT_EQ("0 1 2 3 4 ", items(c));
    kest::vector<int> a;
    a = v;
    EXPECT_EQ(a.capacity(), 5);
    // The copy's block of 5 is full, so it doubles from its own size to 10 and does not jump to
    // the 32 of a fresh vector.
    a.push_back(5);
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_EQ("0 1 2 3 4 5 ", items(a));
}

TEST(Vector, ElementsMoveAsRawBytes)
{
    // Owning strings and lists survive reallocation without being copied.
    kest::vector<kest::string> aTexts;
    aTexts.push_back(kest::string("first", true));
    // Taken before the growth. The 101 strings outgrow 32 and then 64 slots; an unchanged address
    // afterwards shows that the characters were not copied to a new buffer.
    const char* pChars = aTexts[0].c_str();
    kest::vector<kest::list<int>> aLists;
    aLists.emplace_back().push_back(7);
    for (int i = 0; i < 100; ++i)
    {
        aTexts.push_back(kest::string(std::to_string(i).c_str(), true));
        aLists.emplace_back().push_back(i);
    }
    EXPECT_EQ(aTexts[0].c_str(), pChars);
    EXPECT_EQ(aTexts[0], "first");
    EXPECT_EQ(aTexts[100], "99");
    EXPECT_EQ(aLists[0].front(), 7);
    EXPECT_EQ(aLists[100].back(), 99);

    // An element of the vector itself may be appended while it grows.
    kest::vector<kest::string> aSelf;
    aSelf.push_back(kest::string("x"));
    // The push that finds 32 elements has to grow while its argument still refers into the old
    // block, so the element must not be read from there once that block is gone.
    for (int i = 0; i < 40; ++i)
        aSelf.push_back(aSelf[0]);
    EXPECT_EQ(aSelf[40], "x");
}

TEST(Vector, InsertAndEraseShiftTheTail)
{
    kest::vector<int> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(i);
    v.insert(1, 9);
    EXPECT_EQ(items(v), "0 9 1 2 3 ");
    // Position 5 equals the size, which is still valid and appends; only a greater position
    // asserts.
    v.insert(5, 8);
    EXPECT_EQ(items(v), "0 9 1 2 3 8 ");
    v.insert(v.begin(), 7);
    EXPECT_EQ(items(v), "7 0 9 1 2 3 8 ");
    v.erase(0);
    EXPECT_EQ(items(v), "0 9 1 2 3 8 ");
    // Erasing the 9 from "0 9 1 2 3 8" returns an iterator to its follower, the 1. The range erase
    // below then takes positions 1 and 2, the values 1 and 2, and leaves "0 3 8".
    kest::vector<int>::iterator it = v.erase(v.begin() + 1);
    EXPECT_EQ(*it, 1);
    v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(items(v), "0 3 8 ");
    EXPECT_EQ(v.find(8), 2);
    EXPECT_EQ(v.find(5), -1);
    v.pop_back();
    EXPECT_EQ(v.back(), 3);
    v.resize(4, 6);
    EXPECT_EQ(items(v), "0 3 6 6 ");
    v.clear();
    EXPECT_TRUE(v.empty());
}

TEST(Vector, IndexAssertions)
{
    kest::vector<int> v(3, 1);
    std::string sOut = printed_by(
        [&]
        {
            int i = v[3]; // within the allocated block, past the size
            (void)i;
        });
    EXPECT_NE(sOut.find("Assert failed: (iPos < m_iSize); in operator[](), file "), std::string::npos) << sOut;
    sOut = printed_by(
        [&]
        {
            int i = *(v.begin() + 3);
            (void)i;
        });
    EXPECT_NE(sOut.find("Assert failed: (iPos < m_iSize); in operator*(), file "), std::string::npos) << sOut;
    sOut = printed_by([&] { v.insert(7, 5); });
    EXPECT_NE(sOut.find("Assert failed: (iPos <= m_iSize)"), std::string::npos) << sOut;
    EXPECT_EQ(items(v), "1 1 1 5 "); // recovered by appending
    sOut = printed_by([&] { v.erase(9); });
    EXPECT_EQ(v.size(), 4);
    // A valid erase prints nothing. It also removes the 5 that the refused insert appended, which
    // leaves the three ones checked at the end.
    EXPECT_EQ(printed_by([&] { v.erase(3); }), "");

    // Far out of range, negative, or on an empty vector: the assertion, then zeroed spare bytes instead of
    // memory past the block (the sanitizer build checks it).
    kest::vector<int> vEmpty;
    const kest::vector<int>& vConst = v;
    sOut = printed_by(
        [&]
        {
            EXPECT_EQ(vEmpty.back(), 0);
            EXPECT_EQ(vEmpty[0], 0);
            EXPECT_EQ(vConst[-1], 0);
            EXPECT_EQ(*(v.begin() + 1000), 0);
            v[100000] = 9; // written into the spare, not into the vector or past it
        });
    EXPECT_NE(sOut.find("Assert failed: (iPos < m_iSize)"), std::string::npos) << sOut;
    EXPECT_EQ(items(v), "1 1 1 ");
}

TEST(List, OrderInsertErase)
{
    kest::list<int> l;
    l.push_back(2);
    l.push_front(1);
    l.push_back(4);
    kest::list<int>::iterator it = l.begin();
    ++it;
    ++it;
    // The iterator stands on the 4, and insert puts the new value in front of it, so 1 2 4 becomes
    // 1 2 3 4.
    l.insert(it, 3);
    std::string s;
    for (int i : l)
        s += std::to_string(i);
    EXPECT_EQ(s, "1234");
    EXPECT_EQ(l.size(), 4);
    EXPECT_EQ(l.front(), 1);
    EXPECT_EQ(l.back(), 4);
    it = l.erase(l.begin());
    EXPECT_EQ(*it, 2);
    EXPECT_EQ(l.size(), 3);

    std::string sOut = printed_by([&] { EXPECT_EQ(l.erase(l.end()), l.end()); });
    EXPECT_NE(sOut.find("Assert failed: (m_pCurrent)"), std::string::npos) << sOut;
    EXPECT_EQ(l.size(), 3);
    l.clear();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.begin(), l.end());

    // The end of a list, dereferenced after the assertion, reads only the sentinel's own zeroed bytes.
    kest::list<std::pair<long, long>> lPairs;
    // Reading the second half of a two-long element requires the sentinel to hold zeroed room for
    // a whole element, not just for its first bytes.
    sOut = printed_by([&] { EXPECT_EQ(lPairs.front().second, 0); });
    EXPECT_NE(sOut.find("Assert failed: (m_pCurrent)"), std::string::npos) << sOut;
}

// Reports its destruction by incrementing a counter that the test owns and that has to outlive the
// object. The virtual destructor lets a CDerived be deleted through a CCounted pointer.
struct CCounted
{
    explicit CCounted(int* pDeleted) : m_pDeleted(pDeleted) {}
    virtual ~CCounted() { ++*m_pDeleted; }
    int* m_pDeleted;
};
struct CDerived : CCounted
{
    explicit CDerived(int* pDeleted) : CCounted(pDeleted) {}
    int m_iValue = 5;
};

TEST(SharedPtr, CountsOwnersAndDeletesWithTheLast)
{
    // Declared outside the inner block, because the pointers destroyed at its closing brace still
    // write to it.
    int iDeleted = 0;
    {
        kest::shared_ptr<CCounted> a(new CDerived(&iDeleted));
        EXPECT_EQ(a.use_count(), 1);
        kest::shared_ptr<CCounted> b = a;
        EXPECT_EQ(a.use_count(), 2);
        kest::shared_ptr<CDerived> d = kest::static_pointer_cast<CDerived>(b);
        EXPECT_EQ(a.use_count(), 3);
        EXPECT_EQ(d->m_iValue, 5);
        EXPECT_TRUE(d == a);
        // Two of the three owners let go here: a by reset, b by taking over an empty pointer. Only
        // d keeps the object alive, hence no deletion yet and a count of 1.
        a.reset();
        b = kest::shared_ptr<CCounted>();
        EXPECT_EQ(iDeleted, 0);
        EXPECT_EQ(d.use_count(), 1);
        kest::shared_ptr<CCounted> m = kest::make_shared<CCounted>(&iDeleted);
        EXPECT_EQ(m.use_count(), 1);
    }
    // The CDerived died with d and the CCounted from make_shared with m.
    EXPECT_EQ(iDeleted, 2);

    kest::shared_ptr<CCounted> pNull;
    std::string sOut = printed_by([&] { EXPECT_EQ(pNull.operator->(), nullptr); });
    EXPECT_NE(sOut.find("Assert failed: (m_pPtr)"), std::string::npos) << sOut;
}

TEST(UniquePtr, SingleOwner)
{
    int iDeleted = 0;
    {
        kest::unique_ptr<CCounted> p(new CCounted(&iDeleted));
        p.reset(new CCounted(&iDeleted));
        EXPECT_EQ(iDeleted, 1);
        kest::unique_ptr<CCounted> q(std::move(p));
        EXPECT_FALSE(p);
        EXPECT_TRUE(q);
        // release gives up ownership without deleting, so the raw pointer has to be deleted by
        // hand to bring the count to 2.
        CCounted* pRaw = q.release();
        EXPECT_FALSE(q);
        delete pRaw;
        EXPECT_EQ(iDeleted, 2);
        q.reset(new CCounted(&iDeleted));
    }
    EXPECT_EQ(iDeleted, 3);
    kest::unique_ptr<CCounted> pNull;
    std::string sOut = printed_by([&] { EXPECT_EQ(pNull.operator->(), nullptr); });
    EXPECT_NE(sOut.find("Assert failed: (ptr)"), std::string::npos) << sOut;
}

TEST(Bitset, EightBitsToAByte)
{
    kest::base_bitset b(20);
    b.set(0);
    b.set(9);
    b.set(19);
    // Bit i lies in byte i / 8 at bit i % 8, lowest first: 9 is bit 1 of byte 1 (0x02), 19 is bit
    // 3 of byte 2 (0x08).
    EXPECT_EQ(b.data()[0], 0x01);
    EXPECT_EQ(b.data()[1], 0x02);
    EXPECT_EQ(b.data()[2], 0x08);
    EXPECT_TRUE(b.test(9));
    EXPECT_FALSE(b.test(8));
    b.reset(9);
    EXPECT_FALSE(b.test(9));

    b.resize(3);
    b.resize(20);
    EXPECT_FALSE(b.test(19)); // bits beyond a shrink come back clear
    EXPECT_TRUE(b.test(0));

    // Starts as true, so the false seen afterwards must come from test() itself.
    bool bSet = true;
    std::string sOut = printed_by([&] { bSet = b.test(20); });
    EXPECT_FALSE(bSet);
    EXPECT_NE(sOut.find("Assert failed: (iIndex < m_iSize)"), std::string::npos) << sOut;
    sOut = printed_by([&] { b.set(25); });
    EXPECT_NE(sOut.find("Assert failed: (iIndex < m_iSize)"), std::string::npos) << sOut;
    b.reset();
    EXPECT_FALSE(b.any());
}

TEST(Utility, PairMinMaxSwap)
{
    kest::pair<int, kest::string> p = kest::make_pair(1, kest::string("a"));
    EXPECT_EQ(p.first, 1);
    EXPECT_EQ(p.second, "a");
    EXPECT_EQ(kest::min(3, 2), 2);
    EXPECT_EQ(kest::max(3, 2), 3);
    int a = 1, b = 2;
    kest::swap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}
} // namespace
