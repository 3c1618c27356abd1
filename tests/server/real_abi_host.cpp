// A minimal game server built against the real Source SDK 2013 headers. It loads the server build's
// tarvex.so the way a dedicated server does (dlopen, CreateInterface, Load with the engine and game
// factories) and drives it through a level: frames, clients with and without access, the console
// command, waypoint editing, a bot. Its interfaces do honestly what the plugin relies on; every other
// slot of their virtual tables is a generated stub that records its name, and any such call fails.
//
// Usage: real_abi_host PLUGIN.so GAME_DIR [--expect-refusal]
// GAME_DIR gets the files the plugin writes (addons/tarvex/config.ini, waypoints). Exit status 0 when
// every check passed. With --expect-refusal the library must refuse to load (a build for tarvex-sim),
// asking the factories for nothing but the simulated server's interface.
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine_sdk.h"
#include "host_world.h"

namespace
{
// Filled by HostUnimplemented but not counted as a failure there: main turns a non-empty list into
// one failed check, however many calls it holds.
std::vector<std::string> aUnimplementedCalls;
// Raised by Check alone. Zero at the end gives exit status 0, anything else 1.
int iFailures = 0;

// Records a failure and carries on, so one run can report several. Code that can't continue
// without the condition has to test it again itself, as main does for pPlugin, bLoaded and pBot.
void Check(bool bCondition, const std::string& sWhat)
{
    if (!bCondition)
    {
        ++iFailures;
        std::printf("FAILED: %s\n", sWhat.c_str());
    }
}
} // namespace

// Every slot the host does not implement lands here.
template <class T> T HostUnimplemented(const char* szSlot)
{
    // Each call is kept, repeats included, and the run goes on with an empty result, so the
    // console shows every missing slot and not just the first.
    aUnimplementedCalls.push_back(szSlot);
    std::printf("FAILED: the plugin called %s, which this host does not implement\n", szSlot);
    // The branches have to be if constexpr: the discarded ones are not instantiated, and T{} would
    // not compile for a reference type.
    if constexpr (std::is_void_v<T>)
        return;
    else if constexpr (std::is_reference_v<T>)
    {
        // Static, so the returned reference outlives the call. There is one such object per return
        // type T, shared by the slots that return that type.
        static std::remove_cv_t<std::remove_reference_t<T>> cNothing{};
        return cNothing;
    }
    else
        return T{};
}

#include "engine_stubs.h"

namespace
{
// About 0.015 s. Frames adds it to fEngineTime, so 300 frames are about 4.5 s of engine time, and
// RunPlayerMove scales a bot's speed by it.
const float fTickInterval = 1.0f / 66.67f;
// Players take edict slots 1 to 8. Slot 0 is the world, and main puts the map items from slot 9
// on.
const int iMaxClients = 8;

// Grows through the whole run, so a search may match text printed much earlier. Clear it first
// when a check is about fresh output, as main does before "tarvex version".
std::string sConsoleText;                    // Msg and Warning
std::map<int, std::string> aClientText;      // ClientPrintf, by entity index
std::vector<std::string> aServerCommands;    // ServerCommand
// Moves only in Frames, by one tick each time, so the plugin sees the same clock on every run,
// however fast the machine is.
float fEngineTime = 0.0f;
// Set once in main from CreateInterface. AddPlayer, Frames and ClientLine use it without a test,
// so none of them may run before that.
IServerPluginCallbacks* pPlugin = nullptr;

// Keeps each message for the checks and echoes it to stdout so that a failed run can be read.
// SPEW_CONTINUE lets the caller go on after any kind of message, where other return values could
// break into a debugger or abort.
SpewRetval_t HostSpew(SpewType_t, const tchar* szMessage)
{
    sConsoleText += szMessage;
    std::fputs(szMessage, stdout);
    return SPEW_CONTINUE;
}

//------------------------------------------------------------------------------------------------------
// Entities: players and map items. One object is the server entity, its networkable and its collideable.
class CHostEntity : public CStub_IServerEntity, public CStub_IServerNetworkable, public CStub_ICollideable
{
public:
    // The bounds are relative to the origin, not world coordinates. For the world entity the two
    // agree because its origin is zero.
    CHostEntity(const char* szClass, const Vector& vOrigin, const Vector& vMins, const Vector& vMaxs,
                const char* szModel)
        : m_sClass(szClass), m_sModel(szModel), m_vOrigin(vOrigin), m_vMins(vMins), m_vMaxs(vMaxs)
    {
    }

    // IHandleEntity, IServerUnknown, IServerEntity
    void SetRefEHandle(const CBaseHandle& handle) override { m_hHandle = handle; }
    const CBaseHandle& GetRefEHandle() const override { return m_hHandle; }
    ICollideable* GetCollideable() override { return this; }
    IServerNetworkable* GetNetworkable() override { return this; }
    // The plugin treats CBaseEntity as an opaque pointer, and here it is the address of the whole
    // CHostEntity. GetKeyValue casts it straight back, so any CBaseEntity* handed out must be made
    // from a CHostEntity* and not from one of its bases, whose addresses can differ.
    CBaseEntity* GetBaseEntity() override { return reinterpret_cast<CBaseEntity*>(this); }
    int GetModelIndex() const override { return 1; }
    // The string_t refers to the characters of m_sModel, so it holds only while the entity lives
    // and the model name is left alone.
    string_t GetModelName() const override { return MAKE_STRING(m_sModel.c_str()); }
    // IServerNetworkable and ICollideable both ask for it.
    IHandleEntity* GetEntityHandle() override { return static_cast<IServerEntity*>(this); }
    // Null until PutInSlot gives the entity a slot.
    edict_t* GetEdict() const override { return m_pEdict; }
    const char* GetClassName() const override { return m_sClass.c_str(); }
    PVSInfo_t* GetPVSInfo() override
    {
        // The centre is worked out on each call because players move. The health kit at (0, 256,
        // 0) with bounds from z 0 to 12 gives (0, 256, 6). The other fields keep the zeros they
        // started with.
        for (int i = 0; i < 3; ++i)
            m_cPVS.m_vCenter[i] = m_vOrigin[i] + (m_vMins[i] + m_vMaxs[i]) * 0.5f;
        return &m_cPVS;
    }
    // ICollideable
    const Vector& OBBMins() const override { return m_vMins; }
    const Vector& OBBMaxs() const override { return m_vMaxs; }
    const Vector& GetCollisionOrigin() const override { return m_vOrigin; }
    const QAngle& GetCollisionAngles() const override { return m_aNoTurn; }
    // Entities have no rotation, so the world box is just the origin plus the bounds: for the
    // health kit (-8, 248, 0) to (8, 264, 12). Either pointer may be null when the caller wants
    // one corner.
    void WorldSpaceSurroundingBounds(Vector* pMins, Vector* pMaxs) override
    {
        if (pMins)
            *pMins = m_vOrigin + m_vMins;
        if (pMaxs)
            *pMaxs = m_vOrigin + m_vMaxs;
    }
    SolidType_t GetSolid() const override { return SOLID_BBOX; }

