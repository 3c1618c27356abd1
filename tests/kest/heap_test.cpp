#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kest/heap.h"
#include "kest/priority_queue.h"
#include "kest/vector.h"

namespace
{
// "greater" as the less function: a min-heap, the way the route search orders its open set.
struct Greater
{
    bool operator()(int a, int b) const { return a > b; }
};

bool IsMinHeap(const int* p, int n)
{
    for (int i = 1; i < n; ++i)
        if (p[(i - 1) / 2] > p[i])
            return false;
    return true;
}

// Elements with a key and an identity; order by key only, so ties show which one the heap keeps on top.
struct Item
{
    int iKey;
    int iId;
    bool operator==(const Item& o) const { return iId == o.iId; }
};
struct ItemGreater
{
    bool operator()(const Item& a, const Item& b) const { return a.iKey > b.iKey; }
};

TEST(Heap, PushAndPopGiveAscendingOrder)
{
    const int aValues[] = {5, 3, 8, 1, 9, 2, 7, 3, 0, 6};
    kest::vector<int> v;
    for (int x : aValues)
    {
        v.push_back(x);
        kest::heap_adjust_up(v.data(), v.size() - 1, Greater());
        ASSERT_TRUE(IsMinHeap(v.data(), v.size()));
    }
    std::string s;
    while (!v.empty())
    {
        s += std::to_string(v[0]) + " ";
        kest::heap_pop(v.data(), v.size(), Greater());
        v.pop_back();
        ASSERT_TRUE(IsMinHeap(v.data(), v.size()));
    }
    EXPECT_EQ("0 1 2 3 3 5 6 7 8 9 ", s);
}

TEST(Heap, EqualParentStopsTheClimb)
{
    kest::vector<Item> v;
    v.push_back({1, 100});
    v.push_back({1, 101});
    kest::heap_adjust_up(v.data(), 1, ItemGreater());
    EXPECT_EQ(100, v[0].iId);
}

TEST(Heap, AdjustDownTakesRightChildOnlyWhenStrictlyCheaper)
{
    // Top is expensive, both children equal: the left one rises.
    Item a[] = {{9, 0}, {2, 1}, {2, 2}};
    kest::heap_adjust_down(a, 0, 3, ItemGreater());
    EXPECT_EQ(1, a[0].iId);
    EXPECT_EQ(0, a[1].iId);
    EXPECT_EQ(2, a[2].iId);

    Item b[] = {{9, 0}, {3, 1}, {2, 2}};
    kest::heap_adjust_down(b, 0, 3, ItemGreater());
    EXPECT_EQ(2, b[0].iId);
    EXPECT_EQ(0, b[2].iId);
}

TEST(Heap, AdjustDownWithoutChildrenInRangeDoesNothing)
{
    int a[] = {9, 1, 2};
    kest::heap_adjust_down(a, 0, 1, Greater());
    EXPECT_EQ(9, a[0]);
    EXPECT_EQ(1, a[1]);
}

TEST(Heap, ModifyMovesUpOrDown)
{
    int a[] = {1, 3, 2, 4, 5, 6, 7};
    a[5] = 0; // cheaper than its ancestors: climbs to the top
    kest::heap_modify(a, 5, 7, Greater());
    EXPECT_TRUE(IsMinHeap(a, 7));
    EXPECT_EQ(0, a[0]);

    a[0] = 10; // more expensive: sinks
    kest::heap_modify(a, 0, 7, Greater());
    EXPECT_TRUE(IsMinHeap(a, 7));
    EXPECT_EQ(1, a[0]);
}

TEST(Heap, AssertionsOnBadPositionsChangeNothing)
{
    int a[] = {1, 2, 3};
    testing::internal::CaptureStdout();
    kest::heap_pop(a, 0, Greater());
    kest::heap_adjust_down(a, 4, 3, Greater());
    kest::heap_modify(a, 3, 3, Greater());
    kest::heap_modify(a, -1, 3, Greater());
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (iSize > 0)"));
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (iPos <= iSize)"));
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (0 <= iPos && iPos < iSize)"));
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(2, a[1]);
    EXPECT_EQ(3, a[2]);
}

TEST(PriorityQueue, TopIsSmallestAndModifyRestoresOrder)
{
    kest::priority_queue<Item, kest::vector<Item>, ItemGreater> q;
    EXPECT_TRUE(q.empty());
    q.push({5, 0});
    q.push({3, 1});
    q.push({8, 2});
    q.push({4, 3});
    EXPECT_EQ(4, q.size());
    EXPECT_EQ(1, q.top().iId);

    // Lower the key of item 2 in place, then tell the queue.
    for (int i = 0; i < q.size(); ++i)
        if (q.container()[i].iId == 2)
            const_cast<Item&>(q.container()[i]).iKey = 1;
    q.modify({0, 2});
    EXPECT_EQ(2, q.top().iId);

    std::string s;
    while (!q.empty())
    {
        s += std::to_string(q.top().iId);
        q.pop();
    }
    EXPECT_EQ("2130", s);
}

TEST(PriorityQueue, ModifyOfAbsentElementIsAsserted)
{
    kest::priority_queue<int, kest::vector<int>, Greater> q;
    q.push(1);
    testing::internal::CaptureStdout();
    q.modify(7);
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (it != m_cContainer.end())")) << sOut;
    EXPECT_EQ(1, q.top());
    q.clear();
    EXPECT_TRUE(q.empty());
}
// Keeps the positions the queue reports, indexed by item id.
struct ItemPlaced
{
    std::vector<int>* pPositions = nullptr;
    void operator()(const Item& e, int iPos) const { (*pPositions)[e.iId] = iPos; }
};

// A queue that keeps positions and one that scans, driven through the same random pushes, pops and key
// changes (many equal keys): they pop the same items in the same order, and every kept position is where
// the item really is.
TEST(PriorityQueue, KeptPositionsGiveTheSameOrderAsTheScan)
{
    std::vector<int> aPositions(4000, -1);
    kest::priority_queue<Item, kest::vector<Item>, ItemGreater, ItemPlaced> qKept;
    qKept.placed().pPositions = &aPositions;
    kest::priority_queue<Item, kest::vector<Item>, ItemGreater> qScan;
    unsigned iSeed = 5;
    auto next = [&iSeed]() {
        iSeed = iSeed * 1664525u + 1013904223u;
        return iSeed >> 8;
    };
    int iNextId = 0;
    std::string sKept, sScan;
    for (int iOp = 0; iOp < 6000; ++iOp)
    {
        unsigned r = next() % 10;
        if ((r < 4 || qScan.empty()) && iNextId < 4000)
        {
            Item it = {(int)(next() % 50), iNextId++};
            qKept.push(it);
            qScan.push(it);
        }
        else if (r < 7 && !qScan.empty())
        {
            sKept += std::to_string(qKept.top().iId) + " ";
            sScan += std::to_string(qScan.top().iId) + " ";
            aPositions[qKept.top().iId] = -1;
            qKept.pop();
            qScan.pop();
        }
        else if (!qScan.empty())
        {
            // A key of some open item goes down (or stays), as a cheaper route does to a node.
            int iPos = (int)(next() % qScan.size());
            Item it = qScan.container()[iPos];
            int iKey = it.iKey - (int)(next() % 3);
            const_cast<Item&>(qScan.container()[iPos]).iKey = iKey;
            qScan.modify(it);
            ASSERT_GE(aPositions[it.iId], 0);
            qKept.at(aPositions[it.iId]).iKey = iKey;
            qKept.modify_at(aPositions[it.iId]);
        }
        for (int i = 0; i < qKept.size(); ++i)
            ASSERT_EQ(i, aPositions[qKept.container()[i].iId]);
    }
    EXPECT_EQ(sScan, sKept);
    EXPECT_GT(sKept.size(), 2000u);
}
} // namespace
