/*
 * Stores game events as text key values and hands them to listeners from a queue. CreateEvent
 * gives out an event that the manager keeps track of; the caller passes it on to either FireEvent,
 * which queues it, or FreeEvent, which deletes it. Listeners are called only from Deliver.
 */
#include "events/events.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace sim
{

const std::string* CGameEvent::Find(const char* keyName) const
{
	if (!keyName)
		return nullptr;
	auto it = m_aKeys.find(keyName);
	return it == m_aKeys.end() ? nullptr : &it->second;
}

// Without a key it asks whether the event holds nothing at all; a key set to "" counts as present.
bool CGameEvent::IsEmpty(const char* keyName) { return keyName ? Find(keyName) == nullptr : m_aKeys.empty(); }
bool CGameEvent::GetBool(const char* keyName, bool defaultValue) const
{
	const std::string* s = Find(keyName);
	// atoi reads the leading whole number, so 0.5 stored as "0.500000" gives false.
	return s ? std::atoi(s->c_str()) != 0 : defaultValue;
}
int CGameEvent::GetInt(const char* keyName, int defaultValue) const
{
	const std::string* s = Find(keyName);
	return s ? std::atoi(s->c_str()) : defaultValue;
}
float CGameEvent::GetFloat(const char* keyName, float defaultValue) const
{
	const std::string* s = Find(keyName);
	return s ? (float)std::atof(s->c_str()) : defaultValue;
}
const char* CGameEvent::GetString(const char* keyName, const char* defaultValue) const
{
	const std::string* s = Find(keyName);
	// Points into the stored text, so it is good only until the key is set again or the event is
	// deleted.
	return s ? s->c_str() : defaultValue;
}
void CGameEvent::SetBool(const char* keyName, bool value) { SetInt(keyName, value ? 1 : 0); }
void CGameEvent::SetInt(const char* keyName, int value)
{
	if (keyName)
		m_aKeys[keyName] = std::to_string(value);
}
void CGameEvent::SetFloat(const char* keyName, float value)
{
	// to_string writes six decimals: 0.1 becomes "0.100000" and 0.0000001 reads back as 0.
	if (keyName)
		m_aKeys[keyName] = std::to_string(value);
}
void CGameEvent::SetString(const char* keyName, const char* value)
{
	if (keyName)
		m_aKeys[keyName] = value ? value : "";
}

namespace
{
// A name not listed here can be neither listened for nor created.
const char* const g_aKnownEvents[] = {
    "player_activate", "player_team",     "player_spawn",   "player_say",       "player_hurt",
    "player_death",    "player_connect",  "player_disconnect", "player_info",   "player_changename",
    "server_spawn",    "server_shutdown", "server_cvar",    "server_message",   "game_newmap",
    "game_start",      "game_end",        "round_start",    "round_end",        "teamplay_round_start",
    "player_shoot",    "player_use",      "break_prop",     "break_breakable",  "hltv_status",
    "item_pickup",     "ammo_pickup",     "player_footstep", "entity_killed",   "achievement_earned",
};
} // namespace

bool CGameEventManager::IsKnown(const std::string& sName)
{
	for (const char* p : g_aKnownEvents)
		if (sName == p)
			return true;
	return false;
}

CGameEventManager::CGameEventManager() {}

CGameEventManager::~CGameEventManager()
{
	// Only events never fired or freed are left here; queued ones are deleted by the queue's
	// unique_ptr.
	for (CGameEvent* e : m_aCreated)
		delete e;
}

bool CGameEventManager::AddListener(IGameEventListener2* listener, const char* name, bool)
{
	if (!listener || !name || !IsKnown(name))
		return false;
	std::vector<IGameEventListener2*>& v = m_aListeners[name];
	if (std::find(v.begin(), v.end(), listener) == v.end())
		v.push_back(listener);
	return true;
}

bool CGameEventManager::FindListener(IGameEventListener2* listener, const char* name)
{
	if (!listener || !name)
		return false;
	auto it = m_aListeners.find(name);
	return it != m_aListeners.end() && std::find(it->second.begin(), it->second.end(), listener) != it->second.end();
}

void CGameEventManager::RemoveListener(IGameEventListener2* listener)
{
	for (auto& kv : m_aListeners)
		kv.second.erase(std::remove(kv.second.begin(), kv.second.end(), listener), kv.second.end());
}

IGameEvent* CGameEventManager::CreateEvent(const char* name, bool bForce)
{
	if (!name || !IsKnown(name))
		return nullptr;
	if (!bForce)
	{
		auto it = m_aListeners.find(name);
		// Nobody listening gives null, so callers must expect it; RemoveListener leaves empty
		// lists behind, hence the second test.
		if (it == m_aListeners.end() || it->second.empty())
			return nullptr;
	}
	CGameEvent* e = new CGameEvent(name);
	m_aCreated.insert(e);
	return e;
}

bool CGameEventManager::FireEvent(IGameEvent* event, bool)
{
	CGameEvent* e = static_cast<CGameEvent*>(event);
	if (!e || !m_aCreated.count(e))
		return false;
	// Ownership passes to the queue, so firing the event again is refused and FreeEvent then does
	// nothing.
	m_aCreated.erase(e);
	m_aQueue.emplace_back(e);
	return true;
}

void CGameEventManager::FreeEvent(IGameEvent* event)
{
	CGameEvent* e = static_cast<CGameEvent*>(event);
	if (e && m_aCreated.erase(e))
		delete e;
}

void CGameEventManager::Deliver()
{
	size_t n = m_aQueue.size();
	// The count is fixed beforehand; the empty test covers a listener that calls Deliver itself
	// and drains the queue.
	for (size_t i = 0; i < n && !m_aQueue.empty(); ++i)
	{
		std::unique_ptr<CGameEvent> e = std::move(m_aQueue.front());
		m_aQueue.pop_front();
		// At 8192 names the oldest 4096 go at once, so the erase runs once per 4096 events.
		if (m_aDelivered.size() >= 2 * iDeliveredKept)
			m_aDelivered.erase(m_aDelivered.begin(), m_aDelivered.end() - (std::ptrdiff_t)iDeliveredKept);
		m_aDelivered.push_back(e->GetName());
		auto it = m_aListeners.find(e->GetName());
		if (it == m_aListeners.end())
			continue;
		// A listener may remove itself while handling the event.
		std::vector<IGameEventListener2*> listeners = it->second;
		// The copy is checked against the live list, so a listener removed by an earlier one is
		// skipped, and one added meanwhile waits for the next event.
		for (IGameEventListener2* l : listeners)
			if (FindListener(l, e->GetName()))
				l->FireGameEvent(e.get());
	}
}

} // namespace sim
