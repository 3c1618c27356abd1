#pragma once
// The Half-Life 2 Deathmatch bot.
#include "bot.h"

class CBot_HL2DM : public CBot
{
public:
    CBot_HL2DM(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence);

    void KilledEnemy(int iIndex, CPlayer* pVictim) override;
    void HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow) override;
    void Think() override;
};
