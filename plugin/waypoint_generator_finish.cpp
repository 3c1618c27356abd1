// Rooms, item types, the strongly connected parts of the new graph and the waypoints it keeps.
#include "waypoint_generator_state.h"

#include <cmath>
#include <cstring>

#include "weapon.h"

namespace waypoint_generation
{
// Rooms: passages (narrow samples) separate them.

// One slice: true when it is done. Then every chosen sample has its vote in aRoomVotes: the room of its own
// sample, else of the first sample of its region that has one.
bool FindRooms()
{
    if (iStage == 0)
    {
        // A store per sample: the whole loop costs less than a trace.
        for (int i = 0; i < aSamples.size(); ++i)
            aSamples[i].iRoom = -1;
        iStage = 1;
        iIndex = 0;
        aRoomSizes.clear();
    }
    while (iStage == 1)
    {
        if (iHead < aFront.size())
        {
            int iRoom = aRoomSizes.size() - 1;
            ++aRoomSizes[iRoom];
            const CSample& s = aSamples[aFront[iHead++]];
            for (int k = 0; k < s.aLinks.size() + s.aFrom.size(); ++k)
            {
                int iNext = k < s.aLinks.size() ? s.aLinks[k].iTo : s.aFrom[k - s.aLinks.size()];
                const CSample& n = aSamples[iNext];
                // Rooms are walked through, not dropped or climbed into.
                if (k < s.aLinks.size() && s.aLinks[k].iMove != EMoveWalk)
                    continue;
                if (n.iRoom != -1 || IsNarrow(n) || n.bCrouchOnly)
                    continue;
                aSamples[iNext].iRoom = iRoom;
                aFront.push_back(iNext);
            }
        }
        else if (iIndex < aSamples.size())
        {
            int i = iIndex++;
            if (aSamples[i].iRoom == -1 && !IsNarrow(aSamples[i]) && !aSamples[i].bCrouchOnly)
            {
                aSamples[i].iRoom = aRoomSizes.size();
                aRoomSizes.push_back(0);
                aFront.clear();
                iHead = 0;
                aFront.push_back(i);
            }
        }
        else
        {
            iStage = 2;
            iIndex = 0;
            aRoomVotes.clear();
            aRoomVotes.resize(aChosen.size(), -1);
            break;
        }
        if (!Visited())
            return false;
    }
    while (iIndex < aSamples.size())
    {
        int i = iIndex++;
        const CSample& s = aSamples[i];
        if (s.iRegion != -1 && s.iRoom != -1)
        {
            int c = aSamples[s.iRegion].iWaypoint;
            if (aRoomVotes[c] == -1 || s.iRegion == i)
                aRoomVotes[c] = s.iRoom;
        }
        if (!Visited())
            return false;
    }
    return true;
}

// Health or armour an item gives (the game's skill settings), 0 when unknown.
static int ItemAmount(const char* szClass)
{
    struct CAmount
    {
        const char* szClass;
        int iAmount;
    };
    static const CAmount aAmounts[] = {{"item_healthkit", 25}, {"item_healthvial", 10}, {"item_battery", 15}};
    for (const CAmount& a : aAmounts)
        if (std::strcmp(a.szClass, szClass) == 0)
            return a.iAmount;
    return 0;
}

void TypeItemWaypoint(int iType, const CEntity& cItem, int id)
{
    CWaypoint& w = CWaypoints::Get(id);
    const char* szClass = cItem.pEdict ? cItem.pEdict->GetClassName() : "";
    if (iType == EEntityTypeHealth)
    {
        w.iFlags |= FWaypointHealth;
        SetHealth(w.iArgument, ItemAmount(szClass));
    }
    else if (iType == EEntityTypeArmor)
    {
        w.iFlags |= FWaypointArmor;
        SetArmor(w.iArgument, ItemAmount(szClass));
    }
    else if (iType == EEntityTypeWeapon)
    {
        int iWeapon = CWeapons::GetIdFromWeaponName(szClass);
        w.iFlags |= FWaypointWeapon;
        if (iWeapon >= 0 && iWeapon <= 15)
            SetWeapon(w.iArgument, iWeapon, 0);
    }
    else if (iType == EEntityTypeAmmo)
    {
        bool bSecondary = false;
        int iAmount = 0;
        int iWeapon = CWeapons::GetIdFromAmmo(cItem.pItemClass, bSecondary, iAmount);
        w.iFlags |= FWaypointAmmo;
        if (iWeapon >= 0 && iWeapon <= 15)
        {
            // An ammunition waypoint that is no weapon waypoint too names the weapon it feeds.
            if (!(w.iFlags & FWaypointWeapon))
                SetWeapon(w.iArgument, iWeapon, 0);
            SetAmmo(w.iArgument, iAmount > 127 ? 127 : iAmount, bSecondary);
        }
    }
}

// Strongly connected components of a graph of n nodes (iterative Tarjan) whose arcs fnArc(v, k) gives, the
// k-th arc of v, -1 past the last; their number, and the id of the component of every node in aComponent.
template <class TArc> static int StrongComponents(int n, TArc fnArc, kest::vector<int>& aComponent)
{
    aComponent.clear();
    aComponent.resize(n, -1);
    kest::vector<int> aIndex, aLow, aStack, aCall, aArc;
    aIndex.resize(n, -1);
    aLow.resize(n, 0);
    kest::vector<bool> aOnStack;
    aOnStack.resize(n, false);
    int iNextIndex = 0, iComponents = 0;
    for (int iRoot = 0; iRoot < n; ++iRoot)
    {
        if (aIndex[iRoot] != -1)
            continue;
        aCall.push_back(iRoot);
        aArc.push_back(0);
        aIndex[iRoot] = aLow[iRoot] = iNextIndex++;
        aStack.push_back(iRoot);
        aOnStack[iRoot] = true;
        while (!aCall.empty())
        {
            int v = aCall.back();
            int& k = aArc.back();
            int w = fnArc(v, k);
            if (w != -1)
            {
                ++k;
                if (aIndex[w] == -1)
                {
                    aIndex[w] = aLow[w] = iNextIndex++;
                    aStack.push_back(w);
                    aOnStack[w] = true;
                    aCall.push_back(w);
                    aArc.push_back(0);
                }
                else if (aOnStack[w] && aIndex[w] < aLow[v])
                    aLow[v] = aIndex[w];
                continue;
            }
            if (aLow[v] == aIndex[v])
            {
                do
                {
                    w = aStack.back();
                    aStack.pop_back();
                    aOnStack[w] = false;
                    aComponent[w] = iComponents;
                } while (w != v);
                ++iComponents;
            }
            aCall.pop_back();
            aArc.pop_back();
            if (!aCall.empty() && aLow[v] < aLow[aCall.back()])
                aLow[aCall.back()] = aLow[v];
        }
    }
    return iComponents;
}

// Strongly connected components of the new graph.
int Components(kest::vector<int>& aComponent)
{
    return StrongComponents(
        CWaypoints::Size(),
        [](int v, int k)
        {
            TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(v);
            return k < aPaths.size() ? aPaths[k].target : -1;
        },
        aComponent);
}

// The main strongly connected component: the one most spawn points and items lie at (a waypoint of it
// within 64 units), the larger on a tie; -1 when the graph is empty. Not simply the largest: on a map
// with a deep pit the pit's floor can outgrow the rooms above it.
int MainComponent(const kest::vector<int>& aComponent, int iComponents)
{
    kest::vector<int> aSize, aVotes;
    aSize.resize(iComponents, 0);
    aVotes.resize(iComponents, 0);
    for (int i = 0; i < aComponent.size(); ++i)
        ++aSize[aComponent[i]];
    for (int i = 0; i < aSeedPoints.size(); ++i)
    {
        Vector vEye = aSeedPoints[i] + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        int id = CWaypoints::GetNearestWaypoint(vEye, nullptr, false, 64.5f);
        if (id != -1)
            ++aVotes[aComponent[id]];
    }
    int iMain = -1;
    for (int c = 0; c < iComponents; ++c)
        if (iMain == -1 || aVotes[c] > aVotes[iMain] || (aVotes[c] == aVotes[iMain] && aSize[c] > aSize[iMain]))
            iMain = c;
    return iMain;
}

// The chosen sample whose waypoint is nearest to a player standing at vFeet, within fDistance; -1 none.
static int NearestChosen(const Vector& vFeet, float fDistance)
{
    int cx = CellOf(vFeet.x), cy = CellOf(vFeet.y), cz = CellOf(vFeet.z);
    int r = (int)std::ceil(fDistance / CellSize());
    float fBest = fDistance * fDistance;
    int iBest = -1;
    for (int x = cx - r; x <= cx + r; ++x)
        for (int y = cy - r; y <= cy + r; ++y)
            for (int z = cz - r; z <= cz + r; ++z)
            {
                kest::vector<int>& aBucket = cChosenCells.Get(x, y, z);
                for (int i = 0; i < aBucket.size(); ++i)
                {
                    float d = aSamples[aBucket[i]].vFeet.DistToSqr(vFeet);
                    if (d < fBest || (d == fBest && iBest == -1))
                    {
                        fBest = d;
                        iBest = aBucket[i];
                    }
                }
            }
    return iBest;
}

// Which waypoints the graph keeps, by chosen sample (aKept): those from which a way of paths leads to a part
// where bots spawn (strongly connected, with a spawn point's waypoint within 64 units). A bot sent
// elsewhere (a flooded pit nobody climbs out of) would stay. Parts with a spawn point are kept whatever
// their paths, since bots start there; all are kept when no spawn point has a waypoint near it. Worked out
// on the tested paths before the graph is made, so that it is made once.
void FindKept(kest::vector<bool>& aKept)
{
    const int n = aChosen.size();
    // The paths out of and into every waypoint, in the order they were tested.
    kest::vector<int> aOutStart, aOut, aInStart, aIn;
    aOutStart.resize(n + 1, 0);
    aInStart.resize(n + 1, 0);
    for (int i = 0; i < aTested.size(); ++i)
        if (aTested[i].bPath)
        {
            ++aOutStart[aSamples[aTested[i].iFrom].iWaypoint + 1];
            ++aInStart[aSamples[aTested[i].iTo].iWaypoint + 1];
        }
    for (int i = 0; i < n; ++i)
    {
        aOutStart[i + 1] += aOutStart[i];
        aInStart[i + 1] += aInStart[i];
    }
    aOut.resize(aOutStart[n], 0);
    aIn.resize(aInStart[n], 0);
    {
        kest::vector<int> aOutNext = aOutStart, aInNext = aInStart;
        for (int i = 0; i < aTested.size(); ++i)
            if (aTested[i].bPath)
            {
                int a = aSamples[aTested[i].iFrom].iWaypoint, b = aSamples[aTested[i].iTo].iWaypoint;
                aOut[aOutNext[a]++] = b;
                aIn[aInNext[b]++] = a;
            }
    }
    kest::vector<int> aComponent;
    int iComponents = StrongComponents(
        n, [&](int v, int k) { return aOutStart[v] + k < aOutStart[v + 1] ? aOut[aOutStart[v] + k] : -1; }, aComponent);
    kest::vector<bool> aSpawnPart;
    aSpawnPart.resize(iComponents, false);
    bool bAnySpawnPart = false;
    for (int i = 0; i < aSpawnPoints.size(); ++i)
    {
        int id = NearestChosen(aSpawnPoints[i], 64.5f);
        if (id != -1)
            aSpawnPart[aComponent[aSamples[id].iWaypoint]] = bAnySpawnPart = true;
    }
    aKept.clear();
    aKept.resize(n, !bAnySpawnPart);
    if (!bAnySpawnPart)
        return;
    // Backwards from the parts with spawn points along the paths.
    kest::vector<int> aWay;
    for (int i = 0; i < n; ++i)
        if (aSpawnPart[aComponent[i]])
        {
            aKept[i] = true;
            aWay.push_back(i);
        }
    for (int iWay = 0; iWay < aWay.size(); ++iWay)
        for (int k = aInStart[aWay[iWay]]; k < aInStart[aWay[iWay] + 1]; ++k)
            if (!aKept[aIn[k]])
            {
                aKept[aIn[k]] = true;
                aWay.push_back(aIn[k]);
            }
}

// A point has a waypoint of component iMain within 64 units.
void FindCoverage(const kest::vector<int>& aComponent, int iMain, kest::vector<char>& aCoverage)
{
    int n = CWaypoints::Size();
    aCoverage.clear();
    aCoverage.resize(n, ECoverNone);
    if (iMain == -1)
        return;
    // Backwards along the paths from the main component.
    kest::vector<kest::vector<int>> aInto;
    aInto.resize(n);
    for (int v = 0; v < n; ++v)
        for (const TWaypointArc& a : CWaypoints::GetPaths(v))
            aInto[a.target].push_back(v);
    kest::vector<int> aOpen;
    for (int v = 0; v < n; ++v)
        if (aComponent[v] == iMain)
        {
            aCoverage[v] = ECoverMain;
            aOpen.push_back(v);
        }
    while (!aOpen.empty())
    {
        int v = aOpen.back();
        aOpen.pop_back();
        for (int i = 0; i < aInto[v].size(); ++i)
        {
            int u = aInto[v][i];
            if (aCoverage[u] == ECoverNone)
            {
                aCoverage[u] = ECoverLeadsToMain;
                aOpen.push_back(u);
            }
        }
    }
}

bool Covered(const Vector& vPoint, const kest::vector<char>& aCoverage, bool bSpawn)
{
    Vector vEye = vPoint + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
    const char iNeeded = bSpawn ? ECoverLeadsToMain : ECoverMain;
    bool bFound = false;
    CWaypoints::ForEachNear(vEye,
                            [&](int id)
                            {
                                if (aCoverage[id] >= iNeeded &&
                                    CWaypoints::Get(id).vOrigin.DistToSqr(vEye) <= 64.0f * 64.0f + 1.0f)
                                    bFound = true;
                            });
    return bFound;
}
} // namespace waypoint_generation
