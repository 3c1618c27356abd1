// Item and object-model sections of the configuration: classes per entity type with their flags, object
// model flags, and every message of those sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kest/ini_file.h"
#include "kest/log.h"

#include "config.h"
#include "config_items.h"
#include "item.h"
#include "logging.h"
#include "mod.h"
#include "test_support.h"
#include "weapon.h"

namespace
{
// Writes a configuration text to a temporary folder, reads it as an ini file and passes it to
// CConfigItems::Load, with every log line captured. The item classes and the mod name are static
// and shared by all tests in the process, so SetUp saves the name and TearDown restores it and
// clears the classes.
class ConfigItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFolder.Created());
        m_sFolder = m_cFolder.Path();
        m_sPath = m_sFolder + "/config.ini";
        // The tests count warnings and errors and compare whole lines, so no level from trace
        // upwards may be held back.
        CLogger::iConsoleLevel = ELogLevelTrace;
        kest::log::set_prefix("[Tarvex] "); // what the plugin sets at load
        // A copy of its own, because the static name is overwritten on the next line.
        m_sOldMod = CMod::sModName.duplicate();
        // The item sections are looked up under this name: "HalfLife2Deathmatch" leads to
        // "[HalfLife2Deathmatch.items.health]".
        CMod::sModName = kest::string("HalfLife2Deathmatch", true);
        CItems::MapUnloaded();
    }

    void TearDown() override
    {
        // The classes would otherwise outlive the fixture and show up in the counts of a later
        // test.
        CItems::ClearItemClasses();
        CMod::sModName = m_sOldMod.duplicate();
    }

    // Writes the text as the configuration file, reads it and loads its item sections.
    void Load(const std::string& sText)
    {
        {
            // The inner block closes the stream, so the text is fully written before the file is
            // read.
            std::ofstream f(m_sPath, std::ios::binary);
            f << sText;
        }
        m_cIni.name = kest::string(m_sPath.c_str(), true);
        // Has to be set before load, as the texts are written with blanks around the equals sign.
        m_cIni.m_bTrimSpaces = true;
        // A failed assertion leaves only this helper, not the test that called it, so the checks
        // of the test still run afterwards.
        ASSERT_EQ(kest::EIniSuccess, m_cIni.load());
        // Drops whatever reading the file has logged, leaving only the messages of the item
        // sections to be counted.
        m_cLog.Clear();
        CConfigItems::Load(m_cIni);
    }

    // The captured lines as "<LEVEL> <line as written>".
    std::vector<std::string> LevelLines() const
    {
        // Indexed by the numeric level of a line, so the names must stay in the order of the log
        // level values.
        const char* const aLevels[] = {"NONE", "TRACE", "DEBUG", "INFO", "WARNING", "ERROR"};
        std::vector<std::string> a;
        for (const CLoggedLine& l : m_cLog.Lines())
            a.push_back(std::string(aLevels[l.iLevel]) + " " + l.sLine);
        return a;
    }
    // Matches the complete line: level name, prefix, text and the closing line break.
    bool Logged(const std::string& sLine) const
    {
        for (const std::string& s : LevelLines())
            if (s == sLine)
                return true;
        return false;
    }
    // Counts the lines of one level, whatever their text, so that tests can rule out messages they
    // did not expect.
    int CountAt(const char* szLevel) const
    {
        int n = 0;
        // The blank after the level is part of the comparison: for "ERROR" the first six
        // characters must match. The result is 0 on a match, so each hit adds one.
        for (const std::string& s : LevelLines())
            n += s.compare(0, std::string(szLevel).size() + 1, std::string(szLevel) + " ") == 0;
        return n;
    }
    // "ERROR [Tarvex] File "<path>", section [<section>], <text>\n"
    std::string Error(const std::string& sSection, const std::string& sText) const
    {
        // For section "S" and text "bad." this gives: ERROR [Tarvex] File "<path>", section [S],
        // bad.
        return "ERROR [Tarvex] File \"" + m_sPath + "\", section [" + sSection + "], " + sText + "\n";
    }

    // The index follows the order in which the classes were added, which for one section is the
    // order of its lines.
    static const CEntityClass* Class(TEntityType iType, int i) { return CItems::GetItemClassAt(iType, i); }

    CTempFolder m_cFolder{"tarvex_config_items"};
    CLogCapture m_cLog;
    std::string m_sFolder;
    std::string m_sPath;
    kest::ini_file m_cIni;
    kest::string m_sOldMod;
};

