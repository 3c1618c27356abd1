/*
 * Copies a waypoint graph out of the plugin's static CWaypoints state into a CWayGraph value, and
 * back again for saving. Reading loads, copies and then clears that state; writing checks the
 * graph first, then clears, fills, saves and clears. Whatever CWaypoints held before a read, or
 * before a write that passes its checks, is therefore lost, and two calls must not overlap. While
 * the plugin loads or saves, its warnings are caught and become the error text.
 */
#include "way_graph.h"

#include "logging.h"

namespace waytool
{

namespace
{
// Collects the plugin's log lines (without their line end) while it reads or writes a file.
class CLogCapture
{
public:
    // The old writer and level are kept for the destructor to put back. One capture may live at a
    // time, because the destructor sets s_pCurrent to null and not to an earlier capture.
    CLogCapture() : m_pOldWriter(CLogger::pConsoleWriter), m_iOldLevel(CLogger::iConsoleLevel)
    {
        s_pCurrent = this;
        CLogger::pConsoleWriter = &Collect;
        CLogger::iConsoleLevel = ELogLevelWarning;
    }
    ~CLogCapture()
    {
        CLogger::pConsoleWriter = m_pOldWriter;
        CLogger::iConsoleLevel = m_iOldLevel;
        s_pCurrent = nullptr;
    }
    const std::string& Text() const { return m_sText; }

private:
    static void Collect(TLogLevel iLevel, const CClient*, const char* szLine)
    {
        if (!s_pCurrent || iLevel < ELogLevelWarning)
            return;
        // Line ends are stripped and the lines joined with a single newline: "a\r\n" followed by
        // "b\n" gives "a\nb", with nothing at the end.
        std::string s(szLine);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!s_pCurrent->m_sText.empty())
            s_pCurrent->m_sText += '\n';
        s_pCurrent->m_sText += s;
    }

    // Static because the writer is a plain function pointer: Collect gets no object passed in and
    // has to find its capture here.
    static CLogCapture* s_pCurrent;
    TConsoleWriter m_pOldWriter;
    TLogLevel m_iOldLevel;
    std::string m_sText;
};
CLogCapture* CLogCapture::s_pCurrent = nullptr;
} // namespace

int CWayGraph::PathCount() const
{
    int n = 0;
    for (const CWayNode& w : aNodes)
        n += (int)w.aPaths.size();
    return n;
}

std::string CWayGraph::AreaName(TAreaId iAreaId) const
{
    if (iAreaId < aAreas.size())
        return aAreas[iAreaId];
    return "<area " + std::to_string(iAreaId) + ">";
}

std::string MapNameOfFile(const std::string& sFile)
{
    size_t iSlash = sFile.find_last_of('/');
    std::string sName = iSlash == std::string::npos ? sFile : sFile.substr(iSlash + 1);
    const std::string sExtension = std::string(".") + CWaypoints::szExtension;
    // The match is case-sensitive, and the name must be longer than the extension, so a file
    // called just ".way" keeps its name and does not become empty.
    if (sName.size() > sExtension.size() && sName.compare(sName.size() - sExtension.size(), sExtension.size(), sExtension) == 0)
        sName.resize(sName.size() - sExtension.size());
    return sName;
}

bool ReadWaypoints(const std::string& sFile, CWayGraph& cGraph, std::string& sError)
{
    char szMapName[iBufferSize];
    if (!CWaypoints::ReadFileMapName(sFile.c_str(), szMapName, sizeof(szMapName)))
        std::snprintf(szMapName, sizeof(szMapName), "%s", MapNameOfFile(sFile).c_str());

    CLogCapture cLog;
    bool bLoaded = CWaypoints::Load(sFile.c_str(), szMapName);
    if (!bLoaded)
    {
        // The text is copied into sError while the capture still lives. cGraph has not been
        // touched yet, so a refused file leaves the caller's graph as it was.
        sError = cLog.Text().empty() ? "Error loading waypoints." : cLog.Text();
        CWaypoints::Clear();
        return false;
    }
    cGraph = CWayGraph();
    cGraph.sMapName = szMapName;
    // A new CWayGraph already holds "default". Left in, it would shift every name by one, and area
    // id 1 would read as the loader's area 0.
    cGraph.aAreas.clear();
    for (int i = 0; i < CWaypoints::GetAreas().size(); ++i)
        cGraph.aAreas.push_back(CWaypoints::GetAreas()[i].c_str());
    const TWaypointGraph& g = CWaypoints::GetGraph();
    cGraph.aNodes.resize(g.size());
    for (int i = 0; i < g.size(); ++i)
    {
        CWayNode& w = cGraph.aNodes[i];
        w.vOrigin = g[i].vertex.vOrigin;
        w.iFlags = g[i].vertex.iFlags;
        w.iArgument = g[i].vertex.iArgument;
        w.iAreaId = g[i].vertex.iAreaId;
        for (int a = 0; a < g[i].neighbours.size(); ++a)
        {
            const TWaypointArc& arc = g[i].neighbours[a];
            // The length of the arc is not copied; WriteWaypoints works it out again from the two
            // origins.
            w.aPaths.push_back({arc.target, arc.edge.iFlags, arc.edge.iArgument});
        }
    }
    CWaypoints::Clear();
    return true;
}

