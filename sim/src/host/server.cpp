/*
 * Simulates a game server around one plugin: it hands the plugin engine interfaces through two
 * static factories, owns the map, entity table, rules, console and events, and drives them tick by
 * tick. The nested classes are thin adapters that pass the plugin's calls on to the CServer they
 * refer to. Start sets up a level and RunTicks advances it; console commands collect in a buffer
 * that is run inside the tick, and a level change waits for the tick's end. Players live in the
 * entity table, so pointers to them die with Disconnect or a new level.
 */
#include "host/server.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "stats/match_stats.h"

namespace sim
{

namespace
{
// The factories are plain functions with no argument for a server, so they find it here. The
// constructor, LoadPlugin and Start make their server the current one.
CServer* g_pCurrent = nullptr;

// Accepts a string only if the whole of it is a number: "12x" fails because parsing stops at the
// x. On failure f keeps its old value.
bool ParseFloat(const char* s, float& f)
{
	if (!s || !*s)
		return false;
	char* end = nullptr;
	double d = std::strtod(s, &end);
	// A value beyond the float range would become an infinite position or angle.
	if (*end || !std::isfinite(d) || std::fabs(d) > 3.0e38)
		return false;
	f = (float)d;
	return true;
}

// Decimal only, so "010" is 10. The range is symmetric: -2147483648 is refused as well. On failure
// i is not written.
bool ParseInt(const char* s, int& i)
{
	if (!s || !*s)
		return false;
	char* end = nullptr;
	long l = std::strtol(s, &end, 10);
	if (*end || l < -2147483647L || l > 2147483647L)
		return false;
	i = (int)l;
	return true;
}

void Out(const std::string& s) { CConsoleOutput::Write(s); }
} // namespace

// ---- Engine interfaces ---------------------------------------------------------------------

class CServer::CEngineServer : public IVEngineServer
{
public:
	explicit CEngineServer(CServer& s) : m_s(s) {}
	// Model numbers are the position in m_aModels plus one, which leaves 0 for "no model". Asking
	// again for a name returns its first number, so the list must not be reordered while numbers
	// are in use.
	int PrecacheModel(const char* s, bool) override
	{
		if (!s || !*s)
			return 0;
		for (size_t i = 0; i < m_s.m_aModels.size(); ++i)
			if (m_s.m_aModels[i] == s)
				return (int)i + 1;
		m_s.m_aModels.push_back(s);
		return (int)m_s.m_aModels.size();
	}
	void GetGameDir(char* szGetGameDir, int maxlength) override
	{
		if (!szGetGameDir || maxlength <= 0)
			return;
		// strncpy writes no terminator when the path fills the space, hence the explicit zero on
		// the last byte.
		std::strncpy(szGetGameDir, m_s.m_sGameDir.c_str(), maxlength - 1);
		szGetGameDir[maxlength - 1] = 0;
	}
	float Time() override { return m_s.Time(); }
	int IndexOfEdict(const edict_t* pEdict) override { return m_s.m_cEdicts.IndexOf(pEdict); }
	edict_t* PEntityOfEntIndex(int iEntIndex) override { return m_s.m_cEdicts.Edict(iEntIndex); }
	int GetEntityCount() override { return m_s.m_cEdicts.Count(); }
	// Anything that is not a connected player gives -1. The cast is there because Player takes a
	// non-const pointer; nothing is changed through it.
	int GetPlayerUserId(const edict_t* e) override
	{
		CPlayer* p = m_s.Player(const_cast<edict_t*>(e));
		return p ? p->m_iUserId : -1;
	}
	const char* GetPlayerNetworkIDString(const edict_t* e) override
	{
		CPlayer* p = m_s.Player(const_cast<edict_t*>(e));
		return p ? p->m_sNetworkId.c_str() : nullptr;
	}
	bool IsDedicatedServer() override { return m_s.m_cOptions.bDedicated; }
	void ClientPrintf(edict_t* pEdict, const char* szMsg) override
	{
		CPlayer* p = m_s.Player(pEdict);
		if (p && szMsg)
			m_s.ClientPrint(*p, szMsg);
	}
	// The text is only queued. It runs when the plugin calls ServerExecute, or else when RunTicks
	// empties the buffer after the game has moved.
	void ServerCommand(const char* str) override
	{
		if (str)
			m_s.m_cConsole.Append(str);
	}
	void ServerExecute() override { m_s.m_cConsole.ExecuteBuffer(); }
	// Takes the best source the map has: its visibility data, else the first cluster box that
	// contains the point, borders included, else the whole map as cluster 0. With boxes present, a
	// point outside them gives -1.
	int GetClusterForOrigin(const Vector& org) override
	{
		if (!m_s.m_cMap.m_cVis.Empty())
			return m_s.m_cMap.m_cVis.Cluster(org);
		const std::vector<CCluster>& c = m_s.m_cMap.m_aClusters;
		if (c.empty())
			return 0;
		for (size_t i = 0; i < c.size(); ++i)
			if (org.x >= c[i].m_vMins.x && org.x <= c[i].m_vMaxs.x && org.y >= c[i].m_vMins.y &&
			    org.y <= c[i].m_vMaxs.y && org.z >= c[i].m_vMins.z && org.z <= c[i].m_vMaxs.z)
				return (int)i;
		return -1;
	}
	// Fills a bit set with one bit per cluster and returns the bytes written. Ten clusters need
	// (10 + 7) / 8 = 2 bytes, and cluster 9 is bit 1 of byte 1. A shorter buffer cuts the set off
	// rather than being overrun.
	int GetPVSForCluster(int cluster, int outputpvslength, unsigned char* outputpvs) override
	{
		if (!outputpvs || outputpvslength <= 0)
			return 0;
		const CVisibility& vis = m_s.m_cMap.m_cVis;
		if (!vis.Empty())
		{
			int bytes = std::min(outputpvslength, (vis.Clusters() + 7) / 8);
			std::memset(outputpvs, 0, bytes);
			for (int b = 0; b < vis.Clusters() && b / 8 < bytes; ++b)
				if (vis.Sees(cluster, b))
					outputpvs[b / 8] |= (unsigned char)(1 << (b & 7));
			return bytes;
		}
		const std::vector<CCluster>& c = m_s.m_cMap.m_aClusters;
		int n = c.empty() ? 1 : (int)c.size();
		int bytes = std::min(outputpvslength, (n + 7) / 8);
		std::memset(outputpvs, 0, bytes);
		// The cluster numbers listed in m_aSees go through this check too, so one past the end of
		// the cut set is dropped instead of written.
		auto set = [&](int i) {
			if (i >= 0 && i / 8 < bytes)
				outputpvs[i / 8] |= (unsigned char)(1 << (i & 7));
		};
		if (c.empty())
			set(0);
		else if (cluster >= 0 && cluster < n)
		{
			set(cluster);
			// A cluster sees itself even if its own list leaves it out, which is why it was set
			// before this loop. A cluster number out of range leaves the set all zero.
			for (int s : c[cluster].m_aSees)
				set(s);
		}
		return bytes;
	}
	// Uses the same bit layout as GetPVSForCluster. A point in no cluster, or in one beyond the
	// given bytes, counts as not visible.
	bool CheckOriginInPVS(const Vector& org, const unsigned char* checkpvs, int checkpvssize) override
	{
		int cl = GetClusterForOrigin(org);
		if (!checkpvs || cl < 0 || cl / 8 >= checkpvssize)
			return false;
		return (checkpvs[cl / 8] & (1 << (cl & 7))) != 0;
	}
	// User messages are not carried: the caller gets no buffer to write into, and MessageEnd has
	// nothing to send.
	bf_write* UserMessageBegin(IRecipientFilter*, int) override { return nullptr; }
	void MessageEnd() override {}
	// Values can be set for bots only; for a human the call does nothing.
	void SetFakeClientConVarValue(edict_t* pEntity, const char* cvar, const char* value) override
	{
		CPlayer* p = m_s.Player(pEntity);
		if (p && p->m_bBot && cvar && value)
			p->m_aConVars[cvar] = value;
	}

private:
	CServer& m_s;
};

class CServer::CPluginHelpers : public IServerPluginHelpers
{
public:
	explicit CPluginHelpers(CServer& s) : m_s(s) {}
	// Runs the command at once, not at the next tick. A plugin that calls this from within its own
	// ClientCommand callback re-enters CServer::ClientCommand, which limits the depth.
	void ClientCommand(edict_t* pEntity, const char* cmd) override
	{
		if (cmd && m_s.Player(pEntity))
			m_s.ClientCommand(pEntity, cmd);
	}

private:
	CServer& m_s;
};

class CServer::CGameClients : public IServerGameClients
{
public:
	explicit CGameClients(CServer& s) : m_s(s) {}
	// The eye position serves as the ear. For something other than a player the output is still
	// written, with a default vector.
	void ClientEarPosition(edict_t* pEntity, Vector* pEarOrigin) override
	{
		CPlayer* p = m_s.Player(pEntity);
		if (pEarOrigin)
			*pEarOrigin = p ? p->Eye() : Vector();
	}

private:
	CServer& m_s;
};

class CServer::CServerTools : public IServerTools
{
public:
	bool GetKeyValue(CBaseEntity* pEntity, const char* szField, char* szValue, int iMaxLen) override
	{
		// The buffer is emptied for a null entity, so a caller that ignores the result does not
		// read stale text.
		if (pEntity == nullptr)
		{
			if (szValue && iMaxLen > 0)
				szValue[0] = 0;
			return false;
		}
		return pEntity->GetKeyValue(szField, szValue, iMaxLen);
	}
};

class CServer::CPlayerInfoManager : public IPlayerInfoManager
{
public:
	explicit CPlayerInfoManager(CServer& s) : m_s(s) {}
	// The result points into the CPlayer itself, so it is valid only until that player is removed
	// or the level changes.
	IPlayerInfo* GetPlayerInfo(edict_t* pEdict) override
	{
		CPlayer* p = m_s.Player(pEdict);
		return p ? &p->m_cInfo : nullptr;
	}

private:
	CServer& m_s;
};

class CServer::CBotManager : public IBotManager
{
public:
	explicit CBotManager(CServer& s) : m_s(s) {}
	// Humans have no controller to hand out; the plugin gets null for them. As with the player
	// info, the pointer lives as long as the player.
	IBotController* GetBotController(edict_t* pEdict) override
	{
		CPlayer* p = m_s.Player(pEdict);
		return (p && p->m_bBot) ? &p->m_cController : nullptr;
	}
	edict_t* CreateBot(const char* botname) override { return m_s.CreateBot(botname ? botname : "bot"); }

private:
	CServer& m_s;
};

// ---- Server --------------------------------------------------------------------------------

CServer::CServer(const CServerOptions& options)
    : m_cOptions(options), m_cTrace(m_cMap, m_cEdicts), m_cDrawing([this]() { return Time(); })
{
	// The limits come first because the entity table and the rules below are built from these
	// corrected options.
	m_cOptions.iMaxPlayers = std::max(1, std::min(64, m_cOptions.iMaxPlayers));
	// Written as a negated range so that NaN, for which both comparisons are false, also falls
	// back to the default rate.
	if (!(m_cOptions.fTickRate >= 1.0f && m_cOptions.fTickRate <= 1000.0f))
		m_cOptions.fTickRate = 66.67f;
	m_fInterval = 1.0f / m_cOptions.fTickRate;
	m_sGameDir = m_cOptions.sGameDir;
	// A relative directory is joined to the working directory, so the plugin is given a full path
	// even if something changes directory later.
	if (m_sGameDir.empty() || m_sGameDir[0] != '/')
	{
		char cwd[4096];
		std::string sCwd = getcwd(cwd, sizeof(cwd)) ? cwd : "";
		m_sGameDir = sCwd + "/" + m_sGameDir;
	}
	// The size test keeps a lone "/" from being trimmed to nothing.
	while (m_sGameDir.size() > 1 && m_sGameDir.back() == '/')
		m_sGameDir.pop_back();
	m_pEngine.reset(new CEngineServer(*this));
	m_pHelpers.reset(new CPluginHelpers(*this));
	m_pGameClients.reset(new CGameClients(*this));
	m_pServerTools.reset(new CServerTools());
	m_pInfoManager.reset(new CPlayerInfoManager(*this));
	m_pBotManager.reset(new CBotManager(*this));
	m_cEdicts.Reset(m_cOptions.iMaxPlayers);
	m_pRules.reset(new CGameRules(m_cMap, m_cEdicts, m_cTrace, m_cEvents, [this]() { return Time(); },
	                              m_cOptions.iSeed, &m_cFallDamage));
	// The plugin hears of entities above the client slots only, and only once its Load has
	// succeeded. Players reach it through the client callbacks instead.
	m_cEdicts.m_fnAllocated = [this](edict_t* e) {
		if (m_pPlugin && m_bPluginLoaded && m_cEdicts.IndexOf(e) > m_cEdicts.MaxClients())
			m_pPlugin->OnEdictAllocated(e);
	};
	// The same conditions as for allocation, so the plugin is not told of a freed client slot here
	// either.
	m_cEdicts.m_fnFreed = [this](edict_t* e) {
		if (m_pPlugin && m_bPluginLoaded && m_cEdicts.IndexOf(e) > m_cEdicts.MaxClients())
			m_pPlugin->OnEdictFreed(e);
	};
	CConsoleOutput::SetEcho(m_cOptions.bEchoConsole);
	RegisterBuiltins();
	g_pCurrent = this;
}

CServer::~CServer()
{
	// Runs the plugin's Unload, whose code is in the library, so this has to come before dlclose.
	Shutdown();
	// Entities go before the plugin library is closed (they hold nothing of it).
	m_cEdicts.m_fnAllocated = nullptr;
	m_cEdicts.m_fnFreed = nullptr;
	m_cEdicts.Reset(m_cOptions.iMaxPlayers);
	if (m_pLibrary)
		dlclose(m_pLibrary);
	// A server created or started later may have become the current one; it must not lose its
	// place when this one goes.
	if (g_pCurrent == this)
		g_pCurrent = nullptr;
}

CServer* CServer::Current() { return g_pCurrent; }

// Turns a bare name into a JSON map path: "box" becomes "sim/maps/box.json", relative to the
// working directory, unless the build defines another map directory.
std::string CServer::MapPath(const std::string& sName)
{
#ifdef TARVEX_SIM_MAPS
	return std::string(TARVEX_SIM_MAPS) + "/" + sName + ".json";
#else
	return "sim/maps/" + sName + ".json";
#endif
}

// Looks an interface up by its exact version string in one of two separate sets, the engine's or
// the game's. A name listed in aWithheld is answered as if it did not exist.
void* CServer::FindInterface(const char* pName, bool bEngine)
{
	if (!pName || m_cOptions.aWithheld.count(pName))
		return nullptr;
	std::string n(pName);
	if (bEngine)
	{
		// The casts matter: the plugin turns the void pointer straight back into the interface
		// type, so it must hold the address of that base. m_cDrawing, for one, is given out under
		// two interfaces.
		if (n == INTERFACEVERSION_VENGINESERVER)
			return static_cast<IVEngineServer*>(m_pEngine.get());
		if (n == INTERFACEVERSION_ISERVERPLUGINHELPERS)
			return static_cast<IServerPluginHelpers*>(m_pHelpers.get());
		if (n == INTERFACEVERSION_ENGINETRACE_SERVER)
			return static_cast<IEngineTrace*>(&m_cTrace);
		if (n == VDEBUG_OVERLAY_INTERFACE_VERSION)
			return static_cast<IVDebugOverlay*>(&m_cDrawing);
		if (n == INTERFACEVERSION_GAMEEVENTSMANAGER2)
			return static_cast<IGameEventManager2*>(&m_cEvents);
		if (n == CVAR_INTERFACE_VERSION)
			return static_cast<ICvar*>(&m_cConsole);
		// Only this server answers it: a plugin built for it can tell that it runs here.
		if (n == TARVEX_SIM_INTERFACE_VERSION)
			return this;
	}
	else
	{
		if (n == INTERFACEVERSION_PLAYERINFOMANAGER)
			return static_cast<IPlayerInfoManager*>(m_pInfoManager.get());
		if (n == IEFFECTS_INTERFACE_VERSION)
			return static_cast<IEffects*>(&m_cDrawing);
		if (n == INTERFACEVERSION_PLAYERBOTMANAGER)
			return static_cast<IBotManager*>(m_pBotManager.get());
		if (n == INTERFACEVERSION_SERVERGAMECLIENTS)
			return static_cast<IServerGameClients*>(m_pGameClients.get());
		if (n == VSERVERTOOLS_INTERFACE_VERSION)
			return static_cast<IServerTools*>(m_pServerTools.get());
	}
	return nullptr;
}

// Given to the plugin's Load as its engine factory. The return code is optional, and without a
// current server every name fails.
void* CServer::EngineFactory(const char* pName, int* pReturnCode)
{
	void* p = g_pCurrent ? g_pCurrent->FindInterface(pName, true) : nullptr;
	if (pReturnCode)
		*pReturnCode = p ? IFACE_OK : IFACE_FAILED;
	return p;
}

// The counterpart for the game's interfaces. A name belonging to the engine set is not found here.
void* CServer::GameServerFactory(const char* pName, int* pReturnCode)
{
	void* p = g_pCurrent ? g_pCurrent->FindInterface(pName, false) : nullptr;
	if (pReturnCode)
		*pReturnCode = p ? IFACE_OK : IFACE_FAILED;
	return p;
}

bool CServer::LoadMap()
{
	std::string sError;
	if (!m_cMap.LoadFile(m_cOptions.sMapFile, sError))
	{
		Out("Map load failed: " + sError + "\n");
		// Leaves the flag down so that a later Start tries to load the map again.
		m_bMapLoaded = false;
		return false;
	}
	Out(m_cMap.m_sNotes);
	m_bMapLoaded = true;
	return true;
}

bool CServer::LoadPlugin(CreateInterfaceFn pluginFactory)
{
	// One plugin at a time: the old one has to be unloaded first, since m_pPlugin is the only
	// record of whom to call.
	if (m_pPlugin)
	{
		Out("A plugin is already loaded.\n");
		return false;
	}
	if (!pluginFactory)
	{
		Out("Failed to load plugin: no factory.\n");
		return false;
	}
	g_pCurrent = this;
	// Remembered before loading is tried, so ReloadPlugin can try again even after a failure.
	m_pFactory = pluginFactory;
	// An empty path tells ReloadPlugin to use the factory. LoadPluginFile fills the path in again
	// after this call.
	m_sLibraryPath.clear();
	int rc = IFACE_FAILED;
	void* p = pluginFactory(INTERFACEVERSION_ISERVERPLUGINCALLBACKS, &rc);
	if (!p)
	{
		Out("Failed to load plugin: no interface " INTERFACEVERSION_ISERVERPLUGINCALLBACKS ".\n");
		return false;
	}
	IServerPluginCallbacks* pPlugin = static_cast<IServerPluginCallbacks*>(p);
	// m_pPlugin is still null while Load runs, so the server sends the plugin no other callbacks
	// until Load has returned true.
	if (!pPlugin->Load(&CServer::EngineFactory, &CServer::GameServerFactory))
	{
		// A game server lets go of a plugin that failed to load as of any other: through Unload.
		pPlugin->Unload();
		Out("Failed to load plugin.\n");
		return false;
	}
	m_pPlugin = pPlugin;
	m_bPluginLoaded = true;
	// The plugin seeds the C library's generator from the clock; the run's seed makes its choices repeat.
	std::srand(m_cOptions.iSeed);
	// A plugin loaded in the middle of a level missed Start's calls, so it gets them now in the
	// same order: LevelInit, then ServerActivate.
	if (m_bLevelRunning)
	{
		m_pPlugin->LevelInit(m_cMap.m_sName.c_str());
		m_pPlugin->ServerActivate(m_cEdicts.Base(), m_cEdicts.Count(), m_cEdicts.MaxClients());
	}
	return true;
}

bool CServer::LoadPluginFile(const std::string& sPath)
{
	if (m_pPlugin)
	{
		Out("A plugin is already loaded.\n");
		return false;
	}
	// RTLD_NOW makes a missing symbol fail here with a message instead of at some later call;
	// RTLD_LOCAL keeps the plugin's symbols from being used to resolve those of other libraries.
	void* h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!h)
	{
		// dlerror may return null, and adding a null pointer to a string is undefined.
		const char* e = dlerror();
		Out("Failed to load plugin " + sPath + ": " + (e ? e : "unknown error") + "\n");
		return false;
	}
	CreateInterfaceFn fn = reinterpret_cast<CreateInterfaceFn>(dlsym(h, CREATEINTERFACE_PROCNAME));
	if (!fn)
	{
		Out("Failed to load plugin " + sPath + ": no CreateInterface.\n");
		dlclose(h);
		return false;
	}
	bool bLoaded = LoadPlugin(fn);
	// Loading again opens the file again: the factory lives only as long as the library stays open.
	m_pFactory = nullptr;
	// Kept even if the plugin refused to load, so plugin_load can try the same file again.
	m_sLibraryPath = sPath;
	if (!bLoaded)
	{
		dlclose(h);
		return false;
	}
	// The handle is stored only for a plugin that loaded; on the failure paths it is closed on the
	// spot. From here UnloadPlugin or the destructor closes it.
	m_pLibrary = h;
	return true;
}