// Classes list their flags separated by commas, while object models separate them by blanks, as in
// "heavy use". The line order within a section matters, because the test looks classes up by
// index.
const char* const szAllSections = "[HalfLife2Deathmatch.items.health]\n"
                                  "item_healthkit = respawnable\n"
                                  "item_healthcharger = use, respawnable\n"
                                  "[HalfLife2Deathmatch.items.armor]\n"
                                  "item_battery = respawnable\n"
                                  "[HalfLife2Deathmatch.items.weapon]\n"
                                  "weapon_physcannon = none\n"
                                  "[HalfLife2Deathmatch.items.ammo]\n"
                                  "item_rpg_round = respawnable\n"
                                  "[HalfLife2Deathmatch.items.button]\n"
                                  "func_button = use\n"
                                  "[HalfLife2Deathmatch.items.door]\n"
                                  "func_door = none\n"
                                  "func_door_rotating = none\n"
                                  "[HalfLife2Deathmatch.items.object]\n"
                                  "prop_physics = none\n"
                                  "func_breakable = explosive, heavy\n"
                                  "[HalfLife2Deathmatch.items.other]\n"
                                  "info_target = none\n"
                                  "[HalfLife2Deathmatch.items.object.models]\n"
                                  "oildrum001_explosive = explosive\n"
                                  "props_c17/furniture = heavy use\n";

TEST_F(ConfigItemsTest, ClassesOfEveryTypeWithTheirFlags)
{
    Load(szAllSections);
    struct CCase
    {
        TEntityType iType;
        int iIndex;
        const char* szName;
        TEntityFlags iFlags;
    };
    const CCase aCases[] = {
        {EEntityTypeHealth, 0, "item_healthkit", FEntityRespawnable},
        {EEntityTypeHealth, 1, "item_healthcharger", FEntityUse | FEntityRespawnable},
        {EEntityTypeArmor, 0, "item_battery", FEntityRespawnable},
        {EEntityTypeWeapon, 0, "weapon_physcannon", FEntityNone},
        {EEntityTypeAmmo, 0, "item_rpg_round", FEntityRespawnable},
        {EEntityTypeButton, 0, "func_button", FEntityUse},
        {EEntityTypeDoor, 0, "func_door", FEntityNone},
        {EEntityTypeDoor, 1, "func_door_rotating", FEntityNone},
        {EEntityTypeObject, 0, "prop_physics", FEntityNone},
        {EEntityTypeObject, 1, "func_breakable", FEntityExplosive | FEntityHeavy},
    };
    // One count per entity type, in the order of the type values. The last one is 0 although the
    // text has an "items.other" section: info_target does not become a class.
    const int aCounts[EEntityTypeTotal] = {2, 1, 1, 1, 1, 2, 2, 0};
    for (int iType = 0; iType < EEntityTypeTotal; ++iType)
        EXPECT_EQ(aCounts[iType], CItems::GetItemClassCount(iType)) << "type " << iType;
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const CEntityClass* pClass = Class(c.iType, c.iIndex);
        ASSERT_NE(nullptr, pClass);
        EXPECT_STREQ(c.szName, pClass->sClassName.c_str());
        EXPECT_EQ(c.iFlags, pClass->GetFlags());
        // An item section gives only a name and flags, so the argument, the engine name and the
        // pickup distance keep their empty values.
        EXPECT_EQ(0, pClass->GetArgument());
        EXPECT_EQ(nullptr, pClass->szEngineName);
        EXPECT_FLOAT_EQ(0.0f, pClass->fPickupDistanceSqr);
    }
    // The class names are copies: the configuration may be read again or dropped.
    m_cIni.clear();
    // Reading the name after the ini data is gone would fail if the class still pointed into it.
    EXPECT_STREQ("item_healthkit", Class(EEntityTypeHealth, 0)->sClassName.c_str());

    ASSERT_EQ(2, CItems::GetObjectFlags().size());
    EXPECT_STREQ("oildrum001_explosive", CItems::GetObjectFlags()[0].first.c_str());
    EXPECT_EQ(FEntityExplosive, CItems::GetObjectFlags()[0].second);
    EXPECT_STREQ("props_c17/furniture", CItems::GetObjectFlags()[1].first.c_str());
    // Both words of "heavy use" end up in one flag set.
    EXPECT_EQ(FEntityHeavy | FEntityUse, CItems::GetObjectFlags()[1].second);

    EXPECT_EQ(0, CountAt("ERROR"));
    EXPECT_EQ(0, CountAt("WARNING"));
}

TEST_F(ConfigItemsTest, LoadingAgainReplacesTheClasses)
{
    Load(szAllSections);
    // A class that is not in the text. The second load must remove it, leaving only
    // weapon_physcannon, hence the count of 1 below.
    CItems::AddItemClass(EEntityTypeWeapon, kest::string("weapon_smg1"), FEntityNone, 0);
    Load(szAllSections);
    EXPECT_EQ(2, CItems::GetItemClassCount(EEntityTypeHealth));
    EXPECT_EQ(1, CItems::GetItemClassCount(EEntityTypeWeapon));
    // Still two: the models are replaced like the classes, where appending would give four.
    EXPECT_EQ(2, CItems::GetObjectFlags().size());
}

