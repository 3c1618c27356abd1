/*
 * Turns the current mod's weapons section into CWeapon objects, taking its lines in file order. A
 * weapon line is parsed by CWeaponReader into a local weapon and ammunition lists; only when the
 * whole line is accepted are its classes added to CItems and the weapon to CWeapons. A "default"
 * line instead sets default ammunition counts for weapons looked up by name, so it has to follow
 * the lines that define them. CMod must already hold the mod name and the team names, and the item
 * registry must have been cleared beforehand, since classes are added to it here.
 */
#include "config_weapons.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kest/text.h"
#include "kest/vector.h"

#include "item.h"
#include "mod.h"
#include "types.h"
#include "weapon.h"

namespace
{
// How a numeric weapon parameter is stored.
enum
{
    EFieldByte,         // low 8 bits, per mode
    EFieldInt,          // 32-bit integer, per mode
    EFieldSeconds,      // milliseconds / 1000, per mode
    EFieldHolster,      // milliseconds / 1000, one value
    EFieldZoomDistance, // the number squared, secondary minimum distance
    EFieldZoomTime,     // milliseconds / 1000, secondary shot time
};

// Ties a parameter name to the place its number goes. Only the member pointer that iField calls
// for is used: pBytes for EFieldByte, pInts for EFieldInt, pFloats for EFieldSeconds. The other
// kinds write to fixed members in ReadValue and leave all three null. A new row must fill the
// pointer matching its iField, as going through a null member pointer is undefined.
struct CNumericParameter
{
    const char* szName;
    int iField;
    // These point to member arrays of two elements, indexed by mode: 0 primary, 1 secondary.
    unsigned char (CWeapon::*pBytes)[2];
    int (CWeapon::*pInts)[2];
    float (CWeapon::*pFloats)[2];
};

const CNumericParameter aNumericParameters[] = {
    {"clip", EFieldByte, &CWeapon::iClipSize, nullptr, nullptr},
    {"damage", EFieldByte, &CWeapon::iDamage, nullptr, nullptr},
    {"delay", EFieldSeconds, nullptr, nullptr, &CWeapon::fShotTime},
    {"reload", EFieldSeconds, nullptr, nullptr, &CWeapon::fReloadTime},
    {"holster", EFieldHolster, nullptr, nullptr, nullptr},
    {"default_ammo", EFieldByte, &CWeapon::iDefaultAmmo, nullptr, nullptr},
    {"max_ammo", EFieldByte, &CWeapon::iMaxAmmo, nullptr, nullptr},
    {"bullets", EFieldByte, &CWeapon::iAttackBullets, nullptr, nullptr},
    {"parabolic", EFieldInt, nullptr, &CWeapon::iParabolicDistance, nullptr},
    {"zoom_distance", EFieldZoomDistance, nullptr, nullptr, nullptr},
    {"zoom_time", EFieldZoomTime, nullptr, nullptr, nullptr},
};

const kest::string sDefaultKey("default");

// A decimal integer from the leading characters of the text, as "%d" reads it (blanks, a sign, digits).
// False when no digit can be read, the number is negative or does not fit an int.
bool ReadNumber(const kest::string& sText, int& iNumber)
{
    const char* szStart = sText.c_str();
    char* szEnd = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an ERANGE left from
    // earlier would make a good number fail.
    errno = 0;
    long iValue = std::strtol(szStart, &szEnd, 10);
    // The INT_MAX test matters where long is wider than int; elsewhere ERANGE catches the
    // overflow. Text after the digits is not looked at, so "30x" gives 30. On failure iNumber
    // keeps its value.
    if (szEnd == szStart || errno == ERANGE || iValue < 0 || iValue > INT_MAX)
        return false;
    iNumber = (int)iValue;
    return true;
}

// An ammunition class named in a weapon's parameters, added to the item registry once the weapon is valid.
struct CAmmoParameter
{
    kest::string sName;
    int iBullets;
};

// Collects one weapon's parameters from left to right without touching the registries, so a failed
// read can simply be dropped. Parameters kept per mode go to the mode reached so far: "damage 10,
// secondary, damage 50" leaves iDamage as {10, 50}.
class CWeaponReader
{
public:
    // Keeps the two pointers and a reference to the name, not copies, so all three must outlive
    // the reader.
    CWeaponReader(const char* szFile, const char* szSection, const kest::string& sWeapon)
        : m_szFile(szFile), m_szSection(szSection), m_sWeapon(sWeapon), m_iMode(0)
    {
    }

