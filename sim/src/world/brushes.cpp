/*
 * Answers swept-box and contents queries against convex brushes, each held as a set of
 * outward-facing planes plus bounds. The Add functions append to one brush list and mark the tree
 * stale; Build then sorts brush indices into a tree of bounding boxes. Trace and BoxContents both
 * go through Walk, which skips subtrees their box test rejects and hands the remaining brushes to
 * an exact test. Until Build has run after the last addition, Walk scans the whole list instead,
 * so answers still cover new brushes but cost more.
 */
#include "world/brushes.h"

#include <algorithm>
#include <cmath>

namespace sim
{

namespace
{

// A node with this many brushes or fewer is not split further.
const int kLeafBrushes = 4;
// Also sizes the fixed stack in Walk, so the two must change together.
const int kMaxDepth = 40;
// More sides than map compilers give a brush: refused, so that a hostile file cannot make corner
// finding (sides squared) take long.
const int kMaxSides = 128;
// Must stay well below the 1e6 half-size of the starting squares in BrushCorners, or AddBrush
// could not tell an unbounded shape from a big one.
const float kWorldLimit = 262144.0f;

// Index of the axis a unit normal lies along, -1 when it is slanted.
int AxisOf(const Vector& n)
{
	for (int i = 0; i < 3; ++i)
		if ((n[i] == 1.0f || n[i] == -1.0f) && n[(i + 1) % 3] == 0.0f && n[(i + 2) % 3] == 0.0f)
			return i;
	return -1;
}

// Moves a side outward by the box's reach along its normal, so a box can be tested as if it were
// only its centre point. A floor with normal (0,0,1) at distance 64 and half size (16,16,36) gives
// 100, the height of the centre of a box resting on it.
float PushedDist(const CPlane& p, const Vector& vExtents)
{
	return p.m_fDist + (std::fabs(p.m_vNormal.x) * vExtents.x + std::fabs(p.m_vNormal.y) * vExtents.y +
	                    std::fabs(p.m_vNormal.z) * vExtents.z);
}

// Worked in double because callers compare the results with exactly zero to tell touching from
// being inside.
double Dot(const Vector& n, const Vector& v) { return (double)n.x * v.x + (double)n.y * v.y + (double)n.z * v.z; }

// Segment start + t * delta, t in [0, fMax], against a box grown by the extents.
bool SegmentMeetsBox(const Vector& vStart, const Vector& vDelta, const Vector& vExtents, double fMax,
                     const Vector& vMins, const Vector& vMaxs)
{
	// Keeps the span of t in which the segment is within all the slabs seen so far. With start 0,
	// delta 100, a box from 40 to 60 and extent 10, the slab is 30 to 70 and the span 0.3 to 0.7.
	double t0 = 0.0, t1 = fMax;
	for (int i = 0; i < 3; ++i)
	{
		double lo = (double)vMins[i] - vExtents[i], hi = (double)vMaxs[i] + vExtents[i];
		double s = vStart[i], d = vDelta[i];
		// No movement on this axis: dividing would fail, so the start alone decides. Touching the
		// grown box counts as meeting it, which keeps this cull from dropping a brush that is only
		// touched.
		if (d == 0.0)
		{
			if (s < lo || s > hi)
				return false;
			continue;
		}
		double a = (lo - s) / d, b = (hi - s) / d;
		if (a > b)
			std::swap(a, b);
		t0 = std::max(t0, a);
		t1 = std::min(t1, b);
		if (t0 > t1)
			return false;
	}
	return true;
}

} // namespace

CSweepHit SweepBrush(const CBrush& brush, const Vector& vStart, const Vector& vDelta, const Vector& vExtents)
{
	CSweepHit hit;
	// Fractions of the movement; -1 means no entering side has been found yet.
	double fEnter = -1.0, fLeave = 1.0, fEnterD1 = 0.0, fEnterD2 = 0.0;
	const CPlane* pEnter = nullptr;
	float fEnterDist = 0.0f;
	bool bStartOut = false, bEndOut = false;
	const bool bLine = vExtents.x == 0.0f && vExtents.y == 0.0f && vExtents.z == 0.0f;
	for (const CPlane& p : brush.m_aPlanes)
	{
		float fDist = PushedDist(p, vExtents);
		// Signed distances of the start and the end from the pushed side, positive outside.
		double d1 = Dot(p.m_vNormal, vStart) - fDist;
		double d2 = d1 + Dot(p.m_vNormal, vDelta);
		if (bLine && d1 == 0.0 && d2 == 0.0)
		{
			// A line running in a side's plane is on the brush's side of it, as in the engine: a line down
			// the seam of two brushes meets their tops instead of slipping between them.
			bStartOut = bEndOut = true;
			continue;
		}
		// Distance zero counts as outside, so a box resting on a floor does not start solid and
		// can slide along it without a hit.
		if (d1 >= 0.0)
			bStartOut = true;
		if (d2 >= 0.0)
			bEndOut = true;
		if (d1 >= 0.0 && d2 >= 0.0)
			return hit; // wholly outside this side
		if (d1 < 0.0 && d2 < 0.0)
			continue;
		// The signs differ here, so the divisor is never zero. From 30 outside to 70 inside, f is
		// 30 / 100 = 0.3.
		double f = d1 / (d1 - d2);
		if (d1 >= 0.0)
		{
			if (f > fEnter)
			{
				fEnter = f;
				fEnterD1 = d1;
				fEnterD2 = d2;
				pEnter = &p;
				fEnterDist = fDist;
			}
		}
		else if (f < fLeave)
			fLeave = f;
	}
	// No side had the start on or outside it, so the sweep began inside the brush and has no entry
	// side or normal to report.
	if (!bStartOut)
	{
		hit.m_bHit = true;
		hit.m_bStartSolid = true;
		hit.m_bAllSolid = !bEndOut;
		hit.m_fFraction = 0.0f;
		return hit;
	}
	// Only a real entry counts, not a graze along a side.
	if (!pEnter || fEnter < 0.0 || fEnter > 1.0 || fEnter >= fLeave || fLeave - fEnter <= 1e-9)
		return hit;
	hit.m_bHit = true;
	hit.m_vNormal = pEnter->m_vNormal;
	hit.m_iAxis = AxisOf(pEnter->m_vNormal);
	// The axis case keeps the exact plane coordinate of the box's centre. A side facing -x at x =
	// 100 has distance -100, pushed by 16 to -84, which gives contact 84. A slanted side going
	// from 10 to -10 yields (10 - 0.03125) / 20, about 0.498 instead of 0.5, and never less than
	// 0.
	if (hit.m_iAxis >= 0)
	{
		hit.m_fFraction = (float)fEnter;
		hit.m_fContact = pEnter->m_vNormal[hit.m_iAxis] > 0 ? fEnterDist : -fEnterDist;
	}
	else
		hit.m_fFraction = (float)std::max(0.0, (fEnterD1 - CBrushWorld::kSlantBackoff) / (fEnterD1 - fEnterD2));
	return hit;
}

// A corner is returned once for each face it lies on, so a cube gives 24 points rather than 8.
// That is enough for bounds, but the count is not the number of distinct corners.
std::vector<Vector> BrushCorners(const std::vector<CPlane>& aPlanes)
{
	// Each side as a huge square on its plane, cut by all the other sides: what is left is the face.
	struct CPoint
	{
		double x, y, z;
	};
	// Points within kOn of a cutting plane count as lying on it: they are kept, and no crossing is
	// made beside them.
	const double kHuge = 1e6, kOn = 0.01;
	std::vector<Vector> aOut;
	std::vector<CPoint> poly, next;
	const int n = (int)aPlanes.size();
	for (int i = 0; i < n; ++i)
	{
		const Vector& nv = aPlanes[i].m_vNormal;
		double N[3] = {nv.x, nv.y, nv.z};
		// The helper axis must not be parallel to the normal or the cross product vanishes, so
		// mostly vertical normals use x instead of z.
		double up[3] = {0, 0, 1};
		if (std::fabs(N[2]) > std::fabs(N[0]) && std::fabs(N[2]) > std::fabs(N[1]))
			up[0] = 1, up[2] = 0;
		double r[3] = {up[1] * N[2] - up[2] * N[1], up[2] * N[0] - up[0] * N[2], up[0] * N[1] - up[1] * N[0]};
		double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
		if (!(rl > 1e-9))
			continue;
		for (double& c : r)
			c /= rl;
		double u[3] = {N[1] * r[2] - N[2] * r[1], N[2] * r[0] - N[0] * r[2], N[0] * r[1] - N[1] * r[0]};
		double d = aPlanes[i].m_fDist;
		poly.clear();
		// The corners go round the square in order, because the clipping below treats neighbours
		// in the list as edges.
		for (int k = 0; k < 4; ++k)
		{
			double a = (k == 0 || k == 3) ? -kHuge : kHuge, b = (k < 2) ? -kHuge : kHuge;
			poly.push_back({N[0] * d + r[0] * a + u[0] * b, N[1] * d + r[1] * a + u[1] * b,
			                N[2] * d + r[2] * a + u[2] * b});
		}
		// Each pass keeps the part of the polygon inside side j. A side that ends up with no
		// points is redundant and adds nothing.
		for (int j = 0; j < n && !poly.empty(); ++j)
		{
			if (j == i)
				continue;
			const Vector& m = aPlanes[j].m_vNormal;
			double dj = aPlanes[j].m_fDist;
			auto side = [&](const CPoint& p) { return m.x * p.x + m.y * p.y + m.z * p.z - dj; };
			next.clear();
			for (size_t k = 0; k < poly.size(); ++k)
			{
				const CPoint &p = poly[k], &q = poly[(k + 1) % poly.size()];
				double sp = side(p), sq = side(q);
				if (sp <= kOn)
					next.push_back(p);
				if ((sp < -kOn && sq > kOn) || (sp > kOn && sq < -kOn))
				{
					// Distances -30 and 10 give t = -30 / -40 = 0.75 of the way from p to q.
					double t = sp / (sp - sq);
					next.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
				}
			}
			poly.swap(next);
		}
		for (const CPoint& p : poly)
			aOut.push_back(Vector((float)p.x, (float)p.y, (float)p.z));
	}
	return aOut;
}

void CBrushWorld::Clear()
{
	m_aBrushes.clear();
	m_aNodes.clear();
	m_aOrder.clear();
	m_bBuilt = false;
}

void CBrushWorld::AddBox(const Vector& vMins, const Vector& vMaxs, int iContents)
{
	CBrush b;
	b.m_vMins = vMins;
	b.m_vMaxs = vMaxs;
	b.m_iContents = iContents;
	// Sends Trace to SweepBox and BoxContents to the plain box tests, which read the bounds and
	// not the planes added below.
	b.m_bBox = true;
	// Axis by axis, so that ties between sides go to the lower axis.
	for (int i = 0; i < 3; ++i)
	{
		CPlane lo, hi;
		lo.m_vNormal.Init();
		lo.m_vNormal[i] = -1.0f;
		// The plane faces down the axis, so its distance is the negated coordinate: a minimum of
		// 10 becomes -x <= -10.
		lo.m_fDist = -vMins[i];
		hi.m_vNormal.Init();
		hi.m_vNormal[i] = 1.0f;
		hi.m_fDist = vMaxs[i];
		b.m_aPlanes.push_back(lo);
		b.m_aPlanes.push_back(hi);
	}
	m_aBrushes.push_back(b);
	m_bBuilt = false;
}

bool CBrushWorld::AddBrush(const std::vector<CPlane>& aPlanes, int iContents)
{
	const int n = (int)aPlanes.size();
	// Fewer than four planes cannot enclose a volume.
	if (n < 4 || n > kMaxSides)
		return false;
	for (const CPlane& p : aPlanes)
		if (!std::isfinite(p.m_fDist) || !std::isfinite(p.m_vNormal.x) || !std::isfinite(p.m_vNormal.y) ||
		    !std::isfinite(p.m_vNormal.z) || std::fabs(p.m_vNormal.Length() - 1.0f) > 0.01f)
			return false;
	std::vector<Vector> aCorners = BrushCorners(aPlanes);
	// Starts inside out, so that the first corner sets both bounds.
	Vector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
	for (const Vector& v : aCorners)
	{
		lo = lo.Min(v);
		hi = hi.Max(v);
	}
	int iCorners = (int)aCorners.size();
	// An open side leaves corners of the huge starting squares, far beyond any map.
	if (iCorners < 4 || !(hi.x - lo.x > 0.001f && hi.y - lo.y > 0.001f && hi.z - lo.z > 0.001f) ||
	    std::fabs(lo.x) > kWorldLimit || std::fabs(lo.y) > kWorldLimit || std::fabs(lo.z) > kWorldLimit ||
	    std::fabs(hi.x) > kWorldLimit || std::fabs(hi.y) > kWorldLimit || std::fabs(hi.z) > kWorldLimit)
		return false;
	CBrush b;
	b.m_aPlanes = aPlanes;
	b.m_vMins = lo;
	b.m_vMaxs = hi;
	b.m_iContents = iContents;
	// Pushed slanted sides that meet at a sharp edge reach far past the brush's bounds grown by
	// the box. A side at the bounds cuts that excess off without removing any of the brush itself.
	// Both the axis and the sign must match, since +x does not stand in for -x.
	for (int i = 0; i < 3; ++i)
		for (int s = -1; s <= 1; s += 2)
		{
			bool bHas = false;
			for (const CPlane& p : aPlanes)
				if (AxisOf(p.m_vNormal) == i && p.m_vNormal[i] == (float)s)
					bHas = true;
			if (bHas)
				continue;
			CPlane bevel;
			bevel.m_vNormal.Init();
			bevel.m_vNormal[i] = (float)s;
			bevel.m_fDist = s > 0 ? hi[i] : -lo[i];
			b.m_aPlanes.push_back(bevel);
		}
	m_aBrushes.push_back(b);
	m_bBuilt = false;
	return true;
}

bool CBrushWorld::AddTriangle(const Vector& a, const Vector& b, const Vector& c, const Vector& vUp, int iContents)
{
	// The length is twice the triangle's area, so slivers and repeated corners are refused before
	// the division.
	Vector n = (b - a).Cross(c - a);
	float fLen = n.Length();
	if (!(fLen > 1e-4f))
		return false;
	n *= 1.0f / fLen;
	if (n.Dot(vUp) < 0)
		n = -n;
	std::vector<CPlane> planes;
	planes.push_back({n, n.Dot(a)});
	// With the face at n.x = 50, the back is -n.x <= -49, which leaves a slab from 49 to 50 behind
	// the face.
	planes.push_back({-n, -n.Dot(a) + kFacetThickness});
	const Vector* v[3] = {&a, &b, &c};
	for (int i = 0; i < 3; ++i)
	{
		const Vector &p = *v[i], &q = *v[(i + 1) % 3], &r = *v[(i + 2) % 3];
		// Lies in the triangle's plane at right angles to the edge; the test against the third
		// corner r below turns it outward.
		Vector e = (q - p).Cross(n);
		float fE = e.Length();
		if (!(fE > 1e-4f))
			return false;
		e *= 1.0f / fE;
		if (e.Dot(r - p) > 0)
			e = -e;
		// Neighbouring triangles overlap a hair, so that a line along their shared edge meets one.
		planes.push_back({e, e.Dot(p) + kFacetOverlap});
	}
	return AddBrush(planes, iContents);
}

// Builds the subtree for m_aOrder[iFirst, iFirst + iCount) and returns its node index. iCount must
// be at least 1, as the first entry is read at once; Build skips an empty world, and halving more
// than four brushes never leaves an empty side.
int CBrushWorld::BuildNode(int iFirst, int iCount, int iDepth)
{
	CNode node;
	node.m_vMins = m_aBrushes[m_aOrder[iFirst]].m_vMins;
	node.m_vMaxs = m_aBrushes[m_aOrder[iFirst]].m_vMaxs;
	Vector cLo(1e30f, 1e30f, 1e30f), cHi(-1e30f, -1e30f, -1e30f);
	for (int i = iFirst; i < iFirst + iCount; ++i)
	{
		const CBrush& b = m_aBrushes[m_aOrder[i]];
		node.m_vMins = node.m_vMins.Min(b.m_vMins);
		node.m_vMaxs = node.m_vMaxs.Max(b.m_vMaxs);
		Vector c = (b.m_vMins + b.m_vMaxs) * 0.5f;
		cLo = cLo.Min(c);
		cHi = cHi.Max(c);
	}
	// Kept as an index because the recursive calls grow m_aNodes and may move it, which would
	// break a reference.
	int iNode = (int)m_aNodes.size();
	m_aNodes.push_back(node);
	if (iCount <= kLeafBrushes || iDepth >= kMaxDepth)
	{
		m_aNodes[iNode].m_iFirst = iFirst;
		m_aNodes[iNode].m_iCount = iCount;
		return iNode;
	}
	// Splits along the axis where the brush centres spread most, not where the bounds are longest,
	// so one huge brush does not decide it.
	Vector size = cHi - cLo;
	int iAxis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
	int iHalf = iCount / 2;
	auto centre = [this, iAxis](int i) { return m_aBrushes[i].m_vMins[iAxis] + m_aBrushes[i].m_vMaxs[iAxis]; };
	// Puts the median in place without a full sort. Breaking ties by brush index gives a strict
	// order, so equal centres still split in half: 1000 brushes reach leaves of four after eight
	// splits.
	std::nth_element(m_aOrder.begin() + iFirst, m_aOrder.begin() + iFirst + iHalf, m_aOrder.begin() + iFirst + iCount,
	                 [&](int x, int y) { return centre(x) < centre(y) || (centre(x) == centre(y) && x < y); });
	int iLeft = BuildNode(iFirst, iHalf, iDepth + 1);
	int iRight = BuildNode(iFirst + iHalf, iCount - iHalf, iDepth + 1);
	m_aNodes[iNode].m_iLeft = iLeft;
	m_aNodes[iNode].m_iRight = iRight;
	return iNode;
}

void CBrushWorld::Build()
{
	m_aNodes.clear();
	m_aOrder.resize(m_aBrushes.size());
	for (size_t i = 0; i < m_aOrder.size(); ++i)
		m_aOrder[i] = (int)i;
	// The root becomes node 0, where Walk starts.
	if (!m_aBrushes.empty())
		BuildNode(0, (int)m_aBrushes.size(), 0);
	m_bBuilt = true;
}

template <typename TNode, typename TBrush>
void CBrushWorld::Walk(const TNode& fnNode, const TBrush& fnBrush, const Vector* pOrder) const
{
	if (!m_bBuilt || m_aNodes.empty())
	{
		for (int i = 0; i < (int)m_aBrushes.size(); ++i)
			fnBrush(i);
		return;
	}
	// Each step pops one node and pushes at most two, so the stack grows by at most one per level
	// of the tree.
	int aStack[2 * kMaxDepth + 8];
	int iTop = 0;
	aStack[iTop++] = 0;
	while (iTop > 0)
	{
		const CNode& node = m_aNodes[aStack[--iTop]];
		if (!fnNode(node.m_vMins, node.m_vMaxs))
			continue;
		if (node.m_iLeft < 0)
		{
			for (int i = node.m_iFirst; i < node.m_iFirst + node.m_iCount; ++i)
				fnBrush(m_aOrder[i]);
			continue;
		}
		// Nearer child first, so that what it holds can cut the farther one short.
		const CNode &l = m_aNodes[node.m_iLeft], &r = m_aNodes[node.m_iRight];
		// The sum of the bounds is twice the centre, on both sides of the comparison. The nearer
		// child is pushed last and so popped first; the farther one is tested only when popped,
		// against whatever hit has been found by then.
		bool bLeftFirst = !pOrder || pOrder->Dot(l.m_vMins + l.m_vMaxs) <= pOrder->Dot(r.m_vMins + r.m_vMaxs);
		aStack[iTop++] = bLeftFirst ? node.m_iRight : node.m_iLeft;
		aStack[iTop++] = bLeftFirst ? node.m_iLeft : node.m_iRight;
	}
}

CWorldHit CBrushWorld::Trace(const Vector& vStart, const Vector& vDelta, const Vector& vExtents,
                             unsigned int fMask) const
{
	CWorldHit best;
	// A trace that is not a number meets nothing (as the boxes always answered).
	if (!vStart.IsValid() || !vDelta.IsValid() || !vExtents.IsValid())
		return best;
	auto visit = [&](int iBrush) {
		const CBrush& b = m_aBrushes[iBrush];
		if (!(b.m_iContents & (int)fMask))
			return;
		CSweepHit h = b.m_bBox ? SweepBox(vStart, vDelta, vExtents, b.m_vMins, b.m_vMaxs)
		                       : SweepBrush(b, vStart, vDelta, vExtents);
		if (!h.m_bHit)
			return;
		// Gathered from each brush hit, even one that does not become the best.
		best.m_bStartSolid = best.m_bStartSolid || h.m_bStartSolid;
		best.m_bAllSolid = best.m_bAllSolid || h.m_bAllSolid;
		// Lower fraction, then start solid, then lower index: a full order, so the winner among
		// visited brushes does not depend on the order the tree yields them.
		bool bTake = best.m_iBrush < 0;
		if (!bTake)
		{
			const CSweepHit& o = best.m_cHit;
			if (h.m_fFraction != o.m_fFraction)
				bTake = h.m_fFraction < o.m_fFraction;
			else if (h.m_bStartSolid != o.m_bStartSolid)
				bTake = h.m_bStartSolid;
			else
				bTake = iBrush < best.m_iBrush;
		}
		if (bTake)
		{
			best.m_cHit = h;
			best.m_iBrush = iBrush;
			best.m_iContents = b.m_iContents;
		}
	};
	// Shrinks as hits are found. The box test accepts a brush met exactly at this fraction, so
	// ties still reach the index rule.
	auto fMax = [&]() { return best.m_iBrush < 0 ? 1.0 : (double)best.m_cHit.m_fFraction; };
	Walk([&](const Vector& lo, const Vector& hi) { return SegmentMeetsBox(vStart, vDelta, vExtents, fMax(), lo, hi); },
	     [&](int i) {
		     const CBrush& b = m_aBrushes[i];
		     if (SegmentMeetsBox(vStart, vDelta, vExtents, fMax(), b.m_vMins, b.m_vMaxs))
			     visit(i);
	     },
	     &vDelta);
	return best;
}

int CBrushWorld::PointContents(const Vector& p) const
{
	// Equal corners select the point rules in BoxContents.
	return BoxContents(p, p);
}

int CBrushWorld::BoxContents(const Vector& vMins, const Vector& vMaxs) const
{
	// A point (zero size) counts on a side (give or take rounding on a slanted one); a box only with
	// positive overlap.
	const bool bPoint = vMins == vMaxs;
	const double kOnSide = 1e-3;
	if (!vMins.IsValid() || !vMaxs.IsValid())
		return 0;
	// Tests the centre against pushed sides, the same method as SweepBrush.
	Vector c = (vMins + vMaxs) * 0.5f, ext = (vMaxs - vMins) * 0.5f;
	auto holds = [&](const CBrush& b) {
		if (b.m_bBox)
			return bPoint ? PointInBox(c, b.m_vMins, b.m_vMaxs) : BoxesOverlap(vMins, vMaxs, b.m_vMins, b.m_vMaxs);
		for (const CPlane& pl : b.m_aPlanes)
		{
			double d = Dot(pl.m_vNormal, c) - PushedDist(pl, ext);
			if (bPoint ? d > kOnSide : d >= 0.0)
				return false;
		}
		return true;
	};
	int iContents = 0;
	// Bounds that merely touch are accepted, leaving the exact decision to holds. No order is
	// passed, since the contents of every match are combined and no early hit can cut the search
	// short.
	Walk(
	    [&](const Vector& lo, const Vector& hi) {
		    return !(vMins.x > hi.x || vMaxs.x < lo.x || vMins.y > hi.y || vMaxs.y < lo.y || vMins.z > hi.z ||
		             vMaxs.z < lo.z);
	    },
	    [&](int i) {
		    if (holds(m_aBrushes[i]))
			    iContents |= m_aBrushes[i].m_iContents;
	    },
	    nullptr);
	return iContents;
}

// Reads the brushes directly, so it needs no Build. With no brushes the outputs are left
// untouched.
bool CBrushWorld::Bounds(Vector& vMins, Vector& vMaxs) const
{
	if (m_aBrushes.empty())
		return false;
	vMins = m_aBrushes[0].m_vMins;
	vMaxs = m_aBrushes[0].m_vMaxs;
	for (const CBrush& b : m_aBrushes)
	{
		vMins = vMins.Min(b.m_vMins);
		vMaxs = vMaxs.Max(b.m_vMaxs);
	}
	return true;
}

} // namespace sim
