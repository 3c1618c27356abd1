/*
 * Rebuilds the item registry from the parsed configuration in two passes, item classes first and
 * object models second. Sections are looked up through CMod::sModName, so the mod has to be
 * selected before loading starts. Each key and value of a section goes through a flag lookup and
 * ends up in CItems, which holds the results. Invalid flags are logged and loading goes on;
 * nothing is reported back to the caller.
 */
#include "config_items.h"

#include "kest/string.h"
#include "kest/text.h"
#include "kest/vector.h"

#include "item.h"
#include "logging.h"
#include "mod.h"
#include "types.h"

namespace
{
// The first section named the current mod's name followed by szSuffix, or null.
const kest::ini_section* FindModSection(const kest::ini_file& iniFile, const char* szSuffix)
{
    kest::string_buffer sbSection;
    // With the mod name M and the suffix ".items.health", the section looked up is
    // "M.items.health".
    sbSection.append(CMod::sModName).append(szSuffix);
    kest::string sSection(sbSection.c_str(), sbSection.size(), true);
    kest::ini_file::const_iterator it = iniFile.find(sSection);
    // The result points into iniFile.sections, so it is usable only while iniFile lives and its
    // sections stay as they are.
    return it == iniFile.sections.end() ? nullptr : &*it;
}

// Union of the valid flags of a class's comma-separated items; each item is read by its first word.
TEntityFlags ReadClassFlags(const char* szFile, const char* szSection, const kest::ini_section::config& cConfig)
{
    TEntityFlags iFlags = FEntityNone;
    kest::vector<kest::string> aItems;
    kest::split(cConfig.value, aItems, ',', true);
    for (const kest::string& sItem : aItems)
    {
        kest::vector<kest::string> aWords;
        kest::split(sItem, aWords, ' ', false);
        int iFlag = EntityFlagsOf(aWords[0]);
        // Only a negative result is an error; 0 passes and adds no flag. Skipping just this item
        // keeps the others: with an invalid second item, "a,b,c" yields the flags of a and c.
        if (iFlag < 0)
        {
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], invalid entity flag %s for %s.", szFile,
                    szSection, sItem.c_str(), cConfig.key.c_str());
            continue;
        }
        iFlags |= iFlag;
    }
    return iFlags;
}
} // namespace

void CConfigItems::Load(const kest::ini_file& iniFile)
{
    // Clearing has to come first, as it would drop classes added before it.
    CItems::ClearItemClasses();
    LoadItems(iniFile);
    LoadObjectModels(iniFile);
}

void CConfigItems::LoadItems(const kest::ini_file& iniFile)
{
    const char* szFile = iniFile.name.c_str();
    // Entities of no configured class are kept without a class: "other" has no section.
    for (int iType = 0; iType < CItems::iItemTypes; ++iType)
    {
        const kest::string& sType = kest::name_of(iType, aEntityTypeNames, iEntityTypeNamesCount);
        kest::string_buffer sbSuffix;
        sbSuffix.append(".items.").append(sType);
        const kest::ini_section* pSection = FindModSection(iniFile, sbSuffix.c_str());
        if (pSection == nullptr)
        {
            // Weapon and ammunition classes come from the weapons section.
            if (iType != EEntityTypeWeapon && iType != EEntityTypeAmmo)
                TVX_LOG(ELogLevelWarning, nullptr, "  No entities of type '%s' available.", sType.c_str());
            continue;
        }

        const char* szSection = pSection->name.c_str();
        // One class is added per key below, so the key count is the number to reserve.
        CItems::ReserveItemClasses(iType, pSection->configs.size());
        for (const kest::ini_section::config& cConfig : pSection->configs)
        {
            TEntityFlags iFlags = ReadClassFlags(szFile, szSection, cConfig);
            // A class without a single valid flag is still added, with FEntityNone. The last
            // argument carries the bullet count when the weapons loader adds ammunition; items
            // have none.
            CItems::AddItemClass(iType, cConfig.key, iFlags, 0);
        }
    }
}

void CConfigItems::LoadObjectModels(const kest::ini_file& iniFile)
{
    const kest::ini_section* pSection = FindModSection(iniFile, ".items.object.models");
    if (pSection == nullptr)
    {
        TVX_LOG(ELogLevelWarning, nullptr, "  No models of type 'object' available.");
        return;
    }
    const char* szFile = iniFile.name.c_str();
    const char* szSection = pSection->name.c_str();
    for (const kest::ini_section::config& cConfig : pSection->configs)
    {
        // The whole value goes into one lookup; it is not split at commas as in ReadClassFlags.
        int iFlags = EntityFlagsOf(cConfig.value);
        // Unlike in ReadClassFlags, 0 is refused too: an entry is there only to attach flags to a
        // model.
        if (iFlags <= 0)
        {
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], invalid object model flag: %s.", szFile,
                    szSection, cConfig.value.c_str());
            TVX_LOG(ELogLevelError, nullptr, "Can be one of: %s",
                    kest::flags_text(FEntityAll, aEntityFlagNames, iEntityFlagNamesCount).c_str());
            continue;
        }
        CItems::AddObjectFlags(cConfig.key, iFlags);
    }
}
