#include "bot.h"

#include "logging.h"
#include "source_engine.h"

CBot::CBot(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CPlayer(pEdict, iIndex, true), m_pController(nullptr), m_iIntelligence(iIntelligence), m_pCurrentEnemy(nullptr),
      m_iLastAttacker(-1), m_iLastHealth(-1), m_iLastVictim(-1), m_iRespawnCount(0), m_bRespawnPending(false),
      m_bTest(false), m_bPaused(false), m_bDebugging(true), m_bUnderAttack(false)
{
}

void CBot::Activated()
{
    CPlayer::Activated();
    if (m_pPlayerInfo == nullptr)
        return;
    m_pController = pBotManager->GetBotController(m_pEdict);
    m_bRespawnPending = true;
}

void CBot::Respawned()
{
    CPlayer::Respawned();
    m_pCurrentEnemy = nullptr;
    m_bUnderAttack = false;
    ++m_iRespawnCount;
}

void CBot::Dead()
{
    CPlayer::Dead();
    if (m_bTest)
        CPlayers::KickBot(this);
}

void CBot::PreThink()
{
    if (m_bPaused)
        return;
    if (m_bRespawnPending)
    {
        Respawned();
        m_bRespawnPending = false;
    }
    CPlayer::PreThink();
    if (m_pPlayerInfo && m_pPlayerInfo->IsDead())
        m_bAlive = false;
}

void CBot::PlayerDisconnect(int, CPlayer* pPlayer)
{
    if (pPlayer && pPlayer == m_pCurrentEnemy)
    {
        m_pCurrentEnemy = nullptr;
        m_bUnderAttack = false;
    }
}

void CBot::KilledEnemy(int iIndex, CPlayer*)
{
    m_iLastVictim = iIndex;
}

void CBot::HurtBy(int iIndex, CPlayer*, int iHealthNow)
{
    m_iLastAttacker = iIndex;
    m_iLastHealth = iHealthNow;
    m_bUnderAttack = true;
}