    // Applies every parameter of the (escaped) value; false at the first error (logged).
    bool Read(const kest::string& sValue)
    {
        kest::vector<kest::string> aParameters;
        kest::split(sValue, aParameters, ',', true);
        for (const kest::string& sParameter : aParameters)
        {
            kest::vector<kest::string> aWords;
            // The word count picks the reader: one word is a flag, two are a name and a value,
            // more can only be "ammo". A lone "ammo" therefore ends up in ReadFlag as an unknown
            // keyword.
            kest::split(sParameter, aWords, ' ', false);
            // "ammo" with its class and count pairs; a lone class without a count is a word-count error.
            bool bOk = aWords.size() == 1                            ? ReadFlag(aWords[0])
                       : aWords.size() == 2 && aWords[0] != "ammo" ? ReadValue(aWords[0], aWords[1])
                                                                   : ReadAmmo(aWords);
            // Parameters already applied stay in cWeapon, so the members below are meaningful only
            // after Read has returned true.
            if (!bOk)
                return false;
        }
        return true;
    }

    CWeapon cWeapon;
    // One list per mode, in the order the pairs were read.
    kest::vector<CAmmoParameter> aAmmos[2];

private:
    const char* Weapon() const { return m_sWeapon.c_str(); }

    // Returns false so that callers can log and fail in one statement.
    bool UnknownKeyword(const kest::string& sWord)
    {
        TVX_LOG(ELogLevelError, nullptr,
                "File \"%s\", section [%s], weapon %s, unknown keyword: %s or invalid parameters count.", m_szFile,
                m_szSection, Weapon(), sWord.c_str());
        return false;
    }

    bool ReadFlag(const kest::string& sWord)
    {
        // Nothing sets the mode back to 0, so primary values have to stand before "secondary". The
        // other flags concern the weapon as a whole and may stand on either side.
        if (sWord == "secondary")
        {
            cWeapon.bHasSecondary = true;
            m_iMode = 1;
        }
        else if (sWord == "same_ammo")
            cWeapon.bSameAmmo = true;
        else if (sWord == "force_aim")
            cWeapon.bForceAim = true;
        else if (sWord == "background_reload")
            cWeapon.bBackgroundReload = true;
        else if (sWord == "add_clip")
            cWeapon.bAddClip = true;
        else
            return UnknownKeyword(sWord);
        return true;
    }

