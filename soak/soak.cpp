// tarvex-soak: hours of simulated play with the plugin library, to show that neither the process nor the
// plugin grows. 66 ticks a second on the bundled maps, 16 to 32 bots added and kicked at random, guests
// joining and leaving, an admin saving and loading waypoints and changing access, a level change every
// ten minutes and the plugin unloaded and loaded again every hour; all random choices from a fixed seed.
//
// At the end of every simulated hour the world is brought to the same state (dm_arena, sixteen bots, the
// admin and the host alone) and measured: resident memory of the process, its heap in use and the heap the
// plugin holds; "still" counts the bots that did not move in the 30 seconds after that (stacked at one
// spawn point).
// One line per hour; the run fails on a failed assertion, on a lost player, or when either figure has
// grown by more than 5 % over the first hour's (in the sanitizer build the process's heap in use stands
// for its resident memory).
//
//   tarvex-soak --plugin tarvex.so --game-dir DIR --hours N [--listen] [--seed N]
// With TARVEX_SOAK_BLOCKS=PREFIX set, the plugin's blocks are written to PREFIX.HOUR after every hour, one
// line each (size and, in the sanitizer build, the allocation stack): a diff of two hours shows what grows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/output.h"
#include "heap_counter.h"
#include "host/server.h"

namespace
{
const int iMinBots = 16, iMaxBots = 32;
const float fLevelSeconds = 600.0f;
const int iLevelsPerHour = 6;
const char* const aMaps[] = {"dm_arena", "flat_room"};
const char* const szAdminId = "STEAM_0:0:1";
const char* const aGuestIds[] = {"STEAM_0:0:21", "STEAM_0:0:22", "STEAM_0:0:23", "STEAM_0:0:24"};
const int iGuests = 4;
const char* const aAccess[] = {"bot", "waypoint", "config", "waypoint bot config", "none"};

size_t g_iAsserts = 0;
std::string g_sFirstAssert;

void CountAsserts(const std::string& sText, void*)
{
	for (size_t i = sText.find("Assert failed"); i != std::string::npos; i = sText.find("Assert failed", i + 1))
	{
		if (g_iAsserts++ == 0)
			g_sFirstAssert = sText.substr(i, sText.find('\n', i) - i);
	}
}

double ResidentMb()
{
	FILE* f = std::fopen("/proc/self/statm", "r");
	long iSize = 0, iResident = 0;
	if (f)
	{
		if (std::fscanf(f, "%ld %ld", &iSize, &iResident) != 2)
			iResident = 0;
		std::fclose(f);
	}
	return iResident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

class CSoak
{
public:
	CSoak(sim::CServer& server, const std::string& sPlugin, unsigned iSeed)
	    : m_cServer(server), m_sPlugin(sPlugin), m_cRandom(iSeed)
	{
	}

	bool Start(bool bListen)
	{
		if (!m_cServer.LoadMap() || !m_cServer.LoadPluginFile(m_sPlugin) || !m_cServer.Start())
			return false;
		// Loaded once more, so that what the plugin takes while it loads is counted too.
		soak::CountLibrary("tarvex");
		Reload();
		// On a listen server the first human is the host.
		if (bListen)
			m_pHost = m_cServer.ConnectHuman("Host", "STEAM_0:0:9");
		m_pAdmin = m_cServer.ConnectHuman("Admin", szAdminId);
		for (int i = 0; i < iMinBots; ++i)
			m_cServer.ServerCommand("tarvex bot add");
		return m_pAdmin != nullptr && (!bListen || m_pHost != nullptr);
	}

	// One simulated hour: six levels, with random events every second.
	void Hour()
	{
		for (int iLevel = 0; iLevel < iLevelsPerHour; ++iLevel)
		{
			for (int iSecond = 0; iSecond < (int)fLevelSeconds; ++iSecond)
			{
				RandomEvent();
				Run(1.0f);
			}
			++m_iLevel;
			if (iLevel + 1 < iLevelsPerHour)
				ChangeLevel(aMaps[m_iLevel % 2]);
		}
		// The hour's end: the same map and the same players every time, and the plugin loaded anew.
		m_iLevel = 0;
		ChangeLevel(aMaps[0]);
		Reload();
		for (int i = 0; i < iGuests; ++i)
			if (m_aGuests[i])
			{
				m_cServer.Disconnect(m_aGuests[i]);
				m_aGuests[i] = nullptr;
			}
		while (Bots() > iMinBots)
		{
			m_cServer.ServerCommand("tarvex bot kick");
			Run(0.1f);
		}
		while (Bots() < iMinBots)
			m_cServer.ServerCommand("tarvex bot add");
		// Bots that spawn stacked on one another (more of them in one tick than spawn points) may never move.
		std::vector<std::pair<edict_t*, Vector>> aStart;
		for (int i = 1; i <= m_cServer.Edicts().MaxClients(); ++i)
		{
			edict_t* e = m_cServer.Edicts().Edict(i);
			sim::CPlayer* p = m_cServer.Player(e);
			if (p && p->m_bBot)
				aStart.push_back({e, p->m_vOrigin});
		}
		Run(30.0f);
		m_iStill = 0;
		for (const auto& [e, vStart] : aStart)
		{
			sim::CPlayer* p = m_cServer.Player(e);
			m_iStill += p && p->m_vOrigin.DistTo(vStart) < 16.0f;
		}
	}

	// Bots that did not move in the 30 seconds after the end of the last hour.
	int Still() const { return m_iStill; }

	int Bots()
	{
		int n = 0;
		for (int i = 1; i <= m_cServer.Edicts().MaxClients(); ++i)
		{
			sim::CPlayer* p = m_cServer.Player(m_cServer.Edicts().Edict(i));
			n += p && p->m_bBot;
		}
		return n;
	}

	// The admin's commands still reach the plugin: the reload found the admin again.
	bool AdminFound()
	{
		if (m_cServer.Player(m_pAdmin) == nullptr)
			return false;
		m_cServer.ClearClientOutput(m_pAdmin);
		Admin("tarvex");
		const std::string sOutput = m_cServer.ClientOutput(m_pAdmin);
		return !sOutput.empty() && sOutput.find("Unknown command") == std::string::npos;
	}

	int Levels() const { return m_iLevels; }

private:
	// Unloads and loads the plugin again, a second of play in between. Its heap is counted whole only when
	// the library comes back where it was (what it takes while loading is counted by address): a few more
	// reloads, without play in between so that the run stays the same, bring it there.
	void Reload()
	{
		for (int iTry = 0; iTry < 8; ++iTry)
		{
			const void* pBefore = soak::LibraryCode();
			m_cServer.ServerCommand("plugin_unload");
			if (iTry == 0)
				Run(1.0f);
			m_cServer.ServerCommand("plugin_load");
			soak::CountLibrary("tarvex");
			if (soak::LibraryCode() == pBefore)
				return;
		}
		std::printf("note: the plugin was loaded elsewhere, what it took while loading is not counted\n");
	}

	void Run(float fSeconds)
	{
		m_cServer.RunSeconds(fSeconds);
		// What the server printed is of no use once looked at for assertions.
		m_cServer.ClearConsoleText();
		for (edict_t* p : {m_pAdmin, m_pHost})
			if (p && m_cServer.Player(p))
				m_cServer.ClearClientOutput(p);
		for (edict_t* p : m_aGuests)
			if (p && m_cServer.Player(p))
				m_cServer.ClearClientOutput(p);
	}

	void ChangeLevel(const char* szMap)
	{
		m_cServer.ServerCommand(std::string("changelevel ") + szMap);
		Run(0.1f);
		++m_iLevels;
		// Bots leave with the level; as many come back.
		for (int i = Bots(); i < iMinBots + (int)(m_cRandom() % (iMaxBots - iMinBots + 1)); ++i)
			m_cServer.ServerCommand("tarvex bot add");
	}

	void Admin(const std::string& sLine) { m_cServer.ClientCommand(m_pAdmin, sLine); }

	void RandomEvent()
	{
		unsigned r = m_cRandom() % 1000;
		int iBots = Bots();
		if (r < 50)
		{
			// Bots come and go, never fewer than 16 or more than 32.
			bool bAdd = iBots < iMinBots || (iBots < iMaxBots && (m_cRandom() & 1));
			m_cServer.ServerCommand(bAdd ? "tarvex bot add" : "tarvex bot kick");
		}
		else if (r < 62)
		{
			int i = (int)(m_cRandom() % iGuests);
			if (m_aGuests[i])
			{
				m_cServer.Disconnect(m_aGuests[i]);
				m_aGuests[i] = nullptr;
			}
			else
				m_aGuests[i] = m_cServer.ConnectHuman("Guest" + std::to_string(i), aGuestIds[i]);
		}
		else if (r < 66)
			Admin("tarvex waypoint save");
		else if (r < 68)
			Admin("tarvex waypoint load");
		else if (r < 72)
			Admin(std::string("tarvex config admins access ") + aGuestIds[m_cRandom() % iGuests] + " " +
			      aAccess[m_cRandom() % 5]);
		else if (r < 74)
		{
			// A bot's debug drawing, on or off.
			std::string sBot = RandomBotName();
			if (!sBot.empty())
				Admin("tarvex bot debug " + sBot + ((m_cRandom() & 1) ? " on" : " off"));
		}
		else if (r < 75)
			Admin("tarvex item draw all");
	}

	// First word of a random bot's name (the plugin takes a name's beginning).
	std::string RandomBotName()
	{
		std::vector<std::string> aNames;
		for (int i = 1; i <= m_cServer.Edicts().MaxClients(); ++i)
		{
			sim::CPlayer* p = m_cServer.Player(m_cServer.Edicts().Edict(i));
			if (p && p->m_bBot)
				aNames.push_back(p->m_sName.substr(0, p->m_sName.find(' ')));
		}
		return aNames.empty() ? std::string() : aNames[m_cRandom() % aNames.size()];
	}

	sim::CServer& m_cServer;
	std::string m_sPlugin;
	std::mt19937 m_cRandom;
	edict_t* m_pHost = nullptr;
	edict_t* m_pAdmin = nullptr;
	edict_t* m_aGuests[iGuests] = {};
	int m_iLevel = 0;
	int m_iLevels = 0;
	int m_iStill = 0;
};
} // namespace

int main(int argc, char** argv)
{
	std::string sPlugin, sGameDir;
	int iHours = 1;
	unsigned iSeed = 1;
	bool bListen = false;
	for (int i = 1; i < argc; ++i)
	{
		std::string a = argv[i];
		if (a == "--plugin" && i + 1 < argc)
			sPlugin = argv[++i];
		else if (a == "--game-dir" && i + 1 < argc)
			sGameDir = argv[++i];
		else if (a == "--hours" && i + 1 < argc)
			iHours = std::atoi(argv[++i]);
		else if (a == "--seed" && i + 1 < argc)
			iSeed = (unsigned)std::strtoul(argv[++i], nullptr, 10);
		else if (a == "--listen")
			bListen = true;
		else
		{
			std::fprintf(stderr, "usage: tarvex-soak --plugin tarvex.so --game-dir DIR --hours N [--listen] [--seed N]\n");
			return 2;
		}
	}
	if (sPlugin.empty() || sGameDir.empty() || iHours < 1)
	{
		std::fprintf(stderr, "usage: tarvex-soak --plugin tarvex.so --game-dir DIR --hours N [--listen] [--seed N]\n");
		return 2;
	}

	sim::CConsoleOutput::SetListener(CountAsserts, nullptr);
	sim::CServerOptions opt;
	opt.sMapFile = sim::CServer::MapPath(aMaps[0]);
	opt.sGameDir = sGameDir;
	opt.iMaxPlayers = 40;
	opt.iSeed = iSeed;
	opt.bDedicated = !bListen;
	sim::CServer server(opt);
	CSoak soak(server, sPlugin, iSeed);
	if (!soak.Start(bListen))
	{
		std::fprintf(stderr, "tarvex-soak: the server or the plugin did not start\n");
		return 1;
	}

	std::printf("%s server, seed %u\n", bListen ? "listen" : "dedicated", iSeed);
	std::printf("%5s %10s %7s %12s %8s %10s %7s %6s %5s %6s %8s\n", "hour", "frames", "levels", "resident MB",
	            "heap MB", "plugin KB", "blocks", "drawn", "bots", "still", "asserts");
	// Under AddressSanitizer the resident memory is mostly the sanitizer's own, which keeps growing a little
	// with every new allocation stack it stores: the process is judged by its heap in use instead.
	const bool bJudgeHeap = soak::UnderSanitizer();
	double fFirstResident = 0.0, fFirstHeap = 0.0;
	bool bFailed = false;
	for (int iHour = 1; iHour <= iHours; ++iHour)
	{
		soak.Hour();
		const double fResident = ResidentMb();
		const double fProcess = bJudgeHeap ? soak::ProcessHeapBytes() / (1024.0 * 1024.0) : fResident;
		const double fHeap = soak::LibraryBytes() / 1024.0;
		std::printf("%5d %10d %7d %12.1f %8.1f %10.1f %7zu %6zu %5d %6d %8zu\n", iHour, server.Tick(), soak.Levels(),
		            fResident, soak::ProcessHeapBytes() / (1024.0 * 1024.0), fHeap, soak::LibraryBlocks(), server.Drawing().All().size(), soak.Bots(), soak.Still(),
		            g_iAsserts);
		std::fflush(stdout);
		if (const char* szBlocks = std::getenv("TARVEX_SOAK_BLOCKS"))
		{
			// The plugin's blocks of every hour, for a diff of what stays.
			const std::string sPath = std::string(szBlocks) + "." + std::to_string(iHour);
			if (FILE* pFile = std::fopen(sPath.c_str(), "w"))
			{
				soak::WriteLibraryBlocks(pFile);
				std::fclose(pFile);
			}
		}
		if (iHour == 1)
			fFirstResident = fProcess, fFirstHeap = fHeap;
		else if (fProcess > fFirstResident * 1.05 || fHeap > fFirstHeap * 1.05)
		{
			std::printf("FAIL: grown by more than 5 %% over the first hour\n");
			bFailed = true;
		}
		if (g_iAsserts > 0)
		{
			std::printf("FAIL: %zu failed assertions, the first: %s\n", g_iAsserts, g_sFirstAssert.c_str());
			bFailed = true;
		}
		if (!soak.AdminFound())
		{
			std::printf("FAIL: the plugin does not know the admin any more\n");
			bFailed = true;
		}
		if (soak::LostBlocks() > 0)
			std::printf("note: %zu blocks of the plugin could not be counted\n", soak::LostBlocks());
		if (bFailed)
			break;
	}
	server.Shutdown();
	return bFailed ? 1 : 0;
}