void CServer::SpawnMapEntities()
{
	for (const CEntityDef& d : m_cMap.m_aEntities)
		SpawnEntity(d);
	// The spawn points are point entities of the map too, as in the game; after the others, so that the
	// entities keep the indices their order in the map gives them.
	for (const CSpawnPoint& sp : m_cMap.m_aSpawns)
	{
		CEntityDef d;
		d.m_sClassName = sp.m_sClassName;
		d.m_vOrigin = sp.m_vOrigin;
		d.m_aAngles = sp.m_aAngles;
		// Zero counts as a given value. A negative one would make SpawnEntity take the default
		// contents of the class.
		d.m_iContents = 0;
		SpawnEntity(d);
	}
}

// Brings a level up, or returns true at once if one is running. It fails only when no map can be
// loaded.
bool CServer::Start()
{
	if (m_bLevelRunning)
		return true;
	if (!m_bMapLoaded && !LoadMap())
		return false;
	m_bShutDown = false;
	g_pCurrent = this;
	// Empties the player slots along with the rest, which is why ChangeLevel copies its humans out
	// beforehand.
	m_cEdicts.Reset(m_cOptions.iMaxPlayers);
	// New rules for each level, so no timers or lifts of the last one linger. They must exist
	// before the entities, because SpawnEntity registers lifts and doors with them.
	m_pRules.reset(new CGameRules(m_cMap, m_cEdicts, m_cTrace, m_cEvents, [this]() { return Time(); },
	                              m_cOptions.iSeed, &m_cFallDamage));
	// Comes before the spawning, so the plugin knows the level by the time it hears of the level's
	// entities.
	if (m_pPlugin)
		m_pPlugin->LevelInit(m_cMap.m_sName.c_str());
	SpawnMapEntities();
	std::vector<std::string> aLadderProblems;
	// Needs the spawned entities as well as the map, so it cannot move above SpawnMapEntities.
	m_pRules->m_cMovement.SetLadders(BuildLadders(m_cMap, m_cEdicts, m_pRules->m_cMovement, aLadderProblems));
	std::vector<CWorldBox> aLadderBoxes;
	for (const CWorldBox& box : m_cMap.m_aBoxes)
		if (box.m_iContents & CONTENTS_LADDER)
			aLadderBoxes.push_back(box);
	m_pRules->m_cMovement.SetLadderBoxes(aLadderBoxes);
	for (const std::string& sProblem : aLadderProblems)
		Out("Map " + m_cMap.m_sName + ": " + sProblem + "\n");
	if (m_pPlugin)
		m_pPlugin->ServerActivate(m_cEdicts.Base(), m_cEdicts.Count(), m_cEdicts.MaxClients());
	// Set last: CreateBot refuses while it is false, so a plugin that asks for a bot during
	// LevelInit or ServerActivate gets null.
	m_bLevelRunning = true;
	Out("Level \"" + m_cMap.m_sName + "\" started.\n");
	return true;
}

