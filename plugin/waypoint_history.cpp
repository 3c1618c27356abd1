/*
 * Records edits of the waypoint graph as steps that can be undone and redone. A private copy holds
 * the graph as it stood after the last action; opening an action brings that copy up to date, and
 * closing it compares the copy with the live graph by waypoint id and stores both states of
 * whatever differs. Undoing or redoing writes one side of a step into the live graph and the copy
 * alike, then hands the step to the opposite stack. Actions may nest, and each opening needs one
 * matching End or Cancel.
 */
#include "waypoint_history.h"

#include <cstring>
#include <utility>

#include "logging.h"

kest::vector<CWaypointHistory::CStep> CWaypointHistory::m_aUndo;
kest::vector<CWaypointHistory::CStep> CWaypointHistory::m_aRedo;
TWaypointGraph CWaypointHistory::m_cCopy;
kest::vector<kest::string> CWaypointHistory::m_aCopyAreas;
bool CWaypointHistory::m_bCopyValid = false;
int CWaypointHistory::m_iDepth = 0;
// Limits the estimated size of the stored steps; the graph copy is not counted.
long CWaypointHistory::iMaxStoredBytes = 32L * 1024 * 1024;
long CWaypointHistory::m_iStoredBytes = 0;

namespace
{
// Exact comparison, bit for bit: a waypoint moved by a fraction of a unit has changed.
bool SameBits(const void* p1, const void* p2, size_t iSize) { return std::memcmp(p1, p2, iSize) == 0; }

bool SameWaypoint(const CWaypoint& a, const CWaypoint& b)
{
    return SameBits(&a.vOrigin.x, &b.vOrigin.x, sizeof(float)) && SameBits(&a.vOrigin.y, &b.vOrigin.y, sizeof(float)) &&
           SameBits(&a.vOrigin.z, &b.vOrigin.z, sizeof(float)) && a.iFlags == b.iFlags &&
           a.iArgument == b.iArgument && a.iAreaId == b.iAreaId;
}

// Order counts: the same paths listed in another order are a change.
bool SamePaths(const TWaypointGraph::arcs_t& a, const TWaypointGraph::arcs_t& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].target != b[i].target || !SameBits(&a[i].edge.fLength, &b[i].edge.fLength, sizeof(float)) ||
            a[i].edge.iFlags != b[i].edge.iFlags || a[i].edge.iArgument != b[i].edge.iArgument)
            return false;
    return true;
}

bool SameAreas(const kest::vector<kest::string>& a, const kest::vector<kest::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Owning copies of every name: copying a string of the table itself would take its characters away.
void CopyAreas(const kest::vector<kest::string>& aFrom, kest::vector<kest::string>& aTo)
{
    // The target is emptied first, so source and target must be different tables.
    aTo.clear();
    aTo.reserve(aFrom.size());
    for (int i = 0; i < aFrom.size(); ++i)
        aTo.push_back(aFrom[i].duplicate());
}

// Takes the waypoint with its outgoing paths only; a path into it is part of the state of the
// waypoint it starts from.
CWaypointHistory::CWaypointState StateOf(const TWaypointNode& cNode)
{
    CWaypointHistory::CWaypointState cState;
    cState.cWaypoint = cNode.vertex;
    cState.aPaths = cNode.neighbours;
    return cState;
}

// An estimate by element counts, without spare capacity. Both states are counted: a moved waypoint
// with three paths adds six arcs.
long BytesOf(const CWaypointHistory::CStep& cStep)
{
    long iBytes = (long)sizeof(cStep) + cStep.sDescription.size();
    for (const CWaypointHistory::CChange& c : cStep.aChanges)
        iBytes += (long)sizeof(c) + (long)(c.cBefore.aPaths.size() + c.cAfter.aPaths.size()) * sizeof(TWaypointArc);
    for (const kest::string& s : cStep.aAreasBefore)
        iBytes += (long)sizeof(s) + s.size() + 1;
    for (const kest::string& s : cStep.aAreasAfter)
        iBytes += (long)sizeof(s) + s.size() + 1;
    return iBytes;
}
} // namespace

