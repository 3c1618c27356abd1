#include "bot_hl2dm.h"

CBot_HL2DM::CBot_HL2DM(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CBot(pEdict, iIndex, iIntelligence)
{
}
