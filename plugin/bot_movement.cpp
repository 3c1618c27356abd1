// Route following of a bot: the route search spread over frames, waypoint and path actions, the movement
// command towards the next waypoint, stuck detection and recovery, and obstacle handling.
#include <cmath>
#include <cstdlib>

#include "bot.h"
#include "map_volumes.h"
#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"

namespace
{
// The eye is at a waypoint within a quarter of the player width horizontally, and within the jump
// height (2 units on a ladder) vertically; all squared.
const float fTouchHorizontalSqr = (CMod::iPlayerWidth / 4.0f) * (CMod::iPlayerWidth / 4.0f);
const float fTouchHeightSqr = (float)CMod::iPlayerJumpHeight * CMod::iPlayerJumpHeight;
const float fTouchLadderHeightSqr = 4.0f;
// A bot presses use to mount a ladder once its view is this near (degrees) the way along the ladder path.
const float fLadderMountYaw = 45.0f;
// Distance to cover in a stuck-check window, the window and the pause after a detection.
const float fStuckDistance = CMod::fPlayerStuckSpeed / 2.0f;
const float fStuckDistanceSqr = fStuckDistance * fStuckDistance;
const float fStuckCheckWindow = 1.0f;
const float fStuckRecheckTime = 5.0f;
// Look points lie this many times the direction away.
const float fLookAheadFactor = 1000.0f;
const float fMachineRecheckTime = 0.5f;
const float fPushTime = 2.0f;
// A bot walking crouched keeps within this distance of the path's line, heading for its point this far
// ahead.
const float fLineTolerance = 2.0f;
const float fSteerAhead = 32.0f;
const float fGrabTime = 0.5f;
// A bot counts as carried by a teleporter or jump pad when it touches the volume, appears this far from
// where it was a frame before, or rises faster than a jump lifts anybody.
const float fTeleportedDistanceSqr = 64.0f * 64.0f;
const float fThrownRiseSpeed = 250.0f;
// How high a plain jump lifts a player's head (jump speed 160 against gravity 600), and half the width of
// the game's player hull.
const float fJumpRise = 21.0f;
const float fHullHalfWidth = 16.0f;
// A bot sinking faster than this is falling (a walk down stairs or a slope is slower).
const float fFallingSpeed = 150.0f;
// How long a volume may carry a bot before the path counts as walked or failed as usual.
const float fLongestCarry = 6.0f;
// A swimmer this near a waypoint's height stops rising or sinking.
const float fSwimSlack = 8.0f;

float Now()
{
    return CTarvexPlugin::fTime;
}

float YawOf(const Vector& vDirection)
{
    QAngle aAngles;
    VectorAngles(vDirection, aAngles);
    return aAngles.y;
}

const Vector& WaypointPosition(int id)
{
    return CWaypoints::Get(id).vOrigin;
}

// A player swims while his waist (the middle of his hull) is under water; nobody swims in slime on purpose.
bool Swimming(const Vector& vHead, bool bCrouched)
{
    const float fEyeAboveWaist = bCrouched ? CMod::iPlayerEyeCrouched - CMod::iPlayerHeight / 4.0f
                                           : CMod::iPlayerEye - CMod::iPlayerHeight / 2.0f;
    int iContents = pEngineTrace->GetPointContents(vHead - Vector(0.0f, 0.0f, fEyeAboveWaist));
    return (iContents & CONTENTS_WATER) && !(iContents & CONTENTS_SLIME);
}
} // namespace

bool CBot::IsTouching(const Vector& vEye, const Vector& vPoint, bool bOnLadder)
{
    float fDz = vPoint.z - vEye.z;
    if (fDz * fDz >= (bOnLadder ? fTouchLadderHeightSqr : fTouchHeightSqr))
        return false;
    float fDx = vPoint.x - vEye.x, fDy = vPoint.y - vEye.y;
    return fDx * fDx + fDy * fDy <= fTouchHorizontalSqr;
}

CEntity* CBot::NearObject() const
{
    const kest::vector<int>& aNear = m_aNearItems[EEntityTypeObject];
    if (aNear.size() == 0)
        return nullptr;
    kest::vector<CEntity>& aObjects = CItems::GetItems(EEntityTypeObject);
    int iObject = aNear[0];
    if (iObject < 0 || iObject >= aObjects.size() || aObjects[iObject].IsFreed())
        return nullptr;
    return &aObjects[iObject];
}

//------------------------------------------------------------------------------------------------------
// The per-frame step
//------------------------------------------------------------------------------------------------------
void CBot::PerformMove(int iPrevCurrentWaypoint, const Vector& vPrevHead)
{
    if (CheckPathFailure())
    {
        m_pNavigator.Stop();
        return;
    }

    if (CWaypoint::IsValid(iPrevCurrentWaypoint) && iPrevCurrentWaypoint != m_iCurrentWaypoint)
        CurrentWaypointJustChanged();

    if (PressDoorButton())
        return;
    if (m_bNeedMove && !m_bPathFailure)
        NavigatorMove();
    WaitForDoor();

    bool bMove = m_bNeedMove && !m_bPathFailure && !m_bBreakObject && !m_bPushObject && m_pNavigator.PathFound() &&
                 !m_bWaitAtWaypoint;
    LookAlongPath(bMove);
    if (m_bNeedAim)
        AimStep();

    // A fight that made no progress for a while lets the bot move on for a moment (FightStalled).
    bool bStandToFight = m_bUnderAttack && m_bEnemyNear && CTarvexPlugin::fTime >= m_fFightMoveUntil;
    if (bMove && !bStandToFight)
    {
        if (!MoveStep(vPrevHead))
            return;
    }
    else
    {
        m_bStuckCheck = false;
        // Waiting at a waypoint (a machine, a look round): stay on it instead of sliding past.
        if (m_bWaitAtWaypoint && CWaypoints::IsValid(m_iCurrentWaypoint))
            HoldAt(WaypointPosition(m_iCurrentWaypoint), Velocity(vPrevHead));
    }

    if (!m_bDontAttack)
        CombatStep();

    UseMachine();

    if (m_bLadder)
    {
        m_cCmd.buttons |= FButtonForward;
        // The game's ladders are mounted with use, facing them: pressed once, when the bot faces its way up
        // (or down) the ladder.
        if (m_bLadderMount && std::fabs(NormalizeAngle(YawOf(m_vDestination - m_vHead) - m_cCmd.viewangles.y)) < fLadderMountYaw)
        {
            m_cCmd.buttons |= FButtonUse;
            m_bLadderMount = false;
        }
    }

    float fNow = Now();
    if (m_bJump && (fNow >= m_fStartActionTime || (m_bJumpAtEdge && FloorEndsAhead(vPrevHead))))
    {
        m_cCmd.buttons |= FButtonJump;
        m_bJump = false;
        // The crouch in the air follows the jump itself.
        m_fEndActionTime += fNow - m_fStartActionTime;
        m_fStartActionTime = fNow;
    }
    if (m_bJumpDuck && fNow >= m_fStartActionTime + 0.1f)
    {
        if (fNow < m_fEndActionTime)
            m_cCmd.buttons |= FButtonDuck;
        else
            m_bJumpDuck = false;
    }

    if (m_bBreakOnPath)
        BreakOnPath();

    if (m_bPushObject)
        PushObject();
    else if (m_bBreakObject)
        BreakObject();

    if (m_bCrouch || m_bCrouchToShoot)
        m_cCmd.buttons |= FButtonDuck;
    if (m_bSprint)
        m_cCmd.buttons |= FButtonSpeed;
    if (m_bFlashlightWanted != m_bFlashlightOn)
    {
        m_bFlashlightOn = !m_bFlashlightOn;
        m_cCmd.impulse = iImpulseFlashlight;
    }

    if (m_bNeedCheckWeapon)
        CheckWeapon();
}

