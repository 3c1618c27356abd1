/*
 * Answers key values as text and works out the entity's box in the world. Effects, health and
 * model are read from and written to fields, while other map keys stay as text. The visibility
 * centre, the surrounding bounds and the overlap test all start from AbsBounds, so a change there
 * reaches them all.
 */
#include "entities/entity.h"

#include <cstring>

#include "world/geometry.h"

CBaseEntity::CBaseEntity(const std::string& sClassName) : m_sClassName(sClassName)
{
	m_cPVSInfo.m_nHeadNode = 0;
	m_cPVSInfo.m_nClusterCount = 0;
	m_cPVSInfo.m_pClusters = nullptr;
	m_cPVSInfo.m_nAreaNum = 0;
	m_cPVSInfo.m_nAreaNum2 = 0;
}

CBaseEntity::~CBaseEntity() {}

bool CBaseEntity::GetKeyValue(const char* key, char* value, int maxlen)
{
	if (value && maxlen > 0)
		value[0] = 0;
	if (!key || !value || maxlen <= 0)
		return false;
	std::string s;
	std::string k(key);
	if (k == "effects")
		s = std::to_string(m_iEffects);
	else if (k == "health")
		s = std::to_string(m_iHealth);
	else if (k == "model")
		s = m_sModel;
	else if (k == "classname")
		s = m_sClassName;
	else if (k == "origin")
	{
		// %g keeps six significant digits: 1234.5678 comes out as 1234.57.
		char buf[96];
		std::snprintf(buf, sizeof(buf), "%g %g %g", m_vOrigin.x, m_vOrigin.y, m_vOrigin.z);
		s = buf;
	}
	else
	{
		auto it = m_aKeyValues.find(k);
		if (it == m_aKeyValues.end())
			return false;
		s = it->second;
	}
	// strncpy writes no ending zero when the text fills the space, so the next line sets it:
	// maxlen 4 cuts "weapon" to "wea".
	std::strncpy(value, s.c_str(), maxlen - 1);
	value[maxlen - 1] = 0;
	return true;
}

PVSInfo_t* CBaseEntity::GetPVSInfo()
{
	Vector lo, hi;
	AbsBounds(lo, hi);
	Vector vCenter = (lo + hi) * 0.5f;
	m_cPVSInfo.m_vCenter[0] = vCenter.x;
	m_cPVSInfo.m_vCenter[1] = vCenter.y;
	m_cPVSInfo.m_vCenter[2] = vCenter.z;
	return &m_cPVSInfo;
}

void CBaseEntity::WorldSpaceSurroundingBounds(Vector* pVecMins, Vector* pVecMaxs)
{
	Vector lo, hi;
	AbsBounds(lo, hi);
	if (pVecMins)
		*pVecMins = lo;
	if (pVecMaxs)
		*pVecMaxs = hi;
}

void CBaseEntity::AbsBounds(Vector& vMins, Vector& vMaxs) const
{
	// A player's box stays upright and unturned whatever the view, as the engine keeps it.
	if (IsPlayer())
	{
		vMins = m_vOrigin + m_vMins;
		vMaxs = m_vOrigin + m_vMaxs;
		return;
	}
	sim::RotatedBounds(m_vOrigin, m_aAngles, m_vMins, m_vMaxs, vMins, vMaxs);
}

bool CBaseEntity::Overlaps(const Vector& vMins, const Vector& vMaxs) const
{
	Vector lo, hi;
	AbsBounds(lo, hi);
	if (!sim::BoxesOverlap(vMins, vMaxs, lo, hi))
		return false;
	if (!m_pShape || !(m_aAngles == QAngle(0, 0, 0)))
		return true;
	// Into the shape's own space: with the origin at x 100, a box from 110 to 120 is tested as 10
	// to 20.
	return m_pShape->BoxContents(vMins - m_vOrigin, vMaxs - m_vOrigin) != 0;
}

const QAngle& CBaseEntity::GetCollisionAngles() const
{
	// Static because the caller gets a reference that must outlive the call.
	static const QAngle aUpright(0, 0, 0);
	return IsPlayer() ? aUpright : m_aAngles;
}

void CBaseEntity::SetKeyValue(const std::string& sKey, const std::string& sValue)
{
	if (sKey == "effects")
		m_iEffects = std::atoi(sValue.c_str());
	else if (sKey == "health")
		m_iHealth = std::atoi(sValue.c_str());
	else if (sKey == "model")
		m_sModel = sValue;
	else
		m_aKeyValues[sKey] = sValue;
}

std::string CBaseEntity::KeyValue(const std::string& sKey) const
{
	// Text beyond 511 characters is cut, and a missing key looks the same as an empty value.
	char buf[512];
	if (!const_cast<CBaseEntity*>(this)->GetKeyValue(sKey.c_str(), buf, sizeof(buf)))
		return std::string();
	return buf;
}

void CBaseEntity::SetEffects(int iEffects) { m_iEffects = iEffects; }
