/*
 * Turns a CWayGraph into JSON text and back without losing values. Writing lays out the lines by
 * hand and lets the JSON library format the pieces; reading parses the whole text, checks each
 * field before using it and fills a local graph that replaces the caller's only at the end. The
 * small helpers come in pairs, one for each direction, so a change to what one writes needs the
 * same change in what the other accepts. Reading checks form and number ranges, but path targets
 * and numeric area ids may point at nothing; WriteWaypoints refuses those.
 */
#include "way_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace waytool
{

namespace
{
using TJson = nlohmann::ordered_json;

// Named bits come first, lowest bit first, and the bits left over follow as one number. With three
// names, flags 0x12 give the name at index 1 and then 16.
TJson FlagsToJson(int iFlags, const kest::string* aNames, int iCount)
{
    TJson a = TJson::array();
    for (int i = 0; i < iCount; ++i)
        if (iFlags & (1 << i))
            a.push_back(aNames[i].c_str());
    int iRest = iFlags & ~AllFlags(iCount);
    if (iRest)
        a.push_back(iRest);
    return a;
}

// Names or bit numbers back to a 16-bit flag set; false when an entry is neither.
bool FlagsFromJson(const TJson& j, const kest::string* aNames, int iCount, int& iFlags, std::string& sBad)
{
    // Entries are combined with OR, so their order does not matter and a repeated flag changes
    // nothing. An empty list gives 0.
    iFlags = 0;
    if (!j.is_array())
    {
        sBad = "flags must be a list";
        return false;
    }
    for (const TJson& e : j)
    {
        if (e.is_string())
        {
            // The index of the name is its bit number: a name at index 3 sets the value 8.
            int i = kest::value_of(kest::string(e.get_ref<const std::string&>().c_str()), aNames, iCount);
            if (i < 0)
            {
                sBad = "unknown flag \"" + e.get<std::string>() + "\"";
                return false;
            }
            iFlags |= 1 << i;
        }
        else if (e.is_number_unsigned() && e.get<unsigned long long>() <= 0xFFFF)
            iFlags |= (int)e.get<unsigned long long>();
        else
        {
            // Negative numbers, fractions, numbers above 65535 and nested values all end up here.
            sBad = "a flag is a name or a number 0..65535, not " + e.dump();
            return false;
        }
    }
    return true;
}

TJson CoordToJson(float f)
{
    // JSON has no number for NaN or infinity, so these are stored as text, which CoordFromJson
    // reads back.
    if (!std::isfinite(f))
        return FloatText(f);
    // The double nearest to the short decimal prints as that decimal and turns back into f.
    return std::strtod(FloatText(f).c_str(), nullptr);
}

bool CoordFromJson(const TJson& j, float& f)
{
    if (j.is_number())
    {
        // Both tests are needed: 1e39 is a finite double but too large for a float, so it is
        // refused.
        double d = j.get<double>();
        f = (float)d;
        return std::isfinite(d) && std::isfinite(f);
    }
    if (!j.is_string())
        return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "nan")
        f = NAN;
    else if (s == "inf")
        f = INFINITY;
    else if (s == "-inf")
        f = -INFINITY;
    else
        return false;
    return true;
}

bool IntFromJson(const TJson& j, long long iMin, long long iMax, long long& i)
{
    // A number written with a fraction or exponent, even 3.0, is not an integer to the JSON
    // library and is refused.
    if (!j.is_number_integer())
        return false;
    i = j.get<long long>();
    return iMin <= i && i <= iMax;
}
} // namespace

std::string FloatText(float f)
{
    if (std::isnan(f))
        return "nan";
    if (std::isinf(f))
        return f > 0 ? "inf" : "-inf";
    char sz[64];
    // Whole numbers as such, not as "9e+02".
    if (f == std::floor(f) && std::fabs(f) < 1e15f)
    {
        // Negative zero passes the whole-number test and prints as "-0", so its sign survives the
        // way back. Below 1e15 the text is at most 15 digits and a sign.
        std::snprintf(sz, sizeof(sz), "%.0f", (double)f);
        return sz;
    }
    // Precision grows until the text reads back as f. For 12.5 one digit gives "1e+01" and two
    // give "12", both wrong, and three give "12.5". Nine significant digits are enough for every
    // float, so the loop leaves a text that fits.
    for (int iDigits = 1; iDigits <= 9; ++iDigits)
    {
        std::snprintf(sz, sizeof(sz), "%.*g", iDigits, (double)f);
        // Both roads back (straight to float, and through the double a JSON reader makes) must give f.
        if (std::strtof(sz, nullptr) == f && (float)std::strtod(sz, nullptr) == f)
            break;
    }
    return sz;
}

