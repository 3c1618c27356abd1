// Why points stay uncovered: one debug line per spawn point or item without a waypoint of the main part
// within 64 units.
#include "waypoint_generator_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "logging.h"

namespace waypoint_generation
{
namespace
{
// Counts of texts, in the order they first came.
class CTally
{
public:
    void Add(const char* szText)
    {
        for (int i = 0; i < m_aTexts.size(); ++i)
            if (std::strcmp(m_aTexts[i], szText) == 0)
            {
                ++m_aCounts[i];
                return;
            }
        m_aTexts.push_back(szText);
        m_aCounts.push_back(1);
    }
    bool Empty() const { return m_aTexts.empty(); }
    // "3 wall, 1 hole" appended to the text at iLength; the new length.
    int Print(char* szText, int iSize, int iLength) const
    {
        for (int i = 0; i < m_aTexts.size() && iLength < iSize; ++i)
            iLength += std::snprintf(szText + iLength, iSize - iLength, "%s%d %s", i ? ", " : "", m_aCounts[i],
                                     m_aTexts[i]);
        return iLength < iSize ? iLength : iSize - 1;
    }

private:
    kest::vector<const char*> m_aTexts;
    kest::vector<int> m_aCounts;
};

class CDiagnosis
{
public:
    CDiagnosis(const kest::vector<int>& aComponent, int iMain) : m_aComponent(aComponent), m_iMain(iMain)
    {
        m_aMark.resize(aSamples.size(), 0);
        m_aParent.resize(aSamples.size(), -1);
    }

    // One line on why the seed point is not covered.
    void Explain(int iSeed)
    {
        const CSeedPoint& cSeed = aSeedInfo[iSeed];
        const Vector& vPoint = aSeedPoints[iSeed];
        m_iLength = 0;
        if (cSeed.iSample == -1)
            Say("no ground: %s",
                cSeed.iGround == EGroundInSolid ? "it is inside something"
                : cSeed.iGround == EGroundSteep ? "the ground under it is too steep to stand on"
                                                : "no ground within 82 units under it where a crouched player fits");
        else if (m_iMain == -1)
            Say("no graph");
        else
            ExplainSample(cSeed.iSample, vPoint);
        TVX_LOG(ELogLevelDebug, nullptr, "Uncovered %s %s at (%.0f %.0f %.0f): %s.",
                cSeed.bSpawn ? "spawn point" : "item", cSeed.sClass.c_str(), vPoint.x, vPoint.y, vPoint.z, m_szText);
    }

private:
    void Say(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_iLength >= iTextSize - 1)
            return;
        va_list args;
        va_start(args, szFormat);
        int iWritten = std::vsnprintf(m_szText + m_iLength, iTextSize - m_iLength, szFormat, args);
        va_end(args);
        if (iWritten > 0)
            m_iLength = m_iLength + iWritten < iTextSize ? m_iLength + iWritten : iTextSize - 1;
    }

    int WaypointComponent(int iWaypoint) const { return iWaypoint == -1 ? -1 : m_aComponent[iWaypoint]; }

    // Marks (with iMark) the samples met from id along moves, forwards or backwards; true when one of them
    // is a waypoint of the main part (the search stops there, *pFound is that sample and m_aParent leads
    // back from it to id).
    bool Closure(int id, bool bForwards, unsigned char iMark, kest::vector<int>& aMet, int* pFound)
    {
        aMet.clear();
        aMet.push_back(id);
        m_aMark[id] |= iMark;
        m_aParent[id] = -1;
        for (int iHead = 0; iHead < aMet.size(); ++iHead)
        {
            const CSample& s = aSamples[aMet[iHead]];
            if (WaypointComponent(s.iWaypoint) == m_iMain)
            {
                *pFound = aMet[iHead];
                return true;
            }
            int n = bForwards ? s.aLinks.size() : s.aFrom.size();
            for (int k = 0; k < n; ++k)
            {
                int iNext = bForwards ? s.aLinks[k].iTo : s.aFrom[k];
                if (!(m_aMark[iNext] & iMark))
                {
                    m_aMark[iNext] |= iMark;
                    m_aParent[iNext] = aMet[iHead];
                    aMet.push_back(iNext);
                }
            }
        }
        return false;
    }