bool CBot::CheckPathFailure()
{
    if (m_bPathFailure)
        return true;
    if (m_iCurrentWaypoint == -1)
        m_bPathFailure = true;
    else if (m_bNeedMove && m_bUseNavigatorToMove && m_pNavigator.PathFound() && !m_bNeedSetupSearch)
    {
        if (m_iNextWaypoint == -1)
            m_bPathFailure = true;
        else if (m_iCurrentWaypoint != m_iNextWaypoint && !CWaypoints::HasPath(m_iCurrentWaypoint, m_iNextWaypoint))
            m_bPathFailure = true;
        if (m_bPathFailure)
            TVX_BOT_DEBUG("no path from waypoint %d to %d, route failed.", m_iCurrentWaypoint, m_iNextWaypoint);
    }
    return m_bPathFailure;
}

void CBot::LookAlongPath(bool bMove)
{
    if (bMove && !m_bUnderAttack && !m_bNeedAim && !m_bLockLook)
        StartLook(m_vHead + fLookAheadFactor * (m_vLookAhead - m_vHead));
}

Vector CBot::SteeringPoint() const
{
    // A crouched walk goes through a low passage, often one just wider than the player. A bot that came to
    // the passage's mouth off its line (it touches a waypoint within a few units, with speed across the
    // way) and headed for the next waypoint would press on the wall beside the mouth, where the ground's
    // friction eats the little sideways slide: it steps sideways onto the line first (the point it heads
    // for lies at 60 degrees and more from the way while it is off), then walks along it.
    if (!m_bCrouch || m_bCarried || !CWaypoints::IsValid(m_iCurrentWaypoint) || !CWaypoints::IsValid(m_iNextWaypoint) ||
        m_iCurrentWaypoint == m_iNextWaypoint)
        return m_vDestination;
    const Vector& vFrom = WaypointPosition(m_iCurrentWaypoint);
    Vector vLine = m_vDestination - vFrom;
    vLine.z = 0.0f;
    float fLength = vLine.Length();
    if (fLength < 1.0f)
        return m_vDestination;
    vLine *= 1.0f / fLength;
    Vector vOffset = m_vHead - vFrom;
    float fAlong = vOffset.x * vLine.x + vOffset.y * vLine.y;
    float fAcross = std::fabs(vOffset.x * vLine.y - vOffset.y * vLine.x);
    fAlong += fAcross > fLineTolerance ? fAcross / 2.0f : fSteerAhead;
    if (fAlong >= fLength)
        return m_vDestination;
    if (fAlong < 0.0f)
        fAlong = 0.0f;
    Vector vPoint = vFrom + vLine * fAlong;
    vPoint.z = vFrom.z + (m_vDestination.z - vFrom.z) * (fAlong / fLength);
    return vPoint;
}

//------------------------------------------------------------------------------------------------------
// Route following
//------------------------------------------------------------------------------------------------------
void CBot::NavigatorMove()
{
    if (m_bNeedSetupSearch)
    {
        m_bNeedSetupSearch = false;
        // A route elsewhere than to a door's button (the mod chose another task) ends the errand.
        if (m_iDestinationWaypoint != m_iDoorPressWaypoint)
            m_iDoorErrand = m_iDoorPressWaypoint = m_iDoorErrandDestination = -1;
        m_iResumeWaypoint = m_pNavigator.PathFound() && CWaypoints::IsValid(m_iNextWaypoint) &&
                                    m_iNextWaypoint != m_iCurrentWaypoint
                                ? m_iNextWaypoint
                                : -1;
        m_pNavigator.Stop();
        int iCurrentWaypoint = m_iCurrentWaypoint;
        TVX_ASSERT(CWaypoint::IsValid(iCurrentWaypoint) && CWaypoint::IsValid(m_iDestinationWaypoint) &&
                   (m_iDestinationWaypoint != iCurrentWaypoint));
        if (!CWaypoints::IsValid(iCurrentWaypoint) || !CWaypoints::IsValid(m_iDestinationWaypoint))
        {
            TVX_BOT_DEBUG("can't search a route from waypoint %d to %d.", iCurrentWaypoint, m_iDestinationWaypoint);
            m_bPathFailure = true;
            return;
        }
        if (m_iDestinationWaypoint == iCurrentWaypoint)
        {
            // Already there: nothing to search.
            TVX_BOT_DEBUG("already at destination waypoint %d.", m_iDestinationWaypoint);
            m_bNeedMove = false;
            m_iNextWaypoint = m_iAfterNextWaypoint = -1;
            return;
        }
        // A fall that would kill the bot at its health is the way only where no other is.
        m_bPathFailure = !m_pNavigator.SearchSetup(iCurrentWaypoint, m_iDestinationWaypoint, &m_aAvoidAreas,
                                                   iSearchStepsPerFrame, m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0);
        m_iPrevWaypoint = iCurrentWaypoint;
    }
    else if (m_pNavigator.PathFound())
    {
        if (!CWaypoints::IsValid(m_iNextWaypoint))
            return;
        bool bFlownPast = FlewPast(m_iNextWaypoint);
        if (!(bFlownPast || IsTouching(m_vHead, WaypointPosition(m_iNextWaypoint), m_bLadder) ||
              BoardedLift(m_iNextWaypoint)))
            return;
        // Reached in flight: the path on from it is flown on.
        m_iFlownPast = m_bCarried && m_bFlightWatchAir && m_iFlightWatch == m_iNextWaypoint ? m_iNextWaypoint : -1;
        m_iCurrentWaypoint = m_iNextWaypoint;
        if (m_iCurrentWaypoint != m_iStuckFromWaypoint)
        {
            // Away from the waypoint it got stuck at.
            m_iStuckFromWaypoint = m_iStuckToWaypoint = -1;
            m_iStuckGoBacks = 0;
        }
        bool bBusy = DoWaypointAction();
        m_bNeedMove = m_pNavigator.HasMoreCoords();
        if (m_bNeedMove)
        {
            m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
            if (!bBusy)
            {
                ApplyPathFlags();
                DoPathAction();
            }
        }
        else if (!TestOnFromHere() && !ReachedDoorButton())
        {
            TVX_BOT_DEBUG("reached destination waypoint %d.", m_iCurrentWaypoint);
            m_iNextWaypoint = m_iAfterNextWaypoint = -1;
        }
        return;
    }

    if (m_pNavigator.PathFound() || m_bPathFailure)
        return;
    if (!m_pNavigator.SearchStep())
        return;
    m_bPathFailure = !m_pNavigator.PathFound();
    if (m_bPathFailure)
    {
        TVX_BOT_DEBUG("can't reach waypoint %d.", m_iDestinationWaypoint);
        return;
    }
    TVX_ASSERT_EXIT(m_pNavigator.PathFound() && m_pNavigator.HasMoreCoords(), m_bPathFailure = true; return);
    m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
    TVX_BOT_DEBUG("route to waypoint %d found, next waypoint %d.", m_iDestinationWaypoint, m_iAfterNextWaypoint);
    ApplyPathFlags();
    int iCurrentWaypoint = m_iCurrentWaypoint, iNextWaypoint = m_iNextWaypoint;
    TVX_ASSERT(iCurrentWaypoint == iNextWaypoint);
    if (CWaypoints::IsValid(m_iNextWaypoint) && IsTouching(m_vHead, WaypointPosition(m_iNextWaypoint), m_bLadder) &&
        m_pNavigator.HasMoreCoords())
    {
        m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
        bool bBusy = DoWaypointAction();
        if (!bBusy)
        {
            ApplyPathFlags();
            DoPathAction();
        }
    }
    else if (CWaypoints::IsValid(m_iResumeWaypoint) && m_iAfterNextWaypoint == m_iResumeWaypoint &&
             m_pNavigator.HasMoreCoords())
    {
        // The new route goes on along the path the bot is on already: no turning back to touch the waypoint
        // behind it. That path's timed actions began when the bot set out on it.
        m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
        ApplyPathFlags();
    }
    m_iResumeWaypoint = -1;
}

