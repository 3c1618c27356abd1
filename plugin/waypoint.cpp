/*
 * Keeps the waypoint graph of the current map together with a spatial grid for searches by
 * position, the table of area names and the binary file that stores them. The grid files each
 * waypoint id under the cell of its origin, so whatever adds, moves or removes a waypoint has to
 * update graph and grid together. Removing one also shifts the higher ids down. Loading starts
 * from an empty graph, checks each record as it arrives and clears everything again on failure.
 * Saving writes a temporary file and renames it over the old one only once it is complete.
 */
#include "waypoint.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kest/file.h"

#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint_history.h"

const char* const CWaypoints::szFolder = "waypoints";
const char* const CWaypoints::szExtension = "way";

CWaypoints::TWaypointRemovedHook CWaypoints::pWaypointRemovedHook = nullptr;
TWaypointGraph CWaypoints::m_cGraph;
kest::vector<kest::string> CWaypoints::m_cAreas;
// A null entry is a block that holds no waypoints; Bucket allocates it on first use and
// m_cUsedBlocks lists the index.
CWaypoints::CGridBlock* CWaypoints::m_apBlocks[iGridBlocks * iGridBlocks * iGridBlocks];
kest::vector<int> CWaypoints::m_cUsedBlocks;
const kest::vector<int> CWaypoints::m_cNoIds;

namespace
{
const char* const szDefaultArea = "default";

// Area table holding "default" alone, built before any use of the graph.
struct CAreaTableInit
{
    // Objects of one source file are initialised in the order of their definitions, so m_cAreas
    // above is ready when this runs. This object has to stay below it.
    CAreaTableInit() { CWaypoints::GetAreas().push_back(kest::string(szDefaultArea)); }
} cAreaTableInit;

// Sign-extends the iBits low bits of iValue.
inline int SignExtend(unsigned int iValue, int iBits)
{
    // With 9 bits the mask is 0x1FF: 422 has bit 8 set and becomes 422 - 512 = -90, while 90 stays
    // 90. The result spans -256..255 for 9 bits and -64..63 for 7.
    unsigned int iMask = (1u << iBits) - 1;
    iValue &= iMask;
    return (iValue & (1u << (iBits - 1))) ? (int)iValue - (int)(iMask + 1) : (int)iValue;
}

// Replaces the bits of iArgument under iMask (starting at iShift) by iValue.
inline void SetBits(int& iArgument, int iShift, unsigned int iMask, int iValue)
{
    // Worked out unsigned so that fields reaching bit 31 do not meet the sign. Masking iValue
    // keeps a negative or too large value from spilling into the neighbouring fields.
    unsigned int u = (unsigned int)iArgument;
    u = (u & ~(iMask << iShift)) | (((unsigned int)iValue & iMask) << iShift);
    iArgument = (int)u;
}

// The unsigned shift fills with zeros, so a field in the top byte reads as 0..255 and not as a
// negative number.
inline int GetBits(int iArgument, int iShift, unsigned int iMask) { return (int)(((unsigned int)iArgument >> iShift) & iMask); }
} // namespace

//------------------------------------------------------------------------------------------------------
// Argument fields.
//------------------------------------------------------------------------------------------------------
void GetFirstAngle(int iArgument, QAngle& aAngle)
{
    // The first angle takes the low half of the argument: yaw in bits 0..8, pitch in bits 9..15,
    // both signed whole numbers.
    unsigned int u = (unsigned int)iArgument;
    aAngle = QAngle((float)SignExtend(u >> 9, 7), (float)SignExtend(u, 9), 0.0f);
}

void SetFirstAngle(int& iArgument, int iPitch, int iYaw)
{
    // Values are cut to their field, so a yaw has to lie in -256..255 and a pitch in -64..63 to
    // read back unchanged.
    SetBits(iArgument, 0, 0x1FF, iYaw);
    SetBits(iArgument, 9, 0x7F, iPitch);
}

void GetSecondAngle(int iArgument, QAngle& aAngle)
{
    // Same layout as the first angle, moved up 16 bits, so a waypoint can carry two directions at
    // once.
    unsigned int u = (unsigned int)iArgument;
    aAngle = QAngle((float)SignExtend(u >> 25, 7), (float)SignExtend(u >> 16, 9), 0.0f);
}

void SetSecondAngle(int& iArgument, int iPitch, int iYaw)
{
    SetBits(iArgument, 16, 0x1FF, iYaw);
    SetBits(iArgument, 25, 0x7F, iPitch);
}

void GetWeapon(int iArgument, int& iIndex, int& iSubIndex)
{
    // Index and sub-index have four bits each, 0..15, in bits 8..15. These are also the upper bits
    // of the first angle, so one argument cannot hold both.
    iIndex = GetBits(iArgument, 8, 0xF);
    iSubIndex = GetBits(iArgument, 12, 0xF);
}

void SetWeapon(int& iArgument, int iIndex, int iSubIndex)
{
    SetBits(iArgument, 8, 0xF, iIndex);
    SetBits(iArgument, 12, 0xF, iSubIndex);
}

int GetAmmo(int iArgument, bool& bSecondary)
{
    // Bit 7 tells secondary from primary ammunition, which leaves seven bits for the amount.
    bSecondary = GetBits(iArgument, 7, 1) != 0;
    return GetBits(iArgument, 0, 0x7F);
}

void SetAmmo(int& iArgument, int iAmount, bool bSecondary)
{
    // The amount has to lie in 0..127; a larger one loses its upper bits, as 200 would read back
    // as 72.
    SetBits(iArgument, 0, 0x7F, iAmount);
    SetBits(iArgument, 7, 1, bSecondary ? 1 : 0);
}

