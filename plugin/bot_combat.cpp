// Enemies and weapons of a bot. Placeholders: each does nothing yet.
#include "bot.h"

void CBot::CheckPlayers() {}

bool CBot::IsVisible(CPlayer*)
{
    return false;
}

void CBot::CheckEnemy(int, CPlayer*, bool) {}

void CBot::EnemyAim() {}

void CBot::CombatStep() {}

void CBot::CheckWeapon()
{
    m_bNeedCheckWeapon = false;
}

void CBot::SetActiveWeapon(int) {}

void CBot::Shoot(bool) {}

void CBot::Reload() {}

void CBot::ToggleZoom() {}
