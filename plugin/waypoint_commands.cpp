#include "waypoint_commands.h"

#include "clients.h"
#include "logging.h"
#include "types.h"

CWaypointCommand::CWaypointCommand() : CConsoleCommandContainer("waypoint")
{
    Add(new CWaypointAddTypeCommand());
    Add(new CWaypointAreaCommand());
    Add(new CWaypointArgumentCommand());
    Add(new CWaypointAutoCreateCommand());
    Add(new CWaypointClearCommand());
    Add(new CWaypointCreateCommand());
    Add(new CWaypointDestinationCommand());
    Add(new CWaypointDrawFlagCommand());
    Add(new CWaypointInfoCommand());
    Add(new CWaypointLoadCommand());
    Add(new CWaypointMoveCommand());
    Add(new CWaypointRemoveCommand());
    Add(new CWaypointRemoveTypeCommand());
    Add(new CWaypointResetCommand());
    Add(new CWaypointSaveCommand());
}

CWaypointAreaCommand::CWaypointAreaCommand() : CConsoleCommandContainer("area")
{
    Add(new CWaypointAreaRemoveCommand());
    Add(new CWaypointAreaRenameCommand());
    Add(new CWaypointAreaSetCommand());
    Add(new CWaypointAreaShowCommand());
}

CPathCommand::CPathCommand() : CConsoleCommandContainer("path")
{
    Add(new CPathAutoCreateCommand());
    Add(new CPathAddTypeCommand());
    Add(new CPathArgumentCommand());
    Add(new CPathCreateCommand());
    Add(new CPathDrawCommand());
    Add(new CPathInfoCommand());
    Add(new CPathRemoveCommand());
    Add(new CPathRemoveTypeCommand());
}

namespace
{
// TODO(waypoint editor): the bodies of the waypoint, path and area commands replace every call of this.
TCommandResult NotAvailable(CClient* pClient)
{
    TVX_LOG(ELogLevelWarning, pClient, "Error, this command is not available yet.");
    return ECommandFailed;
}
} // namespace


//------------------------------------------------------------------------------------------------------
CWaypointAddTypeCommand::CWaypointAddTypeCommand()
    : CConsoleCommand("addtype", FCommandAccessWaypoint,
                      "add type to waypoint",
                      ListHelp("Can be mix of: ", aWaypointFlagNames, iWaypointFlagNamesCount).c_str())
{
}

TCommandResult CWaypointAddTypeCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaRemoveCommand::CWaypointAreaRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "delete waypoint area")
{
}

TCommandResult CWaypointAreaRemoveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaRenameCommand::CWaypointAreaRenameCommand()
    : CConsoleCommand("rename", FCommandAccessWaypoint,
                      "rename waypoint area")
{
}

TCommandResult CWaypointAreaRenameCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaSetCommand::CWaypointAreaSetCommand()
    : CConsoleCommand("set", FCommandAccessWaypoint,
                      "set waypoint area")
{
}

TCommandResult CWaypointAreaSetCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaShowCommand::CWaypointAreaShowCommand()
    : CConsoleCommand("show", FCommandAccessWaypoint,
                      "print all waypoint areas")
{
}

TCommandResult CWaypointAreaShowCommand::Execute(CClient* pClient, int, const char**)
{
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointArgumentCommand::CWaypointArgumentCommand()
    : CConsoleCommand("argument", FCommandAccessWaypoint,
                      "set waypoint arguments (angles, ammo count, weapon index/subindex, armor count, health count)")
{
}

TCommandResult CWaypointArgumentCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointAutoCreateCommand::CWaypointAutoCreateCommand()
    : CConsoleCommand("autocreate", FCommandAccessWaypoint,
                      "automatically create new waypoints ('off' - disable, 'on' - enable)",
                      "Waypoint will be added when player goes too far from current one.")
{
}

TCommandResult CWaypointAutoCreateCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointClearCommand::CWaypointClearCommand()
    : CConsoleCommand("clear", FCommandAccessWaypoint,
                      "delete all waypoints")
{
}

TCommandResult CWaypointClearCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointCreateCommand::CWaypointCreateCommand()
    : CConsoleCommand("create", FCommandAccessWaypoint,
                      "create new waypoint at current player's position")
{
}

TCommandResult CWaypointCreateCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointDestinationCommand::CWaypointDestinationCommand()
    : CConsoleCommand("destination", FCommandAccessNone,
                      "set given or current waypoint as path 'destination'")
{
}

TCommandResult CWaypointDestinationCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointDrawFlagCommand::CWaypointDrawFlagCommand()
    : CConsoleCommand("drawtype", FCommandAccessWaypoint,
                      "defines how to draw waypoint",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aDrawTypeNames, iWaypointDrawTypeNamesCount).c_str())
{
    static const char* const aWords[] = {"none", "line", "beam", "box", "text", "all"};
    for (const char* szWord : aWords)
        m_aCompletions.push_back(kest::string(szWord));
}

