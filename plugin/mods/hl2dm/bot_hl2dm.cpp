#include "bot_hl2dm.h"

CBot_HL2DM::CBot_HL2DM(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CBot(pEdict, iIndex, iIntelligence)
{
}

void CBot_HL2DM::KilledEnemy(int iIndex, CPlayer* pVictim)
{
    CBot::KilledEnemy(iIndex, pVictim);
}

// Placeholder until the deathmatch reaction is written: any damage counts as an attack.
void CBot_HL2DM::HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow)
{
    CBot::HurtBy(iIndex, pAttacker, iHealthNow);
    m_bUnderAttack = true;
}

// Placeholder until tasks are chosen: the bot decides nothing.
void CBot_HL2DM::Think() {}
