// Waypoint generation: items hung in the air where a jump pad's throw passes. A player thrown by the pad picks
// them up in flight, as the game does when his box touches an item's. Along the flight the flood traced for
// each throw path, an item without ground under it whose box the flying player's box meets gets a waypoint
// at his eye there, and the throw's start leads through those waypoints, in the order the flight meets them,
// to its landing.
#include <cmath>

#include "waypoint_generator_state.h"

#include "logging.h"

namespace waypoint_generation
{
namespace
{
// The box of an item without ground under it (from its entity; the game's 16-unit item box where it has
// none).
struct CHungItem
{
    Vector vOrigin, vMins, vMaxs;
};
kest::vector<CHungItem> aHungItems;

void FindHungItems()
{
    aHungItems.clear();
    for (int i = 0; i < aSeedInfo.size(); ++i)
    {
        if (aSeedInfo[i].bSpawn || aSeedInfo[i].iSample != -1)
            continue;
        const Vector& vOrigin = aSeedPoints[i];
        CHungItem h{vOrigin, vOrigin - Vector(8.0f, 8.0f, 0.0f), vOrigin + Vector(8.0f, 8.0f, 16.0f)};
        for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
        {
            const kest::vector<CEntity>& aItems = CItems::GetItems(iType);
            for (int k = 0; k < aItems.size(); ++k)
            {
                ICollideable* pCollideable =
                    aItems[k].pEdict && !aItems[k].IsFreed() ? aItems[k].pEdict->GetCollideable() : nullptr;
                if (pCollideable == nullptr || aItems[k].vOrigin.DistToSqr(vOrigin) > 1.0f)
                    continue;
                Vector vMins, vMaxs;
                pCollideable->WorldSpaceSurroundingBounds(&vMins, &vMaxs);
                if (vMins.x < vMaxs.x && vMins.y < vMaxs.y)
                {
                    h.vMins = vMins;
                    h.vMaxs = vMaxs;
                }
            }
        }
        aHungItems.push_back(h);
    }
}

// The items the flight meets, in its order: the eye of the flying player, while his box touches the item's,
// where it comes nearest to the eye of a player standing at the item.
void PickupsOf(const kest::vector<Vector>& aTrack, float fHeight, kest::vector<Vector>& aEyes)
{
    const Vector vEye(0.0f, 0.0f, fHeight - (float)(CMod::iPlayerHeight - CMod::iPlayerEye));
    struct CPickup
    {
        int iItem;
        float fWhen; // along the track: segment and fraction
        float fOffSqr;
        Vector vEye;
    };
    kest::vector<CPickup> aPickups;
    for (int s = 0; s + 1 < aTrack.size(); ++s)
    {
        const Vector &a = aTrack[s], &b = aTrack[s + 1];
        for (int i = 0; i < aHungItems.size(); ++i)
        {
            const CHungItem& h = aHungItems[i];
            float fEnter, fLeave;
            if (!CMapVolumes::MeetsOnWay(a, b, fHeight, h.vMins, h.vMaxs, fEnter, fLeave))
                continue;
            const Vector vStanding = h.vOrigin + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye), vWay = b - a;
            float fLength2 = vWay.LengthSqr();
            float t = fLength2 > 0.0f ? (vStanding - vEye - a).Dot(vWay) / fLength2 : 0.0f;
            t = std::fmax(fEnter, std::fmin(fLeave, t));
            CPickup p{i, (float)s + t, 0.0f, a + vWay * t + vEye};
            p.fOffSqr = p.vEye.DistToSqr(vStanding);
            int k = 0;
            while (k < aPickups.size() && aPickups[k].iItem != i)
                ++k;
            if (k == aPickups.size())
                aPickups.push_back(p);
            else if (p.fOffSqr < aPickups[k].fOffSqr)
                aPickups[k] = p;
        }
    }
    // In the flight's order.
    for (int i = 1; i < aPickups.size(); ++i)
        for (int k = i; k > 0 && aPickups[k].fWhen < aPickups[k - 1].fWhen; --k)
        {
            CPickup p = aPickups[k];
            aPickups[k] = aPickups[k - 1];
            aPickups[k - 1] = p;
        }
    for (int i = 0; i < aPickups.size(); ++i)
        aEyes.push_back(aPickups[i].vEye);
}

// How near (feet to where they would touch it) the flight passes an item it does not meet: a thrown player who
// steers for it in the air may come that much nearer.
const float fSteerReach = 64.0f;
// A steered flight must still land this near the throw path's end.
const float fLandingSlack = 96.0f;

float SquaredOffBox(const Vector& v, const Vector& vLow, const Vector& vHigh)
{
    float f = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        float d = std::fmax(0.0f, std::fmax(vLow[k] - v[k], v[k] - vHigh[k]));
        f += d * d;
    }
    return f;
}