    // Answers three fields as text. Any other name leaves an empty string in the buffer and
    // returns false, so the caller can tell an unknown field from an empty value.
    bool KeyValue(const char* szField, char* szValue, int iMaxLen) const
    {
        std::string sValue;
        if (std::strcmp(szField, "effects") == 0)
            sValue = std::to_string(m_iEffects);
        else if (std::strcmp(szField, "classname") == 0)
            sValue = m_sClass;
        else if (std::strcmp(szField, "model") == 0)
            sValue = m_sModel;
        else
        {
            if (iMaxLen > 0)
                szValue[0] = 0;
            return false;
        }
        // Cuts a value that is too long to iMaxLen - 1 characters and still ends it with a zero.
        // The result is true in that case too.
        std::snprintf(szValue, iMaxLen, "%s", sValue.c_str());
        return true;
    }

    std::string m_sClass;
    std::string m_sModel;
    Vector m_vOrigin;
    Vector m_vMins, m_vMaxs;
    QAngle m_aNoTurn{0, 0, 0};
    // Nothing in the host changes it, so "effects" reads "0", that is, no effect flag set.
    int m_iEffects = 0;
    // Not owned: it points into aEdicts, which lasts for the whole program.
    edict_t* m_pEdict = nullptr;
    CBaseHandle m_hHandle;
    PVSInfo_t m_cPVS{};
};

// The index in this array is the entity index: 0 for the world, 1 to iMaxClients for players, then
// the items. main marks them all free before the plugin is loaded.
edict_t aEdicts[MAX_EDICTS];
// One more than the highest slot used so far, not the number of live entities. It does not shrink
// when a player leaves, so free slots can lie below it.
int iEntityCount = 1;
// Owns the world entity and the items. A player's entity is a member of its CHostPlayer and is
// owned through aPlayers instead.
std::vector<std::unique_ptr<CHostEntity>> aEntities;

// Pointer arithmetic, so the edict must belong to aEdicts. Null gives -1, which is no key of
// aPlayers, and that is how PlayerOf comes to answer null for it.
int IndexOf(const edict_t* pEdict) { return pEdict ? (int)(pEdict - aEdicts) : -1; }

// Ties a slot and an entity together in both directions. The caller keeps ownership, and the
// entity must stay at the same address for as long as the slot is in use.
edict_t* PutInSlot(int iIndex, CHostEntity* pEntity)
{
    edict_t* pEdict = &aEdicts[iIndex];
    // Passing true marks the edict as full, which also clears the free mark that main or a leaving
    // player left on it.
    pEdict->SetEdict(pEntity, true);
    // The networkable is another base of the same object, with its own address, so it is stored
    // separately from the pointer given to SetEdict.
    pEdict->m_pNetworkable = pEntity;
    pEntity->m_pEdict = pEdict;
    pEntity->m_hHandle = CBaseHandle(iIndex, 1);
    // Filling slot 9 raises the count to 10; filling a lower slot later leaves it alone.
    if (iIndex >= iEntityCount)
        iEntityCount = iIndex + 1;
    return pEdict;
}

//------------------------------------------------------------------------------------------------------
// Players.
class CHostPlayer;
// Owns the players. Erasing an entry also destroys the player's entity and controller, so its
// edict has to be marked free as well.
std::map<int, std::unique_ptr<CHostPlayer>> aPlayers; // by entity index

// Steers one bot. It is a member of CHostPlayer, so it is declared first and its methods are
// defined below, once CHostPlayer is complete.
class CHostController : public CStub_IBotController
{
public:
    explicit CHostController(CHostPlayer& cPlayer) : m_cPlayer(cPlayer) {}
    void SetAbsOrigin(Vector& vec) override;
    const Vector GetLocalOrigin() override;
    const QAngle GetLocalAngles() override;
    void SetActiveWeapon(const char* szWeapon) override;
    void RunPlayerMove(CBotCmd* pCmd) override;

    // The player that contains this controller, so the reference is good for as long as the
    // controller exists.
    CHostPlayer& m_cPlayer;
    // Every command handed to RunPlayerMove, in order. main checks their number and their values
    // at the end.
    std::vector<CBotCmd> m_aCommands;
};

// A human or a bot, told apart by m_bBot. Position and bounds come from m_cEntity, so the player
// info, the controller and the traces agree on where the player is; health, team and the like are
// fixed answers.
class CHostPlayer : public CStub_IPlayerInfo
{
public:
    // The origin is at the feet: the box is 32 units wide and runs from 0 to 72 above it.
    CHostPlayer(const char* szName, const char* szNetworkId, int iUserId, bool bBot, const Vector& vFeet)
        : m_sName(szName), m_sNetworkId(szNetworkId), m_iUserId(iUserId), m_bBot(bBot),
          m_cEntity("player", vFeet, Vector(-16, -16, 0), Vector(16, 16, 72), "models/combine_soldier.mdl"),
          m_cController(*this)
    {
    }

    const char* GetName() override { return m_sName.c_str(); }
    int GetUserID() override { return m_iUserId; }
    const char* GetNetworkIDString() override { return m_sNetworkId.c_str(); }
    // Agrees with the "team" value "0" that AddPlayer sends in player_team.
    int GetTeamIndex() override { return 0; }
    int GetFragCount() override { return 0; }
    int GetDeathCount() override { return 0; }
    bool IsConnected() override { return true; }
    int GetArmorValue() override { return 0; }
    bool IsHLTV() override { return false; }
    bool IsPlayer() override { return true; }
    bool IsFakeClient() override { return m_bBot; }
    bool IsDead() override { return false; }
    bool IsInAVehicle() override { return false; }
    bool IsObserver() override { return false; }
    const Vector GetAbsOrigin() override { return m_cEntity.m_vOrigin; }
    const QAngle GetAbsAngles() override { return m_aView; }
    const Vector GetPlayerMins() override { return m_cEntity.m_vMins; }
    const Vector GetPlayerMaxs() override { return m_cEntity.m_vMaxs; }
    const char* GetWeaponName() override { return m_sWeapon.c_str(); }
    const char* GetModelName() override { return m_cEntity.m_sModel.c_str(); }
// The interface declares these as returning const int.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
    const int GetHealth() override { return 100; }
    const int GetMaxHealth() override { return 100; }
#pragma GCC diagnostic pop

