#include "bot.h"

void CBot::CurrentWaypointJustChanged() {}
bool CBot::DoWaypointAction() { return false; }
void CBot::ApplyPathFlags() {}
void CBot::DoPathAction() {}
void CBot::PerformMove(int, const Vector&) {}
void CBot::NavigatorMove() {}
bool CBot::CheckPathFailure() { return m_bPathFailure; }
void CBot::LookAlongPath(bool) {}
bool CBot::ResolveStuck() { return false; }
bool CBot::IsTouching(const Vector&, const Vector&, bool) { return false; }
bool CBot::MoveStep(const Vector&) { return true; }
void CBot::UseMachine() {}
void CBot::BreakOnPath() {}
void CBot::PushObject() {}
void CBot::BreakObject() {}
CEntity* CBot::NearObject() const { return nullptr; }
