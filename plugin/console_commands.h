#pragma once
// Console commands of the plugin: results of running a command.
// TODO(commands): the command objects, the tree under the root "tarvex" and CMainCommand live here.

// Result of running a command.
typedef int TCommandResult;
enum
{
    ECommandOk = 0,   // done (a command may have reported a usage problem itself)
    ECommandUnknown,  // no such command
    ECommandNoAccess, // the player lacks the access flags
    ECommandFailed,   // the command failed
};