void CBot::CurrentWaypointJustChanged()
{
    if (!m_bNeedMove || !m_bUseNavigatorToMove)
        return;
    if (!m_pNavigator.PathFound())
    {
        m_bNeedSetupSearch = true;
        return;
    }
    if (m_iCurrentWaypoint != m_iNextWaypoint)
    {
        TVX_BOT_DEBUG("invalid current waypoint %d (should be %d).", m_iCurrentWaypoint, m_iNextWaypoint);
        m_bPathFailure = true;
        m_iCurrentWaypoint = -1;
        m_pNavigator.Stop();
        return;
    }
    if (CWaypoints::IsValid(m_iAfterNextWaypoint))
    {
        m_vLookAhead = WaypointPosition(m_iAfterNextWaypoint);
        if (!m_bUnderAttack && !m_bLadder && !m_bStop && !m_bCrouch && !m_bSprint && !m_bBreakOnPath && !m_bJump &&
            !m_bJumpDuck)
            StartLook(m_vLookAhead);
    }
}

void CBot::ApplyPathFlags()
{
    TVX_ASSERT_EXIT(m_bNeedMove && m_bUseNavigatorToMove, return);
    m_bUseMachine = m_bMachineUsed = m_bFlashlightWanted = m_bCrouch = m_bSprint = false;
    m_bBreakOnPath = m_bJump = m_bJumpDuck = m_bJumpAtEdge = m_bLockLook = m_bWaitAtWaypoint = false;
    if (!CWaypoints::IsValid(m_iNextWaypoint))
        return;
    m_vDestination = WaypointPosition(m_iNextWaypoint);
    if (m_iCurrentWaypoint == m_iNextWaypoint)
    {
        m_vLookAhead = WaypointPosition(CWaypoints::IsValid(m_iAfterNextWaypoint) ? m_iAfterNextWaypoint : m_iNextWaypoint);
        return;
    }
    m_vLookAhead = WaypointPosition(m_iNextWaypoint);
    const CWaypointPath* pCurrentPath =
        CWaypoints::IsValid(m_iCurrentWaypoint) ? CWaypoints::GetPath(m_iCurrentWaypoint, m_iNextWaypoint) : nullptr;
    // Flown past a waypoint in the air: the same throw carries the bot on along the next path.
    bool bFlyOn = m_bCarried && m_iLinkVolume != -1 && m_iFlownPast == m_iCurrentWaypoint;
    if (bFlyOn)
    {
        m_iLinkFrom = m_iCurrentWaypoint;
        m_bCrouch = m_bCrouchCarried;
    }
    else
        EndLink();
    TVX_ASSERT_EXIT(pCurrentPath, return);
    TPathFlags iFlags = pCurrentPath->iFlags;
    // Hurt since the route was found, the bot would not live through the fall it comes to: a route round it,
    // if there is one. It waits at the top meanwhile (in flight it can't).
    int iHealth = m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0;
    if (!bFlyOn && (iFlags & FPathDamage) && m_pNavigator.AvoidedFallsHealth() > iHealth &&
        CMod::FallDamage(WaypointPosition(m_iCurrentWaypoint).z - m_vDestination.z) >= (float)iHealth)
    {
        TVX_BOT_DEBUG("the fall to waypoint %d would kill, new route.", m_iNextWaypoint);
        m_vDestination = m_vLookAhead = WaypointPosition(m_iCurrentWaypoint);
        m_bNeedSetupSearch = true;
        return;
    }
    if (!(iFlags & FPathLadder) && !bFlyOn)
    {
        m_iLinkVolume = CMapVolumes::Link(WaypointPosition(m_iCurrentWaypoint), m_vDestination);
        if (m_iLinkVolume != -1)
        {
            // Into the volume first, the straight way from the path's start.
            const CMapVolumes::CVolume& v = CMapVolumes::Get(m_iLinkVolume);
            m_iLinkFrom = m_iCurrentWaypoint;
            m_vDestination = CMapVolumes::EntryPoint(m_iLinkVolume, WaypointPosition(m_iCurrentWaypoint));
            m_vDestination.z = m_vHead.z;
            m_vLookAhead = m_vDestination;
            TVX_BOT_DEBUG("path to waypoint %d goes through %s %d.", m_iNextWaypoint,
                          v.iType == CMapVolumes::EVolumeTeleport ? "teleporter"
                          : v.iType == CMapVolumes::EVolumeLift  ? "lift"
                                                                 : "jump pad",
                          v.iEntity);
            m_bCrouchCarried =
                v.iType == CMapVolumes::EVolumePush && (iFlags & FPathCrouch) && !(iFlags & FPathJump);
        }
    }
    bool bWasLadder = m_bLadder;
    m_bLadder = (iFlags & FPathLadder) != 0;
    // A ladder path that starts here begins with mounting the ladder; one that follows another climbs on.
    m_bLadderMount = m_bLadder && !bWasLadder;
    if (iFlags & FPathStop)
        m_bStop = true;
    if (iFlags & FPathSprint)
        m_bSprint = true;
    if (iFlags & FPathFlashlight)
        m_bFlashlightWanted = true;
    if ((iFlags & FPathCrouch) && !(iFlags & FPathJump) && !m_bCrouchCarried)
        m_bCrouch = true;
    if (iFlags & FPathDoor)
        OpenDoorOnPath(pCurrentPath->iArgument);
    HurryToOpenedDoor();
}

