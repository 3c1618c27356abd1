// The management commands on the simulated server: bots, weapons, item drawing, event display, access
// rights and the version, with their messages, levels and results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "config.h"
#include "item.h"
#include "waypoint_navigator.h"
#include "weapon.h"

namespace
{
// Expected when a command that works on the calling client is run without one, as from the server
// console.
const char* const szLogin = "Please login to server to execute this command.";
// Added after a failed command's own lines when it comes in as a typed line, through ClientLine or
// ConsoleLine. Run returns the result without it, so the expected lists differ by this one entry.
const char* const szError = "Command error.";

// The order matters: the tests read weapon_smg1 as index 0 and weapon_crowbar as index 1, and the
// state listings follow the same order.
const char* const szWeapons = "[HalfLife2Deathmatch.weapons]\n"
                              "weapon_smg1 = type rifle\n"
                              "weapon_crowbar = type manual\n"
                              "\n";

// Most tests run a command through Admin() and then compare AdminTexts() as a whole list, so an
// extra or missing line fails too. The list covers the latest command, not the ones before it.
class ManagementCommandsTest : public CommandsTest
{
protected:
    // A server with one admin of every flag, Admin, and a guest without access.
    void StartWithAdmin(const std::string& sExtra = "", int iMaxPlayers = 8)
    {
        // The server has to be running before anyone connects. The admin takes one of the
        // iMaxPlayers slots, which the full-server tests count on.
        Start(CommandsConfig(sExtra), true, iMaxPlayers);
        m_pAdminEdict = Connect("Admin", szAllId);
        m_pAdmin = ClientOf(m_pAdminEdict);
        ASSERT_NE(nullptr, m_pAdmin);
    }

    // The root for the admin; a report of the client road follows the command's own lines.
    TCommandResult Admin(const std::string& sWords) { return Run(m_pAdmin, sWords); }

    // Adds a bot by command and returns it. The command gives no pointer back, so the new bot is
    // found as one that m_aBots does not hold yet; null means that no such bot was found.
    CBot* AddBot()
    {
        int iBefore = CPlayers::GetBotsCount();
        EXPECT_EQ(ECommandOk, Admin("bot add"));
        EXPECT_EQ(iBefore + 1, CPlayers::GetBotsCount());
        Server().RunTicks(2);
        // Runs from the highest slot down and skips bots returned earlier. A bot added without
        // this helper is not in m_aBots, so a later call could return that one instead.
        for (int i = CPlayers::Size() - 1; i >= 0; --i)
        {
            CPlayer* p = CPlayers::Get(i).get();
            if (p && p->IsBot() && std::find(m_aBots.begin(), m_aBots.end(), p) == m_aBots.end())
            {
                m_aBots.push_back(static_cast<CBot*>(p));
                return m_aBots.back();
            }
        }
        return nullptr;
    }

    // The admin's lines, in order.
    std::vector<std::string> AdminTexts() const { return TextsFor(m_pAdmin); }

    edict_t* m_pAdminEdict = nullptr;
    CClient* m_pAdmin = nullptr;
    // Bots already handed out by AddBot, kept so that its next search can tell a new one from
    // them. The pointers are not owned here.
    std::vector<CBot*> m_aBots;
};

//------------------------------------------------------------------------------------------------------
// bot add, kick

TEST_F(ManagementCommandsTest, BotAddNamesTheNewBotAndItsIntelligence)
{
    StartWithAdmin();
    CBot* pBot = AddBot();
    ASSERT_NE(nullptr, pBot);
    // Run directly, not through AddBot, so no ticks pass between the reply and the checks. The bot
    // is then identified as the one that is not pBot.
    Run(m_pAdmin, "bot add");
    ASSERT_EQ(2, CPlayers::GetBotsCount());
    CBot* pSecond = nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot() && CPlayers::Get(i).get() != pBot)
            pSecond = static_cast<CBot*>(CPlayers::Get(i).get());
    ASSERT_NE(nullptr, pSecond);
    // The intelligence is printed as its number, so a bot of level 2 ends its line with "(2).".
    std::string sExpected = std::string("Bot added: ") + pSecond->GetName() + " (" +
                            std::to_string(pSecond->GetIntelligence()) + ").";
    EXPECT_TRUE(Logged(ELogLevelInfo, m_pAdmin, sExpected)) << Dump();
    EXPECT_GE(pSecond->GetIntelligence(), 0);
    EXPECT_LE(pSecond->GetIntelligence(), 4);
}

TEST_F(ManagementCommandsTest, BotAddOnAFullServerFails)
{
    // Two slots: the admin holds one and the first bot the other, so the next add has nowhere to
    // go.
    StartWithAdmin("", 2);
    ASSERT_NE(nullptr, AddBot());
    // Sent as a typed client line to see the whole answer: the command's warning first, then the
    // general error at its own level.
    ClientLine(m_pAdminEdict, "tarvex bot add");
    EXPECT_EQ((std::vector<std::string>{"Error, can't add bot (server full?)", szError}), AdminTexts()) << Dump();
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, can't add bot (server full?)"));
    EXPECT_TRUE(Logged(ELogLevelError, m_pAdmin, szError));
}

