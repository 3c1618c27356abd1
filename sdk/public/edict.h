// Entities as the engine hands them to plugins: edicts and the interfaces of a server entity.
#pragma once

#include "public/mathlib.h"

class CBaseEntity; // the game's entity class; opaque to plugins
class ICollideable;
class IServerNetworkable;
class IServerEntity;
struct edict_t;

// A text the engine keeps alive (map strings); STRING() gives its characters, "" for none.
struct string_t
{
	const char* pszValue;
	const char* ToCStr() const { return pszValue ? pszValue : ""; }
};

struct castable_string_t : public string_t
{
	castable_string_t() { pszValue = nullptr; }
	explicit castable_string_t(const char* pszFrom) { pszValue = (pszFrom && *pszFrom) ? pszFrom : nullptr; }
};

#define NULL_STRING castable_string_t()
#define STRING(string_t_obj) (string_t_obj).ToCStr()
#define MAKE_STRING(c_str) castable_string_t(c_str)

// Serial handle of an entity: entry index in the low bits.
class CBaseHandle
{
public:
	CBaseHandle() : m_Index(0xFFFFFFFFu) {}
	explicit CBaseHandle(unsigned long index) : m_Index(index) {}
	bool IsValid() const { return m_Index != 0xFFFFFFFFu; }
	int GetEntryIndex() const { return (int)(m_Index & ((1u << MAX_EDICT_BITS_HANDLE) - 1)); }
	unsigned long ToInt() const { return m_Index; }
	bool operator==(const CBaseHandle& o) const { return m_Index == o.m_Index; }
	bool operator!=(const CBaseHandle& o) const { return m_Index != o.m_Index; }

private:
	enum { MAX_EDICT_BITS_HANDLE = 12 };
	unsigned long m_Index;
};

// Anything a trace can hit.
class IHandleEntity
{
public:
	virtual ~IHandleEntity() {}
	virtual void SetRefEHandle(const CBaseHandle& handle) = 0;
	virtual const CBaseHandle& GetRefEHandle() const = 0;
};

class IServerUnknown : public IHandleEntity
{
public:
	virtual ICollideable* GetCollideable() = 0;
	virtual IServerNetworkable* GetNetworkable() = 0;
	virtual CBaseEntity* GetBaseEntity() = 0;
};

// A full server entity.
class IServerEntity : public IServerUnknown
{
public:
	virtual int GetModelIndex() const = 0;
	// Model name; STRING() of it is "" when the entity has none.
	virtual string_t GetModelName() const = 0;
	virtual void SetModelIndex(int index) = 0;
};

// Solid types reported by a collideable.
enum SolidType_t
{
	SOLID_NONE = 0,
	SOLID_BSP = 1,
	SOLID_BBOX = 2,
	SOLID_OBB = 3,
	SOLID_OBB_YAW = 4,
	SOLID_CUSTOM = 5,
	SOLID_VPHYSICS = 6,
	SOLID_LAST
};

// The collision box of an entity.
class ICollideable
{
public:
	virtual ~ICollideable() {}
	virtual IHandleEntity* GetEntityHandle() = 0;
	// Box corners relative to the collision origin, in the entity's own axes.
	virtual const Vector& OBBMins() const = 0;
	virtual const Vector& OBBMaxs() const = 0;
	virtual const Vector& GetCollisionOrigin() const = 0;
	virtual const QAngle& GetCollisionAngles() const = 0;
	// World-space axis-aligned box around the entity.
	virtual void WorldSpaceSurroundingBounds(Vector* pVecMins, Vector* pVecMaxs) = 0;
	virtual SolidType_t GetSolid() const = 0;
	virtual int GetSolidFlags() const = 0;
};

// Visibility information the engine keeps per networked entity.
struct PVSInfo_t
{
	short m_nHeadNode;
	short m_nClusterCount;
	unsigned short* m_pClusters;
	short m_nAreaNum;
	short m_nAreaNum2;
	float m_vCenter[3]; // centre used for visibility tests
};

class IServerNetworkable
{
public:
	virtual ~IServerNetworkable() {}
	virtual IHandleEntity* GetEntityHandle() = 0;
	virtual edict_t* GetEdict() const = 0;
	// Class name such as "item_healthkit"; never null. The text lives as long as the entity.
	virtual const char* GetClassName() const = 0;
	virtual void Release() = 0;
	virtual int AreaNum() const = 0;
	virtual CBaseEntity* GetBaseEntity() = 0;
	virtual PVSInfo_t* GetPVSInfo() = 0;
};

// Edict state flags.
#define FL_EDICT_CHANGED (1 << 0)
#define FL_EDICT_FREE (1 << 1)   // slot unused
#define FL_EDICT_FULL (1 << 2)   // has a full server entity
#define FL_EDICT_ALWAYS (1 << 3)
#define FL_EDICT_DONTSEND (1 << 4)
#define FL_EDICT_PVSCHECK (1 << 5)

// One slot of the engine's entity table. The engine fills the pointers; plugins only read them.
struct CBaseEdict
{
	int m_fStateFlags;
	int m_NetworkSerialNumber;
	IServerNetworkable* m_pNetworkable;
	IServerUnknown* m_pUnk;

	bool IsFree() const { return (m_fStateFlags & FL_EDICT_FREE) != 0; }
	void SetFree() { m_fStateFlags |= FL_EDICT_FREE; }
	void ClearFree() { m_fStateFlags &= ~FL_EDICT_FREE; }
	IServerUnknown* GetUnknown() const { return m_pUnk; }
	IServerNetworkable* GetNetworkable() const { return m_pNetworkable; }
	// The full server entity, or null when the slot holds none.
	IServerEntity* GetIServerEntity() const
	{
		return (m_fStateFlags & FL_EDICT_FULL) ? static_cast<IServerEntity*>(m_pUnk) : nullptr;
	}
	const char* GetClassName() const { return m_pNetworkable ? m_pNetworkable->GetClassName() : ""; }
};

struct edict_t : public CBaseEdict
{
	// The entity's collision box, or null when the slot holds no full entity.
	ICollideable* GetCollideable() const
	{
		IServerEntity* pEnt = GetIServerEntity();
		return pEnt ? pEnt->GetCollideable() : nullptr;
	}
	float freetime; // engine time at which the slot was freed
};
