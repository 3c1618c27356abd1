#include "bot_quota.h"

#include <cstdlib>

#include "bot.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"

int CBotQuota::iQuota = 0;
float CBotQuota::m_fNextCheck = 0.0f;

int CBotQuota::WantedBots()
{
    if (iQuota <= 0)
        return 0;
    int iHumans = CPlayers::GetClientsCount();
    int iWanted = iQuota - iHumans;
    // A server full of bots would turn every human away before the quota could make room by a kick.
    int iRoom = CPlayers::Size() - 1 - iHumans;
    if (iWanted > iRoom)
        iWanted = iRoom;
    return iWanted > 0 ? iWanted : 0;
}

int CBotQuota::ActiveBots()
{
    int iBots = 0;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer && pPlayer->IsBot() && !pPlayer->m_bKicked)
            ++iBots;
    }
    return iBots;
}

void CBotQuota::Update()
{
    if (iQuota <= 0)
        return;
    // A next check more than an interval ahead is left from a clock that was set back: check now.
    if (CTarvexPlugin::fTime < m_fNextCheck && m_fNextCheck - CTarvexPlugin::fTime <= fRetryInterval)
        return;
    m_fNextCheck = CTarvexPlugin::fTime + fCheckInterval;

    int iWanted = WantedBots();
    int iBots = ActiveBots();
    if (iBots > iWanted)
    {
        if (CPlayers::KickRandomBot(-1))
            TVX_LOG(ELogLevelDebug, nullptr, "Bot quota %d: kicking a bot, %d humans on the server.", iQuota,
                    CPlayers::GetClientsCount());
        return;
    }
    // Slots still held by kicked bots are free once the engine reports them gone.
    if (iBots == iWanted || CPlayers::GetPlayersCount() >= CPlayers::Size())
        return;
    TBotIntelligence iIntelligence = std::rand() % EBotIntelligenceTotal;
    CBot* pBot = CPlayers::AddBot(iIntelligence);
    if (pBot == nullptr)
    {
        TVX_LOG(ELogLevelWarning, nullptr, "Error, bot quota %d: can't add bot, trying again in %.0f seconds.", iQuota,
                fRetryInterval);
        m_fNextCheck = CTarvexPlugin::fTime + fRetryInterval;
        return;
    }
    const char* szName = pBot->GetName();
    TVX_LOG(ELogLevelDebug, nullptr, "Bot quota %d: bot added: %s (%d).", iQuota, szName ? szName : "",
            iIntelligence);
}