TCommandResult CWaypointDrawFlagCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointInfoCommand::CWaypointInfoCommand()
    : CConsoleCommand("info", FCommandAccessNone,
                      "display info of current waypoint at console")
{
}

TCommandResult CWaypointInfoCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointLoadCommand::CWaypointLoadCommand()
    : CConsoleCommand("load", FCommandAccessWaypoint,
                      "load waypoints")
{
}

TCommandResult CWaypointLoadCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointMoveCommand::CWaypointMoveCommand()
    : CConsoleCommand("move", FCommandAccessWaypoint,
                      "moves destination or given waypoint to current player's position")
{
}

TCommandResult CWaypointMoveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointRemoveCommand::CWaypointRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "delete given or current waypoint")
{
}

TCommandResult CWaypointRemoveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointRemoveTypeCommand::CWaypointRemoveTypeCommand()
    : CConsoleCommand("removetype", FCommandAccessWaypoint,
                      "remove all waypoint types")
{
}

TCommandResult CWaypointRemoveTypeCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointResetCommand::CWaypointResetCommand()
    : CConsoleCommand("reset", FCommandAccessNone,
                      "reset current waypoint to nearest")
{
}

TCommandResult CWaypointResetCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CWaypointSaveCommand::CWaypointSaveCommand()
    : CConsoleCommand("save", FCommandAccessWaypoint,
                      "save waypoints")
{
}

TCommandResult CWaypointSaveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathAutoCreateCommand::CPathAutoCreateCommand()
    : CConsoleCommand("autocreate", FCommandAccessWaypoint,
                      "enable auto path creation for new waypoints ('off' - disable, 'on' - enable)",
                      "If disabled, only path from 'destination' to new waypoint will be added")
{
}

TCommandResult CPathAutoCreateCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathAddTypeCommand::CPathAddTypeCommand()
    : CConsoleCommand("addtype", FCommandAccessWaypoint,
                      "add path type (from current waypoint to 'destination').",
                      ListHelp("Can be mix of: ", aPathFlagNames, iPathFlagNamesCount).c_str())
{
}

TCommandResult CPathAddTypeCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathArgumentCommand::CPathArgumentCommand()
    : CConsoleCommand("argument", FCommandAccessWaypoint,
                      "set path arguments.",
                      "First parameter is time to wait before action, and second is action duration.")
{
}

TCommandResult CPathArgumentCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathCreateCommand::CPathCreateCommand()
    : CConsoleCommand("create", FCommandAccessWaypoint,
                      "create path (from current waypoint to 'destination')")
{
}

TCommandResult CPathCreateCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathDrawCommand::CPathDrawCommand()
    : CConsoleCommand("drawtype", FCommandAccessWaypoint,
                      "defines how to draw path",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aDrawTypeNames, iPathDrawTypeNamesCount).c_str())
{
}

TCommandResult CPathDrawCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathInfoCommand::CPathInfoCommand()
    : CConsoleCommand("info", FCommandAccessWaypoint,
                      "display path info on console (from current waypoint to 'destination')")
{
}

TCommandResult CPathInfoCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathRemoveCommand::CPathRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "remove path (from current waypoint to 'destination')")
{
}

TCommandResult CPathRemoveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}

//------------------------------------------------------------------------------------------------------
CPathRemoveTypeCommand::CPathRemoveTypeCommand()
    : CConsoleCommand("removetype", FCommandAccessWaypoint,
                      "remove path type (from current waypoint to 'destination')")
{
}

TCommandResult CPathRemoveTypeCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    return NotAvailable(pClient);
}
