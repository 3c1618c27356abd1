// Ray and box traces through the world: rays, results, filters, content bits and masks.
#pragma once

#include "public/edict.h"
#include "public/mathlib.h"

// Content bits of world brushes and entities.
#define CONTENTS_EMPTY 0
#define CONTENTS_SOLID 0x1
#define CONTENTS_WINDOW 0x2
#define CONTENTS_AUX 0x4
#define CONTENTS_GRATE 0x8
#define CONTENTS_SLIME 0x10
#define CONTENTS_WATER 0x20
#define CONTENTS_BLOCKLOS 0x40
#define CONTENTS_OPAQUE 0x80
#define CONTENTS_TESTFOGVOLUME 0x100
#define CONTENTS_TEAM1 0x800
#define CONTENTS_TEAM2 0x1000
#define CONTENTS_IGNORE_NODRAW_OPAQUE 0x2000
#define CONTENTS_MOVEABLE 0x4000
#define CONTENTS_AREAPORTAL 0x8000
#define CONTENTS_PLAYERCLIP 0x10000
#define CONTENTS_MONSTERCLIP 0x20000
#define CONTENTS_CURRENT_0 0x40000
#define CONTENTS_ORIGIN 0x1000000
#define CONTENTS_MONSTER 0x2000000
#define CONTENTS_DEBRIS 0x4000000
#define CONTENTS_DETAIL 0x8000000
#define CONTENTS_TRANSLUCENT 0x10000000
#define CONTENTS_LADDER 0x20000000
#define CONTENTS_HITBOX 0x40000000

#define MASK_ALL 0xFFFFFFFF
#define MASK_SOLID (CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_WINDOW | CONTENTS_MONSTER | CONTENTS_GRATE)
#define MASK_PLAYERSOLID \
	(CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_PLAYERCLIP | CONTENTS_WINDOW | CONTENTS_MONSTER | CONTENTS_GRATE)
#define MASK_NPCSOLID \
	(CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_MONSTERCLIP | CONTENTS_WINDOW | CONTENTS_MONSTER | CONTENTS_GRATE)
#define MASK_WATER (CONTENTS_WATER | CONTENTS_MOVEABLE | CONTENTS_SLIME)
#define MASK_OPAQUE (CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_OPAQUE)
#define MASK_OPAQUE_AND_NPCS (MASK_OPAQUE | CONTENTS_MONSTER)
#define MASK_VISIBLE (MASK_OPAQUE | CONTENTS_IGNORE_NODRAW_OPAQUE)
#define MASK_SHOT \
	(CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_WINDOW | CONTENTS_DEBRIS | CONTENTS_HITBOX)
#define MASK_SHOT_HULL \
	(CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_WINDOW | CONTENTS_DEBRIS | CONTENTS_GRATE)
#define MASK_SOLID_BRUSHONLY (CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_WINDOW | CONTENTS_GRATE)
#define MASK_PLAYERSOLID_BRUSHONLY \
	(CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_GRATE)

// A line (no extents) or a swept axis-aligned box.
struct Ray_t
{
	VectorAligned m_Start;       // centre of the box at the start
	VectorAligned m_Delta;       // movement of the box
	VectorAligned m_StartOffset; // add to m_Start to get the point the caller gave
	VectorAligned m_Extents;     // half size of the box (zero for a line)
	bool m_IsRay;                // true when the extents are zero
	bool m_IsSwept;              // true when the delta is not zero

	void Init(const Vector& start, const Vector& end)
	{
		m_Delta = end - start;
		m_IsSwept = m_Delta.LengthSqr() != 0;
		m_Extents.Init();
		m_IsRay = true;
		m_StartOffset.Init();
		m_Start = start;
	}

