/*
 * Checks the lookups between numbers and words that the name tables of types.h drive, in both
 * directions: a single value by its index, a set of bits as words separated by blanks, and the
 * boolean words. The tests feed in literal inputs, often from a local array of cases, and need no
 * server. Results arrive as kest::string and are turned into std::string so that their contents
 * are compared. Texts from flags_text share one global buffer, so a text that must outlive the
 * next call has to be copied first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "types.h"

namespace
{
// Copies by pointer and length, so the result no longer depends on the shared buffer, and a wrong
// size() shows up as a mismatch.
std::string Text(const kest::string& s) { return std::string(s.c_str(), s.size()); }

// bool_of has three results: 1, 0, and -1 for a text that is neither. Matching is exact, so a
// capital letter, a leading blank, a digit and the empty text all give -1.
TEST(NameTables, BooleanTexts)
{
    struct
    {
        const char* szText;
        int iExpected;
    } aCases[] = {{"yes", 1}, {"true", 1}, {"on", 1},  {"no", 0},  {"false", 0},
                  {"off", 0}, {"On", -1},  {"1", -1},  {"", -1},   {" on", -1}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.iExpected, kest::bool_of(c.szText)) << c.szText;
    // Several words are read for each value, but "on" and "off" are the ones written, and both are
    // among the words bool_of accepts.
    EXPECT_EQ("off", Text(kest::bool_text(false)));
    EXPECT_EQ("on", Text(kest::bool_text(true)));
}

// A value without an entry gives the word "unknown" instead of a read outside the table. That
// covers a plain number such as 3 as well as the Invalid members of the enumerations.
TEST(NameTables, NameOfOutsideTableIsUnknown)
{
    EXPECT_EQ("hl2dm", Text(kest::name_of(EModId_HL2DM, aModIdNames, iModIdNamesCount)));
    EXPECT_EQ("daxil", Text(kest::name_of(EModId_Daxil, aModIdNames, iModIdNamesCount)));
    EXPECT_EQ("unknown", Text(kest::name_of(3, aModIdNames, iModIdNamesCount)));
    EXPECT_EQ("unknown", Text(kest::name_of(EModId_Invalid, aModIdNames, iModIdNamesCount)));
    EXPECT_EQ("unknown", Text(kest::name_of(EBotTaskInvalid, aBotTaskNames, iBotTaskNamesCount)));
}

// Case and a trailing blank both count in the comparison, and a text that matches no entry gives
// -1. Where a word occurs twice, the lower index wins.
TEST(NameTables, ValueOfIsExactAndTakesTheFirstEntry)
{
    EXPECT_EQ(EModId_CSS, kest::value_of("css", aModIdNames, iModIdNamesCount));
    EXPECT_EQ(-1, kest::value_of("CSS", aModIdNames, iModIdNamesCount));
    EXPECT_EQ(-1, kest::value_of("css ", aModIdNames, iModIdNamesCount));
    EXPECT_EQ(ELogLevelWarning, kest::value_of("warning", aLogLevelNames, iLogLevelNamesCount));
    EXPECT_EQ(-1, kest::value_of("Warning", aLogLevelNames, iLogLevelNamesCount));
    // "lowest" is written twice: it reads as 0, and 1 is shown as "lowest".
    EXPECT_EQ(EWeaponPreferenceLowest, kest::value_of("lowest", aWeaponPreferenceNames, iWeaponPreferenceNamesCount));
    EXPECT_EQ("lowest", Text(kest::name_of(EWeaponPreferenceLow, aWeaponPreferenceNames, iWeaponPreferenceNamesCount)));
}

// flags_of splits the text at single blanks and ORs the bit of each word, so the order is free and
// a repeated word changes nothing. One unknown word fails the whole text: "bot admin" is -1, not
// the bot flag alone.
TEST(NameTables, FlagsOfAccessTexts)
{
    struct
    {
        const char* szText;
        int iExpected;
    } aCases[] = {
        {"bot config", FCommandAccessBot | FCommandAccessConfig},
        {"bot  config", -1}, // two blanks give an empty word
        {"none", -1},        // only the entity flags read "none"
        {"", -1},
        {"waypoint bot config", FCommandAccessAll},
        {"config waypoint", FCommandAccessConfig | FCommandAccessWaypoint},
        {"bot bot", FCommandAccessBot},
        {"bot Config", -1},
        {"bot admin", -1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.iExpected, kest::flags_of(c.szText, aCommandAccessFlagNames, iCommandAccessFlagNamesCount))
            << c.szText;
}

// flags_text writes names in table order, whatever order the flags were combined in, with one
// blank between them.
TEST(NameTables, FlagsTextOfAccessFlags)
{
    // 5 is 1 | 4, the first and third entries, so the second name, "bot", is left out.
    EXPECT_EQ("waypoint config", Text(kest::flags_text(5, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
    EXPECT_EQ("none", Text(kest::flags_text(0, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
    EXPECT_EQ("waypoint bot config",
              Text(kest::flags_text(FCommandAccessAll, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
    // Bits beyond the table are ignored; with none inside it the text is empty.
    EXPECT_EQ("bot", Text(kest::flags_text(2 | 64, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
    // 8 is the first bit past the three names. The value is not 0, so the result is the empty text
    // and not "none".
    EXPECT_EQ("", Text(kest::flags_text(8, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
    // All bits are set in -1, so every name is listed. As -1 is also the error result of flags_of,
    // an unchecked error would print like full access.
    EXPECT_EQ("waypoint bot config", Text(kest::flags_text(-1, aCommandAccessFlagNames, iCommandAccessFlagNamesCount)));
}

// The returned string only points into szMainBuffer; duplicate() is what gives a caller a text
// that lasts.
TEST(NameTables, FlagsTextLivesInTheSharedBufferUntilTheNextText)
{
    kest::string sFirst = kest::flags_text(FCommandAccessBot, aCommandAccessFlagNames, iCommandAccessFlagNamesCount);
    // EXPECT_EQ on two char pointers compares the addresses, which is the point here; EXPECT_STREQ
    // below compares the contents.
    EXPECT_EQ(szMainBuffer, sFirst.c_str());
    EXPECT_FALSE(sFirst.owns());
    kest::string sKept = sFirst.duplicate();
    // Called only to overwrite the buffer, so the result is dropped. The copy has to be taken
    // before this line.
    kest::flags_text(FCommandAccessConfig, aCommandAccessFlagNames, iCommandAccessFlagNamesCount);
    EXPECT_STREQ("config", szMainBuffer);
    EXPECT_EQ("bot", Text(sKept));
}

// The flag text must stop at the end of the shared buffer however many names are set, and must
// still be terminated.
TEST(NameTables, FlagsTextNeverWritesPastTheSharedBuffer)
{
    // 31 names of 100 characters: the full text would be about 3100 characters.
    static char aszNames[31][101];
    kest::string aTable[31];
    for (int i = 0; i < 31; ++i)
    {
        // Each name is one letter repeated 100 times. The letters start again at 'a' after 26
        // names, which does no harm because writing goes by bit and not by name.
        std::memset(aszNames[i], 'a' + i % 26, 100);
        aszNames[i][100] = 0;
        aTable[i] = aszNames[i];
    }
    // 0x7FFFFFFF sets bits 0 to 30, one for each of the 31 names. Uncut, that is 31 * 100
    // characters plus 30 blanks, 3130 in all; the test means something only while iBufferSize is
    // smaller than that.
    kest::string sText = kest::flags_text(0x7FFFFFFF, aTable, 31);
    // The text is cut at iBufferSize - 1 characters, which leaves the last byte for the terminator
    // checked next.
    EXPECT_EQ(iBufferSize - 1, sText.size());
    EXPECT_EQ(0, szMainBuffer[iBufferSize - 1]);
}

// EntityFlagsOf accepts "none" only as the whole text. Next to another word it is unknown and
// fails, and an empty text is an error, not an empty set.
TEST(NameTables, EntityFlagsReadNoneAsEmpty)
{
    EXPECT_EQ(FEntityNone, EntityFlagsOf("none"));
    // The table has no entry "none", so the general reader rejects the word and callers have to go
    // through EntityFlagsOf.
    EXPECT_EQ(-1, kest::flags_of("none", aEntityFlagNames, iEntityFlagNamesCount));
    EXPECT_EQ(FEntityUse | FEntityBox, EntityFlagsOf("use box"));
    EXPECT_EQ(-1, EntityFlagsOf("none use"));
    EXPECT_EQ(-1, EntityFlagsOf(""));
    // Writing needs no such special case: flags_text gives "none" for 0 with the access table too.
    EXPECT_EQ("none", Text(kest::flags_text(FEntityNone, aEntityFlagNames, iEntityFlagNamesCount)));
}

// Every flag table: each name reads as its own bit, and the listing of all flags reads back as all flags.
TEST(NameTables, FlagTablesRoundTrip)
{
    // The listings are typed out by hand, so a reordered table fails even though it would still
    // read back its own output. Both draw cases use aDrawTypeNames; the smaller count limits paths
    // to its first two names.
    struct
    {
        const char* szTable;
        const kest::string* aTable;
        int iCount;
        int iAll;
        const char* szAll;
    } aCases[] = {
        {"access", aCommandAccessFlagNames, iCommandAccessFlagNamesCount, FCommandAccessAll, "waypoint bot config"},
        {"waypoint", aWaypointFlagNames, iWaypointFlagNamesCount, FWaypointAll,
         "stop camper sniper weapon ammo health armor health_machine armor_machine button see_button"},
        {"path", aPathFlagNames, iPathFlagNamesCount, FPathAll,
         "crouch jump break sprint ladder stop damage flashlight door totem"},
        {"waypoint draw", aDrawTypeNames, iWaypointDrawTypeNamesCount, FWaypointDrawAll, "line beam box text"},
        {"path draw", aDrawTypeNames, iPathDrawTypeNamesCount, FPathDrawAll, "line beam"},
        {"entity", aEntityFlagNames, iEntityFlagNamesCount, FEntityAll, "use respawnable explosive heavy box"},
        {"item draw", aItemDrawFlagNames, iItemDrawFlagNamesCount, FItemDrawAll, "name box waypoint"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szTable);
        // AllFlags sets one low bit per name: three access names give 1 + 2 + 4 = 7. A name added
        // without updating its All constant fails here.
        EXPECT_EQ(c.iAll, AllFlags(c.iCount));
        EXPECT_EQ(c.szAll, Text(kest::flags_text(c.iAll, c.aTable, c.iCount)));
        EXPECT_EQ(c.iAll, kest::flags_of(c.szAll, c.aTable, c.iCount));
        // The index of a name is its bit number. One text cannot read as two different bits, so a
        // name listed twice in a table fails here as well.
        for (int i = 0; i < c.iCount; ++i)
            EXPECT_EQ(1 << i, kest::flags_of(c.aTable[i], c.aTable, c.iCount)) << Text(c.aTable[i]);
    }
}

// The round trip knows only bit positions, so two swapped constants would pass there. This test
// ties constants to their words.
TEST(NameTables, FlagValuesMatchTheirNames)
{
    struct
    {
        int iFlag;
        const kest::string* aTable;
        int iCount;
        const char* szName;
    } aCases[] = {
        {FCommandAccessWaypoint, aCommandAccessFlagNames, iCommandAccessFlagNamesCount, "waypoint"},
        {FCommandAccessConfig, aCommandAccessFlagNames, iCommandAccessFlagNamesCount, "config"},
        {FWaypointStop, aWaypointFlagNames, iWaypointFlagNamesCount, "stop"},
        {FWaypointWeapon, aWaypointFlagNames, iWaypointFlagNamesCount, "weapon"},
        {FWaypointHealthMachine, aWaypointFlagNames, iWaypointFlagNamesCount, "health_machine"},
        {FWaypointSeeButton, aWaypointFlagNames, iWaypointFlagNamesCount, "see_button"},
        {FPathCrouch, aPathFlagNames, iPathFlagNamesCount, "crouch"},
        {FPathDamage, aPathFlagNames, iPathFlagNamesCount, "damage"},
        {FPathDoor, aPathFlagNames, iPathFlagNamesCount, "door"},
        {FPathTotem, aPathFlagNames, iPathFlagNamesCount, "totem"},
        {FWaypointDrawBox, aDrawTypeNames, iWaypointDrawTypeNamesCount, "box"},
        {FPathDrawBeam, aDrawTypeNames, iPathDrawTypeNamesCount, "beam"},
        {FEntityRespawnable, aEntityFlagNames, iEntityFlagNamesCount, "respawnable"},
        {FEntityBox, aEntityFlagNames, iEntityFlagNamesCount, "box"},
        {FItemDrawWaypoint, aItemDrawFlagNames, iItemDrawFlagNamesCount, "waypoint"},
    };
    // A constant holding more than one named bit would print several words and fail.
    for (const auto& c : aCases)
        EXPECT_EQ(c.szName, Text(kest::flags_text(c.iFlag, c.aTable, c.iCount)));
    // Eleven waypoint names give 2^11 - 1 = 2047, and ten path names give 2^10 - 1 = 1023.
    EXPECT_EQ(2047, FWaypointAll);
    EXPECT_EQ(1023, FPathAll);
    // 32768 is bit 15, above the named bits 0 to 9, so FPathAll does not include it.
    EXPECT_EQ(32768, FPathDemo);
    // The demo bit has no name.
    EXPECT_EQ("", Text(kest::flags_text(FPathDemo, aPathFlagNames, iPathFlagNamesCount)));
}

// For these tables the value is the index of the name, so inserting an entry in the enumeration or
// in the table alone shifts the later pairs and fails here.
TEST(NameTables, EnumerationValuesMatchTheirNames)
{
    struct
    {
        int iValue;
        const kest::string* aTable;
        int iCount;
        const char* szName;
    } aCases[] = {
        {ELogLevelNone, aLogLevelNames, iLogLevelNamesCount, "none"},
        {ELogLevelTrace, aLogLevelNames, iLogLevelNamesCount, "trace"},
        {ELogLevelError, aLogLevelNames, iLogLevelNamesCount, "error"},
        {EModId_CSS, aModIdNames, iModIdNamesCount, "css"},
        {EEntityTypeHealth, aEntityTypeNames, iEntityTypeNamesCount, "health"},
        {EEntityTypeButton, aEntityTypeNames, iEntityTypeNamesCount, "button"},
        {EEntityTypeObject, aEntityTypeNames, iEntityTypeNamesCount, "object"},
        {EEntityTypeOther, aEntityTypeNames, iEntityTypeNamesCount, "other"},
        {EWeaponTypePhysics, aWeaponTypeNames, iWeaponTypeNamesCount, "physics"},
        {EWeaponTypeRemote, aWeaponTypeNames, iWeaponTypeNamesCount, "remote"},
        {EWeaponTypePistol, aWeaponTypeNames, iWeaponTypeNamesCount, "pistol"},
        {EWeaponTypeRocket, aWeaponTypeNames, iWeaponTypeNamesCount, "rocket"},
        {EWeaponPreferenceNormal, aWeaponPreferenceNames, iWeaponPreferenceNamesCount, "normal"},
        {EWeaponPreferenceHighest, aWeaponPreferenceNames, iWeaponPreferenceNamesCount, "highest"},
        {EBotIntelligenceFool, aBotIntelligenceNames, iBotIntelligenceNamesCount, "fool"},
        {EBotIntelligenceStupid, aBotIntelligenceNames, iBotIntelligenceNamesCount, "stupied"},
        {EBotIntelligencePro, aBotIntelligenceNames, iBotIntelligenceNamesCount, "pro"},
        {EBotTaskFindHealth, aBotTaskNames, iBotTaskNamesCount, "find health"},
        {EBotTaskFindAmmo, aBotTaskNames, iBotTaskNamesCount, "find ammo"},
        {EBotTaskChaseEnemy, aBotTaskNames, iBotTaskNamesCount, "chase enemy"},
        {EBotTaskFindEnemy, aBotTaskNames, iBotTaskNamesCount, "find enemy"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.szName, Text(kest::name_of(c.iValue, c.aTable, c.iCount)));
        // The preference table has "lowest" twice, so a name from it need not read back as the
        // value it came from; it is checked in one direction only.
        if (c.aTable != aWeaponPreferenceNames)
        {
            EXPECT_EQ(c.iValue, kest::value_of(c.szName, c.aTable, c.iCount)) << c.szName;
        }
    }
    // The find tasks search items of the entity type with the same value.
    EXPECT_EQ(EEntityTypeHealth, EBotTaskFindHealth);
    EXPECT_EQ(EEntityTypeArmor, EBotTaskFindArmor);
    EXPECT_EQ(EEntityTypeWeapon, EBotTaskFindWeapon);
    EXPECT_EQ(EEntityTypeAmmo, EBotTaskFindAmmo);
}
} // namespace