std::string GraphToJson(const CWayGraph& cGraph)
{
    // One line per waypoint and one per path, so that a text diff of two dumps shows what changed.
    std::string s = "{\n  \"map\": " + TJson(cGraph.sMapName).dump() + ",\n  \"areas\": " + TJson(cGraph.aAreas).dump() +
                    ",\n  \"waypoints\": [";
    for (size_t i = 0; i < cGraph.aNodes.size(); ++i)
    {
        const CWayNode& w = cGraph.aNodes[i];
        TJson jw;
        // The ordered JSON type keeps keys in the order they are set here, which keeps dumps
        // comparable line by line.
        jw["id"] = i;
        jw["origin"] = {CoordToJson(w.vOrigin.x), CoordToJson(w.vOrigin.y), CoordToJson(w.vOrigin.z)};
        jw["flags"] = FlagsToJson(w.iFlags, aWaypointFlagNames, iWaypointFlagNamesCount);
        jw["argument"] = w.iArgument;
        // An id without a name is written as a number, so that a damaged graph can still be dumped
        // and read back unchanged.
        if (w.iAreaId < cGraph.aAreas.size())
            jw["area"] = cGraph.aAreas[w.iAreaId];
        else
            jw["area"] = w.iAreaId;
        std::string sWaypoint = jw.dump(-1, ' ', false);
        sWaypoint.pop_back(); // the closing brace: the paths follow
        s += (i ? ",\n    " : "\n    ") + sWaypoint + ",\"paths\":[";
        for (size_t k = 0; k < w.aPaths.size(); ++k)
        {
            const CWayPath& p = w.aPaths[k];
            // Each inner pair starts with a string, which makes the library build an object from
            // this list and not an array.
            TJson jp = {{"to", p.iTo},
                        {"flags", FlagsToJson(p.iFlags, aPathFlagNames, iPathFlagNamesCount)},
                        {"argument", p.iArgument}};
            s += (k ? ",\n      " : "\n      ") + jp.dump();
        }
        s += w.aPaths.empty() ? "]}" : "\n    ]}";
    }
    s += cGraph.aNodes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

bool GraphFromJson(const std::string& sText, CWayGraph& cGraph, std::string& sError)
{
    // With exceptions turned off, bad text gives a discarded value, which is tested next.
    TJson j = TJson::parse(sText, nullptr, false);
    if (j.is_discarded())
    {
        sError = "not valid JSON";
        return false;
    }
    // The order matters: contains is asked before each operator[], which on this non-const object
    // would otherwise add a missing key as null.
    if (!j.is_object() || !j.contains("map") || !j["map"].is_string() || !j.contains("waypoints") ||
        !j["waypoints"].is_array())
    {
        sError = "a JSON object with \"map\" (text) and \"waypoints\" (list) is needed";
        return false;
    }
    // Every error return below leaves cGraph alone, since only this local graph is filled. Without
    // "areas" it keeps its initial single "default".
    CWayGraph g;
    g.sMapName = j["map"].get<std::string>();
    if (j.contains("areas"))
    {
        if (!j["areas"].is_array())
        {
            sError = "\"areas\" must be a list of names";
            return false;
        }
        g.aAreas.clear();
        for (const TJson& a : j["areas"])
        {
            if (!a.is_string())
            {
                sError = "\"areas\" must be a list of names";
                return false;
            }
            g.aAreas.push_back(a.get<std::string>());
        }
        if (g.aAreas.empty() || g.aAreas[0] != "default")
        {
            sError = "the first area must be \"default\"";
            return false;
        }
    }
    const TJson& aWaypoints = j["waypoints"];
    for (size_t i = 0; i < aWaypoints.size(); ++i)
    {
        const TJson& jw = aWaypoints[i];
        const std::string sWhere = "waypoint " + std::to_string(i) + ": ";
        if (!jw.is_object())
        {
            sError = sWhere + "not an object";
            return false;
        }
        long long iValue = 0;
        // "id" may be left out, but one that is given must match the position, because paths refer
        // to waypoints by position. Inserting or removing a waypoint by hand therefore means
        // renumbering the ids and path targets after it.
        if (jw.contains("id") && !(IntFromJson(jw["id"], 0, 0x7FFFFFFF, iValue) && iValue == (long long)i))
        {
            sError = sWhere + "\"id\" must be its place in the list, " + std::to_string(i);
            return false;
        }
        CWayNode w;
        const TJson* pOrigin = jw.contains("origin") ? &jw["origin"] : nullptr;
        if (!pOrigin || !pOrigin->is_array() || pOrigin->size() != 3 || !CoordFromJson((*pOrigin)[0], w.vOrigin.x) ||
            !CoordFromJson((*pOrigin)[1], w.vOrigin.y) || !CoordFromJson((*pOrigin)[2], w.vOrigin.z))
        {
            sError = sWhere + "\"origin\" must be three numbers a float can hold";
            return false;
        }
        int iFlags = 0;
        std::string sBad;
        if (jw.contains("flags") &&
            !FlagsFromJson(jw["flags"], aWaypointFlagNames, iWaypointFlagNamesCount, iFlags, sBad))
        {
            sError = sWhere + sBad;
            return false;
        }
        w.iFlags = (TWaypointFlags)iFlags;
        if (jw.contains("argument"))
        {
            // The range covers signed and unsigned spellings of the same 32 bits: 4294967295 and
            // -1 both store -1.
            if (!IntFromJson(jw["argument"], -2147483648LL, 4294967295LL, iValue))
            {
                sError = sWhere + "\"argument\" must be a 32-bit whole number";
                return false;
            }
            w.iArgument = (int)(unsigned int)iValue;
        }
        if (jw.contains("area"))
        {
            // A name is looked up in the list read above, and the first match wins; it must stand
            // at index 254 or lower. A number is taken as it is, even if the list has no such
            // entry.
            const TJson& a = jw["area"];
            if (a.is_string())
            {
                size_t k = 0;
                while (k < g.aAreas.size() && g.aAreas[k] != a.get<std::string>())
                    ++k;
                if (k == g.aAreas.size() || k > 254)
                {
                    sError = sWhere + "area \"" + a.get<std::string>() + "\" is not in \"areas\"";
                    return false;
                }
                w.iAreaId = (TAreaId)k;
            }
            else if (IntFromJson(a, 0, 255, iValue))
                w.iAreaId = (TAreaId)iValue;
            else
            {
                sError = sWhere + "\"area\" must be an area name or a number 0..255";
                return false;
            }
        }
        if (jw.contains("paths"))
        {
            if (!jw["paths"].is_array())
            {
                sError = sWhere + "\"paths\" must be a list";
                return false;
            }
            for (const TJson& jp : jw["paths"])
            {
                CWayPath p;
                // Any 32-bit target is accepted here, also a negative one or one past the last
                // waypoint, so that such a graph can still be loaded from text.
                if (!jp.is_object() || !jp.contains("to") || !IntFromJson(jp["to"], -2147483648LL, 2147483647LL, iValue))
                {
                    sError = sWhere + "every path needs \"to\", a waypoint id";
                    return false;
                }
                p.iTo = (int)iValue;
                const std::string sPath = sWhere + "path to " + std::to_string(p.iTo) + ": ";
                if (jp.contains("flags") && !FlagsFromJson(jp["flags"], aPathFlagNames, iPathFlagNamesCount, iFlags, sBad))
                {
                    sError = sPath + sBad;
                    return false;
                }
                // iFlags still holds the bits of the waypoint or of the path before when this path
                // has no "flags", so it may be used only when the key is there.
                p.iFlags = jp.contains("flags") ? (TPathFlags)iFlags : (TPathFlags)FPathNone;
                if (jp.contains("argument"))
                {
                    if (!IntFromJson(jp["argument"], 0, 65535, iValue))
                    {
                        sError = sPath + "\"argument\" must be a number 0..65535";
                        return false;
                    }
                    p.iArgument = (unsigned short)iValue;
                }
                w.aPaths.push_back(p);
            }
        }
        g.aNodes.push_back(std::move(w));
    }
    cGraph = std::move(g);
    return true;
}

} // namespace waytool