    // Names with a text value are handled first, then "range" with its milder error handling, and
    // only then must the value be a number. An invalid type, team or number ends the weapon's
    // definition; an invalid preference or range does not.
    bool ReadValue(const kest::string& sName, const kest::string& sValue)
    {
        if (sName == "type")
        {
            int iType = kest::value_of(sValue, aWeaponTypeNames, iWeaponTypeNamesCount);
            if (iType < 0)
            {
                TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], weapon %s, invalid weapon type: %s.",
                        m_szFile, m_szSection, Weapon(), sValue.c_str());
                return false;
            }
            cWeapon.SetType(iType);
            return true;
        }
        if (sName == "preference")
        {
            int iPreference = kest::value_of(sValue, aWeaponPreferenceNames, iWeaponPreferenceNamesCount);
            if (iPreference < 0)
                TVX_LOG(ELogLevelError, nullptr,
                        "File \"%s\", section [%s], weapon %s, invalid preference: %s, using 'lowest'.", m_szFile,
                        m_szSection, Weapon(), sValue.c_str());
            else
                cWeapon.iBotPreference = iPreference;
            return true; // not an error that ends the definition
        }
        if (sName == "team")
        {
            // The index in the mod's team list becomes the team, so that list must be filled
            // before weapons are read.
            int iTeam = CMod::aTeamNames.find(sValue);
            if (iTeam < 0)
            {
                TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], weapon %s, invalid team: %s.", m_szFile,
                        m_szSection, Weapon(), sValue.c_str());
                return false;
            }
            cWeapon.iTeam = iTeam;
            return true;
        }
        int iNumber = 0;
        // Stored squared for the current mode: 1000 becomes 1000000. The casts come before the
        // product because an int would overflow from 46341 on.
        if (sName == "range")
        {
            // Farthest distance at which the mode is worth a shot (0: no limit). Configurations from before
            // the range was used may hold anything there: such a value is reported and the weapon kept.
            if (ReadNumber(sValue, iNumber))
                cWeapon.fMaxDistanceSqr[m_iMode] = (float)iNumber * (float)iNumber;
            else
                TVX_LOG(ELogLevelError, nullptr,
                        "File \"%s\", section [%s], weapon %s, invalid number: %s for parameter %s, no range.",
                        m_szFile, m_szSection, Weapon(), sValue.c_str(), sName.c_str());
            return true;
        }
        // Checked before the name is looked up, so an unknown name with an unreadable number is
        // reported as an invalid number.
        if (!ReadNumber(sValue, iNumber))
        {
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], weapon %s, invalid number: %s for parameter %s.", m_szFile,
                    m_szSection, Weapon(), sValue.c_str(), sName.c_str());
            return false;
        }

        for (const CNumericParameter& cParameter : aNumericParameters)
        {
            if (sName != cParameter.szName)
                continue;
            // The float divisor keeps the fraction: 1500 milliseconds become 1.5 seconds.
            float fSeconds = iNumber / 1000.0f;
            switch (cParameter.iField)
            {
            // 255 is the largest number that is kept unchanged; 300 is stored as 44.
            case EFieldByte:
                (cWeapon.*cParameter.pBytes)[m_iMode] = (unsigned char)(iNumber & 0xFF);
                break;
            case EFieldInt:
                (cWeapon.*cParameter.pInts)[m_iMode] = iNumber;
                break;
            case EFieldSeconds:
                (cWeapon.*cParameter.pFloats)[m_iMode] = fSeconds;
                break;
            case EFieldHolster:
                cWeapon.fHolsterTime = fSeconds;
                break;
            case EFieldZoomDistance:
                // Goes to the secondary mode whatever m_iMode is, so the parameter may also stand
                // before "secondary".
                cWeapon.fMinDistanceSqr[1] = (float)iNumber * (float)iNumber;
                break;
            case EFieldZoomTime:
                // The same element that "delay" sets after "secondary"; of the two, the later one
                // in the line counts.
                cWeapon.fShotTime[1] = fSeconds;
                break;
            }
            return true;
        }
        return UnknownKeyword(sName);
    }

    // Reads "ammo" followed by pairs of class name and bullet count. Longer parameters with
    // another first word arrive here as well and are refused by the first test.
    bool ReadAmmo(const kest::vector<kest::string>& aWords)
    {
        if (aWords[0] != "ammo")
        {
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], weapon %s: unknown parameter %s.", m_szFile,
                    m_szSection, Weapon(), aWords[0].c_str());
            return false;
        }
        // The keyword plus whole pairs makes an odd count: "ammo a 30 b 5" has five words and two
        // pairs.
        if (aWords.size() % 2 == 0)
        {
            TVX_LOG(ELogLevelError, nullptr, "File \"%s\", section [%s], weapon %s: invalid parameters count for %s.",
                    m_szFile, m_szSection, Weapon(), aWords[0].c_str());
            return false;
        }
        for (int i = 1; i + 1 < aWords.size(); i += 2)
        {
            int iBullets = 0;
            // ReadNumber accepts 0, which is no use as a bullet count, hence the extra test.
            if (!ReadNumber(aWords[i + 1], iBullets) || iBullets < 1)
            {
                TVX_LOG(ELogLevelError, nullptr,
                        "File \"%s\", section [%s], weapon %s, invalid parameter for '%s' ammo's count: %s.", m_szFile,
                        m_szSection, Weapon(), aWords[i].c_str(), aWords[i + 1].c_str());
                return false;
            }
            // Appending lets several "ammo" parameters in one mode add up instead of replacing
            // each other.
            CAmmoParameter& cAmmo = aAmmos[m_iMode].emplace_back();
            // The entry outlives aWords, which is gone once this parameter has been read, so it
            // gets its own text.
            cAmmo.sName = aWords[i].duplicate();
            cAmmo.iBullets = iBullets;
        }
        return true;
    }

    const char* m_szFile;
    const char* m_szSection;
    const kest::string& m_sWeapon;
    int m_iMode; // mode the parameters address: 0 primary, 1 after "secondary"
};

// Registers a weapon only after its whole value was accepted; a line with an error leaves neither
// a weapon nor item classes behind.
void LoadWeapon(const char* szFile, const char* szSection, const kest::string& sName, const kest::string& sValue)
{
    // The escaping is done on a duplicate because the original belongs to the file's contents,
    // which are written back on a save.
    kest::string sEscaped = sValue.duplicate();
    kest::escape(sEscaped);
    CWeaponReader cReader(szFile, szSection, sName);
    if (!cReader.Read(sEscaped))
        return;

    TVX_LOG(ELogLevelDebug, nullptr, "  %s", sName.c_str());
    // The reader's weapon ends with this function, so a heap copy is made for CWeapons; it is not
    // freed here.
    CWeapon* pWeapon = new CWeapon(cReader.cWeapon);
    pWeapon->pWeaponClass = CItems::AddItemClass(EEntityTypeWeapon, sName, FEntityNone, 0);
    for (int iMode = 0; iMode < 2; ++iMode)
        for (const CAmmoParameter& cAmmo : cReader.aAmmos[iMode])
        {
            // The weapon refers to its ammunition through the registry's entries, with the list
            // index again being the mode.
            pWeapon->aAmmos[iMode].push_back(
                CItems::AddItemClass(EEntityTypeAmmo, cAmmo.sName, FEntityNone, cAmmo.iBullets));
            TVX_LOG(ELogLevelDebug, nullptr, "    ammo %s (%u bullets)", cAmmo.sName.c_str(), (unsigned)cAmmo.iBullets);
        }
    // Comes last, so that the weapon is handed over with its class and ammunition lists complete.
    CWeapons::Add(pWeapon);
}

