#pragma once
// Incremental A* search over a kest::graph.
//
//   Heuristic:  Weight operator()(const Vertex& from, const Vertex& goal) const
//   EdgeCost:   Weight operator()(const Edge& edge) const
//   CanUse:     bool operator()(const Vertex& v) const     (false: the search never enters the node)
//   CanTake:    bool operator()(const Vertex& from, const Vertex& to, const Edge& edge) const
//               (false: the search never takes the arc; by default every arc is taken)
//
// set_graph() sizes the node records to the graph, setup() starts a search, and every step() call
// expands at most the step budget of nodes. The records are indexed like the graph, so a search matches
// the graph as it was at set_graph(); after the graph changes, set it again.
//
// A search touches only the records of the nodes it reaches: each record carries the number of the search
// that last wrote it, and a record of an older search counts as unvisited (CanUse is asked when the search
// first reaches the node). The open set keeps every open node's heap position, so a
// cheaper arrival restores the heap from there.
#include "kest/assert.h"
#include "kest/graph.h"
#include "kest/priority_queue.h"
#include "kest/vector.h"

namespace kest
{
// Takes every arc.
struct astar_take_every_arc
{
    template <typename Vertex, typename Edge>
    bool operator()(const Vertex&, const Vertex&, const Edge&) const
    {
        return true;
    }
};

template <typename Vertex, typename Edge, typename Weight, typename Heuristic, typename EdgeCost, typename CanUse,
          template <typename> class Container = vector, typename CanTake = astar_take_every_arc>
class astar
{
public:
    typedef graph<Vertex, Edge, Container> graph_t;

    struct astar_node_t
    {
        Weight fWeight;        // cost of the best known route from the start
        Weight fHeuristic;     // estimated cost from here to the goal, set when first reached
        int iParent;           // node the best known route arrives from; -1 unvisited (and the start)
        int iDepth;            // 0 open/unvisited; nodes on the route up to here once closed; 1 for refused nodes
        unsigned iGeneration;  // search that last wrote the record; the fields above hold only for that one
    };

    typedef Container<astar_node_t> nodes_t;

    // An open node with its estimated total cost (fWeight + fHeuristic, as the record has them).
    struct open_entry_t
    {
        Weight fTotal;
        int iNode;
    };

    // True when a's estimated total cost is greater than b's: the queue's top is the cheapest open node.
    struct anode_less
    {
        bool operator()(const open_entry_t& a, const open_entry_t& b) const { return a.fTotal > b.fTotal; }
    };

    // Writes each open node's heap position into the positions (indexed like the graph, apart from the
    // records so that the heap's moves touch a small block).
    struct open_placed
    {
        Container<int>* pPositions = nullptr;
        void operator()(const open_entry_t& e, int iPos) const { pPositions->data()[e.iNode] = iPos; }
    };

    typedef priority_queue<open_entry_t, Container<open_entry_t>, anode_less, open_placed> open_t;

    static const int iUnlimitedSteps = 2147483647;

    astar()
        : m_pGraph(nullptr), m_iGoal(-1), m_iMaxSteps(iUnlimitedSteps), m_iSteps(0), m_iExpanded(0), m_iGeneration(0),
          m_bFound(false)
    {
        m_cOpen.placed().pPositions = &m_cHeapPos;
    }

    // Copies carry the search over, with their own records.
    astar(const astar& o) { copy_from(o); }
    astar& operator=(const astar& o)
    {
        if (this != &o)
            copy_from(o);
        return *this;
    }

    // Uses g for the next searches: one record per node of g, none of them visited.
    void set_graph(const graph_t& g)
    {
        m_pGraph = &g;
        m_cOpen.clear();
        if (m_cNodes.size() != g.size())
        {
            astar_node_t n = {Weight(0), Weight(0), -1, 0, 0};
            m_cNodes.resize(g.size(), n);
            m_cHeapPos.resize(g.size(), -1);
        }
        // Records kept from searches on another graph belong to older searches: next_generation() makes
        // them unvisited.
        next_generation();
    }

