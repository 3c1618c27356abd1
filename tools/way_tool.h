#pragma once
// tarvex-way: looks at, checks, draws, converts and compares waypoint files without a server.
//   info FILE | check FILE [--map MAP] [--strict] | render FILE OUT.svg [--map MAP] | dump FILE |
//   load JSON OUT | diff A B
#include <ostream>
#include <string>
#include <vector>

namespace waytool
{

// Exit status of the tool.
enum
{
    EExitOk = 0,
    EExitProblem = 1, // a file can't be read or written, check found an error, diff found a difference
    EExitUsage = 2,
};

// Runs one command (aArgs without the program name); results go to out, messages to err.
int RunWayTool(const std::vector<std::string>& aArgs, std::ostream& out, std::ostream& err);

} // namespace waytool
