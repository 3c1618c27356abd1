/*
 * Drives kest::graph<int, float> through adding, linking, erasing and copying nodes. Nodes are
 * addressed by dense index and carry a back pointer g, through which add_arc_to checks its target.
 * Arcs hold target indices, so erasing a node has to renumber them and copying a graph has to
 * rebind the back pointers. Arc lists are mostly compared as text from Arcs, which makes their
 * order part of the check.
 */
#include <gtest/gtest.h>

#include <string>

#include "kest/graph.h"

namespace
{
typedef kest::graph<int, float> TGraph;

// Arcs of node n as "target:edge" pairs, in order.
std::string Arcs(const TGraph& g, int n)
{
    std::string s;
    for (int i = 0; i < g[n].neighbours.size(); ++i)
    {
        if (!s.empty())
            s += ' ';
        // The edge is cut to an int, so tests comparing this text use whole weights.
        s += std::to_string(g[n].neighbours[i].target) + ":" + std::to_string((int)g[n].neighbours[i].edge);
    }
    return s;
}

TEST(Graph, AddReturnsDenseIndicesAndKeepsArcOrder)
{
    TGraph g;
    EXPECT_EQ(0, g.add(10));
    EXPECT_EQ(1, g.add(11, 4));
    EXPECT_EQ(2, g.add(12));
    EXPECT_EQ(3, g.size());
    EXPECT_GE(g[1].neighbours.capacity(), 4);
    EXPECT_EQ(11, g[1].vertex);
    EXPECT_EQ(&g, g[2].g);

    EXPECT_TRUE(g[0].add_arc_to(2, 5.0f));
    EXPECT_TRUE(g[0].add_arc_to(1, 7.0f));
    EXPECT_EQ("2:5 1:7", Arcs(g, 0));
    EXPECT_TRUE(g[0].has_arc_to(1));
    EXPECT_FALSE(g[1].has_arc_to(0));

    EXPECT_TRUE(g[0].delete_arc_to(2));
    EXPECT_FALSE(g[0].delete_arc_to(2));
    EXPECT_EQ("1:7", Arcs(g, 0));
}

TEST(Graph, ArcToInvalidTargetIsAssertedAndRefused)
{
    TGraph g;
    g.add(1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(g[0].add_arc_to(1, 1.0f));
    EXPECT_FALSE(g[0].add_arc_to(-1, 1.0f));
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("Assert failed: (g->is_valid(target))")) << sOut;
    EXPECT_EQ(0, g[0].neighbours.size());
}

TEST(Graph, IsValidBounds)
{
    TGraph g;
    EXPECT_FALSE(g.is_valid(0));
    g.add(1);
    g.add(2);
    EXPECT_FALSE(g.is_valid(-1));
    EXPECT_TRUE(g.is_valid(0));
    EXPECT_TRUE(g.is_valid(1));
    EXPECT_FALSE(g.is_valid(2));
    g.clear();
    EXPECT_EQ(0, g.size());
    EXPECT_FALSE(g.is_valid(0));
}

TEST(Graph, EraseRemovesArcsIntoNodeAndRenumbersHigherTargets)
{
    TGraph g;
    for (int i = 0; i < 5; ++i)
        g.add(100 + i);
    g[0].add_arc_to(2, 1);
    g[0].add_arc_to(4, 2);
    g[0].add_arc_to(1, 3);
    g[2].add_arc_to(3, 4);
    g[3].add_arc_to(2, 5);
    g[4].add_arc_to(2, 6);
    g[4].add_arc_to(0, 7);

    // Node 0 has arcs to 2, 4 and 1. The first goes with its target, 4 becomes 3, and 1 lies below
    // the erased index and stays, giving "3:2 1:3". Old node 4 moves to index 3 and keeps only its
    // arc to 0.
    g.erase(2);
    ASSERT_EQ(4, g.size());
    EXPECT_EQ(100, g[0].vertex);
    EXPECT_EQ(101, g[1].vertex);
    EXPECT_EQ(103, g[2].vertex);
    EXPECT_EQ(104, g[3].vertex);
    EXPECT_EQ("3:2 1:3", Arcs(g, 0));
    EXPECT_EQ("", Arcs(g, 1));
    EXPECT_EQ("", Arcs(g, 2)); // old 3 pointed only to the erased node
    EXPECT_EQ("0:7", Arcs(g, 3));
}

TEST(Graph, CopyRebindsBackPointers)
{
    TGraph g;
    g.add(1);
    g.add(2);
    g[0].add_arc_to(1, 1);
    TGraph h(g);
    EXPECT_EQ(&h, h[0].g);
    EXPECT_EQ(&h, h[1].g);
    EXPECT_EQ("1:1", Arcs(h, 0));
    // Adding to the copy checks the copy's size, not the original's.
    h.add(3);
    // Index 2 exists in h but not in g, so a back pointer still aimed at g would refuse this arc.
    EXPECT_TRUE(h[0].add_arc_to(2, 9));
}
TEST(Graph, ArcsTakeRoomInSmallSteps)
{
    // A node's arcs are few: they grow 4, 8, 16 instead of taking a vector's first 32 slots.
    TGraph g;
    for (int i = 0; i < 10; ++i)
        g.add(i);
    EXPECT_EQ(0, g[0].neighbours.capacity());
    // The fifth arc outgrows 4 slots and takes 8.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(g[0].add_arc_to(i, 1.0f));
    EXPECT_EQ(8, g[0].neighbours.capacity());
    // The add runs inside the condition, so node 10 exists before its capacity is read; any other
    // index gives -1 and fails the comparison.
    EXPECT_EQ(3, g.add(13, 3) == 10 ? g[10].neighbours.capacity() : -1);
}
} // namespace
