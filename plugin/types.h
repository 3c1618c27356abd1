#pragma once
// Shared types of the plugin: the process-wide scratch buffers, the enumerations and flag sets of every
// subsystem, and their name tables with the conversions between values, flag sets and texts.
//
// A name table is a fixed array of lower-case texts built once at load. For an enumeration entry i is the
// text of value i; for a flag set entry i is the text of the flag 1 << i. Matching is exact and
// case-sensitive. Every text form of an enumeration or flag set comes from its table here.
#include "kest/string.h"

#include "logging.h"

// Size of the two process-wide scratch buffers.
const int iBufferSize = 2048;
// For building paths and texts; a text produced here is valid until the next producer writes.
extern char szMainBuffer[iBufferSize];
// Holds the log line being formatted.
extern char szLogBuffer[iBufferSize];

// A name table: texts indexed by enumeration value or flag bit number.
typedef const kest::string TNameTable[];

namespace kest
{
// Text of an enumeration value outside its table.
extern const string sUnknownName;
// Text of an empty flag set.
extern const string sNoneName;

// The table's entry for iValue, or "unknown" when iValue is negative or not below iCount.
const string& name_of(int iValue, const string* aTable, int iCount);

// Index of the first entry equal to sText, or -1.
int value_of(const string& sText, const string* aTable, int iCount);

// The flag set named by space-separated names, or -1 when a word (an empty one included, so an empty
// text or two blanks in a row) names no flag. "none" is not accepted here.
int flags_of(const string& sText, const string* aTable, int iCount);

// Names of the set flags within the table, lowest bit first, joined by single spaces; "none" for 0;
// empty when no set bit lies within the table. Built in szMainBuffer: valid until that buffer is written
// again, so a caller that keeps it makes a copy (duplicate).
string flags_text(int iFlags, const string* aTable, int iCount);

// 0 (false) or 1 (true) for a boolean text, -1 for any other text.
int bool_of(const string& sText);
// "off" or "on".
const string& bool_text(bool bValue);
} // namespace kest

// The set of every flag of a table of iCount entries.
inline int AllFlags(int iCount) { return iCount >= 31 ? 0x7FFFFFFF : (1 << iCount) - 1; }

//------------------------------------------------------------------------------------------------------
// Booleans: entries 0..2 read as false, 3..5 as true.
extern TNameTable aBoolNames;
const int iBoolNamesCount = 6;

// Log levels (the values are in logging.h).
extern TNameTable aLogLevelNames;
const int iLogLevelNamesCount = 6;

//------------------------------------------------------------------------------------------------------
// Mod identifiers: the bot implementation that runs for a mod.
typedef int TModId;
enum
{
    EModId_Invalid = -1,
    EModId_HL2DM = 0, // Half-Life 2 Deathmatch
    EModId_CSS,       // Counter-Strike: Source, recognised by name only
    EModId_Daxil,     // recognised by name only
    EModId_Total
};
extern TNameTable aModIdNames;
const int iModIdNamesCount = EModId_Total;

//------------------------------------------------------------------------------------------------------
// Access flags of a client: which console commands it may run.
typedef int TCommandAccessFlags;
enum
{
    FCommandAccessNone = 0,
    FCommandAccessWaypoint = 1 << 0, // waypoint, path, area and item commands
    FCommandAccessBot = 1 << 1,      // bot commands
    FCommandAccessConfig = 1 << 2,   // configuration, admin, event display and version commands
    FCommandAccessAll = (1 << 3) - 1
};
extern TNameTable aCommandAccessFlagNames;
const int iCommandAccessFlagNamesCount = 3;

//------------------------------------------------------------------------------------------------------
// Waypoint types (16 bits).
typedef unsigned short TWaypointFlags;
enum
{
    FWaypointNone = 0,
    FWaypointStop = 1 << 0,
    FWaypointCamper = 1 << 1,
    FWaypointSniper = 1 << 2,
    FWaypointWeapon = 1 << 3,
    FWaypointAmmo = 1 << 4,
    FWaypointHealth = 1 << 5,
    FWaypointArmor = 1 << 6,
    FWaypointHealthMachine = 1 << 7,
    FWaypointArmorMachine = 1 << 8,
    FWaypointButton = 1 << 9,
    FWaypointSeeButton = 1 << 10,
    FWaypointAll = (1 << 11) - 1
};
extern TNameTable aWaypointFlagNames;
const int iWaypointFlagNamesCount = 11;

// Path types (16 bits). FPathDemo has no name: with it the low 15 bits hold a demo number.
typedef unsigned short TPathFlags;
enum
{
    FPathNone = 0,
    FPathCrouch = 1 << 0,
    FPathJump = 1 << 1,
    FPathBreak = 1 << 2,
    FPathSprint = 1 << 3,
    FPathLadder = 1 << 4,
    FPathStop = 1 << 5,
    FPathDamage = 1 << 6,
    FPathFlashlight = 1 << 7,
    FPathDoor = 1 << 8,
    FPathTotem = 1 << 9,
    FPathAll = (1 << 10) - 1,
    FPathDemo = 1 << 15
};
extern TNameTable aPathFlagNames;
const int iPathFlagNamesCount = 10;

