/*
 * Sweeps a ray or box through the map's brushes and the entities' boxes and keeps the nearest hit.
 * A trace runs Begin, then the clipping steps, which record a hit through Take, then Finish, which
 * turns the fraction into an end position. The hit axis and contact are kept in members between
 * these steps, so a second trace on the same object must not start before the first has finished.
 */
#include "entities/trace.h"

#include <cstring>

#include "world/geometry.h"

namespace sim
{

void CEngineTrace::Begin(const Ray_t& ray, trace_t* pTrace)
{
	std::memset(static_cast<void*>(pTrace), 0, sizeof(*pTrace));
	pTrace->fraction = 1.0f;
	pTrace->startpos = ray.m_Start + ray.m_StartOffset;
	pTrace->surface.name = "**empty**";
	// Cleared so that Finish does not snap to a face of an earlier trace.
	m_iHitAxis = -1;
}

void CEngineTrace::Take(const CSweepHit& h, trace_t* pTrace)
{
	pTrace->fraction = h.m_fFraction;
	pTrace->plane.normal = h.m_vNormal;
	// A sweep that starts inside something has no face to be put on.
	m_iHitAxis = h.m_bStartSolid ? -1 : h.m_iAxis;
	m_fHitContact = h.m_fContact;
}

void CEngineTrace::Finish(const Ray_t& ray, trace_t* pTrace)
{
	Vector vStart = ray.m_Start + ray.m_StartOffset;
	if (pTrace->fraction >= 1.0f)
		pTrace->endpos = vStart + ray.m_Delta;
	else
	{
		// Start x 10, delta 100 and fraction 0.25 end at 35; rounding could land a hair past the
		// face, so the hit axis is then overwritten with the contact itself.
		pTrace->endpos = vStart + ray.m_Delta * pTrace->fraction;
		// Exactly on the face that was hit, so the next move does not start inside it.
		if (m_iHitAxis >= 0)
			pTrace->endpos[m_iHitAxis] = m_fHitContact + ray.m_StartOffset[m_iHitAxis];
	}
	if (pTrace->fraction < 1.0f || pTrace->startsolid)
		pTrace->surface.name = "sim";
}

int CEngineTrace::WorldContents(const Vector& p) const { return m_cMap.m_cWorld.PointContents(p); }

int CEngineTrace::WorldContentsInBox(const Vector& vMins, const Vector& vMaxs) const
{
	return m_cMap.m_cWorld.BoxContents(vMins, vMaxs);
}

int CEngineTrace::GetPointContents(const Vector& p, IHandleEntity** ppEntity)
{
	int c = WorldContents(p);
	if (ppEntity)
		*ppEntity = nullptr;
	int n = m_cEdicts.Count();
	// Slot 0 is the world, already asked through its brushes. The contents of all matches are
	// combined, but the handle given back is the first match by index.
	for (int i = 1; i < n; ++i)
	{
		CBaseEntity* e = m_cEdicts.Entity(i);
		if (!e || !e->TraceContents())
			continue;
		Vector lo, hi;
		e->AbsBounds(lo, hi);
		if (PointInBox(p, lo, hi))
		{
			c |= e->TraceContents();
			if (ppEntity && !*ppEntity)
				*ppEntity = e->GetEntityHandle();
		}
	}
	return c;
}

void CEngineTrace::ClipToEntity(const Ray_t& ray, unsigned int fMask, CBaseEntity* pEnt, trace_t* pTrace)
{
	if (!pEnt || !(pEnt->TraceContents() & (int)fMask))
		return;
	Vector lo, hi;
	pEnt->AbsBounds(lo, hi);
	CSweepHit h = SweepBox(ray.m_Start, ray.m_Delta, ray.m_Extents, lo, hi);
	if (!h.m_bHit)
		return;
	// A nearer hit wins and a tie keeps the earlier one: 0.4 replaces 0.6, another 0.4 does not.
	// The first hit that starts solid is taken at any fraction.
	if (h.m_fFraction < pTrace->fraction || (h.m_bStartSolid && !pTrace->startsolid))
	{
		Take(h, pTrace);
		pTrace->contents = pEnt->TraceContents();
		pTrace->m_pEnt = pEnt;
		pTrace->startsolid = pTrace->startsolid || h.m_bStartSolid;
		pTrace->allsolid = pTrace->allsolid || h.m_bAllSolid;
	}
}

void CEngineTrace::ClipRayToEntity(const Ray_t& ray, unsigned int fMask, IHandleEntity* pEnt, trace_t* pTrace)
{
	if (!pTrace)
		return;
	Begin(ray, pTrace);
	CBaseEntity* pBase = nullptr;
	if (pEnt)
	{
		int i = pEnt->GetRefEHandle().GetEntryIndex();
		CBaseEntity* e = m_cEdicts.Entity(i);
		// The slot may hold another entity by now; then nothing is hit.
		if (e && e->GetEntityHandle() == pEnt)
			pBase = e;
	}
	if (pBase && pBase->m_pShape && !pBase->IsHidden() && pBase->m_aAngles == QAngle(0, 0, 0))
		ClipToShape(ray, fMask, pBase, pTrace);
	else
		ClipToEntity(ray, fMask, pBase, pTrace);
	Finish(ray, pTrace);
}

void CEngineTrace::ClipToShape(const Ray_t& ray, unsigned int fMask, CBaseEntity* pEnt, trace_t* pTrace)
{
	CWorldHit w = pEnt->m_pShape->Trace(ray.m_Start - pEnt->m_vOrigin, ray.m_Delta, ray.m_Extents, fMask);
	if (w.m_iBrush < 0)
		return;
	Take(w.m_cHit, pTrace);
	// The contact is in the shape's space: 16 with the entity at 100 becomes 116 in the world.
	if (m_iHitAxis >= 0)
		m_fHitContact += pEnt->m_vOrigin[m_iHitAxis];
	pTrace->contents = w.m_iContents;
	pTrace->m_pEnt = pEnt;
	pTrace->startsolid = w.m_bStartSolid;
	pTrace->allsolid = w.m_bAllSolid;
}

void CEngineTrace::TraceRay(const Ray_t& ray, unsigned int fMask, ITraceFilter* pFilter, trace_t* pTrace)
{
	if (!pTrace)
		return;
	Begin(ray, pTrace);
	TraceType_t type = pFilter ? pFilter->GetTraceType() : TRACE_EVERYTHING;
	if (type != TRACE_ENTITIES_ONLY)
	{
		CWorldHit w = m_cMap.m_cWorld.Trace(ray.m_Start, ray.m_Delta, ray.m_Extents, fMask);
		if (w.m_iBrush >= 0)
		{
			Take(w.m_cHit, pTrace);
			pTrace->contents = w.m_iContents;
			pTrace->m_pEnt = m_cEdicts.Entity(0);
			pTrace->startsolid = w.m_bStartSolid;
			pTrace->allsolid = w.m_bAllSolid;
		}
	}
	if (type != TRACE_WORLD_ONLY)
	{
		int n = m_cEdicts.Count();
		for (int i = 1; i < n; ++i)
		{
			CBaseEntity* e = m_cEdicts.Entity(i);
			// Checked here, though ClipToEntity checks it too, so the filter is asked only about
			// entities the mask can meet.
			if (!e || !(e->TraceContents() & (int)fMask))
				continue;
			if (pFilter && !pFilter->ShouldHitEntity(e->GetEntityHandle(), (int)fMask))
				continue;
			ClipToEntity(ray, fMask, e, pTrace);
		}
	}
	Finish(ray, pTrace);
}

} // namespace sim
