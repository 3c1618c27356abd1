// The shipped waypoints of dm_arena on the simulated map, with the shipped configuration: every waypoint
// leads to every other, every item out of the water has a waypoint, a bot stands clear of the world at
// every waypoint, every path's flags fit the way it takes, and a path-test bot walks every path and the
// routes through the hard places (the vent, the stairs, the box, the raised platforms, the ladder).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bot_fixture.h"
#include "game/movement.h"

#include "item.h"
#include "source_engine.h"
#include "waypoint.h"

namespace
{
// The highest a jump without ducking lifts the feet.
constexpr float fPlainJumpHeight =
    sim::CMoveFigures::fJumpSpeed * sim::CMoveFigures::fJumpSpeed / (2.0f * sim::CMoveFigures::fGravity);
const float fCrouchLowering = (float)(CMod::iPlayerEye - CMod::iPlayerEyeCrouched);

class CHitEverything : public ITraceFilter
{
public:
    bool ShouldHitEntity(IHandleEntity*, int) override { return true; }
    TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }
};


class ArenaWaypointsTest : public BotServerTest
{
protected:
    void SetUp() override
    {
        BotServerTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(m_sGameDir + "/addons/tarvex/waypoints");
        std::filesystem::copy_file(std::string(TARVEX_SOURCE_DIR) + "/sim/maps/waypoints/dm_arena.way",
                                   m_sGameDir + "/addons/tarvex/waypoints/dm_arena.way");
        std::ifstream f(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini", std::ios::binary);
        std::stringstream sConfig;
        sConfig << f.rdbuf();
        Start(sConfig.str(), true, 8, sim::CServer::MapPath("dm_arena"));
        if (HasFatalFailure())
            return;
        ASSERT_GT(CWaypoints::Size(), 0) << "the shipped dm_arena waypoints did not load";
    }

    bool InWater(const Vector& v) { return (Server().Trace().GetPointContents(v) & CONTENTS_WATER) != 0; }

    // A standing player's box with its feet at vFeet meets nothing solid, entities included.
    bool Fits(const Vector& vFeet)
    {
        const float fHalf = 16.0f;
        Ray_t cRay;
        cRay.Init(vFeet, vFeet, Vector(-fHalf, -fHalf, 0.0f), Vector(fHalf, fHalf, (float)CMod::iPlayerHeight));
        CHitEverything cFilter;
        trace_t tr;
        Server().Trace().TraceRay(cRay, MASK_PLAYERSOLID, &cFilter, &tr);
        return !tr.startsolid;
    }

    // Height of the ground under a point (world only).
    static float Ground(const Vector& v)
    {
        CTraceFilterWorldAndPropsOnly cWorld;
        CUtil::TraceLine(v, v - Vector(0.0f, 0.0f, 16384.0f), MASK_SOLID_BRUSHONLY, &cWorld);
        return CUtil::GetTraceResult().endpos.z;
    }

    // The most the ground rises above the start's along the straight way between two eye points.
    static float HighestRise(const Vector& vFrom, const Vector& vTo)
    {
        float fStart = Ground(vFrom), fRise = 0.0f;
        const int iSamples = 64;
        for (int i = 1; i <= iSamples; ++i)
        {
            Vector v = vFrom + (vTo - vFrom) * ((float)i / iSamples);
            v.z = (vFrom.z > vTo.z ? vFrom.z : vTo.z);
            float r = Ground(v) - fStart;
            if (r > fRise)
                fRise = r;
        }
        return fRise;
    }

    // Some point of the straight way between the two points is on a ladder.
    bool AlongLadder(const Vector& vFrom, const Vector& vTo)
    {
        const int iSamples = 64;
        for (int i = 0; i <= iSamples; ++i)
            if (Server().Trace().GetPointContents(vFrom + (vTo - vFrom) * ((float)i / iSamples)) & CONTENTS_LADDER)
                return true;
        return false;
    }

    // What is wrong with the path's flags, empty when they fit the way.
    std::string PathFault(int iFrom, int iTo, TPathFlags iFlags)
    {
        Vector vFrom = CWaypoints::Get(iFrom).vOrigin, vTo = CWaypoints::Get(iTo).vOrigin;
        if (iFlags & FPathLadder)
            return AlongLadder(vFrom, vTo) ? "" : "ladder path away from any ladder";

        // Windows and grates stop a walk but not sight, so the reachability test can't see them; a door
        // is an entity, which the test does not see either.
        Vector vWaistUp(0.0f, 0.0f, (float)(CMod::iPlayerHeight / 2 - CMod::iPlayerEye));
        CTraceFilterWorldAndPropsOnly cWorld;
        CUtil::TraceLine(vFrom + vWaistUp, vTo + vWaistUp, CONTENTS_WINDOW | CONTENTS_GRATE, &cWorld);
        if (CUtil::GetTraceResult().fraction != 1.0f)
            return "crosses a window or grate";
        if (!(iFlags & FPathDoor))
            for (const CEntity& cDoor : CItems::GetItems(EEntityTypeDoor))
                if (!cDoor.IsFreed() && CUtil::TraceHitsEntity(cDoor.pEdict, vFrom, vTo))
                    return "crosses a door without the door flag";

        TReach iReach = CUtil::GetReachableInfoFromTo(vFrom, vTo);
        if (iReach == EReachNotReachable && (iFlags & FPathCrouch))
        {
            Vector vLow(0.0f, 0.0f, fCrouchLowering);
            iReach = CUtil::GetReachableInfoFromTo(vFrom - vLow, vTo - vLow);
        }
        if (iReach == EReachNotReachable)
            return "fails the reachability test";
        if (iReach == EReachNeedJump && !(iFlags & FPathJump))
            return "needs a jump, has no jump flag";
        if (iReach == EReachFallDamage && !(iFlags & FPathDamage))
            return "falls far, has no damage flag";
        if ((iFlags & FPathJump) && !(iFlags & FPathCrouch) && HighestRise(vFrom, vTo) > fPlainJumpHeight)
            return "jumps higher than a jump without ducking reaches, has no crouch flag";
        return "";
    }

    // The waypoint nearest to a standing player's eye above the feet position; -1 when none is within 8 units.
    static int WaypointAt(float x, float y, float z)
    {
        Vector v(x, y, z + CMod::iPlayerEye);
        int iBest = -1;
        for (int i = 0; i < CWaypoints::Size(); ++i)
            if (CWaypoints::Get(i).vOrigin.DistTo(v) < 8.0f &&
                (iBest == -1 || CWaypoints::Get(i).vOrigin.DistTo(v) < CWaypoints::Get(iBest).vOrigin.DistTo(v)))
                iBest = i;
        return iBest;
    }
};

TEST_F(ArenaWaypointsTest, EveryWaypointLeadsToEveryOther)
{
    std::vector<bool> aForward = Reached(0, false), aBackward = Reached(0, true);
    std::string sNotReached, sNotLeading;
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        if (!aForward[i])
            sNotReached += " " + Where(i);
        if (!aBackward[i])
            sNotLeading += " " + Where(i);
    }
    EXPECT_EQ("", sNotReached) << "not reached from waypoint 0";
    EXPECT_EQ("", sNotLeading) << "no way back to waypoint 0";
}

