// Doors that buttons open on a bot's route: at the start of a door path whose door is shut the bot goes
// off to the button's waypoint, presses the button (looking at it, walking into it, with use) and comes back
// along a route searched anew, sprinting while the door stands open; a door it pressed open a moment ago it
// waits for at the path's start.
#include "bot.h"
#include "map_volumes.h"
#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"

namespace
{
// How long a bot presses a button that opens nothing, and how long past a door's opening time it waits for
// it at a path's start before it presses again.
const float fPressSeconds = 1.5f;
const float fDoorLateSeconds = 2.0f;
// Times in a row a bot goes to press a door's button without finding the door open at the path: then the
// route is given up.
const int iMostDoorErrands = 3;
// A bot walks into a button it presses this slowly (it touches it without bouncing off).
const float fPressWalkSpeed = 60.0f;

// The button door of a door path's argument (its number in the item registry's door list), -1 none.
int ButtonDoorOfNumber(int iDoorNumber)
{
    const kest::vector<CEntity>& aDoors = CItems::GetItems(EEntityTypeDoor);
    if (iDoorNumber < 1 || iDoorNumber > aDoors.size() || aDoors[iDoorNumber - 1].IsFreed())
        return -1;
    return CMapVolumes::ButtonDoorOf(pEngineServer->IndexOfEdict(aDoors[iDoorNumber - 1].pEdict));
}

// The waypoint the button of that button door is pressed from (a button waypoint with its number), -1 none.
int PressWaypointOf(int iButtonDoor)
{
    const kest::vector<CEntity>& aButtons = CItems::GetItems(EEntityTypeButton);
    edict_t* pButton = pEngineServer->PEntityOfEntIndex(CMapVolumes::GetButtonDoor(iButtonDoor).iButton);
    int iNumber = 0;
    for (int i = 0; pButton && i < aButtons.size() && iNumber == 0; ++i)
        if (aButtons[i].pEdict == pButton)
            iNumber = i + 1;
    for (int id = 0; iNumber && id < CWaypoints::Size(); ++id)
    {
        const CWaypoint& w = CWaypoints::Get(id);
        if ((w.iFlags & FWaypointButton) && GetButton(w.iArgument) == iNumber)
            return id;
    }
    return -1;
}

Vector ButtonCentre(int iButtonDoor)
{
    const CMapVolumes::CButtonDoor& d = CMapVolumes::GetButtonDoor(iButtonDoor);
    return (d.vButtonMins + d.vButtonMaxs) * 0.5f;
}
} // namespace

bool CBot::OpenDoorOnPath(int iDoorNumber)
{
    // A door path that does not go through the door (the registry marks the paths between the two waypoints
    // nearest a door) needs nothing.
    int iDoor = ButtonDoorOfNumber(iDoorNumber);
    // From the side where a trigger opens it the door opens as the bot walks up.
    if (iDoor == -1 || !CWaypoints::IsValid(m_iCurrentWaypoint) || !CWaypoints::IsValid(m_iNextWaypoint) ||
        CMapVolumes::ButtonDoorCrossed(CWaypoints::Feet(m_iCurrentWaypoint), CWaypoints::Feet(m_iNextWaypoint)) != iDoor ||
        CMapVolumes::TriggerOpensFrom(iDoor, CWaypoints::Feet(m_iCurrentWaypoint)))
        return false;
    if (CMapVolumes::IsButtonDoorOpen(iDoor))
    {
        m_iDoorErrands = 0;
        return false;
    }
    const CMapVolumes::CButtonDoor& d = CMapVolumes::GetButtonDoor(iDoor);
    float fNow = CTarvexPlugin::fTime;
    if (m_iDoorPressed == iDoor && fNow < m_fDoorPressedAt + d.fOpeningSeconds + fDoorLateSeconds)
    {
        if (m_iWaitDoor != iDoor)
            TVX_BOT_DEBUG("waits for door %d to open.", d.iDoor);
        m_iWaitDoor = iDoor;
        m_bWaitAtWaypoint = true;
        return true;
    }
    int iPress = PressWaypointOf(iDoor);
    if (iPress == -1)
        return false;
    if (++m_iDoorErrands > iMostDoorErrands)
    {
        TVX_BOT_DEBUG("door %d stays shut, route given up.", d.iDoor);
        m_iDoorErrands = 0;
        m_bPathFailure = true;
        return true;
    }
    m_iDoorErrand = iDoor;
    m_iDoorPressWaypoint = iPress;
    m_iDoorErrandDestination = m_iDestinationWaypoint;
    m_iWaitDoor = -1;
    m_vDestination = m_vLookAhead = CWaypoints::Get(m_iCurrentWaypoint).vOrigin;
    TVX_BOT_DEBUG("door %d is shut, goes to press its button at waypoint %d.", d.iDoor, iPress);
    if (m_iCurrentWaypoint == iPress)
        return ReachedDoorButton();
    m_iDestinationWaypoint = iPress;
    m_bNeedSetupSearch = true;
    return true;
}

