#pragma once
// Route search of one bot over the waypoint graph: an A* search spread over several frames, a route
// read waypoint by waypoint, and debug drawing of the route still ahead.
#include "kest/astar.h"
#include "kest/vector.h"

#include "mod.h"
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

    // A path may be taken unless its fall would kill: a damage path whose drop (between the two waypoints)
    // takes at least the health given; 0 or less: every path.
    class CCanTakePath
    {
    public:
        explicit CCanTakePath(int iHealth = 0) : m_iHealth(iHealth) {}
        bool operator()(const CWaypoint& a, const CWaypoint& b, const CWaypointPath& p) const
        {
            return m_iHealth <= 0 || !(p.iFlags & FPathDamage) ||
                   CMod::FallDamage(a.vOrigin.z - b.vOrigin.z) < (float)m_iHealth;
        }

    protected:
        int m_iHealth;
    };

    typedef kest::astar<CWaypoint, CWaypointPath, float, CWaypointDistance, CWaypointPathLength, CCanUseWaypoint,
                        kest::vector, CCanTakePath>
        TAStar;

    // How every bot's route is drawn (FPathDrawNone, FPathDrawLine, FPathDrawBeam); set by a command.
    static int iPathDrawFlags;

    CWaypointNavigator()
        : m_bSearchStarted(false), m_bSearchEnded(false), m_bAvoidsFalls(false), m_iSearchFrom(-1), m_iSearchTo(-1),
          m_iSearchSteps(0), m_iSearchHealth(0), m_iPathIndex(-1), m_fNextDrawTime(0.0f)
    {
    }

    // Forgets the search and the route.
    void Stop()
    {
        m_bSearchStarted = false;
        m_bSearchEnded = false;
        m_iPathIndex = -1;
    }

    // Starts a search from iFrom to iTo (valid, distinct waypoints of the current graph) that avoids the
    // areas in pAvoidAreas (may be null) and expands at most iMaxSteps nodes per SearchStep (0: no limit).
    // With iHealth above 0 it takes no fall that hurts that much: when no other way leads there, it searches
    // again taking every fall if the ways without them reach less than a quarter of the graph (a player
    // cornered on a ledge jumps after all), and else ends without a route.
    // The search matches the graph as it is now; set it up again after the graph changes.
    bool SearchSetup(int iFrom, int iTo, const kest::vector<TAreaId>* pAvoidAreas, int iMaxSteps, int iHealth = 0);

    // Advances the search; true once it has ended (see PathFound). Without a search, the ended flag.
    bool SearchStep();

    // The search ended at the destination.
    bool PathFound() const { return m_bSearchEnded && m_cAStar.m_bFound; }

    // The health whose deadly falls the route found avoids; 0: it may take any.
    int AvoidedFallsHealth() const { return m_bAvoidsFalls ? m_iSearchHealth : 0; }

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
    bool m_bAvoidsFalls; // the search refuses falls that would kill; a failed one goes on without
    int m_iSearchFrom, m_iSearchTo, m_iSearchSteps, m_iSearchHealth;
    CCanUseWaypoint m_cCanUse;
    int m_iPathIndex; // next waypoint of the route to hand out; -1 before a route is there
    TAStar m_cAStar;
    float m_fNextDrawTime;
};
