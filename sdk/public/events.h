// Named game events and their listeners.
#pragma once

// One event: a name and typed key values.
class IGameEvent
{
public:
	virtual ~IGameEvent() {}
	virtual const char* GetName() const = 0;
	virtual bool IsReliable() const = 0;
	virtual bool IsLocal() const = 0;
	virtual bool IsEmpty(const char* keyName = nullptr) = 0;
	// Each reader returns the default when the key is absent.
	virtual bool GetBool(const char* keyName = nullptr, bool defaultValue = false) const = 0;
	virtual int GetInt(const char* keyName = nullptr, int defaultValue = 0) const = 0;
	virtual float GetFloat(const char* keyName = nullptr, float defaultValue = 0.0f) const = 0;
	virtual const char* GetString(const char* keyName = nullptr, const char* defaultValue = "") const = 0;
	virtual void SetBool(const char* keyName, bool value) = 0;
	virtual void SetInt(const char* keyName, int value) = 0;
	virtual void SetFloat(const char* keyName, float value) = 0;
	virtual void SetString(const char* keyName, const char* value) = 0;
};

class IGameEventListener2
{
public:
	virtual ~IGameEventListener2() {}
	// Called for every event the listener registered for; the event is owned by the engine.
	virtual void FireGameEvent(IGameEvent* event) = 0;
};

class IGameEventManager2
{
public:
	virtual ~IGameEventManager2() {}
	// False when the event name is unknown to the game or an argument is null.
	virtual bool AddListener(IGameEventListener2* listener, const char* name, bool bServerSide) = 0;
	virtual bool FindListener(IGameEventListener2* listener, const char* name) = 0;
	// Removes the listener from every event.
	virtual void RemoveListener(IGameEventListener2* listener) = 0;
	// A new event, or null for an unknown name or, unless forced, when nobody listens to it.
	virtual IGameEvent* CreateEvent(const char* name, bool bForce = false) = 0;
	// Takes ownership of the event and delivers it to the listeners.
	virtual bool FireEvent(IGameEvent* event, bool bDontBroadcast = false) = 0;
	// Destroys an event that will not be fired.
	virtual void FreeEvent(IGameEvent* event) = 0;
};

#define INTERFACEVERSION_GAMEEVENTSMANAGER2 "GAMEEVENTSMANAGER002"
