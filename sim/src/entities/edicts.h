// The edict table: 0 is the world, 1..max clients the players, then the other entities.
#pragma once

#include <functional>
#include <memory>

#include "entities/entity.h"

namespace sim
{

class CEdicts
{
public:
	enum { MAX_EDICTS_SIM = MAX_EDICTS };

	CEdicts();

	// Empties the table and marks every slot free; the world entity is created at index 0.
	void Reset(int iMaxClients);
	int MaxClients() const { return m_iMaxClients; }

	// Places the entity in the lowest free slot above the players (or in the given player slot);
	// returns its index or -1 when the table is full. The table owns the entity.
	int Add(std::unique_ptr<CBaseEntity> pEntity, int iSlot = -1);
	// Frees the slot (the entity is destroyed); false for the world or an unused slot.
	bool Remove(int iIndex);

	edict_t* Edict(int iIndex);
	CBaseEntity* Entity(int iIndex);
	CBaseEntity* Entity(const edict_t* pEdict);
	int IndexOf(const edict_t* pEdict) const;
	// One past the highest index in use.
	int Count() const;
	edict_t* Base() { return m_aEdicts; }

	// Called after an entity was placed / before a slot is freed.
	std::function<void(edict_t*)> m_fnAllocated;
	std::function<void(edict_t*)> m_fnFreed;

private:
	edict_t m_aEdicts[MAX_EDICTS_SIM];
	std::unique_ptr<CBaseEntity> m_aEntities[MAX_EDICTS_SIM];
	// No slot above the players and below this one is free; Add takes the lowest free slot.
	int m_iFirstFree = 1;
	int m_iMaxClients = 0;
	int m_iSerial = 0;
	int m_iCount = 0; // one past the highest slot in use, kept by Add and Remove (traces ask for it)
};

} // namespace sim
