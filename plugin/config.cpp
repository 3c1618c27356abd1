/*
 * Loads the INI file into static settings of the mod, the bot quota and the loggers, and writes
 * single values back to it. Load parses the file, resets the settings, applies the [General]
 * section, picks the mod section that fits the game and mod folders, and then reads that section's
 * teams and models before the items and weapons. The parsed model stays in memory afterwards:
 * access lookups read it on demand, and the setters change it through StoreValue, which saves at
 * once. A flag for unsaved changes links these steps, deciding whether Save writes and whether
 * StoreValue may reread the file first.
 */
#include "config.h"

#include "config_items.h"
#include "config_weapons.h"

#include <cstdio>
#include <cstring>

#include "kest/file.h"
#include "kest/log.h"
#include "kest/text.h"
#include "kest/vector.h"

#include "bot_quota.h"
#include "logging.h"
#include "mod.h"

// True while the model holds a change that is not on disk. StoreValue sets it; a successful Save,
// a successful Load and Clear reset it.
bool CConfiguration::bModified = false;
kest::ini_file CConfiguration::m_iniFile;

namespace
{
const char* const szGeneralSection = "General";
const char* const szUserAccessSection = "User access";
const char* const szModSectionSuffix = ".mod";
// Also a section name once the suffix is added: LoadTeamsAndModels then looks for
// [HalfLife2Deathmatch.mod].
const char* const szDefaultModName = "HalfLife2Deathmatch";
const char* const szBotQuotaKey = "bot_quota";

// The value of the first entry with that key, or null.
const kest::string* FindValue(const kest::ini_section& cSection, const kest::string& sKey)
{
    // The result points into the section's own entry, so it must not be used after the section is
    // changed or reloaded.
    kest::ini_section::const_iterator it = cSection.find(sKey);
    return it == cSection.configs.end() ? nullptr : &it->value;
}

// Splits a list value at commas into trimmed owning pieces, lower-cased when asked. An unescaped list
// splits only at commas without a backslash before them, resolves the escapes of each piece and trims it
// afterwards, so "Be\,ta" gives the one item "Be,ta" and an escaped blank at an end ("a\ ") is trimmed
// like any other. The value itself is never written: the INI model keeps the admin's text for the next
// save.
void SplitList(const kest::string& sValue, kest::vector<kest::string>& aOut, bool bUnescape, bool bLowerCase)
{
    if (!bUnescape)
    {
        // Made without a copy of the characters, which is why lowering the case has to copy first.
        kest::string sText(sValue.c_str(), sValue.size(), false);
        if (bLowerCase)
            kest::lower_case(sText); // copies before writing
        kest::split(sText, aOut, ',', true);
        return;
    }
    const char* s = sValue.c_str();
    int iLen = sValue.size();
    int iStart = 0;
    // Runs one step past the last character so that the end of the text closes the last piece like
    // a comma does. An empty value therefore gives one empty piece, and "a," gives "a" and an
    // empty one.
    for (int i = 0; i <= iLen; ++i)
    {
        // A backslash that is the very last character has nothing to escape and stays part of the
        // piece. In "Be\,ta,x" the backslash at 2 skips the comma at 3, so the first cut is at 6
        // and the pieces are "Be\,ta" and "x" before unescaping.
        if (i + 1 < iLen && s[i] == '\\')
        {
            ++i; // the next character is taken as it is
            continue;
        }
        if (i < iLen && s[i] != ',')
            continue;
        // An owning copy, because the calls below rewrite the piece in place and the model's text
        // must stay as it is.
        kest::string sPiece(s + iStart, i - iStart, true);
        kest::escape(sPiece);
        kest::trim(sPiece);
        if (bLowerCase)
            kest::lower_case(sPiece);
        aOut.push_back(std::move(sPiece));
        iStart = i + 1;
    }
}

// A key the INI syntax keeps as written: not empty, no blanks at its ends (they are trimmed on reading)
// and none of the characters that end or split a line.
bool IsPlainKey(const kest::string& sKey)
{
    if (sKey.empty())
        return false;
    const char* const szBlanks = " \t";
    // Needs the check for an empty key above, as it reads the last character. strchr also finds
    // the terminator, so a zero character at either end is refused here too.
    if (std::strchr(szBlanks, sKey[0]) || std::strchr(szBlanks, sKey[sKey.size() - 1]))
        return false;
    for (int i = 0; i < sKey.size(); ++i)
    {
        char c = sKey[i];
        // Colons are not in this list, so ids that contain them can be stored as keys.
        if (c == 0 || c == '\n' || c == '\r' || c == ';' || c == '=' || c == '[' || c == ']' || c == '\\')
            return false;
    }
    return true;
}

void LogList(const kest::vector<kest::string>& aList)
{
    for (const kest::string& s : aList)
        TVX_LOG(ELogLevelDebug, nullptr, "  %s", s.c_str());
}

bool Contains(const kest::vector<kest::string>& aList, const kest::string& sText)
{
    for (const kest::string& s : aList)
        if (s == sText)
            return true;
    return false;
}

// Reads a log level key; true with the level when present and valid.
bool ReadLogLevel(const char* szFile, const kest::ini_section& cSection, const char* szKey, TLogLevel& iLevel)
{
    const kest::string* pValue = FindValue(cSection, szKey);
    if (pValue == nullptr)
        return false;
    // A negative result means the text names no known level; iLevel is then left untouched and the
    // caller keeps the level in force.
    int iValue = kest::value_of(*pValue, aLogLevelNames, iLogLevelNamesCount);
    if (iValue < 0)
    {
        TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s]: invalid log level %s.", szFile,
                cSection.name.c_str(), pValue->c_str());
        return false;
    }
    iLevel = iValue;
    return true;
}

