// The editor's help with the waypoint graph: automatic waypoints and paths while a client walks, and the
// drawing of waypoints and paths around an editing client.
#include <cstdio>

#include "clients.h"
#include "logging.h"
#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"

// There is one draw time for all clients, not one per client. Draw moves it one second ahead: a
// draw at 10.0 sets 11.0, a call at 10.5 returns at once and a call at 11.0 draws again.
float CWaypoints::m_fNextDrawTime = 0.0f;

namespace
{
struct CColor
{
    unsigned char r, g, b;
};

struct CWaypointColor
{
    TWaypointFlags iFlags;
    CColor cColor;
};

// First matching row wins.
const CWaypointColor aWaypointColors[] = {
    {FWaypointStop, {0, 0, 255}},
    {FWaypointCamper, {51, 0, 0}},
    {FWaypointSniper, {255, 0, 0}},
    {FWaypointWeapon, {255, 255, 0}},
    {FWaypointAmmo, {51, 51, 0}},
    {FWaypointHealth, {255, 255, 255}},
    {FWaypointHealthMachine, {102, 102, 102}},
    {FWaypointArmor, {0, 255, 0}},
    {FWaypointArmorMachine, {0, 51, 0}},
    {FWaypointButton | FWaypointSeeButton, {138, 43, 226}},
};
// GetColor starts from this colour and keeps it when no row of the table shares a flag with the
// waypoint.
const CColor cWaypointNoTypeColor = {0, 255, 255};

struct CPathColor
{
    // Either a single flag or a combination; bAll decides how a combination is matched.
    TPathFlags iFlags;
    bool bAll; // every flag of the row is needed, not just one
    CColor cColor;
};

// Order is part of the data. The crouch-and-jump row has to stay above the single jump and crouch
// rows, because either of those would match such a path first and the combined colour would never
// appear.
const CPathColor aPathColors[] = {
    {FPathDemo, false, {255, 0, 255}},
    {FPathBreak, false, {255, 0, 0}},
    {FPathSprint, false, {255, 255, 0}},
    {FPathStop, false, {102, 102, 0}},
    {FPathLadder, false, {255, 51, 0}},
    {FPathCrouch | FPathJump, true, {0, 0, 102}},
    {FPathJump, false, {0, 0, 255}},
    {FPathCrouch, false, {0, 255, 0}},
    {FPathDoor, false, {138, 43, 226}},
    {FPathTotem, false, {150, 72, 0}},
};
// Used for a path without flags, and for one whose flags have no row above, such as FPathDamage
// alone.
const CColor cPathOtherColor = {0, 127, 127};

// Paths are drawn a quarter of the eye height below the waypoints, so that they don't hide them.
const float fPathDrawLowering = CMod::iPlayerEye / 4;
// "Destination" is drawn this much below its waypoint, under a "Current" of the same waypoint.
const float fDestinationTextLowering = 10.0f;
// The waypoint's text starts this far below it.
const float fWaypointTextLowering = 20.0f;
const unsigned char iWaypointBeamWidth = 8;
const unsigned char iPathBeamWidth = 4;
} // namespace

//------------------------------------------------------------------------------------------------------
// Colours.
//------------------------------------------------------------------------------------------------------
void CWaypoint::GetColor(TWaypointFlags iFlags, unsigned char& r, unsigned char& g, unsigned char& b)
{
    CColor c = cWaypointNoTypeColor;
    // One shared flag is enough for a match, so the last row takes a waypoint with either of its
    // two button flags. A waypoint that is both stop and sniper gets the stop colour, since that
    // row comes earlier.
    for (const CWaypointColor& row : aWaypointColors)
        if (iFlags & row.iFlags)
        {
            c = row.cColor;
            break;
        }
    r = c.r;
    g = c.g;
    b = c.b;
}

