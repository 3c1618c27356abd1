#include "bot_hl2dm.h"

#include <cmath>
#include <cstdlib>

#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"
#include "weapon.h"

namespace
{
const char* TaskName(TBotTask iTask)
{
    if (iTask == EBotTaskInvalid)
        return kest::sNoneName.c_str();
    return kest::name_of(iTask, aBotTaskNames, iBotTaskNamesCount).c_str();
}

// Whether the bot can go for items of the type: the map offers them and some class of the type is
// configured to draw a goal from (the map may announce the type through waypoint flags only).
bool CanFetch(TEntityType iType)
{
    return CMod::bMapHas[iType] && CItems::GetItemClassCount(iType) > 0;
}

// Marks in cReached the waypoints that paths lead to from iFrom, iFrom itself included; returns the count
// of the others.
int ReachedFrom(int iFrom, kest::base_bitset& cReached)
{
    cReached.resize(CWaypoints::Size());
    cReached.reset();
    kest::vector<int> aStack;
    cReached.set(iFrom);
    aStack.push_back(iFrom);
    int iOthers = 0;
    while (aStack.size() > 0)
    {
        int id = aStack.back();
        aStack.pop_back();
        for (const TWaypointArc& a : CWaypoints::GetPaths(id))
            if (!cReached.test(a.target))
            {
                cReached.set(a.target);
                aStack.push_back(a.target);
                ++iOthers;
            }
    }
    return iOthers;
}

// A random weapon worth fetching: of the wanted preference or better, else the best lower one there is.
int WeaponToFetch(TWeaponPreference iWanted, const kest::base_bitset& cSkip)
{
    for (TWeaponPreference p = iWanted; p < EWeaponPreferenceTotal; ++p)
    {
        int iId = CWeapons::GetRandomWeapon(p, cSkip);
        if (iId >= 0)
            return iId;
    }
    for (TWeaponPreference p = iWanted - 1; p >= EWeaponPreferenceLowest; --p)
    {
        int iId = CWeapons::GetRandomWeapon(p, cSkip);
        if (iId >= 0)
            return iId;
    }
    return -1;
}
} // namespace

CBot_HL2DM::CBot_HL2DM(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CBot(pEdict, iIndex, iIntelligence), m_cSkipWeapons(CWeapons::Size())
{
    // The bot changes weapons itself, and starts with the machine gun in hand.
    if (pEngineServer && pEdict)
    {
        pEngineServer->SetFakeClientConVarValue(pEdict, "cl_autowepswitch", "0");
        pEngineServer->SetFakeClientConVarValue(pEdict, "cl_defaultweapon", "weapon_smg1");
    }
}

void CBot_HL2DM::Respawned()
{
    CBot::Respawned();
    m_iFailedWaypoint = -1;
    m_iFailedCount = 0;
    m_iCurrentTask = EBotTaskInvalid;
    m_bNeedTaskCheck = true;
    m_pNeedClass[EEntityTypeHealth] = m_pNeedClass[EEntityTypeArmor] = nullptr;
    EndTrip("dropped");
}

void CBot_HL2DM::KilledEnemy(int iIndex, CPlayer* pVictim)
{
    CBot::KilledEnemy(iIndex, pVictim);
}

void CBot_HL2DM::HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow)
{
    CBot::HurtBy(iIndex, pAttacker, iHealthNow);
    if (pAttacker && pAttacker != this)
        CheckEnemy(iIndex, pAttacker, false);
    if (iHealthNow < CMod::iPlayerMaxHealth / 2)
        m_bNeedTaskCheck = true;
}

void CBot_HL2DM::Think()
{
    if (!m_bAlive)
    {
        // Any button brings a dead player back.
        m_cCmd.buttons = (std::rand() & 1) ? FButtonAttack : 0;
        return;
    }

    // A map without waypoints has nothing to choose or follow: the bot stands and fights instead of failing
    // a new choice (and saying so) every frame; waypoints made or loaded later are used at once.
    if (CWaypoints::Size() == 0)
    {
        m_bPathFailure = false;
        m_bNeedTaskCheck = true;
        return;
    }

    bool bForce = false;
    if (m_bPathFailure)
        bForce = HandlePathFailure();

    if (m_bNeedTaskCheck)
    {
        m_bNeedTaskCheck = false;
        CheckNewTasks(bForce);
    }

    if (m_bLowHealth)
        m_bSprint = true;
}

