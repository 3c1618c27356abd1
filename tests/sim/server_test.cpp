/*
 * Runs a simulated game server with a recording plugin and checks what the plugin, the console and
 * the clients get to see. Each test starts from CServerFixture: SetUp resets the shared
 * CFakePlugin and the console text, the test may then change opt, and Make constructs the server,
 * loads the plugin and starts the level, in that order. The plugin writes its callbacks into
 * m_aLog, which tests compare whole or through Filter. Lines given to the server's own
 * ServerCommand run at once, while lines from the engine interface and most game events wait for
 * the end of a tick, so the place of RunTicks matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_plugin.h"

namespace
{

using simtest::CFakePlugin;

// The plugin is one object for the whole process, while every test gets a server of its own.
// Options have to be changed before Make, which passes them to the constructor.
struct CServerFixture : ::testing::Test
{
	void SetUp() override
	{
		// Without this, the log and switches such as m_bLogFrames would carry over from the test
		// before.
		CFakePlugin::Get().Reset();
		sim::CConsoleOutput::Clear();
		opt.sMapFile = sim::CServer::MapPath("flat_room");
		opt.sGameDir = simtest::TempDir() + "/hl2mp";
		// Edicts 1 to 4 are the player slots, so the first entity of the map gets index 5.
		opt.iMaxPlayers = 4;
	}
	// The plugin is loaded before the start so that it hears LevelInit for the first map. The
	// checks are EXPECT because ASSERT needs a function returning void; after a failure the server
	// is still returned.
	std::unique_ptr<sim::CServer> Make()
	{
		auto s = std::make_unique<sim::CServer>(opt);
		EXPECT_TRUE(s->LoadPlugin(&CFakePlugin::Factory));
		EXPECT_TRUE(s->Start());
		return s;
	}
	sim::CServerOptions opt;
	CFakePlugin& plugin = CFakePlugin::Get();
};

TEST_F(CServerFixture, CallbackOrder)
{
	{
		auto s = Make();
		s->ConnectHuman("Alice", "STEAM_0:0:1");
		// After this, the destructor at the end of the block must not report LevelShutdown or
		// Unload again.
		s->Shutdown();
	}
	std::vector<std::string> want = {"Load", "LevelInit flat_room"};
	// The map's four items, then its four spawn points.
	for (int i = 5; i <= 12; ++i)
		want.push_back("OnEdictAllocated " + std::to_string(i));
	// The spawn delivers player_spawn at once, with the events raised before it.
	for (const char* w : {"ServerActivate 4", "ClientConnect Alice", "ClientPutInServer Alice", "ClientActive 1",
	                      "Event player_activate 1", "Event player_team 1", "Event player_spawn 1",
	                      "NetworkIDValidated Alice STEAM_0:0:1", "LevelShutdown", "Unload"})
		want.push_back(w);
	// The whole log is compared, so an extra or repeated callback fails as well as a swapped one.
	// The network id is validated only after the spawn events.
	EXPECT_EQ(plugin.m_aLog, want);
}

TEST_F(CServerFixture, GameFrameOncePerTickAndTime)
{
	auto s = Make();
	plugin.m_bLogFrames = true;
	s->RunTicks(3);
	EXPECT_EQ(plugin.Filter("GameFrame").size(), 3u);
	// Three ticks of 1/66.67 s make about 0.045 s. The clock starts at zero.
	EXPECT_FLOAT_EQ(plugin.m_pEngine->Time(), 3.0f / 66.67f);
	// The hitch is added to the clock with the next tick: 4 ticks are 0.06 s, so the time becomes
	// about 2.06 s.
	s->InjectHitch(2.0f);
	s->RunTicks(1);
	EXPECT_FLOAT_EQ(plugin.m_pEngine->Time(), 4.0f / 66.67f + 2.0f);
}

TEST_F(CServerFixture, ChangeLevelReactivatesHumans)
{
	auto s = Make();
	s->ConnectHuman("Alice", "STEAM_0:0:1");
	s->CreateBot("Bot1");
	// Only what the level change itself causes is of interest below.
	plugin.m_aLog.clear();
	s->ServerCommand("changelevel dm_arena");
	s->RunTicks(1);
	std::vector<std::string> got;
	// compare returns 0 on a match, so a line is kept when it starts with neither of the two
	// prefixes.
	for (const std::string& l : plugin.m_aLog)
		if (l.compare(0, 5, "Event") && l.compare(0, 16, "OnEdictAllocated"))
			got.push_back(l);
	// The bot in slot 2 is disconnected. Alice stays connected: she gets no ClientDisconnect and
	// no second ClientConnect, but is put into the new level and activated again.
	std::vector<std::string> want = {"ClientDisconnect 2", "LevelShutdown", "LevelInit dm_arena",
	                                 "ServerActivate 4", "ClientPutInServer Alice", "ClientActive 1"};
	EXPECT_EQ(got, want);
	EXPECT_EQ(s->Map().m_sName, "dm_arena");
}

TEST_F(CServerFixture, WithheldInterfaceIsRefused)
{
	opt.aWithheld = {"BotManager001", "VDebugOverlay003"};
	auto s = Make();
	// The order is that of the plugin's requests, not that of aWithheld. Make still succeeds, so
	// the plugin can load without these two.
	EXPECT_EQ(plugin.m_aMissing, (std::vector<std::string>{"VDebugOverlay003", "BotManager001"}));
	int rc = IFACE_OK;
	EXPECT_EQ(sim::CServer::GameServerFactory("BotManager001", &rc), nullptr);
	EXPECT_EQ(rc, IFACE_FAILED);
	// The code still holds IFACE_FAILED from the call before, so this also shows that success
	// writes it.
	EXPECT_NE(sim::CServer::EngineFactory("VEngineServer021", &rc), nullptr);
	EXPECT_EQ(rc, IFACE_OK);
	EXPECT_EQ(sim::CServer::EngineFactory("NoSuchInterface001", &rc), nullptr);
}

TEST_F(CServerFixture, FailedLoadIsFollowedByUnload)
{
	// Unlike the two interfaces above, the plugin's Load fails without this one.
	opt.aWithheld = {"VEngineServer021"};
	// Make expects the load to succeed, so the server is built by hand here.
	sim::CServer s(opt);
	EXPECT_FALSE(s.LoadPlugin(&CFakePlugin::Factory));
	EXPECT_EQ(s.Plugin(), nullptr);
	EXPECT_NE(s.ConsoleText().find("Failed to load plugin."), std::string::npos);
	// A failed load does not keep the server from starting and ticking without a plugin.
	ASSERT_TRUE(s.Start());
	s.RunTicks(2);
	s.Shutdown();
	// Nothing reaches a plugin that is not loaded.
	EXPECT_EQ(plugin.m_aLog, (std::vector<std::string>{"Load", "Unload"}));
}

TEST_F(CServerFixture, UnloadAndLoadAgainWhileTheLevelRuns)
{
	auto s = Make();
	s->ConnectHuman("Alice", "STEAM_0:0:1");
	s->RunTicks(1);
	plugin.m_bLogFrames = true;
	plugin.m_aLog.clear();
	// Runs at once: Plugin() is already null on the next line, with no tick between.
	s->ServerCommand("plugin_unload");
	EXPECT_EQ(s->Plugin(), nullptr);
	EXPECT_TRUE(s->LevelRunning());
	// These two ticks must leave no GameFrame in the log; the single one expected below comes from
	// the tick after the reload.
	s->RunTicks(2);
	s->ServerCommand("plugin_unload");
	EXPECT_NE(s->ConsoleText().find("No plugin loaded."), std::string::npos);
	// The reloaded plugin is told of the level but gets no client callbacks for Alice, who is
	// already playing. A plugin loaded late has to look for players itself.
	s->ServerCommand("plugin_load");
	EXPECT_NE(s->Plugin(), nullptr);
	s->ServerCommand("plugin_load");
	EXPECT_NE(s->ConsoleText().find("A plugin is already loaded."), std::string::npos);
	s->RunTicks(1);
	// The level and its players stayed; the plugin loaded again hears of the level at once.
	EXPECT_EQ(plugin.m_aLog, (std::vector<std::string>{"Unload", "Load", "LevelInit flat_room", "ServerActivate 4",
	                                                   "GameFrame"}));
	EXPECT_NE(s->PlayerByName("Alice"), nullptr);
}

TEST_F(CServerFixture, PluginRandomChoicesFollowTheSeed)
{
	opt.iSeed = 12345;
	// The same seed gives the same sequence, so the first number drawn here is the one expected
	// after Make.
	std::srand(opt.iSeed);
	const int iExpected = std::rand();
	// Whatever the plugin or anything before did to the generator, the seed decides after the load.
	std::srand(999);
	auto s = Make();
	// Holds only while nothing draws from the generator between the seeding and the end of Make. A
	// new call to rand() in the start of the level would break it.
	EXPECT_EQ(iExpected, std::rand());
}

TEST_F(CServerFixture, EdictsReusedAndReported)
{
	auto s = Make();
	plugin.m_aLog.clear();
	sim::CEntityDef d;
	d.m_sClassName = "item_battery";
	edict_t* a = s->SpawnEntity(d);
	edict_t* b = s->SpawnEntity(d);
	ASSERT_TRUE(a && b);
	int ia = plugin.m_pEngine->IndexOfEdict(a), ib = plugin.m_pEngine->IndexOfEdict(b);
	// After the map's four items and four spawn points.
	EXPECT_EQ(ia, 13);
	EXPECT_EQ(ib, 14);
	// Removal frees the edict and detaches its entity, and the plugin hears of it. The next spawn
	// takes index 13 again instead of moving on to 15, so an index or edict pointer kept by a
	// plugin may later mean another entity.
	EXPECT_TRUE(s->RemoveEntity(ia));
	EXPECT_TRUE(a->IsFree());
	EXPECT_EQ(a->GetUnknown(), nullptr);
	edict_t* c = s->SpawnEntity(d);
	EXPECT_EQ(c, a); // the freed slot comes back first
	EXPECT_EQ(plugin.m_aLog, (std::vector<std::string>{"OnEdictAllocated 13", "OnEdictAllocated 14",
	                                                   "OnEdictFreed 13", "OnEdictAllocated 13"}));
	// Index 0 is the world.
	EXPECT_FALSE(s->RemoveEntity(0));
	EXPECT_FALSE(s->RemoveEntity(1)); // player slots are not entities to remove
	// An index beyond the table gives null instead of reading past its end.
	EXPECT_EQ(plugin.m_pEngine->PEntityOfEntIndex(5000), nullptr);
}

TEST_F(CServerFixture, EntityKeyValuesAndHiding)
{
	auto s = Make();
	// The map's first item, a health kit standing at (0, 256, 0).
	edict_t* e = plugin.m_pEngine->PEntityOfEntIndex(5);
	ASSERT_FALSE(e->IsFree());
	EXPECT_STREQ(e->GetNetworkable()->GetClassName(), "item_healthkit");
	EXPECT_STREQ(STRING(e->GetIServerEntity()->GetModelName()), "models/items/healthkit.mdl");
	// Key values are read through the game server's tools interface, as on a real server.
	auto* pTools = static_cast<IServerTools*>(sim::CServer::GameServerFactory(VSERVERTOOLS_INTERFACE_VERSION, nullptr));
	ASSERT_NE(pTools, nullptr);
	CBaseEntity* pEntity = e->GetIServerEntity()->GetBaseEntity();
	char buf[16];
	EXPECT_TRUE(pTools->GetKeyValue(pEntity, "effects", buf, sizeof(buf)));
	EXPECT_STREQ(buf, "0");
	// Hiding is visible to a plugin only through this key value, which goes from 0 to 32.
	EXPECT_TRUE(s->HideEntity(5, true));
	pTools->GetKeyValue(pEntity, "effects", buf, sizeof(buf));
	EXPECT_STREQ(buf, "32");
	// A failed lookup empties the buffer, so the "32" from before cannot be taken for an answer.
	EXPECT_FALSE(pTools->GetKeyValue(pEntity, "no_such_key", buf, sizeof(buf)));
	EXPECT_STREQ(buf, "");
	EXPECT_FALSE(pTools->GetKeyValue(nullptr, "effects", buf, sizeof(buf)));
	// Five bytes hold four characters of "models/items/healthkit.mdl" and the terminator.
	pTools->GetKeyValue(pEntity, "model", buf, 5); // cut, always terminated
	EXPECT_STREQ(buf, "mode");
	EXPECT_EQ(e->GetCollideable()->GetCollisionOrigin(), Vector(0, 256, 0));
	EXPECT_EQ(e->GetCollideable()->OBBMaxs(), Vector(8, 8, 12));
	Vector lo, hi;
	e->GetCollideable()->WorldSpaceSurroundingBounds(&lo, &hi);
	// The box is 8 wide to each side, so the low corner is (0 - 8, 256 - 8, 0).
	EXPECT_EQ(lo, Vector(-8, 248, 0));
	const float* pCenter = e->GetNetworkable()->GetPVSInfo()->m_vCenter;
	// The centre lies at half the height of the box: 12 / 2 = 6.
	EXPECT_EQ(Vector(pCenter[0], pCenter[1], pCenter[2]), Vector(0, 256, 6));
}

TEST_F(CServerFixture, ServerCommandRunsAtEndOfFrameAndKickid)
{
	auto s = Make();
	edict_t* e = s->ConnectHuman("Alice", "STEAM_0:0:1");
	int uid = plugin.m_pEngine->GetPlayerUserId(e);
	EXPECT_EQ(uid, 1);
	// The engine interface only queues the text. The kick happens at the end of the next frame, so
	// a plugin can still use the edict after asking for it.
	plugin.m_pEngine->ServerCommand(("kickid " + std::to_string(uid) + "\n").c_str());
	EXPECT_FALSE(e->IsFree()); // not yet
	s->RunTicks(1);
	EXPECT_TRUE(e->IsFree());
	// A freed edict has no user id; -1 says so.
	EXPECT_EQ(plugin.m_pEngine->GetPlayerUserId(e), -1);
	EXPECT_EQ(plugin.Filter("ClientDisconnect"), std::vector<std::string>{"ClientDisconnect 1"});
	// A line without its newline waits.
	plugin.m_pEngine->ServerCommand("status");
	s->RunTicks(1);
	EXPECT_EQ(s->Console().Buffer(), "status");
}

// Result of the latest TestCommand run. The callback is a plain function, so it reports through
// globals, and the word is copied because args need not outlive the call.
int g_iArgs = 0;
std::string g_sArg2;
void TestCommand(const CCommand& args)
{
	g_iArgs = args.ArgC();
	g_sArg2 = args.Arg(2);
}

TEST_F(CServerFixture, ConsoleRunsRegisteredCommandsAndReportsUnknown)
{
	auto s = Make();
	ConCommand cmd("tarvex_test", TestCommand, "test");
	plugin.m_pCvar->RegisterConCommand(&cmd);
	// The semicolon separates two commands. Both run, and the second, "tarvex_test x", leaves its
	// count of 2 behind.
	s->ServerCommand("tarvex_test bot \"two words\"; tarvex_test x");
	EXPECT_EQ(g_iArgs, 2);
	s->ServerCommand("tarvex_test bot \"two words\"");
	EXPECT_EQ(g_iArgs, 3);
	EXPECT_EQ(g_sArg2, "two words");
	s->ServerCommand("no_such_command 1");
	EXPECT_NE(s->ConsoleText().find("Unknown command \"no_such_command\""), std::string::npos);
	// cmd is local and declared after s, so it is destroyed first and has to leave the registry
	// before that.
	plugin.m_pCvar->UnregisterConCommand(&cmd);
	EXPECT_EQ(plugin.m_pCvar->FindCommandBase("tarvex_test"), nullptr);
}

// The game's variables a plugin reads: found by name (a command is no variable), shown by their name alone,
// set with a value.
TEST_F(CServerFixture, ConsoleVariablesAreFoundShownAndSet)
{
	auto s = Make();
	ConVar* pFall = plugin.m_pCvar->FindVar("mp_falldamage");
	ASSERT_NE(pFall, nullptr);
	EXPECT_EQ(0, pFall->GetInt());
	s->ServerCommand("mp_falldamage");
	EXPECT_NE(s->ConsoleText().find("\"mp_falldamage\" = \"0\""), std::string::npos);
	s->ServerCommand("mp_falldamage 1");
	EXPECT_EQ(1, pFall->GetInt());
	EXPECT_STREQ("1", pFall->GetString());
	// Text that is no number reads as 0; the earlier 1 is not kept.
	s->ServerCommand("mp_falldamage banana");
	EXPECT_EQ(0, pFall->GetInt());
	ConCommand cmd("tarvex_test", TestCommand, "test");
	plugin.m_pCvar->RegisterConCommand(&cmd);
	EXPECT_EQ(plugin.m_pCvar->FindVar("tarvex_test"), nullptr);
	EXPECT_EQ(plugin.m_pCvar->FindVar("no_such_variable"), nullptr);
	plugin.m_pCvar->UnregisterConCommand(&cmd);
}

TEST_F(CServerFixture, ClientCommandGoesToPluginThenGame)
{
	auto s = Make();
	edict_t* e = s->ConnectHuman("Alice", "STEAM_0:0:1");
	// The plugin handles "fake", so the game adds no reply of its own. "dance" is passed on, and
	// the game answers that it is unknown.
	s->ClientCommand(e, "fake one two");
	EXPECT_EQ(s->ClientOutput(e), "fake done\n");
	// Output accumulates, and the next comparison expects only the new reply.
	s->ClearClientOutput(e);
	s->ClientCommand(e, "dance now");
	EXPECT_EQ(s->ClientOutput(e), "Unknown command: dance\n");
	EXPECT_EQ(plugin.Filter("ClientCommand"),
	          (std::vector<std::string>{"ClientCommand fake argc 3", "ClientCommand dance argc 2"}));
}

TEST_F(CServerFixture, RejectedClientIsNotAdded)
{
	auto s = Make();
	plugin.m_bRejectNext = true;
	// The plugin's refusal leaves no player behind: the caller gets null, and the reason goes to
	// the console.
	EXPECT_EQ(s->ConnectHuman("Mallory", "STEAM_0:0:9"), nullptr);
	EXPECT_NE(s->ConsoleText().find("rejected: Go away"), std::string::npos);
	EXPECT_TRUE(plugin.Filter("ClientActive").empty());
}

TEST_F(CServerFixture, EventsDeliveredBetweenFramesInOrder)
{
	auto s = Make();
	edict_t* e = s->ConnectHuman("Alice", "STEAM_0:0:1");
	// The spawn hands player_spawn over at once, after what was raised before it.
	EXPECT_EQ(plugin.Filter("Event"),
	          (std::vector<std::string>{"Event player_activate 1", "Event player_team 1", "Event player_spawn 1"}));
	s->ClientCommand(e, "say hello there");
	// The command runs at once, but the hurt event it raises waits in line behind the chat event.
	s->ServerCommand("sim_hurt Alice 10");
	EXPECT_EQ(plugin.Filter("Event").size(), 3u); // not before the frame ends
	s->RunTicks(1);
	auto ev = plugin.Filter("Event");
	ASSERT_EQ(ev.size(), 5u);
	EXPECT_EQ(ev[3], "Event player_say 1");
	EXPECT_EQ(ev[4], "Event player_hurt 1");
	// Listening to a name the manager does not know is refused.
	EXPECT_FALSE(plugin.m_pEvents->AddListener(&plugin, "no_such_event", true));
	EXPECT_EQ(plugin.m_pEvents->CreateEvent("player_connect"), nullptr); // nobody listens
	// Forced creation works without a listener. The event is never fired, so it has to be given
	// back with FreeEvent.
	IGameEvent* forced = plugin.m_pEvents->CreateEvent("player_connect", true);
	ASSERT_NE(forced, nullptr);
	plugin.m_pEvents->FreeEvent(forced);
}

TEST_F(CServerFixture, BotsAndPlayerInfo)
{
	auto s = Make();
	IPlayerInfoManager* pim =
	    static_cast<IPlayerInfoManager*>(sim::CServer::GameServerFactory("PlayerInfoManager002", nullptr));
	edict_t* h = s->ConnectHuman("Alice", "STEAM_0:0:1", 3);
	plugin.m_aLog.clear();
	edict_t* b = plugin.m_pBots->CreateBot("Bot1");
	ASSERT_NE(b, nullptr);
	// Unlike a human, a bot causes neither ClientConnect nor NetworkIDValidated.
	EXPECT_EQ(plugin.m_aLog, (std::vector<std::string>{"ClientPutInServer Bot1", "ClientActive 2", "Event player_activate 2",
	                                                    "Event player_team 2", "Event player_spawn 2"}));
	IPlayerInfo* bi = pim->GetPlayerInfo(b);
	EXPECT_STREQ(bi->GetNetworkIDString(), "BOT");
	EXPECT_TRUE(bi->IsFakeClient());
	EXPECT_EQ(bi->GetUserID(), 2);
	EXPECT_EQ(pim->GetPlayerInfo(h)->GetTeamIndex(), 3);
	EXPECT_FALSE(pim->GetPlayerInfo(h)->IsFakeClient());
	EXPECT_EQ(bi->GetHealth(), 100);
	EXPECT_STREQ(bi->GetWeaponName(), "weapon_smg1");
	EXPECT_EQ(bi->GetPlayerMaxs().z, 72.0f);
	// An item is no player, so there is no player info for it.
	EXPECT_EQ(pim->GetPlayerInfo(plugin.m_pEngine->PEntityOfEntIndex(5)), nullptr);
	IBotController* c = plugin.m_pBots->GetBotController(b);
	ASSERT_NE(c, nullptr);
	// Only bots can be steered; a human has no controller.
	EXPECT_EQ(plugin.m_pBots->GetBotController(h), nullptr);
	c->SetActiveWeapon("weapon_rpg"); // not owned: nothing changes
	EXPECT_STREQ(bi->GetWeaponName(), "weapon_smg1");
	c->SetActiveWeapon("weapon_pistol");
	EXPECT_STREQ(bi->GetWeaponName(), "weapon_pistol");
	CBotCmd cmd;
	cmd.buttons = IN_DUCK;
	cmd.viewangles = QAngle(0, 90, 0);
	// Ducking on the ground takes 0.4 s.
	c->RunPlayerMove(&cmd);
	s->RunTicks(1);
	EXPECT_EQ(bi->GetLastUserCommand().buttons, IN_DUCK);
	// One tick is 0.015 s, far short of the 0.4 s, so the standing height still holds.
	EXPECT_EQ(bi->GetPlayerMaxs().z, 72.0f);
	// With the tick above this makes 31 ticks, about 0.46 s. The command is given again before
	// each tick because it counts for one tick only.
	for (int i = 0; i < 30; ++i)
	{
		c->RunPlayerMove(&cmd);
		s->RunTicks(1);
	}
	EXPECT_EQ(bi->GetPlayerMaxs().z, 36.0f);
	Vector ear;
	IServerGameClients* gc =
	    static_cast<IServerGameClients*>(sim::CServer::GameServerFactory("ServerGameClients004", nullptr));
	gc->ClientEarPosition(b, &ear);
	// The ear sits at eye height: 28 above the origin when ducked, 64 when standing.
	EXPECT_EQ(ear, bi->GetAbsOrigin() + Vector(0, 0, 28));
	gc->ClientEarPosition(h, &ear);
	EXPECT_EQ(ear, pim->GetPlayerInfo(h)->GetAbsOrigin() + Vector(0, 0, 64));
	// Full server.
	plugin.m_pBots->CreateBot("Bot2");
	// Alice and three bots now fill the four slots, so the next bot is refused.
	plugin.m_pBots->CreateBot("Bot3");
	EXPECT_EQ(plugin.m_pBots->CreateBot("Bot4"), nullptr);
}

TEST_F(CServerFixture, BotMovesOnlyByTheCommandOfTheTick)
{
	auto s = Make();
	IPlayerInfoManager* pim =
	    static_cast<IPlayerInfoManager*>(sim::CServer::GameServerFactory("PlayerInfoManager002", nullptr));
	edict_t* b = plugin.m_pBots->CreateBot("Runner");
	ASSERT_NE(b, nullptr);
	IBotController* c = plugin.m_pBots->GetBotController(b);
	IPlayerInfo* bi = pim->GetPlayerInfo(b);
	s->RunTicks(30); // land
	CBotCmd cmd;
	cmd.forwardmove = 190.0f;
	cmd.viewangles = QAngle(0, 0, 0);
	Vector vStart = bi->GetAbsOrigin();
	// 20 ticks are 0.3 s, at most 57 units at a speed of 190. The limit of 40 leaves room for
	// getting up to speed.
	for (int i = 0; i < 20; ++i)
	{
		c->RunPlayerMove(&cmd);
		s->RunTicks(1);
	}
	Vector vMoved = bi->GetAbsOrigin();
	EXPECT_GT(vMoved.DistTo(vStart), 40.0f);
	// No command any more: the bot slides to a stop (friction) instead of replaying the last one.
	s->RunTicks(60);
	Vector vStopped = bi->GetAbsOrigin();
	EXPECT_LT(vStopped.DistTo(vMoved), 40.0f);
	s->RunTicks(30);
	// Exact equality is meant: once stopped, the bot must not creep.
	EXPECT_EQ(bi->GetAbsOrigin(), vStopped);
}

TEST_F(CServerFixture, DrawingIsRecordedWithExpiry)
{
	auto s = Make();
	IVDebugOverlay* o = static_cast<IVDebugOverlay*>(sim::CServer::EngineFactory("VDebugOverlay003", nullptr));
	IEffects* fx = static_cast<IEffects*>(sim::CServer::GameServerFactory("IEffects001", nullptr));
	o->AddLineOverlay(Vector(0, 0, 0), Vector(10, 0, 0), 255, 0, 0, false, 1.0f);
	// The text goes in through "%s", so its own percent sign is not read as a format.
	o->AddTextOverlay(Vector(1, 2, 3), 2, 5.0f, "%s", "100% literal");
	fx->Beam(Vector(0, 0, 0), Vector(0, 10, 0), 1, 0, 0, 1, 3.0f, 4, 4, 255, 1, 0, 255, 0, 200, 10);
	const auto& all = s->Drawing().All();
	// Overlays and effects come through two interfaces but end up in one list, in the order of the
	// calls.
	ASSERT_EQ(all.size(), 3u);
	EXPECT_EQ(all[0].m_iR, 255);
	EXPECT_EQ(all[1].m_sText, "100% literal");
	EXPECT_EQ(all[1].m_iLineOffset, 2);
	EXPECT_EQ(all[2].m_eKind, sim::CDrawing::EKindBeam);
	EXPECT_EQ(all[2].m_iG, 255);
	// The line lasted 1 s, the beam lasts 3 s and the text 5 s, so two are left after 2 s.
	s->RunSeconds(2.0f);
	EXPECT_EQ(s->Drawing().Active(s->Time()).size(), 2u); // the line expired
}

TEST_F(CServerFixture, LongRunsKeepOnlyTheLatestDrawingsAndEventNames)
{
	auto s = Make();
	sim::CDrawingRecorder& rec = s->Drawing();
	rec.SetCapacity(100);
	for (int i = 0; i < 1000; ++i)
		rec.AddLineOverlay(Vector((float)i, 0, 0), Vector(0, 0, 0), 0, 0, 0, false, 1.0f);
	// At least the latest hundred, at most twice as many, oldest first, the last one last.
	EXPECT_GE(rec.All().size(), 100u);
	EXPECT_LT(rec.All().size(), 200u);
	EXPECT_EQ(rec.All().back().m_vStart.x, 999.0f);
	// Steps of exactly one show that trimming takes only the oldest entries and leaves no gap.
	for (size_t i = 1; i < rec.All().size(); ++i)
		EXPECT_EQ(rec.All()[i].m_vStart.x, rec.All()[i - 1].m_vStart.x + 1.0f);
	EXPECT_EQ(rec.Recorded(), 1000u);

	// Off: nothing is kept, and what was kept goes.
	rec.SetCapacity(0);
	EXPECT_TRUE(rec.All().empty());
	rec.AddTextOverlay(Vector(0, 0, 0), 1.0f, "%s", "not kept");
	EXPECT_TRUE(rec.All().empty());
	// The counter goes on while recording is off: 1000 lines and this text.
	EXPECT_EQ(rec.Recorded(), 1001u);

	// Event names: the latest are kept, the newest last.
	edict_t* e = s->ConnectHuman("Alice", "STEAM_0:0:1");
	// Three times the limit goes past the bound of twice the limit, so the list has to be trimmed
	// on the way.
	for (size_t i = 0; i < 3 * sim::CGameEventManager::iDeliveredKept; ++i)
		s->ClientCommand(e, "say hello");
	s->RunTicks(1);
	const std::vector<std::string>& aNames = s->Events().Delivered();
	EXPECT_GE(aNames.size(), sim::CGameEventManager::iDeliveredKept);
	EXPECT_LT(aNames.size(), 2 * sim::CGameEventManager::iDeliveredKept);
	EXPECT_EQ(aNames.back(), "player_say");
}

TEST_F(CServerFixture, GameDirIsAbsolute)
{
	opt.sGameDir = "relative/hl2mp/";
	auto s = Make();
	char buf[2048];
	plugin.m_pEngine->GetGameDir(buf, sizeof(buf));
	std::string dir = buf;
	EXPECT_EQ(dir[0], '/');
	// "/relative/hl2mp" has 15 characters. The trailing slash of the option is gone.
	EXPECT_EQ(dir.substr(dir.size() - 15), "/relative/hl2mp");
}

} // namespace