void CWaypointPath::GetColor(TPathFlags iFlags, unsigned char& r, unsigned char& g, unsigned char& b)
{
    CColor c = cPathOtherColor;
    // A path with only FPathJump fails the combined row, which needs both flags, and goes on to
    // the jump row for {0, 0, 255}. With FPathCrouch as well it stops at the combined row with {0,
    // 0, 102}, unless an earlier row such as sprint has matched.
    for (const CPathColor& row : aPathColors)
        if (row.bAll ? (iFlags & row.iFlags) == row.iFlags : (iFlags & row.iFlags) != 0)
        {
            c = row.cColor;
            break;
        }
    r = c.r;
    g = c.g;
    b = c.b;
}

//------------------------------------------------------------------------------------------------------
// Automatic paths and waypoints.
//------------------------------------------------------------------------------------------------------
namespace
{
// Path flag given by a reachability result; false when there is no way.
bool ReachFlags(TReach iReach, bool bIsCrouched, TPathFlags& iFlags)
{
    // The flags are written even when the result is false, so a caller may use them only after
    // true. A crouched client whose way needs a jump ends up with FPathCrouch | FPathJump.
    iFlags = bIsCrouched ? FPathCrouch : FPathNone;
    switch (iReach)
    {
    case EReachReachable:
        return true;
    case EReachNeedJump:
        iFlags |= FPathJump;
        return true;
    case EReachFallDamage:
        iFlags |= FPathDamage;
        return true;
    default:
        return false;
    }
}
} // namespace

// Tests and creates the two directions separately, because a way may exist in one only: a drop may
// be passable downwards, with FPathDamage, and have no way back up. The result speaks only for the
// path from the second waypoint to the first; false doesn't mean that nothing was created.
bool CWaypoints::CreatePathsWithAutoFlags(int iWaypoint1, int iWaypoint2, bool bIsCrouched)
{
    TVX_ASSERT_EXIT(CWaypoints::IsValid(iWaypoint1) && CWaypoints::IsValid(iWaypoint2), return false);
    const Vector vOrigin1 = Get(iWaypoint1).vOrigin;
    const Vector vOrigin2 = Get(iWaypoint2).vOrigin;
    // The straight-line distance is the same both ways, so it serves both reachability tests and
    // both paths.
    float fDistance = vOrigin1.DistTo(vOrigin2);

    TPathFlags iFlags;
    if (ReachFlags(CUtil::GetReachableInfoFromTo(vOrigin1, vOrigin2, fDistance), bIsCrouched, iFlags))
        CreatePath(iWaypoint1, iWaypoint2, fDistance, iFlags);

    if (!ReachFlags(CUtil::GetReachableInfoFromTo(vOrigin2, vOrigin1, fDistance), bIsCrouched, iFlags))
        return false;
    return CreatePath(iWaypoint2, iWaypoint1, fDistance, iFlags);
}

void CWaypoints::CreateAutoPaths(int id, bool bIsCrouched)
{
    TVX_ASSERT_EXIT(CWaypoints::IsValid(id), return);
    // The grid is not changed by path creation, so walking it while creating is safe.
    ForEachNear(Get(id).vOrigin, [id, bIsCrouched](int iOther) {
        // The waypoint lies in its own neighbourhood, so the walk can meet it; without this test
        // it could get a path to itself.
        if (iOther != id)
            CreatePathsWithAutoFlags(id, iOther, bIsCrouched);
    });
}

// Judges by the current height of the player's bounding box, not by the buttons held. A missing or
// dead player, or one without player info, counts as standing.
bool CWaypoints::IsPlayerCrouched(const CPlayer* pPlayer)
{
    if (pPlayer == nullptr || !pPlayer->IsAlive() || pPlayer->GetPlayerInfo() == nullptr)
        return false;
    IPlayerInfo* pInfo = pPlayer->GetPlayerInfo();
    float fHeight = pInfo->GetPlayerMaxs().z - pInfo->GetPlayerMins().z;
    return fHeight < (float)CMod::iPlayerHeight;
}

