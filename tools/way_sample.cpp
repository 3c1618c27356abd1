/*
 * Picks a repeatable sample of paths from the best connected part of a graph and prints it as
 * plain text. Candidates are gathered and shuffled by seed, then taken in two passes: first a
 * share for each path flag, so that rare kinds appear, then whatever comes next until the count is
 * reached.
 */
#include "way_sample.h"

#include <random>

#include "way_check.h"
#include "way_json.h"

namespace waytool
{

std::vector<CSampledPath> SamplePaths(const CWayGraph& cGraph, int iCount, unsigned int iSeed)
{
    std::vector<bool> aMain(cGraph.aNodes.size(), false);
    // With no map given, this is the largest part in which every waypoint reaches every other, so
    // each sampled path can be reached from any other.
    for (int i : SpawnWaypoints(cGraph, nullptr, nullptr))
        aMain[i] = true;
    std::vector<CSampledPath> aAll;
    for (size_t i = 0; i < cGraph.aNodes.size(); ++i)
        for (const CWayPath& p : cGraph.aNodes[i].aPaths)
            if (aMain[i] && p.iTo != (int)i && p.iTo >= 0 && p.iTo < (int)aMain.size() && aMain[p.iTo] &&
                !(p.iFlags & FPathDemo))
                aAll.push_back({(int)i, p.iTo, p.iFlags});

    // Fisher-Yates on the generator's raw numbers: the same order from the same seed with every library.
    std::mt19937 cRandom(iSeed);
    for (size_t i = aAll.size(); i > 1; --i)
        std::swap(aAll[i - 1], aAll[cRandom() % i]);

    std::vector<CSampledPath> aPicked;
    std::vector<bool> aTaken(aAll.size(), false);
    // A tenth of the count per flag, but at least one: 50 gives 5, and 7 gives 1.
    const int iPerType = iCount / 10 > 0 ? iCount / 10 : 1;
    for (int iBit = 0; iBit < iPathFlagNamesCount; ++iBit)
    {
        int iOfType = 0;
        // A path with several flags is taken under its lowest bit that still has room, and aTaken
        // stops it from being picked twice.
        for (size_t i = 0; i < aAll.size() && iOfType < iPerType && (int)aPicked.size() < iCount; ++i)
            if (!aTaken[i] && (aAll[i].iFlags & (1 << iBit)))
            {
                aTaken[i] = true;
                aPicked.push_back(aAll[i]);
                ++iOfType;
            }
    }
    for (size_t i = 0; i < aAll.size() && (int)aPicked.size() < iCount; ++i)
        if (!aTaken[i])
            aPicked.push_back(aAll[i]);
    return aPicked;
}

std::string SampleText(const CWayGraph& cGraph, const std::vector<CSampledPath>& aPaths)
{
    std::string s;
    for (const CSampledPath& p : aPaths)
    {
        std::string sFlags;
        for (int iBit = 0; iBit < iPathFlagNamesCount; ++iBit)
            if (p.iFlags & (1 << iBit))
                sFlags += (sFlags.empty() ? "" : "+") + std::string(aPathFlagNames[iBit].c_str());
        // A line reads "3 7 jump 0 0 36 64 0 36": from, to, flags, then both origins.
        s += std::to_string(p.iFrom) + " " + std::to_string(p.iTo) + " " + (sFlags.empty() ? "none" : sFlags);
        for (int iEnd : {p.iFrom, p.iTo})
        {
            const Vector& v = cGraph.aNodes[iEnd].vOrigin;
            s += " " + FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z);
        }
        s += "\n";
    }
    return s;
}

} // namespace waytool
