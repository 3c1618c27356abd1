#include "clients.h"

#include <cstdio>
#include <cstring>

#include "config.h"
#include "item.h"
#include "logging.h"
#include "waypoint.h"
#include "waypoint_history.h"

const char* const CClient::szPendingNetworkId = "STEAM_ID_PENDING";

bool CClient::IsHosting() const { return CPlayers::m_pListenServerClient == this; }

const char* CClient::HostingNote() const
{
    return IsHosting() ? " (the host of this listen server keeps all flags while hosting)" : "";
}

CClient::CClient(edict_t* pEdict, int iIndex)
    : CPlayer(pEdict, iIndex, false), iAccessFlags(FCommandAccessNone), iDestinationWaypoint(-1),
      iWaypointDrawFlags(FWaypointDrawNone), iPathDrawFlags(FPathDrawNone), iItemTypeFlags(0),
      iItemDrawFlags(FItemDrawAll), bAutoCreateWaypoints(false), bAutoCreatePaths(false), bDebuggingEvents(false),
      sSteamId()
{
}

void CClient::Activated()
{
    CPlayer::Activated();
    if (m_pPlayerInfo == nullptr)
        return;

    sSteamId.assign(m_pPlayerInfo->GetNetworkIDString(), kest::string::npos, true);
    if (sSteamId.empty() || sSteamId == szPendingNetworkId)
        iAccessFlags = FCommandAccessNone;
    else
    {
        TCommandAccessFlags iFlags = CConfiguration::GetClientAccess(sSteamId);
        if (iFlags != FCommandAccessNone)
            iAccessFlags = iFlags;
    }
    const char* szName = GetName();
    TVX_LOG(ELogLevelInfo, nullptr, "User connected %s (steam id %s), access: %s%s.", szName ? szName : "",
            sSteamId.c_str(),
            kest::flags_text(iAccessFlags, aCommandAccessFlagNames, iCommandAccessFlagNamesCount).c_str(),
            HostingNote());

    iWaypointDrawFlags = FWaypointDrawNone;
    iPathDrawFlags = FPathDrawNone;
    bAutoCreatePaths = (iAccessFlags & FCommandAccessWaypoint) != 0;
    bAutoCreateWaypoints = false;
    iItemDrawFlags = FItemDrawAll;
    iItemTypeFlags = 0;
    iDestinationWaypoint = -1;
    bDebuggingEvents = (iAccessFlags & FCommandAccessConfig) != 0;

    // Activated again on the same map (player_activate): the host of a listen server keeps every flag.
    if (IsHosting())
        iAccessFlags = FCommandAccessAll;
    // The event display of this client may have changed.
    if (CPlayers::Get(m_iIndex).get() == this)
        CPlayers::CheckForDebugging();
}

void CClient::PreThink()
{
    int iPrevCurrentWaypoint = m_iCurrentWaypoint;
    CPlayer::PreThink();
    EditorFrame(iPrevCurrentWaypoint);
}

void CClient::EditorFrame(int iPrevCurrentWaypoint)
{
    // Every automatic waypoint is a step of its own for undo. The history compares the whole graph, so it
    // is asked only when a waypoint may be dropped: the client walked away from every waypoint.
    if (bAutoCreateWaypoints && IsAlive() && m_iCurrentWaypoint == -1)
    {
        CWaypointHistory::Begin();
        int id = CWaypoints::AutoCreateWaypoint(this, iPrevCurrentWaypoint);
        if (id == -1)
            CWaypointHistory::Cancel();
        else
        {
            char szDescription[48];
            std::snprintf(szDescription, sizeof(szDescription), "automatic waypoint %d", id);
            CWaypointHistory::End(szDescription);
        }
    }
    CWaypoints::Draw(this);
    CItems::Draw(this);
}

CClient* CClient::NetworkIDValidated(const char* szNetworkId, TCommandAccessFlags iAccess)
{
    if (szNetworkId == nullptr || szNetworkId[0] == 0 || std::strcmp(szNetworkId, szPendingNetworkId) == 0)
        return nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer == nullptr || pPlayer->IsBot())
            continue;
        CClient* pClient = static_cast<CClient*>(pPlayer);
        // A client that became active before Steam validated it has kept the engine's placeholder id
        // ("STEAM_ID_PENDING"); the engine reports the validated one by now.
        IPlayerInfo* pInfo = pClient->GetPlayerInfo();
        const char* szEngineId = pInfo ? pInfo->GetNetworkIDString() : nullptr;
        if (pClient->sSteamId != szNetworkId && (szEngineId == nullptr || std::strcmp(szEngineId, szNetworkId) != 0))
            continue;
        if (pClient->sSteamId != szNetworkId)
            pClient->sSteamId.assign(szNetworkId, kest::string::npos, true);
        if (iAccess != FCommandAccessNone && !pClient->IsHosting())
            pClient->iAccessFlags = iAccess;
        return pClient;
    }
    return nullptr;
}
