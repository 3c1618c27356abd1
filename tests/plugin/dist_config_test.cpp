// The configuration shipped in dist/ loads cleanly and describes Half-Life 2 Deathmatch completely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kest/ini_file.h"
#include "kest/log.h"

#include "config.h"
#include "config_items.h"
#include "config_weapons.h"
#include "item.h"
#include "mod.h"
#include "test_support.h"
#include "weapon.h"

namespace
{
// Builds the copy from pointer and length, so a comparison sees the whole string and not just the
// part before a null character. As std::string it compares with literals and prints readably when
// an expectation fails.
std::string Text(const kest::string& s) { return std::string(s.c_str(), s.size()); }

// Each test gets its own folder, file copy and log capture, but the configuration, weapons and
// item classes are static and outlive the fixture. SetUp and TearDown therefore both clear state,
// so a test doesn't depend on which one ran before it.
class DistConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder. TearDown still runs, so it must cope with a setup that stopped halfway.
        ASSERT_TRUE(m_cFolder.Created());
        m_sFolder = m_cFolder.Path();
        // A copy, so that nothing can ever write into the source tree.
        m_sFile = m_sFolder + "/config.ini";
        // This overload throws when the source is missing or the target already exists, so the
        // tests cannot go on with no file or a stale one.
        std::filesystem::copy_file(std::string(TARVEX_SOURCE_DIR) + "/dist/addons/tarvex/config.ini", m_sFile);
        kest::log::set_prefix("[Tarvex] ");
        CConfiguration::Clear();
        CConfiguration::SetFileName(m_sFile.c_str());
    }

    void TearDown() override
    {
        CConfiguration::Clear();
        CWeapons::Clear();
        CItems::ClearItemClasses();
        // TearDown runs before the fixture's members are destroyed, so the log file is closed
        // before m_cFolder goes away.
        kest::log::close_file();
    }

    // Loads the copy for these folders with every line captured (the file's levels apply only to the
    // lines after the level keys).
    TModId Load(const char* szGame, const char* szMod)
    {
        // Has to be set again on every call: the file itself changes this level while loading, so
        // a second load in the same test would otherwise start at the level the first one left
        // behind.
        CLogger::iConsoleLevel = ELogLevelTrace;
        // Drops the lines of earlier loads, so Problems() speaks only of the latest one.
        m_cLog.Clear();
        TModId iModId = CConfiguration::Load(kest::string(szGame), kest::string(szMod));
        return iModId;
    }

    // Joins the captured lines of warning level and above, relying on level values that rise with
    // severity. Tests compare the result with an empty string instead of checking a flag, so a
    // failure prints the offending lines.
    std::string Problems() const
    {
        std::string s;
        for (const CLoggedLine& line : m_cLog.Lines())
            if (line.iLevel >= ELogLevelWarning)
                s += line.sLine;
        return s;
    }

    // Declared first and so destroyed last, after the log capture and the paths that point into
    // it.
    CTempFolder m_cFolder{"tarvex_dist_config"};
    CLogCapture m_cLog;
    std::string m_sFolder, m_sFile;
};

TEST_F(DistConfigTest, LoadsWithoutErrorsOrWarnings)
{
    // Syntax errors are printed by the INI reader itself, not logged: the result code tells.
    kest::ini_file iniFile;
    iniFile.name = kest::string(m_sFile.c_str(), true);
    EXPECT_EQ(kest::EIniSuccess, iniFile.load());
    ASSERT_EQ(EModId_HL2DM, Load("half-life 2 deathmatch dedicated server", "hl2mp"));
    EXPECT_EQ("", Problems());
    EXPECT_EQ("HalfLife2Deathmatch", Text(CMod::sModName));
    EXPECT_FALSE(CMod::aBotNames.empty());
    // Load() set this level to trace just before reading, so finding info here proves that the
    // file's own key was applied.
    EXPECT_EQ(ELogLevelInfo, CLogger::iConsoleLevel);
    EXPECT_EQ(ELogLevelWarning, kest::log::iFileLevel);
}

