/*
 * Runs a bot through its life on the server: respawn, a per-frame update, and path tests that end
 * with the bot being kicked. PreThink drives each frame: it carries out a pending respawn,
 * refreshes position and surroundings, lets Think and PerformMove fill m_cCmd, and hands that
 * command to the controller. Turning is spread over frames by StartLook and AimStep, which share
 * the look point and its deadline. Items are tracked by registry index in two distance lists per
 * type, and one that vanishes within reach is credited to the bot by PickItem.
 */
#include "bot.h"

#include <cmath>
#include <cstdlib>

#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"

namespace
{
// Seconds a turn takes, by intelligence and by the larger angle left in steps of 40 degrees.
const int iEndAimSize = 4;
const float aAimTimes[EBotIntelligenceTotal][iEndAimSize + 1] = {
    {0.5f, 0.7f, 0.9f, 1.1f, 1.3f},     // fool
    {0.5f, 0.6f, 0.7f, 0.8f, 0.9f},     // stupied
    {0.5f, 0.55f, 0.6f, 0.65f, 0.7f},   // normal
    {0.4f, 0.45f, 0.5f, 0.55f, 0.6f},   // smart
    {0.25f, 0.3f, 0.35f, 0.4f, 0.45f}}; // pro

// Seconds an item the bot took is left alone.
const float fPickedItemTime = 60.0f;
// Registry items of one type scanned per frame.
const int iItemsScannedPerFrame = 4;
const float fDrawNearItemsInterval = 0.1f;

float Angle180(float fAngle)
{
    return CBot::NormalizeAngle(fAngle);
}

bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const QAngle& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Removes the entry at position i, keeping the order of the others.
void RemoveAt(kest::vector<int>& aList, int i)
{
    aList.erase(i);
}
} // namespace