// Armor uses bits 16..23 and health bits 24..31, so the two can be combined. The button index
// shares the bits of armor, and all three overlap the second angle: the flags of a waypoint decide
// how its argument may be read.
int GetArmor(int iArgument) { return GetBits(iArgument, 16, 0xFF); }
void SetArmor(int& iArgument, int iArmor) { SetBits(iArgument, 16, 0xFF, iArmor); }
int GetHealth(int iArgument) { return GetBits(iArgument, 24, 0xFF); }
void SetHealth(int& iArgument, int iHealth) { SetBits(iArgument, 24, 0xFF, iHealth); }
int GetButton(int iArgument) { return GetBits(iArgument, 16, 0xFF); }
void SetButton(int& iArgument, int iButton) { SetBits(iArgument, 16, 0xFF, iButton); }

//------------------------------------------------------------------------------------------------------
// Grid.
//------------------------------------------------------------------------------------------------------
int CWaypoints::CellCoord(float x)
{
    // Every comparison with NaN is false, so it would pass both clamps below and reach the
    // undefined conversion to int.
    if (std::isnan(x))
        return iGridCells / 2;
    // Shifts the axis so that the grid begins at 0. Positions outside the grid end up in the first
    // or last cell, which is why AxisGap claims no distance for those two.
    float f = x + (float)iGridHalfSpan;
    // Clamp before converting: a float beyond the int range has no defined conversion.
    if (f <= 0.0f)
        return 0;
    if (f >= (float)(iGridCells * iGridCellSize))
        return iGridCells - 1;
    int i = (int)f / iGridCellSize;
    return i < iGridCells ? i : iGridCells - 1;
}

kest::vector<int>& CWaypoints::Bucket(int x, int y, int z)
{
    // A reference to the table's slot, so the new block is stored in the table itself and the next
    // call finds it.
    CGridBlock*& pBlock = m_apBlocks[BlockIndex(x, y, z)];
    if (pBlock == nullptr)
    {
        pBlock = new CGridBlock();
        // The index has to be listed along with the allocation: ClearLocations and RemoveLocation
        // reach blocks only through this list, and an unlisted one would neither be freed nor
        // renumbered.
        m_cUsedBlocks.push_back(BlockIndex(x, y, z));
    }
    return pBlock->aCells[CellIndex(x, y, z)];
}

void CWaypoints::AddLocation(int id, const Vector& vOrigin)
{
    kest::vector<int>& cell = BucketOf(vOrigin);
    // A cell holds a few ids: it grows in small steps.
    if (cell.size() == cell.capacity())
        cell.reserve_exact(cell.capacity() < 4 ? 4 : 2 * cell.capacity());
    cell.push_back(id);
}

void CWaypoints::RemoveLocation(int id)
{
    TVX_ASSERT_EXIT(CWaypoint::IsValid(id), return);
    // Erasing a vertex moves all higher ids down by one, so the filed ids follow, in every block
    // in use. For id 5, the filed ids 4, 5 and 7 become 4, 5 and 6; the 5 itself is unchanged and
    // can still be found below.
    for (int b = 0; b < m_cUsedBlocks.size(); ++b)
        for (kest::vector<int>& cell : m_apBlocks[m_cUsedBlocks[b]]->aCells)
            for (int i = 0; i < cell.size(); ++i)
                if (cell[i] > id)
                    --cell[i];
    // The cell is found through the origin in the graph, so the waypoint must not have been erased
    // there yet.
    kest::vector<int>& cell = BucketOf(Get(id).vOrigin);
    int i = cell.find(id);
    TVX_ASSERT(i >= 0);
    if (i >= 0)
        cell.erase(i);
}

void CWaypoints::ClearLocations()
{
    for (int b = 0; b < m_cUsedBlocks.size(); ++b)
    {
        delete m_apBlocks[m_cUsedBlocks[b]];
        // Bucket takes a null entry as the sign to allocate, so a stale pointer here would be used
        // after its deletion.
        m_apBlocks[m_cUsedBlocks[b]] = nullptr;
    }
    m_cUsedBlocks = kest::vector<int>();
}

long CWaypoints::GridMemory()
{
    // Counts capacities and not sizes, since unused room in the vectors is allocated too. The
    // vector objects of the cells are already part of sizeof(CGridBlock); only their storage is
    // added below.
    long iBytes = (long)sizeof(m_apBlocks) + (long)m_cUsedBlocks.capacity() * (long)sizeof(int);
    for (int b = 0; b < m_cUsedBlocks.size(); ++b)
    {
        iBytes += (long)sizeof(CGridBlock);
        for (const kest::vector<int>& cell : m_apBlocks[m_cUsedBlocks[b]]->aCells)
            iBytes += (long)cell.capacity() * (long)sizeof(int);
    }
    return iBytes;
}

//------------------------------------------------------------------------------------------------------
// Graph.
//------------------------------------------------------------------------------------------------------
Vector CWaypoints::Feet(int id)
{
    // Origins lie at the height of the player's eyes, so the point on the ground is iPlayerEye
    // lower.
    const Vector& v = Get(id).vOrigin;
    return Vector(v.x, v.y, v.z - (float)CMod::iPlayerEye);
}

int CWaypoints::Add(const Vector& vOrigin, TWaypointFlags iFlags, int iArgument, TAreaId iAreaId)
{
    int id = m_cGraph.add(CWaypoint(vOrigin, iFlags, iArgument, iAreaId));
    // Filed under the id the graph has just given out, which keeps the two in step.
    AddLocation(id, vOrigin);
    return id;
}