// Returns the new waypoint's id, or -1 when none was made. It acts only while the client has no
// current waypoint. With a valid last waypoint the new one is linked to it and placed at most
// iAutoCreateDistance away in the direction of the head; otherwise it goes right at the head.
int CWaypoints::AutoCreateWaypoint(CClient* pClient, int iLastWaypoint)
{
    if (pClient == nullptr || !pClient->bAutoCreateWaypoints || !pClient->IsAlive() ||
        pClient->m_iCurrentWaypoint != -1)
        return -1;

    // A last waypoint of a graph that was replaced in between counts as none.
    if (!IsValid(iLastWaypoint))
        iLastWaypoint = -1;

    Vector vPosition = pClient->GetHead();
    if (iLastWaypoint != -1)
    {
        const Vector vLast = Get(iLastWaypoint).vOrigin;
        Vector vDirection = vPosition - vLast;
        float fLength = vDirection.Length();
        // With the head exactly on the last waypoint there is no direction, and the division below
        // would be by zero; the position then stays at the head.
        if (fLength > 0.0f)
        {
            // Makes the direction one unit long: an offset of (3, 4, 0) has length 5 and becomes
            // (0.6, 0.8, 0), which the next line stretches to the wanted step.
            vDirection *= 1.0f / fLength;
            vPosition = vLast + vDirection * (float)iAutoCreateDistance;
            // Rounding may put the point a hair beyond the step, where the reachability test refuses it.
            if (vLast.DistTo(vPosition) > (float)iAutoCreateDistance)
                vPosition = vLast + vDirection * ((float)iAutoCreateDistance - 0.01f);
        }
    }

    int id = Add(vPosition);
    // From here on the guard at the top turns further calls away until the client's current
    // waypoint is -1 again.
    pClient->m_iCurrentWaypoint = id;
    if (iLastWaypoint != -1)
    {
        CreatePathsWithAutoFlags(iLastWaypoint, id, IsPlayerCrouched(pClient));
        // The client's destination becomes the waypoint it came from, so current and destination
        // name the two ends of the new link.
        pClient->iDestinationWaypoint = iLastWaypoint;
    }
    return id;
}

//------------------------------------------------------------------------------------------------------
// Drawing.
//------------------------------------------------------------------------------------------------------
void CWaypoint::Draw(int id, TWaypointDrawFlags iDrawFlags, float fDuration)
{
    TVX_ASSERT_EXIT(CWaypoints::IsValid(id), return);
    const CWaypoint& w = CWaypoints::Get(id);
    unsigned char r, g, b;
    GetColor(w.iFlags, r, g, b);

    const Vector& v = w.vOrigin;
    Vector vFoot = v;
    // Waypoint origins are at eye height, so the ground point is the eye height below.
    vFoot.z -= CMod::iPlayerEye;

    if (iDrawFlags & FWaypointDrawBeam)
        CUtil::DrawBeam(v, vFoot, iWaypointBeamWidth, fDuration, r, g, b);
    if (iDrawFlags & FWaypointDrawLine)
        CUtil::DrawLine(v, vFoot, fDuration, r, g, b);
    if (iDrawFlags & FWaypointDrawBox)
    {
        const int iHalfWidth = CMod::iPlayerWidth / 2;
        // The box is given by its lowest corner, with its size counted from there. For a player 32
        // wide it would start 16 below the origin in x and y and end 16 above it.
        Vector vBoxOrigin(v.x - iHalfWidth, v.y - iHalfWidth, v.z - CMod::iPlayerEye);
        CUtil::DrawBox(vBoxOrigin, Vector(0.0f, 0.0f, 0.0f),
                       Vector((float)CMod::iPlayerWidth, (float)CMod::iPlayerWidth, (float)CMod::iPlayerHeight),
                       fDuration, r, g, b, QAngle(0.0f, 0.0f, 0.0f));
    }
    if (iDrawFlags & FWaypointDrawText)
    {
        Vector vText(v.x, v.y, v.z - fWaypointTextLowering);
        // Large enough for any 32-bit id: at most 11 characters with the sign, plus the
        // terminator.
        char szId[16];
        std::snprintf(szId, sizeof(szId), "%d", id);
        CUtil::DrawText(vText, 0, fDuration, szId);
        CUtil::DrawText(vText, 1, fDuration, CWaypoints::GetAreaName(w.iAreaId).c_str());
        CUtil::DrawText(vText, 2, fDuration,
                        kest::flags_text(w.iFlags, aWaypointFlagNames, iWaypointFlagNamesCount).c_str());
    }
}