TEST_F(ManagementCommandsTest, BotKickTakesTheLeadingIntegerAsTeam)
{
    StartWithAdmin();
    // Finding nobody to kick is a warning, yet the command still counts as successful, with or
    // without a team.
    EXPECT_EQ(ECommandOk, Admin("bot kick"));
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, no bots to kick")) << Dump();
    EXPECT_EQ(ECommandOk, Admin("bot kick 3"));
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, no bots to kick on team 3")) << Dump();

    CBot* pBot = AddBot();
    ASSERT_NE(nullptr, pBot);
    int iTeam = pBot->GetTeam();
    // One above the bot's own team, so nobody can match. With team 2 the word becomes "3th", which
    // is read as 3 and reported without its ending.
    std::string sOther = std::to_string(iTeam + 1);
    EXPECT_EQ(ECommandOk, Admin("bot kick " + sOther + "th"));
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, no bots to kick on team " + sOther)) << Dump();
    // A word without a number names team 0.
    EXPECT_EQ(ECommandOk, Admin("bot kick abc"));
    // Which team the bot got is not fixed by the test. On team 0 the command finds it and says
    // nothing; on another team it has to report that team 0 is empty.
    if (iTeam == 0)
    {
        EXPECT_TRUE(AdminTexts().empty()) << Dump();
    }
    else
    {
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, no bots to kick on team 0")) << Dump();
    }
    // The number does not fit a 32-bit int. What it is read as stays open here; the command just
    // has to come through it with a normal result.
    EXPECT_EQ(ECommandOk, Admin("bot kick 99999999999"));
    EXPECT_EQ(ECommandOk, Admin("bot kick " + std::to_string(iTeam)));
    // The count is read two ticks later, so the test does not demand that the kick is complete
    // within the command itself.
    Server().RunTicks(2);
    EXPECT_EQ(0, CPlayers::GetBotsCount());
}

//------------------------------------------------------------------------------------------------------
// bot debug, pause

TEST_F(ManagementCommandsTest, BotDebugFindsTheBotByNamePrefix)
{
    StartWithAdmin();
    CBot* pBot = AddBot();
    ASSERT_NE(nullptr, pBot);
    std::string sName = pBot->GetName();
    // Two characters are enough to find the bot because it is the only one on the server.
    std::string sPrefix = sName.substr(0, 2);
    // A new bot starts with debugging on, so "off" has to come first for the change to be visible.
    EXPECT_TRUE(pBot->m_bDebugging);

    EXPECT_EQ(ECommandOk, Admin("bot debug " + sPrefix + " off"));
    EXPECT_FALSE(pBot->m_bDebugging);
    // A successful change is silent; the flag itself is the only evidence.
    EXPECT_TRUE(AdminTexts().empty()) << Dump();
    // Without a second word the flag changes from off to on.
    EXPECT_EQ(ECommandOk, Admin("bot debug " + sName));
    EXPECT_TRUE(pBot->m_bDebugging);
    EXPECT_EQ(ECommandOk, Admin("bot debug " + sPrefix + " no"));
    EXPECT_FALSE(pBot->m_bDebugging);
    EXPECT_EQ(ECommandOk, Admin("bot debug " + sPrefix + " yes"));
    EXPECT_TRUE(pBot->m_bDebugging);

    struct
    {
        // Some words hold "%s" or "%n". They must come back unchanged, which holds only if typed
        // text is logged as an argument and never used as the format string.
        std::string sWords;
        std::string sMessage;
    } aErrors[] = {
        {"bot debug", "Error, you need to provide bot's name (or at least how it starts) or 'all'/'none'."},
        {"bot debug " + sPrefix + " on now", "Error, invalid arguments count."},
        {"bot debug all", "Error, no such bot: all."},
        {"bot debug zz%s%n", "Error, no such bot: zz%s%n."},
        {"bot debug " + sPrefix + " On", "Error, unknown parameter On, should be 'on' or 'off'."},
        {"bot pause " + sPrefix + " 1", "Error, unknown parameter 1, should be 'on' or 'off'."},
        {"bot pause a b c", "Error, invalid arguments count."},
        {"bot pause none", "Error, no such bot: none."},
    };
    for (const auto& c : aErrors)
    {
        SCOPED_TRACE(c.sWords);
        EXPECT_EQ(ECommandFailed, Admin(c.sWords));
        EXPECT_EQ(std::vector<std::string>{c.sMessage}, AdminTexts()) << Dump();
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, c.sMessage));
    }
    // None of the refused lines may have touched a flag: debugging is still on from the last
    // accepted command and pausing was never switched on.
    EXPECT_TRUE(pBot->m_bDebugging);
    EXPECT_FALSE(pBot->m_bPaused);

    // Names are matched case-sensitively.
    std::string sOtherCase = sPrefix;
    // Flipping bit 0x20 swaps the case of an ASCII letter: 'A' is 0x41 and 'a' is 0x61. The same
    // prefix in the other case must no longer find the bot.
    sOtherCase[0] = (char)(sOtherCase[0] ^ 0x20);
    EXPECT_EQ(ECommandFailed, Admin("bot debug " + sOtherCase));
}

