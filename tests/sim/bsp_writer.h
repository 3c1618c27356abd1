// Writes small BSP files for tests, record by record, as the map compilers lay them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace simtest
{

// Quake 3 records.
struct CQ3Shader
{
	char szName[64];
	int32_t iSurfaceFlags, iContents;
};
struct CQ3Plane
{
	float aNormal[3], fDist;
};
struct CQ3Node
{
	// A child that is zero or more is a node index, and a negative child is a leaf stored as -1 -
	// leaf, so leaf 0 is -1 and leaf 2 is -3.
	int32_t iPlane, aChildren[2], aMins[3], aMaxs[3];
};
struct CQ3Leaf
{
	int32_t iCluster, iArea, aMins[3], aMaxs[3], iFirstSurface, iSurfaces, iFirstBrush, iBrushes;
};
struct CQ3Model
{
	float aMins[3], aMaxs[3];
	int32_t iFirstSurface, iSurfaces, iFirstBrush, iBrushes;
};
struct CQ3Brush
{
	int32_t iFirstSide, iSides, iShader;
};
struct CQ3Side
{
	int32_t iPlane, iShader;
};
struct CQ3Vert
{
	float aPos[3], aTex[2], aLight[2], aNormal[3];
	uint8_t aColour[4];
};
struct CQ3Surface
{
	int32_t iShader, iFog, iType, iFirstVert, iVerts, iFirstIndex, iIndexes;
	int32_t aLightmap[5];
	float aLightmapOrigin[3], aLightmapVecs[9];
	int32_t iPatchWidth, iPatchHeight;
};

// Source records.
struct CVPlane
{
	float aNormal[3], fDist;
	int32_t iType;
};
struct CVBrush
{
	int32_t iFirstSide, iSides, iContents;
};
struct CVSide
{
	uint16_t iPlane;
	int16_t iTexInfo, iDispInfo, iBevel;
};
struct CVModel
{
	float aMins[3], aMaxs[3], aOrigin[3];
	int32_t iHeadNode, iFirstFace, iFaces;
};
struct CVNode
{
	int32_t iPlane, aChildren[2];
	int16_t aMins[3], aMaxs[3];
	uint16_t iFirstFace, iFaces;
	// iPad fills the record to 32 bytes by name, so the raw copy in Add carries no hidden padding
	// with undefined contents.
	int16_t iArea, iPad;
};
struct CVLeaf
{
	int32_t iContents;
	int16_t iCluster, iAreaFlags, aMins[3], aMaxs[3];
	uint16_t iFirstFace, iFaces, iFirstBrush, iBrushes;
	int16_t iWaterData, iPad;
};

struct CVFace
{
	uint16_t iPlane;
	uint8_t iSide, iOnNode;
	int32_t iFirstEdge;
	int16_t iEdges, iTexInfo, iDispInfo, iFogVolume;
	uint8_t aStyles[4];
	int32_t iLightOffset;
	float fArea;
	int32_t aLightmapMins[2], aLightmapSize[2], iOriginalFace;
	uint16_t iPrims, iFirstPrim;
	uint32_t iSmoothing;
};
struct CVDispInfo
{
	float aStart[3];
	int32_t iFirstVert, iFirstTri, iPower, iMinTess;
	float fSmoothing;
	int32_t iContents;
	uint16_t iFace, iPad;
	int32_t iLightmapAlpha, iLightmapSamples;
	uint8_t aNeighbours[88];
	uint32_t aAllowedVerts[10];
};
struct CVDispVert
{
	float aVector[3], fDist, fAlpha;
};

class CBspWriter
{
public:
	// Quake 3: 17 lumps of (offset, length); Source: 64 of (offset, length, version, compressed size).
	CBspWriter(bool bSource, int iVersion)
	    : m_bSource(bSource), m_iVersion(iVersion), m_aLumps(bSource ? 64 : 17), m_aLumpVersion(m_aLumps.size(), 0)
	{
	}
	// Copies the raw bytes of t, so T must be trivially copyable with exactly the on-disk layout.
	// The returned index is the lump size in records less one: a second 12-byte CVBrush makes 24 /
	// 12 - 1 = 1. That holds only while a lump keeps to one record type. iLump is not range
	// checked.
	template <typename T> int Add(int iLump, const T& t)
	{
		m_aLumps[iLump].append(reinterpret_cast<const char*>(&t), sizeof(T));
		return (int)(m_aLumps[iLump].size() / sizeof(T)) - 1;
	}
	// Appends the characters alone, with no terminating zero.
	void Text(int iLump, const std::string& s) { m_aLumps[iLump] += s; }
	// Reaches the output only for Source, as the Quake 3 directory has no version field.
	void LumpVersion(int iLump, int iVersion) { m_aLumpVersion[iLump] = iVersion; }

	std::string Bytes() const
	{
		std::string out(m_bSource ? "VBSP" : "IBSP");
		Int(out, m_iVersion);
		// Gives 8 + 17 * 8 = 144 bytes for Quake 3 and 8 + 64 * 16 + 4 = 1036 for Source, where
		// the last 4 are the integer written after the directory. Both are multiples of 4, so the
		// first lump starts aligned.
		size_t iHeader = 8 + m_aLumps.size() * (m_bSource ? 16 : 8) + (m_bSource ? 4 : 0);
		size_t iOffset = iHeader;
		for (size_t i = 0; i < m_aLumps.size(); ++i)
		{
			Int(out, (int32_t)iOffset);
			// The length leaves out the padding: a 13-byte lump is listed as 13 but takes up 16.
			// An empty lump shares its offset with the next one.
			Int(out, (int32_t)m_aLumps[i].size());
			if (m_bSource)
			{
				Int(out, m_aLumpVersion[i]);
				Int(out, 0);
			}
			iOffset += (m_aLumps[i].size() + 3) & ~size_t(3);
		}
		if (m_bSource)
			Int(out, 1);
		for (const std::string& l : m_aLumps)
		{
			out += l;
			// This rounding must match the one that advances iOffset, or later lumps would not sit
			// at their listed offsets.
			out.append(((l.size() + 3) & ~size_t(3)) - l.size(), '\0');
		}
		return out;
	}

private:
	// Writes in the host's byte order, which matches the format's little-endian integers only on a
	// little-endian machine.
	static void Int(std::string& s, int32_t i) { s.append(reinterpret_cast<const char*>(&i), 4); }

	bool m_bSource;
	int m_iVersion;
	std::vector<std::string> m_aLumps;
	// Must stay declared after m_aLumps, whose size its initialiser reads.
	std::vector<int> m_aLumpVersion;
};

} // namespace simtest