// Removes the bots before LevelShutdown, so the plugin sees them leave while the level still
// counts as running. The entity table is otherwise left alone until the next Start empties it.
void CServer::EndLevel()
{
	if (!m_bLevelRunning)
		return;
	// Bots leave with the level; humans stay connected.
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* p = Player(m_cEdicts.Edict(i));
		if (p && p->m_bBot)
			Disconnect(m_cEdicts.Edict(i), "Level change");
	}
	if (m_pPlugin)
		m_pPlugin->LevelShutdown();
	m_bLevelRunning = false;
}

void CServer::Shutdown()
{
	if (m_bShutDown)
		return;
	// Raised before the calls below so that a second Shutdown, such as the destructor's after an
	// explicit one, does nothing. Start lowers it again.
	m_bShutDown = true;
	EndLevel();
	if (m_pPlugin)
		m_pPlugin->Unload();
	m_pPlugin = nullptr;
	m_bPluginLoaded = false;
}

// Takes the plugin out while the level runs on without it. The library path and the factory are
// kept, since ReloadPlugin needs them.
void CServer::UnloadPlugin()
{
	if (!m_pPlugin)
		return;
	// Must precede dlclose, which may unmap the code this call runs.
	m_pPlugin->Unload();
	m_pPlugin = nullptr;
	m_bPluginLoaded = false;
	if (m_pLibrary)
		dlclose(m_pLibrary);
	m_pLibrary = nullptr;
}