    // Along the flood's way between the point and the main part (from iFound back to the point through
    // m_aParent; bForwards: the moves lead from the point), the first pair of waypoint regions whose path
    // was refused.
    void SayRefusedOnTheWay(int iFound, bool bForwards)
    {
        kest::vector<int> aWay; // in the order of the moves
        for (int id = iFound; id != -1; id = m_aParent[id])
            aWay.push_back(id);
        if (bForwards)
            for (int i = 0, j = aWay.size() - 1; i < j; ++i, --j)
            {
                int t = aWay[i];
                aWay[i] = aWay[j];
                aWay[j] = t;
            }
        for (int i = 1; i < aWay.size(); ++i)
        {
            int a = aSamples[aWay[i - 1]].iRegion, b = aSamples[aWay[i]].iRegion;
            if (a == -1 || b == -1 || a == b)
                continue;
            int iTested = FindTested(a, b);
            if (iTested == -1 || aTested[iTested].bPath)
                continue;
            const CTested& t = aTested[iTested];
            const Vector &vA = aSamples[a].vFeet, &vB = aSamples[b].vFeet;
            Say("; on its way %s, (%.0f %.0f %.0f) -> (%.0f %.0f %.0f), %s: %s", bForwards ? "out" : "in", vA.x, vA.y,
                vA.z, vB.x, vB.y, vB.z, aMoveNames[t.iMove], t.szRefusal);
            return;
        }
        Say("; on its way %s no path was refused", bForwards ? "out" : "in");
    }

    // How deep the ground lies past the set's holes (edges with no ground within the longest fall), at the
    // shallowest of them: the fall a player walking off takes, and its damage.
    void SayBelowHoles(const kest::vector<int>& aSet)
    {
        const float fDeepest = 8192.0f, fStepXY = (float)CWaypointGenerator::iSampleStep;
        bool bHole = false;
        float fShallowest = -1.0f;
        for (int i = 0; i < aSet.size(); ++i)
        {
            const CSample& s = aSamples[aSet[i]];
            for (int d = 0; d < 4; ++d)
            {
                if (s.aMoveFail[d] != EMoveFailHole)
                    continue;
                bHole = true;
                Vector vOver((s.iColumnX + aDirections[d][0]) * fStepXY, (s.iColumnY + aDirections[d][1]) * fStepXY,
                             s.vFeet.z + fStep);
                const trace_t& tr = Hull(vOver, vOver - Vector(0.0f, 0.0f, fDeepest), fCrouchedHeight);
                if (tr.startsolid || tr.fraction >= 1.0f)
                    continue;
                float fDepth = s.vFeet.z - tr.endpos.z;
                if (fShallowest < 0.0f || fDepth < fShallowest)
                    fShallowest = fDepth;
            }
        }
        if (!bHole)
            return;
        if (fShallowest < 0.0f)
            Say("; ground past its holes: none within %.0f", fDeepest);
        else
            Say("; ground past its holes: %.0f below at the shallowest (fall damage %.0f)", fShallowest,
                CMod::FallDamage(fShallowest));
    }

    // The flood moves refused at the border of a set of samples, and the map's triggers and doors it meets.
    void SayBorder(const kest::vector<int>& aSet)
    {
        CTally cFails;
        for (int i = 0; i < aSet.size(); ++i)
            for (int d = 0; d < 4; ++d)
                if (aSamples[aSet[i]].aMoveFail[d] != EMoveFailNone)
                    cFails.Add(aMoveFailNames[aSamples[aSet[i]].aMoveFail[d]]);
        Say(" (%d samples", aSet.size());
        if (!cFails.Empty())
        {
            Say("; moves refused: ");
            m_iLength = cFails.Print(m_szText, iTextSize, m_iLength);
        }
        SayBelowHoles(aSet);
        CTally cEntities;
        int iCount = pEngineServer->GetEntityCount();
        for (int e = CUtil::iPlayerSlots + 1; e < iCount; ++e)
        {
            edict_t* pEdict = pEngineServer->PEntityOfEntIndex(e);
            if (pEdict == nullptr || pEdict->IsFree() || pEdict->GetCollideable() == nullptr)
                continue;
            const char* szClass = pEdict->GetClassName();
            if (std::strncmp(szClass, "trigger_", 8) != 0 && std::strncmp(szClass, "func_", 5) != 0)
                continue;
            Vector vMins, vMaxs;
            pEdict->GetCollideable()->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
            const float fNear = 48.0f;
            for (int i = 0; i < aSet.size(); ++i)
            {
                const Vector& v = aSamples[aSet[i]].vFeet;
                if (v.x >= vMins.x - fNear && v.x <= vMaxs.x + fNear && v.y >= vMins.y - fNear &&
                    v.y <= vMaxs.y + fNear && v.z >= vMins.z - fNear && v.z <= vMaxs.z + fNear)
                {
                    cEntities.Add(szClass);
                    break;
                }
            }
        }
        if (!cEntities.Empty())
        {
            Say("; touches ");
            m_iLength = cEntities.Print(m_szText, iTextSize, m_iLength);
        }
        Say(")");
    }

