/*
 * Runs one waypoint-tool command from its argument words. RunWayTool sorts the words into options
 * and file names, checks them against the command, then calls one handler such as Info, Check or
 * Diff. Each handler loads its input into its own local CWayGraph (Diff loads two), does its work
 * and returns the exit status, so nothing is shared between commands. Results go to out; usage
 * errors and unreadable files go to err, except that Check prints a refused waypoint file to out
 * as its finding.
 */
#include "way_tool.h"

#include <fstream>
#include <map>
#include <sstream>

#include "world/map.h"

#include "way_check.h"
#include "way_graph.h"
#include "way_json.h"
#include "way_render.h"
#include "way_sample.h"

namespace waytool
{

namespace
{
const char* const szUsage =
    "usage: tarvex-way info FILE                       map, counts, areas, waypoint and path types\n"
    "       tarvex-way check FILE [--map MAP] [--strict] what the loader refuses, and the graph's health\n"
    "       tarvex-way render FILE OUT.svg [--map MAP]  top-down picture, the map's boxes under it\n"
    "       tarvex-way dump FILE                       the file as JSON on standard output\n"
    "       tarvex-way load JSON OUT                   a waypoint file from that JSON\n"
    "       tarvex-way diff A B                        what differs between two waypoint files\n"
    "       tarvex-way sample FILE [--count N] [--seed S] paths for path-test bots to walk (default 100, seed 1):\n"
    "                                                  one line each, FROM TO FLAGS and the two positions\n"
    "MAP is a map JSON of the simulated server. Exit status: 0 fine, 1 a problem (an unreadable file,\n"
    "an error found, a difference), 2 a bad command line.\n";

// Returns the exit status as well as printing, so a caller can leave with "return Usage(...)". An
// empty sWhy prints the usage text alone, as for a call without arguments.
int Usage(std::ostream& err, const std::string& sWhy)
{
    if (!sWhy.empty())
        err << "tarvex-way: " << sWhy << "\n";
    err << szUsage;
    return EExitUsage;
}

// Each line of sText after sPrefix.
void PrintLines(std::ostream& out, const std::string& sPrefix, const std::string& sText)
{
    // Splitting first puts the prefix on every line of a message that has several. An empty text
    // prints nothing, and a last line without a newline is still printed.
    std::istringstream lines(sText);
    for (std::string sLine; std::getline(lines, sLine);)
        out << sPrefix << sLine << "\n";
}

// Loads a waypoint file for a handler and reports a failure on err itself, so the caller only has
// to return EExitProblem. The reader's message may span lines, hence PrintLines.
bool Read(const std::string& sFile, CWayGraph& g, std::ostream& err)
{
    std::string sError;
    if (ReadWaypoints(sFile, g, sError))
        return true;
    PrintLines(err, "tarvex-way: " + sFile + ": ", sError);
    return false;
}

bool ReadMap(const std::string& sFile, sim::CMap& cMap, std::ostream& err)
{
    std::string sError;
    if (cMap.LoadFile(sFile, sError))
        return true;
    err << "tarvex-way: map " << sFile << ": " << sError << "\n";
    return false;
}

// Gives a type bit its name, or its numeric value when the table has none: with 10 names, bit 9
// gives the last name and bit 10 gives "bit 1024". The table must be ordered by bit number.
std::string FlagName(int iBit, const kest::string* aNames, int iCount)
{
    if (iBit < iCount)
        return aNames[iBit].c_str();
    return "bit " + std::to_string(1 << iBit);
}

int Info(const std::string& sFile, std::ostream& out, std::ostream& err)
{
    CWayGraph g;
    if (!Read(sFile, g, err))
        return EExitProblem;
    out << "file: " << sFile << "\n";
    out << "map: " << g.sMapName << "\n";
    out << "waypoints: " << g.aNodes.size() << "\n";
    out << "paths: " << g.PathCount() << "\n";
    // The 256 spare slots take waypoints whose area id lies past the end of aAreas. The loop below
    // prints the listed areas only, so those waypoints count in the total but appear in no area
    // row.
    std::vector<int> aInArea(g.aAreas.size() + 256, 0);
    for (const CWayNode& w : g.aNodes)
        aInArea[w.iAreaId]++;
    out << "areas: " << g.aAreas.size() << "\n";
    for (size_t i = 0; i < g.aAreas.size(); ++i)
        out << "  " << i << " " << g.aAreas[i] << ": " << aInArea[i] << " waypoints\n";

    // Histograms: how many waypoints (paths) carry each type, and how many carry none.
    std::map<int, int> aWaypointBits, aPathBits;
    int iWaypointsNone = 0, iPathsNone = 0, iDemoPaths = 0;
    for (const CWayNode& w : g.aNodes)
    {
        iWaypointsNone += w.iFlags == FWaypointNone;
        // A waypoint is counted once for each bit it carries: flags 5 add to bits 0 and 2. The
        // rows can therefore add up to more than the number of waypoints.
        for (int b = 0; b < 16; ++b)
            if (w.iFlags & (1 << b))
                aWaypointBits[b]++;
        for (const CWayPath& p : w.aPaths)
        {
            if (p.iFlags & FPathDemo)
            {
                ++iDemoPaths; // the low bits are a demo number, not types
                continue;
            }
            iPathsNone += p.iFlags == FPathNone;
            for (int b = 0; b < 16; ++b)
                if (p.iFlags & (1 << b))
                    aPathBits[b]++;
        }
    }
    out << "waypoint types:\n";
    out << "  none: " << iWaypointsNone << "\n";
    // The map holds only bits that occurred, in rising order, so types nobody uses get no row.
    for (const auto& b : aWaypointBits)
        out << "  " << FlagName(b.first, aWaypointFlagNames, iWaypointFlagNamesCount) << ": " << b.second << "\n";
    out << "path types:\n";
    out << "  none: " << iPathsNone << "\n";
    for (const auto& b : aPathBits)
        out << "  " << FlagName(b.first, aPathFlagNames, iPathFlagNamesCount) << ": " << b.second << "\n";
    if (iDemoPaths)
        out << "  demo: " << iDemoPaths << "\n";
    return EExitOk;
}

int Check(const std::string& sFile, const std::string& sMap, bool bStrict, std::ostream& out, std::ostream& err)
{
    // Stays empty when no map was named; CheckGraph then gets a null pointer instead of this
    // object.
    sim::CMap cMap;
    if (!sMap.empty() && !ReadMap(sMap, cMap, err))
        return EExitProblem;
    CWayGraph g;
    std::string sError;
    // Calls ReadWaypoints directly rather than Read because a refusal is a result of this command:
    // it belongs on out with the "error: " prefix, not on err.
    if (!ReadWaypoints(sFile, g, sError))
    {
        PrintLines(out, "error: ", sError);
        out << sFile << ": the plugin's loader refuses the file\n";
        return EExitProblem;
    }
    int iErrors = 0, iWarnings = 0;
    for (const CFinding& c : CheckGraph(g, sFile, sMap.empty() ? nullptr : &cMap))
    {
        out << (c.bError ? "error: " : "warning: ") << c.sText << "\n";
        (c.bError ? iErrors : iWarnings)++;
    }
    out << sFile << ": " << g.aNodes.size() << " waypoints, " << iErrors << " error" << (iErrors == 1 ? "" : "s") << ", "
        << iWarnings << " warning" << (iWarnings == 1 ? "" : "s") << "\n";
    // Warnings alone fail the check only under --strict. With 0 errors and 2 warnings the status
    // is EExitOk without it and EExitProblem with it.
    return iErrors > 0 || (bStrict && iWarnings > 0) ? EExitProblem : EExitOk;
}

int Render(const std::string& sFile, const std::string& sOut, const std::string& sMap, std::ostream& err)
{
    sim::CMap cMap;
    if (!sMap.empty() && !ReadMap(sMap, cMap, err))
        return EExitProblem;
    CWayGraph g;
    if (!Read(sFile, g, err))
        return EExitProblem;
    // Opened only after both inputs have loaded, since opening truncates the file: a bad input
    // leaves an existing picture as it was.
    std::ofstream out(sOut);
    if (out)
        RenderGraph(g, sMap.empty() ? nullptr : &cMap, out);
    // Closing flushes the buffered text, so the test after it catches a failed open, a failed
    // write and a failed flush alike. Testing before the close would miss the last.
    out.close();
    if (!out)
    {
        err << "tarvex-way: can't write " << sOut << "\n";
        return EExitProblem;
    }
    return EExitOk;
}

int Dump(const std::string& sFile, std::ostream& out, std::ostream& err)
{
    CWayGraph g;
    if (!Read(sFile, g, err))
        return EExitProblem;
    out << GraphToJson(g);
    return EExitOk;
}

int Load(const std::string& sJson, const std::string& sOut, std::ostream& err)
{
    // Binary mode hands the parser the bytes as they are, with no line-end translation.
    std::ifstream in(sJson, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the input stream, not text: copying an empty file sets the fail state on text only, so
    // an empty file goes on to GraphFromJson while one that can't be opened stops here.
    if (!in)
    {
        err << "tarvex-way: can't read " << sJson << "\n";
        return EExitProblem;
    }
    CWayGraph g;
    std::string sError;
    if (!GraphFromJson(text.str(), g, sError))
    {
        err << "tarvex-way: " << sJson << ": " << sError << "\n";
        return EExitProblem;
    }
    // Reached only once the whole JSON has been turned into a graph, so a JSON error never touches
    // the output file.
    if (!WriteWaypoints(sOut, g, sError))
    {
        err << "tarvex-way: " << sOut << ": " << sError << "\n";
        return EExitProblem;
    }
    return EExitOk;
}

// Diff uses this text both to compare two waypoints and to print them, so a field left out here is
// a field whose changes go unreported. The id i must be valid in g.
std::string WaypointText(const CWayGraph& g, int i)
{
    const CWayNode& w = g.aNodes[i];
    return "(" + FloatText(w.vOrigin.x) + " " + FloatText(w.vOrigin.y) + " " + FloatText(w.vOrigin.z) + ") " +
           kest::flags_text(w.iFlags, aWaypointFlagNames, iWaypointFlagNamesCount).c_str() + ", argument " +
           std::to_string(w.iArgument) + ", area " + g.AreaName(w.iAreaId);
}

// Also both the comparison and the printed form for Diff. For a demo path the bits other than
// FPathDemo are a number, so they are printed as one and not looked up as type names.
std::string PathText(const CWayPath& p)
{
    std::string s = (p.iFlags & FPathDemo) ? "demo " + std::to_string(p.iFlags & ~FPathDemo)
                                            : kest::flags_text(p.iFlags, aPathFlagNames, iPathFlagNamesCount).c_str();
    return s + ", argument " + std::to_string(p.iArgument);
}

// Lines of what differs, waypoints compared by id, paths by their ends.
int Diff(const std::string& sA, const std::string& sB, std::ostream& out, std::ostream& err)
{
    CWayGraph a, b;
    if (!Read(sA, a, err) || !Read(sB, b, err))
        return EExitProblem;
    // Differences are collected rather than printed at once, because their number decides the exit
    // status and, per waypoint, whether path order is looked at.
    std::vector<std::string> aLines;
    if (a.sMapName != b.sMapName)
        aLines.push_back("map: " + a.sMapName + " -> " + b.sMapName);
    for (size_t i = 0; i < std::max(a.aAreas.size(), b.aAreas.size()); ++i)
    {
        if (i >= b.aAreas.size())
            aLines.push_back("- area " + std::to_string(i) + " " + a.aAreas[i]);
        else if (i >= a.aAreas.size())
            aLines.push_back("+ area " + std::to_string(i) + " " + b.aAreas[i]);
        else if (a.aAreas[i] != b.aAreas[i])
            aLines.push_back("area " + std::to_string(i) + ": " + a.aAreas[i] + " -> " + b.aAreas[i]);
    }
    const int nA = (int)a.aNodes.size(), nB = (int)b.aNodes.size();
    // Ids are positions in aNodes, so a waypoint removed from the middle shifts the later ones,
    // and they are compared with different neighbours.
    for (int i = 0; i < std::max(nA, nB); ++i)
    {
        const std::string sId = "waypoint " + std::to_string(i);
        if (i >= nB)
            aLines.push_back("- " + sId + " " + WaypointText(a, i));
        else if (i >= nA)
            aLines.push_back("+ " + sId + " " + WaypointText(b, i));
        else if (WaypointText(a, i) != WaypointText(b, i))
            aLines.push_back(sId + ": " + WaypointText(a, i) + " -> " + WaypointText(b, i));
    }
    // Runs to the larger count, so the paths of a waypoint that only one file has are listed too,
    // all as removed or all as added.
    for (int i = 0; i < std::max(nA, nB); ++i)
    {
        // Paths of the same ends paired in their order, so that duplicates are compared too.
        std::map<int, std::vector<const CWayPath*>> aPathsA, aPathsB;
        if (i < nA)
            for (const CWayPath& p : a.aNodes[i].aPaths)
                aPathsA[p.iTo].push_back(&p);
        if (i < nB)
            for (const CWayPath& p : b.aNodes[i].aPaths)
                aPathsB[p.iTo].push_back(&p);
        const size_t iLinesBefore = aLines.size();
        // Used as an ordered set: the union of the targets on both sides, so each target is
        // handled once and the lines come out by rising id.
        std::map<int, bool> aTargets;
        for (const auto& t : aPathsA)
            aTargets[t.first] = true;
        for (const auto& t : aPathsB)
            aTargets[t.first] = true;
        for (const auto& t : aTargets)
        {
            // Indexing adds an empty list when this side has no path to the target, and the loop
            // below then reports every path of the other side.
            const std::vector<const CWayPath*>& pa = aPathsA[t.first];
            const std::vector<const CWayPath*>& pb = aPathsB[t.first];
            const std::string sId = "path " + std::to_string(i) + " -> " + std::to_string(t.first);
            // If A has two paths 3 -> 7 and B has one, the first pair is compared and A's second
            // is printed as removed.
            for (size_t k = 0; k < std::max(pa.size(), pb.size()); ++k)
            {
                if (k >= pb.size())
                    aLines.push_back("- " + sId + " " + PathText(*pa[k]));
                else if (k >= pa.size())
                    aLines.push_back("+ " + sId + " " + PathText(*pb[k]));
                else if (PathText(*pa[k]) != PathText(*pb[k]))
                    aLines.push_back(sId + ": " + PathText(*pa[k]) + " -> " + PathText(*pb[k]));
            }
        }
        // Same paths in another order are written differently.
        if (i < nA && i < nB && aLines.size() == iLinesBefore)
        {
            // No new line for this waypoint means both sides have the same paths to each target,
            // so the lists are equally long and only their order can differ. Targets 2, 5 against
            // 5, 2 differ at k = 0, and one line is enough for the waypoint.
            const std::vector<CWayPath>& pa = a.aNodes[i].aPaths;
            const std::vector<CWayPath>& pb = b.aNodes[i].aPaths;
            for (size_t k = 0; k < pa.size() && k < pb.size(); ++k)
                if (pa[k].iTo != pb[k].iTo)
                {
                    aLines.push_back("waypoint " + std::to_string(i) + ": the same paths in another order");
                    break;
                }
        }
    }
    for (const std::string& s : aLines)
        out << s << "\n";
    return aLines.empty() ? EExitOk : EExitProblem;
}

int Sample(const std::string& sFile, int iCount, unsigned int iSeed, std::ostream& out, std::ostream& err)
{
    CWayGraph g;
    if (!Read(sFile, g, err))
        return EExitProblem;
    // A sample without paths is no failure: the output is just empty and the status EExitOk.
    out << SampleText(g, SamplePaths(g, iCount, iSeed));
    return EExitOk;
}

// A whole decimal number from 0 to iMax, the whole word.
bool ReadCount(const std::string& s, long iMax, long& iValue)
{
    // Allowing digits only turns away signs, spaces and fractions, parts of which stol would
    // accept. Leading zeros count toward the ten characters.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    iValue = std::stol(s);
    // iValue is already overwritten when the number is above iMax, so the caller must not use it
    // after a false return.
    return iValue <= iMax;
}
} // namespace

int RunWayTool(const std::vector<std::string>& aArgs, std::ostream& out, std::ostream& err)
{
    if (aArgs.empty())
        return Usage(err, "");
    const std::string& sCommand = aArgs[0];
    // Help that was asked for goes to out with status 0, unlike the same text after a mistake. It
    // is recognised only as the first word.
    if (sCommand == "--help" || sCommand == "-h" || sCommand == "help")
    {
        out << szUsage;
        return EExitOk;
    }
    // The words after the command: files in order, and the options.
    std::vector<std::string> aFiles;
    std::string sMap;
    bool bStrict = false;
    long iCount = 100, iSeed = 1;
    for (size_t i = 1; i < aArgs.size(); ++i)
    {
        // Options are tied to their command: --count with any other command falls through to the
        // "unknown option" branch below.
        if ((aArgs[i] == "--count" || aArgs[i] == "--seed") && sCommand == "sample")
        {
            const bool bCount = aArgs[i] == "--count";
            if (i + 1 >= aArgs.size() || !ReadCount(aArgs[i + 1], bCount ? 1000000L : 4294967295L, bCount ? iCount : iSeed))
                return Usage(err, aArgs[i] + " needs a whole number");
            // Skips the value just read, so that it isn't taken for a file name.
            ++i;
            continue;
        }
        if (aArgs[i] == "--map" && (sCommand == "check" || sCommand == "render"))
        {
            if (i + 1 >= aArgs.size() || aArgs[i + 1].empty())
                return Usage(err, "--map needs a map file");
            // Steps over the value as well. A repeated --map replaces the earlier one.
            sMap = aArgs[++i];
        }
        else if (aArgs[i] == "--strict" && sCommand == "check")
            bStrict = true;
        else if (aArgs[i].size() > 1 && aArgs[i][0] == '-' && aArgs[i][1] == '-')
            return Usage(err, "unknown option \"" + aArgs[i] + "\" for " + sCommand);
        else
            aFiles.push_back(aArgs[i]);
    }
    // How many file names each command takes. The handlers index aFiles without checking, so this
    // table is what keeps aFiles[1] in range.
    const std::map<std::string, size_t> aFileCounts = {{"info", 1}, {"check", 1}, {"render", 2},
                                                       {"dump", 1}, {"load", 2},  {"diff", 2}, {"sample", 1}};
    auto it = aFileCounts.find(sCommand);
    if (it == aFileCounts.end())
        return Usage(err, "unknown command \"" + sCommand + "\"");
    if (aFiles.size() != it->second)
        return Usage(err, sCommand + " needs " + std::to_string(it->second) + " file name" + (it->second > 1 ? "s" : ""));
    for (const std::string& s : aFiles)
        if (s.empty())
            return Usage(err, "a file name is empty");

    if (sCommand == "info")
        return Info(aFiles[0], out, err);
    if (sCommand == "check")
        return Check(aFiles[0], sMap, bStrict, out, err);
    if (sCommand == "render")
        return Render(aFiles[0], aFiles[1], sMap, err);
    if (sCommand == "dump")
        return Dump(aFiles[0], out, err);
    if (sCommand == "load")
        return Load(aFiles[0], aFiles[1], err);
    // The casts keep the values: ReadCount has capped the count at 1000000 and the seed at the
    // largest 32-bit unsigned number.
    if (sCommand == "sample")
        return Sample(aFiles[0], (int)iCount, (unsigned int)iSeed, out, err);
    // Only diff is left here. A command added to aFileCounts needs its own branch above, or it
    // would run as a diff.
    return Diff(aFiles[0], aFiles[1], out, err);
}

} // namespace waytool