void CBot::DoPathAction()
{
    int iCurrentWaypoint = m_iCurrentWaypoint;
    TVX_ASSERT_EXIT(CWaypoint::IsValid(iCurrentWaypoint), return);
    if (m_iNextWaypoint == -1 || m_iNextWaypoint == iCurrentWaypoint)
        return;
    const CWaypointPath* pCurrentPath =
        CWaypoints::IsValid(iCurrentWaypoint) && CWaypoints::IsValid(m_iNextWaypoint)
            ? CWaypoints::GetPath(iCurrentWaypoint, m_iNextWaypoint)
            : nullptr;
    TVX_ASSERT_EXIT(pCurrentPath, return);
    TPathFlags iFlags = pCurrentPath->iFlags;
    if (iFlags & FPathBreak)
        m_bBreakOnPath = true;
    if (iFlags & (FPathJump | FPathTotem))
        m_bJump = true;
    // Sprinting to a jump is a jump across a gap: it comes at the edge.
    m_bJumpAtEdge = (iFlags & FPathJump) && (iFlags & FPathSprint);
    if (((iFlags & FPathCrouch) && (iFlags & FPathJump)) || (iFlags & FPathTotem))
        m_bJumpDuck = true;
    if (m_bBreakOnPath || m_bJump || m_bJumpDuck)
    {
        int iTime = pCurrentPath->iArgument & 0xFF;
        int iDuration = (pCurrentPath->iArgument >> 8) & 0xFF;
        if (iDuration == 0)
            iDuration = 10;
        m_fStartActionTime = Now() + iTime / 10.0f;
        m_fEndActionTime = Now() + (iTime + iDuration) / 10.0f;
    }
}

bool CBot::DoWaypointAction()
{
    if (!m_bNeedMove || !m_bUseNavigatorToMove)
        return false;
    int iCurrentWaypoint = m_iCurrentWaypoint;
    TVX_ASSERT_EXIT(CWaypoint::IsValid(iCurrentWaypoint), return false);
    if (!CWaypoints::IsValid(iCurrentWaypoint))
        return false;
    const CWaypoint& cWaypoint = CWaypoints::Get(iCurrentWaypoint);

    if (!m_bMachineUsed)
    {
        if (cWaypoint.iFlags & FWaypointHealthMachine)
        {
            m_iLastMachineValue = m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0;
            m_bUseMachine = m_pPlayerInfo && m_iLastMachineValue < m_pPlayerInfo->GetMaxHealth();
            m_bMachineHealth = true;
        }
        else if (cWaypoint.iFlags & FWaypointArmorMachine)
        {
            m_iLastMachineValue = m_pPlayerInfo ? m_pPlayerInfo->GetArmorValue() : 0;
            m_bUseMachine = m_pPlayerInfo && m_iLastMachineValue < CMod::iPlayerMaxArmor;
            m_bMachineHealth = false;
        }
        if (m_bUseMachine)
        {
            QAngle aAngle;
            GetFirstAngle(cWaypoint.iArgument, aAngle);
            aAngle.x = AngleNormalizePositive(aAngle.x);
            aAngle.y = AngleNormalizePositive(aAngle.y);
            Vector vDirection;
            AngleVectors(aAngle, &vDirection);
            m_vLookAhead = m_vHead + fLookAheadFactor * vDirection;
            m_vLook = m_vLookAhead;
            m_fEndAimTime = m_fStartActionTime = Now() + GetEndLookTime();
            m_fEndActionTime = m_fStartActionTime + fMachineRecheckTime;
            m_bNeedAim = m_bLockLook = m_bWaitAtWaypoint = true;
            TVX_BOT_DEBUG("use %s machine at waypoint %d.", m_bMachineHealth ? "health" : "armor", iCurrentWaypoint);
        }
    }
    else
        m_bMachineUsed = (cWaypoint.iFlags & (FWaypointHealthMachine | FWaypointArmorMachine)) != 0;

    m_bStop = (cWaypoint.iFlags & FWaypointStop) != 0;
    return m_bUseMachine;
}

void CBot::UseMachine()
{
    if (!m_bUseMachine || m_bUnderAttack || m_bNeedAim)
        return;
    m_cCmd.buttons |= FButtonUse;
    if (Now() < m_fEndActionTime)
        return;
    int iValue = 0;
    if (m_pPlayerInfo)
        iValue = m_bMachineHealth ? m_pPlayerInfo->GetHealth() : m_pPlayerInfo->GetArmorValue();
    if (iValue == m_iLastMachineValue)
    {
        TVX_BOT_DEBUG("machine gives nothing more (%s %d), going on.", m_bMachineHealth ? "health" : "armor", iValue);
        m_bUseMachine = false;
        m_bMachineUsed = true;
        if (m_bNeedMove && m_bUseNavigatorToMove)
        {
            ApplyPathFlags();
            DoPathAction();
        }
    }
    else
    {
        m_iLastMachineValue = iValue;
        m_fEndActionTime = Now() + fMachineRecheckTime;
    }
}

//------------------------------------------------------------------------------------------------------
// Movement and stuck recovery
//------------------------------------------------------------------------------------------------------
bool CBot::FloorEndsAhead(const Vector& vPrevHead) const
{
    // Where the bot's box stands two ticks on at its speed: nothing under it within a step there.
    const float fHalfWidth = 16.0f, fStep = (float)CMod::iPlayerStepHeight, fLookAhead = 0.03f;
    Vector vVelocity = Velocity(vPrevHead);
    vVelocity.z = 0.0f;
    Vector vAhead = m_vHead - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye) + vVelocity * fLookAhead;
    CTraceFilterWorldAndPropsOnly cFilter;
    CUtil::TraceHull(vAhead + Vector(0.0f, 0.0f, fStep), vAhead - Vector(0.0f, 0.0f, 2.0f),
                     Vector(-fHalfWidth, -fHalfWidth, 0.0f), Vector(fHalfWidth, fHalfWidth, fStep), MASK_PLAYERSOLID,
                     &cFilter);
    const trace_t& tr = CUtil::GetTraceResult();
    return !tr.startsolid && tr.fraction >= 1.0f;
}