TEST_F(ConfigItemsTest, MissingSectionsAreReportedExceptWeaponsAndAmmo)
{
    // Sections of another mod do not count.
    Load("[Other.items.health]\nitem_healthkit = respawnable\n"
         "[Other.items.object.models]\nbarrel = explosive\n");
    // Weapon and ammo are left out of this list because their classes can also come from the
    // weapons section, so a missing items section is nothing to warn about.
    for (const char* szType : {"health", "armor", "button", "door", "object"})
        EXPECT_TRUE(Logged(std::string("WARNING [Tarvex]   No entities of type '") + szType + "' available.\n"))
            << szType;
    EXPECT_TRUE(Logged("WARNING [Tarvex]   No models of type 'object' available.\n"));
    // Five entity types and the object models make six, which also shows that there is no warning
    // for weapon or ammo.
    EXPECT_EQ(6, CountAt("WARNING"));
    EXPECT_EQ(0, CountAt("ERROR"));
    for (int iType = 0; iType < EEntityTypeTotal; ++iType)
        EXPECT_EQ(0, CItems::GetItemClassCount(iType));
    EXPECT_TRUE(CItems::GetObjectFlags().empty());
}

TEST_F(ConfigItemsTest, InvalidFlagsAreSkippedAndTheClassKept)
{
    // The sections for armor, button, door, object and models are there only to avoid the warnings
    // about missing sections, so that the warning count at the end can be 0.
    Load("[HalfLife2Deathmatch.items.health]\n"
         "item_healthkit = respawnable, bogus, use\n"
         "item_healthvial =\n"
         "item_healthcharger = Use\n"
         "item_suitcharger = respawnable 30, use more words\n"
         "item_grubnugget = none, explosive\n"
         "item_twice = use,, heavy\n"
         "[HalfLife2Deathmatch.items.armor]\n"
         "item_battery = respawnable\n"
         "[HalfLife2Deathmatch.items.button]\nfunc_button = use\n"
         "[HalfLife2Deathmatch.items.door]\nfunc_door = none\n"
         "[HalfLife2Deathmatch.items.object]\nprop_physics = none\n"
         "[HalfLife2Deathmatch.items.object.models]\nbarrel = explosive\n");
    const std::string sSection = "HalfLife2Deathmatch.items.health";
    struct CCase
    {
        int iIndex;
        const char* szName;
        TEntityFlags iFlags;
        const char* szError; // expected error text, or null
    };
    // In the first case respawnable is taken, bogus is reported and skipped, and use is still read
    // after it, giving respawnable and use together. A bad flag here costs only itself, unlike in
    // the access table, where one bad word spoils the entry.
    const CCase aCases[] = {
        {0, "item_healthkit", FEntityRespawnable | FEntityUse, "invalid entity flag bogus for item_healthkit."},
        // An empty value is one empty item.
        {1, "item_healthvial", FEntityNone, "invalid entity flag  for item_healthvial."},
        // Texts are case-sensitive.
        {2, "item_healthcharger", FEntityNone, "invalid entity flag Use for item_healthcharger."},
        // Only the first word of an item is read.
        {3, "item_suitcharger", FEntityRespawnable | FEntityUse, nullptr},
        {4, "item_grubnugget", FEntityExplosive, nullptr},
        {5, "item_twice", FEntityUse | FEntityHeavy, "invalid entity flag  for item_twice."},
    };
    // All six lines give a class, including those left without any valid flag.
    ASSERT_EQ(6, CItems::GetItemClassCount(EEntityTypeHealth));
    for (const CCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_STREQ(c.szName, Class(EEntityTypeHealth, c.iIndex)->sClassName.c_str());
        EXPECT_EQ(c.iFlags, Class(EEntityTypeHealth, c.iIndex)->GetFlags());
        // A case without an expected error is covered by the total below, which leaves no room for
        // an additional message.
        if (c.szError)
        {
            EXPECT_TRUE(Logged(Error(sSection, c.szError)));
        }
    }
    // One error each for item_healthkit, item_healthvial, item_healthcharger and item_twice.
    EXPECT_EQ(4, CountAt("ERROR"));
    EXPECT_EQ(0, CountAt("WARNING"));
}

