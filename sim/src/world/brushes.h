// World geometry as convex brushes: swept-box traces, contents of points and boxes, and a
// bounding-volume tree over the brushes so that a trace on a big map stays cheap.
#pragma once

#include <vector>

#include "engine_sdk.h"
#include "world/geometry.h"

namespace sim
{

// A brush side: points with m_vNormal . x <= m_fDist are on its inner side.
struct CPlane
{
	Vector m_vNormal;
	float m_fDist = 0.0f;
};

struct CBrush
{
	std::vector<CPlane> m_aPlanes;
	Vector m_vMins; // bounds of its corners
	Vector m_vMaxs;
	int m_iContents = CONTENTS_SOLID;
	bool m_bBox = false; // one of the map's axis-aligned boxes
};

// The brush a trace met first, as the engine reports it.
struct CWorldHit
{
	CSweepHit m_cHit;
	int m_iBrush = -1; // -1: nothing met
	int m_iContents = 0;
	bool m_bStartSolid = false; // started inside some brush of the mask
	bool m_bAllSolid = false;   // started and ended inside one of them
};

// Sweeps a box (centre, half size, movement) into one brush. Each side is pushed out by the box's
// extent along its normal; the box enters at the latest entering side and must do so before the
// earliest leaving one. Touching a side is not being inside (a line running in its plane is). An axis-aligned side gives the exact
// contact coordinate (m_iAxis, m_fContact); on a slanted side the fraction is pulled back a little
// so the next move does not start inside it.
CSweepHit SweepBrush(const CBrush& brush, const Vector& vStart, const Vector& vDelta, const Vector& vExtents);

// Corners of the convex volume the planes bound: where three planes meet inside all the others.
std::vector<Vector> BrushCorners(const std::vector<CPlane>& aPlanes);

class CBrushWorld
{
public:
	static constexpr float kSlantBackoff = 0.03125f;
	static constexpr float kFacetThickness = 1.0f;
	static constexpr float kFacetOverlap = 0.01f;

	void Clear();
	void AddBox(const Vector& vMins, const Vector& vMaxs, int iContents);
	// The planes must bound a finite convex volume; otherwise nothing is added and false returned.
	// Axis-aligned sides the brush lacks are added at its bounds, so boxes swept along its corners
	// stop where its bounds do.
	bool AddBrush(const std::vector<CPlane>& aPlanes, int iContents);
	// A solid triangle of a curved surface: its face, a back a little behind it, its edges.
	// vUp tells the side players stand on (the surface's normal there).
	bool AddTriangle(const Vector& a, const Vector& b, const Vector& c, const Vector& vUp, int iContents);
	// Builds the tree; needed after adding brushes and before tracing.
	void Build();

	// The nearest brush of the mask met by the swept box. Ties go to the lower brush index; a brush
	// holding the start comes before one touched at fraction 0.
	CWorldHit Trace(const Vector& vStart, const Vector& vDelta, const Vector& vExtents, unsigned int fMask) const;
	// Content bits of the brushes holding the point (on a side counts).
	int PointContents(const Vector& p) const;
	// Content bits of the brushes overlapping the box with positive volume.
	int BoxContents(const Vector& vMins, const Vector& vMaxs) const;

	const std::vector<CBrush>& Brushes() const { return m_aBrushes; }
	bool Empty() const { return m_aBrushes.empty(); }
	// Bounds of all brushes; false when there are none.
	bool Bounds(Vector& vMins, Vector& vMaxs) const;

private:
	struct CNode
	{
		Vector m_vMins;
		Vector m_vMaxs;
		int m_iLeft = -1; // children (inner node) or -1 (leaf)
		int m_iRight = -1;
		int m_iFirst = 0; // leaf: range in m_aOrder
		int m_iCount = 0;
	};
	int BuildNode(int iFirst, int iCount, int iDepth);
	// Calls fnBrush(index) for the brushes of every leaf whose node boxes fnNode accepts (all brushes
	// when there is no tree); with pOrder, the child nearer along it first.
	template <typename TNode, typename TBrush>
	void Walk(const TNode& fnNode, const TBrush& fnBrush, const Vector* pOrder) const;

	std::vector<CBrush> m_aBrushes;
	std::vector<CNode> m_aNodes;
	std::vector<int> m_aOrder;
	bool m_bBuilt = false;
};

} // namespace sim