Vector CBot::Velocity(const Vector& vPrevHead) const
{
    float fElapsed = Now() - m_fPrevThinkTime;
    return fElapsed > 0.0f ? (m_vHead - vPrevHead) * (1.0f / fElapsed) : Vector(0, 0, 0);
}

void CBot::FollowLink(const Vector& vPrevHead)
{
    if (m_iLinkVolume == -1)
        return;
    if (!m_bNeedMove || m_bPathFailure || !CWaypoints::IsValid(m_iLinkFrom) || !CWaypoints::IsValid(m_iNextWaypoint) ||
        (m_bCarried && Now() >= m_fCarriedUntil))
    {
        EndLink();
        return;
    }
    if (CMapVolumes::Get(m_iLinkVolume).iType == CMapVolumes::EVolumeLift)
    {
        RideLift();
        return;
    }
    if (!m_bCarried)
    {
        m_bCarried =
            m_vHead.DistToSqr(vPrevHead) > fTeleportedDistanceSqr || Velocity(vPrevHead).z > fThrownRiseSpeed;
        // A jump pad throws whoever touches it; a teleporter has carried the bot once it moved it (touching
        // counts a little sooner than the game, and the bot would turn for the path's end short of it).
        ICollideable* pCollideable = m_pEdict ? m_pEdict->GetCollideable() : nullptr;
        if (!m_bCarried && pCollideable && CMapVolumes::Get(m_iLinkVolume).iType != CMapVolumes::EVolumeTeleport)
        {
            Vector vMins, vMaxs;
            pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
            m_bCarried = CMapVolumes::TouchingBox(vMins, vMaxs) == m_iLinkVolume;
        }
        if (!m_bCarried)
        {
            JumpUnderVolume(vPrevHead);
            StepOffOverVolume(vPrevHead);
            // Falling into the volume from a ledge over it, the bot comes nearer the path's end than its start
            // before it is carried: the start stays the current waypoint.
            if (!IsTouching(m_vHead, WaypointPosition(m_iNextWaypoint), m_bLadder))
                m_iCurrentWaypoint = m_iLinkFrom;
            return;
        }
        // Carried: no fighting the throw, the bot aims at where the path ends, or at the teleporter a throw
        // ends in, so that steering in the air does not take him past it.
        m_fCarriedUntil = Now() + fLongestCarry;
        m_bCrouch = m_bCrouch || m_bCrouchCarried;
        m_vDestination = m_vLookAhead = WaypointPosition(m_iNextWaypoint);
        int iTeleport = CMapVolumes::ThrowsInto(m_iLinkVolume, WaypointPosition(m_iLinkFrom));
        if (iTeleport != -1)
        {
            const CMapVolumes::CVolume& v = CMapVolumes::Get(iTeleport);
            m_vDestination = m_vLookAhead = (v.vMins + v.vMaxs) * 0.5f;
        }
        // A throw onto the next pad of a chain: the bot steers for that pad first, so as not to pass it.
        m_iChainPad = iTeleport == -1 && CMapVolumes::Get(m_iLinkVolume).iType == CMapVolumes::EVolumePush
                          ? CMapVolumes::NextPadOfThrow(m_iLinkVolume, WaypointPosition(m_iLinkFrom))
                          : -1;
        m_bStuckCheck = false;
        TVX_BOT_DEBUG("carried towards waypoint %d.", m_iNextWaypoint);
    }
    else if (m_vHead.DistToSqr(vPrevHead) > fTeleportedDistanceSqr)
        m_vDestination = m_vLookAhead = WaypointPosition(m_iNextWaypoint); // through the teleporter
    if (m_iChainPad != -1)
        SteerForChainPad();
    // Reaching the path's end (NavigatorMove) makes it the current waypoint; no waypoint met on the way does.
    m_iCurrentWaypoint = m_iLinkFrom;
}

bool CBot::InTheAir(int id)
{
    return CMapVolumes::InTheAir(WaypointPosition(id) - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye));
}

bool CBot::FlewPast(int id)
{
    if (!m_bCarried || m_iLinkVolume == -1 || CMapVolumes::Get(m_iLinkVolume).iType != CMapVolumes::EVolumePush)
    {
        m_iFlightWatch = -1;
        return false;
    }
    float fDistanceSqr = m_vHead.DistToSqr(WaypointPosition(id));
    if (m_iFlightWatch != id)
    {
        m_iFlightWatch = id;
        m_bFlightWatchAir = InTheAir(id);
        m_fFlightNearestSqr = fDistanceSqr;
        return false;
    }
    const float fReachSqr = CMapVolumes::fFlightPassDistance * CMapVolumes::fFlightPassDistance;
    bool bPast = m_bFlightWatchAir && fDistanceSqr > m_fFlightNearestSqr && m_fFlightNearestSqr <= fReachSqr;
    if (fDistanceSqr < m_fFlightNearestSqr)
        m_fFlightNearestSqr = fDistanceSqr;
    if (bPast)
        TVX_BOT_DEBUG("flew past waypoint %d.", id);
    return bPast;
}

int CBot::ThrowStartOf(int id)
{
    // Back along the paths into it, through the waypoints in the air before it, to the ground.
    const int iMostInAir = 16;
    for (int k = 0; k < iMostInAir && CWaypoints::IsValid(id) && InTheAir(id); ++k)
    {
        int iBefore = -1;
        for (int w = 0; w < CWaypoints::Size() && iBefore == -1; ++w)
        {
            if (w == id || !CWaypoints::HasPath(w, id))
                continue;
            int iVolume = CMapVolumes::Link(WaypointPosition(w), WaypointPosition(id));
            bool bThrown = iVolume != -1 && CMapVolumes::Get(iVolume).iType == CMapVolumes::EVolumePush;
            if (bThrown && !InTheAir(w))
                return w;
            if (InTheAir(w))
                iBefore = w;
        }
        id = iBefore;
    }
    return -1;
}