void CWaypoints::Remove(int id)
{
    TVX_ASSERT_EXIT(IsValid(id), return);
    // The hook runs first, while the id still names this waypoint and no other id has shifted.
    if (pWaypointRemovedHook)
        pWaypointRemovedHook(id);
    // Grid before graph: RemoveLocation still reads the origin of the waypoint from the graph.
    RemoveLocation(id);
    m_cGraph.erase(id);
}

void CWaypoints::Move(int id, const Vector& vOrigin)
{
    TVX_ASSERT_EXIT(IsValid(id), return);
    CWaypoint& w = Get(id);
    // The old cell can only be found from the old origin, so the id is taken out before vOrigin is
    // overwritten. In the other order it would stay behind in its former cell.
    kest::vector<int>& cell = BucketOf(w.vOrigin);
    int i = cell.find(id);
    TVX_ASSERT(i >= 0);
    if (i >= 0)
        cell.erase(i);
    w.vOrigin = vOrigin;
    AddLocation(id, vOrigin);
}

void CWaypoints::Clear()
{
    ClearLocations(); // frees only the blocks in use
    m_cGraph.clear();
    ResetAreas();
    // No recorded edit fits the graph that comes next (loaded, generated or begun anew).
    CWaypointHistory::Reset();
}

void CWaypoints::RebuildGrid()
{
    // Files every waypoint afresh from its origin, whatever the grid held before. Ids enter the
    // cells in ascending order.
    ClearLocations();
    for (int id = 0; id < m_cGraph.size(); ++id)
        AddLocation(id, m_cGraph[id].vertex.vOrigin);
}

bool CWaypoints::CreatePath(int iFrom, int iTo, float fLength, TPathFlags iFlags)
{
    // A path from a waypoint to itself is refused quietly here, while an id that fails the graph's
    // own IsValid below goes through the assertion.
    if (!CWaypoint::IsValid(iFrom) || !CWaypoint::IsValid(iTo) || iFrom == iTo)
        return false;
    TVX_ASSERT_EXIT(IsValid(iFrom) && IsValid(iTo), return false);
    TWaypointNode& node = m_cGraph[iFrom];
    // There is at most one path per direction between two waypoints; an existing one keeps its
    // length and flags, and the caller gets false.
    if (node.has_arc_to(iTo))
        return false;
    // Length 0 stands for the straight distance between the origins: (0, 0, 0) and (30, 40, 0)
    // give 50.
    if (fLength == 0.0f)
        fLength = node.vertex.vOrigin.DistTo(Get(iTo).vOrigin);
    return node.add_arc_to(iTo, CWaypointPath(fLength, iFlags, 0));
}

bool CWaypoints::RemovePath(int iFrom, int iTo)
{
    if (!CWaypoint::IsValid(iFrom) || !CWaypoint::IsValid(iTo) || iFrom == iTo)
        return false;
    TVX_ASSERT_EXIT(IsValid(iFrom) && IsValid(iTo), return false);
    // Only this direction goes; a path from iTo back to iFrom is an arc of the other node and
    // stays.
    return m_cGraph[iFrom].delete_arc_to(iTo);
}

bool CWaypoints::HasPath(int iFrom, int iTo) { return IsValid(iFrom) && m_cGraph[iFrom].has_arc_to(iTo); }

CWaypointPath* CWaypoints::GetPath(int iFrom, int iTo)
{
    if (!IsValid(iFrom))
        return nullptr;
    TWaypointNode& node = m_cGraph[iFrom];
    int i = node.find_arc_to(iTo);
    // The pointer leads into the node's array of arcs, so it must not be kept across changes to
    // the paths or the graph, which may move that array.
    return i >= 0 ? &node.neighbours[i].edge : nullptr;
}

namespace
{
// Lowest squared distance from p to a waypoint filed in cell c of one axis (0 for the border cells, which
// also hold everything beyond the grid). One unit of slack covers the rounding of the cell computation.
inline double AxisGap(float p, int c)
{
    if (c <= 0 || c >= CWaypoints::iGridCells - 1)
        return 0.0;
    // Bounds of the cell in world coordinates, the inverse of CellCoord, widened by one unit at
    // each end. The 2.0 below makes up for the unit already taken off lo.
    double lo = (double)c * CWaypoints::iGridCellSize - CWaypoints::iGridHalfSpan - 1.0;
    double hi = lo + CWaypoints::iGridCellSize + 2.0;
    // A position between the bounds has no gap; one 10 units below lo gives 100.
    double d = p < lo ? lo - p : (p > hi ? p - hi : 0.0);
    return d * d;
}
} // namespace

