#pragma once
// Route search of one bot over the waypoint graph: an A* search spread over several frames, a route
// read waypoint by waypoint, and debug drawing of the route still ahead.
#include "kest/astar.h"
#include "kest/vector.h"

#include "waypoint.h"

class CWaypointNavigator
{
public:
    // Heuristic: straight-line distance between two waypoints.
    class CWaypointDistance
    {
    public:
        float operator()(const CWaypoint& a, const CWaypoint& b) const { return a.vOrigin.DistTo(b.vOrigin); }
    };

    // Cost of a path: its length.
    class CWaypointPathLength
    {
    public:
        float operator()(const CWaypointPath& p) const { return p.fLength; }
    };

    // A waypoint may be used unless its area is one of the areas to avoid (null: none). The areas are
    // taken when the object is made: the search asks about a waypoint only once it reaches it.
    class CCanUseWaypoint
    {
    public:
        explicit CCanUseWaypoint(const kest::vector<TAreaId>* pAvoidAreas = nullptr)
        {
            for (unsigned& i : m_aAvoid)
                i = 0;
            for (int i = 0; pAvoidAreas && i < pAvoidAreas->size(); ++i)
                m_aAvoid[(*pAvoidAreas)[i] / 32] |= 1u << ((*pAvoidAreas)[i] % 32);
        }
        bool operator()(const CWaypoint& w) const { return (m_aAvoid[w.iAreaId / 32] & (1u << (w.iAreaId % 32))) == 0; }

    protected:
        unsigned m_aAvoid[256 / 32]; // bit per area id
    };

    typedef kest::astar<CWaypoint, CWaypointPath, float, CWaypointDistance, CWaypointPathLength, CCanUseWaypoint,
                        kest::vector>
        TAStar;

    // How every bot's route is drawn (FPathDrawNone, FPathDrawLine, FPathDrawBeam); set by a command.
    static int iPathDrawFlags;

    CWaypointNavigator() : m_bSearchStarted(false), m_bSearchEnded(false), m_iPathIndex(-1), m_fNextDrawTime(0.0f) {}

    // Forgets the search and the route.
    void Stop()
    {
        m_bSearchStarted = false;
        m_bSearchEnded = false;
        m_iPathIndex = -1;
    }

    // Starts a search from iFrom to iTo (valid, distinct waypoints of the current graph) that avoids the
    // areas in pAvoidAreas (may be null) and expands at most iMaxSteps nodes per SearchStep (0: no limit).
    // The search matches the graph as it is now; set it up again after the graph changes.
    bool SearchSetup(int iFrom, int iTo, const kest::vector<TAreaId>* pAvoidAreas, int iMaxSteps);

    // Advances the search; true once it has ended (see PathFound). Without a search, the ended flag.
    bool SearchStep();

    // The search ended at the destination.
    bool PathFound() const { return m_bSearchEnded && m_cAStar.m_bFound; }

    // Waypoints of the route remain to be handed out. Only when PathFound().
    bool HasMoreCoords() const
    {
        return 0 <= m_iPathIndex && m_iPathIndex < m_cAStar.path().size();
    }

    // The route's next waypoint (iCurrent) and the one after it (iNext, -1 at the end). Only when
    // HasMoreCoords().
    void GetNextWaypoints(int& iCurrent, int& iNext);

    // Goes back one waypoint on the route (not before its start).
    void StepBack()
    {
        if (m_iPathIndex > 0)
            --m_iPathIndex;
    }

    // Draws the route still ahead, starting at vFrom, at most every 0.1 s, in the bot's colour.
    void DrawPath(unsigned char r, unsigned char g, unsigned char b, const Vector& vFrom);

    // The whole route (start first). Only when PathFound().
    const kest::vector<int>& GetPath() const { return m_cAStar.path(); }
    int GetPathIndex() const { return m_iPathIndex; }

protected:
    bool m_bSearchStarted;
    bool m_bSearchEnded;
    int m_iPathIndex; // next waypoint of the route to hand out; -1 before a route is there
    TAStar m_cAStar;
    float m_fNextDrawTime;
};