TEST_F(DistConfigTest, SelectsTheModForServerAndSimulatorFolders)
{
    // Only the game folder varies, the mod folder stays the same. The loads follow one another
    // without a clear in the test, so each must also give the right result on top of the previous
    // one.
    for (const char* szGame :
         {"half-life 2 deathmatch dedicated server", "half-life 2 deathmatch", "hl2dm", "srcds", "sim"})
    {
        ASSERT_EQ(EModId_HL2DM, Load(szGame, "hl2mp")) << szGame;
        EXPECT_EQ("", Problems()) << szGame;
        EXPECT_EQ("HalfLife2Deathmatch", Text(CMod::sModName)) << szGame;
    }
}

TEST_F(DistConfigTest, TeamsModelsAndItemClasses)
{
    ASSERT_EQ(EModId_HL2DM, Load("srcds", "hl2mp"));
    // Fatal, because the loop below reads indexes 0 to 3.
    ASSERT_EQ(4, CMod::aTeamNames.size());
    // The position is the team number: Combine is 2 and Rebels is 3, the numbers the equipment
    // tests pass to GetRespawnWeapons.
    const char* aTeams[] = {"unassigned", "spectators", "Combine", "Rebels"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(aTeams[i], Text(CMod::aTeamNames[i]));
    EXPECT_EQ(0, CMod::iUnassignedTeam);
    EXPECT_EQ(1, CMod::iSpectatorTeam);
    ASSERT_GE(CMod::aModelNames.size(), 4);
    EXPECT_FALSE(CMod::aModelNames[2].empty());
    EXPECT_FALSE(CMod::aModelNames[3].empty());

    struct
    {
        TEntityType iType;
        const char* szClass;
    } aClasses[] = {
        {EEntityTypeHealth, "item_healthkit"},     {EEntityTypeHealth, "item_healthvial"},
        {EEntityTypeHealth, "item_healthcharger"}, {EEntityTypeHealth, "func_healthcharger"},
        {EEntityTypeArmor, "item_battery"},        {EEntityTypeArmor, "item_suitcharger"},
        {EEntityTypeArmor, "func_recharge"},       {EEntityTypeButton, "func_button"},
        {EEntityTypeDoor, "func_door"},            {EEntityTypeDoor, "prop_door_rotating"},
        {EEntityTypeObject, "prop_physics"},       {EEntityTypeObject, "func_breakable"},
        {EEntityTypeAmmo, "item_ammo_pistol"},     {EEntityTypeAmmo, "item_ammo_smg1_grenade"},
        {EEntityTypeAmmo, "item_ammo_ar2_altfire"}, {EEntityTypeAmmo, "item_box_buckshot"},
        {EEntityTypeAmmo, "item_rpg_round"},       {EEntityTypeWeapon, "weapon_physcannon"},
    };
    for (const auto& c : aClasses)
    {
        // Searches only the classes registered under the expected type, so a class listed under
        // another type fails just like an absent one.
        bool bFound = false;
        for (int i = 0; i < CItems::GetItemClassCount(c.iType); ++i)
            bFound = bFound || Text(CItems::GetItemClassAt(c.iType, i)->sClassName) == c.szClass;
        EXPECT_TRUE(bFound) << c.szClass;
    }
    EXPECT_FALSE(CItems::GetObjectFlags().empty());
}

TEST_F(DistConfigTest, RegistersEveryWeaponWithTheSpawnEquipment)
{
    ASSERT_EQ(EModId_HL2DM, Load("srcds", "hl2mp"));
    const char* aWeapons[] = {"weapon_physcannon", "weapon_crowbar", "weapon_stunstick", "weapon_pistol",
                              "weapon_357",        "weapon_smg1",    "weapon_ar2",       "weapon_shotgun",
                              "weapon_crossbow",   "weapon_rpg",     "weapon_frag",      "weapon_slam"};
    // Together with the name lookups below, the exact count also catches a weapon added to the
    // file but not to this list.
    EXPECT_EQ(12, CWeapons::Size());
    for (const char* szWeapon : aWeapons)
        EXPECT_GE(CWeapons::GetIdFromWeaponName(kest::string(szWeapon)), 0) << szWeapon;

    // The id serves as an index both into a TWeapons and for CWeapons::Get, which is how the
    // checks below use it.
    auto Id = [](const char* sz) { return CWeapons::GetIdFromWeaponName(kest::string(sz)); };
    // Every ammunition item of the game belongs to its weapon.
    struct
    {
        const char* szAmmo;
        const char* szWeapon;
        bool bSecondary;
        int iAmount;
    } aAmmos[] = {
        {"item_ammo_pistol", "weapon_pistol", false, 20},   {"item_ammo_pistol_large", "weapon_pistol", false, 100},
        {"item_ammo_smg1", "weapon_smg1", false, 45},       {"item_ammo_smg1_large", "weapon_smg1", false, 225},
        {"item_ammo_smg1_grenade", "weapon_smg1", true, 1}, {"item_ammo_ar2", "weapon_ar2", false, 20},
        {"item_ammo_ar2_large", "weapon_ar2", false, 100},  {"item_ammo_ar2_altfire", "weapon_ar2", true, 1},
        {"item_ammo_357", "weapon_357", false, 6},          {"item_ammo_357_large", "weapon_357", false, 20},
        {"item_ammo_crossbow", "weapon_crossbow", false, 6}, {"item_box_buckshot", "weapon_shotgun", false, 20},
        {"item_rpg_round", "weapon_rpg", false, 1},
    };
    for (const auto& a : aAmmos)
    {
        const CEntityClass* pClass = nullptr;
        for (int i = 0; i < CItems::GetItemClassCount(EEntityTypeAmmo); ++i)
            if (Text(CItems::GetItemClassAt(EEntityTypeAmmo, i)->sClassName) == a.szAmmo)
                pClass = CItems::GetItemClassAt(EEntityTypeAmmo, i);
        ASSERT_NE(nullptr, pClass) << a.szAmmo;
        // Starts as the opposite of the expected value, so a lookup that never writes its output
        // fails. For item_ammo_pistol it starts true and must come back false; the amount starts
        // at 0, which no row expects.
        bool bSecondary = !a.bSecondary;
        int iAmount = 0;
        EXPECT_EQ(Id(a.szWeapon), CWeapons::GetIdFromAmmo(pClass, bSecondary, iAmount)) << a.szAmmo;
        EXPECT_EQ(a.bSecondary, bSecondary) << a.szAmmo;
        EXPECT_EQ(a.iAmount, iAmount) << a.szAmmo;
    }

    // A fresh Rebel and a fresh Combine player.
    struct
    {
        int iTeam;
        const char* szMelee;
        const char* szOtherMelee;
    } aTeams[] = {{3, "weapon_crowbar", "weapon_stunstick"}, {2, "weapon_stunstick", "weapon_crowbar"}};
    for (const auto& t : aTeams)
    {
        TWeapons aHeld;
        CWeapons::GetRespawnWeapons(aHeld, t.iTeam);
        EXPECT_TRUE(aHeld[Id("weapon_physcannon")].IsPresent());
        EXPECT_TRUE(aHeld[Id(t.szMelee)].IsPresent()) << t.iTeam;
        EXPECT_FALSE(aHeld[Id(t.szOtherMelee)].IsPresent()) << t.iTeam;
        const CWeaponWithAmmo& cPistol = aHeld[Id("weapon_pistol")];
        EXPECT_TRUE(cPistol.IsPresent());
        EXPECT_EQ(18, cPistol.GetBulletsInClip(0));
        EXPECT_EQ(150, cPistol.GetBulletsExtra(0));
        const CWeaponWithAmmo& cSmg = aHeld[Id("weapon_smg1")];
        EXPECT_TRUE(cSmg.IsPresent());
        EXPECT_EQ(45, cSmg.GetBulletsInClip(0));
        EXPECT_EQ(45, cSmg.GetBulletsExtra(0));
        EXPECT_EQ(0, cSmg.GetBulletsInClip(1) + cSmg.GetBulletsExtra(1));
        const CWeaponWithAmmo& cFrag = aHeld[Id("weapon_frag")];
        EXPECT_TRUE(cFrag.IsPresent());
        // Added together because the single grenade may be counted either in the clip or as extra.
        EXPECT_EQ(1, cFrag.GetBulletsInClip(0) + cFrag.GetBulletsExtra(0));
        // These six, with the six checked above, cover all twelve weapons, so any change to the
        // spawn equipment shows up here.
        for (const char* szNotHeld : {"weapon_357", "weapon_ar2", "weapon_shotgun", "weapon_crossbow", "weapon_rpg",
                                      "weapon_slam"})
            EXPECT_FALSE(aHeld[Id(szNotHeld)].IsPresent()) << szNotHeld;
        // A fresh player fights with one of its firearms.
        int iBest = CWeapons::GetBestWeapon(aHeld);
        EXPECT_TRUE(iBest == Id("weapon_pistol") || iBest == Id("weapon_smg1")) << iBest;
    }

    // A bot of no team holds both melee weapons and takes the last one listed, the crowbar, which the game
    // gives a player of no team.
    TWeapons aNoTeam;
    CWeapons::GetRespawnWeapons(aNoTeam, 0);
    EXPECT_TRUE(aNoTeam[Id("weapon_stunstick")].IsPresent());
    EXPECT_TRUE(aNoTeam[Id("weapon_crowbar")].IsPresent());
    // With no manual weapon at a higher id, the crowbar is the last melee weapon in the list.
    // Adding one after it in the file breaks this.
    for (int i = Id("weapon_crowbar") + 1; i < CWeapons::Size(); ++i)
        EXPECT_FALSE(CWeapons::Get(i)->IsManual()) << i;

    // Types that give bots their behaviour.
    EXPECT_TRUE(CWeapons::Get(Id("weapon_physcannon"))->IsPhysics());
    EXPECT_TRUE(CWeapons::Get(Id("weapon_crowbar"))->IsManual());
    EXPECT_TRUE(CWeapons::Get(Id("weapon_crossbow"))->IsSniper());
    EXPECT_EQ(EWeaponTypeShotgun, CWeapons::Get(Id("weapon_shotgun"))->GetBaseWeapon()->iType);
    EXPECT_FALSE(CWeapons::Get(Id("weapon_frag"))->IsFirearm());
}
} // namespace

