#pragma once
// A simulated server with bots that the tests drive tick by tick: waypoints laid out by the test, path-test
// bots walking them, and the trail of where the simulation moved a bot.
#include <string>
#include <vector>

#include "game/player.h"
#include "players_fixture.h"

#include "item.h"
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
};