    // Starts a search from iFrom to iTo. Nodes refused by cCanUse are never entered (the start is
    // expanded anyway), arcs refused by cCanTake never taken. iMaxSteps is the number of expansions per
    // step() call; 0 means no limit.
    void setup(int iFrom, int iTo, const CanUse& cCanUse, int iMaxSteps, const CanTake& cCanTake = CanTake())
    {
        KEST_ASSERT(m_pGraph != nullptr);
        m_cOpen.clear();
        m_cPath.clear();
        m_bFound = false;
        m_iSteps = 0;
        m_iExpanded = 0;
        m_iGoal = iTo;
        m_iMaxSteps = iMaxSteps == 0 ? iUnlimitedSteps : iMaxSteps;
        if (m_pGraph == nullptr)
        {
            m_iGoal = -1;
            return;
        }
        KEST_ASSERT(m_pGraph->is_valid(iFrom) && m_pGraph->is_valid(iTo));
        KEST_ASSERT(m_cNodes.size() == m_pGraph->size());
        if (!m_pGraph->is_valid(iFrom) || !m_pGraph->is_valid(iTo) || m_cNodes.size() != m_pGraph->size())
        {
            m_iGoal = -1;
            return;
        }
        m_cCanUse = cCanUse;
        m_cCanTake = cCanTake;
        next_generation();
        astar_node_t& start = m_cNodes[iFrom];
        start.fWeight = Weight(0);
        start.fHeuristic = Weight(0);
        start.iParent = -1;
        start.iDepth = 0;
        start.iGeneration = m_iGeneration;
        m_cOpen.push(open_entry_t{start.fWeight + start.fHeuristic, iFrom});
    }

    // Expands at most the budget of nodes. True when the search has ended: the goal was reached
    // (found() is true) or the open set ran empty. False: budget used up, call again.
    bool step()
    {
        m_iSteps = 0;
        if (m_iGoal < 0 || m_pGraph == nullptr)
            return true;
        // The records are indexed like the graph at setup; once nodes were added or erased an arc may
        // point past them, so the search ends without a route.
        KEST_ASSERT(m_cNodes.size() == m_pGraph->size());
        if (m_cNodes.size() != m_pGraph->size())
        {
            m_cOpen.clear();
            m_iGoal = -1;
            return true;
        }
        astar_node_t* pNodes = m_cNodes.data();
        const typename graph_t::node_t* pGraph = &(*m_pGraph)[0];
        const Vertex& goal = pGraph[m_iGoal].vertex;
        const unsigned iGeneration = m_iGeneration;
        while (!m_cOpen.empty() && m_iSteps < m_iMaxSteps)
        {
            const int iCurrent = m_cOpen.top().iNode;
            m_cOpen.pop();
            astar_node_t& cur = pNodes[iCurrent];
            cur.iDepth = cur.iParent == -1 ? 1 : pNodes[cur.iParent].iDepth + 1;

            if (iCurrent == m_iGoal)
            {
                m_bFound = true;
                build_path();
                return true;
            }

            const typename graph_t::arcs_t& arcs = pGraph[iCurrent].neighbours;
            const typename graph_t::arc_t* pArcs = arcs.data();
            const int iArcs = arcs.size();
            for (int a = 0; a < iArcs; ++a)
            {
                const typename graph_t::arc_t& arc = pArcs[a];
                astar_node_t& target = pNodes[arc.target];
                if (target.iGeneration != iGeneration)
                {
                    target.iGeneration = iGeneration;
                    target.iParent = -1;
                    target.iDepth = m_cCanUse(pGraph[arc.target].vertex) ? 0 : 1;
                }
                if (target.iDepth != 0 || !m_cCanTake(pGraph[iCurrent].vertex, pGraph[arc.target].vertex, arc.edge))
                    continue;
                Weight w = cur.fWeight + m_cEdgeCost(arc.edge);
                if (target.iParent == -1)
                {
                    target.iParent = iCurrent;
                    target.fWeight = w;
                    target.fHeuristic = m_cHeuristic(pGraph[arc.target].vertex, goal);
                    m_cOpen.push(open_entry_t{target.fWeight + target.fHeuristic, arc.target});
                }
                else if (target.fWeight >= w)
                {
                    // A route of equal cost found later replaces the earlier one. Its key is the same, and
                    // restoring the heap around an unchanged key moves nothing, so only a cheaper one does.
                    const bool bCheaper = target.fWeight != w;
                    target.iParent = iCurrent;
                    target.fWeight = w;
                    if (bCheaper)
                    {
                        const int iPos = m_cHeapPos.data()[arc.target];
                        m_cOpen.at(iPos).fTotal = target.fWeight + target.fHeuristic;
                        m_cOpen.modify_at(iPos);
                    }
                }
            }
            ++m_iSteps;
            ++m_iExpanded;
        }
        return m_cOpen.empty();
    }

