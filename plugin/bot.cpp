#include "bot.h"

#include "logging.h"
#include "source_engine.h"

CBot::CBot(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence)
    : CPlayer(pEdict, iIndex, true), m_iIntelligence(iIntelligence)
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
        m_bCrouchToShoot = false;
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
}

bool CBot::IsEnemy(const CPlayer*) const { return false; }
void CBot::PickItem(const CEntity&, TEntityType, int) {}
bool CBot::TestWaypoints(int, int) { return false; }
float CBot::GetEndLookTime() const { return 0.0f; }
void CBot::StartLook(const Vector&) {}
void CBot::AimStep() {}
void CBot::UpdateWorld() {}
float CBot::PickupDistanceSqr(const CEntity&) { return 0.0f; }
void CBot::InitItems(const Vector&) {}
void CBot::UpdateItems(TEntityType, const Vector&) {}
void CBot::DrawNearItems() {}
