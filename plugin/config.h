#pragma once
// The configuration file "config.ini": read once at load, it sets the log levels and log file, the bot
// quota, selects the mod and fills its bot names, teams and models; its "User access" section is the access
// table. The file is written back (with the rest of it as it was) whenever an access or the bot quota
// changes.
#include "kest/ini_file.h"
#include "kest/string.h"

#include "types.h"

class CConfiguration
{
public:
    // Set by changes that must be saved; cleared by a successful save and by a successful Load.
    static bool bModified;

    // Path of the configuration file (copied). Set before Load, or before the first SetClientAccess when
    // there is no file yet.
    static void SetFileName(const char* szPath);
    static const kest::string& GetFileName() { return m_iniFile.name; }

    // Reads the file and hands its contents to the logger and the mod. Both folder names in lower case.
    // Returns the mod id of the selected mod section (EModId_HL2DM without a match), or -1 when the file
    // can't be read. Invalid values are logged with file and section and leave their defaults.
    static TModId Load(const kest::string& sGameFolder, const kest::string& sModFolder);

    // Items, object models and weapons of the current mod; called by Load once the mod is selected.
    static void LoadItemsAndWeapons();

    // Writes the file back if it was changed: 0 (also when nothing was to be saved), or 2 when it can't be
    // written; the old file is then untouched and bModified stays set, so a later Save tries again.
    static int Save();

    // Access flags of a network id from "User access"; 0 when missing, empty or invalid (invalid is logged).
    static TCommandAccessFlags GetClientAccess(const kest::string& sSteamId);

    // Stores the flags' text for the id in "User access" (section and key appended if missing) and saves
    // at once. Without an unsaved change the file is read again first, so edits made to it meanwhile stay.
    // Returns the result of Save, or -1 (logged, nothing changed) for an id that can't be a key line of its
    // own: empty, blank at an end, or holding a line end, ';', '=', '[', ']' or '\'.
    static int SetClientAccess(const kest::string& sSteamId, TCommandAccessFlags iFlags);

    // Stores the bot quota as "bot_quota" in [General] (section and key appended if missing) and saves at
    // once, as SetClientAccess does. Returns the result of Save.
    static int SetBotQuota(int iQuota);

    // Forgets the file's contents (the path stays), and what they set goes back to its defaults.
    static void Clear();

    // What the file sets, at its defaults: bot names and quota, mod name, teams and models. Load starts
    // from them, so that what a file does not set keeps them.
    static void ResetSettings();

private:
    // Sets one value in the file as it is on disk now (read again unless a change of ours is unsaved), so
    // that edits made to it since it was read stay, and saves at once.
    static int StoreValue(const char* szSection, const kest::string& sKey, const kest::string& sValue);

    static kest::ini_file m_iniFile;
};
