#pragma once
// A player the plugin drives itself. This is the part of the bot the player registry, the game events and
// the bot commands rely on; the bot's thinking, moving and fighting build on it.
#include "players.h"

class CBot : public CPlayer
{
public:
    CBot(edict_t* pEdict, int iIndex, TBotIntelligence iIntelligence);

    // Player info and bot controller of the edict; the respawn is handled at the next PreThink.
    void Activated() override;
    void Respawned() override;
    // A test bot is kicked when it dies.
    void Dead() override;
    // Paused: nothing. Otherwise a pending respawn, then eye position and current waypoint.
    void PreThink() override;

    // The player in slot iIndex is leaving the server.
    virtual void PlayerDisconnect(int iIndex, CPlayer* pPlayer);
    // The bot killed the player in slot iIndex.
    virtual void KilledEnemy(int iIndex, CPlayer* pVictim);
    // The bot was hurt by the player in slot iIndex (itself for damage from the world); iHealthNow is the
    // health left. pAttacker is null when the slot is not tracked.
    virtual void HurtBy(int iIndex, CPlayer* pAttacker, int iHealthNow);

    TBotIntelligence GetIntelligence() const { return m_iIntelligence; }
    IBotController* GetController() const { return m_pController; }

    IBotController* m_pController;
    TBotIntelligence m_iIntelligence;
    // Current enemy, null for none; cleared when that player leaves.
    CPlayer* m_pCurrentEnemy;

    // Last notifications received (slot indexes, -1 for none).
    int m_iLastAttacker;
    int m_iLastHealth;
    int m_iLastVictim;
    int m_iRespawnCount;

    bool m_bRespawnPending;
    // Path-test bot; kept across respawns.
    bool m_bTest;
    // Paused by command; kept across respawns.
    bool m_bPaused;
    // Prints its debug messages; on at construction, kept across respawns.
    bool m_bDebugging;
    bool m_bUnderAttack;
};