    // 64 units above the feet. ClientEarPosition gives this point to the plugin.
    Vector Eye() const { return m_cEntity.m_vOrigin + Vector(0, 0, 64); }

    std::string m_sName, m_sNetworkId;
    int m_iUserId;
    bool m_bBot;
    // Held by value while PutInSlot stores pointers to it, so a player must not be copied or moved
    // once it has a slot. aPlayers therefore keeps players behind unique_ptr.
    CHostEntity m_cEntity;
    CHostController m_cController;
    // Changed by RunPlayerMove alone, so a human keeps looking along +x.
    QAngle m_aView{0, 0, 0};
    std::string m_sWeapon = "weapon_pistol";
    std::map<std::string, std::string> m_aFakeConVars;
};

// Sets the position as given, with neither the clamp to the room nor the collision test a move
// might need.
void CHostController::SetAbsOrigin(Vector& vec) { m_cPlayer.m_cEntity.m_vOrigin = vec; }
const Vector CHostController::GetLocalOrigin() { return m_cPlayer.m_cEntity.m_vOrigin; }
const QAngle CHostController::GetLocalAngles() { return m_cPlayer.m_aView; }
void CHostController::SetActiveWeapon(const char* szWeapon) { m_cPlayer.m_sWeapon = szWeapon ? szWeapon : ""; }
void CHostController::RunPlayerMove(CBotCmd* pCmd)
{
    // Stored as a copy before it is carried out, so main sees exactly what the plugin sent even if
    // the plugin reuses its command object.
    m_aCommands.push_back(*pCmd);
    // Walks on the floor along the view's yaw; no collision beyond staying inside the room.
    m_cPlayer.m_aView = pCmd->viewangles;
    float fYaw = pCmd->viewangles.y * (float)(M_PI / 180.0);
    // Forward is (cos, sin) and right is (sin, -cos) of the yaw. At yaw 90 a forwardmove of 200
    // gives (0, 200); at yaw 0 a sidemove of 100 gives (0, -100). Pitch plays no part and z is
    // zero, so the bot stays at the height of its feet.
    Vector vMove(std::cos(fYaw) * pCmd->forwardmove + std::sin(fYaw) * pCmd->sidemove,
                 std::sin(fYaw) * pCmd->forwardmove - std::cos(fYaw) * pCmd->sidemove, 0);
    Vector& vOrigin = m_cPlayer.m_cEntity.m_vOrigin;
    // Moves are speeds in units per second: 200 takes the bot about 3 units per frame.
    vOrigin += vMove * fTickInterval;
    // The walls stand at 1024 and the player's half width is 16, so a centre held within 1000
    // leaves 8 units to the wall.
    vOrigin.x = std::fmax(-1000.0f, std::fmin(1000.0f, vOrigin.x));
    vOrigin.y = std::fmax(-1000.0f, std::fmin(1000.0f, vOrigin.y));
}

// Null for a null edict, the world, an item or an empty slot. The interfaces below rely on this
// and turn it into their own "no such player" answer.
CHostPlayer* PlayerOf(const edict_t* pEdict)
{
    auto it = aPlayers.find(IndexOf(pEdict));
    return it == aPlayers.end() ? nullptr : it->second.get();
}

//------------------------------------------------------------------------------------------------------
// Game events.
class CHostEvent : public CStub_IGameEvent
{
public:
    explicit CHostEvent(const char* szName) : m_sName(szName) {}
    const char* GetName() const override { return m_sName.c_str(); }
    // Tests whether the key is there, not what it holds.
    bool IsEmpty(const char* szKey) override { return m_aKeys.find(szKey ? szKey : "") == m_aKeys.end(); }
    bool GetBool(const char* szKey, bool bDefault) const override
    {
        // Values are stored as text, so any non-zero number counts as true: "1" and "2" do, "0"
        // does not. A missing key gives the default.
        return Find(szKey) ? std::atoi(Find(szKey)) != 0 : bDefault;
    }
    int GetInt(const char* szKey, int iDefault) const override { return Find(szKey) ? std::atoi(Find(szKey)) : iDefault; }
    float GetFloat(const char* szKey, float fDefault) const override
    {
        return Find(szKey) ? (float)std::atof(Find(szKey)) : fDefault;
    }
    // The pointer leads into m_aKeys. Fire keeps the event on its stack, so a listener has to copy
    // the text if it needs it after FireGameEvent returns.
    const char* GetString(const char* szKey, const char* szDefault) const override
    {
        return Find(szKey) ? Find(szKey) : szDefault;
    }
    void SetInt(const char* szKey, int iValue) override { m_aKeys[szKey] = std::to_string(iValue); }
    void SetString(const char* szKey, const char* szValue) override { m_aKeys[szKey] = szValue; }

    // A null key is looked up as the empty string. The null result for a missing key is what makes
    // the getters fall back to their defaults.
    const char* Find(const char* szKey) const
    {
        auto it = m_aKeys.find(szKey ? szKey : "");
        return it == m_aKeys.end() ? nullptr : it->second.c_str();
    }

    std::string m_sName;
    std::map<std::string, std::string> m_aKeys;
};

// AddListener refuses any other name, so an event the plugin newly needs has to be added here
// before it can listen to it.
const std::set<std::string> aKnownEvents = {"player_activate", "player_team",  "player_spawn",
                                            "player_say",      "player_hurt",  "player_death"};

class CHostEvents : public CStub_IGameEventManager2
{
public:
    bool AddListener(IGameEventListener2* pListener, const char* szName, bool) override
    {
        if (!pListener || !szName || !aKnownEvents.count(szName))
            return false;
        // A set, so the same listener added twice for one event is still called once, and main can
        // expect a size of exactly 1.
        m_aListeners[szName].insert(pListener);
        return true;
    }
    bool FindListener(IGameEventListener2* pListener, const char* szName) override
    {
        return szName && m_aListeners[szName].count(pListener);
    }
    void RemoveListener(IGameEventListener2* pListener) override
    {
        // Takes the listener off every event but keeps the names, so their sets become empty,
        // which is what main looks for after Unload.
        for (auto& cEntry : m_aListeners)
            cEntry.second.erase(pListener);
    }

    // Calls the listeners at once, before returning, with an event that lives only for this call.
    // The loop runs over the live set, so a listener must not remove itself from inside
    // FireGameEvent.
    void Fire(const char* szName, const std::map<std::string, std::string>& aKeys)
    {
        CHostEvent cEvent(szName);
        cEvent.m_aKeys = aKeys;
        for (IGameEventListener2* pListener : m_aListeners[szName])
            pListener->FireGameEvent(&cEvent);
    }

    std::map<std::string, std::set<IGameEventListener2*>> m_aListeners;
};
CHostEvents cEvents;

} // namespace