// Stricter than for classes: a model is dropped completely when its value has an invalid word or
// yields no flag. Even "none", which a class accepts, is an error here.
TEST_F(ConfigItemsTest, ObjectModelNeedsAValidNonEmptyFlagSet)
{
    // Only sofa is valid. The two blanks in the drum line enclose an empty word, which rejects the
    // whole value although both of its flags exist.
    Load("[HalfLife2Deathmatch.items.object.models]\n"
         "barrel = none\n"
         "crate = bogus\n"
         "chair =\n"
         "drum = explosive  heavy\n"
         "sofa = heavy\n");
    const std::string sSection = "HalfLife2Deathmatch.items.object.models";
    const std::string sChoices = "ERROR [Tarvex] Can be one of: use respawnable explosive heavy box\n";
    // The message quotes the value as a whole, not the single word that was wrong.
    for (const char* szValue : {"none", "bogus", "", "explosive  heavy"})
        EXPECT_TRUE(Logged(Error(sSection, std::string("invalid object model flag: ") + szValue + "."))) << szValue;
    int iChoices = 0;
    for (const std::string& s : LevelLines())
        iChoices += s == sChoices;
    EXPECT_EQ(4, iChoices);
    // Four rejected models with two lines each. The missing class sections add warnings but no
    // errors.
    EXPECT_EQ(8, CountAt("ERROR"));
    // Each error line is followed by the list of choices.
    for (size_t i = 0; i < LevelLines().size(); ++i)
        if (LevelLines()[i].find("invalid object model flag") != std::string::npos)
        {
            // Guards the access to the next line in case the error is the last one captured.
            ASSERT_LT(i + 1, LevelLines().size());
            EXPECT_EQ(sChoices, LevelLines()[i + 1]);
        }
    ASSERT_EQ(1, CItems::GetObjectFlags().size());
    EXPECT_STREQ("sofa", CItems::GetObjectFlags()[0].first.c_str());
    EXPECT_EQ(FEntityHeavy, CItems::GetObjectFlags()[0].second);
}

// Goes through CConfiguration::Load instead of the fixture's helper, because the order in which
// the item and weapon sections are handled is what counts. Clearing the item classes after the
// weapons were read would lose the ones the weapons had added.
TEST_F(ConfigItemsTest, ConfigurationLoadKeepsTheWeaponClassesAddedAfterTheItems)
{
    {
        std::ofstream f(m_sPath, std::ios::binary);
        f << "[General]\nnames = Bot\n"
             "[HalfLife2Deathmatch.mod]\ngames = srcds\nmods = hl2mp\nbot = hl2dm\n"
             "[HalfLife2Deathmatch.items.health]\nitem_healthkit = respawnable\n"
             "[HalfLife2Deathmatch.items.ammo]\nitem_box_buckshot = respawnable\n"
             "[HalfLife2Deathmatch.weapons]\nweapon_shotgun = type shotgun, clip 6, ammo item_box_buckshot 20\n";
    }
    // The file name must be set first, since Load receives only the game and mod folders.
    CConfiguration::SetFileName(m_sPath.c_str());
    m_cLog.Clear();
    // Both names match the "games" and "mods" values of the mod section, which selects this mod.
    EXPECT_EQ(EModId_HL2DM, CConfiguration::Load(kest::string("srcds"), kest::string("hl2mp")));

    EXPECT_EQ(1, CItems::GetItemClassCount(EEntityTypeHealth));
    // The text has no "items.weapon" section, so this class can only come from the weapons
    // section.
    ASSERT_EQ(1, CItems::GetItemClassCount(EEntityTypeWeapon));
    EXPECT_STREQ("weapon_shotgun", Class(EEntityTypeWeapon, 0)->sClassName.c_str());
    // The items section's ammunition class comes first, the weapon's own one after it.
    ASSERT_EQ(2, CItems::GetItemClassCount(EEntityTypeAmmo));
    // Entry 0 has the respawnable flag from the items section; entry 1 carries the 20 from "ammo
    // item_box_buckshot 20". The same class name in both places gives two entries and is not
    // merged.
    EXPECT_EQ(FEntityRespawnable, Class(EEntityTypeAmmo, 0)->GetFlags());
    EXPECT_EQ(20, Class(EEntityTypeAmmo, 1)->GetArgument());
    ASSERT_EQ(1, CWeapons::Size());
    // The same object, not an equal one: the weapon keeps a pointer to the class held by CItems,
    // so that class has to stay alive as long as the weapon.
    EXPECT_EQ(Class(EEntityTypeWeapon, 0), CWeapons::Get(0)->GetBaseWeapon()->pWeaponClass);
    for (const std::string& s : LevelLines())
    {
        EXPECT_EQ(std::string::npos, s.find("type 'weapon'")) << s;
        EXPECT_EQ(std::string::npos, s.find("type 'ammo'")) << s;
    }
    // The weapons go first because they point to item classes, which TearDown clears afterwards.
    CWeapons::Clear();
    CConfiguration::Clear();
}
} // namespace