// Applies each key on its own: a bad value is logged and leaves that setting as it was, without
// stopping the rest. The console level comes first so that it already governs the messages of the
// keys after it.
void LoadGeneral(const char* szFile, const kest::ini_section& cGeneral)
{
    const char* szSection = cGeneral.name.c_str();
    TLogLevel iLevel;

    if (ReadLogLevel(szFile, cGeneral, "console_log_level", iLevel))
    {
        CLogger::iConsoleLevel = iLevel;
        TVX_LOG(ELogLevelInfo, nullptr, "Console log level: %s.", FindValue(cGeneral, "console_log_level")->c_str());
    }

    if (const kest::string* pValue = FindValue(cGeneral, "file_log"))
    {
        // The old log is closed before the new name is checked, so a refused name ends file
        // logging instead of continuing in the old file. Without the key, a log that is already
        // open stays open.
        kest::log::close_file();
        // Opening truncates: a log file that is this very file would wipe the configuration out.
        if (!kest::file::same_file(pValue->c_str(), szFile) && kest::log::open_file(pValue->c_str()))
            TVX_LOG(ELogLevelInfo, nullptr, "Log to file: %s.", pValue->c_str());
        else
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s]: can't open log file %s.", szFile, szSection,
                    pValue->c_str());
    }

    if (ReadLogLevel(szFile, cGeneral, "file_log_level", iLevel))
    {
        kest::log::iFileLevel = iLevel;
        TVX_LOG(ELogLevelInfo, nullptr, "File log level: %s.", FindValue(cGeneral, "file_log_level")->c_str());
    }

    if (const kest::string* pValue = FindValue(cGeneral, "name_with_intelligence"))
    {
        int iValue = kest::bool_of(*pValue);
        if (iValue < 0)
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s]: invalid parameter %s for %s.", szFile,
                    szSection, pValue->c_str(), "name_with_intelligence");
        else
        {
            CMod::bIntelligenceInBotName = iValue != 0;
            TVX_LOG(ELogLevelDebug, nullptr, "Intelligence in bot name: %s.", pValue->c_str());
        }
    }

    if (const kest::string* pValue = FindValue(cGeneral, szBotQuotaKey))
    {
        int iQuota;
        // The range is tested only after the parse succeeded, since iQuota has no value before
        // that. 0 is accepted and turns the quota off; 255 is the largest value that passes.
        if (!kest::whole_number(pValue->c_str(), iQuota) || iQuota < 0 || iQuota > CBotQuota::iMaxQuota)
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s]: invalid parameter %s for %s.", szFile,
                    szSection, pValue->c_str(), szBotQuotaKey);
        else
        {
            CBotQuota::iQuota = iQuota;
            TVX_LOG(ELogLevelDebug, nullptr, "Bot quota: %d.", iQuota);
        }
    }

    kest::vector<kest::string> aNames;
    // Unescaped, so a bot name may contain a comma, and its case is kept. Without the key the list
    // ends up empty.
    if (const kest::string* pValue = FindValue(cGeneral, "names"))
        SplitList(*pValue, aNames, true, false);
    else
        TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s]: missing bot_names.", szFile, szSection);
    TVX_LOG(ELogLevelDebug, nullptr, "Bot names:");
    LogList(aNames);
    CMod::aBotNames = std::move(aNames);
}

