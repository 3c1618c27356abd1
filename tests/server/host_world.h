// The host's world: the solid boxes of the simulated server's flat_room map (a 2048 x 2048 floor at
// height 0, walls and a ceiling at 256), so that the same editing steps give the same waypoints there
// and here. Swept boxes are traced against the boxes' faces pushed out by the box extents.
#pragma once

#include <cmath>

struct CHostBox
{
    float aMins[3];
    float aMaxs[3];
};

const CHostBox aHostWorld[] = {
    {{-1024, -1024, -16}, {1024, 1024, 0}},   {{-1040, -1024, 0}, {-1024, 1024, 256}},
    {{1024, -1024, 0}, {1040, 1024, 256}},    {{-1024, -1040, 0}, {1024, -1024, 256}},
    {{-1024, 1024, 0}, {1024, 1040, 256}},    {{-1024, -1024, 256}, {1024, 1024, 272}},
};

// Result of one swept box against the world.
struct CHostHit
{
    float fFraction = 1.0f;
    float aNormal[3] = {0, 0, 0};
    bool bStartSolid = false;
    bool bAllSolid = false;
};

// Keeps the end of a trace this far off a face, as engines do, so a box that stops on a floor is not in it.
const float fHostSurfaceEpsilon = 0.03125f;

// Sweeps the box of half size aExtents from aStart by aDelta through the solids (aMins/aMaxs pairs) and
// keeps the earliest hit in cHit.
inline void HostSweepBox(const float aStart[3], const float aDelta[3], const float aExtents[3], const CHostBox& cBox,
                         CHostHit& cHit)
{
    float fEnter = -1.0f, fLeave = 1.0f;
    int iEnterAxis = -1;
    float fEnterSign = 0.0f;
    bool bStartOut = false, bEndOut = false;
    for (int i = 0; i < 3; ++i)
    {
        float fLo = cBox.aMins[i] - aExtents[i];
        float fHi = cBox.aMaxs[i] + aExtents[i];
        float fStart = aStart[i], fEnd = aStart[i] + aDelta[i];
        // Two faces per axis: the low one (normal -1) and the high one (normal +1).
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            float fSign = iSide ? 1.0f : -1.0f;
            float fDist = iSide ? fHi : -fLo;
            float fD1 = fSign * fStart - fDist;
            float fD2 = fSign * fEnd - fDist;
            if (fD1 > 0.0f)
                bStartOut = true;
            if (fD2 > 0.0f)
                bEndOut = true;
            if (fD1 > 0.0f && fD2 >= fD1)
                return; // wholly in front of this face: no hit
            if (fD1 <= 0.0f && fD2 <= 0.0f)
                continue;
            if (fD1 > fD2)
            {
                float f = (fD1 - fHostSurfaceEpsilon) / (fD1 - fD2);
                if (f < 0.0f)
                    f = 0.0f;
                if (f > fEnter)
                {
                    fEnter = f;
                    iEnterAxis = i;
                    fEnterSign = fSign;
                }
            }
            else
            {
                float f = (fD1 + fHostSurfaceEpsilon) / (fD1 - fD2);
                if (f > 1.0f)
                    f = 1.0f;
                if (f < fLeave)
                    fLeave = f;
            }
        }
    }
    if (!bStartOut)
    {
        cHit.bStartSolid = true;
        if (!bEndOut)
            cHit.bAllSolid = true;
        cHit.fFraction = 0.0f;
        return;
    }
    if (fEnter < fLeave && fEnter > -1.0f && fEnter < cHit.fFraction)
    {
        cHit.fFraction = fEnter < 0.0f ? 0.0f : fEnter;
        for (float& f : cHit.aNormal)
            f = 0.0f;
        cHit.aNormal[iEnterAxis] = fEnterSign;
    }
}

inline bool HostPointInSolid(const float aPoint[3])
{
    for (const CHostBox& cBox : aHostWorld)
    {
        bool bInside = true;
        for (int i = 0; i < 3; ++i)
            bInside = bInside && aPoint[i] >= cBox.aMins[i] && aPoint[i] <= cBox.aMaxs[i];
        if (bInside)
            return true;
    }
    return false;
}
