/*
 * Keeps a table of reference-counted players, one entry per slot, with the counts that go with it.
 * Humans enter through PlayerConnected, bots through AddBot or, when already in game, through
 * FindPlayersInGame; in both cases the object is activated first, then stored and counted only if
 * the engine had player info for it. A kick only issues a console command; the slot is emptied
 * later, when PlayerDisconnected undoes the entry and its count. Init has to size the table before
 * anyone can enter. Each frame PreThink updates the occupied slots, where the base class tracks
 * the waypoint a player is at, and then the bot quota.
 */
#include "players.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kest/text.h"

#include "bot.h"
#include "bot_quota.h"
#include "clients.h"
#include "logging.h"
#include "mod.h"
#include "mods/hl2dm/bot_hl2dm.h"
#include "source_engine.h"
#include "waypoint.h"

namespace
{
// Distance within which a player is at a waypoint, and its square.
const float fNearWaypointDistance = 256.0f;
// Compared with squared distances, which saves the square root: 256 * 256 = 65536.
const float fNearWaypointDistanceSqr = fNearWaypointDistance * fNearWaypointDistance;

// Get returns a reference, so its "nobody" answer needs an object that outlives the call.
const TPlayerPtr cNoPlayer;

int NearestVisibleWaypoint(const Vector& vHead)
{
    return CWaypoints::GetNearestWaypoint(vHead, nullptr, true, fNearWaypointDistance, FWaypointNone);
}

float DistanceSqr(const Vector& v1, const Vector& v2)
{
    float dx = v1.x - v2.x, dy = v1.y - v2.y, dz = v1.z - v2.z;
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

//------------------------------------------------------------------------------------------------------
CPlayer::CPlayer(edict_t* pEdict, int iIndex, bool bBot)
    : m_iCurrentWaypoint(-1), m_iNextWaypoint(-1), m_iPrevWaypoint(-1), m_iReservedWaypoint(-1), m_pEdict(pEdict),
      m_iIndex(iIndex), m_pPlayerInfo(nullptr), m_sName(), m_vHead(), m_vPrevHead(), m_bBot(bBot), m_bAlive(false),
      m_bKicked(false)
{
}

const char* CPlayer::GetName() const
{
    return m_pPlayerInfo ? m_pPlayerInfo->GetName() : nullptr;
}

int CPlayer::GetTeam() const
{
    return m_pPlayerInfo ? m_pPlayerInfo->GetTeamIndex() : -1;
}

// A player being entered is not in the table yet, so on failure PlayerDisconnected finds an empty
// slot and changes nothing; the caller recognises the failure by the null player info. For a
// player already in the table the same call empties its slot and corrects the count.
void CPlayer::Activated()
{
    m_pPlayerInfo = pPlayerInfoManager->GetPlayerInfo(m_pEdict);
    if (m_pPlayerInfo == nullptr)
    {
        TVX_ASSERT(m_pPlayerInfo);
        m_sName.clear();
        // Whoever called holds a reference, so this object outlives its slot.
        CPlayers::PlayerDisconnected(m_pEdict);
        return;
    }
    m_sName.assign(m_pPlayerInfo->GetName(), kest::string::npos, true);
    kest::lower_case(m_sName);
}

Vector CPlayer::EnginePlayerEye() const
{
    Vector vEye;
    CUtil::GetPlayerEye(m_pEdict, vEye);
    return vEye;
}

void CPlayer::Respawned()
{
    m_vHead = EnginePlayerEye();
    m_iCurrentWaypoint = NearestVisibleWaypoint(m_vHead);
    m_bAlive = true;
}

// Position and waypoints keep their last values; for a bot PreThink then leaves them alone until
// Respawned sets the flag again.
void CPlayer::Dead()
{
    m_bAlive = false;
}

void CPlayer::PreThink()
{
    if (m_bBot && !m_bAlive)
        return;

    // Saved before the new eye position is read, so the two always lie one update apart.
    m_vPrevHead = m_vHead;
    m_vHead = EnginePlayerEye();

    // A waypoint id that no longer exists (graph reloaded or shrunk) counts as none.
    if (!CWaypoints::IsValid(m_iCurrentWaypoint))
        m_iCurrentWaypoint = -1;
    // Without a waypoint, or too far from it (300 units away gives 90000 > 65536), following the
    // graph makes no sense and the nearest visible waypoint is searched afresh. The previous
    // waypoint is set to the same one, as no path was walked between the old and the new.
    if (m_iCurrentWaypoint == -1 ||
        DistanceSqr(m_vHead, CWaypoints::Get(m_iCurrentWaypoint).vOrigin) > fNearWaypointDistanceSqr)
    {
        m_iCurrentWaypoint = m_iPrevWaypoint = NearestVisibleWaypoint(m_vHead);
        return;
    }

    // The distance to beat: only a strictly nearer waypoint takes over, so a tie keeps the current
    // one. With the current one 100 units away (10000), a neighbour at 90 (8100) wins.
    float fBest = DistanceSqr(m_vHead, CWaypoints::Get(m_iCurrentWaypoint).vOrigin);
    int iCandidate = -1;
    // A player with a next waypoint can only advance to that one; other neighbours are not
    // considered even when they are nearer.
    if (m_iNextWaypoint != -1)
    {
        if (CWaypoints::IsValid(m_iNextWaypoint) &&
            DistanceSqr(m_vHead, CWaypoints::Get(m_iNextWaypoint).vOrigin) < fBest)
            iCandidate = m_iNextWaypoint;
    }
    else
    {
        // Without a known destination the nearest of the directly connected waypoints is taken, at
        // most one step along the graph per update.
        const TWaypointGraph::arcs_t& aPaths = CWaypoints::GetPaths(m_iCurrentWaypoint);
        for (int i = 0; i < aPaths.size(); ++i)
        {
            int iTarget = aPaths[i].target;
            if (!CWaypoints::IsValid(iTarget))
                continue;
            float fDist = DistanceSqr(m_vHead, CWaypoints::Get(iTarget).vOrigin);
            if (fDist < fBest)
            {
                fBest = fDist;
                iCandidate = iTarget;
            }
        }
    }
    if (iCandidate != -1)
    {
        m_iPrevWaypoint = m_iCurrentWaypoint;
        m_iCurrentWaypoint = iCandidate;
    }
}

//------------------------------------------------------------------------------------------------------
kest::vector<TPlayerPtr> CPlayers::m_aPlayers;
int CPlayers::m_iClientsCount = 0;
int CPlayers::m_iBotsCount = 0;
CPlayer* CPlayers::m_pListenServerClient = nullptr;
bool CPlayers::m_bAddingBot = false;
// Starting as true costs only some formatting: DebugEvent still checks each client's own setting
// before it shows anything.
bool CPlayers::m_bClientDebuggingEvents = true;
int CPlayers::m_aLeftUserIds[CPlayers::iLeftKept];
int CPlayers::m_iNextLeft = 0;

void CPlayers::Init(int iMaxClients)
{
    // Emptying the table empties the counts with it: nobody is left to be counted or to host.
    for (int i = 0; i < m_aPlayers.size(); ++i)
        m_aPlayers[i].reset();
    m_aPlayers.clear();
    m_pListenServerClient = nullptr;
    m_iClientsCount = 0;
    m_iBotsCount = 0;
    if (iMaxClients < 0)
        iMaxClients = 0;
    m_aPlayers.resize(iMaxClients);
}

// Unlike PlayerDisconnected, this tells no bot and records no user ids as left.
void CPlayers::Clear()
{
    // Entries are emptied one by one: a player's destructor may still look at the table.
    for (int i = 0; i < m_aPlayers.size(); ++i)
        m_aPlayers[i].reset();
    m_pListenServerClient = nullptr;
    m_iClientsCount = 0;
    m_iBotsCount = 0;
    m_bClientDebuggingEvents = false;
}

// The reference is to the slot itself and shows empty once the slot is reset. Copy the pointer to
// keep the player alive across calls that may drop it.
const TPlayerPtr& CPlayers::Get(int iIndex)
{
    if (iIndex < 0 || iIndex >= m_aPlayers.size())
        return cNoPlayer;
    return m_aPlayers[iIndex];
}

int CPlayers::GetIndex(const edict_t* pEdict)
{
    if (pEdict == nullptr)
        return -1;
    return pEngineServer->IndexOfEdict(pEdict) - 1;
}

void CPlayers::PlayerConnected(edict_t* pEdict)
{
    int iIdx = GetIndex(pEdict);
    TVX_ASSERT_EXIT(iIdx >= 0, return);
    // An activation reported from inside CreateBot belongs to the bot being made; without this
    // check it would be entered as a human, and AddBot would find its slot taken.
    if (m_bAddingBot)
        return;
    // A slot beyond the table: the table was not sized for this map yet.
    TVX_ASSERT_EXIT(iIdx < m_aPlayers.size(), return);
    // Found in game already when the plugin was loaded mid-level: the engine's report activates it again,
    // as player_activate does.
    if (CPlayer* pTracked = m_aPlayers[iIdx].get())
    {
        // The temporary pointer is the reference Activated relies on: it may empty this very slot,
        // which would otherwise destroy the object in the middle of its own method.
        if (!pTracked->IsBot())
            TPlayerPtr(m_aPlayers[iIdx])->Activated();
        return;
    }

    TPlayerPtr pPlayer(new CClient(pEdict, iIdx));
    CClient* pClient = static_cast<CClient*>(pPlayer.get());
    // The first human of a listen server hosts it; known before activation, so that the connect line can
    // say that the host keeps every flag.
    if (!pEngineServer->IsDedicatedServer() && m_pListenServerClient == nullptr)
        m_pListenServerClient = pClient;
    pPlayer->Activated();
    // Activation without player info has dropped the client already.
    if (pPlayer->GetPlayerInfo() == nullptr)
    {
        // The client is destroyed on return, so the host pointer must not keep its address.
        if (m_pListenServerClient == pClient)
            m_pListenServerClient = nullptr;
        return;
    }
    // Set after activation, so the host ends up with all flags whatever activation gave it.
    if (m_pListenServerClient == pClient)
        pClient->iAccessFlags = FCommandAccessAll;
    m_aPlayers[iIdx] = pPlayer;
    ++m_iClientsCount;
    CheckForDebugging();
}

void CPlayers::PlayerDisconnected(edict_t* pEdict)
{
    int iIdx = GetIndex(pEdict);
    TVX_ASSERT_EXIT(iIdx >= 0, return);
    // Kept alive until the end of this function, whoever else lets go of it.
    TPlayerPtr pPlayer = Get(iIdx);
    if (pPlayer.get() == nullptr)
        return;

    // Done before the slot is emptied, so bots hear of the departure while the player can still be
    // looked up.
    for (int i = 0; i < m_aPlayers.size(); ++i)
    {
        CPlayer* pOther = m_aPlayers[i].get();
        if (pOther && pOther->IsBot() && pOther->IsAlive())
            static_cast<CBot*>(pOther)->PlayerDisconnect(iIdx, pPlayer.get());
    }

    int iUserId = pPlayer->GetPlayerInfo() ? pPlayer->GetPlayerInfo()->GetUserID() : pEngineServer->GetPlayerUserId(pEdict);
    if (iUserId > 0)
    {
        m_aLeftUserIds[m_iNextLeft] = iUserId;
        // Wraps from entry 63 to 0, where the oldest id is overwritten.
        m_iNextLeft = (m_iNextLeft + 1) % iLeftKept;
    }

    m_aPlayers[iIdx].reset();
    if (pPlayer->IsBot())
        --m_iBotsCount;
    else
    {
        --m_iClientsCount;
        if (m_pListenServerClient == pPlayer.get())
            m_pListenServerClient = nullptr;
        // The slot is already empty here, so the leaver's own setting no longer counts.
        CheckForDebugging();
    }
    TVX_ASSERT((m_iBotsCount >= 0) && (m_iClientsCount >= 0));
}

bool CPlayers::HasLeft(int iUserId)
{
    // Unused ring entries hold 0; without this test id 0 would be reported as a player that left.
    if (iUserId <= 0)
        return false;
    for (int i = 0; i < iLeftKept; ++i)
        if (m_aLeftUserIds[i] == iUserId)
            return true;
    return false;
}

void CPlayers::KickEdict(edict_t* pEdict)
{
    int iUserId = pEngineServer->GetPlayerUserId(pEdict);
    if (iUserId < 0)
        return;
    char szCommand[32];
    // The longest text fits: 7 characters, up to 11 for the number, the newline and the terminator
    // make 20 of 32.
    std::snprintf(szCommand, sizeof(szCommand), "kickid %d\n", iUserId);
    pEngineServer->ServerCommand(szCommand);
}

CBot* CPlayers::AddBot(TBotIntelligence iIntelligence)
{
    if (GetPlayersCount() >= Size())
        return nullptr;
    if (CMod::m_iModId == EModId_Invalid)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error, can't create bot: unknown mod.");
        return nullptr;
    }
    TVX_ASSERT_EXIT((iIntelligence >= 0) && (iIntelligence < EBotIntelligenceTotal), return nullptr);

    kest::string_buffer sName;
    const kest::string& sChosen = CMod::GetRandomBotName(iIntelligence);
    if (sChosen.empty())
    {
        // No names configured: "bot" and the slot the engine is expected to give, the lowest free one.
        int iSlot = 0;
        // With slots 0 and 1 taken the name becomes "bot2".
        while (iSlot < m_aPlayers.size() && m_aPlayers[iSlot].get())
            ++iSlot;
        sName.appendf("bot%d", iSlot);
    }
    else
        sName.append(sChosen);
    // IntelligenceInName reads this ending back when a later load finds the bot in game, so the
    // two formats must stay in step.
    if (CMod::bIntelligenceInBotName)
        sName.appendf(" (%s)", aBotIntelligenceNames[iIntelligence].c_str());

    m_bAddingBot = true;
    edict_t* pEdict = pBotManager->CreateBot(sName.c_str());
    m_bAddingBot = false;
    if (pEdict == nullptr)
        return nullptr;

    int iIdx = GetIndex(pEdict);
    // The slot must be inside the table and empty; overwriting an occupied one would lose its
    // player and upset the counts.
    if (iIdx < 0 || iIdx >= m_aPlayers.size() || m_aPlayers[iIdx].get())
    {
        TVX_ASSERT(iIdx >= 0);
        TVX_ASSERT(iIdx < m_aPlayers.size());
        // An engine bot the table can't hold would play unmanaged.
        KickEdict(pEdict);
        return nullptr;
    }

    // The engine has already made the bot by now, so refusing it also means kicking it.
    if (CMod::m_iModId != EModId_HL2DM)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error, can't create bot: mod %s has no bots.", CMod::sModName.c_str());
        KickEdict(pEdict);
        return nullptr;
    }

