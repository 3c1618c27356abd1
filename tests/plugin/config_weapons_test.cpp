/*
 * Checks how CConfigWeapons::Load turns the weapons section of the current mod into entries of
 * CWeapons and entity classes of CItems. The fixture sets the mod name and the team names that the
 * loader depends on, writes a small configuration, parses it with kest::ini_file and passes it to
 * the loader. The tests then look weapons up by name and compare their fields, the logged messages
 * and the ammunition given on respawn. All these registries are static, so they are emptied around
 * each test and the mod's values are put back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kest/ini_file.h"

#include "config_weapons.h"
#include "item.h"
#include "mod.h"
#include "test_support.h"
#include "weapon.h"

namespace
{
std::string Text(const kest::string& s) { return std::string(s.c_str(), s.size()); }

class ConfigWeaponsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sFolder = m_cFolder.Path();
        m_sFile = m_sFolder + "/config.ini";
        CLogger::iConsoleLevel = ELogLevelTrace;
        kest::log::set_prefix("[Tarvex] ");
        // The name gets a copy of its own, because the static it comes from is assigned a new
        // value two lines below and has to be restored in TearDown.
        m_sOldModName = CMod::sModName.duplicate();
        m_aOldTeams = CMod::aTeamNames;
        // The loader looks for the section named after the mod, so this name has to match the
        // default section of Load, "HalfLife2Deathmatch.weapons".
        CMod::sModName = kest::string("HalfLife2Deathmatch");
        CMod::aTeamNames.clear();
        // A weapon stores its team as an index into this list, so the order matters: "team Rebels"
        // becomes 3.
        for (const char* sz : {"unassigned", "spectators", "Combine", "Rebels"})
            CMod::aTeamNames.push_back(kest::string(sz));
        CWeapons::Clear();
        CItems::ClearItemClasses();
    }

    void TearDown() override
    {
        // Weapons hold pointers to item classes, so they are cleared before the classes they point
        // to.
        CWeapons::Clear();
        CItems::ClearItemClasses();
        CMod::sModName = std::move(m_sOldModName);
        CMod::aTeamNames = m_aOldTeams;
    }

    // Loads the weapons of a configuration holding this weapons section body.
    void Load(const std::string& sSectionBody, const std::string& sSection = "HalfLife2Deathmatch.weapons")
    {
        {
            // The inner block closes the stream, and so writes its buffer out, before the ini
            // reader opens the file.
            std::ofstream f(m_sFile, std::ios::binary);
            f << "[General]\nnames = a\n\n[" << sSection << "]\n" << sSectionBody;
        }
        m_iniFile.name = kest::string(m_sFile.c_str(), true);
        // A failed assertion here leaves only this helper and not the calling test, so a broken
        // file shows up first as this failure and then through the checks that follow.
        ASSERT_EQ(kest::EIniSuccess, m_iniFile.load());
        m_cLog.Clear();
        CConfigWeapons::Load(m_iniFile);
    }

    // "File "<path>", section [HalfLife2Deathmatch.weapons]" followed by the rest.
    std::string Prefix() const { return "File \"" + m_sFile + "\", section [HalfLife2Deathmatch.weapons]"; }

    bool Logged(TLogLevel iLevel, const std::string& sMessage) const { return m_cLog.Logged(iLevel, sMessage); }
    int CountAt(TLogLevel iLevel) const { return m_cLog.Count(iLevel); }
    std::string Dump() const { return m_cLog.Dump(); }

    // Goes from the name to the id and from there to the weapon, and gives null for a name that
    // isn't registered, so tests assert the pointer before using it. Look a weapon up again after
    // each Load, since loading replaces the registered ones.
    static const CWeapon* Weapon(const char* szName)
    {
        const CWeaponWithAmmo* p = CWeapons::Get(CWeapons::GetIdFromWeaponName(kest::string(szName)));
        return p ? p->GetBaseWeapon() : nullptr;
    }

    CTempFolder m_cFolder{"tarvex_config_weapons"};
    CLogCapture m_cLog;
    std::string m_sFolder, m_sFile;
    kest::ini_file m_iniFile;
    kest::string m_sOldModName;
    kest::vector<kest::string> m_aOldTeams;
};

TEST_F(ConfigWeaponsTest, MissingSectionWarnsAndLeavesNoWeapons)
{
    Load("weapon_pistol = type pistol\n");
    ASSERT_EQ(1, CWeapons::Size());
    // The second configuration has weapons only for another mod. The pistol from the first load
    // must be gone, so the loader has to empty the registry even when it finds no section to read.
    Load("weapon_pistol = type pistol\n", "Other.weapons");
    EXPECT_EQ(0, CWeapons::Size());
    EXPECT_TRUE(Logged(ELogLevelWarning, "  No weapons available.")) << Dump();
    EXPECT_FALSE(Logged(ELogLevelDebug, "Weapons:"));
}

TEST_F(ConfigWeaponsTest, WeaponParametersAndTheirStorage)
{
    // Parameters are read from left to right, and "secondary" switches the target: what comes
    // before it goes to index 0 of the paired fields, what follows to index 1. That is why "clip",
    // "damage", "delay" and "ammo" may appear twice for weapon_smg1.
    Load("weapon_smg1 = type rifle, preference high, team Rebels, clip 300, damage 5, delay 250, reload 1500, "
         "holster 500, default_ammo 45, max_ammo 225, bullets 2, parabolic 70000, range 1000, force_aim, add_clip, "
         "background_reload, ammo item_ammo_smg1 45 item_ammo_smg1_large 225, secondary, clip 6, damage 100, "
         "zoom_time 300, delay 1000, zoom_distance 300, ammo item_ammo_smg1_grenade 1\n"
         "weapon_crowbar = bullets 3, type manual, damage 25\n"
         "weapon_crossbow = type sniper, secondary, delay 100, zoom_time 400\n"
         "weapon_rpg = clip 5, type rocket\n"
         "weapon_shotgun = type shotgun, secondary, same_ammo\n");
    ASSERT_EQ(5, CWeapons::Size()) << Dump();
    EXPECT_EQ(0, CountAt(ELogLevelError)) << Dump();
    EXPECT_EQ(0, CountAt(ELogLevelWarning)) << Dump();

    const CWeapon* pSmg = Weapon("weapon_smg1");
    ASSERT_NE(nullptr, pSmg);
    EXPECT_EQ(EWeaponTypeRifle, pSmg->iType);
    EXPECT_EQ(EWeaponPreferenceHigh, pSmg->iBotPreference);
    EXPECT_EQ(3, pSmg->iTeam);
    EXPECT_EQ(44, pSmg->iClipSize[0]); // 300 keeps its low 8 bits
    EXPECT_EQ(6, pSmg->iClipSize[1]);
    EXPECT_EQ(5, pSmg->iDamage[0]);
    EXPECT_EQ(100, pSmg->iDamage[1]);
    // Times are given in milliseconds and stored in seconds, so a delay of 250 becomes 0.25.
    EXPECT_FLOAT_EQ(0.25f, pSmg->fShotTime[0]);
    EXPECT_FLOAT_EQ(1.0f, pSmg->fShotTime[1]); // the later of zoom_time and the secondary delay
    EXPECT_FLOAT_EQ(1.5f, pSmg->fReloadTime[0]);
    EXPECT_FLOAT_EQ(0.5f, pSmg->fHolsterTime);
    EXPECT_EQ(45, pSmg->iDefaultAmmo[0]);
    EXPECT_EQ(225, pSmg->iMaxAmmo[0]);
    EXPECT_EQ(2, pSmg->iAttackBullets[0]);
    EXPECT_EQ(1, pSmg->iAttackBullets[1]);
    // 70000 doesn't fit into 16 bits, so this value fails if the field is ever made that narrow.
    EXPECT_EQ(70000, pSmg->iParabolicDistance[0]);
    EXPECT_FLOAT_EQ(1000000.0f, pSmg->fMaxDistanceSqr[0]); // range, stored squared
    EXPECT_FLOAT_EQ(0.0f, pSmg->fMaxDistanceSqr[1]);
    // zoom_distance becomes the minimum distance of the secondary attack and is squared like the
    // range: 300 * 300 = 90000. A distance that isn't given stays 0.
    EXPECT_FLOAT_EQ(90000.0f, pSmg->fMinDistanceSqr[1]);
    EXPECT_FLOAT_EQ(0.0f, pSmg->fMinDistanceSqr[0]);
    EXPECT_TRUE(pSmg->bHasSecondary && pSmg->bForceAim && pSmg->bAddClip && pSmg->bBackgroundReload);
    EXPECT_FALSE(pSmg->bSameAmmo || pSmg->bForbidden);

    // Entity classes: the weapon's own, and its ammunition with the bullets as argument.
    ASSERT_NE(nullptr, pSmg->pWeaponClass);
    EXPECT_EQ("weapon_smg1", Text(pSmg->pWeaponClass->sClassName));
    EXPECT_EQ(0, pSmg->pWeaponClass->GetFlags());
    EXPECT_EQ(pSmg->pWeaponClass, CItems::GetItemClassAt(EEntityTypeWeapon, 0));
    ASSERT_EQ(2, pSmg->aAmmos[0].size());
    ASSERT_EQ(1, pSmg->aAmmos[1].size());
    EXPECT_EQ("item_ammo_smg1_large", Text(pSmg->aAmmos[0][1]->sClassName));
    EXPECT_EQ(225, pSmg->aAmmos[0][1]->GetArgument());
    EXPECT_EQ(1, pSmg->aAmmos[1][0]->GetArgument());
    // Three ammunition classes come from weapon_smg1 alone, two primary and one secondary, and
    // each of the five weapons adds one weapon class.
    EXPECT_EQ(3, CItems::GetItemClassCount(EEntityTypeAmmo));
    EXPECT_EQ(5, CItems::GetItemClassCount(EEntityTypeWeapon));
    bool bSecondary = false;
    int iAmount = 0;
    // weapon_smg1 is first in the section and so has id 0. The lookup also reports through
    // bSecondary which of the two ammunition lists the class was found in.
    EXPECT_EQ(0, CWeapons::GetIdFromAmmo(pSmg->aAmmos[1][0], bSecondary, iAmount));
    EXPECT_TRUE(bSecondary);

    // Type defaults apply when the type is read; later values override them.
    const CWeapon* pCrowbar = Weapon("weapon_crowbar");
    ASSERT_NE(nullptr, pCrowbar);
    // "bullets 3" stands before "type manual", so reading the type sets it back to 0. In the same
    // way weapon_rpg loses its "clip 5" to the 1 that comes with "type rocket". A value meant to
    // override a type has to follow it.
    EXPECT_EQ(0, pCrowbar->iAttackBullets[0]);
    EXPECT_EQ(0, pCrowbar->iAttackBullets[1]);
    const CWeapon* pCrossbow = Weapon("weapon_crossbow");
    ASSERT_NE(nullptr, pCrossbow);
    // zoom_time and the secondary delay share one field; here zoom_time 400, written after delay
    // 100, gives 0.4. The primary time stays 0, because both stand after "secondary".
    EXPECT_FLOAT_EQ(0.4f, pCrossbow->fShotTime[1]);
    EXPECT_FLOAT_EQ(0.0f, pCrossbow->fShotTime[0]);
    const CWeapon* pRpg = Weapon("weapon_rpg");
    ASSERT_NE(nullptr, pRpg);
    EXPECT_EQ(1, pRpg->iClipSize[0]);
    const CWeapon* pShotgun = Weapon("weapon_shotgun");
    ASSERT_NE(nullptr, pShotgun);
    EXPECT_TRUE(pShotgun->bHasSecondary && pShotgun->bSameAmmo);

    EXPECT_TRUE(Logged(ELogLevelDebug, "Weapons:"));
    EXPECT_TRUE(Logged(ELogLevelDebug, "  weapon_smg1"));
    EXPECT_TRUE(Logged(ELogLevelDebug, "    ammo item_ammo_smg1_large (225 bullets)"));
    EXPECT_TRUE(Logged(ELogLevelDebug, "    ammo item_ammo_smg1_grenade (1 bullets)"));
}

TEST_F(ConfigWeaponsTest, EscapedValueIsUnescapedFirst)
{
    // In the file the values read pist\ol and 1\8. A backslash before a character without special
    // meaning is dropped, so they become "pistol" and 18 before keywords and numbers are looked
    // at.
    Load("weapon_pistol = type pist\\ol, clip 1\\8\n");
    const CWeapon* pPistol = Weapon("weapon_pistol");
    ASSERT_NE(nullptr, pPistol) << Dump();
    EXPECT_EQ(EWeaponTypePistol, pPistol->iType);
    EXPECT_EQ(18, pPistol->iClipSize[0]);
}

TEST_F(ConfigWeaponsTest, EveryErrorEndsTheDefinitionAndRegistersNothing)
{
    // The rows also fix the order of the checks. "speed fast" is reported as a bad number, before
    // the unknown keyword is noticed, while "speed 5" gets as far as the keyword. Two blanks in
    // "clip  5" make an extra empty word, so the count is wrong, as it is for "clip 5 6". An empty
    // item between two commas counts as an unknown keyword with no name.
    struct
    {
        const char* szParameters;
        const char* szMessage; // after "File ..., section [...], weapon weapon_x"
    } aCases[] = {
        {"type laser", ", invalid weapon type: laser."},
        {"type Rifle", ", invalid weapon type: Rifle."},
        {"team Aliens", ", invalid team: Aliens."},
        {"team rebels", ", invalid team: rebels."},
        {"clip many", ", invalid number: many for parameter clip."},
        {"delay -5", ", invalid number: -5 for parameter delay."},
        {"damage 99999999999", ", invalid number: 99999999999 for parameter damage."},
        {"speed 5", ", unknown keyword: speed or invalid parameters count."},
        {"speed fast", ", invalid number: fast for parameter speed."},
        {"sniper", ", unknown keyword: sniper or invalid parameters count."},
        {"type rifle,,clip 5", ", unknown keyword:  or invalid parameters count."},
        {"clip  5", ": unknown parameter clip."},
        {"clip 5 6", ": unknown parameter clip."},
        {"ammo item_ammo_x", ": invalid parameters count for ammo."},
        {"ammo item_ammo_x 5 item_ammo_y", ": invalid parameters count for ammo."},
        {"ammo item_ammo_x 0", ", invalid parameter for 'item_ammo_x' ammo's count: 0."},
        {"ammo item_ammo_x 5 item_ammo_y lots", ", invalid parameter for 'item_ammo_y' ammo's count: lots."},
        // The first error ends the definition: the later one is never read.
        {"ammo item_ammo_x 5, type laser, team Aliens", ", invalid weapon type: laser."},
    };
    for (const auto& c : aCases)
    {
        // A valid weapon follows the bad one in each row, to show that an error ends only its own
        // definition and not the reading of the section.
        Load(std::string("weapon_x = ") + c.szParameters + "\nweapon_ok = type pistol\n");
        EXPECT_TRUE(Logged(ELogLevelError, Prefix() + ", weapon weapon_x" + c.szMessage))
            << c.szParameters << "\n" << Dump();
        EXPECT_EQ(1, CountAt(ELogLevelError)) << c.szParameters << "\n" << Dump();
        EXPECT_FALSE(Logged(ELogLevelDebug, "  weapon_x")) << c.szParameters;
        // Only the valid weapon is registered, and only its class reaches the item registry.
        ASSERT_EQ(1, CWeapons::Size()) << c.szParameters;
        // Id 0 shows that the failed weapon didn't use up an id. The ammunition count of 0 below
        // matters for rows such as "ammo item_ammo_x 5, type laser", where a valid ammunition item
        // was read before the error.
        EXPECT_EQ(0, CWeapons::GetIdFromWeaponName(kest::string("weapon_ok"))) << c.szParameters;
        EXPECT_EQ(1, CItems::GetItemClassCount(EEntityTypeWeapon)) << c.szParameters;
        EXPECT_EQ(0, CItems::GetItemClassCount(EEntityTypeAmmo)) << c.szParameters;
        // The counts above are absolute, so the class registry is emptied before the next row.
        CItems::ClearItemClasses();
    }
}

TEST_F(ConfigWeaponsTest, InvalidPreferenceIsReportedAndTheWeaponKept)
{
    Load("weapon_x = preference high, preference best, clip 5\n");
    EXPECT_TRUE(Logged(ELogLevelError, Prefix() + ", weapon weapon_x, invalid preference: best, using 'lowest'."))
        << Dump();
    const CWeapon* p = Weapon("weapon_x");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(EWeaponPreferenceHigh, p->iBotPreference); // keeps its value
    EXPECT_EQ(5, p->iClipSize[0]);                       // later parameters still read
    // "lowest" is a valid word of its own, and it gives no more than the preference named: the
    // weapon comes from a new load and keeps nothing of the "high" before.
    Load("weapon_x = preference lowest\n");
    EXPECT_EQ(EWeaponPreferenceLowest, Weapon("weapon_x")->iBotPreference);
}

TEST_F(ConfigWeaponsTest, DefaultWeapons)
{
    // The section is read in order, and "default" appears twice on purpose. The first stands
    // before any weapon is defined, so weapon_pistol is still unknown and causes the one expected
    // error; the last one finds them all.
    Load("default = weapon_pistol 5\n"
         "weapon_crowbar = type manual\n"
         "weapon_pistol = type pistol, clip 18, default_ammo 7, max_ammo 150\n"
         "weapon_smg1 = type rifle, clip 45, default_ammo 9, max_ammo 225, secondary, clip 1, default_ammo 2, "
         "max_ammo 3\n"
         "weapon_shotgun = type shotgun, clip 6, max_ammo 30, secondary, same_ammo\n"
         "weapon_ar2 = type rifle, clip 30, max_ammo 60, secondary, max_ammo 3\n"
         "default = weapon_crowbar, weapon_pistol 150, weapon_smg1 45 1, weapon_shotgun 12, weapon_ar2 20 2\n");
    EXPECT_TRUE(Logged(ELogLevelError,
                       Prefix() + ", 'default' weapons: unknown weapon 'weapon_pistol', skipping."))
        << Dump();
    EXPECT_EQ(1, CountAt(ELogLevelError)) << Dump();

    TWeapons aWeapons;
    CWeapons::GetRespawnWeapons(aWeapons, 0);
    // The numbers after a weapon's name are its extra bullets, while the clip is filled from its
    // "clip" value: "weapon_pistol 150" gives 18 in the clip and 150 extra. weapon_smg1 takes two
    // numbers, for primary and secondary. weapon_shotgun takes one, because its secondary attack
    // shares the ammunition, and weapon_crowbar takes none.
    struct
    {
        const char* szName;
        int iClip, iExtra, iSecondaryExtra;
    } aExpected[] = {
        {"weapon_crowbar", 0, 0, 0}, {"weapon_pistol", 18, 150, 0}, {"weapon_smg1", 45, 45, 1},
        {"weapon_shotgun", 6, 12, 0}, {"weapon_ar2", 30, 20, 2},
    };
    for (const auto& e : aExpected)
    {
        int iId = CWeapons::GetIdFromWeaponName(kest::string(e.szName));
        // The id is used as an index on the next lines, so a weapon that wasn't found has to stop
        // the test here.
        ASSERT_GE(iId, 0) << e.szName;
        EXPECT_TRUE(aWeapons[iId].IsPresent()) << e.szName;
        EXPECT_EQ(e.iClip, aWeapons[iId].GetBulletsInClip(0)) << e.szName;
        EXPECT_EQ(e.iExtra, aWeapons[iId].GetBulletsExtra(0)) << e.szName;
        EXPECT_EQ(e.iSecondaryExtra, aWeapons[iId].GetBulletsExtra(1)) << e.szName;
    }
}

TEST_F(ConfigWeaponsTest, DefaultItemErrors)
{
    const std::string sWeapons = "weapon_crowbar = type manual\n"
                                 "weapon_pistol = type pistol, clip 18, default_ammo 7, max_ammo 150\n"
                                 "weapon_smg1 = type rifle, clip 45, default_ammo 9, max_ammo 225, secondary, clip 1, "
                                 "default_ammo 2, max_ammo 3\n";
    const std::string sDefault = Prefix() + ", 'default' weapons";
    // A missing or unreadable number is replaced by the weapon's default_ammo, 7 for the pistol,
    // with a second message saying so. Each number is handled by itself: in "weapon_smg1 45 x" the
    // 45 stands and only the secondary falls back, to 2. A surplus number costs one error, and the
    // weapon is still given.
    struct
    {
        const char* szItem;
        std::vector<std::string> aMessages;
        const char* szWeapon;
        int iExtra, iSecondaryExtra;
    } aCases[] = {
        {"weapon_pistol", {", weapon 'weapon_pistol': invalid parameters count.",
                           ", weapon 'weapon_pistol': using default primary 7."}, "weapon_pistol", 7, 0},
        {"weapon_pistol many", {", weapon 'weapon_pistol': invalid parameter many.",
                                ", weapon 'weapon_pistol': using default primary 7."}, "weapon_pistol", 7, 0},
        {"weapon_pistol -4", {", weapon 'weapon_pistol': invalid parameter -4.",
                              ", weapon 'weapon_pistol': using default primary 7."}, "weapon_pistol", 7, 0},
        {"weapon_pistol 5 6", {", weapon 'weapon_pistol': invalid parameters count."}, "weapon_pistol", 5, 0},
        {"weapon_crowbar 5", {", weapon 'weapon_crowbar': invalid parameters count."}, "weapon_crowbar", 0, 0},
        {"weapon_smg1 45 x", {", weapon 'weapon_smg1': invalid parameter x.",
                              ", weapon 'weapon_smg1': using default secondary 2."}, "weapon_smg1", 45, 2},
        {"weapon_smg1 45", {", weapon 'weapon_smg1': invalid parameters count.",
                            ", weapon 'weapon_smg1': using default secondary 2."}, "weapon_smg1", 45, 2},
        {"weapon_ar2 5", {": unknown weapon 'weapon_ar2', skipping."}, nullptr, 0, 0},
    };
    for (const auto& c : aCases)
    {
        Load(sWeapons + "default = " + c.szItem + "\n");
        for (const std::string& sMessage : c.aMessages)
            EXPECT_TRUE(Logged(ELogLevelError, sDefault + sMessage)) << c.szItem << "\n" << Dump();
        EXPECT_EQ((int)c.aMessages.size(), CountAt(ELogLevelError)) << c.szItem << "\n" << Dump();
        // An unknown weapon is skipped altogether, so there is no id to look up and only the
        // message and the error count are checked.
        if (c.szWeapon == nullptr)
            continue;
        TWeapons aWeapons;
        CWeapons::GetRespawnWeapons(aWeapons, 0);
        int iId = CWeapons::GetIdFromWeaponName(kest::string(c.szWeapon));
        ASSERT_GE(iId, 0);
        EXPECT_TRUE(aWeapons[iId].IsPresent()) << c.szItem;
        EXPECT_EQ(c.iExtra, aWeapons[iId].GetBulletsExtra(0)) << c.szItem;
        EXPECT_EQ(c.iSecondaryExtra, aWeapons[iId].GetBulletsExtra(1)) << c.szItem;
    }
}
} // namespace

// A range that is no number, as older configurations may hold, is reported and the weapon kept without one.
TEST_F(ConfigWeaponsTest, RangeThatIsNoNumberLeavesTheWeaponWithoutOne)
{
    // Unlike "clip many" in the table of errors, a bad range doesn't end the definition: the "clip
    // 6" after it is still read and the weapon registered. Its maximum distance is 0, the same as
    // for a weapon without a range.
    Load("weapon_shotgun = type shotgun, range far, clip 6\n");
    ASSERT_EQ(1, CWeapons::Size()) << Dump();
    EXPECT_EQ(1, CountAt(ELogLevelError)) << Dump();
    const CWeapon* pShotgun = Weapon("weapon_shotgun");
    ASSERT_NE(nullptr, pShotgun);
    EXPECT_FLOAT_EQ(0.0f, pShotgun->fMaxDistanceSqr[0]);
    EXPECT_EQ(6, pShotgun->iClipSize[0]);
}
