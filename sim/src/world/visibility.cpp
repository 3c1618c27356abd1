/*
 * Finds a point's cluster by walking a tree of planes, and looks up in packed bit rows whether one
 * cluster sees another; Check tests the indices and sizes both lookups rely on.
 */
#include "world/visibility.h"

namespace sim
{

int CVisibility::Cluster(const Vector& p) const
{
	if (m_aNodes.empty())
		return -1;
	int i = 0;
	// A checked tree has no loops, but a walk longer than the nodes would be one.
	for (size_t iSteps = 0; i >= 0 && iSteps <= m_aNodes.size(); ++iSteps)
	{
		const CNode& n = m_aNodes[i];
		i = n.m_aChildren[p.Dot(n.m_cPlane.m_vNormal) - n.m_cPlane.m_fDist >= 0.0f ? 0 : 1];
	}
	if (i >= 0)
		return -1;
	// A negative child stands for a leaf: -1 is leaf 0, -3 is leaf 2.
	int iLeaf = -(i + 1);
	return iLeaf < (int)m_aLeafClusters.size() ? m_aLeafClusters[iLeaf] : -1;
}

bool CVisibility::Sees(int a, int b) const
{
	if (a < 0 || b < 0 || a >= m_iClusters || b >= m_iClusters)
		return false;
	if (a == b || m_aRows.empty())
		return true;
	// One bit per cluster, lowest first: b = 10 is byte 1 of row a, mask 4.
	return (m_aRows[(size_t)a * m_iRowBytes + b / 8] & (1 << (b & 7))) != 0;
}

bool CVisibility::Check() const
{
	for (const CNode& n : m_aNodes)
		for (int c : n.m_aChildren)
			if (c >= (int)m_aNodes.size() || (c < 0 && -(c + 1) >= (int)m_aLeafClusters.size()))
				return false;
	for (int c : m_aLeafClusters)
		if (c >= m_iClusters || c < -1)
			return false;
	if (!m_aRows.empty() && (m_iRowBytes < (m_iClusters + 7) / 8 ||
	                         m_aRows.size() != (size_t)m_iClusters * (size_t)m_iRowBytes))
		return false;
	return true;
}

} // namespace sim