// The items the track misses, but by less than fSteerReach, with where along it they come nearest.
void NearMisses(const kest::vector<Vector>& aTrack, float fHeight, const kest::vector<Vector>& aEyes,
                kest::vector<int>& aItems, kest::vector<float>& aWhen)
{
    const int iLooks = 4;
    for (int i = 0; i < aHungItems.size(); ++i)
    {
        const CHungItem& h = aHungItems[i];
        const Vector vLow = h.vMins - Vector(fHalfWidth, fHalfWidth, fHeight), vHigh = h.vMaxs + Vector(fHalfWidth, fHalfWidth, 0.0f);
        bool bMet = false;
        for (int k = 0; k < aEyes.size() && !bMet; ++k)
            bMet = SquaredOffBox(aEyes[k] - Vector(0.0f, 0.0f, fHeight - 8.0f), vLow, vHigh) <= 4.0f;
        float fBest = fSteerReach * fSteerReach, fWhen = -1.0f;
        for (int s = 0; s + 1 < aTrack.size() && !bMet; ++s)
            for (int k = 0; k < iLooks; ++k)
            {
                float t = (float)k / iLooks;
                float f = SquaredOffBox(aTrack[s] + (aTrack[s + 1] - aTrack[s]) * t, vLow, vHigh);
                if (f < fBest)
                {
                    fBest = f;
                    fWhen = (float)s + t;
                }
            }
        if (!bMet && fWhen >= 0.0f)
        {
            aItems.push_back(i);
            aWhen.push_back(fWhen);
        }
    }
}

// The throw flown again from where the track starts, the player steering in the air for the items the track
// misses (and those it meets) in the track's order, then for the landing, as a bot does for the waypoints of
// its route: its track, when it lands near the landing.
bool SteeredPast(const kest::vector<Vector>& aTrack, float fHeight, const kest::vector<Vector>& aEyes,
                 const Vector& vLanding, kest::vector<Vector>& aSteered)
{
    kest::vector<int> aItems;
    kest::vector<float> aWhen;
    NearMisses(aTrack, fHeight, aEyes, aItems, aWhen);
    int iPad = aTrack.empty() ? -1 : CMapVolumes::Touching(aTrack[0], fHeight);
    Vector vVelocity;
    if (aItems.empty() || iPad == -1 || !CMapVolumes::Throw(iPad, aTrack[0], vVelocity))
        return false;
    // Points in the track's order: the missed items, and the met ones (where the track is nearest each eye).
    kest::vector<Vector> aPoints;
    kest::vector<float> aOrder;
    for (int i = 0; i < aItems.size(); ++i)
    {
        aPoints.push_back(aHungItems[aItems[i]].vOrigin);
        aOrder.push_back(aWhen[i]);
    }
    for (int k = 0; k < aEyes.size(); ++k)
    {
        float fBest = 1e30f, fWhen = 0.0f;
        for (int s = 0; s < aTrack.size(); ++s)
        {
            float f = aTrack[s].DistToSqr(aEyes[k] - Vector(0.0f, 0.0f, fHeight - 8.0f));
            if (f < fBest)
            {
                fBest = f;
                fWhen = (float)s;
            }
        }
        aPoints.push_back(aEyes[k]);
        aOrder.push_back(fWhen);
    }
    CSteerPoints cSteer;
    for (int n = 0; n < aPoints.size(); ++n)
    {
        int iFirst = -1;
        for (int i = 0; i < aPoints.size(); ++i)
            if (aOrder[i] >= 0.0f && (iFirst == -1 || aOrder[i] < aOrder[iFirst]))
                iFirst = i;
        cSteer.aPoints.push_back(aPoints[iFirst]);
        aOrder[iFirst] = -1.0f;
    }
    cSteer.aPoints.push_back(vLanding);
    Vector vDown, vDownVelocity;
    int iTeleport = -1;
    aSteered.clear();
    return Fly(iPad, aTrack[0], vVelocity, fHeight, vDown, vDownVelocity, iTeleport, nullptr, &aSteered, &cSteer) &&
           vDown.DistToSqr(vLanding) <= fLandingSlack * fLandingSlack;
}
} // namespace

kest::vector<CFlightPickups> aFlightPickups;