bool CBot_HL2DM::HandlePathFailure()
{
    bool bForce = false;
    if (m_iCurrentWaypoint == m_iFailedWaypoint)
        ++m_iFailedCount;
    else
    {
        m_iFailedWaypoint = m_iCurrentWaypoint;
        m_iFailedCount = 1;
    }

    if (m_iFailedCount < iMaxFailures)
    {
        if (!CWaypoints::IsValid(m_iTaskWaypoint))
        {
            // Nothing to go back to: choose anew.
            TVX_BOT_DEBUG("can't follow path, task %s has no waypoint, new choice.", TaskName(m_iCurrentTask));
            DropTask();
            bForce = true;
        }
        else if (m_iTaskWaypoint == m_iCurrentWaypoint)
        {
            // Standing on the task's waypoint already: the task is done, there is no route to search.
            TVX_BOT_DEBUG("task %s done, waypoint %d reached.", TaskName(m_iCurrentTask), m_iTaskWaypoint);
            DropTask();
        }
        else
            StartRoute();
    }
    else
    {
        if (m_bDebugging)
            TVX_LOG(ELogLevelInfo, nullptr,
                    "Failed to follow path on same waypoint %d 3 times, marking task as finished.", m_iCurrentWaypoint);
        TVX_BOT_DEBUG("Route given up at waypoint %d.", m_iCurrentWaypoint);
        EndTrip("dropped");
        ForgetTaskItem();
        // The route is given up; the forced choice sets the next one.
        m_bNeedSetupSearch = m_bUseNavigatorToMove = m_bNeedMove = false;
        bForce = true;
        m_bNeedTaskCheck = true;
        m_iFailedCount = 0;
        m_iFailedWaypoint = -1;
    }
    m_bPathFailure = false;
    return bForce;
}

void CBot_HL2DM::DropTask()
{
    m_iCurrentTask = EBotTaskInvalid;
    m_bNeedTaskCheck = true;
    m_bNeedSetupSearch = m_bUseNavigatorToMove = m_bNeedMove = false;
}

void CBot_HL2DM::StartRoute()
{
    m_iDestinationWaypoint = m_iTaskWaypoint;
    m_bNeedSetupSearch = m_bUseNavigatorToMove = m_bNeedMove = true;
}

bool CBot_HL2DM::DoWaypointAction()
{
    if (m_iTaskWaypoint != -1 && m_iCurrentWaypoint == m_iTaskWaypoint)
    {
        // At the item's waypoint with the item still lying there (out of reach from the waypoint, or not
        // needed by the game): it is left alone for a while, else the next choice sends the bot back to it
        // again and again once it stands beside that waypoint.
        if (m_iCurrentTask >= EBotTaskFindHealth && m_iCurrentTask <= EBotTaskFindAmmo &&
            m_cTaskItem.iType == m_iCurrentTask && m_aPickedItems.find(m_cTaskItem) < 0)
        {
            const kest::vector<CEntity>& aItems = CItems::GetItems(m_cTaskItem.iType);
            bool bThere = 0 <= m_cTaskItem.iIndex && m_cTaskItem.iIndex < aItems.size() &&
                          !aItems[m_cTaskItem.iIndex].IsFreed() && aItems[m_cTaskItem.iIndex].IsOnMap();
            if (m_cTripItem == m_cTaskItem)
                EndTrip(bThere ? "there" : "missing");
            if (bThere)
                ForgetTaskItem();
        }
        m_iCurrentTask = EBotTaskInvalid;
        m_bNeedTaskCheck = true;
    }
    return CBot::DoWaypointAction();
}