// Looks through the cell of the position and its direct neighbours, at most 27 cells. fMaxDistance
// is therefore covered completely only up to iGridCellSize; a waypoint farther away is found only
// if it happens to lie in those cells. Returns -1 when no waypoint qualifies.
int CWaypoints::GetNearestWaypoint(const Vector& vPosition, const kest::base_bitset* pSkip, bool bNeedVisible,
                                   float fMaxDistance, TWaypointFlags iFlags)
{
    // Distances are compared as squares, which spares the roots: a maximum of 100 becomes 10000.
    const float fLimit = fMaxDistance * fMaxDistance;
    // Since a hit has to be strictly below fBest, a waypoint at exactly fMaxDistance is not
    // returned.
    float fBest = fLimit;
    int iResult = -1;
    if (m_cGraph.empty())
        return -1;
    const TWaypointNode* pNodes = &m_cGraph[0]; // the grid holds valid ids only
    // Whether a waypoint is a candidate at all, and its squared distance.
    auto candidate = [&](int id, float& d) {
        // The set may be smaller than the graph; ids beyond its end are not skipped.
        if (pSkip && id < pSkip->size() && pSkip->test(id))
            return false;
        const CWaypoint& w = pNodes[id].vertex;
        // One matching flag is enough, and FWaypointNone accepts every waypoint.
        if (iFlags != FWaypointNone && (w.iFlags & iFlags) == 0)
            return false;
        d = vPosition.DistToSqr(w.vOrigin);
        return d <= fLimit;
    };
    int cx = CellCoord(vPosition.x), cy = CellCoord(vPosition.y), cz = CellCoord(vPosition.z);
    // Without the visibility test the nearest candidate of the position's own cell bounds the answer: a
    // cell whose every point is farther cannot hold it, and is passed over. The answer stays the first
    // nearest one in visiting order.
    float fBound = fLimit;
    // When visibility counts, the nearest candidate may be hidden behind a wall, so its distance
    // says nothing about the answer and the bound stays at the limit.
    if (!bNeedVisible)
    {
        const kest::vector<int>& cell = GetCell(cx, cy, cz);
        float d;
        for (int i = 0; i < cell.size(); ++i)
            if (candidate(cell[i], d) && d < fBound)
                fBound = d;
    }
    // At the rim of the grid the range shrinks to the cells that exist, so an axis covers two or
    // three cells and the gap arrays of three suffice.
    int x0 = cx > 0 ? cx - 1 : 0, x1 = cx < iGridCells - 1 ? cx + 1 : iGridCells - 1;
    int y0 = cy > 0 ? cy - 1 : 0, y1 = cy < iGridCells - 1 ? cy + 1 : iGridCells - 1;
    int z0 = cz > 0 ? cz - 1 : 0, z1 = cz < iGridCells - 1 ? cz + 1 : iGridCells - 1;
    // A gap depends on one axis only, so those of y and z are computed once and not again for each
    // of the cells.
    double aGapY[3], aGapZ[3];
    for (int y = y0; y <= y1; ++y)
        aGapY[y - y0] = AxisGap(vPosition.y, y);
    for (int z = z0; z <= z1; ++z)
        aGapZ[z - z0] = AxisGap(vPosition.z, z);
    for (int x = x0; x <= x1; ++x)
    {
        double gx = AxisGap(vPosition.x, x);
        for (int y = y0; y <= y1; ++y)
        {
            // Squared gaps of the axes add up to the squared distance: gaps of 30, 40 and 0 give
            // 2500, so with a best of 2000 the cell need not be opened.
            double gxy = gx + aGapY[y - y0];
            for (int z = z0; z <= z1; ++z)
            {
                // Slack for the rounding of the distances themselves.
                double fFloor = (gxy + aGapZ[z - z0]) * (1.0 - 1e-5);
                if (fFloor > (double)(fBest < fBound ? fBest : fBound))
                    continue;
                const kest::vector<int>& cell = GetCell(x, y, z);
                const int* pIds = cell.data();
                for (int i = 0, n = cell.size(); i < n; ++i)
                {
                    const int id = pIds[i];
                    float d;
                    // The strict comparison keeps the first of several equally near waypoints. It
                    // also comes before the line-of-sight trace, so only a waypoint that would win
                    // costs a trace.
                    if (!candidate(id, d) || !(d < fBest))
                        continue;
                    // Engine: line of sight through the world.
                    if (bNeedVisible && !CUtil::IsVisible(vPosition, Get(id).vOrigin))
                        continue;
                    iResult = id;
                    fBest = d;
                }
            }
        }
    }
    return iResult;
}

//------------------------------------------------------------------------------------------------------
// Areas.
//------------------------------------------------------------------------------------------------------
void CWaypoints::ResetAreas()
{
    if (m_cAreas.size() == 1 && m_cAreas[0] == szDefaultArea)
        return;
    // Area 0 has to exist at all times, as waypoints from a file without area names are given id
    // 0.
    m_cAreas.clear();
    m_cAreas.push_back(kest::string(szDefaultArea));
}

TAreaId CWaypoints::GetAreaId(const kest::string& sName)
{
    // The second bound keeps the index within the range of area ids, so the cast below does not
    // change it.
    for (int i = 0; i < m_cAreas.size() && i < iMaxAreas; ++i)
        if (m_cAreas[i] == sName)
            return (TAreaId)i;
    return iInvalidAreaId;
}

TAreaId CWaypoints::AddAreaName(const kest::string& sName)
{
    // Id 255 means "not found"; a name the file could not hold back would make the saved file unreadable.
    if (m_cAreas.size() >= iMaxAreas || sName.empty() || sName.size() >= iBufferSize)
        return iInvalidAreaId;
    // The table keeps its own characters, since sName may be a view on a buffer that is soon
    // overwritten. Equal names are not looked for here; with two of them GetAreaId would answer
    // the lower id.
    m_cAreas.push_back(sName.duplicate());
    return (TAreaId)(m_cAreas.size() - 1);
}

kest::string CWaypoints::GetAreaName(TAreaId iAreaId)
{
    // An id beyond the table gives an empty string and no error.
    if (iAreaId >= m_cAreas.size())
        return kest::string();
    return kest::string(m_cAreas[iAreaId].c_str());
}

