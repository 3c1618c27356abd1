#pragma once
// Game events: one handler object per event name, reading the event's fields through an adaptor.
#include "engine_sdk.h"
#include "kest/string.h"

// One engine event for the duration of one dispatch.
class IEventInterface
{
public:
    virtual ~IEventInterface() {}
    virtual const char* GetName() = 0;
    virtual bool GetBool(const char* szKey, bool bDefault) = 0;
    virtual int GetInt(const char* szKey, int iDefault) = 0;
    virtual float GetFloat(const char* szKey, float fDefault) = 0;
    virtual const char* GetString(const char* szKey, const char* szDefault) = 0;
};

// Adaptor over the engine's IGameEvent; the event stays the engine's.
class CGameEventInterface2 : public IEventInterface
{
public:
    explicit CGameEventInterface2(IGameEvent* pEvent) : m_pEvent(pEvent) {}

    const char* GetName() override { return m_pEvent->GetName(); }
    bool GetBool(const char* szKey, bool bDefault) override { return m_pEvent->GetBool(szKey, bDefault); }
    int GetInt(const char* szKey, int iDefault) override { return m_pEvent->GetInt(szKey, iDefault); }
    float GetFloat(const char* szKey, float fDefault) override { return m_pEvent->GetFloat(szKey, fDefault); }
    const char* GetString(const char* szKey, const char* szDefault) override
    {
        return m_pEvent->GetString(szKey, szDefault);
    }

protected:
    IGameEvent* m_pEvent;
};

// Handler of the events of one name.
class CEvent
{
public:
    explicit CEvent(const char* szName) : m_sName(szName) {}
    virtual ~CEvent() {}
    virtual void Execute(IEventInterface* pEvent) = 0;

    const kest::string& GetName() const { return m_sName; }

protected:
    kest::string m_sName; // refers to a literal
};

// "player_activate": the player entered the game.
class CPlayerActivateEvent : public CEvent
{
public:
    CPlayerActivateEvent() : CEvent("player_activate") {}
    void Execute(IEventInterface* pEvent) override;
};

// "player_team": a team change ends the current life.
class CPlayerTeamEvent : public CEvent
{
public:
    CPlayerTeamEvent() : CEvent("player_team") {}
    void Execute(IEventInterface* pEvent) override;
};

// "player_spawn".
class CPlayerSpawnEvent : public CEvent
{
public:
    CPlayerSpawnEvent() : CEvent("player_spawn") {}
    void Execute(IEventInterface* pEvent) override;
};

// "player_hurt": a bot victim is told who hurt it (itself for damage from the world).
class CPlayerHurtEvent : public CEvent
{
public:
    CPlayerHurtEvent() : CEvent("player_hurt") {}
    void Execute(IEventInterface* pEvent) override;
};

// "player_death": the victim dies; a bot killer is told.
class CPlayerDeathEvent : public CEvent
{
public:
    CPlayerDeathEvent() : CEvent("player_death") {}
    void Execute(IEventInterface* pEvent) override;
};

// "player_say": read, no further effect.
class CPlayerChatEvent : public CEvent
{
public:
    CPlayerChatEvent() : CEvent("player_say") {}
    void Execute(IEventInterface* pEvent) override;
};
