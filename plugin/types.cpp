/*
 * Holds the storage behind the plugin's shared texts: two scratch buffers, the name tables and the
 * conversions between values, flag sets and words. Reading text rests on value_of, a linear search
 * that flags_of and bool_of build on; writing text goes through name_of, flags_text and bool_text.
 * The converters see a table only as a pointer and rely on the count passed with it, so each table
 * below is followed by a compile-time check of its size. flags_text builds its result in
 * szMainBuffer, which it shares with other producers.
 */
#include "types.h"

#include "kest/text.h"
#include "kest/vector.h"

char szMainBuffer[iBufferSize];
char szLogBuffer[iBufferSize];

namespace kest
{
const string sUnknownName("unknown");
const string sNoneName("none");

const string& name_of(int iValue, const string* aTable, int iCount)
{
    if (iValue < 0 || iValue >= iCount)
        return sUnknownName;
    return aTable[iValue];
}

int value_of(const string& sText, const string* aTable, int iCount)
{
    for (int i = 0; i < iCount; ++i)
        if (aTable[i] == sText)
            return i;
    return -1;
}

// Each word is turned into a bit through its table index, so the order of the words does not
// matter and a repeated word changes nothing. With the path names, "jump ladder" gives (1 << 1) |
// (1 << 4) = 18.
int flags_of(const string& sText, const string* aTable, int iCount)
{
    vector<string> aWords;
    split(sText, aWords, ' ', true);
    int iFlags = 0;
    for (const string& sWord : aWords)
    {
        int iIndex = value_of(sWord, aTable, iCount);
        // Index 31 would set the sign bit, and a valid set could then be mistaken for the -1 of an
        // invalid text.
        if (iIndex < 0 || iIndex >= 31)
            return -1;
        iFlags |= 1 << iIndex;
    }
    return iFlags;
}

string flags_text(int iFlags, const string* aTable, int iCount)
{
    if (iFlags == 0)
        return sNoneName;
    // The view on the shared buffer lives as long as the program; it never owns the characters.
    static string_buffer sbText(szMainBuffer, iBufferSize);
    sbText.clear();
    unsigned uFlags = (unsigned)iFlags;
    for (int i = 0; i < iCount && i < 32; ++i)
    {
        if ((uFlags & (1u << i)) == 0)
            continue;
        if (sbText.size() >= iBufferSize - 1)
            break; // already cut at the end of the buffer
        // The blank goes before every name but the first: flags 5 with the item drawing names give
        // "name waypoint".
        if (!sbText.empty())
            sbText.append(' ');
        sbText.append(aTable[i]);
    }
    return sbText.view();
}

int bool_of(const string& sText)
{
    int iIndex = value_of(sText, aBoolNames, iBoolNamesCount);
    // The table holds three false words followed by three true ones, so dividing by 3 gives the
    // value: "no" at 2 gives 0, "on" at 3 gives 1.
    return iIndex < 0 ? -1 : iIndex / 3;
}

const string& bool_text(bool bValue) { return aBoolNames[bValue ? 3 : 0]; }
} // namespace kest

int EntityFlagsOf(const kest::string& sText)
{
    // "none" is no entry of the table, so flags_of would answer -1 for it; the empty set has to be
    // recognised first.
    if (sText == kest::sNoneName)
        return FEntityNone;
    return kest::flags_of(sText, aEntityFlagNames, iEntityFlagNamesCount);
}

// The arrays take their length from their initialisers, so a forgotten name would otherwise let a
// lookup within the count read past the end.
#define TVX_CHECK_TABLE(table, count)                                                                           \
    static_assert(sizeof(table) / sizeof(table[0]) == (count), "size of " #table)

TNameTable aBoolNames = {"off", "false", "no", "on", "true", "yes"};
TVX_CHECK_TABLE(aBoolNames, iBoolNamesCount);

TNameTable aLogLevelNames = {"none", "trace", "debug", "info", "warning", "error"};
TVX_CHECK_TABLE(aLogLevelNames, iLogLevelNamesCount);
// Catches a level added in logging.h without a name, which the size check alone cannot see.
static_assert(ELogLevelError == iLogLevelNamesCount - 1, "log levels and their names");

TNameTable aModIdNames = {"hl2dm", "css", "daxil"};
TVX_CHECK_TABLE(aModIdNames, iModIdNamesCount);

TNameTable aCommandAccessFlagNames = {"waypoint", "bot", "config"};
TVX_CHECK_TABLE(aCommandAccessFlagNames, iCommandAccessFlagNamesCount);

TNameTable aWaypointFlagNames = {"stop",   "camper",         "sniper",        "weapon", "ammo",      "health",
                                 "armor",  "health_machine", "armor_machine", "button", "see_button"};
TVX_CHECK_TABLE(aWaypointFlagNames, iWaypointFlagNamesCount);

TNameTable aPathFlagNames = {"crouch", "jump",   "break",      "sprint", "ladder",
                             "stop",   "damage", "flashlight", "door",   "totem"};
TVX_CHECK_TABLE(aPathFlagNames, iPathFlagNamesCount);

TNameTable aDrawTypeNames = {"line", "beam", "box", "text"};
TVX_CHECK_TABLE(aDrawTypeNames, iWaypointDrawTypeNamesCount);

TNameTable aEntityTypeNames = {"health", "armor", "weapon", "ammo", "button", "door", "object", "other"};
TVX_CHECK_TABLE(aEntityTypeNames, iEntityTypeNamesCount);

TNameTable aEntityFlagNames = {"use", "respawnable", "explosive", "heavy", "box"};
TVX_CHECK_TABLE(aEntityFlagNames, iEntityFlagNamesCount);

TNameTable aItemDrawFlagNames = {"name", "box", "waypoint"};
TVX_CHECK_TABLE(aItemDrawFlagNames, iItemDrawFlagNamesCount);

TNameTable aWeaponTypeNames = {"physics", "manual", "grenade", "flash",  "smoke", "remote",
                               "pistol",  "shotgun", "rifle",  "sniper", "rocket"};
TVX_CHECK_TABLE(aWeaponTypeNames, iWeaponTypeNamesCount);

TNameTable aWeaponPreferenceNames = {"lowest", "lowest", "normal", "high", "highest"};
TVX_CHECK_TABLE(aWeaponPreferenceNames, iWeaponPreferenceNamesCount);

TNameTable aBotIntelligenceNames = {"fool", "stupied", "normal", "smart", "pro"};
TVX_CHECK_TABLE(aBotIntelligenceNames, iBotIntelligenceNamesCount);

TNameTable aBotTaskNames = {"find health", "find armor", "find weapon", "find ammo", "chase enemy", "find enemy"};
TVX_CHECK_TABLE(aBotTaskNames, iBotTaskNamesCount);