TEST_F(ArenaWaypointsTest, EveryItemOutOfTheWaterHasAWaypoint)
{
    int iChecked = 0, iUnderWater = 0;
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeDoor; ++iType)
        for (const CEntity& cItem : CItems::GetItems(iType))
        {
            if (cItem.IsFreed())
                continue;
            const char* szClass = cItem.pEdict->GetClassName();
            // Bots can't climb back out of the flooded pit: what lies in it stays without a waypoint.
            if (InWater(cItem.vOrigin + Vector(0.0f, 0.0f, 1.0f)))
            {
                ++iUnderWater;
                continue;
            }
            ++iChecked;
            EXPECT_TRUE(CWaypoints::IsValid(cItem.iWaypoint))
                << szClass << " at (" << cItem.vOrigin.x << " " << cItem.vOrigin.y << " " << cItem.vOrigin.z
                << ") has no waypoint near";
        }
    // The map's health, armour, weapons, ammunition, door and button, and the weapon in the pit: the
    // registry saw them all.
    EXPECT_EQ(11, iChecked);
    EXPECT_EQ(1, iUnderWater);
}

TEST_F(ArenaWaypointsTest, BotsStandClearOfTheWorldAtEveryWaypoint)
{
    for (int i = 0; i < CWaypoints::Size(); ++i)
    {
        Vector vFeet = CWaypoints::Get(i).vOrigin - Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        EXPECT_TRUE(Fits(vFeet)) << "a standing player at " << Where(i) << " is stuck in something";
        float fAbove = vFeet.z - Ground(CWaypoints::Get(i).vOrigin);
        EXPECT_TRUE(fAbove >= 0.0f && fAbove <= 2.0f) << Where(i) << " floats " << fAbove << " above the ground";
    }
}

TEST_F(ArenaWaypointsTest, EveryPathIsWalkableAsItsFlagsSay)
{
    int iPaths = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
        {
            ++iPaths;
            EXPECT_EQ("", PathFault(i, a.target, a.edge.iFlags)) << PathName(i, a.target) << " flags "
                                                                 << kest::flags_text(a.edge.iFlags, aPathFlagNames,
                                                                                     iPathFlagNamesCount)
                                                                        .c_str();
        }
    EXPECT_GT(iPaths, CWaypoints::Size());
}

// Feet positions of the start and the end of a path test.
struct CWalk
{
    const char* szWhat;
    float aFrom[3];
    float aTo[3];
};

const CWalk aWalks[] = {
    {"west to east through the vent", {-60, 432, 0}, {60, 432, 0}},
    {"east to west through the vent", {60, 432, 0}, {-60, 432, 0}},
    {"up the stairs to the health kit", {-916, -736, 0}, {-900, -400, 128}},
    {"down the stairs", {-900, -400, 128}, {-784, -688, 0}},
    {"onto the box with the battery", {-250, 340, 0}, {-250, 550, 56}},
    {"onto the platform with the health vial", {-624, 272, 0}, {-500, 300, 20}},
    {"up the ladder to the battery", {780, 544, 0}, {860, 680, 192}},
    {"down the ladder", {860, 680, 192}, {780, 544, 0}},
    {"across the map", {-944, -208, 0}, {976, 432, 0}},
};

TEST_F(ArenaWaypointsTest, PathTestBotsWalkTheHardPlaces)
{
    for (const CWalk& w : aWalks)
    {
        int iFrom = WaypointAt(w.aFrom[0], w.aFrom[1], w.aFrom[2]);
        int iTo = WaypointAt(w.aTo[0], w.aTo[1], w.aTo[2]);
        ASSERT_NE(-1, iFrom) << w.szWhat;
        ASSERT_NE(-1, iTo) << w.szWhat;
        EXPECT_EQ("", WalkFault(iFrom, iTo)) << w.szWhat << ": " << PathName(iFrom, iTo);
    }
}

TEST_F(ArenaWaypointsTest, PathTestBotsWalkEveryPath)
{
    for (int i = 0; i < CWaypoints::Size(); ++i)
        for (const TWaypointArc& a : CWaypoints::GetPaths(i))
            EXPECT_EQ("", WalkFault(i, a.target)) << PathName(i, a.target);
}
} // namespace