TEST_F(ManagementCommandsTest, BotPauseInvertsOneOrEveryBot)
{
    StartWithAdmin();
    CBot* pFirst = AddBot();
    CBot* pSecond = AddBot();
    ASSERT_TRUE(pFirst && pSecond);
    // Even when both bots got the same name, the lookup takes the lower slot, the first bot.
    std::string sFirst = pFirst->GetName();
    // The lookup by name stops at the lower slot, so the checks on the first bot hold only if it
    // really sits below the second.
    ASSERT_LT(pFirst->GetIndex(), pSecond->GetIndex());

    EXPECT_EQ(ECommandOk, Admin("bot pause " + sFirst));
    EXPECT_TRUE(pFirst->m_bPaused);
    EXPECT_FALSE(pSecond->m_bPaused);
    EXPECT_TRUE(AdminTexts().empty());

    // Without a name every bot's flag is inverted on its own.
    EXPECT_EQ(ECommandOk, Admin("bot pause"));
    // The first bot was paused and the second was not, so inverting swaps them. Setting one common
    // value would leave both the same.
    EXPECT_FALSE(pFirst->m_bPaused);
    EXPECT_TRUE(pSecond->m_bPaused);

    EXPECT_EQ(ECommandOk, Admin("bot pause " + sFirst + " off"));
    EXPECT_FALSE(pFirst->m_bPaused);
    EXPECT_EQ(ECommandOk, Admin("bot pause " + sFirst + " on"));
    EXPECT_TRUE(pFirst->m_bPaused);
    // "true" comes while the bot is already paused and must leave it so: a word sets the flag, and
    // only a missing word inverts it.
    EXPECT_EQ(ECommandOk, Admin("bot pause " + sFirst + " true"));
    EXPECT_TRUE(pFirst->m_bPaused);
    EXPECT_EQ(ECommandOk, Admin("bot pause " + sFirst));
    EXPECT_FALSE(pFirst->m_bPaused);
}

//------------------------------------------------------------------------------------------------------
// Draw-flag commands

struct CDrawCase
{
    // Added after the command's name; empty asks for the current flags. The rows run in order on
    // one state, so a row starts from the iValue of the row before it.
    const char* szWords;
    TCommandResult iResult;
    int iValue;           // stored afterwards
    const char* szText;   // the one line logged
    TLogLevel iLevel;
};

TEST_F(ManagementCommandsTest, BotDrawPathFollowsTheDrawFlagPattern)
{
    StartWithAdmin();
    const char* szInvalid = "Error, invalid draw type(s). Can be 'none' / 'all' / 'next' or mix of: line beam";
    // line is bit 1 and beam is bit 2. "next" turns 0 into 1, otherwise doubles the value and
    // falls back to 0 once it passes the full mask of 3: 1 gives 2, 2 would give 4 and so gives 0,
    // and 3 would give 6 and also gives 0. Refused rows keep the 2 set by "beam".
    const CDrawCase aCases[] = {
        {"", ECommandOk, 0, "Bot's path draw flags: none.", ELogLevelInfo},
        {"next", ECommandOk, 1, "Bot's path drawing is on.", ELogLevelInfo},
        {"next", ECommandOk, 2, "Bot's path drawing is on.", ELogLevelInfo},
        {"", ECommandOk, 2, "Bot's path draw flags: beam.", ELogLevelInfo},
        {"next", ECommandOk, 0, "Bot's path drawing is off.", ELogLevelInfo},
        {"all", ECommandOk, 3, "Bot's path drawing is on.", ELogLevelInfo},
        {"", ECommandOk, 3, "Bot's path draw flags: line beam.", ELogLevelInfo},
        {"next", ECommandOk, 0, "Bot's path drawing is off.", ELogLevelInfo},
        {"beam line", ECommandOk, 3, "Bot's path drawing is on.", ELogLevelInfo},
        {"none", ECommandOk, 0, "Bot's path drawing is off.", ELogLevelInfo},
        {"beam", ECommandOk, 2, "Bot's path drawing is on.", ELogLevelInfo},
        {"box", ECommandFailed, 2, szInvalid, ELogLevelWarning},
        {"line all", ECommandFailed, 2, szInvalid, ELogLevelWarning},
        {"Line", ECommandFailed, 2, szInvalid, ELogLevelWarning},
    };
    // The flags are static and outlive a test, so the table's first row needs a known start. They
    // are put back to 0 at the end for the same reason.
    CWaypointNavigator::iPathDrawFlags = 0;
    for (const CDrawCase& c : aCases)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(c.iResult, Admin(std::string("bot drawpath ") + c.szWords));
        EXPECT_EQ(c.iValue, CWaypointNavigator::iPathDrawFlags);
        EXPECT_EQ(std::vector<std::string>{c.szText}, AdminTexts()) << Dump();
        EXPECT_TRUE(Logged(c.iLevel, m_pAdmin, c.szText));
    }

    // "help" explains the command instead of being taken as a draw type, and leaves the flags
    // alone.
    EXPECT_EQ(ECommandOk, Admin("bot drawpath help"));
    EXPECT_EQ((std::vector<std::string>{"[drawpath]: defines how to draw bot's path",
                                        "  Can be 'none' / 'all' / 'next' or mix of: line beam"}),
              AdminTexts());
    EXPECT_EQ(2, CWaypointNavigator::iPathDrawFlags);

    // The path flags are common to the server, not held per client, but the command still refuses
    // to run without a client.
    EXPECT_EQ(ECommandFailed, Run(nullptr, "bot drawpath all"));
    EXPECT_TRUE(Logged(ELogLevelWarning, nullptr, szLogin));
    EXPECT_EQ(2, CWaypointNavigator::iPathDrawFlags);
    CWaypointNavigator::iPathDrawFlags = 0;
}

