#pragma once
// A directed graph stored as a vector of nodes, each with its vertex value and its outgoing arcs in
// creation order. Nodes are addressed by index (0 .. size()-1); erasing a node renumbers the higher ones.
#include "kest/assert.h"
#include "kest/vector.h"

namespace kest
{
template <typename Vertex, typename Edge, template <typename> class Container = vector> class graph
{
public:
    typedef Vertex vertex_t;
    typedef Edge edge_t;

    struct arc_t
    {
        Edge edge;
        int target; // index of the target node

        arc_t() : edge(), target(-1) {}
        arc_t(const Edge& e, int iTarget) : edge(e), target(iTarget) {}
    };

    typedef Container<arc_t> arcs_t;

    struct node_t
    {
        Vertex vertex;
        arcs_t neighbours; // outgoing arcs, in creation order
        graph* g;          // owning graph

        node_t() : vertex(), neighbours(), g(nullptr) {}
        node_t(const Vertex& v, graph* pGraph) : vertex(v), neighbours(), g(pGraph) {}

        // Appends an arc to target. An invalid target is refused (false) after the assertion.
        bool add_arc_to(int target, const Edge& edge)
        {
            KEST_ASSERT_TEXT(g->is_valid(target), "g->is_valid(target)");
            if (!g->is_valid(target))
                return false;
            // Arcs grow in small steps: a node has a handful of them, and a search reads them all.
            if (neighbours.size() == neighbours.capacity())
                neighbours.reserve_exact(neighbours.capacity() < 4 ? 4 : 2 * neighbours.capacity());
            neighbours.push_back(arc_t(edge, target));
            return true;
        }

        // Index into neighbours of the arc to target, or -1.
        int find_arc_to(int target) const
        {
            for (int i = 0; i < neighbours.size(); ++i)
                if (neighbours[i].target == target)
                    return i;
            return -1;
        }
        bool has_arc_to(int target) const { return find_arc_to(target) >= 0; }

        // Deletes the (first) arc to target; false if there is none.
        bool delete_arc_to(int target)
        {
            int i = find_arc_to(target);
            if (i < 0)
                return false;
            neighbours.erase(i);
            return true;
        }
    };

    typedef Container<node_t> nodes_t;

    graph() {}
    // Copies fix the nodes' back pointers to the new graph.
    graph(const graph& o) : m_cNodes(o.m_cNodes) { rebind(); }
    graph& operator=(const graph& o)
    {
        if (this != &o)
        {
            m_cNodes = o.m_cNodes;
            rebind();
        }
        return *this;
    }

    int size() const { return m_cNodes.size(); }
    bool empty() const { return m_cNodes.size() == 0; }
    bool is_valid(int i) const { return 0 <= i && i < m_cNodes.size(); }

    node_t& operator[](int i) { return m_cNodes[i]; }
    const node_t& operator[](int i) const { return m_cNodes[i]; }

    typename nodes_t::iterator begin() { return m_cNodes.begin(); }
    typename nodes_t::iterator end() { return m_cNodes.end(); }
    typename nodes_t::const_iterator begin() const { return m_cNodes.begin(); }
    typename nodes_t::const_iterator end() const { return m_cNodes.end(); }

    // Appends a node with no arcs and room for iArcs arcs; returns its index.
    int add(const Vertex& v, int iArcs = 0)
    {
        m_cNodes.push_back(node_t(v, this));
        node_t& n = m_cNodes.back();
        if (iArcs > 0)
            n.neighbours.reserve_exact(iArcs);
        return m_cNodes.size() - 1;
    }

    // Erases node i: arcs into it are removed, targets above it are decremented, higher nodes move down.
    void erase(int i)
    {
        KEST_ASSERT(is_valid(i));
        if (!is_valid(i))
            return;
        for (int n = 0; n < m_cNodes.size(); ++n)
        {
            arcs_t& arcs = m_cNodes[n].neighbours;
            for (int a = 0; a < arcs.size();)
            {
                if (arcs[a].target == i)
                    arcs.erase(a);
                else
                {
                    if (arcs[a].target > i)
                        --arcs[a].target;
                    ++a;
                }
            }
        }
        m_cNodes.erase(i);
    }

    void clear() { m_cNodes.clear(); }
    void reserve(int iNodes) { m_cNodes.reserve(iNodes); }

private:
    void rebind()
    {
        for (int i = 0; i < m_cNodes.size(); ++i)
            m_cNodes[i].g = this;
    }

    nodes_t m_cNodes;
};
} // namespace kest
