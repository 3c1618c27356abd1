// Source "VBSP" versions 19 to 21: the world's brushes (those reached through the world model's tree),
// brush models and entities.
#include <algorithm>
#include <set>
#include <vector>

#include "world/bsp_file.h"

namespace sim
{
namespace bsp
{

namespace
{

// Turns a Source map's bytes into collision geometry, entities and a visibility tree in a CMap.
// LoadSource opens the lumps it uses, lets WorldBrushes mark the brushes below the world model's
// head node, and adds those and the displacement triangles to map.m_cWorld before building it.
// Brush models then get their own brushes through ModelBrushes, entities are placed in the built
// world, and the visibility tree is read last. Leaves come in two sizes, so they are copied with
// an explicit stride instead of CLump::At. Record indices are checked against lump counts before
// use, as At does no check.
const int kMinVersion = 19, kMaxVersion = 21;
const int kLumps = 64;
// Positions in the header's lump directory, used for both aInfo and aLumps in LoadSource.
enum
{
	ELumpEntities = 0,
	ELumpPlanes = 1,
	ELumpVertexes = 3,
	ELumpVisibility = 4,
	ELumpNodes = 5,
	ELumpFaces = 7,
	ELumpLeafs = 10,
	ELumpModels = 14,
	ELumpEdges = 12,
	ELumpSurfEdges = 13,
	ELumpLeafBrushes = 17,
	ELumpBrushes = 18,
	ELumpBrushSides = 19,
	ELumpDispInfo = 26,
	ELumpDispVerts = 33,
	ELumpGame = 35
};

// A directory entry. m_iVersion selects the leaf layout, and a non-zero m_iUncompressed marks a
// compressed lump.
struct CVLumpInfo
{
	int32_t m_iOffset, m_iLength, m_iVersion, m_iUncompressed;
};
struct CVPlane
{
	float m_aNormal[3];
	float m_fDist;
	int32_t m_iType;
};
struct CVBrush
{
	int32_t m_iFirstSide, m_iSides, m_iContents;
};
// The plane index is unsigned, so ReadBrush only needs an upper check.
struct CVBrushSide
{
	uint16_t m_iPlane;
	int16_t m_iTexInfo, m_iDispInfo, m_iBevel;
};
// Unlike a Quake model this holds no brush range: its brushes have to be collected from the leaves
// below m_iHeadNode.
struct CVModel
{
	float m_aMins[3], m_aMaxs[3], m_aOrigin[3];
	int32_t m_iHeadNode, m_iFirstFace, m_iFaces;
};
// A child of 0 or more is a node, a negative one is a leaf: child c stands for leaf -(c + 1).
struct CVNode
{
	int32_t m_iPlane;
	int32_t m_aChildren[2];
	int16_t m_aMins[3], m_aMaxs[3];
	uint16_t m_iFirstFace, m_iFaces;
	int16_t m_iArea, m_iPad;
};
struct CVFace
{
	uint16_t m_iPlane;
	uint8_t m_iSide, m_iOnNode;
	int32_t m_iFirstEdge;
	int16_t m_iEdges, m_iTexInfo, m_iDispInfo, m_iFogVolume;
	uint8_t m_aStyles[4];
	int32_t m_iLightOffset;
	float m_fArea;
	int32_t m_aLightmapMins[2], m_aLightmapSize[2], m_iOriginalFace;
	uint16_t m_iPrims, m_iFirstPrim;
	uint32_t m_iSmoothing;
};
struct CVEdge
{
	uint16_t m_aVerts[2];
};
// m_aNeighbours fills the bytes from offset 48 to 136, so that the record reaches its 176 bytes;
// it is not read.
struct CVDispInfo
{
	float m_aStart[3];
	int32_t m_iFirstVert, m_iFirstTri, m_iPower, m_iMinTess;
	float m_fSmoothing;
	int32_t m_iContents;
	uint16_t m_iFace, m_iPad;
	int32_t m_iLightmapAlpha, m_iLightmapSamples;
	uint8_t m_aNeighbours[136 - 48];
	uint32_t m_aAllowedVerts[10];
};
// One grid point's move away from the flat face: a vector and the distance to scale it by.
struct CVDispVert
{
	float m_aVector[3];
	float m_fDist, m_fAlpha;
};
static_assert(sizeof(CVFace) == 56 && sizeof(CVEdge) == 4 && sizeof(CVDispInfo) == 176 && sizeof(CVDispVert) == 20,
              "record sizes of the file");
// Far more than real maps need; a bound on what a hostile file can ask for.
const int kMaxDispTriangles = 262144;

// The leaf's start, the same in both leaf layouts.
struct CVLeafStart
{
	// Only this start is copied, whatever the leaf's full size. Records must be stepped by the
	// file's leaf size: leaf 3 starts at byte 96 with 32-byte leaves and at 168 with 56-byte ones.
	int32_t m_iContents;
	int16_t m_iCluster, m_iAreaFlags;
	int16_t m_aMins[3], m_aMaxs[3];
	uint16_t m_iFirstFace, m_iFaces, m_iFirstBrush, m_iBrushes;
	int16_t m_iWaterData, m_iPad;
};
static_assert(sizeof(CVLumpInfo) == 16 && sizeof(CVPlane) == 20 && sizeof(CVBrush) == 12 &&
                  sizeof(CVBrushSide) == 8 && sizeof(CVModel) == 48 && sizeof(CVNode) == 32 &&
                  sizeof(CVLeafStart) == 32,
              "record sizes of the file");
// Leaf lump version 0 carries its ambient light cube inside each leaf.
const size_t kLeafWithLight = 56, kLeaf = 32;

// The file's content bits are used as the engine's without translation; this mask drops the rest,
// and a brush left with none is not added.
const int kKeptContents = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_GRATE | CONTENTS_SLIME | CONTENTS_WATER |
                          CONTENTS_MOVEABLE | CONTENTS_PLAYERCLIP | CONTENTS_MONSTERCLIP | CONTENTS_LADDER |
                          CONTENTS_OPAQUE | CONTENTS_BLOCKLOS;

Vector V(const float* a) { return Vector(a[0], a[1], a[2]); }

// Brushes of the world model: those in the leaves below its head node. Null when the file has no tree.
bool WorldBrushes(const CLump& nodes, const CLump& leafs, size_t iLeafSize, const CLump& leafBrushes, int iHead,
                  int iBrushCount, std::vector<bool>& aWorld, std::string& sError)
{
	// Only nodes are marked as seen. A leaf reached twice just sets the same flags again.
	std::vector<bool> aSeen(nodes.Count(), false);
	// An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack.
	std::vector<int> aStack{iHead};
	while (!aStack.empty())
	{
		int c = aStack.back();
		aStack.pop_back();
		if (c < 0)
		{
			// Child -1 is leaf 0 and -5 is leaf 4. Adding 1 before negating keeps the lowest int
			// from overflowing.
			int iLeaf = -(c + 1);
			if (iLeaf >= leafs.Count())
			{
				sError = "VBSP tree names leaf " + std::to_string(iLeaf) + " the file does not hold";
				return false;
			}
			CVLeafStart l;
			std::memcpy(&l, leafs.Bytes() + (size_t)iLeaf * iLeafSize, sizeof(l));
			// Both fields are 16-bit and summed as int, so the sum cannot overflow.
			if ((int)l.m_iFirstBrush + (int)l.m_iBrushes > leafBrushes.Count())
			{
				sError = "VBSP leaf " + std::to_string(iLeaf) + " names brushes the file does not hold";
				return false;
			}
			for (int i = l.m_iFirstBrush; i < (int)l.m_iFirstBrush + (int)l.m_iBrushes; ++i)
			{
				int b = leafBrushes.At<uint16_t>(i);
				if (b >= iBrushCount)
				{
					sError = "VBSP leaf " + std::to_string(iLeaf) + " names brush " + std::to_string(b) +
					         " the file does not hold";
					return false;
				}
				// A brush that spans several leaves is named by each of them; setting a flag makes
				// the repeats harmless.
				aWorld[b] = true;
			}
			continue;
		}
		if (c >= nodes.Count())
		{
			sError = "VBSP tree names node " + std::to_string(c) + " the file does not hold";
			return false;
		}
		if (aSeen[c])
			continue; // a tree that loops back is walked once
		aSeen[c] = true;
		CVNode n = nodes.At<CVNode>(c);
		aStack.push_back(n.m_aChildren[0]);
		aStack.push_back(n.m_aChildren[1]);
	}
	return true;
}

// Brushes of a brush model: those in the leaves below its head node; false (aOut partly filled) when the
// walk would take more than iBudget steps (a tree that loops) or names nodes, leaves or brushes the file does
// not hold. Each node or leaf visited takes one step of iBudget.
bool ModelBrushes(const CLump& nodes, const CLump& leafs, size_t iLeafSize, const CLump& leafBrushes, int iHead,
                  int iBrushCount, std::set<int>& aOut, int64_t& iBudget)
{
	// Same walk as WorldBrushes, but without a seen list: the step budget is what ends a loop. No
	// message is set on failure, because the caller carries on without the model's brushes.
	std::vector<int> aStack{iHead};
	while (!aStack.empty())
	{
		// The budget is the caller's and shared by all models. Once it is used up it stays
		// negative, so the walks of later models fail at their first step.
		if (--iBudget < 0)
			return false;
		int c = aStack.back();
		aStack.pop_back();
		if (c >= 0)
		{
			if (c >= nodes.Count())
				return false;
			CVNode n = nodes.At<CVNode>(c);
			aStack.push_back(n.m_aChildren[0]);
			aStack.push_back(n.m_aChildren[1]);
			continue;
		}
		int iLeaf = -(c + 1);
		if (iLeaf >= leafs.Count())
			return false;
		CVLeafStart l;
		std::memcpy(&l, leafs.Bytes() + (size_t)iLeaf * iLeafSize, sizeof(l));
		if ((int)l.m_iFirstBrush + (int)l.m_iBrushes > leafBrushes.Count())
			return false;
		for (int i = l.m_iFirstBrush; i < (int)l.m_iFirstBrush + (int)l.m_iBrushes; ++i)
		{
			int b = leafBrushes.At<uint16_t>(i);
			if (b >= iBrushCount)
				return false;
			// The set keeps a brush named by several leaves once, and gives the caller ascending
			// brush numbers.
			aOut.insert(b);
		}
	}
	return true;
}

// The planes and contents of brush b; false with a message when it names sides or planes the file does not
// hold.
bool ReadBrush(const CLump& brushes, const CLump& sides, const CLump& planes, int b, std::vector<CPlane>& aPlanes,
               int& iContents, std::string& sError)
{
	CVBrush br = brushes.At<CVBrush>(b);
	// Comparing the count with what remains after the first side avoids an overflowing sum.
	if (br.m_iFirstSide < 0 || br.m_iSides < 0 || br.m_iFirstSide > sides.Count() ||
	    br.m_iSides > sides.Count() - br.m_iFirstSide)
	{
		sError = "VBSP brush " + std::to_string(b) + " names sides the file does not hold";
		return false;
	}
	// The file's bits are passed on unmasked; LoadSource applies kKeptContents.
	iContents = br.m_iContents;
	aPlanes.clear();
	for (int s = br.m_iFirstSide; s < br.m_iFirstSide + br.m_iSides; ++s)
	{
		CVBrushSide side = sides.At<CVBrushSide>(s);
		if (side.m_iPlane >= planes.Count())
		{
			sError = "VBSP brush side " + std::to_string(s) + " names a plane the file does not hold";
			return false;
		}
		CVPlane p = planes.At<CVPlane>(side.m_iPlane);
		aPlanes.push_back({V(p.m_aNormal), p.m_fDist});
	}
	return true;
}

// The tree and the clusters' sight (each row run-length coded: a 0 byte and a count of 0 bytes).
bool LoadVisibility(const CLump& nodes, const CLump& leafs, size_t iLeafSize, const CLump& planes, const CLump& vis,
                    CMap& map, std::string& sError)
{
	CVisibility& v = map.m_cVis;
	if (nodes.Count() == 0 || leafs.Count() == 0)
		return true;
	// Clears the partly filled structure and returns false, so that each error can be a single
	// return statement.
	auto fail = [&](const std::string& s) {
		sError = "VBSP " + s;
		v = CVisibility();
		return false;
	};
	for (int i = 0; i < nodes.Count(); ++i)
	{
		CVNode n = nodes.At<CVNode>(i);
		if (n.m_iPlane < 0 || n.m_iPlane >= planes.Count())
			return fail("node " + std::to_string(i) + " names a plane the file does not hold");
		CVPlane p = planes.At<CVPlane>(n.m_iPlane);
		v.AddNode(V(p.m_aNormal), p.m_fDist, n.m_aChildren[0], n.m_aChildren[1]);
	}
	for (int i = 0; i < leafs.Count(); ++i)
	{
		CVLeafStart l;
		// Copied with the file's leaf size as the step, since At would step by
		// sizeof(CVLeafStart).
		std::memcpy(&l, leafs.Bytes() + (size_t)i * iLeafSize, sizeof(l));
		v.AddLeaf(l.m_iCluster);
	}
	// The lump starts with the cluster count, followed by 8 bytes per cluster, of which the first
	// 4 are the offset of its row from the start of the lump. With 100 clusters the table ends at
	// byte 804.
	if (vis.Length() >= 4)
	{
		int32_t iClusters;
		std::memcpy(&iClusters, vis.Bytes(), 4);
		if (iClusters < v.m_iClusters || iClusters > 65536 || 4 + (uint64_t)iClusters * 8 > vis.Length())
			return fail("visibility data does not match its clusters");
		v.m_iClusters = iClusters;
		v.m_iRowBytes = (iClusters + 7) / 8;
		// Filled with zeros up front, so the decoder can jump over zero runs without writing them.
		v.m_aRows.assign((size_t)iClusters * v.m_iRowBytes, 0);
		for (int c = 0; c < iClusters; ++c)
		{
			int32_t iOffset;
			std::memcpy(&iOffset, vis.Bytes() + 4 + (size_t)c * 8, 4);
			if (iOffset < 0 || (size_t)iOffset > vis.Length())
				return fail("visibility row " + std::to_string(c) + " lies outside its lump");
			uint8_t* pRow = &v.m_aRows[(size_t)c * v.m_iRowBytes];
			size_t in = (size_t)iOffset;
			// For a 5-byte row the input 05 00 03 80 gives 05 00 00 00 80: the pair 00 03 skips
			// three bytes. A run longer than the row just ends the loop, as skipped bytes are not
			// written. A run of 0 moves nothing in the row but still consumes input, so the loop
			// ends at the lump's end at the latest.
			for (int out = 0; out < v.m_iRowBytes;)
			{
				if (in >= vis.Length())
					return fail("visibility row " + std::to_string(c) + " runs past its lump");
				uint8_t b = (uint8_t)vis.Bytes()[in++];
				if (b)
				{
					pRow[out++] = b;
					continue;
				}
				if (in >= vis.Length())
					return fail("visibility row " + std::to_string(c) + " runs past its lump");
				out += (uint8_t)vis.Bytes()[in++]; // already zero
			}
		}
	}
	// Comes after all nodes and leaves are added, because children may name later entries and were
	// stored unchecked.
	if (!v.Check())
		return fail("tree names nodes or leaves the file does not hold");
	return true;
}

// Displacement surfaces: each a grid of (2^power + 1)^2 points over its four-cornered face (the corner
// nearest its start position first), each point moved by its vector times its distance; every grid
// cell collides as two triangles facing the face's side.
bool AddDisplacements(const CLump* aLumps, CBrushWorld& world, std::string& sError)
{
	const CLump &infos = aLumps[ELumpDispInfo], &dverts = aLumps[ELumpDispVerts], &faces = aLumps[ELumpFaces],
	            &verts = aLumps[ELumpVertexes], &edges = aLumps[ELumpEdges], &surfedges = aLumps[ELumpSurfEdges],
	            &planes = aLumps[ELumpPlanes];
	// Shared by all displacements of the map.
	int iBudget = kMaxDispTriangles;
	for (int d = 0; d < infos.Count(); ++d)
	{
		CVDispInfo di = infos.At<CVDispInfo>(d);
		std::string sWhere = "VBSP displacement " + std::to_string(d);
		// Powers 2, 3 and 4 give grids of 5, 9 and 17 points a side, costing 32, 128 and 512
		// triangles. The range check must come before the shift below.
		if (di.m_iPower < 2 || di.m_iPower > 4 || di.m_iFace >= faces.Count())
		{
			sError = sWhere + " has a bad size or names a face the file does not hold";
			return false;
		}
		const int n = (1 << di.m_iPower) + 1;
		if (di.m_iFirstVert < 0 || di.m_iFirstVert > dverts.Count() || n * n > dverts.Count() - di.m_iFirstVert)
		{
			sError = sWhere + " names points the file does not hold";
			return false;
		}
		CVFace f = faces.At<CVFace>(di.m_iFace);
		// With fewer than 4 surfedges, Count() - 4 is negative and every first edge is refused.
		if (f.m_iEdges != 4 || f.m_iFirstEdge < 0 || f.m_iFirstEdge > surfedges.Count() - 4 ||
		    f.m_iPlane >= planes.Count())
		{
			sError = sWhere + ": its face is not four edges the file holds";
			return false;
		}
		Vector aCorners[4];
		for (int k = 0; k < 4; ++k)
		{
			// The sign gives the direction: 7 starts at the first vertex of edge 7, -7 at its
			// second. Taking the start of each of the four edges yields the corners in order
			// around the face. Negation is done in 64 bits so the lowest int does not overflow.
			int32_t e = surfedges.At<int32_t>(f.m_iFirstEdge + k);
			int64_t iEdge = e < 0 ? -(int64_t)e : e;
			if (iEdge >= edges.Count())
			{
				sError = sWhere + ": its face names an edge the file does not hold";
				return false;
			}
			CVEdge ed = edges.At<CVEdge>((int)iEdge);
			int iVert = e < 0 ? ed.m_aVerts[1] : ed.m_aVerts[0];
			if (iVert >= verts.Count())
			{
				sError = sWhere + ": its face names a vertex the file does not hold";
				return false;
			}
			float xyz[3];
			std::memcpy(xyz, verts.Bytes() + (size_t)iVert * 12, 12);
			aCorners[k] = V(xyz);
		}
		// The point records begin at the start position, which need not be the face's first
		// corner. The nearest corner is taken instead of an exact match; on a tie the earlier one
		// stays.
		Vector vStart = V(di.m_aStart);
		int iFirst = 0;
		for (int k = 1; k < 4; ++k)
			if (aCorners[k].DistToSqr(vStart) < aCorners[iFirst].DistToSqr(vStart))
				iFirst = k;
		// Turns the corner list without changing its order around the face: with iFirst = 2 it
		// becomes corners 2, 3, 0, 1.
		Vector p[4];
		for (int k = 0; k < 4; ++k)
			p[k] = aCorners[(k + iFirst) % 4];
		CVPlane pl = planes.At<CVPlane>(f.m_iPlane);
		// The plane may face away from the face; m_iSide then flips the normal.
		Vector vUp = V(pl.m_aNormal) * (f.m_iSide ? -1.0f : 1.0f);
		iBudget -= 2 * (n - 1) * (n - 1);
		if (iBudget < 0)
		{
			sError = "VBSP displacements need more than " + std::to_string(kMaxDispTriangles) + " triangles";
			return false;
		}
		std::vector<Vector> aGrid((size_t)n * n);
		for (int i = 0; i < n; ++i)
		{
			// Row i runs from a, on the edge p[0] to p[1], to b, on the edge p[3] to p[2], and j
			// steps along it. With n = 5, row 2 joins the midpoints of those edges and j = 4 lands
			// on b. The point records follow the same order, i * n + j.
			float t = (float)i / (float)(n - 1);
			Vector a = p[0] + (p[1] - p[0]) * t, b = p[3] + (p[2] - p[3]) * t;
			for (int j = 0; j < n; ++j)
			{
				CVDispVert dv = dverts.At<CVDispVert>(di.m_iFirstVert + i * n + j);
				Vector vOffset = V(dv.m_aVector) * dv.m_fDist;
				// Written as !(length < limit) so that a length that is not a number is refused as
				// well.
				if (!vOffset.IsValid() || !(vOffset.Length() < 65536.0f))
				{
					sError = sWhere + " moves a point beyond the map";
					return false;
				}
				aGrid[(size_t)i * n + j] = a + (b - a) * ((float)j / (float)(n - 1)) + vOffset;
			}
		}
		for (int i = 0; i + 1 < n; ++i)
			for (int j = 0; j + 1 < n; ++j)
			{
				// The cell's corners in order around it; both triangles share the diagonal from a
				// to c.
				const Vector &a = aGrid[(size_t)i * n + j], &b = aGrid[(size_t)(i + 1) * n + j],
				             &c = aGrid[(size_t)(i + 1) * n + j + 1], &e = aGrid[(size_t)i * n + j + 1];
				world.AddTriangle(a, b, c, vUp, CONTENTS_SOLID);
				world.AddTriangle(a, c, e, vUp, CONTENTS_SOLID);
			}
	}
	return true;
}

// Looks for the static prop entry in the game lump's directory: a count, then 16-byte entries that
// begin with an id. The entry alone is enough; the number of props is not read.
bool HasStaticProps(const CLump& game)
{
	if (game.Length() < 4)
		return false;
	int32_t n;
	std::memcpy(&n, game.Bytes(), 4);
	const int32_t kProps = ('s' << 24) | ('p' << 16) | ('r' << 8) | 'p';
	// The count comes from the file, so each entry must also fit in the lump: the first needs 20
	// bytes. A negative count runs no round.
	for (int32_t i = 0; i < n && 4 + (size_t)(i + 1) * 16 <= game.Length(); ++i)
	{
		int32_t id;
		std::memcpy(&id, game.Bytes() + 4 + (size_t)i * 16, 4);
		if (id == kProps)
			return true;
	}
	return false;
}

} // namespace

bool LoadSource(const std::string& sFile, CMap& map, std::string& sError)
{
	// 8 bytes of identifier and version, 64 entries of 16 bytes and 4 more bytes: 1036 in all.
	const size_t iHeader = 8 + kLumps * sizeof(CVLumpInfo) + 4;
	if (sFile.size() < iHeader)
	{
		sError = "VBSP file cut short in its header (" + std::to_string(sFile.size()) + " bytes)";
		return false;
	}
	int32_t iVersion;
	std::memcpy(&iVersion, sFile.data() + 4, 4);
	if (iVersion < kMinVersion || iVersion > kMaxVersion)
	{
		sError = "VBSP version " + std::to_string(iVersion) + " is not read (only 19 to 21)";
		return false;
	}
	CVLumpInfo aInfo[kLumps];
	std::memcpy(aInfo, sFile.data() + 8, sizeof(aInfo));
	struct CWanted
	{
		int m_iLump;
		const char* m_szName;
		size_t m_iRecord;
	};
	// Has to be known before the leaf lump is opened, because Open checks for whole records of
	// this size.
	size_t iLeafSize = aInfo[ELumpLeafs].m_iVersion == 0 ? kLeafWithLight : kLeaf;
	const CWanted aWanted[] = {{ELumpEntities, "entities", 1},
	                           {ELumpPlanes, "planes", sizeof(CVPlane)},
	                           {ELumpVisibility, "visibility", 1},
	                           {ELumpNodes, "nodes", sizeof(CVNode)},
	                           {ELumpLeafs, "leafs", iLeafSize},
	                           {ELumpModels, "models", sizeof(CVModel)},
	                           {ELumpLeafBrushes, "leafbrushes", sizeof(uint16_t)},
	                           {ELumpBrushes, "brushes", sizeof(CVBrush)},
	                           {ELumpBrushSides, "brushsides", sizeof(CVBrushSide)},
	                           {ELumpDispInfo, "dispinfo", sizeof(CVDispInfo)},
	                           {ELumpDispVerts, "dispverts", sizeof(CVDispVert)},
	                           {ELumpFaces, "faces", sizeof(CVFace)},
	                           {ELumpVertexes, "vertexes", 12},
	                           {ELumpEdges, "edges", sizeof(CVEdge)},
	                           {ELumpSurfEdges, "surfedges", 4},
	                           {ELumpGame, "game", 1}};
	CLump aLumps[kLumps];
	// Only the listed lumps are opened; a damaged or compressed lump outside the list does not
	// stop the load.
	for (const CWanted& w : aWanted)
	{
		const CVLumpInfo& li = aInfo[w.m_iLump];
		if (li.m_iUncompressed != 0 && li.m_iLength > 0)
		{
			sError = std::string("VBSP lump ") + w.m_szName + " is compressed, which is not read";
			return false;
		}
		if (!aLumps[w.m_iLump].Open(sFile, li.m_iOffset, li.m_iLength, w.m_iRecord, w.m_szName, sError))
		{
			sError = "VBSP " + sError;
			return false;
		}
	}
	const CLump &planes = aLumps[ELumpPlanes], &models = aLumps[ELumpModels], &brushes = aLumps[ELumpBrushes],
	            &sides = aLumps[ELumpBrushSides];
	if (models.Count() < 1)
	{
		sError = "VBSP file has no world model";
		return false;
	}
	// The brush lump mixes the world's brushes with those of brush models, and only the tree tells
	// them apart. Without nodes and leaves every brush counts as the world's.
	std::vector<bool> aWorld(brushes.Count(), true);
	if (aLumps[ELumpNodes].Count() > 0 || aLumps[ELumpLeafs].Count() > 0)
	{
		aWorld.assign(brushes.Count(), false);
		if (!WorldBrushes(aLumps[ELumpNodes], aLumps[ELumpLeafs], iLeafSize, aLumps[ELumpLeafBrushes],
		                  models.At<CVModel>(0).m_iHeadNode, brushes.Count(), aWorld, sError))
			return false;
	}
	int iLost = 0;
	for (int b = 0; b < brushes.Count(); ++b)
	{
		std::vector<CPlane> aPlanes;
		int iContents = 0;
		// Read before the filter below, so a brush with bad indices refuses the file even if it is
		// not part of the world.
		if (!ReadBrush(brushes, sides, planes, b, aPlanes, iContents, sError))
			return false;
		iContents &= kKeptContents;
		if (!aWorld[b] || !iContents)
			continue;
		if (!map.m_cWorld.AddBrush(aPlanes, iContents))
			++iLost;
	}
	if (!AddDisplacements(aLumps, map.m_cWorld, sError))
		return false;
	// Brushes and displacements must all be in by now, and AddEntities needs the built world to
	// drop items.
	map.m_cWorld.Build();
	if (iLost)
		map.m_sNotes += std::to_string(iLost) + " brushes bound no volume and were left out.\n";
	if (HasStaticProps(aLumps[ELumpGame]))
		map.m_sNotes += "Static props are not simulated.\n";
	std::vector<CModelBounds> aModels;
	// The brush models' trees share no node in a sound file: twice the nodes bound the walk of a hostile one.
	int64_t iWalkBudget = 2 * (int64_t)aLumps[ELumpNodes].Count() + 1024;
	for (int i = 0; i < models.Count(); ++i)
	{
		CVModel m = models.At<CVModel>(i);
		// The world gets an entry too, without brushes, so that an entity's "*N" matches index N.
		aModels.push_back({V(m.m_aMins), V(m.m_aMaxs), {}});
		// A brush model's brushes: those in the leaves below its own head node.
		if (i == 0 || aLumps[ELumpNodes].Count() == 0)
			continue;
		std::set<int> aOwn;
		if (!ModelBrushes(aLumps[ELumpNodes], aLumps[ELumpLeafs], iLeafSize, aLumps[ELumpLeafBrushes], m.m_iHeadNode,
		                  brushes.Count(), aOwn, iWalkBudget))
			continue; // a tree too tangled to walk: the model keeps its box
		// Each brush already passed ReadBrush in the loop above. Its contents are dropped here;
		// the model keeps only the planes.
		for (int b : aOwn)
		{
			std::vector<CPlane> aPlanes;
			int iContents = 0;
			if (!ReadBrush(brushes, sides, planes, b, aPlanes, iContents, sError))
				return false;
			aModels.back().m_aBrushes.push_back(std::move(aPlanes));
		}
	}
	if (!AddEntities(aLumps[ELumpEntities], aModels, EBspKindSource, map, sError))
		return false;
	return LoadVisibility(aLumps[ELumpNodes], aLumps[ELumpLeafs], iLeafSize, planes, aLumps[ELumpVisibility], map,
	                      sError);
}

} // namespace bsp
} // namespace sim
