#pragma once
// The waypoint editor's commands under "tarvex": the containers "waypoint" (with "area") and "path" and
// their leaves. They act on the issuing client's current and destination waypoints and on the graph of
// the current map; every one except "waypoint area show" needs a player in the game.
#include "console_commands.h"

// Every player forgets the waypoints it holds: the graph was emptied or replaced.
void ForgetWaypoints();

// Declares a leaf command class: constructor (word, access, help texts) and Execute.
#define TVX_WAYPOINT_LEAF(ClassName)                                                                           \
    class ClassName : public CConsoleCommand                                                                   \
    {                                                                                                          \
    public:                                                                                                    \
        ClassName();                                                                                           \
        TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;                        \
    }

// A container whose every subcommand (sub-containers included) runs as one step of the editor's undo
// history, described by the container's word and the words typed after it. The undo and redo commands
// themselves run outside it.
class CWaypointEditingContainer : public CConsoleCommandContainer
{
public:
    explicit CWaypointEditingContainer(const char* szName) : CConsoleCommandContainer(szName) {}
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;

protected:
    // Adds a subcommand that runs outside the history (it works on the history itself).
    void AddUnrecorded(CConsoleCommand* pCommand);

    kest::vector<const CConsoleCommand*> m_aUnrecorded;
};

class CWaypointCommand : public CWaypointEditingContainer
{
public:
    CWaypointCommand();
};

class CWaypointAreaCommand : public CConsoleCommandContainer
{
public:
    CWaypointAreaCommand();
};

class CPathCommand : public CWaypointEditingContainer
{
public:
    CPathCommand();
};

TVX_WAYPOINT_LEAF(CWaypointAddTypeCommand);
TVX_WAYPOINT_LEAF(CWaypointAreaRemoveCommand);
TVX_WAYPOINT_LEAF(CWaypointAreaRenameCommand);
TVX_WAYPOINT_LEAF(CWaypointAreaSetCommand);
TVX_WAYPOINT_LEAF(CWaypointAreaShowCommand);
TVX_WAYPOINT_LEAF(CWaypointArgumentCommand);
TVX_WAYPOINT_LEAF(CWaypointAutoCreateCommand);
TVX_WAYPOINT_LEAF(CWaypointClearCommand);
TVX_WAYPOINT_LEAF(CWaypointCreateCommand);
TVX_WAYPOINT_LEAF(CWaypointDestinationCommand);
TVX_WAYPOINT_LEAF(CWaypointDrawFlagCommand);
TVX_WAYPOINT_LEAF(CWaypointInfoCommand);
TVX_WAYPOINT_LEAF(CWaypointLoadCommand);
TVX_WAYPOINT_LEAF(CWaypointMoveCommand);
TVX_WAYPOINT_LEAF(CWaypointRemoveCommand);
TVX_WAYPOINT_LEAF(CWaypointRemoveTypeCommand);
TVX_WAYPOINT_LEAF(CWaypointResetCommand);
TVX_WAYPOINT_LEAF(CWaypointSaveCommand);

// Undo and redo of the last editing step: "waypoint undo", "waypoint redo".
class CWaypointHistoryCommand : public CConsoleCommand
{
public:
    CWaypointHistoryCommand(const char* szName, const char* szShortHelp, bool bRedo);
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;

protected:
    bool m_bRedo;
};

class CWaypointUndoCommand : public CWaypointHistoryCommand
{
public:
    CWaypointUndoCommand();
};

class CWaypointRedoCommand : public CWaypointHistoryCommand
{
public:
    CWaypointRedoCommand();
};

TVX_WAYPOINT_LEAF(CPathAutoCreateCommand);
TVX_WAYPOINT_LEAF(CPathAddTypeCommand);
TVX_WAYPOINT_LEAF(CPathArgumentCommand);
TVX_WAYPOINT_LEAF(CPathCreateCommand);
TVX_WAYPOINT_LEAF(CPathDrawCommand);
TVX_WAYPOINT_LEAF(CPathInfoCommand);
TVX_WAYPOINT_LEAF(CPathRemoveCommand);
TVX_WAYPOINT_LEAF(CPathRemoveTypeCommand);

#undef TVX_WAYPOINT_LEAF