namespace
{
struct CRangeCase
{
    // Plain distance; GetBestWeapon takes it squared, so the tests multiply: 700 is passed as
    // 490000.
    float fDistance;
    const char* szBest;
};

// A fresh player who picked up the shotgun, the AR2 and the 357 (all loaded): the best weapon at each
// distance. Close up the AR2 pours out the most damage per second; the shotgun only counts within its
// range, so with the AR2 and 357 gone the pistol takes over from it far off.
TEST_F(DistConfigTest, BestWeaponByTheEnemysDistance)
{
    ASSERT_EQ(EModId_HL2DM, Load("srcds", "hl2mp")) << Problems();
    auto Id = [](const char* szName) { return CWeapons::GetIdFromWeaponName(kest::string(szName)); };
    TWeapons aHeld;
    CWeapons::GetRespawnWeapons(aHeld, 3);
    aHeld[Id("weapon_shotgun")].AddWeapon();
    // The shotgun's range must end between 700 and 800, where the choice passes to the pistol.
    const CRangeCase aShotgunAndPistol[] = {{100.0f, "weapon_shotgun"}, {700.0f, "weapon_shotgun"},
                                            {800.0f, "weapon_pistol"}, {2000.0f, "weapon_pistol"}};
    for (const CRangeCase& c : aShotgunAndPistol)
        EXPECT_EQ(Id(c.szBest), CWeapons::GetBestWeapon(aHeld, c.fDistance * c.fDistance)) << c.fDistance;
    // Without a distance (no enemy) the range does not count.
    EXPECT_EQ(Id("weapon_shotgun"), CWeapons::GetBestWeapon(aHeld));

    // Added only after the shotgun checks, since aHeld carries over and the AR2 wins at both
    // distances tried below, hiding the change from shotgun to pistol.
    aHeld[Id("weapon_ar2")].AddWeapon(30, 0);
    aHeld[Id("weapon_357")].AddWeapon(6);
    for (float fDistance : {100.0f, 2000.0f})
        EXPECT_EQ(Id("weapon_ar2"), CWeapons::GetBestWeapon(aHeld, fDistance * fDistance)) << fDistance;
}
} // namespace
