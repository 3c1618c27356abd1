#include "waypoint_navigator.h"

#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"

int CWaypointNavigator::iPathDrawFlags = FPathDrawNone;

namespace
{
// A part of the graph left only by falls that kill counts as a corner when it holds less than this share of
// the waypoints (1 / iCorneredShare).
const int iCorneredShare = 4;
} // namespace

bool CWaypointNavigator::SearchSetup(int iFrom, int iTo, const kest::vector<TAreaId>* pAvoidAreas, int iMaxSteps,
                                     int iHealth)
{
    TVX_ASSERT(CWaypoint::IsValid(iFrom) && CWaypoint::IsValid(iTo));
    m_cCanUse = CCanUseWaypoint(pAvoidAreas);
    m_iSearchFrom = iFrom;
    m_iSearchTo = iTo;
    m_iSearchSteps = iMaxSteps;
    m_iSearchHealth = iHealth;
    m_bAvoidsFalls = iHealth > 0;
    m_cAStar.set_graph(CWaypoints::GetGraph());
    m_cAStar.setup(iFrom, iTo, m_cCanUse, iMaxSteps, CCanTakePath(iHealth));
    m_bSearchStarted = true;
    m_bSearchEnded = false;
    m_iPathIndex = -1;
    return true;
}

bool CWaypointNavigator::SearchStep()
{
    // An ended search stays ended: stepping again would not find more and could lose the route.
    if (!m_bSearchStarted || m_bSearchEnded)
        return m_bSearchEnded;
    // Waypoints added or removed since the setup (the editor at work): the search's records no longer
    // match the graph, so it ends without a route, and the next setup searches the graph as it is.
    if (m_cAStar.nodes().size() != CWaypoints::Size())
    {
        m_bSearchEnded = true;
        m_iPathIndex = 0;
        return true;
    }
    m_bSearchEnded = m_cAStar.step();
    // No way without a fall that would kill. Cornered in a small part of the graph (a ledge whose ways out
    // are such falls), the bot jumps after all: the same search taking every path, from the next step on.
    // From the rest of the map the destination is out of its reach.
    if (m_bSearchEnded && !m_cAStar.m_bFound && m_bAvoidsFalls &&
        m_cAStar.expanded() * iCorneredShare < CWaypoints::Size())
    {
        m_bAvoidsFalls = false;
        m_bSearchEnded = false;
        m_cAStar.setup(m_iSearchFrom, m_iSearchTo, m_cCanUse, m_iSearchSteps, CCanTakePath());
        return false;
    }
    if (m_bSearchEnded)
        m_iPathIndex = 0;
    return m_bSearchEnded;
}

void CWaypointNavigator::GetNextWaypoints(int& iCurrent, int& iNext)
{
    const kest::vector<int>& path = m_cAStar.path();
    if (m_iPathIndex < 0 || m_iPathIndex >= path.size())
    {
        TVX_ASSERT(0 <= m_iPathIndex && m_iPathIndex < path.size());
        iCurrent = iNext = -1;
        return;
    }
    iCurrent = path[m_iPathIndex];
    ++m_iPathIndex;
    iNext = m_iPathIndex < path.size() ? path[m_iPathIndex] : -1;
}

void CWaypointNavigator::DrawPath(unsigned char r, unsigned char g, unsigned char b, const Vector& vFrom)
{
    if (iPathDrawFlags == FPathDrawNone || CTarvexPlugin::fTime < m_fNextDrawTime || !PathFound() ||
        m_iPathIndex == 0)
        return;
    const kest::vector<int>& path = m_cAStar.path();
    if (m_iPathIndex > path.size() || m_iPathIndex < 0)
        return;

    const float fDuration = 0.1f;
    m_fNextDrawTime = CTarvexPlugin::fTime + fDuration;
    const Vector vLower(0, 0, CMod::iPlayerEye / 4);

    Vector vStart = vFrom - vLower;
    for (int j = m_iPathIndex - 1; j < path.size(); ++j)
    {
        // The route is read against the graph it was found in; a changed graph ends the drawing.
        if (!CWaypoints::IsValid(path[j]))
            return;
        Vector vEnd = CWaypoints::Get(path[j]).vOrigin - vLower;
        if (iPathDrawFlags & FPathDrawBeam)
            CUtil::DrawBeam(vStart, vEnd, 4, fDuration, r, g, b);
        if (iPathDrawFlags & FPathDrawLine)
            CUtil::DrawLine(vStart, vEnd, fDuration, r, g, b);
        vStart = vEnd;
    }
}
