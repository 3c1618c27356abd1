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

namespace
{

void Usage()
{
	std::fprintf(stderr, "usage: tarvex-sim --map FILE [--plugin PATH] [--game-dir DIR] [--maxplayers N]\n"
	                     "                  [--listen NAME STEAMID] [--tickrate HZ] [--seconds S | --ticks N]\n"
	                     "                  [--seed N] [--script FILE] [--svg FILE] [--quiet]\n");
}

bool Number(const char* s, double& d)
{
	if (!s || !*s)
		return false;
	char* end = nullptr;
	d = std::strtod(s, &end);
	return !*end && std::isfinite(d);
}

} // namespace

int main(int argc, char** argv)
{
	sim::CServerOptions opt;
	std::string sPlugin, sScript, sSvg, sListenName, sListenId;
	double fSeconds = -1, fTicks = -1;
	bool bQuiet = false;
	for (int i = 1; i < argc; ++i)
	{
		std::string a = argv[i];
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
		else if (a == "--quiet") bQuiet = true;
		else if (a == "--listen") { next(2); sListenName = argv[++i]; sListenId = argv[++i]; opt.bDedicated = false; }
		else if (a == "--maxplayers" || a == "--tickrate" || a == "--seconds" || a == "--ticks" || a == "--seed")
		{
			next(1);
			if (!Number(argv[++i], d) || d < 0 || (a == "--maxplayers" && (d < 1 || d > 64)) ||
			    (a == "--tickrate" && (d < 1 || d > 1000)))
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
		else if (a == "--help" || a == "-h") { Usage(); return 0; }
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
	if (fSeconds >= 0 && fTicks >= 0)
	{
		std::fprintf(stderr, "tarvex-sim: give --seconds or --ticks, not both\n");
		return 2;
	}
	opt.bEchoConsole = !bQuiet;
	opt.bEchoClients = !bQuiet;
	sim::CServer server(opt);
	if (!server.LoadMap())
		return 1;
	if (!sPlugin.empty() && !server.LoadPluginFile(sPlugin))
		return 1;
	if (!server.Start())
		return 1;
	if (!sListenName.empty())
		server.ConnectHuman(sListenName, sListenId);
	sim::CScript script;
	if (!sScript.empty() && !script.LoadFile(sScript))
		return 1;
	long long iTicks;
	if (fTicks >= 0)
		iTicks = (long long)fTicks;
	else if (fSeconds >= 0)
		iTicks = (long long)std::ceil(fSeconds / server.TickInterval() - 1e-4);
	else
		iTicks = (long long)std::ceil((script.EndTime() + 1.0f) / server.TickInterval());
	for (long long t = 0; t < iTicks && !server.QuitRequested(); ++t)
	{
		script.RunDue(server, server.Time());
		if (server.QuitRequested())
			break;
		server.RunTicks(1);
	}
	if (!sSvg.empty())
		sim::WriteSvg(server, sSvg);
	server.Shutdown();
	return 0;
}