// Finds the first ".mod" section whose games and mods lists hold the two folders. Returns the bot id and
// sets the mod name; without a match the default mod.
TModId SelectMod(const char* szFile, const kest::ini_file& cIni, const kest::string& sGameFolder,
                 const kest::string& sModFolder)
{
    for (const kest::ini_section& cSection : cIni.sections)
    {
        if (!kest::ends_with(cSection.name, szModSectionSuffix))
            continue;
        const char* szSection = cSection.name.c_str();
        const kest::string* pGames = FindValue(cSection, "games");
        const kest::string* pMods = FindValue(cSection, "mods");
        if (pGames == nullptr || pMods == nullptr)
        {
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], invalid mod section (missing games/mods keys).",
                    szFile, szSection);
            continue;
        }

        kest::vector<kest::string> aGames;
        SplitList(*pGames, aGames, false, true);
        // The list was lower-cased but the folder is compared as given, so the caller has to pass
        // the game folder in lower case.
        if (!Contains(aGames, sGameFolder))
            continue;
        // Unlike the games, the mod folders keep their case and may contain escaped commas.
        kest::vector<kest::string> aMods;
        SplitList(*pMods, aMods, true, false);
        if (!Contains(aMods, sModFolder))
            continue;

        TModId iModId = EModId_HL2DM;
        const kest::string* pBot = FindValue(cSection, "bot");
        if (pBot == nullptr)
            TVX_LOG(ELogLevelError, nullptr, "Not 'bot' key in section [%s]. Using default bot: hl2dm.", szSection);
        else
        {
            iModId = kest::value_of(*pBot, aModIdNames, iModIdNamesCount);
            if (iModId < 0)
            {
                TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], invalid bot -> %s.", szFile, szSection,
                        pBot->c_str());
                TVX_LOG(ELogLevelError, nullptr, "Using default bot: hl2dm.");
                iModId = EModId_HL2DM;
            }
        }
        int iSuffix = kest::string::length_of(szModSectionSuffix);
        // Cuts the four characters of the suffix: "Foo.mod" has 7, so the first 3 remain and the
        // mod is "Foo".
        CMod::sModName = kest::string(cSection.name.c_str(), cSection.name.size() - iSuffix, true);
        TVX_LOG(ELogLevelDebug, nullptr, "Current mod: '%s'.", CMod::sModName.c_str());
        return iModId;
    }

    TVX_LOG(ELogLevelError, nullptr, "File %s: there is no mod that matches current game & mod folders.", szFile);
    TVX_LOG(ELogLevelError, nullptr, "Using default mod '%s'.", szDefaultModName);
    CMod::sModName = kest::string(szDefaultModName);
    return EModId_HL2DM;
}