bool WriteWaypoints(const std::string& sFile, const CWayGraph& cGraph, std::string& sError)
{
    // Names are handed to the plugin from index 1 on, so a different name at index 0 would be
    // dropped without a word.
    if (cGraph.aAreas.empty() || cGraph.aAreas[0] != "default")
    {
        sError = "the first area must be \"default\"";
        return false;
    }
    const int n = (int)cGraph.aNodes.size();
    for (int i = 0; i < n; ++i)
    {
        const CWayNode& w = cGraph.aNodes[i];
        if (w.iAreaId >= cGraph.aAreas.size())
        {
            sError = "waypoint " + std::to_string(i) + " has area " + std::to_string(w.iAreaId) + ", which the area list lacks";
            return false;
        }
        // The loader takes fewer paths than waypoints only.
        if ((int)w.aPaths.size() >= n)
        {
            sError = "waypoint " + std::to_string(i) + " has " + std::to_string(w.aPaths.size()) +
                     " paths, a file holds fewer paths than waypoints";
            return false;
        }
        // Targets are checked before the plugin's state is touched, since the arc loop below uses
        // iTo as an index into the graph.
        for (const CWayPath& p : w.aPaths)
            if (p.iTo < 0 || p.iTo >= n)
            {
                sError = "waypoint " + std::to_string(i) + " has a path to missing waypoint " + std::to_string(p.iTo);
                return false;
            }
    }

    CWaypoints::Clear();
    bool bOk = true;
    // The names go in by list order because each waypoint's area id is an index into this list.
    // The loop stops at the first name refused.
    for (size_t i = 1; i < cGraph.aAreas.size() && bOk; ++i)
        if (CWaypoints::AddAreaName(kest::string(cGraph.aAreas[i].c_str())) == iInvalidAreaId)
        {
            sError = "area \"" + cGraph.aAreas[i] + "\" can't be stored (empty, too long, or more than " +
                     std::to_string(CWaypoints::iMaxAreas) + " areas)";
            bOk = false;
        }
    if (bOk)
    {
        for (const CWayNode& w : cGraph.aNodes)
            CWaypoints::Add(w.vOrigin, w.iFlags, w.iArgument, w.iAreaId);
        // Straight into the graph: duplicate and self paths are kept as a file holds them.
        TWaypointGraph& g = CWaypoints::GetGraph();
        // All waypoints must be in the graph before the first arc, because a path may lead to a
        // higher id and its length needs both origins.
        for (int i = 0; i < n; ++i)
            for (const CWayPath& p : cGraph.aNodes[i].aPaths)
            {
                float fLength = g[i].vertex.vOrigin.DistTo(g[p.iTo].vertex.vOrigin);
                g[i].add_arc_to(p.iTo, CWaypointPath(fLength, p.iFlags, p.iArgument));
            }
        CLogCapture cLog;
        if (!CWaypoints::Save(sFile.c_str(), cGraph.sMapName.c_str()))
        {
            sError = cLog.Text().empty() ? "Error, could not save waypoints." : cLog.Text();
            bOk = false;
        }
    }
    // Reached after success and failure alike, so a half-filled graph does not stay behind in the
    // plugin's state.
    CWaypoints::Clear();
    return bOk;
}

} // namespace waytool