// Prefers the remembered file over a remembered factory, because a factory taken from a library is
// only good while that library is open.
bool CServer::ReloadPlugin()
{
	if (m_pPlugin)
	{
		Out("A plugin is already loaded.\n");
		return false;
	}
	if (!m_sLibraryPath.empty())
	{
		// A copy: loading rewrites the remembered path.
		const std::string sPath = m_sLibraryPath;
		return LoadPluginFile(sPath);
	}
	if (m_pFactory)
		return LoadPlugin(m_pFactory);
	Out("No plugin was loaded before.\n");
	return false;
}

// Finds the file for a map name. A name with a slash or a known extension is taken as a path;
// otherwise the place of the current map is tried first and the default map directory last.
std::string CServer::ResolveMap(const std::string& sMap) const
{
	auto endsWith = [&](const char* szEnd) {
		size_t n = std::strlen(szEnd);
		// Strictly longer than the ending, so a bare ".bsp" does not count as a file name.
		return sMap.size() > n && sMap.compare(sMap.size() - n, n, szEnd) == 0;
	};
	if (sMap.find('/') != std::string::npos || endsWith(".json") || endsWith(".bsp"))
		return sMap;
	// A map from an archive is followed by another map of the same archive.
	size_t iArchive = m_cMap.m_sFile.find(".pk3:");
	// The 5 covers ".pk3:" itself: from "x.pk3:maps/one.bsp" the name "two" leads to
	// "x.pk3:maps/two.bsp".
	if (iArchive != std::string::npos)
		return m_cMap.m_sFile.substr(0, iArchive + 5) + "maps/" + sMap + ".bsp";
	std::string sDir = m_cMap.m_sFile;
	size_t slash = sDir.find_last_of('/');
	if (slash != std::string::npos)
	{
		// With both files present next to the current map, the JSON one wins.
		for (const char* szExtension : {".json", ".bsp"})
		{
			std::string p = sDir.substr(0, slash + 1) + sMap + szExtension;
			if (access(p.c_str(), R_OK) == 0)
				return p;
		}
	}
	return MapPath(sMap);
}