TEST_F(ManagementCommandsTest, ItemDrawWalksThroughTheEntityTypes)
{
    StartWithAdmin();
    EXPECT_EQ(ECommandOk, Admin("item draw"));
    EXPECT_EQ(std::vector<std::string>{"Item types to draw: none."}, AdminTexts());
    // In bit order: the name at index i belongs to the flag 1 << i, so health is 1 and other is
    // 128.
    const char* aNames[] = {"health", "armor", "weapon", "ammo", "button", "door", "object", "other"};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(ECommandOk, Admin("item draw next"));
        EXPECT_EQ(1 << i, m_pAdmin->iItemTypeFlags);
        EXPECT_EQ(std::vector<std::string>{std::string("Item types to draw: ") + aNames[i] + "."}, AdminTexts());
    }
    // After other, 128, doubling would give 256, which is past the full mask of 255, so the walk
    // returns to none.
    EXPECT_EQ(ECommandOk, Admin("item draw next"));
    EXPECT_EQ(0, m_pAdmin->iItemTypeFlags);
    EXPECT_EQ(std::vector<std::string>{"Item types to draw: none."}, AdminTexts());

    EXPECT_EQ(ECommandOk, Admin("item draw health armor"));
    EXPECT_EQ(3, m_pAdmin->iItemTypeFlags);
    // "next" moves a mix as a whole: health and armor, 1 + 2 = 3, become 6, which is armor and
    // weapon.
    EXPECT_EQ(ECommandOk, Admin("item draw next"));
    EXPECT_EQ(6, m_pAdmin->iItemTypeFlags);
    EXPECT_EQ(std::vector<std::string>{"Item types to draw: armor weapon."}, AdminTexts());
    EXPECT_EQ(ECommandOk, Admin("item draw all"));
    EXPECT_EQ(255, m_pAdmin->iItemTypeFlags);
    EXPECT_EQ(std::vector<std::string>{"Item types to draw: health armor weapon ammo button door object other."},
              AdminTexts());

    // One unknown word refuses the whole line. The valid "health" before it is not applied either,
    // so all 255 stay set.
    EXPECT_EQ(ECommandFailed, Admin("item draw health nothing"));
    std::string sInvalid = "Error, invalid item type(s). Can be 'none' / 'all' / 'next' or mix of: health armor weapon "
                           "ammo button door object other";
    EXPECT_EQ(std::vector<std::string>{sInvalid}, AdminTexts());
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, sInvalid));
    EXPECT_EQ(255, m_pAdmin->iItemTypeFlags);
}

TEST_F(ManagementCommandsTest, ItemDrawTypeSetsHowItemsAreDrawn)
{
    StartWithAdmin();
    const char* szInvalid = "Error, invalid draw type(s). Can be 'none' / 'all' / 'next' or mix of: name box waypoint";
    // A new client starts with 7, that is name 1, box 2 and waypoint 4. "next" takes 3 to 6; from
    // 6 it would reach 12, past the mask of 7, and so gives 0, and then 1.
    const CDrawCase aCases[] = {
        {"", ECommandOk, 7, "Draw item flags: name box waypoint.", ELogLevelInfo},
        {"none", ECommandOk, 0, "Items drawing is off.", ELogLevelInfo},
        {"name box", ECommandOk, 3, "Items drawing is on.", ELogLevelInfo},
        {"", ECommandOk, 3, "Draw item flags: name box.", ELogLevelInfo},
        {"next", ECommandOk, 6, "Items drawing is on.", ELogLevelInfo},
        {"next", ECommandOk, 0, "Items drawing is off.", ELogLevelInfo},
        {"next", ECommandOk, 1, "Items drawing is on.", ELogLevelInfo},
        {"all", ECommandOk, 7, "Items drawing is on.", ELogLevelInfo},
        {"waypoint line", ECommandFailed, 7, szInvalid, ELogLevelWarning},
    };
    for (const CDrawCase& c : aCases)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(c.iResult, Admin(std::string("item drawtype ") + c.szWords));
        // Unlike the path flags, these belong to the client that gave the command.
        EXPECT_EQ(c.iValue, m_pAdmin->iItemDrawFlags);
        EXPECT_EQ(std::vector<std::string>{c.szText}, AdminTexts()) << Dump();
        EXPECT_TRUE(Logged(c.iLevel, m_pAdmin, c.szText));
    }
    ConsoleLine("tarvex item drawtype none");
    EXPECT_EQ((std::vector<std::string>{szLogin, szError}), Texts());
}

TEST_F(ManagementCommandsTest, ItemReloadScansTheMapAgain)
{
    StartWithAdmin();
    EXPECT_EQ(ECommandOk, Admin("item reload"));
    EXPECT_TRUE(AdminTexts().empty()) << Dump();
    EXPECT_TRUE(CItems::IsMapLoaded());
    // Without a client this command fails with the general error alone; the login message that
    // other commands give is not part of its answer.
    ConsoleLine("tarvex item reload");
    EXPECT_EQ(std::vector<std::string>{szError}, Texts());
}

//------------------------------------------------------------------------------------------------------
// bot test

