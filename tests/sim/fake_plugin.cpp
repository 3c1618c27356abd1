/*
 * Gives the tests a server with a plugin whose callbacks can be checked afterwards. StartServer
 * resets the one shared CFakePlugin, has the server load it through Factory and starts the map;
 * from then on the callbacks add lines to its log, which tests read directly or through Filter.
 * Tests steer it through public fields such as m_bRejectNext. The temporary folders that servers
 * and maps use are noted in a global test environment, which deletes them after the last test.
 */
#include "fake_plugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace simtest
{

CFakePlugin& CFakePlugin::Get()
{
	static CFakePlugin s;
	return s;
}

void* CFakePlugin::Factory(const char* pName, int* pReturnCode)
{
	bool ok = pName && std::string(pName) == INTERFACEVERSION_ISERVERPLUGINCALLBACKS;
	if (pReturnCode)
		*pReturnCode = ok ? IFACE_OK : IFACE_FAILED;
	return ok ? static_cast<IServerPluginCallbacks*>(&Get()) : nullptr;
}

// Assigning a new object clears the log, the flags and the interface pointers while the address
// stays the same. The pointers are null until Load runs again.
void CFakePlugin::Reset() { *this = CFakePlugin(); }

bool CFakePlugin::Load(CreateInterfaceFn engine, CreateInterfaceFn game)
{
	Log("Load");
	const char* aEngine[] = {"VEngineServer021", "ISERVERPLUGINHELPERS001", "EngineTraceServer003",
	                         "VDebugOverlay003", "GAMEEVENTSMANAGER002", "VEngineCvar004"};
	const char* aGame[] = {"PlayerInfoManager002", "IEffects001", "BotManager001", "ServerGameClients004"};
	// A missing interface is noted by name and the loop goes on, so a test sees all that are
	// absent at once. Only a missing engine interface makes Load fail.
	for (const char* n : aEngine)
		if (!engine(n, nullptr))
			m_aMissing.push_back(n);
	for (const char* n : aGame)
		if (!game(n, nullptr))
			m_aMissing.push_back(n);
	// The factories return void pointers, so nothing checks the type: each name must go with the
	// class it is cast to.
	m_pEngine = static_cast<IVEngineServer*>(engine("VEngineServer021", nullptr));
	m_pCvar = static_cast<ICvar*>(engine("VEngineCvar004", nullptr));
	m_pEvents = static_cast<IGameEventManager2*>(engine("GAMEEVENTSMANAGER002", nullptr));
	m_pBots = static_cast<IBotManager*>(game("BotManager001", nullptr));
	if (m_pEvents)
		for (const char* e : {"player_activate", "player_team", "player_spawn", "player_say", "player_hurt", "player_death"})
			m_pEvents->AddListener(this, e, true);
	return m_pEngine != nullptr;
}

void CFakePlugin::GameFrame(bool)
{
	if (m_bLogFrames)
		Log("GameFrame");
	// Sent once: the text is cleared after the call, so the next frame sends nothing unless a test
	// sets it again.
	if (!m_sFrameCommand.empty())
	{
		m_pEngine->ServerCommand(m_sFrameCommand.c_str());
		m_sFrameCommand.clear();
	}
}

PLUGIN_RESULT CFakePlugin::ClientConnect(bool* bAllow, edict_t*, const char* pszName, const char*, char* reject,
                                         int maxrejectlen)
{
	Log(std::string("ClientConnect ") + pszName);
	// Turns away one client only, as the flag is cleared first. The attempt is already in the log
	// by then, so refused clients show up there too.
	if (m_bRejectNext)
	{
		m_bRejectNext = false;
		*bAllow = false;
		std::snprintf(reject, maxrejectlen, "%s", "Go away");
		return PLUGIN_STOP;
	}
	return PLUGIN_CONTINUE;
}

PLUGIN_RESULT CFakePlugin::ClientCommand(edict_t* e, const CCommand& args)
{
	// Gives entries such as "ClientCommand fake argc 1"; tests match this text, so its form must
	// stay.
	Log(std::string("ClientCommand ") + args.Arg(0) + " argc " + std::to_string(args.ArgC()));
	if (std::string(args.Arg(0)) == "fake")
	{
		m_pEngine->ClientPrintf(e, "fake done\n");
		return PLUGIN_STOP;
	}
	return PLUGIN_CONTINUE;
}

void CFakePlugin::FireGameEvent(IGameEvent* event)
{
	Log(std::string("Event ") + event->GetName() + " " + std::to_string(event->GetInt("userid")));
}

std::vector<std::string> CFakePlugin::Filter(const std::string& sPrefix) const
{
	std::vector<std::string> out;
	for (const std::string& s : m_aLog)
		if (s.compare(0, sPrefix.size(), sPrefix) == 0)
			out.push_back(s);
	return out;
}

std::unique_ptr<sim::CServer> StartServer(const std::string& sMapFile, int iMaxPlayers)
{
	// Must come before LoadPlugin, because a later reset would wipe the interface pointers that
	// Load stores.
	CFakePlugin::Get().Reset();
	sim::CServerOptions opt;
	opt.sMapFile = sMapFile;
	opt.sGameDir = TempDir();
	opt.iMaxPlayers = iMaxPlayers;
	auto server = std::make_unique<sim::CServer>(opt);
	// The plugin is loaded before the map starts, so it is there for the callbacks of the start.
	// If loading fails, Start is not called.
	bool bStarted = server->LoadPlugin(&CFakePlugin::Factory) && server->Start();
	EXPECT_TRUE(bStarted) << sMapFile << " did not start";
	// The move is needed because a unique_ptr cannot be copied into the result of the conditional.
	// A server that did not start is destroyed on return.
	return bStarted ? std::move(server) : nullptr;
}

std::unique_ptr<sim::CServer> StartFlatRoom()
{
	return StartServer(sim::CServer::MapPath("flat_room"), 4);
}

namespace
{
// The folders TempDir made, removed with all they hold after the last test of the program: an environment's
// TearDown comes after every test suite's own, when no server of a test uses them any more.
class CTempFolders : public ::testing::Environment
{
public:
	void Add(const std::string& sFolder) { m_aFolders.push_back(sFolder); }
	void TearDown() override
	{
		for (const std::string& sFolder : m_aFolders)
		{
			// A new error code for each folder lets the loop go on after a failure. A folder that
			// a test has already removed counts as no error.
			std::error_code ec;
			std::filesystem::remove_all(sFolder, ec);
			EXPECT_FALSE(ec) << "Cannot remove " << sFolder << ": " << ec.message();
		}
		m_aFolders.clear();
	}

private:
	std::vector<std::string> m_aFolders;
};

// Registered before main runs the tests; Google Test owns and deletes it.
CTempFolders* const pTempFolders =
	static_cast<CTempFolders*>(::testing::AddGlobalTestEnvironment(new CTempFolders));
} // namespace

std::string TempDir()
{
	std::string t = ::testing::TempDir() + "simtestXXXXXX";
	// mkdtemp writes the final name over the six X characters, so it needs a buffer of its own
	// that it may change, ending in a zero.
	std::vector<char> buf(t.begin(), t.end());
	buf.push_back(0);
	char* p = mkdtemp(buf.data());
	if (p == nullptr)
	{
		ADD_FAILURE() << "Cannot make the temporary folder " << t;
		return ::testing::TempDir();
	}
	pTempFolders->Add(p);
	return p;
}

std::string WriteMap(const std::string& sJson)
{
	// The file name is fixed, but each call has a new folder, so several maps in one test do not
	// overwrite each other.
	std::string path = TempDir() + "/test_map.json";
	std::ofstream(path) << sJson;
	return path;
}

} // namespace simtest