//------------------------------------------------------------------------------------------------------
// The console: the registry of commands, as the engine's CCvar keeps it (the SDK's command classes let a
// class of that name mark them registered).
class CCvar : public CStub_ICvar
{
public:
    CVarDLLIdentifier_t AllocateDLLIdentifier() override { return m_iNextIdentifier++; }
    void RegisterConCommand(ConCommandBase* pCommand) override
    {
        // Registering a command again does nothing and is not counted, so m_iRegistrations counts
        // real registrations.
        if (!pCommand || pCommand->IsRegistered())
            return;
        pCommand->m_bRegistered = true;
        // Holds a pointer, not a copy: the command object stays with whoever registered it.
        m_aCommands[pCommand->GetName()] = pCommand;
        ++m_iRegistrations;
    }
    void UnregisterConCommand(ConCommandBase* pCommand) override
    {
        if (!pCommand || !pCommand->IsRegistered())
            return;
        pCommand->m_bRegistered = false;
        m_aCommands.erase(pCommand->GetName());
        ++m_iUnregistrations;
    }
    void UnregisterConCommands(CVarDLLIdentifier_t iIdentifier) override
    {
        // erase returns the next entry, so the iterator is advanced by hand only when nothing was
        // removed.
        for (auto it = m_aCommands.begin(); it != m_aCommands.end();)
        {
            if (it->second->GetDLLIdentifier() == iIdentifier)
            {
                // Has to come before the erase, which invalidates the iterator used to reach the
                // command.
                it->second->m_bRegistered = false;
                it = m_aCommands.erase(it);
                ++m_iUnregistrations;
            }
            else
                ++it;
        }
    }
    ConCommandBase* FindCommandBase(const char* szName) override
    {
        auto it = m_aCommands.find(szName ? szName : "");
        return it == m_aCommands.end() ? nullptr : it->second;
    }
    ConCommand* FindCommand(const char* szName) override
    {
        ConCommandBase* pBase = FindCommandBase(szName);
        // The registry holds variables as well as commands under the same base class. IsCommand is
        // what makes the downcast valid; a variable of that name gives null.
        return pBase && pBase->IsCommand() ? static_cast<ConCommand*>(pBase) : nullptr;
    }

    // Runs a server console line the way the engine does: tokenise, find the command, dispatch.
    bool Execute(const char* szLine)
    {
        CCommand cArgs;
        // A line that can't be split, or holds no words, is turned down without a message.
        if (!cArgs.Tokenize(szLine) || cArgs.ArgC() == 0)
            return false;
        ConCommand* pCommand = FindCommand(cArgs.Arg(0));
        if (pCommand == nullptr)
        {
            // Goes into the collected text only and is not echoed to stdout.
            sConsoleText += std::string("Unknown command: ") + cArgs.Arg(0) + "\n";
            return false;
        }
        pCommand->Dispatch(cArgs);
        // True means that a command was found and run. Dispatch reports no result, so main judges
        // what the command did by the console text.
        return true;
    }

    // By name, and not owned. The plugin's commands live inside its library, so they must be gone
    // from here before dlclose.
    std::map<std::string, ConCommandBase*> m_aCommands;
    int m_iNextIdentifier = 0;
    int m_iRegistrations = 0;
    int m_iUnregistrations = 0;
};
CCvar cCvar;

namespace
{

//------------------------------------------------------------------------------------------------------
class CHostEngine : public CStub_IVEngineServer
{
public:
    // Hands out 1, 2, 3 and so on, with a new number on each call even for a model named before.
    int PrecacheModel(const char*, bool) override { return ++m_iModels; }
    void GetGameDir(char* szGameDir, int iMaxLength) override
    {
        std::snprintf(szGameDir, iMaxLength, "%s", m_sGameDir.c_str());
    }
    float Time() override { return fEngineTime; }
    int IndexOfEdict(const edict_t* pEdict) override { return IndexOf(pEdict); }
    edict_t* PEntityOfEntIndex(int iIndex) override
    {
        // Free slots are handed out too, so the caller has to ask the edict whether it is in use.
        // Only an index outside the array gives null.
        return (iIndex >= 0 && iIndex < MAX_EDICTS) ? &aEdicts[iIndex] : nullptr;
    }
    int GetEntityCount() override { return iEntityCount; }
    int GetPlayerUserId(const edict_t* pEdict) override
    {
        CHostPlayer* pPlayer = PlayerOf(pEdict);
        return pPlayer ? pPlayer->m_iUserId : -1;
    }
    const char* GetPlayerNetworkIDString(const edict_t* pEdict) override
    {
        CHostPlayer* pPlayer = PlayerOf(pEdict);
        return pPlayer ? pPlayer->m_sNetworkId.c_str() : nullptr;
    }
    bool IsDedicatedServer() override { return true; }
    // Adds to what this client has received so far; like the console text, it is searched by the
    // checks and not cleared between them.
    void ClientPrintf(edict_t* pEdict, const char* szText) override { aClientText[IndexOf(pEdict)] += szText; }
    void ServerCommand(const char* szLine) override { aServerCommands.push_back(szLine); }
    int GetClusterForOrigin(const Vector&) override { return 0; }
    // One room: everything is potentially visible from everywhere.
    int GetPVSForCluster(int, int iLength, unsigned char* pPVS) override
    {
        // Sets every bit, so whichever cluster the plugin tests counts as visible. It fits
        // GetClusterForOrigin, which puts every point in cluster 0.
        std::memset(pPVS, 0xFF, iLength);
        return iLength;
    }
    bool CheckOriginInPVS(const Vector&, const unsigned char*, int) override { return true; }
    void SetFakeClientConVarValue(edict_t* pEdict, const char* szVariable, const char* szValue) override
    {
        CHostPlayer* pPlayer = PlayerOf(pEdict);
        // Bots and humans are treated alike here; main later looks for cl_autowepswitch on the
        // bot.
        if (pPlayer && szVariable && szValue)
            pPlayer->m_aFakeConVars[szVariable] = szValue;
    }