bool CServer::ChangeLevel(const std::string& sMap)
{
	// The new map is loaded into a separate object, so a missing or bad file leaves the running
	// level untouched.
	CMap next;
	std::string sError;
	if (!next.LoadFile(ResolveMap(sMap), sError))
	{
		Out("changelevel failed: " + sError + "\n");
		return false;
	}
	Out(next.m_sNotes);
	// Keep the humans across the level change.
	struct CKept
	{
		std::string sName, sId;
		int iUserId, iTeam, iSlot, iFrags, iDeaths;
	};
	std::vector<CKept> aKept;
	// Bots are gone after this, so the players still found in the loop below are humans.
	EndLevel();
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* p = Player(m_cEdicts.Edict(i));
		if (p)
			aKept.push_back({p->m_sName, p->m_sNetworkId, p->m_iUserId, p->m_iTeam, i, p->m_iFrags, p->m_iDeaths});
	}
	// Assigned in place rather than swapped for another object: the trace was built on m_cMap and
	// keeps working on it.
	m_cMap = next;
	// Makes Start use this map; otherwise it could load the one named in the options.
	m_bMapLoaded = true;
	m_bShutDown = false;
	Start();
	for (const CKept& k : aKept)
	{
		// A new object takes the place of the old one, with the same slot, user id, team and
		// score. Anything not copied here starts afresh, and pointers to the old player are dead.
		auto pl = std::make_unique<CPlayer>(k.sName, k.sId, k.iUserId, false);
		pl->m_iTeam = k.iTeam;
		pl->m_iFrags = k.iFrags;
		pl->m_iDeaths = k.iDeaths;
		CPlayer* p = pl.get();
		// Add takes ownership. If it refuses, p must not be touched, hence the skip.
		if (m_cEdicts.Add(std::move(pl), k.iSlot) < 0)
			continue;
		// There is no ClientConnect here: these players were already let in, so the plugin cannot
		// turn them away at a level change.
		if (m_pPlugin)
			m_pPlugin->ClientPutInServer(p->m_pEdict, p->m_sName.c_str());
		ActivatePlayer(*p);
	}
	return true;
}

// Computed from the tick count in double precision instead of summed up, so rounding does not pile
// up. At 100 ticks a second, 300 ticks and a hitch of 0.5 give 3.5 seconds.
float CServer::Time() const { return (float)(m_iTick * (double)m_fInterval + m_fHitchTotal); }

// Starts the level if need be, then runs whole ticks. A quit lets the tick in progress finish and
// stops the loop before the next.
void CServer::RunTicks(int iTicks)
{
	if (!m_bLevelRunning && !Start())
		return;
	for (int t = 0; t < iTicks && !m_bQuit; ++t)
	{
		m_iTick++;
		// A hitch moves the clock forward in one jump, but the rules below still get the normal
		// interval: time is lost, not simulated.
		m_fHitchTotal += m_fPendingHitch;
		m_fPendingHitch = 0.0f;
		// The plugin acts first, so what it decides in this frame is already in place when the
		// rules move the game.
		if (m_pPlugin)
			m_pPlugin->GameFrame(true);
		m_pRules->Tick(m_fInterval);
		if (CMatchStats* pStats = CMatchStats::Active())
			pStats->Tick(m_cEdicts, Time(), m_fInterval);
		// After the rules, so commands the plugin queued during GameFrame take effect in the same
		// tick. Events follow, which lets those raised by commands go out with the rest.
		m_cConsole.ExecuteBuffer();
		m_cEvents.Deliver();
		// The level is changed here and not inside the command, because the change replaces the
		// players and rules that a running command may still be using.
		if (!m_sPendingLevel.empty())
		{
			std::string s = m_sPendingLevel;
			// Cleared before the change, so a request that comes up during it is not wiped out but
			// waits for a later tick.
			m_sPendingLevel.clear();
			ChangeLevel(s);
		}
	}
}

void CServer::RunSeconds(float fSeconds)
{
	// Rounds up to whole ticks. The small subtraction absorbs rounding: at 100 ticks a second,
	// 0.03 may divide to 3.0000002, which would otherwise become 4 ticks. 0.025 still gives 3.
	if (fSeconds > 0)
		RunTicks((int)std::ceil(fSeconds / m_fInterval - 1e-4));
}

// Returns the lowest free slot or -1. Slots begin at 1, index 0 being the world. The cast is
// needed because Edict is not const; the table is only read.
int CServer::FreePlayerSlot() const
{
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
		if (const_cast<CEdicts&>(m_cEdicts).Edict(i)->IsFree())
			return i;
	return -1;
}

// The last stretch of joining, shared by humans, bots and players kept over a level change. The
// caller must have put the player in the table and set m_iTeam, since the team is read from there
// and applied through the rules before the spawn.
void CServer::ActivatePlayer(CPlayer& p)
{
	if (m_pPlugin)
		m_pPlugin->ClientActive(p.m_pEdict);
	p.m_bActive = true;
	m_pRules->Raise("player_activate", {{"userid", std::to_string(p.m_iUserId)}});
	m_pRules->ChangeTeam(p, p.m_iTeam);
	m_pRules->Spawn(p);
}

// Connects a human in the order a plugin expects: ClientConnect, which may refuse, then
// ClientPutInServer, ClientActive and finally NetworkIDValidated. Returns null if the level cannot
// start, the server is full or the plugin says no.
edict_t* CServer::ConnectHuman(const std::string& sName, const std::string& sNetworkId, int iTeam)
{
	if (!m_bLevelRunning && !Start())
		return nullptr;
	int slot = FreePlayerSlot();
	if (slot < 0)
	{
		Out("Server is full, " + sName + " refused.\n");
		return nullptr;
	}
	// The user id is used up even if the plugin then refuses, so a number is not given out twice.
	auto pl = std::make_unique<CPlayer>(sName, sNetworkId, m_iNextUserId++, false);
	pl->m_iTeam = iTeam;
	CPlayer* p = pl.get();
	// In the table before ClientConnect, so that the plugin can already look the player up by the
	// edict it is passed.
	m_cEdicts.Add(std::move(pl), slot);
	edict_t* e = m_cEdicts.Edict(slot);
	if (m_pPlugin)
	{
		bool bAllow = true;
		char reject[256] = {0};
		m_pPlugin->ClientConnect(&bAllow, e, sName.c_str(), "127.0.0.1:27005", reject, sizeof(reject));
		if (!bAllow)
		{
			// The plugin writes this buffer, so the end is forced before it is read as a string.
			reject[sizeof(reject) - 1] = 0;
			Out("Client " + sName + " rejected: " + reject + "\n");
			// Nobody has been told of this player through an event yet, so the slot is freed with
			// no disconnect event.
			m_cEdicts.Remove(slot);
			return nullptr;
		}
	}
	// The event counts players from 0: slot 1 is reported as index 0.
	m_pRules->Raise("player_connect", {{"name", sName},
	                                   {"index", std::to_string(slot - 1)},
	                                   {"userid", std::to_string(p->m_iUserId)},
	                                   {"networkid", sNetworkId},
	                                   {"address", "127.0.0.1:27005"}});
	Out("Client \"" + sName + "\" connected (127.0.0.1:27005).\n");
	if (m_pPlugin)
		m_pPlugin->ClientPutInServer(e, sName.c_str());
	ActivatePlayer(*p);
	if (m_pPlugin)
		m_pPlugin->NetworkIDValidated(sName.c_str(), sNetworkId.c_str());
	return e;
}