// Must run after SelectMod: it rebuilds the section name from CMod::sModName, which may also be
// the default mod's name.
void LoadTeamsAndModels(kest::ini_file& cIni)
{
    kest::string_buffer sbSection;
    sbSection.append(CMod::sModName).append(szModSectionSuffix);
    kest::ini_file::iterator itSection = cIni.find(sbSection);
    if (itSection == cIni.sections.end())
    {
        TVX_LOG(ELogLevelWarning, nullptr, "  No teams & models information.");
        return;
    }
    const kest::ini_section& cSection = *itSection;

    kest::vector<kest::string> aTeams;
    if (const kest::string* pTeams = FindValue(cSection, "teams"))
    {
        SplitList(*pTeams, aTeams, true, false);
        TVX_LOG(ELogLevelDebug, nullptr, "Team names:");
        LogList(aTeams);
        // A team's number is its position in the list: "red,spectators,unassigned" makes
        // spectators 1 and unassigned 2. A name that is not listed leaves the value set by
        // ResetSettings.
        int iUnassigned = aTeams.find(kest::string("unassigned"));
        if (iUnassigned >= 0)
            CMod::iUnassignedTeam = iUnassigned;
        int iSpectators = aTeams.find(kest::string("spectators"));
        if (iSpectators >= 0)
            CMod::iSpectatorTeam = iSpectators;
    }

    for (int i = 0; i < aTeams.size(); ++i)
    {
        if (aTeams[i] == "spectators")
            continue;
        kest::string_buffer sbKey;
        sbKey.append("models ").append(aTeams[i]);
        const kest::string* pModels = FindValue(cSection, sbKey);
        if (pModels == nullptr)
            continue;
        // Grows only as far as the last team that has a models key. With four teams and models for
        // team 2 alone the size is 3, so code that indexes by team must check the size first.
        if (CMod::aModelNames.size() <= i)
            CMod::aModelNames.resize(i + 1);
        // SplitList appends to its output, so the list has to be empty before the call.
        CMod::aModelNames[i].clear();
        SplitList(*pModels, CMod::aModelNames[i], true, false);
        TVX_LOG(ELogLevelDebug, nullptr, "Model names for team %s:", aTeams[i].c_str());
        LogList(CMod::aModelNames[i]);
    }
    // Moved only now because the loop above still reads the names.
    CMod::aTeamNames = std::move(aTeams);
}
} // namespace

// Has to be called before Load or Save, which take the file from this name.
void CConfiguration::SetFileName(const char* szPath) { m_iniFile.name = kest::string(szPath, true); }

// When the file can't be opened or read, returns EModId_Invalid before anything is reset, so the
// earlier settings stay in force. Otherwise returns a usable bot id even if no mod section
// matches.
TModId CConfiguration::Load(const kest::string& sGameFolder, const kest::string& sModFolder)
{
    m_iniFile.m_bTrimSpaces = true;
    int iResult = m_iniFile.load();
    const char* szFile = m_iniFile.name.c_str();
    if (iResult == kest::EIniCannotOpen || iResult == kest::EIniCannotRead)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error reading configuration file %s.", szFile);
        return EModId_Invalid;
    }
    bModified = false;
    // Comes before the sections are applied, so a key that was removed from the file falls back to
    // its default on a reload.
    ResetSettings();

    kest::ini_file::iterator itGeneral = m_iniFile.find(szGeneralSection);
    if (itGeneral == m_iniFile.sections.end())
        TVX_LOG(ELogLevelError, nullptr, "File %s, missing [General] section.", szFile);
    else
        LoadGeneral(szFile, *itGeneral);

    TModId iModId = SelectMod(szFile, m_iniFile, sGameFolder, sModFolder);
    LoadTeamsAndModels(m_iniFile);
    LoadItemsAndWeapons();
    return iModId;
}

void CConfiguration::LoadItemsAndWeapons()
{
    // Item classes first: the weapons section adds its weapon and ammunition classes to them.
    CConfigItems::Load(m_iniFile);
    CConfigWeapons::Load(m_iniFile);
}