CBot::CBot(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CPlayer(pEdict, iIndex, true), m_iIntelligence(iIntelligence)
{
    // The intelligence picks a row of aAimTimes, so a value out of range is replaced before it can
    // be used as an index.
    if (m_iIntelligence < 0 || m_iIntelligence >= EBotIntelligenceTotal)
    {
        TVX_ASSERT((m_iIntelligence >= 0) && (m_iIntelligence < EBotIntelligenceTotal));
        m_iIntelligence = EBotIntelligenceNormal;
    }
    m_iColorR = (unsigned char)(rand() & 0xFF);
    m_iColorG = (unsigned char)(rand() & 0xFF);
    m_iColorB = (unsigned char)(rand() & 0xFF);
    // -1 stands for no waypoint in all four.
    m_iNextWaypoint = m_iPrevWaypoint = m_iReservedWaypoint = m_iCurrentWaypoint = -1;
    m_aPickedItems.reserve(16);
    for (int t = 0; t < iItemTypes; ++t)
    {
        m_aNearItems[t].reserve(4);
        // Room for a sixteenth of the registry, but at least 2: 64 items give 4, and 10 items give
        // 0, raised to 2.
        int iCount = CItems::GetItems((TEntityType)t).size() / 16;
        m_aNearestItems[t].reserve(iCount < 2 ? 2 : iCount);
    }
}

void CBot::Activated()
{
    CPlayer::Activated();
    if (m_pPlayerInfo == nullptr)
        return;
    m_pController = pBotManager->GetBotController(m_pEdict);
    // The respawn is only noted here; PreThink carries it out on the next frame on which the bot
    // is not paused.
    m_bRespawnPending = true;
}

// Brings the bot back to a fresh state for a new life. The order counts: the command is reset
// before the view angles are read into it, and the item lists are emptied before InitItems fills
// them at the end. m_bTest, the current waypoint and the destination are not reset here, so a path
// test set up beforehand carries on.
void CBot::Respawned()
{
    CPlayer::Respawned();
    ++m_iRespawnCount;

    m_cCmd.Reset();
    // AimStep turns on from the angles in the command, so they must start at the angles the bot
    // really has.
    if (m_pController)
        m_cCmd.viewangles = m_pController->GetLocalAngles();

    m_pNavigator.Stop();
    // A respawn moves the bot far, as a teleporter does: no path through one is followed on.
    EndLink();
    m_fStuckCheckTime = 0.0f;
    m_fPrevThinkTime = 0.0f;
    m_iStuckFromWaypoint = m_iStuckToWaypoint = -1;
    m_iStuckGoBacks = 0;

    for (int t = 0; t < iItemTypes; ++t)
    {
        m_iNextItem[t] = 0;
        m_aNearItems[t].clear();
        m_aNearestItems[t].clear();
    }
    m_aAvoidAreas.clear();
    m_iNextCheckPlayer = 0;
    m_pCurrentEnemy = nullptr;
    m_iNextPickedItem = 0;
    m_fBlockedSince = -1.0f;

    // Weapons: the default equipment of the team, the physics and melee weapons among them, and the best
    // one in hand. Without any configured weapon the bot holds none (-1).
    if (m_aWeapons.size() != CWeapons::Size())
        m_aWeapons.clear();
    CWeapons::GetRespawnWeapons(m_aWeapons, GetTeam());
    m_iPhysicsWeapon = m_iMeleeWeapon = -1;
    // A weapon that is both physics and manual counts as physics only, and with several of a kind
    // the last one present is remembered.
    for (int i = 0; i < m_aWeapons.size(); ++i)
    {
        if (!m_aWeapons[i].IsPresent())
            continue;
        if (m_aWeapons[i].IsPhysics())
            m_iPhysicsWeapon = i;
        else if (m_aWeapons[i].IsManual())
            m_iMeleeWeapon = i;
    }
    // The choice falls back step by step: best weapon, then melee weapon, then entry 0, and -1
    // when the list is empty.
    m_iWeapon = CWeapons::GetBestWeapon(m_aWeapons);
    if (m_iWeapon == -1)
        m_iWeapon = m_iMeleeWeapon;
    if (m_iWeapon == -1)
        m_iWeapon = m_aWeapons.size() > 0 ? 0 : -1;
    m_iBestWeapon = m_iWeapon;
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (pWeapon && m_pController && !pWeapon->GetName().empty())
        m_pController->SetActiveWeapon(pWeapon->GetName().c_str());

    // Flags: all cleared but the ones kept across respawns and the two the enemy logic renews.
    m_bNeedAim = m_bLockLook = false;
    m_bNeedSetupSearch = m_bNeedMove = m_bUseNavigatorToMove = m_bWaitAtWaypoint = m_bPathFailure = false;
    m_bStuckCheck = m_bSideStep = m_bSideStepLeft = m_bSideStepTried = m_bBreakObject = m_bPushObject = false;
    m_bLadder = m_bLadderMount = m_bStop = m_bCrouch = m_bSprint = m_bFlashlightWanted = m_bFlashlightOn = false;
    m_bUseMachine = m_bMachineUsed = m_bMachineHealth = m_bBreakOnPath = m_bJump = m_bJumpDuck = m_bJumpAtEdge = false;
    m_bNeedCheckReload = m_bNeedCheckWeapon = m_bDontAttack = m_bUnderAttack = m_bCrouchToShoot = false;
    m_bLowHealth = false;
    m_iDoorErrand = m_iDoorPressWaypoint = m_iDoorErrandDestination = m_iDoorPressed = m_iWaitDoor = -1;
    m_bPressingButton = false;
    m_iDoorErrands = 0;
    // These four were cleared above and are set again for a path test. Think does not run during a
    // test, so the wish to move has to come from here; with m_bNeedMove and m_bUseMachine both
    // false, PreThink would take the test as finished and kick the bot.
    m_bUseNavigatorToMove = m_bNeedMove = m_bNeedSetupSearch = m_bDontAttack = m_bTest;
    m_fNextDrawNearItemsTime = 0.0f;

    if (m_pController)
        InitItems(m_pController->GetLocalOrigin());
}

void CBot::Dead()
{
    CPlayer::Dead();
    // The test ends with a real death. A team change also comes here, and every bot changes its team
    // when it joins, right after the path test was set up; that does not end the test.
    if (m_bTest && m_pPlayerInfo && m_pPlayerInfo->IsDead())
    {
        TVX_BOT_DEBUG("%s", "died while testing a path, leaving.");
        CPlayers::KickBot(this);
    }
}

// One frame of the bot. The steps build on each other: position and links first, then the world,
// then the decisions in Think, then the movement, and last the command that carries the result to
// the engine.
void CBot::PreThink()
{
    // A paused bot sends no command, and a pending respawn keeps waiting.
    if (m_bPaused)
        return;
    if (m_bRespawnPending)
    {
        Respawned();
        m_bRespawnPending = false;
    }

    // Head and waypoint are saved before CPlayer::PreThink runs, because the path functions below
    // are given the previous values to work with.
    Vector vPrevHead = m_vHead;
    int iPrevCurrentWaypoint = m_iCurrentWaypoint;

    CPlayer::PreThink();
    // The lift flags hold for one frame only and are cleared before WaitForLift runs.
    m_bLiftHold = m_bLiftWaiting = false;
    if (m_bAlive)
    {
        FollowLink(vPrevHead);
        KeepPathStart(iPrevCurrentWaypoint, vPrevHead);
        WaitForLift();
    }
    if (m_pPlayerInfo && m_pPlayerInfo->IsDead())
        m_bAlive = false;

    // Movement and buttons start from zero each frame, so whatever should go on must be asked for
    // again. The view angles are left alone, since a turn continues from them.
    m_cCmd.forwardmove = m_cCmd.sidemove = m_cCmd.upmove = 0.0f;
    m_cCmd.buttons = 0;
    m_cCmd.impulse = 0;

    if (m_bAlive)
        UpdateWorld();

    if (!m_bTest)
        Think();

    if (m_bAlive)
    {
        PerformMove(iPrevCurrentWaypoint, vPrevHead);
        // The route is there once the search found it (a failed search sets m_bPathFailure).
        if (m_bNeedMove && m_bUseNavigatorToMove && m_pNavigator.PathFound())
            m_pNavigator.DrawPath(m_iColorR, m_iColorG, m_iColorB, m_vHead);
        if (m_bDebugging && m_fNextDrawNearItemsTime < CTarvexPlugin::fTime)
        {
            m_fNextDrawNearItemsTime = CTarvexPlugin::fTime + fDrawNearItemsInterval;
            DrawNearItems();
        }
    }

    // This is outside the check for m_bAlive, so a dead bot's command is sent too.
    if (m_pController)
        m_pController->RunPlayerMove(&m_cCmd);
    m_fPrevThinkTime = CTarvexPlugin::fTime;

    // A test ends when the path failed, or when the bot neither needs to move nor is busy with a
    // machine. The check comes after the move, so the last command has already been sent.
    if (m_bTest && (m_bPathFailure || (!m_bNeedMove && !m_bUseMachine)))
    {
        TVX_BOT_DEBUG("%s", m_bPathFailure ? "path test failed, leaving." : "path test done, leaving.");
        CPlayers::KickBot(this);
    }
}

void CBot::PlayerDisconnect(int, CPlayer* pPlayer)
{
    // Without this m_pCurrentEnemy would go on pointing to a player who has left.
    if (pPlayer && pPlayer == m_pCurrentEnemy)
        DropEnemy();
}

void CBot::KilledEnemy(int iIndex, CPlayer*)
{
    m_iLastVictim = iIndex;
}

void CBot::HurtBy(int iIndex, CPlayer*, int iHealthNow)
{
    m_iLastAttacker = iIndex;
    m_iLastHealth = iHealthNow;
}

bool CBot::IsEnemy(const CPlayer* pPlayer) const
{
    if (pPlayer == nullptr || pPlayer == this)
        return false;
    int iTeam = GetTeam();
    // A bot on the unassigned team has everybody but itself as an enemy; otherwise any other team
    // number makes an enemy.
    if (iTeam == CMod::iUnassignedTeam)
        return true;
    return pPlayer->GetTeam() != iTeam;
}

// Puts the bot at the start of a path and records where it has to go. It needs the controller set
// by Activated and returns false without one. Movement is not switched on here: Respawned does
// that when it finds m_bTest set.
bool CBot::TestWaypoints(int iFrom, int iTo)
{
    TVX_ASSERT_EXIT(CWaypoints::IsValid(iFrom) && CWaypoints::IsValid(iTo), return false);
    // The route search needs two different waypoints.
    TVX_ASSERT_EXIT(iFrom != iTo, return false);
    TVX_ASSERT_EXIT(m_pController, return false);
    // A path from a waypoint in the air is flown on from the throw past it: the bot starts where that throw
    // starts and is thrown past the waypoint first.
    m_iTestThen = -1;
    // Example: from 12 to 30, where 12 is in the air and its throw starts at 7. The bot is placed
    // at 7 with 12 as destination, and m_iTestThen keeps 30 for afterwards.
    int iThrowStart = InTheAir(iFrom) ? ThrowStartOf(iFrom) : -1;
    if (iThrowStart != -1)
    {
        TVX_BOT_DEBUG("waypoint %d lies in the air: thrown past it from waypoint %d first.", iFrom, iThrowStart);
        m_iTestThen = iTo;
        iTo = iFrom;
        iFrom = iThrowStart;
    }
    Vector vFeet = CWaypoints::Get(iFrom).vOrigin;
    // Waypoints lie at eye height while the engine places a player by the feet, so the eye height
    // is taken off.
    vFeet.z -= CMod::iPlayerEye;
    m_pController->SetAbsOrigin(vFeet);
    m_vHead = CWaypoints::Get(iFrom).vOrigin;
    m_iCurrentWaypoint = iFrom;
    m_iDestinationWaypoint = iTo;
    m_bTest = true;
    return true;
}

//------------------------------------------------------------------------------------------------------
// Look control
//------------------------------------------------------------------------------------------------------
float CBot::GetEndLookTime() const
{
    // A look point or view that is not a number (an entity at an endless place) counts as the widest turn;
    // converting it to an index would read outside the table.
    if (!IsFinite(m_vLook - m_vHead) || !IsFinite(m_cCmd.viewangles))
        return aAimTimes[m_iIntelligence][iEndAimSize];
    QAngle aTarget;
    VectorAngles(m_vLook - m_vHead, aTarget);
    float fPitch = Angle180(aTarget.x - m_cCmd.viewangles.x);
    float fYaw = Angle180(aTarget.y - m_cCmd.viewangles.y);
    // The larger of the two angles picks the column. Yaw 100 and pitch 30 give 2 and 0, so column
    // 2 is used, which is 0.6 seconds for normal intelligence. Angle180 keeps the size at 180 or
    // less, and 180 / 40 gives 4, the last column.
    int iPitch = (int)std::fabs(fPitch) / 40;
    int iYaw = (int)std::fabs(fYaw) / 40;
    TVX_ASSERT((iPitch <= iEndAimSize) && (iYaw <= iEndAimSize));
    int iSize = iPitch > iYaw ? iPitch : iYaw;
    if (iSize > iEndAimSize)
        iSize = iEndAimSize;
    float fAimTime = aAimTimes[m_iIntelligence][iSize];
    TVX_ASSERT(fAimTime < 2.0f);
    return fAimTime;
}

void CBot::StartLook(const Vector& vLook)
{
    // The deadline is fixed once, from the turn still left at this moment. AimStep works out the
    // direction anew on each call, so the bot may move while it turns.
    m_vLook = vLook;
    m_bNeedAim = true;
    m_fEndAimTime = CTarvexPlugin::fTime + GetEndLookTime();
}

void CBot::AimStep()
{
    // A look point that is not a number would leave the view so for good: keep the view as it is.
    if (!IsFinite(m_vLook - m_vHead))
    {
        m_bNeedAim = false;
        return;
    }
    QAngle aTarget;
    VectorAngles(m_vLook - m_vHead, aTarget);
    QAngle& aView = m_cCmd.viewangles;
    // Each step covers the remaining angle divided by the remaining frames, which gives an even
    // turn: 50 degrees with 10 frames left is a step of 5, then 45 with 9 left is 5 again. Below
    // one frame the view jumps onto the target, which also avoids a division by zero.
    int iFrames = (int)(iAimFramesPerSecond * (m_fEndAimTime - CTarvexPlugin::fTime));
    if (iFrames < 1)
    {
        aView.x = aTarget.x;
        aView.y = aTarget.y;
        m_bNeedAim = false;
    }
    else
    {
        // The difference goes through Angle180 to turn the short way round: from 170 to -170 is 20
        // degrees, not -340.
        aView.x += Angle180(aTarget.x - aView.x) / iFrames;
        aView.y += Angle180(aTarget.y - aView.y) / iFrames;
    }
    aView.x = Angle180(aView.x);
    aView.y = Angle180(aView.y);
    // Looking up or down is held within 60 degrees, except under attack, when a target may be
    // higher or lower.
    if (!m_bUnderAttack)
    {
        if (aView.x > 60.0f)
            aView.x = 60.0f;
        else if (aView.x < -60.0f)
            aView.x = -60.0f;
    }
}

//------------------------------------------------------------------------------------------------------
// Perception
//------------------------------------------------------------------------------------------------------
float CBot::NormalizeAngle(float fAngle)
{
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by 360. 270
    // becomes 450, then 90, then -90; -200 becomes -20, then 340, then 160. The input 180 comes
    // out as -180.
    fAngle = std::fmod(fAngle + 180.0f, 360.0f);
    if (fAngle < 0.0f)
        fAngle += 360.0f;
    return fAngle - 180.0f;
}

float CBot::PickupDistanceSqr(const CEntity& cItem)
{
    // A distance set on the item itself wins over that of its class. An item without a class gives
    // its own value even when that is not positive.
    if (cItem.fPickupDistanceSqr > 0.0f || cItem.pItemClass == nullptr)
        return cItem.fPickupDistanceSqr;
    return cItem.pItemClass->fPickupDistanceSqr;
}

// Refreshes what the bot knows: picked items, weapon in hand, items around and players. PreThink
// calls it for a living bot before Think, so decisions rest on this frame's state.
void CBot::UpdateWorld()
{
    // One picked item per frame: forgotten when its time has come.
    if (m_aPickedItems.size() > 0)
    {
        if (m_iNextPickedItem >= m_aPickedItems.size())
            m_iNextPickedItem = 0;
        // After an erase the next entry has moved to the same position, so the index advances only
        // when nothing was removed.
        if (m_aPickedItems[m_iNextPickedItem].fRemoveTime <= CTarvexPlugin::fTime)
            m_aPickedItems.erase(m_iNextPickedItem);
        else
            ++m_iNextPickedItem;
        if (m_iNextPickedItem >= m_aPickedItems.size())
            m_iNextPickedItem = 0;
    }

    // The weapon in hand, and what the engine says is in hand.
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (pWeapon)
    {
        pWeapon->GameFrame();
        const kest::string& sName = pWeapon->GetName();
        const char* szEngineWeapon = m_pPlayerInfo ? m_pPlayerInfo->GetWeaponName() : nullptr;
        // The engine may hold another weapon than the bot believes. The bot's own choice wins and
        // is requested again each frame until the names agree.
        if (!sName.empty() && (szEngineWeapon == nullptr || sName != szEngineWeapon))
        {
            TVX_BOT_DEBUG("Current weapon %s, should be %s.", szEngineWeapon ? szEngineWeapon : "none", sName.c_str());
            if (m_pController)
                m_pController->SetActiveWeapon(sName.c_str());
        }
    }

    if (m_pController)
    {
        Vector vOrigin = m_pController->GetLocalOrigin();
        for (int t = 0; t < iItemTypes; ++t)
            if (CItems::GetItems((TEntityType)t).size() > 0)
                UpdateItems((TEntityType)t, vOrigin);
    }

    CheckPlayers();
}

// Fills the item lists from the whole registry in one go, where UpdateItems scans a few entries
// per frame. It does not look for duplicates, so the lists must be empty, as Respawned leaves
// them.
void CBot::InitItems(const Vector& vOrigin)
{
    for (int t = EEntityTypeHealth; t <= EEntityTypeDoor; ++t)
    {
        const kest::vector<CEntity>& aItems = CItems::GetItems((TEntityType)t);
        for (int i = 0; i < aItems.size(); ++i)
        {
            const CEntity& cItem = aItems[i];
            if (cItem.IsFreed() || !cItem.IsOnMap())
                continue;
            float fDistanceSqr = vOrigin.DistToSqr(cItem.CurrentPosition());
            // Distances are squared, so the factor 4 means twice the pickup distance: a radius of
            // 40 is 1600 squared, and the limit of 6400 is 80 units. An item in this wider range
            // that is gone at the next update counts as taken by the bot; one still there is moved
            // to the other list.
            if (fDistanceSqr <= 4.0f * PickupDistanceSqr(cItem))
                m_aNearItems[t].push_back(i);
            else if (fDistanceSqr <= fNearDistanceSqr)
                m_aNearestItems[t].push_back(i);
        }
    }
}

// Keeps the two lists of one type up to date. Despite the names, aNear holds items within pickup
// distance and aNearest the wider ring up to fNearDistanceSqr. An index is in at most one of them.
// Both lists are checked in full each call, while new items are found by a scan spread over
// frames.
void CBot::UpdateItems(TEntityType iType, const Vector& vOrigin)
{
    kest::vector<CEntity>& aItems = CItems::GetItems(iType);
    kest::vector<int>& aNear = m_aNearItems[iType];
    kest::vector<int>& aNearest = m_aNearestItems[iType];

    // The position advances only when the entry stays, because a removal moves the next one into
    // its place.
    for (int i = 0; i < aNear.size();)
    {
        int iItem = aNear[i];
        if (iItem < 0 || iItem >= aItems.size() || aItems[iItem].IsFreed())
        {
            RemoveAt(aNear, i);
            continue;
        }
        const CEntity& cItem = aItems[iItem];
        if (!cItem.IsOnMap())
        {
            // Gone from the map while the bot was on it: the bot took it.
            RemoveAt(aNear, i);
            PickItem(cItem, iType, iItem);
            continue;
        }
        if (vOrigin.DistToSqr(cItem.CurrentPosition()) > PickupDistanceSqr(cItem))
        {
            RemoveAt(aNear, i);
            // The loop below sees this entry in the same call and drops it if it is already beyond
            // the wider ring.
            aNearest.push_back(iItem);
            continue;
        }
        ++i;
    }

    for (int i = 0; i < aNearest.size();)
    {
        int iItem = aNearest[i];
        // An item that disappears out here was not within the bot's reach, so it is dropped
        // without PickItem.
        if (iItem < 0 || iItem >= aItems.size() || aItems[iItem].IsFreed() || !aItems[iItem].IsOnMap())
        {
            RemoveAt(aNearest, i);
            continue;
        }
        const CEntity& cItem = aItems[iItem];
        float fDistanceSqr = vOrigin.DistToSqr(cItem.CurrentPosition());
        if (fDistanceSqr > fNearDistanceSqr)
        {
            RemoveAt(aNearest, i);
            continue;
        }
        if (fDistanceSqr <= PickupDistanceSqr(cItem))
        {
            RemoveAt(aNearest, i);
            aNear.push_back(iItem);
            continue;
        }
        ++i;
    }

    int iFrom = m_iNextItem[iType];
    if (iFrom < 0 || iFrom >= aItems.size())
        iFrom = 0;
    // With 10 items the calls cover 0 to 3, 4 to 7 and 8 to 9, then start over. A new item can
    // therefore take several frames to be noticed.
    int iTo = iFrom + iItemsScannedPerFrame;
    if (iTo > aItems.size())
        iTo = aItems.size();
    for (int iItem = iFrom; iItem < iTo; ++iItem)
    {
        const CEntity& cItem = aItems[iItem];
        // The two searches keep an index from being listed twice, which would make PickItem credit
        // the same item more than once.
        if (cItem.IsFreed() || !cItem.IsOnMap() || aNear.find(iItem) >= 0 || aNearest.find(iItem) >= 0)
            continue;
        float fDistanceSqr = vOrigin.DistToSqr(cItem.CurrentPosition());
        if (fDistanceSqr <= PickupDistanceSqr(cItem))
            aNear.push_back(iItem);
        else if (fDistanceSqr <= fNearDistanceSqr)
            aNearest.push_back(iItem);
    }
    m_iNextItem[iType] = iTo >= aItems.size() ? 0 : iTo;
}

void CBot::DrawNearItems()
{
    for (int t = 0; t < iItemTypes; ++t)
    {
        const kest::vector<CEntity>& aItems = CItems::GetItems((TEntityType)t);
        for (int iList = 0; iList < 2; ++iList)
        {
            const kest::vector<int>& aList = iList == 0 ? m_aNearestItems[t] : m_aNearItems[t];
            // The wider ring is drawn with 255, 255, 255 and the items within pickup distance with
            // 255, 0, 0.
            unsigned char g = iList == 0 ? 255 : 0;
            for (int i = 0; i < aList.size(); ++i)
            {
                int iItem = aList[i];
                if (iItem < 0 || iItem >= aItems.size() || aItems[iItem].IsFreed())
                    continue;
                ICollideable* pCollideable = aItems[iItem].pEdict->GetCollideable();
                if (pCollideable == nullptr)
                    continue;
                CUtil::DrawBox(pCollideable->GetCollisionOrigin(), pCollideable->OBBMins(), pCollideable->OBBMaxs(),
                               fDrawNearItemsInterval, 255, g, g, pCollideable->GetCollisionAngles());
            }
        }
    }
}

// Books an item that vanished within reach. Health and armor are only reported, as the engine
// holds their values, while weapons and ammo are added to the bot's own counts. Cases that break
// are remembered in m_aPickedItems; those that return are not.
void CBot::PickItem(const CEntity& cItem, TEntityType iType, int iIndex)
{
    const char* szClass = cItem.pItemClass ? cItem.pItemClass->sClassName.c_str() : "";
    switch (iType)
    {
    case EEntityTypeHealth:
        TVX_BOT_DEBUG("Picked %s. Health now %d.", szClass, m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0);
        break;
    case EEntityTypeArmor:
        TVX_BOT_DEBUG("Picked %s. Armor now %d.", szClass, m_pPlayerInfo ? m_pPlayerInfo->GetArmorValue() : 0);
        break;
    case EEntityTypeWeapon:
    {
        int iId = cItem.pItemClass ? CWeapons::GetIdFromWeaponName(cItem.pItemClass->sClassName) : -1;
        // An item that matches no weapon gives an id that must not index m_aWeapons, so it is left
        // out of the picked list as well.
        if (!IsWeaponIndex(iId))
            return;
        CWeaponWithAmmo& cWeapon = m_aWeapons[iId];
        cWeapon.AddWeapon();
        TVX_BOT_DEBUG("Picked %s (%d, %d).", szClass, cWeapon.GetBulletsExtra(0), cWeapon.GetBulletsExtra(1));
        // The new weapon may change which one is best to hold, so the choice is looked at again.
        CheckWeapon();
        break;
    }
    case EEntityTypeAmmo:
    {
        bool bSecondary = false;
        int iAmount = 0;
        int iId = CWeapons::GetIdFromAmmo(cItem.pItemClass, bSecondary, iAmount);
        if (!IsWeaponIndex(iId))
            return;
        CWeaponWithAmmo& cWeapon = m_aWeapons[iId];
        cWeapon.AddBullets(iAmount, bSecondary ? 1 : 0);
        TVX_BOT_DEBUG("Picked %s (%d, %d).", szClass, cWeapon.GetBulletsExtra(0), cWeapon.GetBulletsExtra(1));
        CheckWeapon();
        break;
    }
    case EEntityTypeObject:
        TVX_BOT_DEBUG("Breaked object %s", szClass);
        return;
    default:
        return;
    }
    // UpdateWorld drops the entry once this time has passed: an item taken at second 100 is
    // remembered until 160. Since one entry is checked per frame, the removal can come slightly
    // later.
    m_aPickedItems.push_back(CPickedItem(iType, iIndex, CTarvexPlugin::fTime + fPickedItemTime));
}