bool CBot::TestOnFromHere()
{
    int iTo = m_iTestThen;
    m_iTestThen = -1;
    if (!m_bTest || !CWaypoints::IsValid(iTo) || iTo == m_iCurrentWaypoint)
        return false;
    m_iDestinationWaypoint = iTo;
    m_pNavigator.Stop();
    // No frames to spread the search over: the bot is in the air. Without a step limit one step ends it; the
    // count only bounds the loop.
    const int iMostSteps = 64;
    bool bSearching = m_pNavigator.SearchSetup(m_iCurrentWaypoint, iTo, &m_aAvoidAreas, 0,
                                               m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0);
    for (int k = 0; bSearching && k < iMostSteps && !m_pNavigator.SearchStep(); ++k)
    {
    }
    if (!bSearching || !m_pNavigator.PathFound() || !m_pNavigator.HasMoreCoords())
    {
        TVX_BOT_DEBUG("can't reach waypoint %d.", iTo);
        m_bPathFailure = true;
        return true;
    }
    TVX_BOT_DEBUG("flew past the test's start %d, on to waypoint %d.", m_iCurrentWaypoint, iTo);
    m_bNeedMove = true;
    m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint); // the route's start, here
    if (m_pNavigator.HasMoreCoords())
        m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
    ApplyPathFlags();
    DoPathAction();
    return true;
}

void CBot::SteerForChainPad()
{
    const CMapVolumes::CVolume& v = CMapVolumes::Get(m_iChainPad);
    ICollideable* pCollideable = m_pEdict ? m_pEdict->GetCollideable() : nullptr;
    Vector vMins, vMaxs;
    if (pCollideable)
        pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
    if (pCollideable && CMapVolumes::TouchingBox(vMins, vMaxs) == m_iChainPad)
    {
        // Thrown on by it: for the path's end now.
        m_iChainPad = -1;
        m_vDestination = m_vLookAhead = WaypointPosition(m_iNextWaypoint);
        return;
    }
    m_vDestination = m_vLookAhead =
        Vector((v.vMins.x + v.vMaxs.x) * 0.5f, (v.vMins.y + v.vMaxs.y) * 0.5f, m_vHead.z);
}

void CBot::StepOffOverVolume(const Vector& vPrevHead)
{
    // Come to the point over the volume where it is entered and standing there, on a ledge hung over it (not
    // walking over an edge into it): on towards its middle, off the ledge's edge.
    const CMapVolumes::CVolume& v = CMapVolumes::Get(m_iLinkVolume);
    const float fThere = 8.0f, fStanding = 60.0f;
    Vector vFeet = m_vHead - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye), vToEntry = m_vDestination - m_vHead;
    vToEntry.z = 0.0f;
    Vector vVelocity = Velocity(vPrevHead);
    if (v.iType == CMapVolumes::EVolumeLift || vFeet.z <= v.vMaxs.z + (float)CMod::iPlayerStepHeight ||
        vToEntry.Length() > fThere || std::fabs(vVelocity.z) > 1.0f || vVelocity.Length2D() > fStanding)
        return;
    m_vDestination = m_vLookAhead = Vector((v.vMins.x + v.vMaxs.x) * 0.5f, (v.vMins.y + v.vMaxs.y) * 0.5f, m_vHead.z);
}

void CBot::JumpUnderVolume(const Vector& vPrevHead)
{
    const CMapVolumes::CVolume& v = CMapVolumes::Get(m_iLinkVolume);
    const float fHeight = (float)CMod::iPlayerHeight, fInside = 2.0f;
    Vector vFeet = m_vHead - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
    bool bUnder = vFeet.x + fHullHalfWidth > v.vMins.x + fInside && vFeet.x - fHullHalfWidth < v.vMaxs.x - fInside &&
                  vFeet.y + fHullHalfWidth > v.vMins.y + fInside && vFeet.y - fHullHalfWidth < v.vMaxs.y - fInside;
    float fOverHead = v.vMins.z - (vFeet.z + fHeight);
    // Standing still in height: on the ground (the game takes a jump only from there).
    if (bUnder && fOverHead > 0.0f && fOverHead < fJumpRise && std::fabs(Velocity(vPrevHead).z) < 1.0f)
    {
        m_bJump = true;
        m_fStartActionTime = Now();
    }
}

void CBot::KeepPathStart(int iPrevCurrentWaypoint, const Vector& vPrevHead)
{
    // Carried by a volume, the bot keeps its path's start anyway (FollowLink).
    if (m_iCurrentWaypoint == iPrevCurrentWaypoint || !m_bNeedMove || m_bLadder || m_bCarried ||
        !CWaypoints::IsValid(iPrevCurrentWaypoint) || !CWaypoints::IsValid(m_iNextWaypoint) ||
        iPrevCurrentWaypoint == m_iNextWaypoint || !CWaypoints::HasPath(iPrevCurrentWaypoint, m_iNextWaypoint))
        return;
    // A swimmer rises or sinks along the path, slower (deep water, or fallen into it). A path through a
    // teleporter or jump pad at the bottom of a pit falls into it first, wherever the path's end lies.
    float fBelow =
        m_iLinkVolume != -1 ? CMapVolumes::Get(m_iLinkVolume).vMaxs.z : WaypointPosition(m_iNextWaypoint).z;
    bool bFalling = Velocity(vPrevHead).z < -fFallingSpeed && fBelow < m_vHead.z;
    if (!bFalling && !Swimming(m_vHead, m_bCrouch))
        return;
    m_iCurrentWaypoint = iPrevCurrentWaypoint;
}

bool CBot::MoveStep(const Vector& vPrevHead)
{
    float fNow = Now();
    Vector vVelocity = Velocity(vPrevHead);

    if (m_bUnderAttack || m_bStop || m_bLiftHold || m_bUseMachine || m_bBreakObject || m_bPushObject || m_bSideStep ||
        fNow <= m_fEndActionTime)
        m_bStuckCheck = false;
    else if (!m_bStuckCheck)
    {
        m_bStuckCheck = true;
        m_vStuckCheck = m_vHead;
        m_fStuckCheckTime = fNow + fStuckCheckWindow;
    }
    else if (fNow >= m_fStuckCheckTime)
    {
        m_bStuckCheck = false;
        if (m_vStuckCheck.DistToSqr(m_vHead) < fStuckDistanceSqr)
        {
            m_bStuckCheck = true;
            m_fStuckCheckTime = fNow + fStuckRecheckTime;
            if (!ResolveStuck())
                return false;
        }
    }

    if (m_bStop && vVelocity.x == 0.0f && vVelocity.y == 0.0f && vVelocity.z == 0.0f)
        m_bStop = false;

    Vector vDirection;
    float fSpeed;
    if (m_bLiftHold)
    {
        HoldAt(m_vLiftHold, vVelocity);
        return true;
    }
    if (m_bStop && CWaypoints::IsValid(m_iCurrentWaypoint))
    {
        HoldAt(WaypointPosition(m_iCurrentWaypoint), vVelocity);
        return true;
    }
    else
    {
        fSpeed = m_bSprint ? CMod::fPlayerSpeedSprint : CMod::fPlayerSpeedRun;
        vDirection = SteeringPoint() - m_vHead;
        if (m_bSideStep)
        {
            if (fNow >= m_fEndActionTime)
                m_bSideStep = false;
            else
            {
                Vector vRight = vDirection.Cross(Vector(0, 0, 1));
                vRight.NormalizeInPlace();
                vDirection = m_bSideStepLeft ? -vRight : vRight;
            }
        }
        // Only the drift across the way is corrected: taking the whole velocity off would cancel the
        // direction once the bot runs at the wanted speed, and its yaw would be noise.
        // Both are taken on the ground plane: the command moves the bot horizontally, and a waypoint above
        // a crouched eye would otherwise tilt the way and turn the drift into a push backwards.
        vDirection.z = 0.0f;
        Vector vWay = vDirection.Normalized();
        Vector vFlatVelocity(vVelocity.x, vVelocity.y, 0.0f);
        Vector vDrift = vFlatVelocity - vWay * vFlatVelocity.Dot(vWay);
        vDirection = vWay * fSpeed - vDrift;
    }

    MoveAlong(vDirection, fSpeed);
    // A swimmer rises or sinks towards the waypoint's height: the view alone (a bot looks on along its
    // route) would leave him floating where he is. Up at a wall's foot, the game's water jump takes him out.
    if (!m_bLadder && Swimming(m_vHead, m_bCrouch))
    {
        float fRise = m_vDestination.z - m_vHead.z;
        m_cCmd.upmove = fRise > fSwimSlack ? fSpeed : (fRise < -fSwimSlack ? -fSpeed : 0.0f);
    }
    return true;
}