    CBot* pBot = EnterBot(pEdict, iIdx, iIntelligence);
    if (pBot == nullptr)
        KickEdict(pEdict);
    return pBot;
}

CBot* CPlayers::EnterBot(edict_t* pEdict, int iIdx, TBotIntelligence iIntelligence)
{
    CBot* pBot = new CBot_HL2DM(pEdict, iIdx, iIntelligence);
    // Owns the bot before activation, so the early return below deletes it; once stored, the
    // table's reference keeps the returned raw pointer valid.
    TPlayerPtr pPlayer(pBot);
    pBot->Activated();
    if (pBot->GetPlayerInfo() == nullptr)
        return nullptr;
    m_aPlayers[iIdx] = pPlayer;
    ++m_iBotsCount;
    return pBot;
}

namespace
{
// The intelligence a bot's name ends in (" (pro)" as AddBot writes it), normal when it names none.
TBotIntelligence IntelligenceInName(const char* szName)
{
    size_t iLength = szName ? std::strlen(szName) : 0;
    for (int i = 0; i < EBotIntelligenceTotal; ++i)
    {
        const kest::string& sWord = aBotIntelligenceNames[i];
        size_t iWord = (size_t)sWord.size();
        // For "bot1 (pro)" the length is 10 and the word's 3: ')' is at 9, '(' at 5, the space at
        // 4 and the word starts at 6. The length test comes first because the indexes are unsigned
        // and would wrap on a shorter name; a null name has length 0 and fails it too.
        if (iLength >= iWord + 3 && szName[iLength - 1] == ')' && szName[iLength - iWord - 2] == '(' &&
            szName[iLength - iWord - 3] == ' ' && std::memcmp(szName + iLength - iWord - 1, sWord.c_str(), iWord) == 0)
            return (TBotIntelligence)i;
    }
    return EBotIntelligenceNormal;
}
} // namespace