    std::string m_sGameDir;
    int m_iModels = 0;
};
CHostEngine cEngine;

class CHostPluginHelpers : public CStub_IServerPluginHelpers
{
public:
    void ClientCommand(edict_t* pEdict, const char* szLine) override
    {
        // Kept as "index: line", for instance "1: say hi", and not carried out.
        m_aLines.push_back(std::to_string(IndexOf(pEdict)) + ": " + (szLine ? szLine : ""));
    }
    std::vector<std::string> m_aLines;
};
CHostPluginHelpers cPluginHelpers;

class CHostTrace : public CStub_IEngineTrace
{
public:
    int GetPointContents(const Vector& vPoint, IHandleEntity** ppEntity) override
    {
        if (ppEntity)
            *ppEntity = nullptr;
        const float aPoint[3] = {vPoint.x, vPoint.y, vPoint.z};
        // Points on a face count as inside: z = 0 in the middle of the room is solid because the
        // floor box reaches up to 0, while z = 1 is empty.
        return HostPointInSolid(aPoint) ? CONTENTS_SOLID : CONTENTS_EMPTY;
    }
    // Sweeps the ray's box through the room and then through the players, all into one CHostHit,
    // so the earliest hit wins. Map items are not tested, so a trace passes through them.
    void TraceRay(const Ray_t& cRay, unsigned int iMask, ITraceFilter* pFilter, trace_t* pTrace) override
    {
        ++m_iTraces;
        // Leaves the fields that are not set below at zero. The cast to void* tells the compiler
        // that overwriting a class object this way is intended.
        std::memset(static_cast<void*>(pTrace), 0, sizeof(*pTrace));
        // For a box trace m_Start is the centre of the box, not the point the caller gave, which
        // is why the extents can be applied evenly on both sides.
        const float aStart[3] = {cRay.m_Start.x, cRay.m_Start.y, cRay.m_Start.z};
        const float aDelta[3] = {cRay.m_Delta.x, cRay.m_Delta.y, cRay.m_Delta.z};
        const float aExtents[3] = {cRay.m_Extents.x, cRay.m_Extents.y, cRay.m_Extents.z};
        CHostHit cHit;
        // Without a filter the type is "everything", yet the player loop below also asks for a
        // filter, so such a trace meets the room alone.
        TraceType_t iType = pFilter ? pFilter->GetTraceType() : TRACE_EVERYTHING;
        if (iType != TRACE_ENTITIES_ONLY && (iMask & CONTENTS_SOLID))
            for (const CHostBox& cBox : aHostWorld)
                HostSweepBox(aStart, aDelta, aExtents, cBox, cHit);
        // The room's boxes have no entities of their own, so a hit on any of them is reported as
        // the entity in slot 0, which main fills before the level starts.
        IHandleEntity* pHit = cHit.fFraction < 1.0f || cHit.bStartSolid ? aEdicts[0].GetUnknown() : nullptr;
        if (iType != TRACE_WORLD_ONLY && pFilter)
            for (auto& cEntry : aPlayers)
            {
                CHostEntity& cEntity = cEntry.second->m_cEntity;
                // The filter decides for each player and receives the mask. This is how the plugin
                // leaves out the one who is looking.
                if (!pFilter->ShouldHitEntity(static_cast<IServerEntity*>(&cEntity), iMask))
                    continue;
                // Built anew for each trace from the current origin, since players move between
                // traces.
                CHostBox cBox;
                for (int i = 0; i < 3; ++i)
                {
                    cBox.aMins[i] = cEntity.m_vOrigin[i] + cEntity.m_vMins[i];
                    cBox.aMaxs[i] = cEntity.m_vOrigin[i] + cEntity.m_vMaxs[i];
                }
                float fBefore = cHit.fFraction;
                HostSweepBox(aStart, aDelta, aExtents, cBox, cHit);
                // HostSweepBox lowers the fraction only for an earlier hit, so a drop means that
                // this player is in front of everything tested so far. At an equal distance the
                // first one found stays.
                if (cHit.fFraction < fBefore)
                    pHit = static_cast<IServerEntity*>(&cEntity);
            }
        pTrace->fraction = cHit.fFraction;
        pTrace->startsolid = cHit.bStartSolid;
        pTrace->allsolid = cHit.bAllSolid;
        pTrace->plane.normal.Init(cHit.aNormal[0], cHit.aNormal[1], cHit.aNormal[2]);
        pTrace->contents = pHit ? CONTENTS_SOLID : 0;
        // m_StartOffset leads from the centre of the box back to the caller's own start point.
        // With bounds from z 0 to 72 and a start at z 10, m_Start is at 46 and the offset is -36.
        pTrace->startpos = cRay.m_Start + cRay.m_StartOffset;
        // In the same example a sweep 20 down to the floor gives a fraction of (10 - 0.03125) /
        // 20, about 0.498, and ends at z 0.03125, just clear of the floor.
        pTrace->endpos = pTrace->startpos + cRay.m_Delta * cHit.fFraction;
        // Goes down the bases one by one to the whole CHostEntity, which gives the same address as
        // GetBaseEntity. The casts hold because pHit is only ever set from a CHostEntity.
        pTrace->m_pEnt = pHit ? reinterpret_cast<CBaseEntity*>(static_cast<CHostEntity*>(
                                    static_cast<IServerEntity*>(static_cast<IServerUnknown*>(pHit))))
                              : nullptr;
    }
    int m_iTraces = 0;
};
CHostTrace cTrace;

// Draws nothing and counts the calls. The total appears in the last line of the run and decides no
// check.
class CHostOverlay : public CStub_IVDebugOverlay
{
public:
    void AddBoxOverlay(const Vector&, const Vector&, const Vector&, QAngle const&, int, int, int, int, float) override
    {
        ++m_iDrawings;
    }
    void AddLineOverlay(const Vector&, const Vector&, int, int, int, bool, float) override { ++m_iDrawings; }
    void AddTextOverlay(const Vector&, float, const char*, ...) override { ++m_iDrawings; }
    void AddTextOverlay(const Vector&, int, float, const char*, ...) override { ++m_iDrawings; }
    int m_iDrawings = 0;
};
CHostOverlay cOverlay;

} // namespace

// The game's list of prediction systems, which IEffects objects join; the game server defines it.
IPredictionSystem* IPredictionSystem::g_pPredictionSystems = nullptr;