void CBot::MoveAlong(const Vector& vDirection, float fSpeed)
{
    float r = NormalizeAngle(YawOf(vDirection) - m_cCmd.viewangles.y);
    if (-45.0f <= r && r <= 45.0f)
        m_cCmd.forwardmove = fSpeed;
    else if (r <= -135.0f || r >= 135.0f)
        m_cCmd.forwardmove = -fSpeed;
    if (45.0f <= r && r <= 135.0f)
        m_cCmd.sidemove = -fSpeed;
    else if (-135.0f <= r && r <= -45.0f)
        m_cCmd.sidemove = fSpeed;
}

void CBot::HoldAt(const Vector& vPoint, const Vector& vVelocity)
{
    // Players slide on after the move stops: steer back to the point against the speed still left.
    Vector vDirection = vPoint - m_vHead - vVelocity;
    vDirection.z = 0.0f;
    float fSpeed = vDirection.Length();
    if (fSpeed > 1.0f)
        MoveAlong(vDirection, fSpeed);
}

bool CBot::ResolveStuck()
{
    float fNow = Now();
    // Carried somewhere and stuck there: where the bot is decides, as for any stuck bot.
    if (m_bCarried)
        EndLink();
    int iPrevWaypoint = m_iCurrentWaypoint;
    m_iCurrentWaypoint = CWaypoints::GetNearestWaypoint(m_vHead, nullptr, true, 256.0f, FWaypointNone);
    if (m_iCurrentWaypoint == -1)
    {
        TVX_BOT_DEBUG("stucked, no waypoint near, route failed.");
        m_bPathFailure = true;
        m_pNavigator.Stop();
        return false;
    }

    CEntity* pObstacle = NearObject();
    if (pObstacle && CWaypoints::IsValid(m_iNextWaypoint))
    {
        float fYawObject = YawOf(pObstacle->CurrentPosition() - m_vHead);
        float fYawNext = YawOf(WaypointPosition(m_iNextWaypoint) - m_vHead);
        float fDiff = NormalizeAngle(fYawObject - fYawNext);
        if (!(-90.0f < fDiff && fDiff < 90.0f))
            pObstacle = nullptr;
    }
    else
        pObstacle = nullptr;

    if (pObstacle)
    {
        Vector vPosition = pObstacle->CurrentPosition();
        const char* szClass = pObstacle->pItemClass ? pObstacle->pItemClass->sClassName.c_str() : "";
        if (IsWeaponIndex(m_iMeleeWeapon) && m_aWeapons[m_iMeleeWeapon].IsPresent() && pObstacle->IsBreakable() &&
            !pObstacle->HasFlags(FEntityExplosive))
        {
            TVX_BOT_DEBUG("stucked at object %s, break it.", szClass);
            m_vLook = vPosition;
            m_fEndAimTime = m_fStartActionTime = fNow + GetEndLookTime();
            m_bLockLook = m_bBreakObject = true;
            return false;
        }
        if (IsWeaponIndex(m_iPhysicsWeapon) && m_aWeapons[m_iPhysicsWeapon].IsPresent() &&
            !pObstacle->HasFlags(FEntityHeavy))
        {
            TVX_BOT_DEBUG("stucked at object %s, push it away.", szClass);
            m_vObjectPosition = m_vLook = vPosition;
            m_fEndAimTime = m_fStartActionTime = fNow + GetEndLookTime();
            m_fEndActionTime = m_fStartActionTime + fPushTime;
            m_bLockLook = m_bPushObject = true;
            return false;
        }
        Vector vMins(0, 0, 0), vMaxs(0, 0, 0);
        ICollideable* pCollideable = pObstacle->pEdict->GetCollideable();
        if (pCollideable)
            pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
        if (vMaxs.z - vMins.z <= CMod::iPlayerJumpHeight)
        {
            TVX_BOT_DEBUG("stucked at object %s, jump over it.", szClass);
            m_bJumpDuck = m_bJump = true;
            m_fStartActionTime = fNow;
            m_fEndActionTime = fNow + 0.25f;
            return false;
        }
        m_bSideStep = true;
        m_bSideStepLeft = !m_bSideStepLeft;
        TVX_BOT_DEBUG("try going %s.", m_bSideStepLeft ? "left" : "right");
        m_bJumpDuck = m_bJump = true;
        m_fStartActionTime = fNow + 0.75f;
        m_fEndActionTime = fNow + 1.0f;
        return false;
    }

    if (!m_bUseNavigatorToMove)
    {
        m_bPathFailure = true;
        m_pNavigator.Stop();
        return false;
    }

    if (m_iCurrentWaypoint == iPrevWaypoint)
    {
        const Vector& vCurrent = WaypointPosition(m_iCurrentWaypoint);
        bool bTouching = IsTouching(m_vHead, vCurrent, m_bLadder);
        if (!bTouching && !m_bSideStepTried)
        {
            Vector vNext = CWaypoints::IsValid(m_iNextWaypoint) ? WaypointPosition(m_iNextWaypoint) : m_vDestination;
            m_bSideStepLeft = NormalizeAngle(YawOf(vNext - vCurrent) - YawOf(m_vHead - vCurrent)) >= 0.0f;
            m_bSideStep = m_bJumpDuck = m_bJump = true;
            m_fStartActionTime = fNow + 0.75f;
            m_fEndActionTime = fNow + 1.0f;
            TVX_BOT_DEBUG("stucked, but not lost, try to move %s.", m_bSideStepLeft ? "left" : "right");
            m_bSideStepTried = true;
            return true;
        }
        // Stuck again and again at the same waypoint without reaching another one: something blocks the way
        // for good (a closed door, a changed map), and going back once more would only start the round again.
        if (m_iCurrentWaypoint == m_iStuckFromWaypoint)
            ++m_iStuckGoBacks;
        else
        {
            m_iStuckFromWaypoint = m_iCurrentWaypoint;
            m_iStuckToWaypoint = m_iNextWaypoint;
            m_iStuckGoBacks = 1;
        }
        if (m_iStuckGoBacks > iMaxStuckGoBacks)
        {
            // The waypoint stays remembered: a new route from it is given up at its first go-back.
            TVX_BOT_DEBUG("stucked again on the way from waypoint %d to %d, route failed.", m_iStuckFromWaypoint,
                          m_iStuckToWaypoint);
            m_bSideStepTried = false;
            m_bPathFailure = true;
            m_pNavigator.Stop();
            return false;
        }
        if (m_pNavigator.PathFound())
        {
            m_pNavigator.StepBack();
            m_pNavigator.StepBack();
            if (m_pNavigator.HasMoreCoords())
                m_pNavigator.GetNextWaypoints(m_iNextWaypoint, m_iAfterNextWaypoint);
        }
        if (CWaypoints::IsValid(m_iNextWaypoint) && m_iNextWaypoint != m_iCurrentWaypoint &&
            !CWaypoints::HasPath(m_iCurrentWaypoint, m_iNextWaypoint))
        {
            // Already on its way back to the waypoint it stands at, the bot would be sent one further back
            // along the route, and no path leads there from here.
            TVX_BOT_DEBUG("stucked, no way back from waypoint %d to %d, route failed.", m_iCurrentWaypoint,
                          m_iNextWaypoint);
            m_bSideStepTried = false;
            m_bPathFailure = true;
            m_pNavigator.Stop();
            return false;
        }
        TVX_BOT_DEBUG("stucked, but not lost, go to previous waypoint %d and touch it.", m_iNextWaypoint);
        if (!bTouching)
        {
            ApplyPathFlags();
            m_bJump = (rand() & 1) != 0;
        }
        m_bSideStepTried = false;
        return true;
    }

    m_bWaitAtWaypoint = m_bLockLook = m_bCrouch = m_bSprint = m_bBreakOnPath = m_bJump = m_bJumpDuck = m_bJumpAtEdge =
        false;
    if (m_bDebugging)
        TVX_LOG(ELogLevelInfo, nullptr, "Stucked and lost, because of failure following path. Trying again...");
    if (m_bTest)
        m_bNeedSetupSearch = true;
    else
        m_bPathFailure = true;
    m_pNavigator.Stop();
    return false;
}