TEST_F(ManagementCommandsTest, BotTestNeedsTwoDistinctValidWaypoints)
{
    StartWithAdmin();
    // Three waypoints, numbered 0 to 2 in the order they are added; the words of the commands
    // below refer to these numbers.
    CWaypoints::Add(Vector(-512, -512, 64));
    CWaypoints::Add(Vector(-256, -512, 64));
    CWaypoints::Add(Vector(0, -512, 64));
    const char* szInvalid = "Error, invalid parameters, current or 'destination' waypoints.";
    // Each fails for its own reason: no valid waypoint to fall back on, equal ends, a number out
    // of range, a word that is no number, one too large for an int, or too many words. "abc 1"
    // must not be read as 0 1, which would be a valid pair.
    const char* aRefused[] = {"", "2", "5 5", "1 1", "0 3", "-1 2", "abc 1", "0 99999999999", "0 1 2"};
    // With both set to -1, the empty line and the single "2" have no usable start. Left at a valid
    // waypoint, they could be accepted.
    m_pAdmin->m_iCurrentWaypoint = -1;
    m_pAdmin->iDestinationWaypoint = -1;
    for (const char* szWords : aRefused)
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Admin(std::string("bot test ") + szWords));
        EXPECT_EQ(std::vector<std::string>{szInvalid}, AdminTexts()) << Dump();
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, szInvalid));
    }
    // A refused line must be turned down before a bot is created for it.
    EXPECT_EQ(0, CPlayers::GetBotsCount());

    EXPECT_EQ(ECommandOk, Admin("bot test 0 2"));
    ASSERT_EQ(1, CPlayers::GetBotsCount());
    CBot* pBot = nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (CPlayers::Get(i) && CPlayers::Get(i)->IsBot())
            pBot = static_cast<CBot*>(CPlayers::Get(i).get());
    ASSERT_NE(nullptr, pBot);
    // A test bot gets a fixed intelligence, whereas "bot add" is checked above against a range of
    // 0 to 4.
    EXPECT_EQ(EBotIntelligencePro, pBot->GetIntelligence());
    EXPECT_TRUE(pBot->m_bTest);
    // The new bot's spawn events reach the admin's event display during the command, before its reply.
    EXPECT_EQ((std::vector<std::string>{"Event: player_activate", "Event: player_team", "Event: player_spawn",
                                        std::string("Bot added: ") + pBot->GetName() + ". Testing path from 0 to 2."}),
              AdminTexts());

    // One word: from the current waypoint; none: from the current to the destination.
    m_pAdmin->m_iCurrentWaypoint = 1;
    EXPECT_EQ(ECommandOk, Admin("bot test 2"));
    // Three event lines come first, so the reply is the fourth, at index 3. The earlier test bots
    // are still there, so the reply is matched by its path and not by a bot's name.
    ASSERT_EQ(4u, AdminTexts().size());
    EXPECT_NE(std::string::npos, AdminTexts()[3].find(". Testing path from 1 to 2."));
    m_pAdmin->m_iCurrentWaypoint = 2;
    m_pAdmin->iDestinationWaypoint = 0;
    EXPECT_EQ(ECommandOk, Admin("bot test"));
    ASSERT_EQ(4u, AdminTexts().size());
    EXPECT_NE(std::string::npos, AdminTexts()[3].find(". Testing path from 2 to 0."));

    ConsoleLine("tarvex bot test 0 1");
    EXPECT_EQ((std::vector<std::string>{szLogin, szError}), Texts());
}

TEST_F(ManagementCommandsTest, BotTestOnAFullServerFails)
{
    // The admin fills the single slot. The two waypoints are valid, so the failure must come from
    // creating the bot and not from the parameters.
    StartWithAdmin("", 1);
    CWaypoints::Add(Vector(-512, -512, 64));
    CWaypoints::Add(Vector(-256, -512, 64));
    EXPECT_EQ(ECommandFailed, Admin("bot test 0 1"));
    EXPECT_EQ(std::vector<std::string>{"Error, couldn't create bot (check maxplayers)."}, AdminTexts());
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, couldn't create bot (check maxplayers)."));
}

//------------------------------------------------------------------------------------------------------
// bot weapon allow / forbid

TEST_F(ManagementCommandsTest, WeaponsAreAllowedAndForbiddenByName)
{
    StartWithAdmin(szWeapons);
    ASSERT_EQ(2, CWeapons::Size());
    // Reads the flag where the commands store it, in the base weapon, so the checks do not depend
    // on the printed lines.
    auto Forbidden = [](int i) { return CWeapons::Get(i)->GetBaseWeapon()->bForbidden; };

    // Without names both forms just list the state of each weapon; "forbid" on its own forbids
    // nothing.
    EXPECT_EQ(ECommandOk, Admin("bot weapon forbid"));
    EXPECT_EQ((std::vector<std::string>{"weapon_smg1 is allowed.", "weapon_crowbar is allowed."}), AdminTexts());
    EXPECT_FALSE(Forbidden(0));

    // An unknown name gets a warning and is passed over while the others still take effect, so the
    // command succeeds. Its "%d" must be printed as typed.
    EXPECT_EQ(ECommandOk, Admin("bot weapon forbid weapon_crowbar nothing%d"));
    EXPECT_EQ((std::vector<std::string>{"weapon_crowbar is forbidden.", "Warning, no such weapon: nothing%d, skipping."}),
              AdminTexts());
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Warning, no such weapon: nothing%d, skipping."));
    EXPECT_FALSE(Forbidden(0));
    EXPECT_TRUE(Forbidden(1));

    EXPECT_EQ(ECommandOk, Admin("bot weapon allow"));
    EXPECT_EQ((std::vector<std::string>{"weapon_smg1 is allowed.", "weapon_crowbar is forbidden."}), AdminTexts());

    EXPECT_EQ(ECommandOk, Admin("bot weapon forbid all"));
    EXPECT_EQ((std::vector<std::string>{"weapon_smg1 is forbidden.", "weapon_crowbar is forbidden."}), AdminTexts());
    EXPECT_TRUE(Forbidden(0) && Forbidden(1));

    EXPECT_EQ(ECommandOk, Admin("bot weapon allow weapon_smg1"));
    EXPECT_EQ(std::vector<std::string>{"weapon_smg1 is allowed."}, AdminTexts());
    EXPECT_FALSE(Forbidden(0));

    EXPECT_EQ(ECommandOk, Admin("bot weapon allow all"));
    EXPECT_EQ((std::vector<std::string>{"weapon_smg1 is allowed.", "weapon_crowbar is allowed."}), AdminTexts());

    // "all" among other words is a weapon name like any other.
    EXPECT_EQ(ECommandOk, Admin("bot weapon forbid all weapon_smg1"));
    EXPECT_EQ((std::vector<std::string>{"Warning, no such weapon: all, skipping.", "weapon_smg1 is forbidden."}),
              AdminTexts());
    // The crowbar was allowed before and stays so, which shows that "all" had no effect beyond its
    // warning.
    EXPECT_FALSE(Forbidden(1));
}