// Unlike ConnectHuman this neither starts a level nor asks ClientConnect, so the plugin cannot
// refuse a bot. No level or no free slot gives null.
edict_t* CServer::CreateBot(const std::string& sName)
{
	if (!m_bLevelRunning)
		return nullptr;
	int slot = FreePlayerSlot();
	if (slot < 0)
		return nullptr;
	auto pl = std::make_unique<CPlayer>(sName, "BOT", m_iNextUserId++, true);
	CPlayer* p = pl.get();
	m_cEdicts.Add(std::move(pl), slot);
	edict_t* e = m_cEdicts.Edict(slot);
	m_pRules->Raise("player_connect", {{"name", sName},
	                                   {"index", std::to_string(slot - 1)},
	                                   {"userid", std::to_string(p->m_iUserId)},
	                                   {"networkid", "BOT"},
	                                   {"address", "none"}});
	if (m_pPlugin)
		m_pPlugin->ClientPutInServer(e, sName.c_str());
	ActivatePlayer(*p);
	return e;
}

// Tells the plugin and raises the event while the player still exists, then removes it. After
// this, pointers to the player must not be used. False means there was no such player.
bool CServer::Disconnect(edict_t* pEdict, const std::string& sReason)
{
	CPlayer* p = Player(pEdict);
	if (!p)
		return false;
	if (m_pPlugin)
		m_pPlugin->ClientDisconnect(pEdict);
	m_pRules->Raise("player_disconnect", {{"userid", std::to_string(p->m_iUserId)},
	                                      {"reason", sReason},
	                                      {"name", p->m_sName},
	                                      {"networkid", p->m_sNetworkId}});
	Out("Dropped " + p->m_sName + " from server (" + sReason + ")\n");
	m_cEdicts.Remove(m_cEdicts.IndexOf(pEdict));
	return true;
}

void CServer::ClientPrint(CPlayer& p, const std::string& sText)
{
	p.m_sClientOutput += sText;
	// Above 8 MiB the older half is thrown away, so a long run does not grow without end and the
	// newest text stays.
	if (p.m_sClientOutput.size() > (8u << 20))
		p.m_sClientOutput.erase(0, p.m_sClientOutput.size() / 2);
	if (m_cOptions.bEchoClients)
	{
		std::string s = "[" + p.m_sName + "] " + sText;
		// The line end is added for the echo only; the stored text stays exactly as sent.
		if (s.empty() || s.back() != '\n')
			s += '\n';
		std::fwrite(s.data(), 1, s.size(), stdout);
		std::fflush(stdout);
	}
}

// Runs a line as if the client had typed it. The line is split into statements, and each goes to
// the plugin first and then, unless the plugin stops it, to the game.
void CServer::ClientCommand(edict_t* pEdict, const std::string& sLine)
{
	CPlayer* p = Player(pEdict);
	if (!p)
		return;
	// The plugin may issue client commands from within its own callback. Eight levels are let
	// through and a ninth is dropped, which ends a command that keeps calling itself.
	if (m_iClientCommandDepth >= 8)
	{
		Out("Client command nesting too deep, dropped.\n");
		return;
	}
	++m_iClientCommandDepth;
	for (const std::string& s : CConsole::SplitStatements(sLine))
	{
		CCommand args;
		if (!args.Tokenize(s.c_str()) || args.ArgC() == 0)
			continue;
		PLUGIN_RESULT r = PLUGIN_CONTINUE;
		if (m_pPlugin)
		{
			// The plugin is given the client counted from 0, one less than the edict index.
			m_pPlugin->SetCommandClient(m_cEdicts.IndexOf(pEdict) - 1);
			r = m_pPlugin->ClientCommand(pEdict, args);
		}
		// The client may have been kicked by the command.
		if (Player(pEdict) != p)
			break;
		// Only PLUGIN_STOP keeps a command from the game; with any other result the game handles
		// it as well.
		if (r != PLUGIN_STOP)
			ExecuteGameClientCommand(*p, args);
	}
	--m_iClientCommandDepth;
}

void CServer::ExecuteGameClientCommand(CPlayer& p, const CCommand& args)
{
	std::string c = args.Arg(0);
	if (c == "say" || c == "say_team")
		m_pRules->Say(p, args.ArgS(), c == "say_team");
	else if (c == "kill")
		m_pRules->Kill(p, nullptr, "world");
	else if (c == "jointeam")
	{
		int t;
		// A missing, malformed or out of range team is ignored without a message.
		if (ParseInt(args.Arg(1), t) && t >= 0 && t <= 3)
			m_pRules->ChangeTeam(p, t);
	}
	else
		ClientPrint(p, "Unknown command: " + c + "\n");
}

const std::string& CServer::ConsoleText() const { return CConsoleOutput::Text(); }
void CServer::ClearConsoleText() { CConsoleOutput::Clear(); }

std::string CServer::ClientOutput(edict_t* pEdict)
{
	CPlayer* p = Player(pEdict);
	return p ? p->m_sClientOutput : std::string();
}

void CServer::ClearClientOutput(edict_t* pEdict)
{
	CPlayer* p = Player(pEdict);
	if (p)
		p->m_sClientOutput.clear();
}

// The gate through which edicts become players. Slots 1 to MaxClients hold CPlayer objects, which
// is what makes the static_cast valid; the edict itself is read only after its index has proved to
// be in range.
CPlayer* CServer::Player(edict_t* pEdict)
{
	int i = m_cEdicts.IndexOf(pEdict);
	if (i < 1 || i > m_cEdicts.MaxClients() || pEdict->IsFree())
		return nullptr;
	return static_cast<CPlayer*>(m_cEdicts.Entity(i));
}

// The match is exact, including case. If two players share a name, the one in the lower slot is
// found.
CPlayer* CServer::PlayerByName(const std::string& sName)
{
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* p = Player(m_cEdicts.Edict(i));
		if (p && p->m_sName == sName)
			return p;
	}
	return nullptr;
}

CPlayer* CServer::PlayerByUserId(int iUserId)
{
	for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
	{
		CPlayer* p = Player(m_cEdicts.Edict(i));
		if (p && p->m_iUserId == iUserId)
			return p;
	}
	return nullptr;
}

// Drops everything that belongs to the old place: ladder, speed and walking goal. The ground is
// checked after the move, because it depends on the new origin.
void CServer::Teleport(CPlayer& p, const Vector& v)
{
	p.LeaveLadder();
	p.m_vOrigin = v;
	p.m_vVelocity.Init();
	p.m_bWalking = false;
	m_pRules->m_cMovement.CheckGround(p);
	// The trail and its times are parallel lists, so they must grow together.
	p.m_aTrail.push_back(p.m_vOrigin);
	p.m_aTrailTimes.push_back(Time());
}

// Sets the command's view too; otherwise the player's current command would still carry the old
// angles.
void CServer::SetAngles(CPlayer& p, const QAngle& a)
{
	p.m_aAngles = a;
	p.m_cCmd.viewangles = a;
}

void CServer::SetCommand(CPlayer& p, const CBotCmd& cmd)
{
	p.m_cCmd = cmd;
	p.m_bHasCmd = true;
}

// Only notes the goal; the walking happens as ticks run. Teleport cancels it.
void CServer::WalkTo(CPlayer& p, const Vector& v)
{
	p.m_bWalking = true;
	p.m_vWalkTarget = v;
}

