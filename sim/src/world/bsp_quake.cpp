// Quake 3 "IBSP" version 46: world brushes, curved patches as collision triangles, brush models and entities.
#include <algorithm>
#include <cmath>

#include "world/bsp_file.h"

namespace sim
{
namespace bsp
{

namespace
{

// Turns the bytes of a Quake 3 map into collision geometry, entities and a visibility tree in a
// CMap. LoadQuake cuts the file into checked lumps, feeds the world model's brushes through
// ReadBrush and its solid patches through AddPatch into map.m_cWorld, then builds that world.
// Brush models and entities follow the build, because items are dropped onto the built floor; the
// visibility tree comes last. CLump::At does no range check, so indices from the file are compared
// with a lump's Count before use. A failing step sets sError and ends the load.
const int kVersion = 46;
const int kLumps = 17;
// Positions in the header's lump directory. LoadQuake's aNames and aRecord are indexed by the same
// numbers, so their order must match.
enum
{
	ELumpEntities = 0,
	ELumpShaders = 1,
	ELumpPlanes = 2,
	ELumpNodes = 3,
	ELumpLeafs = 4,
	ELumpModels = 7,
	ELumpBrushes = 8,
	ELumpBrushSides = 9,
	ELumpVerts = 10,
	ELumpSurfaces = 13,
	ELumpVisibility = 16
};

// This and the record structs below are copied byte for byte out of the file, so field order and
// size are the file's layout. Fields that are not used must stay, or the later ones shift.
struct CQShader
{
	char m_szName[64];
	int32_t m_iSurfaceFlags;
	int32_t m_iContents;
};
struct CQPlane
{
	float m_aNormal[3];
	float m_fDist;
};
struct CQNode
{
	int32_t m_iPlane;
	int32_t m_aChildren[2];
	int32_t m_aMins[3], m_aMaxs[3];
};
struct CQLeaf
{
	int32_t m_iCluster, m_iArea;
	int32_t m_aMins[3], m_aMaxs[3];
	int32_t m_iFirstSurface, m_iSurfaces, m_iFirstBrush, m_iBrushes;
};
// Model 0 is the world, the others are brush models. Brushes are a plain range here, so no tree
// walk is needed to find a model's brushes.
struct CQModel
{
	float m_aMins[3];
	float m_aMaxs[3];
	int32_t m_iFirstSurface, m_iSurfaces, m_iFirstBrush, m_iBrushes;
};
struct CQBrush
{
	int32_t m_iFirstSide, m_iSides, m_iShader;
};
// The side's shader only matters for the ladder flag; contents come from the brush's own shader.
struct CQBrushSide
{
	int32_t m_iPlane, m_iShader;
};
struct CQVert
{
	float m_aPos[3];
	float m_aTex[2];
	float m_aLight[2];
	float m_aNormal[3];
	uint8_t m_aColour[4];
};
struct CQSurface
{
	int32_t m_iShader, m_iFog, m_iType, m_iFirstVert, m_iVerts, m_iFirstIndex, m_iIndexes;
	int32_t m_aLightmap[5];
	float m_aLightmapOrigin[3];
	float m_aLightmapVecs[9];
	int32_t m_iPatchWidth, m_iPatchHeight;
};
static_assert(sizeof(CQNode) == 36 && sizeof(CQLeaf) == 48, "record sizes of the file");
static_assert(sizeof(CQShader) == 72 && sizeof(CQPlane) == 16 && sizeof(CQModel) == 40 && sizeof(CQBrush) == 12 &&
                  sizeof(CQBrushSide) == 8 && sizeof(CQVert) == 44 && sizeof(CQSurface) == 104,
              "record sizes of the file");

// The file's content flags.
const int FQuakeSolid = 1, FQuakeLava = 8, FQuakeSlime = 16, FQuakeWater = 32, FQuakePlayerClip = 0x10000,
          FQuakeMonsterClip = 0x20000;
// Tested against a shader's m_iSurfaceFlags, not its m_iContents.
const int FQuakeSurfLadder = 0x8;
const int kPatchSurface = 2;
// Largest distance a patch's triangles stray from its curve.
const float kPatchTolerance = 2.0f;
// How far each plane of a ladder brush is pushed out to form the climbable skin.
const float kLadderReach = 2.0f;
// Far more than any real map needs (the OpenArena maps stay under 10,000); a bound on the memory a
// hostile file can ask for.
const int kMaxFacets = 262144;

// The engine's content bits for the file's; slime and lava are water that hurts.
int EngineContents(int iQuake)
{
	// Flags add up: 0x10001 gives solid plus player clip, and 16 (slime) gives water plus slime.
	// Flags not listed are dropped, so a result of 0 means nothing to collide with.
	int c = 0;
	if (iQuake & FQuakeSolid)
		c |= CONTENTS_SOLID;
	if (iQuake & FQuakeWater)
		c |= CONTENTS_WATER;
	if (iQuake & (FQuakeSlime | FQuakeLava))
		c |= CONTENTS_WATER | CONTENTS_SLIME;
	if (iQuake & FQuakePlayerClip)
		c |= CONTENTS_PLAYERCLIP;
	if (iQuake & FQuakeMonsterClip)
		c |= CONTENTS_MONSTERCLIP;
	return c;
}

Vector V(const float* a) { return Vector(a[0], a[1], a[2]); }

// The planes, engine contents and ladder surface of brush b; false with a message when it names sides, planes
// or a shader the file does not hold.
bool ReadBrush(const CLump& brushes, const CLump& sides, const CLump& planes, const CLump& shaders, int b,
               std::vector<CPlane>& aPlanes, int& iContents, bool& bLadder, std::string& sError)
{
	CQBrush br = brushes.At<CQBrush>(b);
	// The count is compared with what remains after the first side, because first + count could
	// overflow on large values. A first side equal to Count() passes only with no sides.
	if (br.m_iShader < 0 || br.m_iShader >= shaders.Count() || br.m_iFirstSide < 0 || br.m_iSides < 0 ||
	    br.m_iFirstSide > sides.Count() || br.m_iSides > sides.Count() - br.m_iFirstSide)
	{
		sError = "IBSP brush " + std::to_string(b) + " names sides or a shader the file does not hold";
		return false;
	}
	iContents = EngineContents(shaders.At<CQShader>(br.m_iShader).m_iContents);
	bLadder = false;
	aPlanes.clear();
	for (int s = br.m_iFirstSide; s < br.m_iFirstSide + br.m_iSides; ++s)
	{
		CQBrushSide side = sides.At<CQBrushSide>(s);
		if (side.m_iPlane < 0 || side.m_iPlane >= planes.Count())
		{
			sError = "IBSP brush side " + std::to_string(s) + " names a plane the file does not hold";
			return false;
		}
		// One flagged side makes the whole brush a ladder. A side shader out of range is passed
		// over rather than refused, as nothing else depends on it.
		if (side.m_iShader >= 0 && side.m_iShader < shaders.Count() &&
		    (shaders.At<CQShader>(side.m_iShader).m_iSurfaceFlags & FQuakeSurfLadder))
			bLadder = true;
		CQPlane p = planes.At<CQPlane>(side.m_iPlane);
		aPlanes.push_back({V(p.m_aNormal), p.m_fDist});
	}
	return true;
}

// A point of the biquadratic patch piece with control points c[row][column].
Vector Bezier(const Vector c[3][3], float u, float v)
{
	// The three weights sum to 1: u = 0.5 gives 0.25, 0.5, 0.25. At u = 0 they are 1, 0, 0, so a
	// border depends on its own three control points alone and neighbouring pieces share the same
	// border curve.
	float bu[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
	float bv[3] = {(1 - v) * (1 - v), 2 * v * (1 - v), v * v};
	Vector p;
	for (int r = 0; r < 3; ++r)
		for (int k = 0; k < 3; ++k)
			p += c[r][k] * (bv[r] * bu[k]);
	return p;
}

// Number of straight pieces for the curve with control points a, b, c. The curve strays from its
// chord by at most |a - 2b + c| / 4, and n equal steps divide that by n squared. With a = (0,0,0),
// b = (64,0,64), c = (128,0,0) the deviation is 32, and sqrt(32 / 2) gives 4 pieces. A straight,
// evenly spaced row gives 0, raised to 1; the cap of 8 holds the tolerance up to a deviation of
// 128.
int Segments(const Vector& a, const Vector& b, const Vector& c)
{
	float fDev = (a - b * 2.0f + c).Length() * 0.25f;
	int n = (int)std::ceil(std::sqrt(fDev / kPatchTolerance));
	return std::min(8, std::max(1, n));
}

// Adds the triangles of one patch, counting those that could not be added; false when the patch
// would take more triangles than iBudget has left.
bool AddPatch(const CLump& verts, const CQSurface& s, int iContents, CBrushWorld& world, int& iLost, int& iBudget)
{
	const int w = s.m_iPatchWidth, h = s.m_iPatchHeight;
	// Pieces are 3x3 control points and share their border row or column, hence the step of 2: a
	// width of 5 gives pieces at x = 0 and x = 2.
	for (int y = 0; y + 2 < h; y += 2)
		for (int x = 0; x + 2 < w; x += 2)
		{
			Vector c[3][3], n[3][3];
			for (int r = 0; r < 3; ++r)
				for (int k = 0; k < 3; ++k)
				{
					CQVert v = verts.At<CQVert>(s.m_iFirstVert + (y + r) * w + x + k);
					c[r][k] = V(v.m_aPos);
					n[r][k] = V(v.m_aNormal);
				}
			// The most curved of the three rows sets nu and the most curved of the three columns
			// sets nv, so the whole piece gets one regular grid.
			int nu = 1, nv = 1;
			for (int i = 0; i < 3; ++i)
			{
				nu = std::max(nu, Segments(c[i][0], c[i][1], c[i][2]));
				nv = std::max(nv, Segments(c[0][i], c[1][i], c[2][i]));
			}
			std::vector<Vector> aPos, aUp;
			for (int j = 0; j <= nv; ++j)
				for (int i = 0; i <= nu; ++i)
				{
					aPos.push_back(Bezier(c, (float)i / nu, (float)j / nv));
					aUp.push_back(Bezier(n, (float)i / nu, (float)j / nv));
				}
			// Charged for the full grid before a triangle is added, collapsed cells included; at 8
			// by 8 a piece costs 128.
			iBudget -= 2 * nu * nv;
			if (iBudget < 0)
				return false;
			// Points were pushed row by row with nu + 1 in each, so (i, j) sits at j * (nu + 1) +
			// i.
			auto at = [&](int i, int j) { return (size_t)j * (nu + 1) + i; };
			for (int j = 0; j < nv; ++j)
				for (int i = 0; i < nu; ++i)
				{
					size_t a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), d = at(i, j + 1);
					// The sum of the corners' interpolated normals tells AddTriangle which side
					// the triangle faces. It is not normalised; only its direction is meant.
					Vector up1 = aUp[a] + aUp[b] + aUp[cc], up2 = aUp[a] + aUp[cc] + aUp[d];
					// A collapsed edge gives no triangle there; that is the patch's shape, not a loss.
					if ((aPos[a] - aPos[b]).Cross(aPos[cc] - aPos[a]).LengthSqr() > 1e-4f &&
					    !world.AddTriangle(aPos[a], aPos[b], aPos[cc], up1, iContents))
						++iLost;
					if ((aPos[a] - aPos[cc]).Cross(aPos[d] - aPos[a]).LengthSqr() > 1e-4f &&
					    !world.AddTriangle(aPos[a], aPos[cc], aPos[d], up2, iContents))
						++iLost;
				}
		}
	return true;
}

// The tree of nodes and leaves and the clusters' sight, when the file has them.
bool LoadVisibility(const CLump& nodes, const CLump& leafs, const CLump& planes, const CLump& vis, CMap& map,
                    std::string& sError)
{
	// A file without nodes or leaves loads without a tree. On an error the structure is reset, so
	// no half-filled tree stays in the map.
	CVisibility& v = map.m_cVis;
	if (nodes.Count() == 0 || leafs.Count() == 0)
		return true;
	for (int i = 0; i < nodes.Count(); ++i)
	{
		CQNode n = nodes.At<CQNode>(i);
		if (n.m_iPlane < 0 || n.m_iPlane >= planes.Count())
		{
			sError = "IBSP node " + std::to_string(i) + " names a plane the file does not hold";
			v = CVisibility();
			return false;
		}
		CQPlane p = planes.At<CQPlane>(n.m_iPlane);
		v.AddNode(V(p.m_aNormal), p.m_fDist, n.m_aChildren[0], n.m_aChildren[1]);
	}
	for (int i = 0; i < leafs.Count(); ++i)
		v.AddLeaf(leafs.At<CQLeaf>(i).m_iCluster);
	// The lump starts with the cluster count and the bytes per row, then holds one uncompressed
	// row per cluster. A shorter lump leaves the tree without rows.
	if (vis.Length() >= 8)
	{
		int32_t iClusters, iRowBytes;
		std::memcpy(&iClusters, vis.Bytes(), 4);
		std::memcpy(&iRowBytes, vis.Bytes() + 4, 4);
		// The limits come before the product, so it stays within 2^40. For 100 clusters a row
		// needs at least (100 + 7) / 8 = 13 bytes, and the lump at least 8 + 1300.
		if (iClusters < v.m_iClusters || iClusters > 1 << 20 || iRowBytes < (iClusters + 7) / 8 ||
		    iRowBytes > (1 << 20) || (uint64_t)iClusters * (uint64_t)iRowBytes > vis.Length() - 8)
		{
			sError = "IBSP visibility data does not match its clusters";
			v = CVisibility();
			return false;
		}
		v.m_iClusters = iClusters;
		v.m_iRowBytes = iRowBytes;
		v.m_aRows.assign(vis.Bytes() + 8, vis.Bytes() + 8 + (size_t)iClusters * (size_t)iRowBytes);
	}
	// The children were stored unchecked, since a node may name one that comes later; they can
	// only be tested once all nodes and leaves are in.
	if (!v.Check())
	{
		sError = "IBSP tree names nodes or leaves the file does not hold";
		v = CVisibility();
		return false;
	}
	return true;
}

} // namespace

bool LoadQuake(const std::string& sFile, CMap& map, std::string& sError)
{
	// 4 bytes of identifier, 4 of version and 17 directory entries of 8 bytes: 144 in all. The
	// identifier itself is not looked at here.
	const size_t iHeader = 8 + kLumps * 8;
	if (sFile.size() < iHeader)
	{
		sError = "IBSP file cut short in its header (" + std::to_string(sFile.size()) + " bytes)";
		return false;
	}
	int32_t iVersion;
	std::memcpy(&iVersion, sFile.data() + 4, 4);
	if (iVersion != kVersion)
	{
		sError = "IBSP version " + std::to_string(iVersion) + " is not read (only 46)";
		return false;
	}
	const char* aNames[kLumps] = {"entities", "shaders", "planes",  "nodes",   "leafs",     "leaffaces",
	                              "leafbrushes", "models", "brushes", "brushsides", "vertexes", "indexes",
	                              "fogs",     "surfaces", "lightmaps", "lightgrid", "visibility"};
	// A size of 1 marks a lump read as raw bytes or not at all; any length then counts as whole
	// records.
	const size_t aRecord[kLumps] = {1, sizeof(CQShader), sizeof(CQPlane), sizeof(CQNode), sizeof(CQLeaf), 1, 1,
	                                sizeof(CQModel),
	                                sizeof(CQBrush), sizeof(CQBrushSide), sizeof(CQVert), 1, 1, sizeof(CQSurface),
	                                1, 1, 1};
	CLump aLumps[kLumps];
	// Entry i holds offset and length at 8 + i * 8. Unused lumps are opened too, so one lying
	// outside the file refuses the whole map.
	for (int i = 0; i < kLumps; ++i)
	{
		int32_t ofs, len;
		std::memcpy(&ofs, sFile.data() + 8 + i * 8, 4);
		std::memcpy(&len, sFile.data() + 12 + i * 8, 4);
		if (!aLumps[i].Open(sFile, ofs, len, aRecord[i], aNames[i], sError))
			return false;
	}
	const CLump &shaders = aLumps[ELumpShaders], &planes = aLumps[ELumpPlanes], &models = aLumps[ELumpModels],
	            &brushes = aLumps[ELumpBrushes], &sides = aLumps[ELumpBrushSides], &verts = aLumps[ELumpVerts],
	            &surfaces = aLumps[ELumpSurfaces];
	if (models.Count() < 1)
	{
		sError = "IBSP file has no world model";
		return false;
	}
	CQModel world = models.At<CQModel>(0);
	if (world.m_iFirstBrush < 0 || world.m_iBrushes < 0 || world.m_iFirstBrush > brushes.Count() ||
	    world.m_iBrushes > brushes.Count() - world.m_iFirstBrush || world.m_iFirstSurface < 0 ||
	    world.m_iSurfaces < 0 || world.m_iFirstSurface > surfaces.Count() ||
	    world.m_iSurfaces > surfaces.Count() - world.m_iFirstSurface)
	{
		sError = "IBSP world model names brushes or surfaces the file does not hold";
		return false;
	}
	int iLost = 0;
	for (int b = world.m_iFirstBrush; b < world.m_iFirstBrush + world.m_iBrushes; ++b)
	{
		std::vector<CPlane> aPlanes;
		int iContents = 0;
		bool bLadder = false;
		if (!ReadBrush(brushes, sides, planes, shaders, b, aPlanes, iContents, bLadder, sError))
			return false;
		// A brush without contents the engine knows is skipped silently; only a failed AddBrush
		// counts as lost.
		if (iContents && !map.m_cWorld.AddBrush(aPlanes, iContents))
			++iLost;
		// A ladder is climbed from beside it: a thin non-solid skin around the brush.
		if (bLadder && (iContents & CONTENTS_SOLID))
		{
			// The planes may be changed here because the solid brush has already been added with
			// the original ones. A side at x = 64 facing +x moves to 66.
			for (CPlane& p : aPlanes)
				p.m_fDist += kLadderReach;
			map.m_cWorld.AddBrush(aPlanes, CONTENTS_LADDER);
		}
	}
	// One budget is shared by all patches of the map, not renewed for each.
	int iLostFacets = 0, iFacetBudget = kMaxFacets;
	for (int i = world.m_iFirstSurface; i < world.m_iFirstSurface + world.m_iSurfaces; ++i)
	{
		CQSurface s = surfaces.At<CQSurface>(i);
		if (s.m_iType != kPatchSurface)
			continue;
		if (s.m_iShader < 0 || s.m_iShader >= shaders.Count())
		{
			sError = "IBSP surface " + std::to_string(i) + " names a shader the file does not hold";
			return false;
		}
		// Patches are surfaces without an inside, so the water bit is removed; those neither solid
		// nor player clip are then skipped.
		int iContents = EngineContents(shaders.At<CQShader>(s.m_iShader).m_iContents) & ~CONTENTS_WATER;
		if (!(iContents & (CONTENTS_SOLID | CONTENTS_PLAYERCLIP)))
			continue;
		const int w = s.m_iPatchWidth, h = s.m_iPatchHeight;
		// Sizes must be odd for the 3x3 pieces to fit. The limit of 257 also keeps w * h small
		// enough for an int.
		if (w < 3 || h < 3 || w > 257 || h > 257 || !(w & 1) || !(h & 1) || s.m_iVerts != w * h ||
		    s.m_iFirstVert < 0 || s.m_iFirstVert > verts.Count() || s.m_iVerts > verts.Count() - s.m_iFirstVert)
		{
			sError = "IBSP patch " + std::to_string(i) + " has a bad size or names vertices the file does not hold";
			return false;
		}
		if (!AddPatch(verts, s, iContents, map.m_cWorld, iLostFacets, iFacetBudget))
		{
			sError = "IBSP curved surfaces need more than " + std::to_string(kMaxFacets) + " triangles";
			return false;
		}
	}
	// Must follow the last brush and triangle and precede AddEntities, which needs the built world
	// to drop items.
	map.m_cWorld.Build();
	if (iLost)
		map.m_sNotes += std::to_string(iLost) + " brushes bound no volume and were left out.\n";
	if (iLostFacets)
		map.m_sNotes += std::to_string(iLostFacets) + " patch triangles were too thin to collide with.\n";
	std::vector<CModelBounds> aModels;
	for (int i = 0; i < models.Count(); ++i)
	{
		CQModel m = models.At<CQModel>(i);
		// Also pushed for the world, without brushes, so that entity model "*3" finds its entry at
		// index 3.
		aModels.push_back({V(m.m_aMins), V(m.m_aMaxs), {}});
		if (i == 0)
			continue;
		if (m.m_iFirstBrush < 0 || m.m_iBrushes < 0 || m.m_iFirstBrush > brushes.Count() ||
		    m.m_iBrushes > brushes.Count() - m.m_iFirstBrush)
		{
			sError = "IBSP model " + std::to_string(i) + " names brushes the file does not hold";
			return false;
		}
		// Only the planes are kept for a brush model; its contents and ladder flag are read and
		// dropped.
		for (int b = m.m_iFirstBrush; b < m.m_iFirstBrush + m.m_iBrushes; ++b)
		{
			std::vector<CPlane> aPlanes;
			int iContents = 0;
			bool bLadder = false;
			if (!ReadBrush(brushes, sides, planes, shaders, b, aPlanes, iContents, bLadder, sError))
				return false;
			aModels.back().m_aBrushes.push_back(std::move(aPlanes));
		}
	}
	if (!AddEntities(aLumps[ELumpEntities], aModels, EBspKindQuake, map, sError))
		return false;
	return LoadVisibility(aLumps[ELumpNodes], aLumps[ELumpLeafs], planes, aLumps[ELumpVisibility], map, sError);
}

} // namespace bsp
} // namespace sim