//------------------------------------------------------------------------------------------------------
// config event, admins, version

TEST_F(ManagementCommandsTest, ConfigEventSwitchesTheEventDisplay)
{
    StartWithAdmin();
    // Event display is on for this admin from the start, which is why the first query answers "on"
    // and why a new bot's events show up in other tests.
    ASSERT_TRUE(m_pAdmin->bDebuggingEvents);
    EXPECT_EQ(ECommandOk, Admin("config event"));
    EXPECT_EQ(std::vector<std::string>{"Display game events: on."}, AdminTexts());
    EXPECT_EQ(ECommandOk, Admin("config event off"));
    EXPECT_EQ(std::vector<std::string>{"Display game events: off."}, AdminTexts());
    EXPECT_FALSE(m_pAdmin->bDebuggingEvents);
    // The shared flag follows the clients' own: the admin is the only client here, so switching it
    // off for the admin clears both.
    EXPECT_FALSE(CPlayers::m_bClientDebuggingEvents);
    EXPECT_EQ(ECommandOk, Admin("config event yes"));
    EXPECT_TRUE(m_pAdmin->bDebuggingEvents);
    EXPECT_TRUE(CPlayers::m_bClientDebuggingEvents);

    // An unknown word, two words and upper case are refused alike, and the display stays on as the
    // last accepted command left it.
    for (const char* szWords : {"config event maybe", "config event on off", "config event ON"})
    {
        SCOPED_TRACE(szWords);
        EXPECT_EQ(ECommandFailed, Admin(szWords));
        EXPECT_EQ(std::vector<std::string>{"Error, invalid argument (must be 'on' or 'off')."}, AdminTexts());
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, "Error, invalid argument (must be 'on' or 'off')."));
        EXPECT_TRUE(m_pAdmin->bDebuggingEvents);
    }
    ConsoleLine("tarvex config event off");
    EXPECT_EQ((std::vector<std::string>{szLogin, szError}), Texts());
}

TEST_F(ManagementCommandsTest, AdminsAccessStoresTheFlagsAndGivesThemAtOnce)
{
    StartWithAdmin();
    // Connected before the command, so the test can see the rights change on a client that is
    // already playing.
    edict_t* pGuest = Connect("Guest", szNoAccessId);
    CClient* pGuestClient = ClientOf(pGuest);
    ASSERT_EQ(FCommandAccessNone, pGuestClient->iAccessFlags);

    EXPECT_EQ(ECommandOk, Admin(std::string("config admins access ") + szNoAccessId + " bot config"));
    EXPECT_EQ(std::vector<std::string>{"Set access flags: 'bot config' for Guest."}, AdminTexts());
    // The two words join into one mask on the connected client with no reconnect, and the same
    // words are written to the configuration file.
    EXPECT_EQ(FCommandAccessBot | FCommandAccessConfig, pGuestClient->iAccessFlags);
    EXPECT_NE(std::string::npos, ReadConfig().find(std::string(szNoAccessId) + " = bot config")) << ReadConfig();

    // An id that is not connected is stored all the same.
    EXPECT_EQ(ECommandOk, Admin("config admins access STEAM_0:1:555 waypoint"));
    EXPECT_EQ(std::vector<std::string>{"Set access flags: 'waypoint' for STEAM_0:1:555."}, AdminTexts());
    // Nobody with this id is connected, so the table in memory is asked directly, and then the
    // file.
    EXPECT_EQ(FCommandAccessWaypoint, CConfiguration::GetClientAccess(kest::string("STEAM_0:1:555")));
    EXPECT_NE(std::string::npos, ReadConfig().find("STEAM_0:1:555 = waypoint"));

    struct
    {
        // These lines break different rules: too few words, a prefix in the wrong case, or a word
        // that is no access flag. One wrong flag refuses the line even after a valid "bot", and
        // the message repeats the flags as typed, "%s" included.
        const char* szWords;
        const char* szMessage;
    } aErrors[] = {
        {"config admins access", "Error, you show provide steam id and access level."},
        {"config admins access STEAM_0:1:2", "Error, you show provide steam id and access level."},
        {"config admins access steam_0:1:2 bot", "Error, steam id should start with \"STEAM_\"."},
        {"config admins access STEAM_0:1:2 all", "Error, invalid access flags: all."},
        {"config admins access STEAM_0:1:2 none", "Error, invalid access flags: none."},
        {"config admins access STEAM_0:1:2 bot %s", "Error, invalid access flags: bot %s."},
    };
    // Compared with the whole file after the loop, so a refused line that wrote anything at all
    // would be noticed.
    std::string sBefore = ReadConfig();
    for (const auto& c : aErrors)
    {
        SCOPED_TRACE(c.szWords);
        EXPECT_EQ(ECommandFailed, Admin(c.szWords));
        EXPECT_EQ(std::vector<std::string>{c.szMessage}, AdminTexts());
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, c.szMessage));
    }
    EXPECT_EQ(sBefore, ReadConfig());
}