//------------------------------------------------------------------------------------------------------
// Waypoint file. Little-endian, packed:
//   header (80): magic "TvxW", map name (64, zero-padded), version, number of waypoints, flags
//   waypoints (19 each): origin x, y, z (floats), flags (u16), area id (u8), argument (i32)
//   per waypoint: number of paths (i32), then per path: target (i32), flags (u16), argument (u16)
//   areas: number of names after "default" (i32), then per name: length (i32), characters, zero byte
//------------------------------------------------------------------------------------------------------
namespace
{
const char aMagic[4] = {'T', 'v', 'x', 'W'};
const int iHeaderSize = 80;
const int iMapNameSize = 64;
// 12 bytes of origin, 2 of flags, 1 of area id and 4 of argument. The argument thus starts at the
// odd offset 15, so records are put together byte by byte and not copied from a struct.
const int iWaypointRecordSize = 19;
const int iPathRecordSize = 8;

// Filled field by field from the decoded bytes and never read directly from the file, so the byte
// order of the machine plays no part.
struct waypoint_header
{
    char szMagic[4];
    char szMapName[iMapNameSize];
    int iVersion;
    int iNumWaypoints;
    int iFlags;
};
static_assert(sizeof(waypoint_header) == iHeaderSize, "packed header");

inline void PutU16(unsigned char* p, unsigned int v)
{
    // Shifts put the low byte first on any machine: 0x1234 is stored as 34 12.
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
inline void PutU32(unsigned char* p, unsigned int v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}
inline void PutFloat(unsigned char* p, float f)
{
    unsigned int v;
    // Copies the bit pattern of the float; reading it through a cast pointer would break the
    // aliasing rules.
    std::memcpy(&v, &f, 4);
    PutU32(p, v);
}
inline unsigned int GetU16(const unsigned char* p) { return p[0] | (p[1] << 8); }
inline unsigned int GetU32(const unsigned char* p)
{
    // Each byte is widened before its shift. Left as a plain int, a top byte of 128 or more would
    // be shifted into the sign bit.
    return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}
inline int GetI32(const unsigned char* p) { return (int)GetU32(p); }
inline float GetFloat(const unsigned char* p)
{
    unsigned int v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Writes through a FILE, remembering whether any write failed.
class CFileWriter
{
public:
    explicit CFileWriter(FILE* pFile) : m_pFile(pFile), m_bOk(true) {}
    void Write(const void* p, size_t iSize)
    {
        // After the first short write nothing more is written, so Save can ask for Ok() once at
        // the end instead of after each call.
        if (m_bOk && std::fwrite(p, 1, iSize, m_pFile) != iSize)
            m_bOk = false;
    }
    void WriteI32(int i)
    {
        unsigned char a[4];
        PutU32(a, (unsigned int)i);
        Write(a, 4);
    }
    bool Ok() const { return m_bOk; }

private:
    FILE* m_pFile;
    bool m_bOk;
};

// Reports a failed consistency check of the loader in the assertion format.
void LoadCheckFailed(const char* szCheck, int iLine)
{
    TVX_LOG(ELogLevelError, nullptr, "Assert failed: (%s); in %s(), file %s, line %d\n", szCheck, "CWaypoints::Load",
            __FILE__, iLine);
}

// Leaves the calling function with false, so it fits only where nothing has to be released by
// hand: Load closes the file, and CLoadInput frees its buffer in its destructor. The loop form
// makes it a single statement that needs its semicolon.
#define LOAD_CHECK(cond, text)                                                                                   \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
        {                                                                                                        \
            LoadCheckFailed(text, __LINE__);                                                                     \
            return false;                                                                                        \
        }                                                                                                        \
    } while (0)

// The loader's input: the whole file read into memory with one call when its size is known, refilled in
// blocks from the stream after that (or from the start when the size is unknown, as for a pipe). Read()
// hands out what fread() would have: the bytes asked for, fewer at the end of the input.
class CLoadInput
{
public:
    CLoadInput(FILE* pFile, long iFileSize) : m_pFile(pFile), m_pData(nullptr), m_iSize(0), m_iUsed(0), m_iPos(0)
    {
        // A file far larger than any map's graph is read block by block instead, as a stream is.
        if (iFileSize > 0 && iFileSize <= iWholeFileLimit)
            Fill((size_t)iFileSize);
    }
    ~CLoadInput() { std::free(m_pData); }
    // Two copies would share m_pData and free it twice.
    CLoadInput(const CLoadInput&) = delete;
    CLoadInput& operator=(const CLoadInput&) = delete;

    int Read(void* p, int iSize)
    {
        if (iSize <= 0)
            return 0;
        // Refills only when the buffer cannot satisfy the request and the stream is neither at its
        // end nor failed. With 5 bytes left and 12 asked for, Fill keeps the 5 and reads up to
        // 65536 more behind them.
        if (m_iSize - m_iUsed < (size_t)iSize && !std::feof(m_pFile) && !std::ferror(m_pFile))
            Fill((size_t)iSize > iBlockSize ? (size_t)iSize : iBlockSize);
        // At the end of the input fewer bytes are handed out, so callers have to compare the
        // result with the size they asked for.
        size_t n = m_iSize - m_iUsed < (size_t)iSize ? m_iSize - m_iUsed : (size_t)iSize;
        std::memcpy(p, m_pData + m_iUsed, n);
        m_iUsed += n;
        m_iPos += (long)n;
        return (int)n;
    }
    // Bytes handed out so far: the position in the file.
    long Tell() const { return m_iPos; }

private:
    static const size_t iBlockSize = 65536;
    static const long iWholeFileLimit = 64L * 1024 * 1024;

    // Keeps the bytes not handed out yet and reads up to iMore more behind them.
    void Fill(size_t iMore)
    {
        size_t iLeft = m_iSize - m_iUsed;
        unsigned char* pNew = (unsigned char*)std::malloc(iLeft + iMore);
        if (pNew == nullptr)
            return; // what is left is still handed out; the read then comes up short
        // The bytes not yet handed out move to the front, which is why m_iUsed restarts at 0 below
        // while m_iPos goes on counting from the start of the file.
        if (iLeft > 0)
            std::memcpy(pNew, m_pData + m_iUsed, iLeft);
        std::free(m_pData);
        m_pData = pNew;
        m_iUsed = 0;
        // Only what fread delivered counts, which may be less than iMore.
        m_iSize = iLeft + std::fread(m_pData + iLeft, 1, iMore, m_pFile);
    }

    FILE* m_pFile;
    unsigned char* m_pData;
    size_t m_iSize; // bytes in m_pData
    size_t m_iUsed; // of which handed out
    long m_iPos;
};
} // namespace

bool CWaypoints::Save()
{
    const char* szMap = CTarvexPlugin::instance->sMapName.c_str();
    const char* szName = CUtil::BuildFileName(szFolder, szMap, szExtension);
    if (szName[0] == 0)
        return false;
    // BuildFileName answers in szMainBuffer, which the next path or text overwrites, so the name
    // is copied before anything else runs.
    char szFileName[iBufferSize];
    std::strncpy(szFileName, szName, sizeof(szFileName) - 1);
    szFileName[sizeof(szFileName) - 1] = 0;
    return Save(szFileName, szMap);
}

bool CWaypoints::Load()
{
    const char* szMap = CTarvexPlugin::instance->sMapName.c_str();
    const char* szName = CUtil::BuildFileName(szFolder, szMap, szExtension);
    if (szName[0] == 0)
    {
        // The other Load, which normally clears, is not reached here, and the graph of the
        // previous map must not survive.
        Clear();
        return false;
    }
    // The copy is needed because LoadFile reads the area names into szMainBuffer, where the file
    // name was built.
    char szFileName[iBufferSize];
    std::strncpy(szFileName, szName, sizeof(szFileName) - 1);
    szFileName[sizeof(szFileName) - 1] = 0;
    return Load(szFileName, szMap);
}

bool CWaypoints::Save(const char* szFileName, const char* szMapName)
{
    // Written to a temporary file beside the old one, which is replaced only when everything was written;
    // a linked file is replaced where it lies, so the link stays.
    char szTarget[iBufferSize];
    if (kest::file::final_path(szFileName, szTarget, sizeof(szTarget)))
        szFileName = szTarget;
    // The extra bytes leave room for the suffix when the file name itself fills its buffer.
    char szTempName[iBufferSize + 8];
    if (!kest::file::temporary_path(szFileName, szTempName, sizeof(szTempName)))
    {
        TVX_LOG(ELogLevelError, nullptr, "Can't open file '%s.tmp' for writing.", szFileName);
        return false;
    }

    FILE* pFile = CUtil::OpenFile(szTempName, "wb");
    if (pFile == nullptr)
    {
        TVX_LOG(ELogLevelError, nullptr, "Can't open file '%s' for writing.", szTempName);
        return false;
    }
    kest::file::copy_permissions(szFileName, pFile); // none to copy for a new file
    CFileWriter cOut(pFile);

    unsigned char aHeader[iHeaderSize];
    std::memset(aHeader, 0, sizeof(aHeader));
    std::memcpy(aHeader, aMagic, 4);
    // Shorter names are padded with zeros, while one of 64 or more characters fills the field
    // without a terminator. LoadFile compares with the same limit, so both forms match again.
    std::strncpy((char*)aHeader + 4, szMapName, iMapNameSize);
    PutU32(aHeader + 68, (unsigned int)iFileVersion);
    PutU32(aHeader + 72, (unsigned int)m_cGraph.size());
    // A table of one entry holds only "default", so the flag stays off and the loader puts all
    // waypoints into area 0.
    PutU32(aHeader + 76, m_cAreas.size() > 1 ? FFileHasAreas : 0);
    cOut.Write(aHeader, sizeof(aHeader));

    unsigned char aRecord[iWaypointRecordSize];
    for (int i = 0; i < m_cGraph.size() && cOut.Ok(); ++i)
    {
        const CWaypoint& w = m_cGraph[i].vertex;
        PutFloat(aRecord + 0, w.vOrigin.x);
        PutFloat(aRecord + 4, w.vOrigin.y);
        PutFloat(aRecord + 8, w.vOrigin.z);
        PutU16(aRecord + 12, w.iFlags);
        aRecord[14] = w.iAreaId;
        PutU32(aRecord + 15, (unsigned int)w.iArgument);
        cOut.Write(aRecord, sizeof(aRecord));
    }

    unsigned char aPath[iPathRecordSize];
    // Paths follow after all waypoints, so the loader knows both ends of a path when it meets one.
    // Their lengths are not stored, as it computes them from the origins.
    for (int i = 0; i < m_cGraph.size() && cOut.Ok(); ++i)
    {
        const TWaypointGraph::arcs_t& arcs = m_cGraph[i].neighbours;
        cOut.WriteI32(arcs.size());
        for (int a = 0; a < arcs.size(); ++a)
        {
            PutU32(aPath + 0, (unsigned int)arcs[a].target);
            PutU16(aPath + 4, arcs[a].edge.iFlags);
            PutU16(aPath + 6, arcs[a].edge.iArgument);
            cOut.Write(aPath, sizeof(aPath));
        }
    }

    // "default" is left out, since every table begins with it anyway.
    int iAreaNamesSize = m_cAreas.size() - 1;
    TVX_ASSERT(iAreaNamesSize >= 0);
    if (iAreaNamesSize < 0)
        iAreaNamesSize = 0;
    // Written even when it is 0; without the areas flag LoadFile stops before reading it.
    cOut.WriteI32(iAreaNamesSize);
    for (int i = 1; i <= iAreaNamesSize; ++i)
    {
        cOut.WriteI32(m_cAreas[i].size());
        // The terminating zero goes out too but is not part of the length: "base" is stored as 4
        // followed by five bytes.
        cOut.Write(m_cAreas[i].c_str(), (size_t)m_cAreas[i].size() + 1);
    }

    bool bOk = cOut.Ok();
    // Written data may still sit in buffers, so a full disk can show up only here or in fclose.
    // Both results are taken into account before the old file is replaced.
    if (!kest::file::flush_to_disk(pFile) || std::ferror(pFile))
        bOk = false;
    if (std::fclose(pFile) != 0)
        bOk = false;
    // The rename is the step that makes the new file count. A failure up to this point costs only
    // the temporary file, and the previous waypoints stay as they were.
    if (bOk && !kest::file::rename(szTempName, szFileName))
    {
        TVX_LOG(ELogLevelError, nullptr, "Can't replace file '%s'.", szFileName);
        kest::file::remove(szTempName);
        return false;
    }
    if (!bOk)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error writing file '%s'.", szTempName);
        kest::file::remove(szTempName);
        return false;
    }
    return true;
}