void CBot_HL2DM::PickItem(const CEntity& cItem, TEntityType iType, int iIndex)
{
    CBot::PickItem(cItem, iType, iIndex);
    // Off the map from now on, for every bot's next choice.
    kest::vector<CEntity>& aItems = CItems::GetItems(iType);
    if (0 <= iIndex && iIndex < aItems.size())
        aItems[iIndex].fHiddenSince = CTarvexPlugin::fTime;
    if (m_cTripItem == CPickedItem(iType, iIndex))
        EndTrip("taken");
    if (m_bLowHealth && iType == EEntityTypeHealth)
    {
        int iHealth = m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : 0;
        m_bLowHealth = m_bDontAttack = iHealth < CMod::iPlayerMaxHealth / 8;
    }
}

void CBot_HL2DM::ForgetTaskItem()
{
    // Only the item the current task goes for; a roaming bot has nothing to forget.
    if (m_iCurrentTask < EBotTaskFindHealth || m_iCurrentTask > EBotTaskFindAmmo ||
        m_cTaskItem.iType != m_iCurrentTask || m_cTaskItem.iIndex < 0)
        return;

    float fForget = fForgetItemTime;
    const kest::vector<CEntity>& aItems = CItems::GetItems(m_cTaskItem.iType);
    if (m_cTaskItem.iIndex < aItems.size())
    {
        const CEntity& cItem = aItems[m_cTaskItem.iIndex];
        // A respawnable item is forgotten for its class's time; a class without one keeps the default, so a
        // kit the bot cannot reach is not chosen again at once, round after round.
        int iClassTime = cItem.pItemClass ? cItem.pItemClass->GetArgument() : cItem.GetArgument();
        if (cItem.HasFlags(FEntityRespawnable) && iClassTime > 0)
            fForget = (float)iClassTime;
    }

    CPickedItem cForgotten(m_cTaskItem.iType, m_cTaskItem.iIndex, CTarvexPlugin::fTime + fForget);
    int i = m_aPickedItems.find(cForgotten);
    if (i < 0)
        m_aPickedItems.push_back(cForgotten);
    else if (m_aPickedItems[i].fRemoveTime < cForgotten.fRemoveTime)
        m_aPickedItems[i].fRemoveTime = cForgotten.fRemoveTime;
}

void CBot_HL2DM::EndTrip(const char* szHow)
{
    if (m_cTripItem.iType < 0)
        return;
    const kest::vector<CEntity>& aItems = CItems::GetItems(m_cTripItem.iType);
    const CEntity* pItem =
        0 <= m_cTripItem.iIndex && m_cTripItem.iIndex < aItems.size() ? &aItems[m_cTripItem.iIndex] : nullptr;
    TVX_BOT_DEBUG("Trip to %s %d over: %s.", pItem && pItem->pItemClass ? pItem->pItemClass->sClassName.c_str() : "",
                  m_cTripItem.iIndex, szHow);
    m_cTripItem = CPickedItem();
}

int CBot_HL2DM::NearestAvailableItem(TEntityType iType, const CEntityClass* pClass)
{
    kest::vector<CEntity>& aItems = CItems::GetItems(iType);
    float fNow = CTarvexPlugin::fTime;
    float fRespawn = iType == EEntityTypeWeapon ? fWeaponRespawnTime : fItemRespawnTime;
    int iResult = -1;
    float fBest = 0.0f;
    // Items where no route leads from the bot's waypoint (another part of the graph) are left out at once
    // instead of after three failed searches each.
    kest::base_bitset cReached;
    bool bReachKnown = CWaypoints::IsValid(m_iCurrentWaypoint);
    if (bReachKnown)
        ReachedFrom(m_iCurrentWaypoint, cReached);
    for (int i = 0; i < aItems.size(); ++i)
    {
        CEntity& cItem = aItems[i];
        if (cItem.pEdict == nullptr || cItem.iWaypoint == -1 || (pClass && cItem.pItemClass != pClass))
            continue;
        if (bReachKnown && CWaypoints::IsValid(cItem.iWaypoint) && !cReached.test(cItem.iWaypoint))
            continue;
        if (m_aPickedItems.find(CPickedItem(iType, i)) >= 0 || cItem.IsFreed())
            continue;
        float fDistanceSqr = m_vHead.DistToSqr(cItem.CurrentPosition());
        if (cItem.IsOnMap())
            cItem.fHiddenSince = -1.0f;
        else
        {
            // Taken: worth the walk only if it is back by the time the bot gets there. Seen gone only now,
            // it may have been taken just now.
            if (cItem.fHiddenSince < 0.0f)
                cItem.fHiddenSince = fNow;
            float fArrival = fNow + std::sqrt(fDistanceSqr) * fRouteDetour / CMod::fPlayerSpeedRun;
            if (cItem.fHiddenSince + fRespawn > fArrival)
                continue;
        }
        if (iResult == -1 || fDistanceSqr < fBest)
        {
            iResult = i;
            fBest = fDistanceSqr;
        }
    }
    return iResult;
}