// Reads items made of a weapon name and up to two counts, primary then secondary, as in "a 30 2".
// Errors in the counts are logged and replaced by the weapon's own defaults where it has a clip;
// only an unknown weapon is skipped.
void LoadDefaults(const char* szFile, const char* szSection, const kest::string& sValue)
{
    kest::string sEscaped = sValue.duplicate();
    kest::escape(sEscaped);
    kest::vector<kest::string> aItems;
    kest::split(sEscaped, aItems, ',', true);
    for (const kest::string& sItem : aItems)
    {
        kest::vector<kest::string> aWords;
        kest::split(sItem, aWords, ' ', false);
        int iId = CWeapons::GetIdFromWeaponName(aWords[0]);
        if (iId < 0)
        {
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons: unknown weapon '%s', skipping.", szFile, szSection,
                    aWords[0].c_str());
            continue;
        }
        const CWeapon* pWeapon = CWeapons::Get(iId)->GetBaseWeapon();
        const char* szWeapon = aWords[0].c_str();
        bool bPrimary = pWeapon->iClipSize[0] != 0;
        // A secondary mode that shares the primary ammunition takes no count of its own.
        bool bSecondary = pWeapon->bHasSecondary && !pWeapon->bSameAmmo;
        // A weapon with both counts needs three words. A mismatch is only logged: missing counts
        // are dealt with below and surplus words are ignored.
        if (aWords.size() != 1 + (bPrimary ? 1 : 0) + (bSecondary ? 1 : 0))
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons, weapon '%s': invalid parameters count.", szFile,
                    szSection, szWeapon);

        // -1 stands for "no count read". It can't be mistaken for a configured one, as ReadNumber
        // refuses negative numbers, and an explicit 0 stays 0.
        int iPrimary = -1, iSecondary = -1;
        // The size test protects aWords[1], since a wrong word count did not end the item.
        if (bPrimary && aWords.size() >= 2 && !ReadNumber(aWords[1], iPrimary))
        {
            iPrimary = -1;
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons, weapon '%s': invalid parameter %s.", szFile,
                    szSection, szWeapon, aWords[1].c_str());
        }
        if (bSecondary && aWords.size() >= 3 && !ReadNumber(aWords[2], iSecondary))
        {
            iSecondary = -1;
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons, weapon '%s': invalid parameter %s.", szFile,
                    szSection, szWeapon, aWords[2].c_str());
        }
        if (bPrimary && iPrimary < 0)
        {
            iPrimary = pWeapon->iDefaultAmmo[0];
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons, weapon '%s': using default primary %u.", szFile,
                    szSection, szWeapon, (unsigned)iPrimary);
        }
        // Without a secondary clip no default is taken, and a count still at -1 is passed on as 0
        // below.
        if (pWeapon->iClipSize[1] != 0 && iSecondary < 0)
        {
            iSecondary = pWeapon->iDefaultAmmo[1];
            TVX_LOG(ELogLevelError, nullptr,
                    "File \"%s\", section [%s], 'default' weapons, weapon '%s': using default secondary %u.", szFile,
                    szSection, szWeapon, (unsigned)iSecondary);
        }
        CWeapons::SetDefault(iId, iPrimary < 0 ? 0 : iPrimary, iSecondary < 0 ? 0 : iSecondary);
    }
}
} // namespace

void CConfigWeapons::Load(const kest::ini_file& iniFile)
{
    // Done before the section is looked up, so a configuration without one leaves no weapons from
    // an earlier load.
    CWeapons::Clear();

    const char* szFile = iniFile.name.c_str();
    kest::string_buffer sbSection;
    sbSection.append(CMod::sModName);
    sbSection.append(".weapons");
    kest::string sSection(sbSection.c_str(), sbSection.size(), true);
    kest::ini_file::const_iterator itSection = iniFile.find(sSection);
    if (itSection == iniFile.sections.end())
    {
        TVX_LOG(ELogLevelWarning, nullptr, "  No weapons available.");
        return;
    }
    TVX_LOG(ELogLevelDebug, nullptr, "Weapons:");
    const char* szSection = itSection->name.c_str();
    for (const kest::ini_section::config& cConfig : itSection->configs)
    {
        // "default" is reserved as a key and can't name a weapon. Its line sees only the weapons
        // added by the lines above it.
        if (cConfig.key == sDefaultKey)
            LoadDefaults(szFile, szSection, cConfig.value);
        else
            LoadWeapon(szFile, szSection, cConfig.key, cConfig.value);
    }
}
