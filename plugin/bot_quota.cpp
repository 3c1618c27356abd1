#include "bot_quota.h"

#include <cstdlib>

#include "bot.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"

int CBotQuota::iQuota = 0;
float CBotQuota::m_fNextCheck = 0.0f;

namespace
{
// A bot the quota counts and may kick: not on its way out, and not testing a path for an editor.
bool IsQuotaBot(const CPlayer* pPlayer)
{
    return pPlayer && pPlayer->IsBot() && !pPlayer->m_bKicked && !static_cast<const CBot*>(pPlayer)->m_bTest;
}

int PathTestBots()
{
    int iBots = 0;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        const CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer && pPlayer->IsBot() && !pPlayer->m_bKicked && static_cast<const CBot*>(pPlayer)->m_bTest)
            ++iBots;
    }
    return iBots;
}

// Kicks one of the bots the quota counts, chosen at random; false when there is none.
bool KickQuotaBot()
{
    int iCount = CBotQuota::ActiveBots();
    if (iCount == 0)
        return false;
    int iChosen = std::rand() % iCount;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (IsQuotaBot(pPlayer) && iChosen-- == 0)
        {
            CPlayers::KickBot(pPlayer);
            return true;
        }
    }
    return false;
}
} // namespace

int CBotQuota::WantedBots()
{
    if (iQuota <= 0)
        return 0;
    int iHumans = CPlayers::GetClientsCount();
    int iWanted = iQuota - iHumans;
    // A server full of bots would turn every human away before the quota could make room by a kick. A bot
    // testing a path for an editor holds its slot until the test ends.
    int iRoom = CPlayers::Size() - 1 - iHumans - PathTestBots();
    if (iWanted > iRoom)
        iWanted = iRoom;
    return iWanted > 0 ? iWanted : 0;
}

int CBotQuota::ActiveBots()
{
    int iBots = 0;
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (IsQuotaBot(CPlayers::Get(i).get()))
            ++iBots;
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
        if (KickQuotaBot())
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