// The engine's tokeniser cuts lines at colons; both roads take the words from the line as typed, so a
// Steam id arrives whole, quoted or not.
TEST_F(ManagementCommandsTest, SteamIdsArriveWholeThroughTheEngineTokeniser)
{
    StartWithAdmin();
    ConsoleLine("tarvex config admins access STEAM_0:1:601 bot");
    // These ids belong to nobody on the server, so the result is read from the configuration. An
    // id cut at its first colon would be stored under another key and this lookup would miss it.
    EXPECT_EQ(FCommandAccessBot, CConfiguration::GetClientAccess(kest::string("STEAM_0:1:601")));
    ConsoleLine("tarvex config admins access \"STEAM_0:1:602\" waypoint");
    EXPECT_EQ(FCommandAccessWaypoint, CConfiguration::GetClientAccess(kest::string("STEAM_0:1:602")));
    ClientLine(m_pAdminEdict, "tarvex config admins access STEAM_0:1:603 config");
    EXPECT_EQ(std::vector<std::string>{"Set access flags: 'config' for STEAM_0:1:603."}, AdminTexts());
    EXPECT_NE(std::string::npos, ReadConfig().find("STEAM_0:1:603 = config")) << ReadConfig();
}

// The host of a listen server keeps every flag: the entry is stored, and the answer and the connect line say
// that the table's flags are not what the host has while it hosts.
TEST_F(ManagementCommandsTest, AdminsAccessForTheListenServerHostSaysItKeepsAllFlags)
{
    // Passing false starts a listen server; the first client to connect is then its host.
    Start(CommandsConfig(), false);
    Server().ClearConsoleText();
    edict_t* pHostEdict = Connect("Host", szWaypointId);
    CClient* pHost = ClientOf(pHostEdict);
    ASSERT_NE(nullptr, pHost);
    EXPECT_EQ(FCommandAccessAll, pHost->iAccessFlags);
    EXPECT_NE(std::string::npos,
              Server().ConsoleText().find("User connected Host (steam id STEAM_0:0:11), access: waypoint (the host of "
                                          "this listen server keeps all flags while hosting)."))
        << Server().ConsoleText();
    Server().ClearConsoleText();
    // Calls the plugin's callback for a validated id directly. It looks the flags up again and
    // must not replace the host's full set with the table's "waypoint".
    Server().Plugin()->NetworkIDValidated("Host", szWaypointId);
    EXPECT_NE(std::string::npos,
              Server().ConsoleText().find("User id validated Host (steam id STEAM_0:0:11), access: waypoint (the "
                                          "host of this listen server keeps all flags while hosting)."))
        << Server().ConsoleText();
    EXPECT_EQ(FCommandAccessAll, pHost->iAccessFlags);
    edict_t* pGuestEdict = Connect("Guest", szBotId);
    // The expected text runs on to the line's end, which proves that a guest's line carries no
    // note about the host.
    EXPECT_NE(std::string::npos,
              Server().ConsoleText().find("User connected Guest (steam id STEAM_0:0:12), access: bot.\n"))
        << Server().ConsoleText();

    EXPECT_EQ(ECommandOk, Run(pHost, std::string("config admins access ") + szWaypointId + " bot"));
    EXPECT_EQ(std::vector<std::string>{"Set access flags: 'bot' for Host (the host of this listen server keeps all "
                                       "flags while hosting)."},
              TextsFor(pHost));
    EXPECT_EQ(FCommandAccessAll, pHost->iAccessFlags);
    // The new entry is in the table even though the host's current flags do not change.
    EXPECT_EQ(FCommandAccessBot, CConfiguration::GetClientAccess(kest::string(szWaypointId)));
    EXPECT_NE(std::string::npos, ReadConfig().find(std::string(szWaypointId) + " = bot")) << ReadConfig();

    // Anyone else gets the flags at once and no note.
    EXPECT_EQ(ECommandOk, Run(pHost, std::string("config admins access ") + szBotId + " config"));
    EXPECT_EQ(std::vector<std::string>{"Set access flags: 'config' for Guest."}, TextsFor(pHost));
    EXPECT_EQ(FCommandAccessConfig, ClientOf(pGuestEdict)->iAccessFlags);
}

TEST_F(ManagementCommandsTest, AdminsAccessRefusesIdsThatWouldBreakTheConfigurationFile)
{
    StartWithAdmin();
    std::string sBefore = ReadConfig();
    // Characters with a meaning in the configuration file: the first id would close its line and
    // open a section, and others would end the key, start a comment or lose a blank at the end
    // when read back.
    const char* aIds[] = {"STEAM_0:0:1]\n[General", "STEAM_0:0:1 = all", "STEAM_[x]", "STEAM_0;x", "STEAM_0\\x",
                          "STEAM_0:0:1 ", "STEAM_0=1", "STEAM_0\r"};
    const std::string sRefused =
        "Error, invalid steam id: it can't hold '[', ']', '=', ';', '\\', line breaks or blanks at the ends.";
    for (const char* szId : aIds)
    {
        SCOPED_TRACE(szId);
        // Execute is called directly below, without Run, so the lines of the previous id have to
        // be cleared here.
        Clear();
        // The words are passed as an array, so line breaks and the blank at the end reach the
        // command unaltered by any splitting of a typed line.
        const char* aArgs[] = {"config", "admins", "access", szId, "waypoint"};
        EXPECT_EQ(ECommandFailed, CMainCommand::instance->Execute(m_pAdmin, 5, aArgs));
        EXPECT_EQ(std::vector<std::string>{sRefused}, AdminTexts()) << Dump();
        EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, sRefused));
    }
    EXPECT_EQ(sBefore, ReadConfig());
    EXPECT_EQ(FCommandAccessAll, m_pAdmin->iAccessFlags);

    // Typed by a client, a quoted id reaches the command whole.
    ClientLine(m_pAdminEdict, "tarvex config admins access \"STEAM_0:0:1 = all\" bot");
    EXPECT_EQ((std::vector<std::string>{sRefused, szError}), AdminTexts()) << Dump();
    EXPECT_EQ(sBefore, ReadConfig());
}