// How waypoints and paths are drawn. One table serves both; paths use its first two entries.
typedef int TWaypointDrawFlags;
enum
{
    FWaypointDrawNone = 0,
    FWaypointDrawLine = 1 << 0,
    FWaypointDrawBeam = 1 << 1,
    FWaypointDrawBox = 1 << 2,
    FWaypointDrawText = 1 << 3,
    FWaypointDrawAll = (1 << 4) - 1
};
typedef int TPathDrawFlags;
enum
{
    FPathDrawNone = 0,
    FPathDrawLine = 1 << 0,
    FPathDrawBeam = 1 << 1,
    FPathDrawAll = (1 << 2) - 1
};
extern TNameTable aDrawTypeNames;
const int iWaypointDrawTypeNamesCount = 4;
const int iPathDrawTypeNamesCount = 2;

//------------------------------------------------------------------------------------------------------
// Entity types of the item registry; 0..3 equal the find tasks of the deathmatch bot.
typedef int TEntityType;
enum
{
    EEntityTypeHealth = 0,
    EEntityTypeArmor,
    EEntityTypeWeapon,
    EEntityTypeAmmo,
    EEntityTypeButton,
    EEntityTypeDoor,
    EEntityTypeObject,
    EEntityTypeOther,
    EEntityTypeTotal
};
extern TNameTable aEntityTypeNames;
const int iEntityTypeNamesCount = EEntityTypeTotal;

// Entity flags (low 16 bits of an entity's flag word).
typedef int TEntityFlags;
enum
{
    FEntityNone = 0,
    FEntityUse = 1 << 0,
    FEntityRespawnable = 1 << 1,
    FEntityExplosive = 1 << 2,
    FEntityHeavy = 1 << 3,
    FEntityBox = 1 << 4,
    FEntityAll = (1 << 5) - 1
};
extern TNameTable aEntityFlagNames;
const int iEntityFlagNamesCount = 5;

// Entity flags from text: "none" is the empty set, otherwise as kest::flags_of (-1 when invalid).
int EntityFlagsOf(const kest::string& sText);

// What is drawn of an item.
typedef int TItemDrawFlags;
enum
{
    FItemDrawNone = 0,
    FItemDrawName = 1 << 0,
    FItemDrawBox = 1 << 1,
    FItemDrawWaypoint = 1 << 2,
    FItemDrawAll = (1 << 3) - 1
};
extern TNameTable aItemDrawFlagNames;
const int iItemDrawFlagNamesCount = 3;

//------------------------------------------------------------------------------------------------------
// Weapon types; physics and manual fire without ammunition, grenade..remote form the grenade family,
// pistol..rocket are firearms.
typedef int TWeaponType;
enum
{
    EWeaponTypePhysics = 0,
    EWeaponTypeManual,
    EWeaponTypeGrenade,
    EWeaponTypeFlash,
    EWeaponTypeSmoke,
    EWeaponTypeRemote,
    EWeaponTypePistol,
    EWeaponTypeShotgun,
    EWeaponTypeRifle,
    EWeaponTypeSniper,
    EWeaponTypeRocket,
    EWeaponTypeTotal
};
extern TNameTable aWeaponTypeNames;
const int iWeaponTypeNamesCount = EWeaponTypeTotal;

// How much bots want a weapon. Values 0 and 1 share the text "lowest", which reads as 0.
typedef int TWeaponPreference;
enum
{
    EWeaponPreferenceLowest = 0,
    EWeaponPreferenceLow,
    EWeaponPreferenceNormal,
    EWeaponPreferenceHigh,
    EWeaponPreferenceHighest,
    EWeaponPreferenceTotal
};
extern TNameTable aWeaponPreferenceNames;
const int iWeaponPreferenceNamesCount = EWeaponPreferenceTotal;

//------------------------------------------------------------------------------------------------------
// Bot intelligence, 0 (worst) to 4 (best).
typedef int TBotIntelligence;
enum
{
    EBotIntelligenceFool = 0,
    EBotIntelligenceStupid,
    EBotIntelligenceNormal,
    EBotIntelligenceSmart,
    EBotIntelligencePro,
    EBotIntelligenceTotal
};
extern TNameTable aBotIntelligenceNames;
const int iBotIntelligenceNamesCount = EBotIntelligenceTotal;

// Tasks of the deathmatch bot; the find tasks 0..3 equal the entity types health..ammo.
typedef int TBotTask;
enum
{
    EBotTaskInvalid = -1,
    EBotTaskFindHealth = 0,
    EBotTaskFindArmor,
    EBotTaskFindWeapon,
    EBotTaskFindAmmo,
    EBotTaskChaseEnemy,
    EBotTaskFindEnemy,
    EBotTaskTotal
};
extern TNameTable aBotTaskNames;
const int iBotTaskNamesCount = EBotTaskTotal;
