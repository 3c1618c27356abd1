// tarvex-way: the offline waypoint tool.
#include <iostream>
#include <string>
#include <vector>

#include "way_tool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> aArgs(argv + 1, argv + argc);
    return waytool::RunWayTool(aArgs, std::cout, std::cerr);
}
