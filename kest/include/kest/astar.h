#pragma once
// Incremental A* search over a kest::graph.
//
//   Heuristic:  Weight operator()(const Vertex& from, const Vertex& goal) const
//   EdgeCost:   Weight operator()(const Edge& edge) const
//   CanUse:     bool operator()(const Vertex& v) const     (false: the search never enters the node)
//
// set_graph() sizes the node records to the graph, setup() starts a search, and every step() call
// expands at most the step budget of nodes. The records are indexed like the graph, so a search matches
// the graph as it was at set_graph(); after the graph changes, set it again.
#include "kest/assert.h"
#include "kest/graph.h"
#include "kest/priority_queue.h"
#include "kest/vector.h"

namespace kest
{
template <typename Vertex, typename Edge, typename Weight, typename Heuristic, typename EdgeCost, typename CanUse,
          template <typename> class Container = vector>
class astar
{
public:
    typedef graph<Vertex, Edge, Container> graph_t;

    struct astar_node_t
    {
        Weight fWeight;    // cost of the best known route from the start
        Weight fHeuristic; // estimated cost from here to the goal, set when first reached
        int iParent;       // node the best known route arrives from; -1 unvisited (and the start)
        int iDepth;        // 0 open/unvisited; nodes on the route up to here once closed; 1 for refused nodes
    };

    typedef Container<astar_node_t> nodes_t;
    typedef typename nodes_t::iterator node_it;

    // True when a's estimated total cost is greater than b's: the queue's top is the cheapest open node.
    struct anode_less
    {
        bool operator()(const node_it& a, const node_it& b) const
        {
            return a->fWeight + a->fHeuristic > b->fWeight + b->fHeuristic;
        }
    };

    typedef priority_queue<node_it, Container<node_it>, anode_less> open_t;

    static const int iUnlimitedSteps = 2147483647;

    astar() : m_pGraph(nullptr), m_iGoal(-1), m_iMaxSteps(iUnlimitedSteps), m_iSteps(0), m_bFound(false) {}

    // Copies carry the search over; the open set is rebuilt to point into the copy's own node records.
    astar(const astar& o) { copy_from(o); }
    astar& operator=(const astar& o)
    {
        if (this != &o)
            copy_from(o);
        return *this;
    }

    // Uses g for the next searches: one record {0, 0, -1, 0} per node of g.
    void set_graph(const graph_t& g)
    {
        m_pGraph = &g;
        m_cOpen.clear();
        m_cNodes.clear();
        astar_node_t n = {Weight(0), Weight(0), -1, 0};
        m_cNodes.resize(g.size(), n);
    }

    // Starts a search from iFrom to iTo. Nodes refused by cCanUse are never entered (the start is
    // expanded anyway). iMaxSteps is the number of expansions per step() call; 0 means no limit.
    void setup(int iFrom, int iTo, const CanUse& cCanUse, int iMaxSteps)
    {
        KEST_ASSERT(m_pGraph != nullptr);
        m_cOpen.clear();
        m_cPath.clear();
        m_bFound = false;
        m_iSteps = 0;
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
        for (int i = 0; i < m_cNodes.size(); ++i)
        {
            m_cNodes[i].iParent = -1;
            m_cNodes[i].iDepth = cCanUse((*m_pGraph)[i].vertex) ? 0 : 1;
        }
        m_cNodes[iFrom].fWeight = Weight(0);
        m_cNodes[iFrom].iParent = -1;
        m_cOpen.push(m_cNodes.begin() + iFrom);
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
        while (!m_cOpen.empty() && m_iSteps < m_iMaxSteps)
        {
            node_it itCurrent = m_cOpen.top();
            m_cOpen.pop();
            int iCurrent = itCurrent.index();
            astar_node_t& cur = *itCurrent;
            cur.iDepth = cur.iParent == -1 ? 1 : m_cNodes[cur.iParent].iDepth + 1;

            if (iCurrent == m_iGoal)
            {
                m_bFound = true;
                build_path();
                return true;
            }

            const typename graph_t::node_t& node = (*m_pGraph)[iCurrent];
            const Vertex& goal = (*m_pGraph)[m_iGoal].vertex;
            for (int a = 0; a < node.neighbours.size(); ++a)
            {
                const typename graph_t::arc_t& arc = node.neighbours[a];
                astar_node_t& target = m_cNodes[arc.target];
                if (target.iDepth != 0)
                    continue;
                Weight w = cur.fWeight + m_cEdgeCost(arc.edge);
                if (target.iParent == -1)
                {
                    target.iParent = iCurrent;
                    target.fWeight = w;
                    target.fHeuristic = m_cHeuristic((*m_pGraph)[arc.target].vertex, goal);
                    m_cOpen.push(m_cNodes.begin() + arc.target);
                }
                else if (target.fWeight >= w)
                {
                    // A route of equal cost found later replaces the earlier one.
                    target.iParent = iCurrent;
                    target.fWeight = w;
                    m_cOpen.modify(m_cNodes.begin() + arc.target);
                }
            }
            ++m_iSteps;
        }
        return m_cOpen.empty();
    }

    bool found() const { return m_bFound; }

    // The route from start to goal (node indices); only meaningful when found().
    const Container<int>& path() const
    {
        KEST_ASSERT(m_bFound);
        return m_cPath;
    }

    // Node records, indexed like the graph.
    const nodes_t& nodes() const { return m_cNodes; }
    const graph_t* get_graph() const { return m_pGraph; }

private:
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
        m_cNodes = o.m_cNodes;
        m_pGraph = o.m_pGraph;
        m_cOpen.clear();
        // Elements are pushed in heap order, so every push keeps its position.
        for (int i = 0; i < o.m_cOpen.size(); ++i)
            m_cOpen.push(m_cNodes.begin() + o.m_cOpen.container()[i].index());
        m_cPath = o.m_cPath;
        m_iGoal = o.m_iGoal;
        m_iMaxSteps = o.m_iMaxSteps;
        m_iSteps = o.m_iSteps;
        m_bFound = o.m_bFound;
    }

    Heuristic m_cHeuristic;
    EdgeCost m_cEdgeCost;
    nodes_t m_cNodes;
    const graph_t* m_pGraph;
    open_t m_cOpen;
    Container<int> m_cPath;
    int m_iGoal;
    int m_iMaxSteps;
    int m_iSteps;

public:
    bool m_bFound; // the goal has been reached
};
} // namespace kest