    // The candidates refused between the waypoints of one component and the others, each way.
    void SayRefusals(int iComponent, const Vector& vPoint)
    {
        CTally cOut, cIn;
        for (int i = 0; i < aTested.size(); ++i)
        {
            const CTested& t = aTested[i];
            if (t.bPath)
                continue;
            int a = WaypointComponent(aSamples[t.iFrom].iWaypoint), b = WaypointComponent(aSamples[t.iTo].iWaypoint);
            // A part left out as a trap has no component: its refusals near the point stand for it.
            if (iComponent == -1 && aSamples[t.iFrom].vFeet.DistToSqr(vPoint) > 1024.0f * 1024.0f)
                continue;
            if (a == iComponent && b != iComponent)
                cOut.Add(t.szRefusal);
            else if (b == iComponent && a != iComponent)
                cIn.Add(t.szRefusal);
        }
        Say("; paths refused out of it: ");
        if (cOut.Empty())
            Say("none");
        m_iLength = cOut.Print(m_szText, iTextSize, m_iLength);
        Say("; into it: ");
        if (cIn.Empty())
            Say("none");
        m_iLength = cIn.Print(m_szText, iTextSize, m_iLength);
    }

    void ExplainSample(int id, const Vector& vPoint)
    {
        int iWaypoint = aSamples[id].iWaypoint;
        int iComponent = WaypointComponent(iWaypoint);
        if (iComponent == m_iMain)
        {
            // In the main part, yet no waypoint of it near enough.
            Vector vEye = vPoint + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
            float fNearest = -1.0f;
            for (int w = 0; w < CWaypoints::Size(); ++w)
                if (m_aComponent[w] == m_iMain)
                {
                    float f = CWaypoints::Get(w).vOrigin.DistTo(vEye);
                    if (fNearest < 0.0f || f < fNearest)
                        fNearest = f;
                }
            Say("far: the nearest waypoint of the main part is %.0f units away (its ground is %.0f units below it)",
                fNearest, vPoint.z - aSamples[id].vFeet.z);
            return;
        }
        for (int i = 0; i < m_aMark.size(); ++i)
            m_aMark[i] = 0;
        kest::vector<int> aOut, aIn;
        int iOut = -1, iIn = -1;
        bool bOut = Closure(id, true, 1, aOut, &iOut);
        bool bIn = Closure(id, false, 2, aIn, &iIn);
        if (!bOut && !bIn)
        {
            Say("not reached: no flood move joins it to the main part");
            SayBorder(aOut);
        }
        else if (!bIn)
        {
            Say("one way: flood moves lead from it to the main part, none back");
            SayBorder(aIn);
            SayRefusedOnTheWay(iOut, true);
        }
        else if (!bOut)
        {
            Say("one way: flood moves lead to it from the main part, none out");
            SayBorder(aOut);
            SayRefusedOnTheWay(iIn, false);
        }
        else
        {
            Say("paths refused: flood moves join it to the main part both ways");
            SayRefusedOnTheWay(iOut, true);
            SayRefusedOnTheWay(iIn, false);
        }
        if (iWaypoint == -1)
            Say("; its waypoint was left out, as no path leads from it to where bots spawn");
        SayRefusals(iComponent, vPoint);
    }

    static const int iTextSize = 1024;
    const kest::vector<int>& m_aComponent;
    int m_iMain;
    kest::vector<unsigned char> m_aMark; // per sample: 1 met forwards, 2 met backwards
    kest::vector<int> m_aParent;         // per sample: the one the last search came from
    char m_szText[iTextSize];
    int m_iLength = 0;
};
} // namespace

// The debug lines on the uncovered points; nothing when no log takes debug lines.
void DiagnoseUncovered(const kest::vector<int>& aComponent, int iMain, const kest::vector<char>& aCoverage)
{
    if (!CLogger::Passes(ELogLevelDebug))
        return;
    CDiagnosis cDiagnosis(aComponent, iMain);
    for (int i = 0; i < aSeedPoints.size(); ++i)
        if (iMain == -1 || !Covered(aSeedPoints[i], aCoverage, aSeedInfo[i].bSpawn))
            cDiagnosis.Explain(i);
    if (!CLogger::Passes(ELogLevelTrace))
        return;
    // Every refused path that would have joined two parts.
    for (int i = 0; i < aTested.size(); ++i)
    {
        const CTested& t = aTested[i];
        int a = aSamples[t.iFrom].iWaypoint, b = aSamples[t.iTo].iWaypoint;
        if (t.bPath || (a != -1 && b != -1 && aComponent[a] == aComponent[b]))
            continue;
        const Vector &vFrom = aSamples[t.iFrom].vFeet, &vTo = aSamples[t.iTo].vFeet;
        TVX_LOG(ELogLevelTrace, nullptr, "Refused path %d (%.0f %.0f %.0f) -> %d (%.0f %.0f %.0f), %s: %s.", a, vFrom.x,
                vFrom.y, vFrom.z, b, vTo.x, vTo.y, vTo.z, aMoveNames[t.iMove], t.szRefusal);
    }
}
} // namespace waypoint_generation