void CBot_HL2DM::FightStalled()
{
    // Standing with nowhere to go: a new choice gives the bot a route (at least a roam).
    if (!m_bNeedMove)
    {
        m_iCurrentTask = EBotTaskInvalid;
        m_bNeedTaskCheck = true;
    }
}

int CBot_HL2DM::RoamWaypoint() const
{
    int iCount = CWaypoints::Size();
    if (iCount < 2)
        return -1;
    // In a graph of several parts (a generated one, on a map with jump pads or teleporters) most waypoints
    // may lie where no route leads from here, and a bot drawing those gave one route up after another,
    // standing still for minutes. The draw is repeated until a route leads there; where every waypoint
    // leads to every other the draws are the same as without the test.
    int iOthers = 0;
    kest::base_bitset cReached;
    if (CWaypoints::IsValid(m_iCurrentWaypoint))
        iOthers = ReachedFrom(m_iCurrentWaypoint, cReached);
    int iWaypoint;
    do
    {
        iWaypoint = std::rand() % iCount;
    } while (iWaypoint == m_iCurrentWaypoint || (iOthers > 0 && !cReached.test(iWaypoint)));
    return iWaypoint;
}

void CBot_HL2DM::CheckNewTasks(bool bForce)
{
    if (m_cSkipWeapons.size() != CWeapons::Size())
        m_cSkipWeapons.resize(CWeapons::Size());
    if (m_iCurrentTask == EBotTaskInvalid)
        bForce = true;

    // The best weapon and what it holds; a bot without any weapon wants every weapon.
    const CWeaponWithAmmo* pBest = IsWeaponIndex(m_iBestWeapon) ? &m_aWeapons[m_iBestWeapon] : nullptr;
    const CWeapon* pBestWeapon = pBest ? pBest->GetBaseWeapon() : nullptr;
    TWeaponPreference iBestPreference = pBestWeapon ? pBestWeapon->iBotPreference : EWeaponPreferenceLowest - 1;
    TWeaponPreference iWantedPreference = m_iIntelligence;

    int iHealth = m_pPlayerInfo ? m_pPlayerInfo->GetHealth() : CMod::iPlayerMaxHealth;
    int iArmor = m_pPlayerInfo ? m_pPlayerInfo->GetArmorValue() : CMod::iPlayerMaxArmor;
    bool bNeedHealth = CanFetch(EEntityTypeHealth) && iHealth < CMod::iPlayerMaxHealth;
    bool bNeedHealthBadly = bNeedHealth && iHealth < CMod::iPlayerMaxHealth / 2;
    bool bNeedHealthUrgently = bNeedHealthBadly && iHealth < CMod::iPlayerMaxHealth / 5;
    bool bWeapons = CMod::bMapHas[EEntityTypeWeapon];
    bool bAmmo = CMod::bMapHas[EEntityTypeAmmo];
    bool bArmor = CanFetch(EEntityTypeArmor);
    // A need that is met ends; the next one draws its class anew.
    if (!bNeedHealth)
        m_pNeedClass[EEntityTypeHealth] = nullptr;
    if (iArmor >= CMod::iPlayerMaxArmor)
        m_pNeedClass[EEntityTypeArmor] = nullptr;

    if (bNeedHealthUrgently)
    {
        // No fighting; run for health.
        m_bDontAttack = true;
        m_bLowHealth = true;
    }

    TBotTask iNewTask = EBotTaskInvalid;
    const CEntityClass* pGoalClass = nullptr;
    bool bChosen = false;
    for (int iAttempt = 0; iAttempt < iTaskAttempts; ++iAttempt)
    {
        iNewTask = EBotTaskInvalid;
        pGoalClass = nullptr;
        bool bSecondary = false;
        int iWeaponId = -1;

        if (bNeedHealthBadly)
        {
            iNewTask = EBotTaskFindHealth;
            bForce = true;
        }
        else if (bWeapons && iBestPreference < iWantedPreference)
            iNewTask = EBotTaskFindWeapon;
        else
        {
            if (bAmmo && pBest)
            {
                bool bNeedPrimary = pBest->GetBulletsExtra(0) < pBestWeapon->iClipSize[0];
                bool bNeedSecondary = pBestWeapon->bHasSecondary && !pBestWeapon->bSameAmmo &&
                                      !pBest->HasAmmoInClip(1) && !pBest->HasAmmoExtra(1);
                if (bNeedPrimary || bNeedSecondary)
                {
                    iNewTask = EBotTaskFindAmmo;
                    bSecondary = bNeedSecondary && pBest->HasAmmoExtra(0);
                }
            }
            if (iNewTask == EBotTaskInvalid)
            {
                if (bNeedHealth)
                    iNewTask = EBotTaskFindHealth;
                else if (bArmor && iArmor < CMod::iPlayerMaxArmor)
                    iNewTask = EBotTaskFindArmor;
                else if (bWeapons && iBestPreference < EWeaponPreferenceHighest)
                {
                    iNewTask = EBotTaskFindWeapon;
                    iWantedPreference = iBestPreference + 1;
                }
                else if (bAmmo && pBest && !pBest->IsFullAmmo(1))
                {
                    iNewTask = EBotTaskFindAmmo;
                    bSecondary = true;
                }
                else if (bAmmo && pBest && !pBest->IsFullAmmo(0))
                    iNewTask = EBotTaskFindAmmo;
                else
                    iNewTask = EBotTaskFindEnemy;
            }
        }

        // The class of the goal item.
        switch (iNewTask)
        {
        case EBotTaskFindHealth:
        case EBotTaskFindArmor:
            if (m_pNeedClass[iNewTask] == nullptr)
                m_pNeedClass[iNewTask] = CItems::GetRandomItemClass(iNewTask);
            pGoalClass = m_pNeedClass[iNewTask];
            break;
        case EBotTaskFindWeapon:
            iWeaponId = WeaponToFetch(iWantedPreference, m_cSkipWeapons);
            if (iWeaponId < 0)
            {
                bWeapons = false;
                continue;
            }
            pGoalClass = CWeapons::Get(iWeaponId)->GetBaseWeapon()->pWeaponClass;
            break;
        case EBotTaskFindAmmo:
        {
            iWeaponId = m_iBestWeapon;
            const CEntityClass* pOwnClass = pBestWeapon->pWeaponClass;
            if (!bSecondary && bWeapons && pOwnClass && pOwnClass->szEngineName && (std::rand() & 1))
            {
                // Picking the weapon up again gives its ammunition too.
                iNewTask = EBotTaskFindWeapon;
                pGoalClass = pOwnClass;
                break;
            }
            const kest::vector<const CEntityClass*>& aAmmos = pBestWeapon->aAmmos[bSecondary ? 1 : 0];
            if (aAmmos.size() > 0)
                pGoalClass = aAmmos[std::rand() % aAmmos.size()];
            // No ammunition of that mode on this map (or none configured): roam instead.
            if (pGoalClass == nullptr || pGoalClass->szEngineName == nullptr)
            {
                iNewTask = EBotTaskFindEnemy;
                pGoalClass = nullptr;
            }
            break;
        }
        default:
            break;
        }

        TVX_ASSERT(iNewTask != EBotTaskInvalid);

        if (!bForce && iNewTask == m_iCurrentTask)
        {
            // Same task as now: keep it, with its waypoint.
            m_cSkipWeapons.reset();
            return;
        }
        m_iCurrentTask = iNewTask;

        if (iNewTask == EBotTaskFindEnemy)
        {
            EndTrip("dropped");
            m_iTaskWaypoint = RoamWaypoint();
            bChosen = true;
            break;
        }

        int iItem = pGoalClass ? NearestAvailableItem(iNewTask, pGoalClass) : -1;
        if (iItem < 0)
        {
            // The class drawn for the need has nothing to offer now: the next attempt draws another.
            if (iNewTask == EBotTaskFindHealth || iNewTask == EBotTaskFindArmor)
                m_pNeedClass[iNewTask] = nullptr;
            // Nothing of the class to reach: a weapon is left out for the rest of this choice.
            if (iNewTask == EBotTaskFindWeapon && iWeaponId >= 0 && iWeaponId < m_cSkipWeapons.size())
                m_cSkipWeapons.set(iWeaponId);
            m_iCurrentTask = EBotTaskInvalid;
            continue;
        }
        m_iTaskWaypoint = CItems::GetItems(iNewTask)[iItem].iWaypoint;
        m_cTaskItem = CPickedItem(iNewTask, iItem);
        if (m_cTripItem != m_cTaskItem)
        {
            EndTrip("dropped");
            m_cTripItem = m_cTaskItem;
            TVX_BOT_DEBUG("Trip to %s %d.", pGoalClass->sClassName.c_str(), iItem);
        }
        bChosen = true;
        break;
    }

    if (!bChosen && CWaypoints::Size() >= 2)
    {
        // Nothing it needs can be reached now (taken, or given up for a while): the bot roams and fights
        // instead of standing still until something comes back; there is nothing to run to.
        iNewTask = m_iCurrentTask = EBotTaskFindEnemy;
        pGoalClass = nullptr;
        EndTrip("dropped");
        m_iTaskWaypoint = RoamWaypoint();
        m_bDontAttack = m_bLowHealth = false;
        bChosen = true;
    }
    if (!bChosen)
    {
        m_bNeedTaskCheck = true;
        TVX_ASSERT(m_iCurrentTask == EBotTaskInvalid);
        m_iCurrentTask = EBotTaskInvalid;
        TVX_BOT_DEBUG("No task, will continue to look for task on new frame.");
        return;
    }

    // Nearer the task's waypoint than any other but not at it yet, on the route that leads there (a hurt
    // bot chooses its health anew at every hit): that is no choice of the waypoint it stands on, and the
    // route goes on instead of the item being dropped.
    bool bOnTheWayThere = m_iTaskWaypoint == m_iCurrentWaypoint && CWaypoints::IsValid(m_iTaskWaypoint) &&
                          m_bNeedMove && m_bUseNavigatorToMove && !m_bPathFailure &&
                          m_iDestinationWaypoint == m_iTaskWaypoint;
    if (!bOnTheWayThere && (!CWaypoints::IsValid(m_iTaskWaypoint) || m_iTaskWaypoint == m_iCurrentWaypoint))
    {
        TVX_BOT_DEBUG("task %s, invalid waypoint %d (current %d), recalculate task.", TaskName(m_iCurrentTask),
                      m_iTaskWaypoint, m_iCurrentWaypoint);
        EndTrip("dropped");
        ForgetTaskItem();
        DropTask();
    }
    else
    {
        TVX_BOT_DEBUG("new task: %s %s, waypoint %d (current %d).", TaskName(m_iCurrentTask),
                      pGoalClass ? pGoalClass->sClassName.c_str() : "", m_iTaskWaypoint, m_iCurrentWaypoint);
        if (!bOnTheWayThere)
            StartRoute();
    }
    m_cSkipWeapons.reset();
}