bool FlyPastItems()
{
    if (iStage == 0)
    {
        aFlightPickups.clear();
        FindHungItems();
        iStage = 1;
        iIndex = 0;
    }
    while (iIndex < aTested.size() && !aHungItems.empty())
    {
        if (!Visited())
            return false;
        const CTested& t = aTested[iIndex++];
        if (!t.bPath || t.iMove != EMoveThrow)
            continue;
        // The flight the flood traced for this way onto the pad.
        const kest::vector<Vector>* pTrack = nullptr;
        bool bCrouched = false;
        for (int i = 0; i < aVolumeMoves.size() && pTrack == nullptr; ++i)
        {
            const CVolumeMove& m = aVolumeMoves[i];
            if (m.iFrom == t.iFrom && m.iTo == t.iTo && m.iTrack != -1)
            {
                pTrack = &aThrowTracks[m.iTrack];
                bCrouched = m.bCrouched;
            }
        }
        if (pTrack == nullptr)
            continue;
        CFlightPickups f{t.iFrom, t.iTo, t.iFlags, t.iArgument, {}};
        const float fHeight = bCrouched ? fCrouchedHeight : (float)CMod::iPlayerHeight;
        PickupsOf(*pTrack, fHeight, f.aEyes);
        // Steering for the items it passes near, he may pick up more.
        kest::vector<Vector> aSteered, aMore;
        if (SteeredPast(*pTrack, fHeight, f.aEyes, aSamples[t.iTo].vFeet, aSteered))
        {
            PickupsOf(aSteered, fHeight, aMore);
            if (aMore.size() > f.aEyes.size())
                f.aEyes = aMore;
        }
        if (f.aEyes.empty())
            continue;
        const Vector &vFrom = aSamples[t.iFrom].vFeet, &vTo = aSamples[t.iTo].vFeet;
        TVX_LOG(ELogLevelDebug, nullptr, "The throw from (%.0f %.0f %.0f) to (%.0f %.0f %.0f) passes %d items hung in the air.",
                vFrom.x, vFrom.y, vFrom.z, vTo.x, vTo.y, vTo.z, f.aEyes.size());
        aFlightPickups.push_back(f);
    }
    aHungItems.clear();
    return true;
}

int AddFlightWaypoints()
{
    // Only throws that bots come to: from a waypoint the paths lead to from where they spawn.
    kest::vector<bool> aReached;
    aReached.resize(CWaypoints::Size(), false);
    kest::vector<int> aOpen;
    for (int i = 0; i < aSpawnSamples.size(); ++i)
    {
        int id = aSamples[aSpawnSamples[i]].iWaypoint;
        if (id != -1 && !aReached[id])
        {
            aReached[id] = true;
            aOpen.push_back(id);
        }
    }
    while (!aOpen.empty())
    {
        int id = aOpen.back();
        aOpen.pop_back();
        for (const TWaypointArc& a : CWaypoints::GetPaths(id))
            if (!aReached[a.target])
            {
                aReached[a.target] = true;
                aOpen.push_back(a.target);
            }
    }
    int iPaths = 0;
    for (int i = 0; i < aFlightPickups.size(); ++i)
    {
        const CFlightPickups& f = aFlightPickups[i];
        int a = aSamples[f.iFrom].iWaypoint, b = aSamples[f.iTo].iWaypoint;
        if (a == -1 || b == -1 || !aReached[a] || !CWaypoints::HasPath(a, b))
            continue;
        // A bot on the way to the first item must step into the pad for it (then flies on past the others).
        int iPad = CMapVolumes::Link(CWaypoints::Get(a).vOrigin, f.aEyes[0]);
        if (iPad == -1 || CMapVolumes::Get(iPad).iType != CMapVolumes::EVolumePush)
        {
            TVX_LOG(ELogLevelDebug, nullptr, "No way into a jump pad from waypoint %d to the item at (%.0f %.0f %.0f).",
                    a, f.aEyes[0].x, f.aEyes[0].y, f.aEyes[0].z);
            continue;
        }
        // The landing's damage comes at the end; the jump onto a raised pad at the start.
        int iPrev = a;
        for (int k = 0; k < f.aEyes.size(); ++k)
        {
            int id = CWaypoints::Add(f.aEyes[k]);
            TVX_LOG(ELogLevelDebug, nullptr, "Waypoint %d in the air at (%.0f %.0f %.0f), on the throw from %d to %d.", id,
                    f.aEyes[k].x, f.aEyes[k].y, f.aEyes[k].z, a, b);
            if (CWaypoints::CreatePath(iPrev, id, 0.0f, f.iFlags & ~(iPrev == a ? FPathDamage : FPathDamage | FPathJump)))
            {
                CWaypoints::GetPath(iPrev, id)->iArgument = iPrev == a ? f.iArgument : 0;
                ++iPaths;
            }
            iPrev = id;
        }
        if (CWaypoints::CreatePath(iPrev, b, 0.0f, f.iFlags & ~FPathJump))
            ++iPaths;
    }
    aFlightPickups.clear();
    return iPaths;
}
} // namespace waypoint_generation
