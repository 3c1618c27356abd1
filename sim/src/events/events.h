// Game events: known names, listeners, and delivery between frames in firing order.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine_sdk.h"

namespace sim
{

class CGameEvent : public IGameEvent
{
public:
	explicit CGameEvent(const std::string& sName) : m_sName(sName) {}
	const char* GetName() const override { return m_sName.c_str(); }
	bool IsReliable() const override { return true; }
	bool IsLocal() const override { return false; }
	bool IsEmpty(const char* keyName = nullptr) override;
	bool GetBool(const char* keyName = nullptr, bool defaultValue = false) const override;
	int GetInt(const char* keyName = nullptr, int defaultValue = 0) const override;
	float GetFloat(const char* keyName = nullptr, float defaultValue = 0.0f) const override;
	const char* GetString(const char* keyName = nullptr, const char* defaultValue = "") const override;
	void SetBool(const char* keyName, bool value) override;
	void SetInt(const char* keyName, int value) override;
	void SetFloat(const char* keyName, float value) override;
	void SetString(const char* keyName, const char* value) override;

private:
	const std::string* Find(const char* keyName) const;
	std::string m_sName;
	std::map<std::string, std::string> m_aKeys;
};

class CGameEventManager : public IGameEventManager2
{
public:
	CGameEventManager();
	~CGameEventManager() override;

	bool AddListener(IGameEventListener2* listener, const char* name, bool bServerSide) override;
	bool FindListener(IGameEventListener2* listener, const char* name) override;
	void RemoveListener(IGameEventListener2* listener) override;
	IGameEvent* CreateEvent(const char* name, bool bForce = false) override;
	bool FireEvent(IGameEvent* event, bool bDontBroadcast = false) override;
	void FreeEvent(IGameEvent* event) override;

	static bool IsKnown(const std::string& sName);
	// Delivers every queued event to its listeners, oldest first (events fired meanwhile wait for the next call).
	void Deliver();
	// Names of the events delivered last, oldest first (for tests): at least the latest iDeliveredKept, up to
	// twice as many, so that a long run keeps its memory flat.
	const std::vector<std::string>& Delivered() const { return m_aDelivered; }
	static constexpr size_t iDeliveredKept = 4096;
	size_t Pending() const { return m_aQueue.size(); }

private:
	std::map<std::string, std::vector<IGameEventListener2*>> m_aListeners;
	std::deque<std::unique_ptr<CGameEvent>> m_aQueue;
	std::set<CGameEvent*> m_aCreated; // created and not yet fired or freed
	std::vector<std::string> m_aDelivered;
};

} // namespace sim
