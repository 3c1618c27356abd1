#include "event.h"

#include "bot.h"
#include "logging.h"
#include "players.h"
#include "source_engine.h"

namespace
{
// Slot of the player with that user id: -1 when no player has it.
int SlotOfUserId(int iUserId)
{
    edict_t* pEdict = CUtil::GetEntityByUserId(iUserId);
    return pEdict ? CPlayers::GetIndex(pEdict) : -1;
}

// Slot of the player the event names under "userid", -1 when there is none. bLeft tells that the player
// left after the game raised the event (kicked in the same tick): the event is then of no use.
int SlotOfSubject(IEventInterface* pEvent, bool& bLeft)
{
    int iUserId = pEvent->GetInt("userid", 0);
    int iIdx = SlotOfUserId(iUserId);
    bLeft = iIdx < 0 && CPlayers::HasLeft(iUserId);
    return iIdx;
}
} // namespace

void CPlayerActivateEvent::Execute(IEventInterface* pEvent)
{
    bool bLeft;
    int iIdx = SlotOfSubject(pEvent, bLeft);
    if (bLeft)
        return;
    TVX_ASSERT_EXIT(iIdx >= 0, return);
    // A reference of our own: a failing activation drops the player from its slot.
    TPlayerPtr pPlayer = CPlayers::Get(iIdx);
    if (pPlayer.get())
        pPlayer->Activated();
}

void CPlayerTeamEvent::Execute(IEventInterface* pEvent)
{
    bool bLeft;
    int iIdx = SlotOfSubject(pEvent, bLeft);
    if (bLeft)
        return;
    TVX_ASSERT_EXIT(iIdx >= 0, return);
    TPlayerPtr pPlayer = CPlayers::Get(iIdx);
    if (pPlayer.get())
        pPlayer->Dead();
}

void CPlayerSpawnEvent::Execute(IEventInterface* pEvent)
{
    bool bLeft;
    int iIdx = SlotOfSubject(pEvent, bLeft);
    if (bLeft)
        return;
    TVX_ASSERT_EXIT(iIdx >= 0, return);
    TPlayerPtr pPlayer = CPlayers::Get(iIdx);
    if (pPlayer.get())
        pPlayer->Respawned();
}

void CPlayerHurtEvent::Execute(IEventInterface* pEvent)
{
    bool bLeft;
    int iActivator = SlotOfSubject(pEvent, bLeft);
    if (bLeft)
        return;
    TVX_ASSERT_EXIT(iActivator >= 0, return);

    // Damage that came from no player counts as the victim's own; from a player that has left since, it
    // tells the victim nothing.
    int iAttackerId = pEvent->GetInt("attacker", 0);
    edict_t* pAttackerEdict = CUtil::GetEntityByUserId(iAttackerId);
    if (pAttackerEdict == nullptr && CPlayers::HasLeft(iAttackerId))
        return;
    int iAttacker = pAttackerEdict ? CPlayers::GetIndex(pAttackerEdict) : iActivator;
    TPlayerPtr pAttacker = iAttacker >= 0 ? CPlayers::Get(iAttacker) : TPlayerPtr();
    int iHealth = pEvent->GetInt("health", 0);

    TPlayerPtr pVictim = CPlayers::Get(iActivator);
    if (pVictim.get() && pVictim->IsBot())
        static_cast<CBot*>(pVictim.get())->HurtBy(iAttacker, pAttacker.get(), iHealth);
}

void CPlayerDeathEvent::Execute(IEventInterface* pEvent)
{
    // A victim that has left since is nobody's kill any more.
    bool bLeft;
    int iActivator = SlotOfSubject(pEvent, bLeft);
    if (bLeft)
        return;
    TVX_ASSERT_EXIT(iActivator >= 0, return);
    TPlayerPtr pVictim = CPlayers::Get(iActivator);
    if (pVictim.get())
        pVictim->Dead();

    edict_t* pAttackerEdict = CUtil::GetEntityByUserId(pEvent->GetInt("attacker", 0));
    if (pAttackerEdict == nullptr)
        return;
    int iAttacker = CPlayers::GetIndex(pAttackerEdict);
    TVX_ASSERT_EXIT(iAttacker >= 0, return);
    TPlayerPtr pAttacker = CPlayers::Get(iAttacker);
    if (pAttacker.get() && pAttacker->IsBot())
        static_cast<CBot*>(pAttacker.get())->KilledEnemy(iActivator, pVictim.get());
}

void CPlayerChatEvent::Execute(IEventInterface* pEvent)
{
    edict_t* pSpeaker = CUtil::GetEntityByUserId(pEvent->GetInt("userid", 0));
    const char* szText = pEvent->GetString("text", "");
    bool bTeamOnly = pEvent->GetBool("teamonly", false);
    (void)pSpeaker;
    (void)szText;
    (void)bTeamOnly;
}