//------------------------------------------------------------------------------------------------------
// Obstacles
//------------------------------------------------------------------------------------------------------
void CBot::BreakOnPath()
{
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (IsWeaponIndex(m_iMeleeWeapon) && m_aWeapons[m_iMeleeWeapon].IsPresent() && m_iWeapon != m_iMeleeWeapon)
    {
        if (pWeapon == nullptr || pWeapon->CanHolster())
            SetActiveWeapon(m_iMeleeWeapon);
        return;
    }
    CEntity* pObject = NearObject();
    if (pObject && pObject->IsBreakable() && !pObject->HasFlags(FEntityExplosive))
    {
        m_bBreakObject = true;
        m_bBreakOnPath = false;
    }
    else if (Now() < m_fEndActionTime)
        Shoot(false);
    else
    {
        m_bBreakOnPath = false;
        m_bNeedCheckWeapon = true;
    }
}

void CBot::PushObject()
{
    TVX_ASSERT(m_bTest || !m_bUnderAttack);
    float fNow = Now();
    CEntity* pObject = NearObject();
    if (fNow >= m_fEndActionTime)
    {
        Shoot(false);
        m_bLockLook = m_bPushObject = false;
        m_bNeedCheckWeapon = true;
        return;
    }
    if (IsWeaponIndex(m_iPhysicsWeapon) && m_iWeapon == m_iPhysicsWeapon)
    {
        if (fNow < m_fEndAimTime)
            return;
        if (fNow < m_fStartActionTime + fGrabTime)
        {
            Shoot(true);
            return;
        }
        if (pObject && pObject->CurrentPosition() == m_vObjectPosition)
        {
            TVX_BOT_DEBUG("object %s did not move, it is heavy.",
                          pObject->pItemClass ? pObject->pItemClass->sClassName.c_str() : "");
            pObject->iFlags |= FEntityHeavy;
            m_bLockLook = m_bPushObject = false;
            m_bNeedCheckWeapon = true;
            return;
        }
        Vector vAway = CWaypoints::IsValid(m_iNextWaypoint) ? WaypointPosition(m_iNextWaypoint) : m_vDestination;
        StartLook(2.0f * m_vHead - vAway);
        m_fEndActionTime = m_fEndAimTime;
        return;
    }
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (pWeapon == nullptr || pWeapon->CanHolster())
        SetActiveWeapon(m_iPhysicsWeapon);
    pWeapon = GetWeapon();
    if (pWeapon)
    {
        float fEndTime = pWeapon->GetEndTime();
        if (m_fEndAimTime < fEndTime)
        {
            m_fEndAimTime = m_fStartActionTime = fEndTime;
            m_fEndActionTime = fEndTime + fPushTime;
        }
    }
}

void CBot::BreakObject()
{
    TVX_ASSERT(m_bTest || !m_bUnderAttack);
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (IsWeaponIndex(m_iMeleeWeapon) && m_aWeapons[m_iMeleeWeapon].IsPresent() && m_iWeapon != m_iMeleeWeapon &&
        (pWeapon == nullptr || pWeapon->CanHolster()))
        SetActiveWeapon(m_iMeleeWeapon);
    float fNow = Now();
    if (fNow < m_fStartActionTime)
        return;
    CEntity* pObject = NearObject();
    if (pObject == nullptr || !pObject->IsBreakable() || pObject->HasFlags(FEntityExplosive))
    {
        TVX_BOT_DEBUG("%s", "object gone or not breakable, stop breaking.");
        m_bLockLook = m_bBreakObject = false;
        m_bNeedCheckWeapon = true;
        return;
    }
    Shoot(false);
    if (fNow >= m_fEndAimTime + 1.0f)
    {
        float r = 4.0f - (rand() & 7);
        StartLook(pObject->CurrentPosition() + Vector(r, -r, r));
    }
}