// The engine shows the placeholder id for every player whose id Steam has not validated yet: access given
// to it would go to whoever connects next while Steam is slow.
TEST_F(ManagementCommandsTest, AdminsAccessRefusesTheIdOfPlayersNotValidatedYet)
{
    StartWithAdmin();
    // This player stays connected, so access wrongly given to the placeholder would show at once
    // in its flags.
    edict_t* pPending = Connect("Pending", "STEAM_ID_PENDING");
    std::string sBefore = ReadConfig();
    const std::string sRefused = "Error, STEAM_ID_PENDING stands for every player whose id is not validated yet.";
    EXPECT_EQ(ECommandFailed, Admin("config admins access STEAM_ID_PENDING waypoint bot config"));
    EXPECT_EQ(std::vector<std::string>{sRefused}, AdminTexts()) << Dump();
    EXPECT_TRUE(Logged(ELogLevelWarning, m_pAdmin, sRefused));
    EXPECT_EQ(sBefore, ReadConfig());
    EXPECT_EQ(FCommandAccessNone, ClientOf(pPending)->iAccessFlags);

    // Ids that only begin like it are ids like any other.
    EXPECT_EQ(ECommandOk, Admin("config admins access STEAM_ID_PENDING2 bot"));
    // The entry for the longer id must not match the pending player: ids are compared whole, not
    // by their beginning.
    EXPECT_EQ(FCommandAccessNone, ClientOf(pPending)->iAccessFlags);
}

TEST_F(ManagementCommandsTest, AdminsShowListsConnectedHumansWithAccess)
{
    StartWithAdmin();
    // Guest has no access and the bot added below is no human, so neither may appear in the list.
    Connect("Guest", szNoAccessId);
    Connect("Wayne", szWaypointId);
    AddBot();
    EXPECT_EQ(ECommandOk, Admin("config admins show"));
    EXPECT_EQ((std::vector<std::string>{"Name: Admin, access: waypoint bot config, steam ID: STEAM_0:0:17.",
                                        "Name: Wayne, access: waypoint, steam ID: STEAM_0:0:11."}),
              AdminTexts());
    // The list needs no calling client. From the console the same two lines are logged with a null
    // client.
    ConsoleLine("tarvex config admins show");
    EXPECT_EQ(2u, TextsFor(nullptr).size()) << Dump();
}

TEST_F(ManagementCommandsTest, LinesWithTheMostWordsTheEngineGivesAreHandled)
{
    StartWithAdmin(szWeapons);
    // The engine hands over at most 64 words: "tarvex bot weapon forbid" and 60 weapon names.
    std::string sLine = "tarvex bot weapon forbid";
    // Ten names more than fit. Names 0 to 59 arrive and each gives one warning; the rest are cut
    // off before the command sees them.
    for (int i = 0; i < 70; ++i)
        sLine += " w%n" + std::to_string(i);
    ClientLine(m_pAdminEdict, sLine);
    std::vector<std::string> aTexts = AdminTexts();
    ASSERT_EQ(60u, aTexts.size()) << Dump();
    EXPECT_EQ("Warning, no such weapon: w%n0, skipping.", aTexts.front());
    EXPECT_EQ("Warning, no such weapon: w%n59, skipping.", aTexts.back());

    std::string sAccess = "tarvex config admins access STEAM_0:1:9";
    // The same two flags repeat many times. Repeats join into the same two bits, so the result is
    // that of naming each once.
    for (int i = 0; i < 70; ++i)
        sAccess += i % 2 ? " bot" : " config";
    ClientLine(m_pAdminEdict, sAccess);
    EXPECT_EQ(FCommandAccessBot | FCommandAccessConfig, CConfiguration::GetClientAccess(kest::string("STEAM_0:1:9")));
    // The first 24 characters are "tarvex bot weapon forbid". Replacing them keeps the long tail
    // of words, far more than the name and switch that "bot debug" takes.
    ClientLine(m_pAdminEdict, sLine.replace(0, 24, "tarvex bot debug"));
    EXPECT_EQ((std::vector<std::string>{"Error, invalid arguments count.", szError}), AdminTexts());
}

TEST_F(ManagementCommandsTest, VersionIsPrinted)
{
    StartWithAdmin();
    // Further words are ignored, not refused as in the commands that check their count.
    EXPECT_EQ(ECommandOk, Admin("version ignored words"));
    EXPECT_EQ(std::vector<std::string>{"Version v0.0.2"}, AdminTexts());
    EXPECT_TRUE(Logged(ELogLevelInfo, m_pAdmin, "Version v0.0.2"));
}
} // namespace