// Builds an entity from its definition and returns its edict, or null if the table is full. It is
// filled in completely before it enters the table, so nobody finds it there half made.
edict_t* CServer::SpawnEntity(const CEntityDef& d)
{
	auto e = std::make_unique<CBaseEntity>(d.m_sClassName);
	e->m_vOrigin = d.m_vOrigin;
	e->m_aAngles = d.m_aAngles;
	e->m_vMins = d.m_vMins;
	e->m_vMaxs = d.m_vMaxs;
	e->m_sModel = d.m_sModel;
	e->m_pShape = d.m_pShape;
	if (!d.m_sModel.empty())
		e->m_iModelIndex = m_pEngine->PrecacheModel(d.m_sModel.c_str(), false);
	// A negative value means "not given" and brings in the default of the class; zero is kept as
	// it is. The respawn time works the same way.
	e->m_iContents = d.m_iContents >= 0 ? d.m_iContents : CGameRules::DefaultContents(d.m_sClassName);
	e->m_fRespawnTime = d.m_fRespawnTime >= 0 ? d.m_fRespawnTime : CGameRules::DefaultRespawn(d.m_sClassName);
	for (const auto& kv : d.m_aKeyValues)
		e->SetKeyValue(kv.first, kv.second);
	int i = m_cEdicts.Add(std::move(e));
	if (i < 0)
	{
		Out("Entity table full, " + d.m_sClassName + " not created.\n");
		return nullptr;
	}
	// These classes may move. Each is offered as a lift first and becomes a sliding door only if
	// AddLift turns it down, so it is not driven by both.
	if ((d.m_sClassName == "func_plat" || d.m_sClassName == "func_door" || d.m_sClassName == "func_button") && m_pRules)
		if (!m_pRules->AddLift(*m_cEdicts.Entity(i)))
			m_pRules->AddSlidingDoor(*m_cEdicts.Entity(i));
	return m_cEdicts.Edict(i);
}

bool CServer::RemoveEntity(int iIndex)
{
	// The world and the client slots are off limits here; a player has to leave through
	// Disconnect, which informs the plugin.
	if (iIndex <= m_cEdicts.MaxClients())
		return false;
	return m_cEdicts.Remove(iIndex);
}

bool CServer::HideEntity(int iIndex, bool bHide)
{
	if (iIndex <= m_cEdicts.MaxClients())
		return false;
	CBaseEntity* e = m_cEdicts.Entity(iIndex);
	if (!e)
		return false;
	// Changes this one bit and leaves the other effects as they are. The respawn time is
	// overwritten with -1, so a time set earlier does not outlast the choice.
	e->SetEffects(bHide ? (e->Effects() | EF_NODRAW) : (e->Effects() & ~EF_NODRAW));
	e->m_fRespawnAt = -1.0f;
	return true;
}

// ---- Console commands of the server --------------------------------------------------------

