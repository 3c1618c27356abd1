#pragma once
// A simulated server with bots that the tests drive tick by tick: waypoints laid out by the test, path-test
// bots walking them, and the trail of where the simulation moved a bot.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/player.h"
#include "players_fixture.h"

#include "item.h"
#include "waypoint.h"
#include "weapon.h"

class BotServerTest : public PluginServerTest
{
protected:
    // sSections: more configuration sections (items, weapons), placed before the access table.
    void StartMap(const std::string& sMap, const std::string& sSections = "")
    {
        std::string sFile = sMap.find('/') == std::string::npos ? sim::CServer::MapPath(sMap) : sMap;
        // An administrator who may use the bot commands.
        std::string sConfig = ConfigWithNames("", "hl2dm", "STEAM_0:0:1 = bot\n");
        sConfig.insert(sConfig.find("\n[User access]"), "\n" + sSections);
        Start(sConfig, true, 8, sFile);
        // The console text is process-wide: a test reads only what its own server printed.
        Server().ClearConsoleText();
    }

    // The item and weapon registries are process-wide: later tests start without this test's classes.
    void TearDown() override
    {
        PluginServerTest::TearDown();
        CWeapons::Clear();
        CItems::ClearItemClasses();
        for (bool& b : CMod::bMapHas)
            b = false;
    }

    static std::string TestMap(const std::string& sName)
    {
        return std::string(TARVEX_SOURCE_DIR) + "/tests/plugin/maps/" + sName + ".json";
    }

    // A waypoint at a standing player's eye above the feet position.
    static int AddWaypoint(float x, float y, float z, TWaypointFlags iFlags = FWaypointNone, int iArgument = 0)
    {
        return CWaypoints::Add(Vector(x, y, z + CMod::iPlayerEye), iFlags, iArgument);
    }

    static void Connect(int a, int b, TPathFlags iFlags = FPathNone)
    {
        ASSERT_TRUE(CWaypoints::CreatePath(a, b, 0.0f, iFlags));
        ASSERT_TRUE(CWaypoints::CreatePath(b, a, 0.0f, iFlags));
    }

    // A path-test bot on waypoint iFrom with destination iTo.
    CBot* TestBot(int iFrom, int iTo)
    {
        CBot* pBot = CPlayers::AddBot(EBotIntelligencePro);
        EXPECT_NE(nullptr, pBot);
        if (pBot)
        {
            EXPECT_TRUE(pBot->TestWaypoints(iFrom, iTo));
        }
        return pBot;
    }

    bool InRegistry(const CBot* pBot, int iSlot) const { return CPlayers::Get(iSlot).get() == pBot; }

    // Runs ticks while the bot stays in its slot (at most iMaxTicks); the sim positions of the feet are
    // recorded per tick. Returns the ticks run.
    int RunWhileThere(CBot* pBot, int iMaxTicks, std::vector<Vector>* pTrail = nullptr)
    {
        int iSlot = pBot->GetIndex();
        edict_t* pEdict = pBot->GetEdict();
        int i = 0;
        for (; i < iMaxTicks && InRegistry(pBot, iSlot); ++i)
        {
            sim::CPlayer* p = Server().Player(pEdict);
            if (pTrail && p)
                pTrail->push_back(p->m_vOrigin);
            Server().RunTicks(1);
        }
        return i;
    }

    // A waypoint as "id (x y z)", a path as "from -> to", for messages.
    static std::string Where(int id)
    {
        const Vector& v = CWaypoints::Get(id).vOrigin;
        std::ostringstream s;
        s << id << " (" << v.x << " " << v.y << " " << v.z << ")";
        return s.str();
    }
    static std::string PathName(int iFrom, int iTo) { return Where(iFrom) + " -> " + Where(iTo); }

    // Ids reached from iStart along the paths, forwards or (bBackwards) against their direction.
    static std::vector<bool> Reached(int iStart, bool bBackwards)
    {
        const int n = CWaypoints::Size();
        std::vector<std::vector<int>> aNext(n);
        for (int i = 0; i < n; ++i)
            for (const TWaypointArc& a : CWaypoints::GetPaths(i))
                if (bBackwards)
                    aNext[a.target].push_back(i);
                else
                    aNext[i].push_back(a.target);
        std::vector<bool> aSeen(n, false);
        std::vector<int> aQueue{iStart};
        aSeen[iStart] = true;
        while (!aQueue.empty())
        {
            int id = aQueue.back();
            aQueue.pop_back();
            for (int iNext : aNext[id])
                if (!aSeen[iNext])
                {
                    aSeen[iNext] = true;
                    aQueue.push_back(iNext);
                }
        }
        return aSeen;
    }

    // Runs a path-test bot from iFrom to iTo for at most iMaxTicks (2000: half a minute); empty when it got
    // there, else where it was left. pTrail: where the bot's feet were, tick by tick.
    std::string WalkFault(int iFrom, int iTo, int iMaxTicks = 2000, std::vector<Vector>* pTrail = nullptr)
    {
        CBot* pBot = TestBot(iFrom, iTo);
        if (pBot == nullptr)
            return "no bot";
        std::vector<Vector> aOwnTrail;
        std::vector<Vector>& aTrail = pTrail ? *pTrail : aOwnTrail;
        int iTicks = RunWhileThere(pBot, iMaxTicks, &aTrail);
        if (aTrail.empty())
            return "the bot never moved";
        std::ostringstream s;
        if (iTicks == iMaxTicks)
            s << "still walking after " << iMaxTicks << " ticks; ";
        // Where the bot left: the destination within the bot's own touch height. The raised goals lie
        // farther than the horizontal distance from every edge, so a bot below them is too far off.
        Vector vEye = aTrail.back() + Vector(0.0f, 0.0f, (float)CMod::iPlayerEye);
        const Vector& vGoal = CWaypoints::Get(iTo).vOrigin;
        float dx = vEye.x - vGoal.x, dy = vEye.y - vGoal.y;
        if (std::sqrt(dx * dx + dy * dy) >= 16.0f || std::fabs(vEye.z - vGoal.z) >= (float)CMod::iPlayerJumpHeight)
            s << "left at (" << vEye.x << " " << vEye.y << " " << vEye.z << ")";
        else if (iTicks < iMaxTicks)
            return "";
        return s.str();
    }
};
