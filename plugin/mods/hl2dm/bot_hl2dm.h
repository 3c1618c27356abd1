#pragma once
// The Half-Life 2 Deathmatch bot. It chooses what to do next (fetch health, armor, a better weapon or
// ammunition, or roam to a random waypoint to meet enemies) and walks there along the route of the bot
// core; combat runs on its own meanwhile. A task is a destination waypoint, usually the waypoint of the
// chosen item. Route failures are retried twice; the third at the same waypoint forgets the item and
// forces a new choice.
#include "kest/bitset.h"

#include "bot.h"
#include "item.h"
#include "types.h"

class CBot_HL2DM : public CBot
{
public:
    // Route failures in a row at one waypoint after which the task is given up.
    static const int iMaxFailures = 3;
    // Choices tried in one task check before waiting for the next frame.
    static const int iTaskAttempts = 4;
    // Seconds a task item is left alone after its task was given up.
    static constexpr float fForgetItemTime = 60.0f;

    // Sets the bot's client variables "cl_autowepswitch" 0 and "cl_defaultweapon" weapon_smg1.
    CBot_HL2DM(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence);

    // No task; one is chosen at the first Think of the new life.
    void Respawned() override;
    // Nothing for this mod beyond the core's bookkeeping.
    void KilledEnemy(int iIndex, CPlayer* pVictim) override;
    // The attacker is judged as an enemy without the visibility test; health below half asks for a new
    // task choice.
    void HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow) override;
    // Every frame: a dead bot presses attack at random to respawn; an alive one handles route failures,
    // chooses a task when asked and sprints when it needs health.
    void Think() override;
    // Reaching the task's waypoint ends the task; then the core's waypoint action.
    bool DoWaypointAction() override;
    // The core's pick-up, and a bot low on health fights again once its health is back to an eighth.
    void PickItem(const CEntity& cItem, TEntityType iType, int iIndex) override;

    // Chooses the next task and sets the route to its waypoint. Without bForce a choice equal to the
    // current task keeps the current one (and its waypoint).
    void CheckNewTasks(bool bForce);
    // The item of the current item task is left alone for a while (its class's respawn seconds when it
    // is respawnable and its class has them, else fForgetItemTime).
    void ForgetTaskItem();

    // Nearest item of the type (and class, when given) that has a waypoint, is not in the picked list and
    // is there, or is off the map but comes back before the bot can walk to it; -1 for none.
    int NearestAvailableItem(TEntityType iType, const CEntityClass* pClass);
    // A fight that made no progress for a while: a bot without a route chooses one (it roams).
    void FightStalled() override;

    TBotTask GetCurrentTask() const { return m_iCurrentTask; }
    int GetTaskWaypoint() const { return m_iTaskWaypoint; }

    // Current task, EBotTaskInvalid for none.
    TBotTask m_iCurrentTask = EBotTaskInvalid;
    // Waypoint the task leads to, -1 for none.
    int m_iTaskWaypoint = -1;
    // Type and index of the item the last item task went for; kept by tasks without an item.
    CPickedItem m_cTaskItem;
    // Waypoint of the last route failure and the failures in a row there.
    int m_iFailedWaypoint = -1;
    int m_iFailedCount = 0;
    // Weapons (registry ids) left out during one task choice because no item of theirs can be reached.
    kest::base_bitset m_cSkipWeapons;
    // Choose a task at the next Think.
    bool m_bNeedTaskCheck = false;
    // Health and armor class drawn for the present need; kept until the need is met or the class has
    // nothing to offer, so that every hit does not send the bot to another class.
    const CEntityClass* m_pNeedClass[2] = {nullptr, nullptr};
    // The item the bot is walking to (type -1: none), for the debug lines that follow a trip to its end.
    CPickedItem m_cTripItem;
    // Seconds an item taken off the map stays away (the game's item and weapon respawn times), and the
    // route that walking takes compared with the straight line.
    static constexpr float fItemRespawnTime = 30.0f;
    static constexpr float fWeaponRespawnTime = 20.0f;
    static constexpr float fRouteDetour = 1.3f;

protected:
    // The task's route failed: the same task again, or after the third failure at one waypoint a forced
    // new choice. Returns whether the next choice must be forced.
    bool HandlePathFailure();
    // The task is over without a route to search: no task, a choice at the next check, no movement.
    void DropTask();
    // Destination of the route: m_iTaskWaypoint, searched from the current waypoint.
    void StartRoute();
    // A random waypoint other than the current one that a route leads to from the current one (any other
    // when none does), -1 in a graph of fewer than two.
    int RoamWaypoint() const;
    // The trip to the current task item ends: "taken", "there", "missing" or "dropped".
    void EndTrip(const char* szHow);
};