void CServer::RegisterBuiltins()
{
	// The handlers capture this server by pointer. That holds because the console is a member and
	// so does not outlive it.
	CConsole& c = m_cConsole;
	c.RegisterConCommand(&m_cFallDamage);
	// The count includes the command's own name: "kickid 5" has 2 arguments. On too few it prints
	// the usage, and the caller just returns.
	auto need = [](const CCommand& a, int n, const char* usage) {
		if (a.ArgC() < n)
		{
			Out(std::string("Usage: ") + usage + "\n");
			return false;
		}
		return true;
	};
	// Reports an unknown name itself, so callers only need to test for null.
	auto player = [this](const char* name) {
		CPlayer* p = PlayerByName(name);
		if (!p)
			Out(std::string("No player named \"") + name + "\".\n");
		return p;
	};
	c.AddBuiltin("kickid", [this, need](const CCommand& a) {
		if (!need(a, 2, "kickid USERID [reason]"))
			return;
		int id;
		CPlayer* p = ParseInt(a.Arg(1), id) ? PlayerByUserId(id) : nullptr;
		if (!p)
		{
			Out(std::string("kickid: no player with user id ") + a.Arg(1) + ".\n");
			return;
		}
		// Only one argument is taken as the reason, so one of several words has to be quoted.
		Disconnect(p->m_pEdict, a.ArgC() > 2 ? a.Arg(2) : "Kicked by Console");
	});
	c.AddBuiltin("status", [this](const CCommand&) {
		char buf[512];
		std::snprintf(buf, sizeof(buf), "map: %s  tick: %d  time: %.2f  players:\n", m_cMap.m_sName.c_str(), m_iTick,
		              Time());
		Out(buf);
		for (int i = 1; i <= m_cEdicts.MaxClients(); ++i)
		{
			CPlayer* p = Player(m_cEdicts.Edict(i));
			if (!p)
				continue;
			std::snprintf(buf, sizeof(buf), "#%d %d \"%s\" %s team %d health %d armor %d frags %d pos %.1f %.1f %.1f%s\n", i,
			              p->m_iUserId, p->m_sName.c_str(), p->m_sNetworkId.c_str(), p->m_iTeam, p->m_iHealth,
			              p->m_iArmor, p->m_iFrags, p->m_vOrigin.x, p->m_vOrigin.y, p->m_vOrigin.z,
			              p->m_bDead ? " dead" : "");
			Out(buf);
		}
	});
	// Just notes the name; RunTicks does the change at the end of the tick. Of several requests in
	// one tick the last one counts.
	c.AddBuiltin("changelevel", [this, need](const CCommand& a) {
		if (need(a, 2, "changelevel MAP"))
			m_sPendingLevel = a.Arg(1);
	});
	// RunTicks and CScript::RunDue both look at this request, so no further ticks or script lines
	// are started.
	c.AddBuiltin("quit", [this](const CCommand&) { m_bQuit = true; });
	c.AddBuiltin("plugin_unload", [this](const CCommand&) {
		if (!m_pPlugin)
		{
			Out("No plugin loaded.\n");
			return;
		}
		UnloadPlugin();
		Out("Plugin unloaded.\n");
	});
	c.AddBuiltin("plugin_load", [this](const CCommand&) {
		if (ReloadPlugin())
			Out("Plugin loaded.\n");
	});
	c.AddBuiltin("sim_connect", [this, need](const CCommand& a) {
		if (!need(a, 3, "sim_connect NAME STEAMID [TEAM]"))
			return;
		if (!*a.Arg(1) || !*a.Arg(2))
		{
			Out("sim_connect: NAME and STEAMID must not be empty.\n");
			return;
		}
		int team = 0;
		if (a.ArgC() > 3 && (!ParseInt(a.Arg(3), team) || team < 0 || team > 3))
		{
			Out(std::string("sim_connect: bad team \"") + a.Arg(3) + "\".\n");
			return;
		}
		// The other sim_ commands address players by name, so a second one of the same name could
		// not be reached.
		if (PlayerByName(a.Arg(1)))
		{
			Out(std::string("sim_connect: \"") + a.Arg(1) + "\" is already connected.\n");
			return;
		}
		ConnectHuman(a.Arg(1), a.Arg(2), team);
	});
	c.AddBuiltin("sim_disconnect", [this, need, player](const CCommand& a) {
		if (!need(a, 2, "sim_disconnect NAME"))
			return;
		if (CPlayer* p = player(a.Arg(1)))
			Disconnect(p->m_pEdict);
	});
	// Reads three arguments in a row and stops at the first bad one, which may leave v partly
	// filled; use v only when this returns true.
	auto vec = [](const CCommand& a, int first, Vector& v) {
		return ParseFloat(a.Arg(first), v.x) && ParseFloat(a.Arg(first + 1), v.y) && ParseFloat(a.Arg(first + 2), v.z);
	};
	c.AddBuiltin("sim_pos", [this, need, player, vec](const CCommand& a) {
		Vector v;
		if (!need(a, 5, "sim_pos NAME X Y Z"))
			return;
		if (!vec(a, 2, v))
		{
			Out("sim_pos: bad coordinates.\n");
			return;
		}
		if (CPlayer* p = player(a.Arg(1)))
			Teleport(*p, v);
	});
	c.AddBuiltin("sim_ang", [this, need, player](const CCommand& a) {
		float pitch, yaw;
		if (!need(a, 4, "sim_ang NAME PITCH YAW"))
			return;
		if (!ParseFloat(a.Arg(2), pitch) || !ParseFloat(a.Arg(3), yaw))
		{
			Out("sim_ang: bad angles.\n");
			return;
		}
		if (CPlayer* p = player(a.Arg(1)))
			SetAngles(*p, QAngle(pitch, yaw, 0));
	});
	c.AddBuiltin("sim_duck", [need, player](const CCommand& a) {
		if (!need(a, 3, "sim_duck NAME on|off"))
			return;
		std::string v = a.Arg(2);
		if (v != "on" && v != "off")
		{
			Out("sim_duck: expected on or off.\n");
			return;
		}
		if (CPlayer* p = player(a.Arg(1)))
		{
			// Touches only the duck bit of the standing command, so other buttons held there stay
			// down. It lasts until switched off or until a new command replaces it.
			if (v == "on")
				p->m_cCmd.buttons |= IN_DUCK;
			else
				p->m_cCmd.buttons &= ~IN_DUCK;
		}
	});
	c.AddBuiltin("sim_walk", [this, need, player, vec](const CCommand& a) {
		Vector v;
		if (!need(a, 5, "sim_walk NAME X Y Z"))
			return;
		if (!vec(a, 2, v))
		{
			Out("sim_walk: bad coordinates.\n");
			return;
		}
		if (CPlayer* p = player(a.Arg(1)))
			WalkTo(*p, v);
	});
	c.AddBuiltin("sim_say", [this, need, player](const CCommand& a) {
		if (!need(a, 3, "sim_say NAME TEXT"))
			return;
		if (CPlayer* p = player(a.Arg(1)))
		{
			std::string s = a.ArgS();
			size_t sp = s.find_first_of(" \t");
			// Cuts off the player's name: from "Bob hello there" this leaves "hello there".
			s = sp == std::string::npos ? "" : s.substr(s.find_first_not_of(" \t", sp));
			// Goes through ClientCommand and not straight to the rules, so the plugin gets to see
			// the chat and may stop it.
			ClientCommand(p->m_pEdict, "say \"" + s + "\"");
		}
	});
	c.AddBuiltin("sim_client", [this, need, player](const CCommand& a) {
		if (!need(a, 3, "sim_client NAME LINE"))
			return;
		if (CPlayer* p = player(a.Arg(1)))
		{
			std::string s = a.ArgS();
			size_t sp = s.find_first_of(" \t");
			s = sp == std::string::npos ? "" : s.substr(s.find_first_not_of(" \t", sp));
			// Passed on unquoted, so the line is split into words, and into several statements if
			// it holds them.
			ClientCommand(p->m_pEdict, s);
		}
	});
	c.AddBuiltin("sim_hurt", [this, need, player](const CCommand& a) {
		int n;
		if (!need(a, 3, "sim_hurt NAME AMOUNT [ATTACKER]"))
			return;
		if (!ParseInt(a.Arg(2), n) || n <= 0)
		{
			Out("sim_hurt: bad amount.\n");
			return;
		}
		CPlayer* v = player(a.Arg(1));
		// A null attacker means either that none was named or that the name is unknown. The test
		// below tells them apart by the argument count: without a name the world does the damage,
		// with a wrong one nothing happens.
		CPlayer* at = a.ArgC() > 3 ? player(a.Arg(3)) : nullptr;
		if (v && (a.ArgC() <= 3 || at))
			m_pRules->Damage(*v, n, at, at ? at->m_sActiveWeapon : "world");
	});
	c.AddBuiltin("sim_kill", [this, need, player](const CCommand& a) {
		if (!need(a, 2, "sim_kill NAME [ATTACKER]"))
			return;
		CPlayer* v = player(a.Arg(1));
		CPlayer* at = a.ArgC() > 2 ? player(a.Arg(2)) : nullptr;
		if (v && (a.ArgC() <= 2 || at))
			m_pRules->Kill(*v, at, at ? at->m_sActiveWeapon : "world");
	});
	c.AddBuiltin("sim_spawn_entity", [this, need, vec](const CCommand& a) {
		CEntityDef d;
		if (!need(a, 5, "sim_spawn_entity CLASS X Y Z"))
			return;
		if (!vec(a, 2, d.m_vOrigin))
		{
			Out("sim_spawn_entity: bad coordinates.\n");
			return;
		}
		d.m_sClassName = a.Arg(1);
		if (d.m_sClassName.empty())
		{
			Out("sim_spawn_entity: CLASS must not be empty.\n");
			return;
		}
		// Gives the entity a box 16 units on each side that stands on the given point, since the
		// command takes no size.
		d.m_vMins.Init(-8, -8, 0);
		d.m_vMaxs.Init(8, 8, 16);
		edict_t* e = SpawnEntity(d);
		if (e)
			Out("Entity " + d.m_sClassName + " created at index " + std::to_string(m_cEdicts.IndexOf(e)) + ".\n");
	});
	c.AddBuiltin("sim_remove_entity", [this, need](const CCommand& a) {
		int i;
		if (!need(a, 2, "sim_remove_entity INDEX"))
			return;
		if (!ParseInt(a.Arg(1), i) || !RemoveEntity(i))
			Out(std::string("sim_remove_entity: no removable entity at \"") + a.Arg(1) + "\".\n");
	});
	c.AddBuiltin("sim_hide_entity", [this, need](const CCommand& a) {
		int i;
		if (!need(a, 3, "sim_hide_entity INDEX on|off"))
			return;
		std::string v = a.Arg(2);
		// The checks run left to right, so HideEntity is called only with a parsed index and a
		// valid word.
		if (!ParseInt(a.Arg(1), i) || (v != "on" && v != "off") || !HideEntity(i, v == "on"))
			Out("sim_hide_entity: bad index or value.\n");
	});
	c.AddBuiltin("sim_hitch", [this, need](const CCommand& a) {
		float f;
		if (!need(a, 2, "sim_hitch SECONDS"))
			return;
		// Up to a day: a stall longer than that is no frame any more.
		if (!ParseFloat(a.Arg(1), f) || f < 0.0f || f > 86400.0f)
		{
			Out(std::string("sim_hitch: bad seconds \"") + a.Arg(1) + "\", from 0 to 86400.\n");
			return;
		}
		InjectHitch(f);
	});
	// CScript::LoadText uses up lines that begin with sim_wait while it builds the schedule, so
	// this reply is for one that reaches the console another way.
	c.AddBuiltin("sim_wait", [](const CCommand&) { Out("sim_wait only works in a script.\n"); });
}

} // namespace sim