    bool found() const { return m_bFound; }
    // Nodes the search has expanded since its setup (the goal's arrival not counted); once a search ended
    // without the goal, every node it could reach.
    int expanded() const { return m_iExpanded; }

    // The route from start to goal (node indices); only meaningful when found().
    const Container<int>& path() const
    {
        KEST_ASSERT(m_bFound);
        return m_cPath;
    }

    // Node records, indexed like the graph; those of nodes the last search did not reach are left over
    // from earlier searches.
    const nodes_t& nodes() const { return m_cNodes; }
    const graph_t* get_graph() const { return m_pGraph; }

private:
    // Makes every record one of an older search. After 2^32 searches the numbers start again.
    void next_generation()
    {
        if (++m_iGeneration == 0)
        {
            for (int i = 0; i < m_cNodes.size(); ++i)
                m_cNodes[i].iGeneration = 0;
            m_iGeneration = 1;
        }
    }

    void build_path()
    {
        int n = m_cNodes[m_iGoal].iDepth;
        m_cPath.resize(n);
        int i = n - 1;
        for (int iNode = m_iGoal; iNode != -1 && i >= 0; iNode = m_cNodes[iNode].iParent)
            m_cPath[i--] = iNode;
    }

    void copy_from(const astar& o)
    {
        m_cHeuristic = o.m_cHeuristic;
        m_cEdgeCost = o.m_cEdgeCost;
        m_cCanUse = o.m_cCanUse;
        m_cCanTake = o.m_cCanTake;
        m_cNodes = o.m_cNodes;
        m_pGraph = o.m_pGraph;
        // The heap positions are in the copied records; only the placement hook is the copy's own.
        m_cHeapPos = o.m_cHeapPos;
        m_cOpen = o.m_cOpen;
        m_cOpen.placed().pPositions = &m_cHeapPos;
        m_cPath = o.m_cPath;
        m_iGoal = o.m_iGoal;
        m_iMaxSteps = o.m_iMaxSteps;
        m_iSteps = o.m_iSteps;
        m_iExpanded = o.m_iExpanded;
        m_iGeneration = o.m_iGeneration;
        m_bFound = o.m_bFound;
    }

    Heuristic m_cHeuristic;
    EdgeCost m_cEdgeCost;
    CanUse m_cCanUse;
    CanTake m_cCanTake;
    nodes_t m_cNodes;
    Container<int> m_cHeapPos; // heap position of each open node
    const graph_t* m_pGraph;
    open_t m_cOpen;
    Container<int> m_cPath;
    int m_iGoal;
    int m_iMaxSteps;
    int m_iSteps;
    int m_iExpanded;
    unsigned m_iGeneration;

public:
    bool m_bFound; // the goal has been reached
};
} // namespace kest