bool CWaypoints::Load(const char* szFileName, const char* szMapName)
{
    // Comes first, so a map without a file starts with an empty graph and not with that of the
    // previous map.
    Clear();
    if (kest::file::remove_leftover_temporary(szFileName))
        TVX_LOG(ELogLevelInfo, nullptr, "Removed the leftover of an interrupted save of '%s'.", szFileName);

    FILE* pFile = std::fopen(szFileName, "rb");
    if (pFile == nullptr)
    {
        TVX_LOG(ELogLevelWarning, nullptr, "No waypoints for map %s:", szMapName);
        TVX_LOG(ELogLevelWarning, nullptr, "    file '%s' doesn't exists.", szFileName);
        return false;
    }
    // Stays -1 when the stream cannot seek, and ftell answers -1 on failure too; LoadFile then
    // reads in blocks and reserves nothing.
    long iFileSize = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        iFileSize = std::ftell(pFile);
    std::fseek(pFile, 0, SEEK_SET);

    bool bResult = LoadFile(pFile, iFileSize, szMapName);
    std::fclose(pFile);
    if (!bResult)
    {
        // Never leave a half-read graph behind.
        Clear();
        return false;
    }
    TVX_LOG(ELogLevelInfo, nullptr, "Waypoints loaded for map %s.", szMapName);
    return true;
}