	// A box with the given corners relative to start, swept to end.
	void Init(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs)
	{
		m_Delta = end - start;
		m_IsSwept = m_Delta.LengthSqr() != 0;
		m_Extents = (maxs - mins) * 0.5f;
		m_IsRay = m_Extents.LengthSqr() < 1e-6f;
		Vector offset = (mins + maxs) * 0.5f;
		m_Start = start + offset;
		m_StartOffset = -offset;
	}
};

struct cplane_t
{
	Vector normal;
	float dist;
	unsigned char type;
	unsigned char signbits;
	unsigned char pad[2];
};

struct csurface_t
{
	const char* name;
	short surfaceProps;
	unsigned short flags;
};

// Result of a trace. fraction 1.0 and endpos = the end point when nothing was hit.
class CBaseTrace
{
public:
	Vector startpos;
	Vector endpos;      // where the trace stopped (the caller's point, not the box centre)
	cplane_t plane;     // surface normal at the hit
	float fraction;     // part of the way travelled, 0..1
	int contents;       // contents of the surface hit
	unsigned short dispFlags;
	bool allsolid;      // the whole trace was inside a solid
	bool startsolid;    // the start was inside a solid
};

class CGameTrace : public CBaseTrace
{
public:
	bool DidHit() const { return fraction < 1.0f || allsolid || startsolid; }

	float fractionleftsolid;
	csurface_t surface;
	int hitgroup;
	short physicsbone;
	CBaseEntity* m_pEnt; // entity hit: the world entity for world geometry, null when nothing was hit
	int hitbox;
};

typedef CGameTrace trace_t;

enum TraceType_t
{
	TRACE_EVERYTHING = 0,
	TRACE_WORLD_ONLY,           // entities are not offered to the filter
	TRACE_ENTITIES_ONLY,        // world geometry is ignored
	TRACE_EVERYTHING_FILTER_PROPS
};

// Decides which entities a trace may hit. Like the engine's, the table holds exactly these two operations,
// in this order (no virtual destructor): filters live on the caller's stack and are never deleted through it.
class ITraceFilter
{
public:
	virtual bool ShouldHitEntity(IHandleEntity* pEntity, int contentsMask) = 0;
	virtual TraceType_t GetTraceType() const = 0;
};

// Base for filters that look at every kind of object.
class CTraceFilter : public ITraceFilter
{
public:
	TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }
};

class CTraceFilterEntitiesOnly : public ITraceFilter
{
public:
	TraceType_t GetTraceType() const override { return TRACE_ENTITIES_ONLY; }
};

// Hits world geometry only.
class CTraceFilterWorldOnly : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
	TraceType_t GetTraceType() const override { return TRACE_WORLD_ONLY; }
};

// Hits everything but one entity (usually the tracer itself).
class CTraceFilterSkipEntity : public CTraceFilter
{
public:
	explicit CTraceFilterSkipEntity(IHandleEntity* pPassEntity) : m_pPassEnt(pPassEntity) {}
	bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return pEntity != m_pPassEnt; }

private:
	IHandleEntity* m_pPassEnt;
};

// Only world geometry stops the trace: entities are offered and refused.
class CTraceFilterWorldAndPropsOnly : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
	TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }
};

// The engine's trace service ("EngineTraceServer003").
class IEngineTrace
{
public:
	virtual ~IEngineTrace() {}
	// Content bits at the point (world brushes and solid entities); ppEntity, when given, gets the entity there or null.
	virtual int GetPointContents(const Vector& vecAbsPosition, IHandleEntity** ppEntity = nullptr) = 0;
	// Traces against the single entity only.
	virtual void ClipRayToEntity(const Ray_t& ray, unsigned int fMask, IHandleEntity* pEnt, trace_t* pTrace) = 0;
	// Traces the ray against the world and the entities the filter accepts; pTrace is filled completely.
	virtual void TraceRay(const Ray_t& ray, unsigned int fMask, ITraceFilter* pTraceFilter, trace_t* pTrace) = 0;
};

#define INTERFACEVERSION_ENGINETRACE_SERVER "EngineTraceServer003"
