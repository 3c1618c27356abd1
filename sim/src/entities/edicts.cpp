/*
 * Keeps a fixed array of edicts and a matching array of entities, so that one index names both.
 * Add fills a slot and Remove empties it, and the free flag in the edict says whether a slot is
 * taken. The lowest possible free slot and the count are carried along, which spares searches over
 * the whole table.
 */
#include "entities/edicts.h"

#include <algorithm>
#include <cstring>

namespace sim
{

CEdicts::CEdicts() { Reset(1); }

void CEdicts::Reset(int iMaxClients)
{
	// Entities are destroyed before the edicts are wiped, the world last; m_fnFreed is not called
	// for them.
	for (int i = MAX_EDICTS_SIM - 1; i >= 0; --i)
		m_aEntities[i].reset();
	std::memset(static_cast<void*>(m_aEdicts), 0, sizeof(m_aEdicts));
	for (edict_t& e : m_aEdicts)
		e.m_fStateFlags = FL_EDICT_FREE;
	m_iMaxClients = iMaxClients;
	m_iCount = 0;
	m_iFirstFree = iMaxClients + 1;
	auto world = std::make_unique<CBaseEntity>("worldspawn");
	world->m_iContents = 0; // world geometry is traced separately
	// The hook is set aside so that placing the world is not announced.
	std::function<void(edict_t*)> fnSaved = m_fnAllocated;
	m_fnAllocated = nullptr;
	Add(std::move(world), 0);
	m_fnAllocated = fnSaved;
}

int CEdicts::Add(std::unique_ptr<CBaseEntity> pEntity, int iSlot)
{
	if (!pEntity)
		return -1;
	int i = iSlot;
	if (i < 0)
	{
		i = std::max(m_iFirstFree, m_iMaxClients + 1);
		while (i < MAX_EDICTS_SIM && !m_aEdicts[i].IsFree())
			++i;
		if (i >= MAX_EDICTS_SIM)
			return -1;
		m_iFirstFree = i + 1;
	}
	else if (i >= MAX_EDICTS_SIM || !m_aEdicts[i].IsFree())
		return -1;
	edict_t& e = m_aEdicts[i];
	e.m_fStateFlags = FL_EDICT_FULL;
	e.m_NetworkSerialNumber = ++m_iSerial;
	e.freetime = 0;
	CBaseEntity* p = pEntity.get();
	e.m_pUnk = static_cast<IServerEntity*>(p);
	e.m_pNetworkable = p;
	p->m_pEdict = &e;
	p->m_iIndex = i;
	// Index in the low 12 bits, serial above: slot 5 with serial 3 gives 3 * 4096 + 5 = 12293.
	p->SetRefEHandle(CBaseHandle((unsigned long)i | ((unsigned long)(m_iSerial & 0xFFFF) << 12)));
	m_aEntities[i] = std::move(pEntity);
	if (i + 1 > m_iCount)
		m_iCount = i + 1;
	if (m_fnAllocated)
		m_fnAllocated(&e);
	return i;
}

bool CEdicts::Remove(int iIndex)
{
	if (iIndex <= 0 || iIndex >= MAX_EDICTS_SIM || m_aEdicts[iIndex].IsFree())
		return false;
	edict_t& e = m_aEdicts[iIndex];
	// The hook runs while the entity still exists.
	if (m_fnFreed)
		m_fnFreed(&e);
	m_aEntities[iIndex].reset();
	e.m_fStateFlags = FL_EDICT_FREE;
	e.m_pUnk = nullptr;
	e.m_pNetworkable = nullptr;
	if (iIndex > m_iMaxClients && iIndex < m_iFirstFree)
		m_iFirstFree = iIndex;
	// With 5 and 7 the highest slots in use the count is 8; removing 7 also passes the free 6 and
	// leaves 6.
	while (m_iCount > 0 && m_aEdicts[m_iCount - 1].IsFree())
		--m_iCount;
	return true;
}

edict_t* CEdicts::Edict(int iIndex)
{
	if (iIndex < 0 || iIndex >= MAX_EDICTS_SIM)
		return nullptr;
	return &m_aEdicts[iIndex];
}

CBaseEntity* CEdicts::Entity(int iIndex)
{
	if (iIndex < 0 || iIndex >= MAX_EDICTS_SIM)
		return nullptr;
	return m_aEntities[iIndex].get();
}

CBaseEntity* CEdicts::Entity(const edict_t* pEdict) { return Entity(IndexOf(pEdict)); }

int CEdicts::IndexOf(const edict_t* pEdict) const
{
	if (!pEdict || pEdict < m_aEdicts || pEdict >= m_aEdicts + MAX_EDICTS_SIM)
		return -1;
	return (int)(pEdict - m_aEdicts);
}

int CEdicts::Count() const { return m_iCount; }

} // namespace sim