bool CWaypoints::ReadFileMapName(const char* szFileName, char* szMapName, int iSize)
{
    if (iSize <= 0)
        return false;
    // Set before the file is opened, so after any later failure the caller finds an empty string.
    szMapName[0] = 0;
    FILE* pFile = std::fopen(szFileName, "rb");
    if (pFile == nullptr)
        return false;
    // Magic and map name are all that is read; neither the version nor the rest of the file is
    // examined.
    unsigned char aStart[4 + iMapNameSize];
    bool bRead = std::fread(aStart, 1, sizeof(aStart), pFile) == sizeof(aStart);
    std::fclose(pFile);
    if (!bRead || std::memcmp(aStart, aMagic, 4) != 0)
        return false;
    int iLength = 0;
    // Ends at a zero, at the end of the field or one short of the caller's buffer, whichever comes
    // first. With iSize 5, "arena" comes back as "aren".
    while (iLength < iMapNameSize && iLength < iSize - 1 && aStart[4 + iLength] != 0)
        ++iLength;
    std::memcpy(szMapName, aStart + 4, (size_t)iLength);
    szMapName[iLength] = 0;
    return true;
}

// Reads the sections in file order: header, waypoints, paths, areas. A false result can leave the
// graph and area table partly filled, and the caller has to clear them.
bool CWaypoints::LoadFile(FILE* pFile, long iFileSize, const char* szMapName)
{
    CLoadInput cIn(pFile, iFileSize);
    int iRead;
    unsigned char aHeader[iHeaderSize];
    iRead = cIn.Read(aHeader, iHeaderSize);
    LOAD_CHECK(iRead == iHeaderSize, "iRead == sizeof(struct waypoint_header)");

    waypoint_header header;
    std::memcpy(header.szMagic, aHeader, 4);
    std::memcpy(header.szMapName, aHeader + 4, iMapNameSize);
    header.iVersion = GetI32(aHeader + 68);
    header.iNumWaypoints = GetI32(aHeader + 72);
    header.iFlags = GetI32(aHeader + 76);

    if (std::memcmp(header.szMagic, aMagic, 4) != 0)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: invalid file.");
        return false;
    }
    if (header.iVersion != iFileVersion)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: version mismatch.");
        return false;
    }
    // The stored name has no terminator when the map name has 64 or more characters.
    if (std::strncmp(header.szMapName, szMapName, iMapNameSize) != 0)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: map name mismatch.s");
        return false;
    }
    LOAD_CHECK(header.iNumWaypoints >= 0, "header.iNumWaypoints >= 0");
    const bool bHasAreas = (header.iFlags & FFileHasAreas) != 0;

    // Room is reserved only for what the file can really hold, whatever its header says (nothing when
    // its size is unknown: the graph then grows as records arrive).
    long iLeft = iFileSize > iHeaderSize ? iFileSize - iHeaderSize : 0;
    // A file of 470 bytes has 390 after its header, room for 20 records of 19, so even a header
    // claiming a million waypoints reserves only 20.
    int iReserve = header.iNumWaypoints;
    if (iReserve > iLeft / iWaypointRecordSize)
        iReserve = (int)(iLeft / iWaypointRecordSize);
    m_cGraph.reserve(iReserve);

    for (int i = 0; i < header.iNumWaypoints; ++i)
    {
        unsigned char aBuf[12];
        iRead = cIn.Read(aBuf, 12);
        LOAD_CHECK(iRead == 12, "iRead == sizeof(Vector)");
        Vector vOrigin(GetFloat(aBuf), GetFloat(aBuf + 4), GetFloat(aBuf + 8));

        iRead = cIn.Read(aBuf, 2);
        LOAD_CHECK(iRead == 2, "iRead == sizeof(TWaypointFlags)");
        TWaypointFlags iFlags = (TWaypointFlags)GetU16(aBuf);

        iRead = cIn.Read(aBuf, 1);
        LOAD_CHECK(iRead == 1, "iRead == sizeof(TAreaId)");
        // Without the flag the stored byte is read but ignored, as no name would belong to it.
        TAreaId iAreaId = bHasAreas ? aBuf[0] : 0;

        iRead = cIn.Read(aBuf, 4);
        LOAD_CHECK(iRead == 4, "iRead == sizeof(int)");
        int iArgument = GetI32(aBuf);

        // Load has emptied the graph before, so record i becomes waypoint i. The path section
        // counts on that for its sources and targets.
        Add(vOrigin, iFlags, iArgument, iAreaId);
    }

    for (int i = 0; i < header.iNumWaypoints; ++i)
    {
        unsigned char aBuf[4];
        iRead = cIn.Read(aBuf, 4);
        int iNumPaths = iRead == 4 ? GetI32(aBuf) : -1;
        // A waypoint has at most one path to each of the others, so with 10 waypoints 9 is the
        // highest count accepted.
        LOAD_CHECK((iRead == 4) && (0 <= iNumPaths) && (iNumPaths < header.iNumWaypoints),
                   "(iRead == sizeof(int)) && (0 <= iNumPaths) && (iNumPaths < header.iNumWaypoints)");

        TWaypointNode& node = m_cGraph[i];
        int iReservePaths = iNumPaths;
        long iPos = cIn.Tell();
        // The count is again capped by what the file can still hold: 100 bytes left allow 12 paths
        // of 8. A position beyond the known size means the file has grown since it was measured,
        // and nothing is reserved.
        if (iFileSize < 0 || iPos < 0 || iPos > iFileSize)
            iReservePaths = 0;
        else if (iReservePaths > (iFileSize - iPos) / iPathRecordSize)
            iReservePaths = (int)((iFileSize - iPos) / iPathRecordSize);
        node.neighbours.reserve_exact(iReservePaths);

        for (int p = 0; p < iNumPaths; ++p)
        {
            iRead = cIn.Read(aBuf, 4);
            int iPathTo = iRead == 4 ? GetI32(aBuf) : -1;
            // Says which waypoint is broken, so that an admin can mend the file.
            if (iRead == 4 && (iPathTo < 0 || iPathTo >= header.iNumWaypoints))
                TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: waypoint %d has a path to missing waypoint %d.",
                        i, iPathTo);
            LOAD_CHECK((iRead == 4) && (0 <= iPathTo) && (iPathTo < header.iNumWaypoints),
                       "(iRead == sizeof(int)) && (0 <= iPathTo) && (iPathTo < header.iNumWaypoints)");

            iRead = cIn.Read(aBuf, 2);
            LOAD_CHECK(iRead == 2, "iRead == sizeof(TPathFlags)");
            TPathFlags iFlags = (TPathFlags)GetU16(aBuf);

            iRead = cIn.Read(aBuf, 2);
            LOAD_CHECK(iRead == 2, "iRead == sizeof(unsigned short)");
            unsigned short iArgument = (unsigned short)GetU16(aBuf);

            // Both origins are known by now, so the length is the straight distance between them.
            float fLength = node.vertex.vOrigin.DistTo(m_cGraph[iPathTo].vertex.vOrigin);
            node.add_arc_to(iPathTo, CWaypointPath(fLength, iFlags, iArgument));
        }
    }

    if (bHasAreas)
    {
        unsigned char aBuf[4];
        iRead = cIn.Read(aBuf, 4);
        LOAD_CHECK(iRead == 4, "iRead == sizeof(int)");
        int iAreaNamesSize = GetI32(aBuf);
        // Bounded by what the table can hold, not by the number of waypoints: areas may outnumber the
        // waypoints (all of them moved to other areas or removed), and such a saved file must load again.
        if (iAreaNamesSize < 0 || iAreaNamesSize >= iMaxAreas)
        {
            TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: invalid number of areas %d.", iAreaNamesSize);
            return false;
        }
        // One more for "default", which Clear has already put in at index 0.
        m_cAreas.reserve(iAreaNamesSize + 1);
        for (int i = 0; i < iAreaNamesSize; ++i)
        {
            iRead = cIn.Read(aBuf, 4);
            LOAD_CHECK(iRead == 4, "iRead == sizeof(int)");
            int iStrSize = GetI32(aBuf);
            // The longest name accepted has iBufferSize - 1 = 2047 characters, which with its zero
            // byte just fills szMainBuffer. AddAreaName refuses longer ones, so they cannot get
            // into a saved file that way.
            LOAD_CHECK(0 < iStrSize && iStrSize < iBufferSize, "0 < iStrSize && iStrSize < iMainBufferSize");
            iRead = cIn.Read(szMainBuffer, iStrSize + 1);
            LOAD_CHECK(iRead == iStrSize + 1, "iRead == iStrSize+1");
            // The next name overwrites szMainBuffer, so the entry must not remain a view on it.
            m_cAreas.push_back(kest::string(szMainBuffer, iStrSize, true));
        }
    }

    // Area ids can be checked only now, because the names come last in the file. Without the areas
    // flag every id is 0 and passes.
    for (int i = 0; i < m_cGraph.size(); ++i)
        if (m_cGraph[i].vertex.iAreaId >= m_cAreas.size())
        {
            TVX_LOG(ELogLevelError, nullptr, "Error loading waypoints: waypoint %d has invalid area %d.", i,
                    m_cGraph[i].vertex.iAreaId);
            return false;
        }
    return true;
}