namespace
{
class CHostEffects : public CStub_IEffects
{
public:
    void Beam(const Vector&, const Vector&, int, int, unsigned char, unsigned char, float, unsigned char,
              unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
              unsigned char) override
    {
        ++m_iBeams;
    }
    int m_iBeams = 0;
};
// Its base class links it into g_pPredictionSystems during construction. That pointer is
// initialised to a constant, so it is ready before this object is built.
CHostEffects cEffects;

class CHostPlayerInfoManager : public CStub_IPlayerInfoManager
{
public:
    // Works for humans and bots; null for any edict that is not a player.
    IPlayerInfo* GetPlayerInfo(edict_t* pEdict) override { return PlayerOf(pEdict); }
};
CHostPlayerInfoManager cPlayerInfoManager;

class CHostGameClients : public CStub_IServerGameClients
{
public:
    void ClientEarPosition(edict_t* pEdict, Vector* pEar) override
    {
        CHostPlayer* pPlayer = PlayerOf(pEdict);
        // An edict without a player gives the origin of the map instead of leaving the caller's
        // vector unset.
        if (pEar)
            *pEar = pPlayer ? pPlayer->Eye() : Vector(0, 0, 0);
    }
};
CHostGameClients cGameClients;

class CHostServerTools : public CStub_IServerTools
{
public:
    bool GetKeyValue(CBaseEntity* pEntity, const char* szField, char* szValue, int iMaxLen) override
    {
        if (pEntity == nullptr || szField == nullptr || szValue == nullptr || iMaxLen <= 0)
            return false;
        // Undoes the cast made in GetBaseEntity and TraceRay, so the pointer must come from one of
        // them.
        return reinterpret_cast<CHostEntity*>(pEntity)->KeyValue(szField, szValue, iMaxLen);
    }
};
CHostServerTools cServerTools;

// Counts up and is not reused, unlike entity indices. Admin gets 1 and Guest 2; a bot added after
// they leave gets 3, although it takes slot 1 again.
int iNextUserId = 1;

// Declared here because CreateBot calls it; the definition follows the factories.
edict_t* AddPlayer(const char* szName, const char* szNetworkId, bool bBot, const Vector& vFeet);

class CHostBotManager : public CStub_IBotManager
{
public:
    IBotController* GetBotController(edict_t* pEdict) override
    {
        CHostPlayer* pPlayer = PlayerOf(pEdict);
        // A human has a controller object too, but it is not given out.
        return pPlayer && pPlayer->m_bBot ? &pPlayer->m_cController : nullptr;
    }
    edict_t* CreateBot(const char* szName) override
    {
        m_aNames.push_back(szName ? szName : "");
        // The plugin is called back before this returns: AddPlayer puts the bot in the server,
        // makes it active and fires its events. The result is null when all slots are taken. The
        // spot lies among the waypoints main lays, about 78 units from the one at (-352, -512).
        return AddPlayer(szName ? szName : "bot", "BOT", true, Vector(-400, -450, 0));
    }
    std::vector<std::string> m_aNames;
};
CHostBotManager cBotManager;

// Requests to both factories, in order and including those that got no answer. The refusal run
// compares the whole list.
std::vector<std::string> aFactoryRequests;

// The interfaces of one factory by version name.
void* Answer(const std::map<std::string, void*>& aInterfaces, const char* szName, int* pReturnCode)
{
    std::string sName(szName ? szName : "");
    aFactoryRequests.push_back(sName);
    auto it = aInterfaces.find(sName);
    // The whole name has to match, version number included, so an interface of another version
    // gets null and IFACE_FAILED.
    void* p = it == aInterfaces.end() ? nullptr : it->second;
    if (pReturnCode)
        *pReturnCode = p ? IFACE_OK : IFACE_FAILED;
    return p;
}

void* EngineFactory(const char* szName, int* pReturnCode)
{
    // Each entry is cast to its interface before it becomes a void*. The plugin casts the void*
    // back to that interface type, so the address must already be that of the right base.
    static const std::map<std::string, void*> aInterfaces = {
        {INTERFACEVERSION_VENGINESERVER, static_cast<IVEngineServer*>(&cEngine)},
        {CVAR_INTERFACE_VERSION, static_cast<ICvar*>(&cCvar)},
        {INTERFACEVERSION_ISERVERPLUGINHELPERS, static_cast<IServerPluginHelpers*>(&cPluginHelpers)},
        {INTERFACEVERSION_ENGINETRACE_SERVER, static_cast<IEngineTrace*>(&cTrace)},
        {VDEBUG_OVERLAY_INTERFACE_VERSION, static_cast<IVDebugOverlay*>(&cOverlay)},
        {INTERFACEVERSION_GAMEEVENTSMANAGER2, static_cast<IGameEventManager2*>(&cEvents)},
    };
    return Answer(aInterfaces, szName, pReturnCode);
}

void* GameServerFactory(const char* szName, int* pReturnCode)
{
    // Kept apart from the engine's table, so asking the wrong factory for an interface fails here.
    static const std::map<std::string, void*> aInterfaces = {
        {INTERFACEVERSION_PLAYERINFOMANAGER, static_cast<IPlayerInfoManager*>(&cPlayerInfoManager)},
        {INTERFACEVERSION_PLAYERBOTMANAGER, static_cast<IBotManager*>(&cBotManager)},
        {IEFFECTS_INTERFACE_VERSION, static_cast<IEffects*>(&cEffects)},
        {INTERFACEVERSION_SERVERGAMECLIENTS, static_cast<IServerGameClients*>(&cGameClients)},
        {VSERVERTOOLS_INTERFACE_VERSION, static_cast<IServerTools*>(&cServerTools)},
    };
    return Answer(aInterfaces, szName, pReturnCode);
}

//------------------------------------------------------------------------------------------------------
// What the engine does around the plugin's callbacks.
edict_t* AddPlayer(const char* szName, const char* szNetworkId, bool bBot, const Vector& vFeet)
{
    // Takes the lowest free player slot, so a slot that was left is used again: with 1 and 2 taken
    // the next player gets 3.
    int iIndex = 1;
    while (iIndex <= iMaxClients && aPlayers.count(iIndex))
        ++iIndex;
    if (iIndex > iMaxClients)
        return nullptr;
    auto pPlayer = std::make_unique<CHostPlayer>(szName, szNetworkId, iNextUserId++, bBot, vFeet);
    // pPlayer is empty after the move into the map, so the plain pointer is kept for the rest of
    // the function.
    CHostPlayer* p = pPlayer.get();
    aPlayers[iIndex] = std::move(pPlayer);
    // Comes before the first callback, so that the plugin can already look up the player's info,
    // user id and position from inside it.
    edict_t* pEdict = PutInSlot(iIndex, &p->m_cEntity);
    // Bots have no connection and no network ID to validate, so they skip ClientConnect here and
    // NetworkIDValidated below.
    if (!bBot)
    {
        bool bAllow = true;
        char szReject[128] = "";
        pPlugin->ClientConnect(&bAllow, pEdict, szName, "127.0.0.1:27005", szReject, sizeof(szReject));
    }
    pPlugin->ClientPutInServer(pEdict, szName);
    pPlugin->ClientActive(pEdict);
    if (!bBot)
        pPlugin->NetworkIDValidated(szName, szNetworkId);
    // Events name a player by user id, not by entity index, and event values are kept as text.
    std::string sUserId = std::to_string(p->m_iUserId);
    cEvents.Fire("player_activate", {{"userid", sUserId}});
    cEvents.Fire("player_team", {{"userid", sUserId}, {"team", "0"}, {"oldteam", "0"}});
    cEvents.Fire("player_spawn", {{"userid", sUserId}});
    return pEdict;
}

void Frames(int iCount)
{
    for (int i = 0; i < iCount; ++i)
    {
        // The clock moves before the callback, so each GameFrame sees a later time than the one
        // before.
        fEngineTime += fTickInterval;
        pPlugin->GameFrame(true);
    }
}

// A line typed into a client's console: the engine offers it to the plugin first.
PLUGIN_RESULT ClientLine(edict_t* pEdict, const char* szLine)
{
    CCommand cArgs;
    cArgs.Tokenize(szLine);
    // Returns the plugin's own verdict: PLUGIN_STOP for a line it handled, PLUGIN_CONTINUE for one
    // left to the game. Unlike CCvar::Execute, this path does not look in the command registry.
    return pPlugin->ClientCommand(pEdict, cArgs);
}

bool Contains(const std::string& sText, const std::string& sPart) { return sText.find(sPart) != std::string::npos; }
} // namespace