// The nesting depth stays as it is. An action open at this moment still needs its End, which then
// finds no valid copy and records nothing.
void CWaypointHistory::Reset()
{
    m_aUndo.clear();
    m_aRedo.clear();
    m_cCopy.clear();
    m_aCopyAreas.clear();
    m_bCopyValid = false;
    m_iStoredBytes = 0;
}

void CWaypointHistory::Begin()
{
    if (m_iDepth++ > 0)
        return;
    const TWaypointGraph& cGraph = CWaypoints::GetGraph();
    // A differing count also takes the whole graph anew, so the loop below can use each id in both
    // graphs.
    if (!m_bCopyValid || m_cCopy.size() != cGraph.size())
    {
        // The first action after a reset: the graph as it is now is where the steps start from.
        m_cCopy = cGraph;
        CopyAreas(CWaypoints::GetAreas(), m_aCopyAreas);
        m_bCopyValid = true;
        return;
    }
    // What changed since the last action without being one (the item registry marks button waypoints and
    // door paths) is no part of this action's step: the copy takes it over.
    for (int id = 0; id < cGraph.size(); ++id)
    {
        TWaypointNode& cNode = m_cCopy[id];
        if (!SameWaypoint(cNode.vertex, cGraph[id].vertex) || !SamePaths(cNode.neighbours, cGraph[id].neighbours))
        {
            cNode.vertex = cGraph[id].vertex;
            cNode.neighbours = cGraph[id].neighbours;
        }
    }
    if (!SameAreas(m_aCopyAreas, CWaypoints::GetAreas()))
        CopyAreas(CWaypoints::GetAreas(), m_aCopyAreas);
}

bool CWaypointHistory::End(const char* szDescription)
{
    TVX_ASSERT_EXIT(m_iDepth > 0, return false);
    // The depth drops before the copy is checked, so the calls stay balanced even when no step is
    // made.
    if (--m_iDepth > 0 || !m_bCopyValid)
        return false;

    const TWaypointGraph& cGraph = CWaypoints::GetGraph();
    const kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    CStep cStep;
    cStep.iSizeBefore = m_cCopy.size();
    cStep.iSizeAfter = cGraph.size();
    // Runs to the larger size so that added and removed ids are met too: growing from 5 to 7
    // waypoints records ids 5 and 6 with no state before.
    const int iIds = cStep.iSizeBefore > cStep.iSizeAfter ? cStep.iSizeBefore : cStep.iSizeAfter;
    for (int id = 0; id < iIds; ++id)
    {
        bool bBefore = id < cStep.iSizeBefore, bAfter = id < cStep.iSizeAfter;
        if (bBefore && bAfter && SameWaypoint(m_cCopy[id].vertex, cGraph[id].vertex) &&
            SamePaths(m_cCopy[id].neighbours, cGraph[id].neighbours))
            continue;
        CChange cChange;
        cChange.id = id;
        cChange.bBefore = bBefore;
        cChange.bAfter = bAfter;
        if (bBefore)
            cChange.cBefore = StateOf(m_cCopy[id]);
        if (bAfter)
            cChange.cAfter = StateOf(cGraph[id]);
        cStep.aChanges.push_back(std::move(cChange));
    }
    cStep.bAreasChanged = !SameAreas(m_aCopyAreas, aAreas);
    if (cStep.bAreasChanged)
    {
        CopyAreas(m_aCopyAreas, cStep.aAreasBefore);
        CopyAreas(aAreas, cStep.aAreasAfter);
    }
    // An action that changed nothing leaves the redo steps usable.
    if (cStep.aChanges.empty() && !cStep.bAreasChanged)
        return false;

    cStep.sDescription = kest::string(szDescription ? szDescription : "", true);
    // The copy follows the graph: the next step starts where this one ends.
    Apply(cStep, true, m_cCopy, m_aCopyAreas);
    // The redo steps were recorded against a graph that this action has just changed, so they
    // can't be applied any more.
    m_aRedo.clear();
    cStep.iBytes = BytesOf(cStep);
    // Summed afresh because Move shifts steps between the stacks without adjusting the total.
    m_iStoredBytes = 0;
    for (const CStep& cKept : m_aUndo)
        m_iStoredBytes += cKept.iBytes;
    // The oldest steps go first. With a limit of 32 MB, 30 MB kept and a new step of 4 MB, they go
    // until at most 28 MB remain. A step larger than the limit empties the stack and is still
    // stored.
    while (!m_aUndo.empty() &&
           (m_aUndo.size() >= iMaxSteps || m_iStoredBytes + cStep.iBytes > iMaxStoredBytes))
    {
        m_iStoredBytes -= m_aUndo[0].iBytes;
        m_aUndo.erase(0);
    }
    m_iStoredBytes += cStep.iBytes;
    m_aUndo.push_back(std::move(cStep));
    return true;
}

