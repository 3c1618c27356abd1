// tarvex-sim: the simulated dedicated server.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/output.h"
#include "host/script.h"
#include "host/server.h"
#include "picture/svg.h"
#include "picture/waypoint_graph.h"
#include "stats/match_stats.h"

namespace
{

void Usage(FILE* pOut = stderr)
{
	std::fprintf(pOut, "usage: tarvex-sim --map FILE [--plugin PATH] [--game-dir DIR] [--maxplayers N]\n"
	                     "                  [--listen NAME STEAMID] [--tickrate HZ] [--seconds S | --ticks N]\n"
	                     "                  [--seed N] [--script FILE] [--svg FILE [--svg-waypoints FILE]] [--stats FILE]\n"
	                     "                  [--quiet]\n");
}

// The tick counter is an int: no run can be longer.
const double fMaxTicks = 2147483647.0;

// The whole string has to be a finite number: "12x" stops strtod at the x and fails, and so do
// "inf", "nan" and an empty value. d can be overwritten even when the result is false.
bool Number(const char* s, double& d)
{
	if (!s || !*s)
		return false;
	char* end = nullptr;
	d = std::strtod(s, &end);
	return !*end && std::isfinite(d);
}

// The run cannot go on: the reason is the last line the server printed, which --quiet kept off stdout.
int Fail(bool bQuiet)
{
	if (bQuiet)
	{
		// The console text may end in several newlines; they go first, so that the search finds
		// the start of the last printed line: "a\nb\n" gives "b".
		std::string sText = sim::CConsoleOutput::Text();
		while (!sText.empty() && sText.back() == '\n')
			sText.pop_back();
		size_t iStart = sText.find_last_of('\n');
		std::fprintf(stderr, "tarvex-sim: %s\n", sText.substr(iStart == std::string::npos ? 0 : iStart + 1).c_str());
	}
	return 1;
}

} // namespace

