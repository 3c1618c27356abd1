// The simulator's map loaders: the first byte picks the kind (bit 0 clear: a JSON map, set: a compiled
// BSP file), the rest is the file. Any bytes load or are refused with a message, without harm; a refused
// map is left empty; a loaded one answers traces and point contents anywhere, also outside its bounds.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "world/bsp.h"
#include "world/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0)
        return 0;
    const std::string sFile(reinterpret_cast<const char*>(pData) + 1, iSize - 1);
    sim::CMap cMap;
    std::string sError;
    const bool bLoaded = (pData[0] & 1) ? sim::LoadBsp(sFile, "fuzz", cMap, sError)
                                        : cMap.LoadText(sFile, "fuzz", sError);
    if (!bLoaded)
    {
        if (sError.empty())
            fuzz::Fail("a refused map gives no message");
        if (!cMap.m_aBoxes.empty() || !cMap.m_aSpawns.empty() || !cMap.m_aEntities.empty())
            fuzz::Fail("a refused map is not left empty");
        return 0;
    }
    Vector vMins, vMaxs;
    cMap.Bounds(vMins, vMaxs);
    const Vector vCentre = (vMins + vMaxs) * 0.5f;
    const Vector aPoints[] = {vMins, vMaxs, vCentre, vMins - Vector(64, 64, 64), vMaxs + Vector(64, 64, 64)};
    const Vector vHull(16, 16, 36);
    for (const Vector& a : aPoints)
    {
        cMap.m_cWorld.PointContents(a);
        for (const Vector& b : aPoints)
        {
            cMap.m_cWorld.Trace(a, b - a, Vector(0, 0, 0), MASK_SOLID);
            cMap.m_cWorld.Trace(a, b - a, vHull, MASK_PLAYERSOLID);
        }
    }
    for (const sim::CSpawnPoint& s : cMap.m_aSpawns)
        cMap.m_cWorld.Trace(s.m_vOrigin, Vector(0, 0, -4096), vHull, MASK_PLAYERSOLID);
    return 0;
}