void CPlayers::FindPlayersInGame()
{
    for (int iIdx = 0; iIdx < m_aPlayers.size(); ++iIdx)
    {
        if (m_aPlayers[iIdx].get())
            continue;
        // Entity 0 is the world, so slot 0 belongs to entity 1.
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(iIdx + 1);
        if (pEdict == nullptr || pEdict->IsFree())
            continue;
        IPlayerInfo* pInfo = pPlayerInfoManager->GetPlayerInfo(pEdict);
        if (pInfo == nullptr || !pInfo->IsConnected())
            continue;
        // The bots of an earlier load play on under this one; other fake clients count as humans, as when
        // the engine reports them.
        if (pInfo->IsFakeClient() && !pInfo->IsHLTV() && CMod::m_iModId == EModId_HL2DM)
        {
            CBot* pBot = EnterBot(pEdict, iIdx, IntelligenceInName(pInfo->GetName()));
            if (pBot)
                TVX_LOG(ELogLevelInfo, nullptr, "Bot found in game: %s.", pBot->GetName());
        }
        else
            PlayerConnected(pEdict);
    }
}

void CPlayers::KickBot(CPlayer* pPlayer)
{
    TVX_ASSERT_EXIT(pPlayer && pPlayer->IsBot(), return);
    int iUserId = pPlayer->GetPlayerInfo() ? pPlayer->GetPlayerInfo()->GetUserID()
                                           : pEngineServer->GetPlayerUserId(pPlayer->GetEdict());
    char szCommand[32];
    std::snprintf(szCommand, sizeof(szCommand), "kickid %d\n", iUserId);
    pEngineServer->ServerCommand(szCommand);
    // The bot stays in the table and in the count until the engine reports it gone; the mark keeps
    // KickRandomBot from choosing it again meanwhile.
    pPlayer->m_bKicked = true;
}