int CConfiguration::Save()
{
    if (!bModified)
        return kest::EIniSuccess;
    int iResult = m_iniFile.save();
    // After a failed write the flag stays set: the next Save tries again, and StoreValue does not
    // reload the file over the pending change.
    if (iResult == kest::EIniSuccess)
        bModified = false;
    else
        TVX_LOG(ELogLevelError, nullptr, "Error writing configuration file %s.", m_iniFile.name.c_str());
    return iResult;
}

// Answers from the model in memory, so an edit made to the file by hand counts only after the next
// reload. A missing entry, an empty one and one with unreadable flags all give no access.
TCommandAccessFlags CConfiguration::GetClientAccess(const kest::string& sSteamId)
{
    const kest::ini_section& cSection = m_iniFile[szUserAccessSection];
    const kest::string* pValue = FindValue(cSection, sSteamId);
    if (pValue == nullptr || pValue->empty())
        return FCommandAccessNone;
    int iFlags = kest::flags_of(*pValue, aCommandAccessFlagNames, iCommandAccessFlagNamesCount);
    if (iFlags < 0)
    {
        TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], invalid access for %s: %s.",
                m_iniFile.name.c_str(), cSection.name.c_str(), sSteamId.c_str(), pValue->c_str());
        return FCommandAccessNone;
    }
    return iFlags;
}

// Returns -1 for an id that can't be a key, with the model untouched, and otherwise the result of
// the save. Clients already connected keep their flags; only the table changes here.
int CConfiguration::SetClientAccess(const kest::string& sSteamId, TCommandAccessFlags iFlags)
{
    if (!IsPlainKey(sSteamId))
    {
        TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], can't store access for steam id '%s'.",
                m_iniFile.name.c_str(), szUserAccessSection, sSteamId.c_str());
        return -1;
    }
    // The mask drops bits outside the full set before the flags are turned into names.
    kest::string sText =
        kest::flags_text(iFlags & FCommandAccessAll, aCommandAccessFlagNames, iCommandAccessFlagNamesCount);
    return StoreValue(szUserAccessSection, sSteamId, sText);
}

// Changes the file only: the running CBotQuota::iQuota is left to the caller. The range is not
// checked here, and a value outside 0 to CBotQuota::iMaxQuota would be rejected by the next Load.
int CConfiguration::SetBotQuota(int iQuota)
{
    char szValue[16];
    std::snprintf(szValue, sizeof(szValue), "%d", iQuota);
    return StoreValue(szGeneralSection, kest::string(szBotQuotaKey), kest::string(szValue));
}

int CConfiguration::StoreValue(const char* szSection, const kest::string& sKey, const kest::string& sValue)
{
    // The admin may have edited the file since it was read: the change goes into the file as it is now, so
    // writing it back does not undo those edits. A model with an unsaved change of its own is kept, and so
    // is one whose file is gone or can't be read.
    if (!bModified)
        m_iniFile.load();
    // Set after the reload above, which would otherwise replace the new value with the one on
    // disk.
    m_iniFile[szSection].set(sKey, sValue);
    // Without this Save would return success at once and write nothing.
    bModified = true;
    return Save();
}

// Discards the model without saving, so a change still pending from a failed write is lost.
void CConfiguration::Clear()
{
    m_iniFile.clear();
    bModified = false;
    ResetSettings();
}

// Covers the mod and quota settings only; log levels and an open log file outlive both a reload
// and Clear.
void CConfiguration::ResetSettings()
{
    CMod::bIntelligenceInBotName = true;
    CMod::aBotNames.clear();
    CMod::sModName.clear();
    CMod::aTeamNames.clear();
    CMod::iUnassignedTeam = 0;
    CMod::iSpectatorTeam = 1;
    CMod::aModelNames.clear();
    CBotQuota::iQuota = 0;
}
