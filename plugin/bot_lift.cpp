// Lifts on a bot's route: riding one up from its middle and walking off at the top, waiting on one that has
// not started yet, and waiting beside one that is away (up, or on its way) rather than under it, where it
// would come down on the bot.
#include <cmath>

#include "bot.h"
#include "map_volumes.h"
#include "mod.h"
#include "server_plugin.h"

namespace
{
const float fHalfWidth = CMod::iPlayerWidth / 2.0f;
const float fStep = (float)CMod::iPlayerStepHeight;
// A bot stands on a lift when its feet are this near the lift's top.
const float fOnLift = 2.0f;
// Waiting for a lift, a bot keeps its box this far off the lift's sides, and starts to wait this far off.
const float fLiftClearance = 16.0f;
const float fLiftWaitReach = 48.0f;
// A ride may last as long as a lift this slow takes, with the time of a throw to spare.
const float fSlowestLift = 50.0f;
const float fSpareRideTime = 6.0f;
// A lift that stays away longer (somebody keeps it up) makes the bot give the route up.
const float fLongestLiftWait = 20.0f;

const Vector& WaypointPosition(int id)
{
    return CWaypoints::Get(id).vOrigin;
}

float FeetOf(int id)
{
    return WaypointPosition(id).z - (float)CMod::iPlayerEye;
}

// Horizontal distance from a point to the lift's box, 0 over it.
float DistanceToLift2D(const CMapVolumes::CVolume& v, const Vector& vPoint)
{
    float dx = vPoint.x < v.vMins.x ? v.vMins.x - vPoint.x : (vPoint.x > v.vMaxs.x ? vPoint.x - v.vMaxs.x : 0.0f);
    float dy = vPoint.y < v.vMins.y ? v.vMins.y - vPoint.y : (vPoint.y > v.vMaxs.y ? vPoint.y - v.vMaxs.y : 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

// The bot's box stands on the lift's top now, wherever the lift is.
bool StandsOnLift(edict_t* pEdict, const CMapVolumes::CVolume& v, float fTop)
{
    ICollideable* pCollideable = pEdict ? pEdict->GetCollideable() : nullptr;
    if (pCollideable == nullptr)
        return false;
    Vector vMins, vMaxs;
    pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
    return vMins.x < v.vMaxs.x && vMaxs.x > v.vMins.x && vMins.y < v.vMaxs.y && vMaxs.y > v.vMins.y &&
           std::fabs(vMins.z - fTop) <= fOnLift;
}
} // namespace

bool CBot::BoardedLift(int iWaypoint) const
{
    if (!CWaypoints::IsValid(iWaypoint))
        return false;
    int iLift = CMapVolumes::LiftUnder(CWaypoints::Feet(iWaypoint), true);
    float fTop = 0.0f;
    return iLift != -1 && !CMapVolumes::IsLiftDown(iLift) && CMapVolumes::LiftTopNow(iLift, fTop) &&
           StandsOnLift(m_pEdict, CMapVolumes::Get(iLift), fTop);
}

Vector CBot::OutFromUnderLift(int iVolume) const
{
    const CMapVolumes::CVolume& v = CMapVolumes::Get(iVolume);
    const float fOff = fHalfWidth + fLiftClearance;
    Vector vPoint = m_vHead;
    if (DistanceToLift2D(v, vPoint) >= fOff)
        return vPoint;
    // Out over the nearest side.
    float aGaps[4] = {vPoint.x - (v.vMins.x - fOff), (v.vMaxs.x + fOff) - vPoint.x, vPoint.y - (v.vMins.y - fOff),
                      (v.vMaxs.y + fOff) - vPoint.y};
    int iSide = 0;
    for (int k = 1; k < 4; ++k)
        if (aGaps[k] < aGaps[iSide])
            iSide = k;
    if (iSide == 0)
        vPoint.x = v.vMins.x - fOff;
    else if (iSide == 1)
        vPoint.x = v.vMaxs.x + fOff;
    else if (iSide == 2)
        vPoint.y = v.vMins.y - fOff;
    else
        vPoint.y = v.vMaxs.y + fOff;
    return vPoint;
}

bool CBot::KeepWaitingForLift(int iVolume, bool bOnIt)
{
    if (m_iWaitLift != iVolume)
    {
        m_iWaitLift = iVolume;
        m_vLiftWait = OutFromUnderLift(iVolume);
        m_fLiftWaitUntil = CTarvexPlugin::fTime + fLongestLiftWait;
        if (bOnIt)
            TVX_BOT_DEBUG("waits on lift %d for it to start.", CMapVolumes::Get(iVolume).iEntity);
        else
            TVX_BOT_DEBUG("waits beside lift %d for it to come down.", CMapVolumes::Get(iVolume).iEntity);
    }
    else if (CTarvexPlugin::fTime >= m_fLiftWaitUntil)
    {
        if (bOnIt)
            TVX_BOT_DEBUG("lift %d does not start, route given up.", CMapVolumes::Get(iVolume).iEntity);
        else
            TVX_BOT_DEBUG("lift %d stays away, route given up.", CMapVolumes::Get(iVolume).iEntity);
        EndLink();
        m_bPathFailure = true;
        return false;
    }
    m_bLiftWaiting = true;
    return true;
}

void CBot::HoldOutFromUnderLift(int iVolume)
{
    if (!KeepWaitingForLift(iVolume, false))
        return;
    m_bLiftHold = true;
    m_vLiftHold = m_vLiftWait;
}

void CBot::RideLift()
{
    const CMapVolumes::CVolume& v = CMapVolumes::Get(m_iLinkVolume);
    float fTop = 0.0f;
    if (!CMapVolumes::LiftTopNow(m_iLinkVolume, fTop))
    {
        EndLink();
        return;
    }
    bool bOnIt = StandsOnLift(m_pEdict, v, fTop);
    bool bDown = CMapVolumes::IsLiftDown(m_iLinkVolume);
    // The top within a step of the path's end: the bot walks off.
    bool bThere = fTop >= FeetOf(m_iNextWaypoint) - fStep;
    if (!m_bCarried && bOnIt && !bDown)
    {
        m_bCarried = true;
        m_fCarriedUntil = CTarvexPlugin::fTime + fSpareRideTime + v.fTravel / fSlowestLift;
        m_bStuckCheck = false;
        TVX_BOT_DEBUG("carried up by lift %d towards waypoint %d.", v.iEntity, m_iNextWaypoint);
    }
    if (m_bCarried)
    {
        if (!bOnIt && !bThere)
        {
            TVX_BOT_DEBUG("off lift %d below its top.", v.iEntity);
            EndLink();
            return;
        }
        // Reaching the path's end (NavigatorMove) makes it the current waypoint; nothing on the way does.
        m_iCurrentWaypoint = m_iLinkFrom;
        if (bThere)
            m_vDestination = m_vLookAhead = WaypointPosition(m_iNextWaypoint);
        else
        {
            m_bLiftHold = true;
            m_vLiftHold = m_vDestination;
        }
        return;
    }
    // On it at the bottom before it starts (a door lift's trigger fires again only after its own wait): the
    // bot stays where it boards, for as long as it would wait beside a lift.
    if (bOnIt && bDown)
    {
        Vector vOff = m_vHead - m_vDestination;
        if (KeepWaitingForLift(m_iLinkVolume, true) && vOff.Length2D() < fLiftClearance)
        {
            m_bLiftHold = true;
            m_vLiftHold = m_vDestination;
        }
        return;
    }
    // Away without the bot (up, or coming down): out from under it until it is down again.
    if (!bDown)
        HoldOutFromUnderLift(m_iLinkVolume);
}

void CBot::WaitForLift()
{
    if (m_bNeedMove && m_bUseNavigatorToMove && !m_bPathFailure && m_iLinkVolume == -1 &&
        m_pNavigator.PathFound() && CWaypoints::IsValid(m_iCurrentWaypoint) && CWaypoints::IsValid(m_iNextWaypoint) &&
        m_iCurrentWaypoint != m_iNextWaypoint)
    {
        // Heading onto a lift's middle, where standing starts it, or across its top at the bottom.
        int iLift = CMapVolumes::LiftUnder(CWaypoints::Feet(m_iNextWaypoint), true);
        if (iLift == -1)
            iLift = CMapVolumes::LiftCrossed(CWaypoints::Feet(m_iCurrentWaypoint), CWaypoints::Feet(m_iNextWaypoint));
        if (iLift != -1 && CMapVolumes::LiftUnder(CWaypoints::Feet(m_iCurrentWaypoint)) != iLift &&
            !CMapVolumes::IsLiftDown(iLift) &&
            (m_iWaitLift == iLift ||
             DistanceToLift2D(CMapVolumes::Get(iLift), m_vHead) < fHalfWidth + fLiftClearance + fLiftWaitReach))
            HoldOutFromUnderLift(iLift);
    }
    if (!m_bLiftWaiting)
        m_iWaitLift = -1;
}
