// Server entities: one class serves as the full entity, its networkable part and its collision box.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine_sdk.h"
#include "world/brushes.h"

// The game's entity class (the engine interfaces only see it as an opaque type).
class CBaseEntity : public IServerEntity, public IServerNetworkable, public ICollideable
{
public:
	CBaseEntity(const std::string& sClassName);
	~CBaseEntity() override;

	// IHandleEntity
	void SetRefEHandle(const CBaseHandle& handle) override { m_hRef = handle; }
	const CBaseHandle& GetRefEHandle() const override { return m_hRef; }
	// IServerUnknown
	ICollideable* GetCollideable() override { return this; }
	IServerNetworkable* GetNetworkable() override { return this; }
	CBaseEntity* GetBaseEntity() override { return this; }
	// IServerEntity
	int GetModelIndex() const override { return m_iModelIndex; }
	string_t GetModelName() const override { return MAKE_STRING(m_sModel.c_str()); }
	void SetModelIndex(int index) override { m_iModelIndex = index; }
	// The text form of a key value ("effects", "health", "model", "classname", "origin" or a map key), cut
	// to maxlen - 1 characters; false (value "") for a key the entity lacks. Served by IServerTools.
	bool GetKeyValue(const char* key, char* value, int maxlen);
	// IServerNetworkable
	IHandleEntity* GetEntityHandle() override { return static_cast<IServerEntity*>(this); }
	edict_t* GetEdict() const override { return m_pEdict; }
	const char* GetClassName() const override { return m_sClassName.c_str(); }
	void Release() override {}
	int AreaNum() const override { return 0; }
	PVSInfo_t* GetPVSInfo() override;
	// ICollideable
	const Vector& OBBMins() const override { return m_vMins; }
	const Vector& OBBMaxs() const override { return m_vMaxs; }
	const Vector& GetCollisionOrigin() const override { return m_vOrigin; }
	const QAngle& GetCollisionAngles() const override;
	void WorldSpaceSurroundingBounds(Vector* pVecMins, Vector* pVecMaxs) override;
	SolidType_t GetSolid() const override { return m_iContents ? SOLID_BBOX : SOLID_NONE; }
	int GetSolidFlags() const override { return 0; }

	// Key values as text; "effects" and "health" are kept in step with the fields below.
	void SetKeyValue(const std::string& sKey, const std::string& sValue);
	std::string KeyValue(const std::string& sKey) const;

	// The map's own key values (not "effects", "health" or "model", which are fields).
	const std::map<std::string, std::string>& KeyValues() const { return m_aKeyValues; }

	void SetEffects(int iEffects);
	int Effects() const { return m_iEffects; }
	bool IsHidden() const { return (m_iEffects & EF_NODRAW) != 0; }
	void SetModel(const std::string& sModel) { m_sModel = sModel; }
	// Contents the entity shows to traces (0: not hit by traces); hidden entities show none.
	int TraceContents() const { return IsHidden() ? 0 : m_iContents; }
	void AbsBounds(Vector& vMins, Vector& vMaxs) const;
	// The box (world space) overlaps the entity's shape with positive volume: its brushes where it has them
	// and is not turned, else its box.
	bool Overlaps(const Vector& vMins, const Vector& vMaxs) const;

	int Index() const { return m_iIndex; }
	virtual bool IsPlayer() const { return false; }

	std::string m_sClassName;
	edict_t* m_pEdict = nullptr;
	int m_iIndex = -1;
	Vector m_vOrigin;
	QAngle m_aAngles;
	Vector m_vMins;
	Vector m_vMaxs;
	std::string m_sModel;
	int m_iModelIndex = 0;
	int m_iContents = 0;
	int m_iHealth = 0;
	float m_fRespawnTime = -1.0f; // seconds, -1 when it never respawns
	float m_fRespawnAt = -1.0f;   // engine time at which a hidden item comes back
	int m_iOwner = 0;             // entity index of the carrying player, 0 for none
	// A trigger's brushes in its model's space (offset by m_vOrigin); null: its box is its shape.
	std::shared_ptr<const sim::CBrushWorld> m_pShape;

private:
	CBaseHandle m_hRef;
	int m_iEffects = 0;
	std::map<std::string, std::string> m_aKeyValues;
	PVSInfo_t m_cPVSInfo;
};
