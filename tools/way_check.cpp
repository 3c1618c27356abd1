/*
 * Checks a waypoint graph and returns what it finds as lines of text. CheckGraph first tests the
 * name, the positions and the raw path lists, then reduces the paths to an adjacency without self
 * paths, duplicates and missing targets, on which the connection tests run. Those start from the
 * waypoints SpawnWaypoints picks, near the map's spawn points or, without any, the largest part
 * whose waypoints all reach each other. Waypoints that can't be reached from there, or can't get
 * back, are grouped into connected parts so that each part takes one line.
 */
#include "way_check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "world/map.h"

#include "way_json.h"

namespace waytool
{

namespace
{
// Eye height above the feet: waypoints sit where a standing player's eyes are.
const float fEyeHeight = 64.0f;
// Farthest a spawned player looks for its first waypoint.
const float fSpawnReach = 256.0f;

std::string PointText(const Vector& v)
{
    return "(" + FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z) + ")";
}

// Waypoints reachable from aFrom along the given arcs (aIn for the way back).
std::vector<bool> Reach(const std::vector<std::vector<int>>& aOut, const std::vector<int>& aFrom)
{
    // A waypoint is marked when it's pushed, so it enters the stack once and cycles end. The
    // starting waypoints count as reached, and an empty aFrom reaches nothing. Ids index the
    // vectors unchecked, so they have to be in range.
    std::vector<bool> aSeen(aOut.size(), false);
    std::vector<int> aStack;
    for (int i : aFrom)
        if (!aSeen[i])
        {
            aSeen[i] = true;
            aStack.push_back(i);
        }
    while (!aStack.empty())
    {
        int i = aStack.back();
        aStack.pop_back();
        for (int t : aOut[i])
            if (!aSeen[t])
            {
                aSeen[t] = true;
                aStack.push_back(t);
            }
    }
    return aSeen;
}

// Splits the waypoints marked in aIn into parts joined by paths in either direction.
std::vector<std::vector<int>> Parts(const std::vector<std::vector<int>>& aOut, const std::vector<std::vector<int>>& aIn,
                                    const std::vector<bool>& aMember)
{
    // Starting points are tried in ascending order, so the parts come out ordered by their lowest
    // id.
    std::vector<std::vector<int>> aParts;
    std::vector<bool> aDone(aOut.size(), false);
    for (size_t s = 0; s < aOut.size(); ++s)
    {
        if (!aMember[s] || aDone[s])
            continue;
        std::vector<int> aPart, aStack{(int)s};
        aDone[s] = true;
        while (!aStack.empty())
        {
            int i = aStack.back();
            aStack.pop_back();
            aPart.push_back(i);
            // Unmarked waypoints don't join parts: with paths 1 -> 2 -> 3 and only 1 and 3 marked,
            // the result is two parts, {1} and {3}.
            for (const std::vector<int>* pNext : {&aOut[i], &aIn[i]})
                for (int t : *pNext)
                    if (aMember[t] && !aDone[t])
                    {
                        aDone[t] = true;
                        aStack.push_back(t);
                    }
        }
        // The stack yields ids in no useful order, while IdList needs them ascending to form
        // ranges.
        std::sort(aPart.begin(), aPart.end());
        aParts.push_back(aPart);
    }
    return aParts;
}

// Both lists have one entry per waypoint and mirror each other: t is in aOut[i] exactly when i is
// in aIn[t].
struct CAdjacency
{
    std::vector<std::vector<int>> aOut, aIn; // distinct targets and sources, self paths left out
};

CAdjacency Adjacency(const CWayGraph& cGraph)
{
    const int n = (int)cGraph.aNodes.size();
    CAdjacency c;
    c.aOut.resize(n);
    c.aIn.resize(n);
    // Targets outside 0..n-1 are dropped here, which is what lets the graph walks index by target
    // without a check. Testing aOut for duplicates is enough for both lists, since they're always
    // filled together.
    for (int i = 0; i < n; ++i)
        for (const CWayPath& p : cGraph.aNodes[i].aPaths)
            if (p.iTo != i && p.iTo >= 0 && p.iTo < n &&
                std::find(c.aOut[i].begin(), c.aOut[i].end(), p.iTo) == c.aOut[i].end())
            {
                c.aOut[i].push_back(p.iTo);
                c.aIn[p.iTo].push_back(i);
            }
    return c;
}

// The largest set of waypoints that all reach each other (the one with the lowest id among equals).
std::vector<int> LargestStronglyConnected(const CAdjacency& c)
{
    const int n = (int)c.aOut.size();
    // Kosaraju: finishing order on the arcs, then parts against the arcs in reverse finishing order.
    std::vector<int> aOrder;
    std::vector<bool> aSeen(n, false);
    for (int s = 0; s < n; ++s)
    {
        if (aSeen[s])
            continue;
        // An explicit stack in place of recursion, so a long chain of waypoints can't exhaust the
        // call stack. Each entry is a waypoint and the index of its next path to follow.
        std::vector<std::pair<int, size_t>> aStack{{s, 0}};
        aSeen[s] = true;
        while (!aStack.empty())
        {
            std::pair<int, size_t>& top = aStack.back();
            if (top.second < c.aOut[top.first].size())
            {
                // t is copied out and the index moved on before the push, because push_back may
                // move the stack's elements and leave top dangling.
                int t = c.aOut[top.first][top.second++];
                if (!aSeen[t])
                {
                    aSeen[t] = true;
                    aStack.push_back({t, 0});
                }
            }
            else
            {
                // A waypoint is finished once all its paths have been followed. For 0 -> 1, 1 -> 2
                // and 2 -> 1 the order is 2, 1, 0.
                aOrder.push_back(top.first);
                aStack.pop_back();
            }
        }
    }
    std::vector<int> aPart(n, -1), aBest;
    // Continuing that example: 0 goes first and has no sources, so it's a part alone. 1 then
    // collects 2 over aIn and skips 0, which is already taken, giving {1, 2} as the largest.
    for (int k = n - 1; k >= 0; --k)
    {
        int s = aOrder[k];
        if (aPart[s] >= 0)
            continue;
        std::vector<int> aMembers, aStack{s};
        aPart[s] = s;
        while (!aStack.empty())
        {
            int i = aStack.back();
            aStack.pop_back();
            aMembers.push_back(i);
            for (int t : c.aIn[i])
                if (aPart[t] < 0)
                {
                    aPart[t] = s;
                    aStack.push_back(t);
                }
        }
        std::sort(aMembers.begin(), aMembers.end());
        // The first part always wins on size, so aBest[0] isn't read while aBest is empty. In a
        // graph without paths all parts have size 1 and the result is waypoint 0; an empty graph
        // gives an empty result.
        if (aMembers.size() > aBest.size() || (aMembers.size() == aBest.size() && aMembers[0] < aBest[0]))
            aBest = aMembers;
    }
    return aBest;
}

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// Writes runs of consecutive ids as ranges: 0 1 2 5 7 8 becomes "0-2 5 7-8". The ids must be
// ascending and distinct, or runs are split; an empty list gives an empty string.
std::string IdList(const std::vector<int>& aIds)
{
    std::string s;
    for (size_t i = 0; i < aIds.size();)
    {
        size_t j = i;
        while (j + 1 < aIds.size() && aIds[j + 1] == aIds[j] + 1)
            ++j;
        if (!s.empty())
            s += ' ';
        s += std::to_string(aIds[i]);
        if (j > i)
            s += "-" + std::to_string(aIds[j]);
        i = j + 1;
    }
    return s;
}

// The result is ascending and without duplicates. It can be empty even with spawn points, when
// none has a waypoint close enough. pFindings may be null, and then such spawn points are passed
// over silently.
std::vector<int> SpawnWaypoints(const CWayGraph& cGraph, const sim::CMap* pMap, std::vector<CFinding>* pFindings)
{
    if (!pMap || pMap->m_aSpawns.empty())
        return LargestStronglyConnected(Adjacency(cGraph));
    std::vector<int> aSeeds;
    for (const sim::CSpawnPoint& s : pMap->m_aSpawns)
    {
        // Spawn origins are at the feet, so they're raised to the height of the waypoints before
        // measuring. A spawn at (50 50 0) is measured from (50 50 64), about 71 units from a
        // waypoint at (0 0 64).
        Vector vEye = s.m_vOrigin + Vector(0, 0, fEyeHeight);
        int iBest = -1;
        float fBest = 0;
        for (size_t i = 0; i < cGraph.aNodes.size(); ++i)
        {
            float d = vEye.DistTo(cGraph.aNodes[i].vOrigin);
            // A NaN distance taken as the first best would never be replaced, since no comparison
            // with it is true. Among equal distances the lowest id stays.
            if (std::isfinite(d) && (iBest < 0 || d < fBest))
            {
                iBest = (int)i;
                fBest = d;
            }
        }
        if (iBest >= 0 && fBest <= fSpawnReach)
            aSeeds.push_back(iBest);
        else if (pFindings)
            pFindings->push_back({true, "spawn point " + PointText(s.m_vOrigin) + ": no waypoint within " +
                                            FloatText(fSpawnReach) + " units" +
                                            (iBest >= 0 ? " (nearest " + std::to_string(iBest) + ")" : "")});
    }
    // Several spawn points can share a nearest waypoint; unique removes only neighbouring equals,
    // hence the sort first.
    std::sort(aSeeds.begin(), aSeeds.end());
    aSeeds.erase(std::unique(aSeeds.begin(), aSeeds.end()), aSeeds.end());
    return aSeeds;
}

// Findings are appended in the order of the tests. Their first value is false for an empty file
// and for one-way paths, and true for the rest.
std::vector<CFinding> CheckGraph(const CWayGraph& cGraph, const std::string& sFile, const sim::CMap* pMap)
{
    std::vector<CFinding> aFindings;
    const int n = (int)cGraph.aNodes.size();

    // The header keeps 64 characters of the map name, and the loader compares no more.
    const std::string sExtension = std::string(".") + CWaypoints::szExtension;
    // The size comparison has to come first: for a shorter name the subtraction would wrap round
    // and compare would throw. Files without the extension skip the name test.
    if (sFile.size() > sExtension.size() && sFile.compare(sFile.size() - sExtension.size(), sExtension.size(), sExtension) == 0 &&
        MapNameOfFile(sFile).substr(0, 64) != cGraph.sMapName)
        aFindings.push_back({true, "the file is named for map '" + MapNameOfFile(sFile) + "' but holds map '" +
                                       cGraph.sMapName + "': the plugin refuses it (Error loading waypoints: map name mismatch.s)"});
    // With no waypoints there's nothing for the other tests to look at, though a name finding made
    // above is still returned.
    if (n == 0)
    {
        aFindings.push_back({false, "the file holds no waypoints"});
        return aFindings;
    }

    // Positions: inside the range of Source maps, and inside the map when one is given.
    Vector vLo(-CWaypoints::iGridHalfSpan, -CWaypoints::iGridHalfSpan, -CWaypoints::iGridHalfSpan);
    Vector vHi(CWaypoints::iGridHalfSpan, CWaypoints::iGridHalfSpan, CWaypoints::iGridHalfSpan);
    // The limits come from iGridHalfSpan but the numbers in this text are written out, so the two
    // have to be changed together.
    std::string sRange = "the map's range -16384..16384";
    if (pMap && !pMap->m_cWorld.Empty())
    {
        pMap->Bounds(vLo, vHi);
        sRange = "map '" + pMap->m_sName + "' " + PointText(vLo) + " .. " + PointText(vHi);
    }
    for (int i = 0; i < n; ++i)
    {
        const Vector& v = cGraph.aNodes[i].vOrigin;
        // Finite is needed because each comparison with NaN is false, which would let such a
        // position pass as inside. A position exactly on a limit is accepted.
        if (!Finite(v) || v.x < vLo.x || v.y < vLo.y || v.z < vLo.z || v.x > vHi.x || v.y > vHi.y || v.z > vHi.z)
            aFindings.push_back({true, "waypoint " + std::to_string(i) + ": position " + PointText(v) + " is outside " + sRange});
    }

    // A waypoint inside a solid box (or a BSP map's solid brush) is where no player can stand.
    if (pMap)
        for (int i = 0; i < n; ++i)
        {
            const Vector& v = cGraph.aNodes[i].vOrigin;
            for (const sim::CBrush& b : pMap->m_cWorld.Brushes())
            {
                // The comparisons are strict, so a point on a face is outside: in a box from z -16
                // to 0, a waypoint at z -8 can be inside but one at z 0 can't.
                bool bInside = (b.m_iContents & CONTENTS_SOLID) && b.m_vMins.x < v.x && v.x < b.m_vMaxs.x &&
                               b.m_vMins.y < v.y && v.y < b.m_vMaxs.y && b.m_vMins.z < v.z && v.z < b.m_vMaxs.z;
                // The bounds only enclose a slanted brush, so the point must also lie behind all
                // its planes. With no planes the result of the box test stands.
                for (const sim::CPlane& p : b.m_aPlanes)
                    bInside = bInside && v.Dot(p.m_vNormal) < p.m_fDist;
                if (bInside)
                {
                    aFindings.push_back({true, "waypoint " + std::to_string(i) + ": position " + PointText(v) +
                                                   " is inside the solid " + (b.m_bBox ? "box " : "brush ") +
                                                   PointText(b.m_vMins) + " .. " + PointText(b.m_vMaxs)});
                    // One finding per waypoint is enough, even where solids overlap.
                    break;
                }
            }
        }

    // Paths of each waypoint on their own.
    for (int i = 0; i < n; ++i)
    {
        // Counts the paths as stored, since the adjacency built later drops the very ones looked
        // for here. The map keeps the findings ordered by target.
        std::map<int, int> aCount;
        for (const CWayPath& p : cGraph.aNodes[i].aPaths)
            ++aCount[p.iTo];
        for (const auto& c : aCount)
        {
            if (c.first == i)
                aFindings.push_back({true, "waypoint " + std::to_string(i) + ": path to itself"});
            else if (c.second > 1)
                aFindings.push_back({true, "waypoint " + std::to_string(i) + ": " + std::to_string(c.second) +
                                               " paths to waypoint " + std::to_string(c.first)});
            // Separate from the chain above, so two paths to waypoint 9 in a graph of 4 give both
            // the duplicate line and the missing one.
            if (c.first < 0 || c.first >= n)
                aFindings.push_back({true, "waypoint " + std::to_string(i) + ": path to missing waypoint " + std::to_string(c.first)});
        }
    }

    const CAdjacency c = Adjacency(cGraph);
    std::vector<bool> aIsolated(n, false);
    // A lone waypoint has nothing to connect to and isn't reported. Otherwise one whose paths all
    // lead to itself or to missing waypoints counts as having none.
    if (n > 1)
        for (int i = 0; i < n; ++i)
            if (c.aOut[i].empty() && c.aIn[i].empty())
            {
                aIsolated[i] = true;
                aFindings.push_back({true, "waypoint " + std::to_string(i) + ": no paths"});
            }

    // One-way paths, one line per waypoint they leave.
    for (int i = 0; i < n; ++i)
    {
        std::vector<int> aOneWay;
        for (int t : c.aOut[i])
            if (std::find(c.aOut[t].begin(), c.aOut[t].end(), i) == c.aOut[t].end())
                aOneWay.push_back(t);
        std::sort(aOneWay.begin(), aOneWay.end());
        if (!aOneWay.empty())
            aFindings.push_back({false, "waypoint " + std::to_string(i) + ": one-way path" +
                                            (aOneWay.size() > 1 ? "s" : "") + " to " + IdList(aOneWay)});
    }

    // Reach from where bots spawn, and the way back to it.
    const std::vector<int> aSpawns = SpawnWaypoints(cGraph, pMap, &aFindings);
    // Without a start everything would count as unreached; the spawn points that found no waypoint
    // have already been reported.
    if (n > 1 && !aSpawns.empty())
    {
        const std::vector<bool> aFromSpawn = Reach(c.aOut, aSpawns);
        // Following the paths backwards from the start marks the waypoints that have a way to it.
        const std::vector<bool> aToSpawn = Reach(c.aIn, aSpawns);
        std::vector<bool> aUnreached(n), aTrapped(n);
        for (int i = 0; i < n; ++i)
        {
            // Waypoints without paths already have their own line, and aTrapped requires being
            // reached, so no waypoint lands in both groups. A one-way drop from the main part to a
            // dead end is trapped, not unreached.
            aUnreached[i] = !aFromSpawn[i] && !aIsolated[i];
            aTrapped[i] = aFromSpawn[i] && !aToSpawn[i];
        }
        // This must stay the same condition SpawnWaypoints uses to choose its start, or the texts
        // would describe the wrong one.
        const bool bMapSpawns = pMap && !pMap->m_aSpawns.empty();
        const std::string sFrom = bMapSpawns ? "no spawn point reaches " : "not reached from the main part (the " +
                                                                               std::to_string(aSpawns.size()) +
                                                                               " waypoints that all reach each other)";
        const std::string sBack = bMapSpawns ? "no path leads back to a spawn point" : "no path leads back to the main part";
        auto Waypoints = [](const std::vector<int>& aPart) {
            return "waypoint" + std::string(aPart.size() > 1 ? "s " : " ") + IdList(aPart) + ": ";
        };
        // A separate pair 4 and 5 beside a main part of 4 gives one line: "waypoints 4-5: not
        // reached from the main part (the 4 waypoints that all reach each other)".
        for (const std::vector<int>& aPart : Parts(c.aOut, c.aIn, aUnreached))
            aFindings.push_back(
                {true, Waypoints(aPart) + sFrom + (bMapSpawns ? (aPart.size() > 1 ? "them" : "it") : "")});
        for (const std::vector<int>& aPart : Parts(c.aOut, c.aIn, aTrapped))
            aFindings.push_back({true, Waypoints(aPart) + sBack});
    }
    return aFindings;
}

} // namespace waytool