int main(int argc, char** argv)
{
    // The flag is accepted only as the third argument. Any other set of arguments ends with status
    // 2, which keeps wrong usage apart from a failed check.
    bool bExpectRefusal = argc == 4 && std::strcmp(argv[3], "--expect-refusal") == 0;
    if (argc != 3 && !bExpectRefusal)
    {
        std::fprintf(stderr, "usage: %s PLUGIN.so GAME_DIR [--expect-refusal]\n", argv[0]);
        return 2;
    }
    // Installed before dlopen, so that messages printed while the library loads can be caught as
    // well.
    SpewOutputFunc(HostSpew);
    cEngine.m_sGameDir = argv[2];
    // An edict that is all zeros does not count as free, so without this the plugin would take
    // every unused slot for a live entity.
    for (edict_t& cEdict : aEdicts)
        cEdict.SetFree();

    // RTLD_NOW resolves all symbols at once: a symbol the library lacks makes dlopen fail here
    // with its name, not later in the middle of a call.
    void* pLibrary = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (pLibrary == nullptr)
    {
        std::printf("FAILED: dlopen: %s\n", dlerror());
        return 1;
    }
    auto pCreateInterface = reinterpret_cast<CreateInterfaceFn>(dlsym(pLibrary, CREATEINTERFACE_PROCNAME));
    Check(pCreateInterface != nullptr, "the library exports CreateInterface");
    if (!pCreateInterface)
        return 1;
    // Starts at a value that is not IFACE_OK, so the check below also shows that the library wrote
    // the code.
    int iCode = -1;
    pPlugin = static_cast<IServerPluginCallbacks*>(pCreateInterface(INTERFACEVERSION_ISERVERPLUGINCALLBACKS, &iCode));
    Check(pPlugin != nullptr && iCode == IFACE_OK, "CreateInterface answers " INTERFACEVERSION_ISERVERPLUGINCALLBACKS);
    if (!pPlugin)
        return 1;

    if (bExpectRefusal)
    {
        bool bLoaded = pPlugin->Load(EngineFactory, GameServerFactory);
        Check(!bLoaded, "a library built for tarvex-sim refuses to load");
        Check(Contains(sConsoleText, "[Tarvex] This tarvex.so was built for tarvex-sim and does not run on a game "
                                     "server; build it with -DTARVEX_SDK_DIR=<Source SDK 2013 checkout> for a game "
                                     "server. Not loaded.\n"),
              "the refusal is explained on the console");
        // Compares the full list, so one more request, or the same one twice, fails the check too.
        Check(aFactoryRequests == std::vector<std::string>{"TarvexSimulatedServer001"},
              "only the simulated server's interface was asked for");
        // The stubs report calls to slots the host lacks; the registration count adds one real
        // method that a loading plugin would use.
        Check(aUnimplementedCalls.empty() && cCvar.m_iRegistrations == 0, "nothing of the engine was called");
        std::printf("%s: %d failure(s)\n", iFailures ? "FAILED" : "PASSED", iFailures);
        return iFailures ? 1 : 0;
    }

    // Load.
    bool bLoaded = pPlugin->Load(EngineFactory, GameServerFactory);
    Check(bLoaded, "Load succeeds");
    if (!bLoaded)
        return 1;
    Check(Contains(sConsoleText, "[Tarvex] Tarvex loaded. Current mod: HalfLife2Deathmatch."),
          "the load line reaches the console");
    Check(cCvar.m_iRegistrations == 1 && cCvar.FindCommand("tarvex") != nullptr,
          "\"tarvex\" is registered through ICvar");
    Check(cEvents.m_aListeners["player_spawn"].size() == 1, "the plugin listens to player_spawn");

    // The level: the world entity and flat_room's items.
    aEntities.push_back(std::make_unique<CHostEntity>("worldspawn", Vector(0, 0, 0), Vector(-1040, -1040, -16),
                                                      Vector(1040, 1040, 272), "maps/flat_room.bsp"));
    // From here on TraceRay has an entity to name when it hits the room.
    PutInSlot(0, aEntities.back().get());
    struct
    {
        const char* szClass;
        Vector vOrigin, vMins, vMaxs;
        const char* szModel;
    } aItems[] = {
        {"item_healthkit", Vector(0, 256, 0), Vector(-8, -8, 0), Vector(8, 8, 12), "models/items/healthkit.mdl"},
        {"item_battery", Vector(0, -256, 0), Vector(-6, -6, 0), Vector(6, 6, 14), "models/items/battery.mdl"},
        {"weapon_shotgun", Vector(256, 0, 0), Vector(-16, -4, 0), Vector(16, 4, 8), "models/weapons/w_shotgun.mdl"},
        {"item_ammo_smg1", Vector(-256, 0, 0), Vector(-6, -6, 0), Vector(6, 6, 10), "models/items/boxmrounds.mdl"},
    };
    // The slots up to iMaxClients stay reserved for players, so the four items take 9 to 12 and
    // iEntityCount becomes 13.
    int iSlot = iMaxClients + 1;
    for (const auto& cItem : aItems)
    {
        aEntities.push_back(std::make_unique<CHostEntity>(cItem.szClass, cItem.vOrigin, cItem.vMins, cItem.vMaxs,
                                                          cItem.szModel));
        PutInSlot(iSlot++, aEntities.back().get());
    }
    pPlugin->LevelInit("flat_room");
    // Comes after the items are in their slots, so that the plugin can find them when the level
    // starts.
    pPlugin->ServerActivate(aEdicts, iEntityCount, iMaxClients);
    Check(Contains(sConsoleText, "Level \"flat_room\" has been loaded."), "the level line reaches the console");
    Frames(300);

    // The server console: an access grant, written to config.ini.
    Check(cCvar.Execute("tarvex config admins access STEAM_0:1:2 waypoint config"), "the console runs tarvex");
    Check(Contains(sConsoleText, "Set access flags: 'waypoint config' for STEAM_0:1:2"),
          "the access change is reported on the console");
    // Drops the earlier output, so that the version line can only come from the command that
    // follows.
    sConsoleText.clear();
    Check(cCvar.Execute("tarvex version"), "the console runs tarvex version");
    Check(Contains(sConsoleText, "[Tarvex] Version v0.0.2\n"), "tarvex version answers on the console");

    // Two humans, one with access and one without.
    edict_t* pAdmin = AddPlayer("Admin", "STEAM_0:1:2", false, Vector(-512, -512, 0));
    // The ID differs from the admin's in its last digit, so the grant has to be matched in full
    // for the guest to be refused.
    edict_t* pGuest = AddPlayer("Guest", "STEAM_0:1:3", false, Vector(512, -512, 0));
    Check(pAdmin && pGuest, "two humans join");
    Frames(10);
    Check(ClientLine(pGuest, "tarvex waypoint create") == PLUGIN_STOP, "the plugin handles a guest's tarvex line");
    Check(Contains(aClientText[IndexOf(pGuest)], "Sorry, you don't have access to this command."),
          "a guest without access is refused on his console");
    Check(ClientLine(pAdmin, "tarvex") == PLUGIN_STOP, "the plugin handles a bare tarvex line");
    Check(Contains(aClientText[IndexOf(pAdmin)], "waypoint"), "a bare tarvex line lists the commands");
    Check(ClientLine(pAdmin, "tarvex version") == PLUGIN_STOP, "the plugin handles tarvex version");
    Check(Contains(aClientText[IndexOf(pAdmin)], "[Tarvex] Version v0.0.2\n"),
          "tarvex version answers on the client's console");
    Check(ClientLine(pAdmin, "say hello") == PLUGIN_CONTINUE, "other client lines are left to the game");

    // Waypoints laid by the admin, saved.
    const Vector aSpots[] = {Vector(-512, -512, 0), Vector(-352, -512, 0), Vector(-192, -512, 0),
                             Vector(-192, -352, 0)};
    for (const Vector& vSpot : aSpots)
    {
        // Moves the admin by writing the origin directly. The spots are 160 units apart, two steps
        // along x and one along y.
        PlayerOf(pAdmin)->m_cEntity.m_vOrigin = vSpot;
        // Gives the plugin a few frames at the new place before the command.
        Frames(5);
        ClientLine(pAdmin, "tarvex waypoint create");
    }
    ClientLine(pAdmin, "tarvex waypoint save");
    Frames(5);
    const std::string& sAdminText = aClientText[IndexOf(pAdmin)];
    // Numbers start at 0, so number 3 is the fourth waypoint.
    Check(Contains(sAdminText, "Waypoint 3 added."), "four waypoints are added");
    Check(!Contains(sAdminText, "Sorry, you don't have access"), "the admin has access: " + sAdminText);

    // The humans leave; a bot, alone, roams: created through the bot manager, driven through its controller.
    for (edict_t* pHuman : {pGuest, pAdmin})
    {
        // The plugin is told first, while the player can still be looked up. Then the player is
        // destroyed, and the slot is marked free so that it can be taken again.
        pPlugin->ClientDisconnect(pHuman);
        aPlayers.erase(IndexOf(pHuman));
        pHuman->SetFree();
    }
    Frames(5);
    Check(cCvar.Execute("tarvex bot add"), "the console runs tarvex bot add");
    Check(cBotManager.m_aNames.size() == 1, "tarvex bot add reaches IBotManager::CreateBot");
    // About 3 s of engine time, in which the bot has to start up and walk.
    Frames(200);
    edict_t* pBot = nullptr;
    for (auto& cEntry : aPlayers)
        if (cEntry.second->m_bBot)
            pBot = &aEdicts[cEntry.first];
    Check(pBot != nullptr, "the bot is in the game");
    if (pBot)
    {
        const std::vector<CBotCmd>& aCommands = PlayerOf(pBot)->m_cController.m_aCommands;
        // Of the 200 frames up to 50 may pass without a command, which leaves the bot time to get
        // going.
        Check(aCommands.size() >= 150, "the bot hands a command to RunPlayerMove every frame");
        // Starts false when there are no commands, since a loop over nothing would otherwise count
        // as a pass.
        bool bSane = !aCommands.empty(), bMoved = false;
        for (const CBotCmd& cCmd : aCommands)
        {
            // The buttons may use bits 0 to 25; the mask (1 << 26) - 1 covers those, and any
            // higher bit fails. Values far out of range would show that the plugin and the host
            // lay out CBotCmd differently.
            bSane = bSane && std::isfinite(cCmd.viewangles.x) && std::isfinite(cCmd.viewangles.y) &&
                    std::fabs(cCmd.viewangles.x) <= 90.0f && std::fabs(cCmd.viewangles.y) <= 360.0f &&
                    std::fabs(cCmd.forwardmove) <= 1000.0f && std::fabs(cCmd.sidemove) <= 1000.0f &&
                    std::fabs(cCmd.upmove) <= 1000.0f && (cCmd.buttons & ~((1 << 26) - 1)) == 0;
            bMoved = bMoved || cCmd.forwardmove != 0.0f || cCmd.sidemove != 0.0f;
        }
        Check(bSane, "every CBotCmd reads as a command: view, moves and buttons in their ranges");
        Check(bMoved, "the bot moves: some command has a forward or side move");
        Check(PlayerOf(pBot)->m_aFakeConVars.count("cl_autowepswitch") == 1,
              "the bot's client variables are set through SetFakeClientConVarValue");
    }

    // End of the level and unload.
    pPlugin->LevelShutdown();
    // Marks the slots free but leaves the players in aPlayers, so lookups by edict still work
    // while the plugin unloads.
    for (auto& cEntry : aPlayers)
        aEdicts[cEntry.first].SetFree();
    pPlugin->Unload();
    Check(cCvar.m_iUnregistrations == 1 && cCvar.FindCommand("tarvex") == nullptr,
          "\"tarvex\" is unregistered at Unload");
    Check(cEvents.m_aListeners["player_spawn"].empty(), "the event listener is removed at Unload");
    // Checked after Unload, so that it covers the calls made there as well.
    Check(aUnimplementedCalls.empty(), "the plugin calls only what the host implements");
    // Last, because the plugin object, its command and its listener are all inside the library and
    // the checks above must be done with them.
    dlclose(pLibrary);

    std::printf("%s: %d failure(s), %d traces, %d drawings, %d beams\n", iFailures ? "FAILED" : "PASSED", iFailures,
                cTrace.m_iTraces, cOverlay.m_iDrawings, cEffects.m_iBeams);
    return iFailures ? 1 : 0;
}
