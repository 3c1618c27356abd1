// Visibility from a BSP file: the tree that finds a point's cluster and which clusters each one sees.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_sdk.h"
#include "world/brushes.h"

namespace sim
{

class CVisibility
{
public:
	struct CNode
	{
		CPlane m_cPlane;
		int m_aChildren[2] = {0, 0}; // in front (or on) the plane, behind it; -(leaf + 1) for a leaf
	};

	bool Empty() const { return m_aNodes.empty(); }
	int Clusters() const { return m_iClusters; }
	// The cluster of the leaf holding the point; -1 outside the map or in solid.
	int Cluster(const Vector& p) const;
	// Whether cluster a sees cluster b (each sees itself).
	bool Sees(int a, int b) const;

	void AddNode(const Vector& vNormal, float fDist, int iFront, int iBack)
	{
		CNode n;
		n.m_cPlane = {vNormal, fDist};
		n.m_aChildren[0] = iFront;
		n.m_aChildren[1] = iBack;
		m_aNodes.push_back(n);
	}
	// A leaf of that cluster (negative: none); the cluster count grows to hold it.
	void AddLeaf(int iCluster)
	{
		m_aLeafClusters.push_back(iCluster < 0 ? -1 : iCluster);
		if (iCluster >= m_iClusters)
			m_iClusters = iCluster + 1;
	}

	// Filled by the loaders; Check() tells whether what they filled hangs together.
	std::vector<CNode> m_aNodes;
	std::vector<int> m_aLeafClusters;
	int m_iClusters = 0;
	int m_iRowBytes = 0;
	std::vector<uint8_t> m_aRows; // m_iClusters rows of m_iRowBytes, bit b of row a: a sees b
	bool Check() const;
};

} // namespace sim
