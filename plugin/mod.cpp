#include "mod.h"

TModId CMod::m_iModId = EModId_Invalid;
kest::string CMod::sModName;
bool CMod::bIntelligenceInBotName = true;
kest::vector<kest::string> CMod::aBotNames;
kest::vector<kest::string> CMod::aTeamNames;
int CMod::iUnassignedTeam = 0;
int CMod::iSpectatorTeam = 1;
kest::vector<kest::vector<kest::string>> CMod::aModelNames;