bool CPlayers::KickRandomBot(int iTeam)
{
    if (m_iBotsCount <= 0 || m_aPlayers.size() == 0)
        return false;

    // The search goes down from a random slot to 0, then up from the slot after it, so each slot
    // is seen at most once: with 8 slots and start 5 the order is 5 4 3 2 1 0 6 7. The size test
    // above also keeps the modulo from dividing by zero.
    int iStart = std::rand() % m_aPlayers.size();
    CPlayer* pFound = nullptr;
    for (int i = iStart; i >= 0 && !pFound; --i)
    {
        CPlayer* pPlayer = m_aPlayers[i].get();
        if (pPlayer && pPlayer->IsBot() && !pPlayer->m_bKicked && (iTeam == -1 || pPlayer->GetTeam() == iTeam))
            pFound = pPlayer;
    }
    for (int i = iStart + 1; i < m_aPlayers.size() && !pFound; ++i)
    {
        CPlayer* pPlayer = m_aPlayers[i].get();
        if (pPlayer && pPlayer->IsBot() && !pPlayer->m_bKicked && (iTeam == -1 || pPlayer->GetTeam() == iTeam))
            pFound = pPlayer;
    }
    if (pFound == nullptr)
        return false;
    KickBot(pFound);
    return true;
}

void CPlayers::PreThink()
{
    for (int i = 0; i < m_aPlayers.size(); ++i)
    {
        // A copy, so that a player whose slot is emptied during its own update lives until the
        // update returns.
        TPlayerPtr pPlayer = m_aPlayers[i];
        if (pPlayer.get())
            pPlayer->PreThink();
    }
    // Runs after the loop, so the quota acts once all players are up to date for this frame.
    CBotQuota::Update();
}

void CPlayers::CheckForDebugging()
{
    m_bClientDebuggingEvents = false;
    for (int i = 0; i < m_aPlayers.size(); ++i)
    {
        CPlayer* pPlayer = m_aPlayers[i].get();
        // The cast holds because every entry that is not a bot was created as a CClient in
        // PlayerConnected.
        if (pPlayer && !pPlayer->IsBot() && static_cast<CClient*>(pPlayer)->bDebuggingEvents)
        {
            m_bClientDebuggingEvents = true;
            return;
        }
    }
}

void CPlayers::DebugEvent(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    // Formatted once into the shared buffer, cut to its size, and then passed on through "%s", so
    // a percent sign in the text is not taken for a format.
    std::vsnprintf(szMainBuffer, iBufferSize, szFormat, args);
    va_end(args);
    for (int i = 0; i < m_aPlayers.size(); ++i)
    {
        CPlayer* pPlayer = m_aPlayers[i].get();
        if (pPlayer && !pPlayer->IsBot() && static_cast<CClient*>(pPlayer)->bDebuggingEvents)
            TVX_LOG(ELogLevelInfo, static_cast<CClient*>(pPlayer), "%s", szMainBuffer);
    }
}
