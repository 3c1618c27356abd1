#pragma once
// The player slots of the server: one object per occupied slot (a human CClient or a bot), the slot being
// the entity index minus one. The registry creates them when the engine reports a client active, adds and
// kicks bots, drops players on disconnection and runs every player's per-frame update.
#include "engine_sdk.h"
#include "kest/memory.h"
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

class CBot;

// What every occupant of a slot has: engine handles, name, eye position and the waypoint it is at.
class CPlayer
{
public:
    // Waypoint ids are -1 for none. The edict stays owned by the engine.
    CPlayer(edict_t* pEdict, int iIndex, bool bBot);
    virtual ~CPlayer() {}

    // Name of the player as the engine reports it now; null until Activated found the player info.
    virtual const char* GetName() const;
    // The player entered the game: reads the player info and the lower-cased name. Without player info
    // the player is dropped from the registry and m_pPlayerInfo stays null.
    virtual void Activated();
    // Eye position and current waypoint (nearest visible within 256 units), alive.
    virtual void Respawned();
    virtual void Dead();
    // Current waypoint tracking; a dead bot does nothing, humans update alive or dead.
    virtual void PreThink();

    bool IsBot() const { return m_bBot; }
    bool IsAlive() const { return m_bAlive; }
    // Team index from the player info, -1 without one.
    int GetTeam() const;
    edict_t* GetEdict() const { return m_pEdict; }
    int GetIndex() const { return m_iIndex; }
    IPlayerInfo* GetPlayerInfo() const { return m_pPlayerInfo; }
    // Name in lower case, as read at activation.
    const kest::string& GetLowerName() const { return m_sName; }
    const Vector& GetHead() const { return m_vHead; }

    int m_iCurrentWaypoint;
    // Only bots set it: the waypoint they move to next.
    int m_iNextWaypoint;
    // The current waypoint before its last change.
    int m_iPrevWaypoint;
    int m_iReservedWaypoint;
    edict_t* m_pEdict;
    int m_iIndex;
    IPlayerInfo* m_pPlayerInfo;
    kest::string m_sName;
    Vector m_vHead;
    Vector m_vPrevHead;
    bool m_bBot : 1;
    bool m_bAlive : 1;
    // A kick was issued for this bot; it stays in its slot until the engine reports it gone.
    bool m_bKicked : 1;

protected:
    // Eye position of the player as the engine reports it.
    Vector EnginePlayerEye() const;
};

typedef kest::shared_ptr<CPlayer> TPlayerPtr;

class CPlayers
{
public:
    // Empties the table (counts and listen-server client included) and sizes it to iMaxClients empty slots
    // (at map start).
    static void Init(int iMaxClients);
    // Empties every slot (size kept), forgets the listen-server client, zeroes the counts (at map end).
    static void Clear();

    // The player in slot iIndex; an empty pointer for an empty slot or an index outside the table.
    static const TPlayerPtr& Get(int iIndex);
    static int Size() { return m_aPlayers.size(); }
    static int GetPlayersCount() { return m_iClientsCount + m_iBotsCount; }
    static int GetClientsCount() { return m_iClientsCount; }
    static int GetBotsCount() { return m_iBotsCount; }
    // Slot of an edict: its entity index minus one (negative for null or the world).
    static int GetIndex(const edict_t* pEdict);

    // The engine reports a client active (ClientActive): a human gets a CClient in its slot.
    static void PlayerConnected(edict_t* pEdict);
    // Enters the players the engine has in game already, as a plugin loaded while a level runs finds them:
    // humans as at their activation (the first one hosts a listen server), fake clients as bots of the
    // intelligence their name ends in. Slots held already are left alone.
    static void FindPlayersInGame();
    // The engine reports a client gone (ClientDisconnect): its slot is emptied, bots are told.
    static void PlayerDisconnected(edict_t* pEdict);
    // Whether the player of that user id is one of the last iLeftKept to have left: events the engine
    // raised before it went may still name it.
    static bool HasLeft(int iUserId);
    static const int iLeftKept = 64;

    // Creates a bot of intelligence 0..4 through the engine and enters it. Null when the server is
    // full, no mod is selected, the mod has no bot class or the engine gives no edict.
    static CBot* AddBot(TBotIntelligence iIntelligence);
    // Issues "kickid <user id>" for a bot; its slot is emptied when the engine reports the disconnection.
    static void KickBot(CPlayer* pPlayer);
    // Kicks one random bot of team iTeam (any team for -1) that is not being kicked already; false when
    // there is none.
    static bool KickRandomBot(int iTeam);

    // Per-frame update of every occupied slot, in slot order, then the bot quota's.
    static void PreThink();

    // Whether some human client shows game events; recomputed here.
    static void CheckForDebugging();
    // Shows the formatted text on the console of every client that shows game events.
    static void DebugEvent(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

    static kest::vector<TPlayerPtr> m_aPlayers;
    static int m_iClientsCount;
    static int m_iBotsCount;
    // On a listen server the first human that became active; null on a dedicated server.
    static CPlayer* m_pListenServerClient;
    // Set only while AddBot is inside the engine's bot creation.
    static bool m_bAddingBot;
    static bool m_bClientDebuggingEvents;

private:
    // User ids of the players that left last, a ring written at m_iNextLeft; 0 names nobody.
    static int m_aLeftUserIds[iLeftKept];
    static int m_iNextLeft;

    // Kicks the player of an edict by the engine's user id (a bot the registry could not enter).
    static void KickEdict(edict_t* pEdict);
    // A bot of the mod for an edict in an empty slot, activated and entered; null without player info.
    static CBot* EnterBot(edict_t* pEdict, int iIdx, TBotIntelligence iIntelligence);
};