// Draws only the paths that leave this waypoint, each in the colour of its own flags. A path
// leading here from elsewhere appears only if its other end is drawn.
void CWaypoints::DrawWaypointPaths(int id, TPathDrawFlags iPathDrawFlags)
{
    TVX_ASSERT(iPathDrawFlags != FPathDrawNone);
    TVX_ASSERT_EXIT(CWaypoints::IsValid(id), return);
    Vector vFrom = Get(id).vOrigin;
    vFrom.z -= fPathDrawLowering;

    const TWaypointGraph::arcs_t& aPaths = GetPaths(id);
    for (int i = 0; i < aPaths.size(); ++i)
    {
        if (!IsValid(aPaths[i].target))
            continue;
        Vector vTo = Get(aPaths[i].target).vOrigin;
        vTo.z -= fPathDrawLowering;
        unsigned char r, g, b;
        CWaypointPath::GetColor(aPaths[i].edge.iFlags, r, g, b);
        if (iPathDrawFlags & FPathDrawBeam)
            CUtil::DrawBeam(vFrom, vTo, iPathBeamWidth, fDrawDuration, r, g, b);
        if (iPathDrawFlags & FPathDrawLine)
            CUtil::DrawLine(vFrom, vTo, fDrawDuration, r, g, b);
    }
}

void CWaypoints::Draw(CClient* pClient)
{
    // A client that draws nothing must not take the drawing of this second from one that does.
    if (pClient == nullptr ||
        (pClient->iWaypointDrawFlags == FWaypointDrawNone && pClient->iPathDrawFlags == FPathDrawNone))
        return;
    // A next time more than a second ahead is left from a clock that was set back: draw now.
    if (CTarvexPlugin::fTime < m_fNextDrawTime && m_fNextDrawTime - CTarvexPlugin::fTime <= 1.0f)
        return;
    // Set only after both early returns, so a call that draws nothing leaves the time as it was.
    m_fNextDrawTime = CTarvexPlugin::fTime + 1.0f;

    const Vector vEye = pClient->GetHead();
    if (pClient->iWaypointDrawFlags != FWaypointDrawNone)
    {
        // The visibility tests in the walk below are made against this point, so it has to be set
        // first.
        CUtil::SetPVSForVector(vEye);
        const TWaypointDrawFlags iDrawFlags = pClient->iWaypointDrawFlags;
        ForEachNear(vEye, [iDrawFlags](int id) {
            if (IsValid(id) && CUtil::IsVisiblePVS(Get(id).vOrigin))
                CWaypoint::Draw(id, iDrawFlags, fDrawDuration);
        });
    }

    // The "Current" and "Destination" labels belong to path drawing: a client that shows only
    // waypoints doesn't get them.
    if (pClient->iPathDrawFlags == FPathDrawNone)
        return;
    // The client may hold no waypoint (-1), so the id is checked before the graph is read.
    if (IsValid(pClient->m_iCurrentWaypoint))
    {
        DrawWaypointPaths(pClient->m_iCurrentWaypoint, pClient->iPathDrawFlags);
        CUtil::DrawText(Get(pClient->m_iCurrentWaypoint).vOrigin, 0, fDrawDuration, "Current");
    }
    if (IsValid(pClient->iDestinationWaypoint))
    {
        Vector v = Get(pClient->iDestinationWaypoint).vOrigin;
        v.z -= fDestinationTextLowering;
        CUtil::DrawText(v, 0, fDrawDuration, "Destination");
    }
}