void CBot::HurryToOpenedDoor()
{
    if (m_iDoorPressed >= 0 && m_iDoorPressed < CMapVolumes::ButtonDoors() &&
        CTarvexPlugin::fTime < m_fDoorPressedAt + CMapVolumes::ButtonDoorWindow(m_iDoorPressed))
        m_bSprint = true;
}

bool CBot::ReachedDoorButton()
{
    if (m_iDoorErrand == -1 || m_iCurrentWaypoint != m_iDoorPressWaypoint)
        return false;
    m_bPressingButton = true;
    m_fPressUntil = CTarvexPlugin::fTime + fPressSeconds;
    m_bNeedMove = true;
    m_pNavigator.Stop();
    m_iNextWaypoint = m_iAfterNextWaypoint = -1;
    StartLook(ButtonCentre(m_iDoorErrand));
    TVX_BOT_DEBUG("presses the button of door %d.", CMapVolumes::GetButtonDoor(m_iDoorErrand).iDoor);
    return true;
}

bool CBot::PressDoorButton()
{
    if (!m_bPressingButton)
        return false;
    if (m_iDoorErrand < 0 || m_iDoorErrand >= CMapVolumes::ButtonDoors())
    {
        m_bPressingButton = false;
        m_iDoorErrand = -1;
        m_bPathFailure = true;
        return false;
    }
    const Vector vButton = ButtonCentre(m_iDoorErrand);
    m_vLook = vButton;
    m_bNeedAim = true;
    AimStep();
    Vector vTowards = vButton - m_vHead;
    vTowards.z = 0.0f;
    MoveAlong(vTowards, fPressWalkSpeed);
    // Use acts when the key goes down: pressed and let go by turns, a tenth of a second each.
    if ((int)(CTarvexPlugin::fTime * 10.0f) & 1)
        m_cCmd.buttons |= FButtonUse;
    bool bOpen = CMapVolumes::IsButtonDoorOpen(m_iDoorErrand);
    if (!bOpen && CTarvexPlugin::fTime < m_fPressUntil)
        return true;
    // Back to where it was going, through the door, unless the mod chose another way meanwhile.
    TVX_BOT_DEBUG("%s door %d, on to waypoint %d.", bOpen ? "opened" : "pressed for",
                  CMapVolumes::GetButtonDoor(m_iDoorErrand).iDoor, m_iDoorErrandDestination);
    m_iDoorPressed = m_iDoorErrand;
    m_fDoorPressedAt = CTarvexPlugin::fTime;
    m_bPressingButton = false;
    if (m_iDestinationWaypoint == m_iDoorPressWaypoint && CWaypoints::IsValid(m_iDoorErrandDestination) &&
        m_iDoorErrandDestination != m_iCurrentWaypoint)
    {
        m_iDestinationWaypoint = m_iDoorErrandDestination;
        m_bNeedSetupSearch = m_bNeedMove = true;
    }
    else
        m_bNeedMove = false;
    m_iDoorErrand = m_iDoorPressWaypoint = m_iDoorErrandDestination = -1;
    return true;
}

void CBot::WaitForDoor()
{
    if (m_iWaitDoor == -1)
        return;
    if (m_iWaitDoor >= CMapVolumes::ButtonDoors() || !m_bNeedMove || m_bPathFailure)
    {
        m_iWaitDoor = -1;
        return;
    }
    const CMapVolumes::CButtonDoor& d = CMapVolumes::GetButtonDoor(m_iWaitDoor);
    if (CMapVolumes::IsButtonDoorOpen(m_iWaitDoor))
    {
        TVX_BOT_DEBUG("door %d open, walks through.", d.iDoor);
        m_iWaitDoor = -1;
        m_iDoorErrands = 0;
        m_bWaitAtWaypoint = false;
        return;
    }
    if (CTarvexPlugin::fTime < m_fDoorPressedAt + d.fOpeningSeconds + fDoorLateSeconds)
    {
        m_bWaitAtWaypoint = true;
        return;
    }
    // It did not open (or shut again): press once more.
    m_iWaitDoor = -1;
    m_bWaitAtWaypoint = false;
    m_iDoorPressed = -1;
    const CWaypointPath* pPath = CWaypoints::IsValid(m_iCurrentWaypoint) && CWaypoints::IsValid(m_iNextWaypoint)
                                     ? CWaypoints::GetPath(m_iCurrentWaypoint, m_iNextWaypoint)
                                     : nullptr;
    if (pPath && (pPath->iFlags & FPathDoor))
        OpenDoorOnPath(pPath->iArgument);
}
