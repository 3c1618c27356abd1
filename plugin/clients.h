#pragma once
// A human player: its access flags (which console commands it may run), its network id and its editor and
// drawing settings.
#include "kest/string.h"

#include "players.h"
#include "types.h"

class CClient : public CPlayer
{
public:
    CClient(edict_t* pEdict, int iIndex);

    // Player info, name, network id, access from the table (kept when the table gives none) and the editor
    // defaults. Logs "User connected ...".
    void Activated() override;
    // Current waypoint tracking, then the editor's work of this frame.
    void PreThink() override;

    bool HasAccess(TCommandAccessFlags iFlags) const { return (iAccessFlags & iFlags) == iFlags; }
    // This client hosts a listen server: it has every access flag, whatever the table gives its id.
    bool IsHosting() const;
    // Added to a message that reports this client's access from the table: says that the host keeps every
    // flag while hosting; empty for everyone else.
    const char* HostingNote() const;

    // The engine validated a network id whose access in the table is iAccess: the first connected human
    // with that id (kept since activation, or reported by the engine now) takes it as its id and gets the
    // access, unless it is empty (or the human hosts a listen server, which keeps every flag). Returns that
    // client, null when none was found.
    static CClient* NetworkIDValidated(const char* szNetworkId, TCommandAccessFlags iAccess);

    // What the engine reports for a client whose id Steam has not validated yet: no one's own id, so it
    // gets no access from the table.
    static const char* const szPendingNetworkId;

    TCommandAccessFlags iAccessFlags;
    // Editor's destination waypoint, -1 for none.
    int iDestinationWaypoint;
    // How waypoints and paths are drawn; 0 draws nothing.
    TWaypointDrawFlags iWaypointDrawFlags;
    TPathDrawFlags iPathDrawFlags;
    // Entity types to draw, bit n for type n; 0 draws no item.
    int iItemTypeFlags;
    TItemDrawFlags iItemDrawFlags;
    bool bAutoCreateWaypoints;
    bool bAutoCreatePaths;
    // Every game event is shown on this client's console.
    bool bDebuggingEvents;
    kest::string sSteamId;

protected:
    // Automatic waypoint creation (from the current waypoint before this frame) and the drawing of the
    // waypoints, paths and items this client asked for.
    void EditorFrame(int iPrevCurrentWaypoint);
};