// Closes one level without recording. Edits already made stay in the graph; after an outermost
// Cancel, the next Begin takes them into the copy.
void CWaypointHistory::Cancel()
{
    TVX_ASSERT_EXIT(m_iDepth > 0, return);
    --m_iDepth;
}

// Expects the graph in the step's opposite state, since ids without a recorded change are left
// untouched.
void CWaypointHistory::Apply(const CStep& cStep, bool bAfter, TWaypointGraph& cGraph,
                             kest::vector<kest::string>& aAreas)
{
    const int iSize = bAfter ? cStep.iSizeAfter : cStep.iSizeBefore;
    // Ids beyond the size go (paths into them belong to changed waypoints, which are written below).
    while (cGraph.size() > iSize)
        cGraph.erase(cGraph.size() - 1);
    // Blank waypoints only make room: each new id exists on this side alone, so it has a change
    // that fills it below. Undoing a removal from 10 to 9 adds id 9 blank, then writes its old
    // state.
    while (cGraph.size() < iSize)
        cGraph.add(CWaypoint());
    for (const CChange& cChange : cStep.aChanges)
    {
        // An id missing on this side lies beyond the graph's new size and must not be indexed.
        if (!(bAfter ? cChange.bAfter : cChange.bBefore))
            continue;
        const CWaypointState& cState = bAfter ? cChange.cAfter : cChange.cBefore;
        TWaypointNode& cNode = cGraph[cChange.id];
        cNode.vertex = cState.cWaypoint;
        cNode.neighbours = cState.aPaths;
    }
    if (cStep.bAreasChanged)
        CopyAreas(bAfter ? cStep.aAreasAfter : cStep.aAreasBefore, aAreas);
}

// On failure the description is left as it was and no step changes stacks.
bool CWaypointHistory::Move(kest::vector<CStep>& aFrom, kest::vector<CStep>& aTo, bool bAfter,
                            kest::string& sDescription, bool& bCountChanged)
{
    bCountChanged = false;
    if (aFrom.empty())
        return false;
    // A graph changed since the last step (by no action) would not match the step's records.
    TVX_ASSERT_EXIT(m_bCopyValid, return false);
    // The step is moved out first because pop_back destroys the element.
    CStep cStep(std::move(aFrom.back()));
    aFrom.pop_back();

    Apply(cStep, bAfter, CWaypoints::GetGraph(), CWaypoints::GetAreas());
    // The copy must follow, as the next action is compared against it.
    Apply(cStep, bAfter, m_cCopy, m_aCopyAreas);
    CWaypoints::RebuildGrid();

    // The step keeps its own description for the way back, so the caller gets a duplicate.
    sDescription = cStep.sDescription.duplicate();
    bCountChanged = cStep.iSizeBefore != cStep.iSizeAfter;
    aTo.push_back(std::move(cStep));
    return true;
}

bool CWaypointHistory::Undo(kest::string& sDescription, bool& bCountChanged)
{
    return Move(m_aUndo, m_aRedo, false, sDescription, bCountChanged);
}

bool CWaypointHistory::Redo(kest::string& sDescription, bool& bCountChanged)
{
    return Move(m_aRedo, m_aUndo, true, sDescription, bCountChanged);
}