// Exit codes: 2 for a bad command line, 1 when loading, the run's length or writing a result
// fails, 0 otherwise, also after a quit request.
int main(int argc, char** argv)
{
	sim::CServerOptions opt;
	std::string sPlugin, sScript, sSvg, sStats, sListenName, sListenId;
	sim::CPictureOptions cPicture;
	double fSeconds = -1, fTicks = -1;
	bool bQuiet = false;
	for (int i = 1; i < argc; ++i)
	{
		std::string a = argv[i];
		// Only checks that n more arguments follow and leaves i alone; the callers step over the
		// values with ++i.
		auto next = [&](int n) {
			if (i + n >= argc)
			{
				std::fprintf(stderr, "tarvex-sim: %s needs %d argument(s)\n", a.c_str(), n);
				std::exit(2);
			}
		};
		double d;
		if (a == "--map") { next(1); opt.sMapFile = argv[++i]; }
		else if (a == "--plugin") { next(1); sPlugin = argv[++i]; }
		else if (a == "--game-dir") { next(1); opt.sGameDir = argv[++i]; }
		else if (a == "--script") { next(1); sScript = argv[++i]; }
		else if (a == "--svg") { next(1); sSvg = argv[++i]; }
		else if (a == "--svg-waypoints") { next(1); cPicture.m_sWaypointFile = argv[++i]; }
		else if (a == "--stats") { next(1); sStats = argv[++i]; }
		else if (a == "--quiet") bQuiet = true;
		else if (a == "--listen")
		{
			next(2);
			sListenName = argv[++i];
			sListenId = argv[++i];
			opt.bDedicated = false;
			// An empty name would later read as no --listen at all, since the test after Start
			// goes by sListenName.
			if (sListenName.empty() || sListenId.empty())
			{
				std::fprintf(stderr, "tarvex-sim: --listen needs a NAME and a STEAMID that are not empty\n");
				return 2;
			}
		}
		else if (a == "--maxplayers" || a == "--tickrate" || a == "--seconds" || a == "--ticks" || a == "--seed")
		{
			next(1);
			// Counts and the seed are whole numbers the sim can hold; a fraction is no count.
			bool bWhole = a == "--maxplayers" || a == "--ticks" || a == "--seed";
			// The tests short-circuit, so d is read only after a successful parse. The ranges are
			// checked before the casts below, because converting a double that does not fit the
			// integer type is undefined.
			bool bGood = Number(argv[++i], d) && d >= 0 && (!bWhole || d == std::floor(d));
			if (a == "--maxplayers")
				bGood = bGood && d >= 1 && d <= 64;
			else if (a == "--tickrate")
				bGood = bGood && d >= 1 && d <= 1000;
			else if (a == "--ticks")
				bGood = bGood && d <= fMaxTicks;
			else if (a == "--seed")
				bGood = bGood && d <= 4294967295.0;
			if (!bGood)
			{
				std::fprintf(stderr, "tarvex-sim: bad value \"%s\" for %s\n", argv[i], a.c_str());
				return 2;
			}
			if (a == "--maxplayers") opt.iMaxPlayers = (int)d;
			else if (a == "--tickrate") opt.fTickRate = (float)d;
			else if (a == "--seconds") fSeconds = d;
			else if (a == "--ticks") fTicks = d;
			else opt.iSeed = (unsigned)d;
		}
		else if (a == "--help" || a == "-h") { Usage(stdout); return 0; }
		else
		{
			std::fprintf(stderr, "tarvex-sim: unknown option \"%s\"\n", a.c_str());
			Usage();
			return 2;
		}
	}
	if (opt.sMapFile.empty())
	{
		Usage();
		return 2;
	}
	// -1 stands for "not given", so 0 is a valid length for both: the level starts and no tick
	// runs.
	if (fSeconds >= 0 && fTicks >= 0)
	{
		std::fprintf(stderr, "tarvex-sim: give --seconds or --ticks, not both\n");
		return 2;
	}
	const float fInterval = 1.0f / opt.fTickRate;
	// The 1e-4 absorbs rounding of the float interval: at 100 Hz, 1 second divides to about
	// 100.000002, which would round up to 101 ticks instead of 100. Written with a negation so
	// that a quotient that is not a number fails too.
	if (fSeconds >= 0 && !(std::ceil(fSeconds / fInterval - 1e-4) <= fMaxTicks))
	{
		std::fprintf(stderr, "tarvex-sim: bad value for --seconds, a run of more than %.0f ticks is not possible\n",
		             fMaxTicks);
		return 2;
	}
	if (!cPicture.m_sWaypointFile.empty())
	{
		// Found out before a long run, not after it.
		sim::CWaypointGraph cGraph;
		std::string sError;
		if (sSvg.empty())
		{
			std::fprintf(stderr, "tarvex-sim: --svg-waypoints needs --svg\n");
			return 2;
		}
		// Only success counts here: the graph is dropped, and WriteSvg gets the file name through
		// cPicture.
		if (!sim::ReadWaypointGraph(cPicture.m_sWaypointFile, cGraph, sError))
		{
			std::fprintf(stderr, "tarvex-sim: %s\n", sError.c_str());
			return 1;
		}
	}
	opt.bEchoConsole = !bQuiet;
	opt.bEchoClients = !bQuiet;
	sim::CServer server(opt);
	// The match report listens from the start: the bots' debug lines come through the server console.
	sim::CMatchStats stats;
	if (!sStats.empty())
	{
		stats.Activate();
		stats.m_iSeed = opt.iSeed;
		stats.m_sMap = opt.sMapFile;
		// Set after the server exists and before the map and plugin load, so their console lines
		// reach the report. The lambda captures nothing; stats travels as the user pointer and
		// must outlive its use by the listener.
		sim::CConsoleOutput::SetListener(
		    [](const std::string& sText, void* pUser) {
			    sim::CServer* pServer = sim::CServer::Current();
			    if (pServer)
				    static_cast<sim::CMatchStats*>(pUser)->ConsoleText(sText, pServer->Edicts());
		    },
		    &stats);
	}
	if (!server.LoadMap())
		return Fail(bQuiet);
	// The plugin loads before the level starts, so Start brings it LevelInit and ServerActivate in
	// the usual order.
	if (!sPlugin.empty() && !server.LoadPluginFile(sPlugin))
		return Fail(bQuiet);
	if (!server.Start())
		return Fail(bQuiet);
	// The listen player joins before the first tick and before the first script line runs.
	if (!sListenName.empty())
		server.ConnectHuman(sListenName, sListenId);
	sim::CScript script;
	if (!sScript.empty() && !script.LoadFile(sScript))
		return Fail(bQuiet);
	// --ticks or --seconds sets the length; without them the run lasts one second past the
	// script's end.
	double fRunTicks;
	if (fTicks >= 0)
		fRunTicks = fTicks;
	else if (fSeconds >= 0)
		fRunTicks = std::ceil(fSeconds / fInterval - 1e-4);
	else
		fRunTicks = std::ceil((script.EndTime() + 1.0) / fInterval);
	// Only a script's length can fail here, as the other two were checked before the server was
	// built.
	if (!(fRunTicks <= fMaxTicks))
	{
		std::fprintf(stderr, "tarvex-sim: script %s: its last line at %g s is beyond the longest run of %.0f ticks\n",
		             sScript.c_str(), script.EndTime(), fMaxTicks);
		return 1;
	}
	long long iTicks = (long long)fRunTicks;
	for (long long t = 0; t < iTicks && !server.QuitRequested(); ++t)
	{
		// Due lines run before the tick, so a line for the current time acts on the tick that
		// follows. If one of them asks to quit, that tick is not run.
		script.RunDue(server, server.Time());
		if (server.QuitRequested())
			break;
		server.RunTicks(1);
	}
	// The picture and report are made while the level still stands, since WriteSvg reads the live
	// server. A failure is kept until after Shutdown, and a failed picture does not stop the
	// report.
	bool bPicture = sSvg.empty() || sim::WriteSvg(server, sSvg, cPicture);
	bool bStats = sStats.empty() || stats.Write(sStats);
	// Detached before Shutdown, so closing messages do not reach stats, and before stats is
	// destroyed, which happens ahead of server.
	sim::CConsoleOutput::SetListener(nullptr, nullptr);
	server.Shutdown();
	if (!bPicture)
	{
		std::fprintf(stderr, "tarvex-sim: cannot write the picture %s\n", sSvg.c_str());
		return 1;
	}
	if (!bStats)
	{
		std::fprintf(stderr, "tarvex-sim: cannot write the match report %s\n", sStats.c_str());
		return 1;
	}
	return 0;
}
