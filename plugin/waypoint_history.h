#pragma once
// Undo and redo for the waypoint editor: the last changes of the waypoint graph (waypoints, paths and the
// area table), one step per editing command or per automatically created waypoint.
//
// A step is what changed between the start and the end of an action. The history keeps a copy of the graph
// as it stood after the last step and compares the graph with it when an action ends, so an action records
// exactly what it changed (nothing when it failed or changed nothing), and its step holds the waypoints
// that differ, before and after. Undoing a step writes its "before" records back, redoing writes its
// "after" records; the graph then equals, waypoint for waypoint and path for path in their order, the one
// before (after) the action, so a saved file is the same byte for byte.
#include "kest/string.h"
#include "kest/vector.h"

#include "waypoint.h"

class CWaypointHistory
{
public:
    // Steps kept; the oldest is forgotten when one more is recorded.
    static constexpr int iMaxSteps = 64;
    // Memory the steps may hold together, in bytes (32 MB by default): a step on a big graph can hold most of
    // it (removing a low id renumbers every path above it), and then fewer steps are kept, oldest forgotten
    // first, but always the newest one.
    static long iMaxStoredBytes;

    // Forgets every step and the copy of the graph. Called whenever the graph is replaced as a whole
    // (cleared, loaded, generated), since no step fits the new one.
    static void Reset();

    // Brackets one editing action. Begin and End nest; only the outermost End records. End records a step
    // described by szDescription (copied) when the graph differs from the state at the outermost Begin, and
    // forgets every step that could be redone. True when a step was recorded. A Reset in between records
    // nothing. Both compare the whole graph with the copy (linear in its size); changes made between two
    // actions belong to neither.
    static void Begin();
    static bool End(const char* szDescription);
    // Ends an action that is known to have changed nothing, without comparing the graph.
    static void Cancel();

    // Puts the graph back as it was before the last recorded (or redone) step; false when there is none.
    // sDescription gets the step's description; bCountChanged tells whether the number of waypoints
    // changed, so that waypoint ids held elsewhere (players, items) must be checked.
    static bool Undo(kest::string& sDescription, bool& bCountChanged);
    // Does the last undone step again; false when there is none (a new step forgets the undone ones).
    static bool Redo(kest::string& sDescription, bool& bCountChanged);

    static int UndoSteps() { return m_aUndo.size(); }
    static int RedoSteps() { return m_aRedo.size(); }
    // Bytes the undo and redo steps hold now.
    static long StoredBytes() { return m_iStoredBytes; }

    // One waypoint as a step keeps it: its record and its outgoing paths in their order.
    struct CWaypointState
    {
        CWaypoint cWaypoint;
        TWaypointGraph::arcs_t aPaths;
    };
    // A waypoint id whose state differs between before and after; a side without it means the id did not
    // exist there (the graph was shorter).
    struct CChange
    {
        int id = -1;
        bool bBefore = false;
        bool bAfter = false;
        CWaypointState cBefore;
        CWaypointState cAfter;
    };
    struct CStep
    {
        kest::string sDescription;
        int iSizeBefore = 0;
        int iSizeAfter = 0;
        kest::vector<CChange> aChanges;
        bool bAreasChanged = false;
        kest::vector<kest::string> aAreasBefore;
        kest::vector<kest::string> aAreasAfter;
        // Memory the step holds, roughly.
        long iBytes = 0;
    };

private:
    // Writes one side of a step into a graph and an area table.
    static void Apply(const CStep& cStep, bool bAfter, TWaypointGraph& cGraph, kest::vector<kest::string>& aAreas);
    static bool Move(kest::vector<CStep>& aFrom, kest::vector<CStep>& aTo, bool bAfter, kest::string& sDescription,
                     bool& bCountChanged);

    static kest::vector<CStep> m_aUndo;
    static kest::vector<CStep> m_aRedo;
    // The graph and area table as the last step left them; valid from the first Begin after a Reset.
    static TWaypointGraph m_cCopy;
    static kest::vector<kest::string> m_aCopyAreas;
    static bool m_bCopyValid;
    static int m_iDepth;
    static long m_iStoredBytes;
};
