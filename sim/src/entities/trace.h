// Traces through world boxes and entity collision boxes (a trigger's own brushes when asked for it alone).
#pragma once

#include "entities/edicts.h"
#include "world/geometry.h"
#include "world/map.h"

namespace sim
{

class CEngineTrace : public IEngineTrace
{
public:
	CEngineTrace(const CMap& map, CEdicts& edicts) : m_cMap(map), m_cEdicts(edicts) {}

	int GetPointContents(const Vector& vecAbsPosition, IHandleEntity** ppEntity = nullptr) override;
	void ClipRayToEntity(const Ray_t& ray, unsigned int fMask, IHandleEntity* pEnt, trace_t* pTrace) override;
	void TraceRay(const Ray_t& ray, unsigned int fMask, ITraceFilter* pTraceFilter, trace_t* pTrace) override;

	// Contents of world boxes only at the point.
	int WorldContents(const Vector& p) const;
	// Content bits of world boxes overlapping the box (positive volume).
	int WorldContentsInBox(const Vector& vMins, const Vector& vMaxs) const;

private:
	void Begin(const Ray_t& ray, trace_t* pTrace);
	void Finish(const Ray_t& ray, trace_t* pTrace);
	void ClipToEntity(const Ray_t& ray, unsigned int fMask, CBaseEntity* pEnt, trace_t* pTrace);
	// A trigger's brushes, which ClipRayToEntity meets though traces pass through the trigger.
	void ClipToShape(const Ray_t& ray, unsigned int fMask, CBaseEntity* pEnt, trace_t* pTrace);
	void Take(const CSweepHit& h, trace_t* pTrace);

	int m_iHitAxis = -1;       // axis of the nearest hit face during one trace
	float m_fHitContact = 0.0f;

	const CMap& m_cMap;
	CEdicts& m_cEdicts;
};

} // namespace sim
