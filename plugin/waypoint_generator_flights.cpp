// Waypoint generation: items hung in the air where a jump pad's throw passes. A player thrown by the pad picks
// them up in flight, as the game does when his box touches an item's. Every throw path is flown again from
// where a bot steps into its pad; an item without ground under it whose box the flying player's box meets
// gets a waypoint at his eye there (nearest the item), and the throw's start leads through those waypoints,
// in the order the flight meets them, to its landing.
#include <cmath>

#include "waypoint_generator_state.h"

namespace waypoint_generation
{
namespace
{
// The box of an item without ground under it (from its entity; the game's 16-unit item box where it has
// none).
struct CHungItem
{
    Vector vMins, vMaxs;
};
kest::vector<CHungItem> aHungItems;

// A landing counts as the throw path's end this near its sample (the flood's flight started where its hull
// first met the pad, a bot's where it walks in).
const float fLandingSlack = 96.0f;

void FindHungItems()
{
    aHungItems.clear();
    for (int i = 0; i < aSeedInfo.size(); ++i)
    {
        if (aSeedInfo[i].bSpawn || aSeedInfo[i].iSample != -1)
            continue;
        const Vector& vOrigin = aSeedPoints[i];
        CHungItem h{vOrigin - Vector(8.0f, 8.0f, 0.0f), vOrigin + Vector(8.0f, 8.0f, 16.0f)};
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

// The flight of the throw path from sample iFrom to iTo, as a bot takes it (into the pad the straight way
// from the path's start, crouched when the path says so), with the feet along it: false when it does not
// come down near iTo. As the flood does, a throw that falls back by its pad is steered each way along the
// grid, the one that lands there taken.
bool FlightOf(int iFrom, int iTo, TPathFlags iFlags, int& iPad, kest::vector<Vector>& aTrack, float& fHeight)
{
    const Vector vFromEye = Eye(iFrom, aSamples[iFrom].bCrouchOnly), vToEye = Eye(iTo, aSamples[iTo].bCrouchOnly);
    iPad = CMapVolumes::Link(vFromEye, vToEye);
    if (iPad == -1 || CMapVolumes::Get(iPad).iType != CMapVolumes::EVolumePush)
        return false;
    Vector vFeet = CMapVolumes::EntryPoint(iPad, vFromEye);
    fHeight = (float)CMod::iPlayerHeight;
    if ((iFlags & FPathCrouch) && !(iFlags & FPathJump))
    {
        vFeet.z += fHeight - fCrouchedHeight; // legs pulled up, the head where it was
        fHeight = fCrouchedHeight;
    }
    Vector vVelocity;
    if (!CMapVolumes::Throw(iPad, vFeet, vVelocity))
        return false;
    for (int d = -1; d < 4; ++d)
    {
        const Vector vSteer = d < 0 ? Vector(0, 0, 0) : Vector((float)aDirections[d][0], (float)aDirections[d][1], 0.0f);
        Vector vLanding, vLandingVelocity;
        int iTeleport = -1;
        aTrack.clear();
        if (Fly(iPad, vFeet, vVelocity, fHeight, vLanding, vLandingVelocity, iTeleport, d < 0 ? nullptr : &vSteer,
                &aTrack) &&
            vLanding.DistToSqr(aSamples[iTo].vFeet) <= fLandingSlack * fLandingSlack)
            return true;
    }
    return false;
}

// The items the flight meets, in its order: the eye of the flying player where he is nearest each.
void PickupsOf(const kest::vector<Vector>& aTrack, float fHeight, kest::vector<Vector>& aEyes)
{
    const Vector vEye(0.0f, 0.0f, fHeight - (float)(CMod::iPlayerHeight - CMod::iPlayerEye));
    kest::vector<bool> aMet;
    aMet.resize(aHungItems.size(), false);
    for (int s = 0; s + 1 < aTrack.size(); ++s)
    {
        const Vector &a = aTrack[s], &b = aTrack[s + 1];
        for (int i = 0; i < aHungItems.size(); ++i)
        {
            const CHungItem& h = aHungItems[i];
            float fEnter, fLeave;
            if (aMet[i] || !CMapVolumes::MeetsOnWay(a, b, fHeight, h.vMins, h.vMaxs, fEnter, fLeave))
                continue;
            aMet[i] = true;
            // The eye nearest the item's middle while the boxes touch.
            Vector vWay = b - a, vMiddle = (h.vMins + h.vMaxs) * 0.5f - vEye;
            float fLength2 = vWay.LengthSqr();
            float t = fLength2 > 0.0f ? (vMiddle - a).Dot(vWay) / fLength2 : 0.0f;
            t = std::fmax(fEnter, std::fmin(fLeave, t));
            aEyes.push_back(a + vWay * t + vEye);
        }
    }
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
        if (iUnitsLeft <= 0)
            return false;
        const CTested& t = aTested[iIndex++];
        Visited();
        if (!t.bPath || t.iMove != EMoveThrow)
            continue;
        int iPad;
        float fHeight;
        kest::vector<Vector> aTrack;
        if (!FlightOf(t.iFrom, t.iTo, t.iFlags, iPad, aTrack, fHeight))
            continue;
        CFlightPickups f{t.iFrom, t.iTo, t.iFlags, t.iArgument, {}};
        PickupsOf(aTrack, fHeight, f.aEyes);
        if (!f.aEyes.empty())
            aFlightPickups.push_back(f);
    }
    aHungItems.clear();
    return true;
}

int AddFlightWaypoints()
{
    int iPaths = 0;
    for (int i = 0; i < aFlightPickups.size(); ++i)
    {
        const CFlightPickups& f = aFlightPickups[i];
        int a = aSamples[f.iFrom].iWaypoint, b = aSamples[f.iTo].iWaypoint;
        if (a == -1 || b == -1 || !CWaypoints::HasPath(a, b))
            continue;
        // The landing's damage comes at the end; the jump onto a raised pad at the start.
        int iPrev = a;
        for (int k = 0; k < f.aEyes.size(); ++k)
        {
            int id = CWaypoints::Add(f.aEyes[k]);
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
