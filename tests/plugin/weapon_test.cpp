#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kest/bitset.h"

#include "item.h"
#include "mod.h"
#include "server_plugin.h"
#include "test_support.h"
#include "weapon.h"

namespace
{
// Weapon descriptions of the tests; the registry is filled by the tests that need it.
class WeaponTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTarvexPlugin::fTime = 100.0f;
        CLogger::iConsoleLevel = ELogLevelTrace;
        CWeapons::Clear();
        m_iOldUnassigned = CMod::iUnassignedTeam;
        CMod::iUnassignedTeam = 0;
    }

    void TearDown() override
    {
        CWeapons::Clear();
        for (CWeapon* p : m_aOwned)
            delete p;
        CMod::iUnassignedTeam = m_iOldUnassigned;
        CTarvexPlugin::fTime = 0.0f;
    }

    // A description kept by the test (not registered).
    CWeapon* Own(CWeapon* p)
    {
        m_aOwned.push_back(p);
        return p;
    }

    static CWeapon* Firearm(TWeaponType iType, int iClip, int iMaxAmmo, int iDamage, float fShot, float fReload)
    {
        CWeapon* p = new CWeapon();
        p->SetType(iType);
        p->iClipSize[0] = (unsigned char)iClip;
        p->iMaxAmmo[0] = (unsigned char)iMaxAmmo;
        p->iDamage[0] = (unsigned char)iDamage;
        p->fShotTime[0] = fShot;
        p->fReloadTime[0] = fReload;
        p->fHolsterTime = 0.5f;
        return p;
    }

    // Advances the clock and runs the per-frame update of the weapon in hand.
    static void Frame(CWeaponWithAmmo& cWeapon, float fSeconds)
    {
        CTarvexPlugin::fTime += fSeconds;
        cWeapon.GameFrame();
    }

    // Shoots once and lets the shot end.
    static void ShootAndWait(CWeaponWithAmmo& cWeapon, int iMode = 0)
    {
        cWeapon.Shoot(iMode);
        Frame(cWeapon, cWeapon.GetBaseWeapon()->fShotTime[iMode]);
    }

    bool AnyAssertion() const
    {
        for (const CLoggedLine& l : m_cLog.Lines())
            if (l.sLine.find("Assert failed") != std::string::npos)
                return true;
        return false;
    }

    CLogCapture m_cLog;
    std::vector<CWeapon*> m_aOwned;
    int m_iOldUnassigned = 0;
};

TEST_F(WeaponTest, NewDescriptionAndTypeDefaults)
{
    CWeapon cWeapon;
    EXPECT_EQ(1, cWeapon.iAttackBullets[0]);
    EXPECT_EQ(1, cWeapon.iAttackBullets[1]);
    EXPECT_EQ(0, cWeapon.iClipSize[0]);
    EXPECT_FALSE(cWeapon.bHasSecondary);
    EXPECT_TRUE(cWeapon.GetName().empty());

    struct
    {
        TWeaponType iType;
        int iBullets, iClip;
        bool bFirearm;
    } aCases[] = {
        {EWeaponTypePhysics, 0, 0, false}, {EWeaponTypeManual, 0, 0, false}, {EWeaponTypeGrenade, 1, 1, false},
        {EWeaponTypeFlash, 1, 1, false},   {EWeaponTypeSmoke, 1, 1, false},   {EWeaponTypeRemote, 1, 1, false},
        {EWeaponTypePistol, 1, 0, true},   {EWeaponTypeShotgun, 1, 0, true},  {EWeaponTypeRifle, 1, 0, true},
        {EWeaponTypeSniper, 1, 0, true},   {EWeaponTypeRocket, 1, 1, true},
    };
    for (const auto& c : aCases)
    {
        CWeapon cTyped;
        cTyped.SetType(c.iType);
        EXPECT_EQ(c.iBullets, cTyped.iAttackBullets[0]) << c.iType;
        EXPECT_EQ(c.iBullets, cTyped.iAttackBullets[1]) << c.iType;
        EXPECT_EQ(c.iClip, cTyped.iClipSize[0]) << c.iType;
        EXPECT_EQ(c.bFirearm, cTyped.IsFirearm()) << c.iType;
    }
}

TEST_F(WeaponTest, AddWeaponFillsClipOnceAndCapsExtra)
{
    CWeapon* pRifle = Own(Firearm(EWeaponTypeRifle, 30, 60, 11, 0.125f, 1.5f));
    pRifle->iDefaultAmmo[0] = 40;
    CWeaponWithAmmo cRifle(pRifle);
    EXPECT_FALSE(cRifle.IsPresent());
    EXPECT_EQ(0, cRifle.GetBulletsInClip(0));

    cRifle.AddWeapon(); // default ammunition
    EXPECT_TRUE(cRifle.IsPresent());
    EXPECT_EQ(30, cRifle.GetBulletsInClip(0));
    EXPECT_EQ(40, cRifle.GetBulletsExtra(0));

    cRifle.AddWeapon(); // picked up again: extra only, capped
    EXPECT_EQ(30, cRifle.GetBulletsInClip(0));
    EXPECT_EQ(60, cRifle.GetBulletsExtra(0));
    EXPECT_TRUE(cRifle.IsFullAmmo(0));

    cRifle.RemoveWeapon();
    EXPECT_FALSE(cRifle.IsPresent());
    EXPECT_EQ(60, cRifle.GetBulletsExtra(0)); // counts stay

    pRifle->bForbidden = true;
    cRifle.AddWeapon(0, 0);
    EXPECT_FALSE(cRifle.IsPresent()); // held, but forbidden
}

TEST_F(WeaponTest, AddClipGivesAClipWorthWhenHeldAgain)
{
    CWeapon* pFrag = Own(new CWeapon());
    pFrag->SetType(EWeaponTypeGrenade);
    pFrag->iMaxAmmo[0] = 4;
    pFrag->bAddClip = true;
    CWeaponWithAmmo cFrag(pFrag);
    cFrag.AddWeapon(0, 0);
    EXPECT_EQ(1, cFrag.GetBulletsInClip(0));
    EXPECT_EQ(0, cFrag.GetBulletsExtra(0));
    cFrag.AddWeapon();
    EXPECT_EQ(1, cFrag.GetBulletsExtra(0));
    for (int i = 0; i < 5; ++i)
        cFrag.AddWeapon();
    EXPECT_EQ(4, cFrag.GetBulletsExtra(0)); // capped at max_ammo
}

TEST_F(WeaponTest, ShotTakesBulletsAndBlocksUntilItsTimeHasPassed)
{
    CWeaponWithAmmo cPistol(Own(Firearm(EWeaponTypePistol, 18, 150, 8, 0.25f, 1.5f)));
    cPistol.AddWeapon(0, 0);
    cPistol.Shoot(0);
    EXPECT_EQ(17, cPistol.GetBulletsInClip(0));
    EXPECT_TRUE(cPistol.IsShooting());
    EXPECT_FALSE(cPistol.CanUse());
    EXPECT_FALSE(cPistol.CanHolster());
    EXPECT_FLOAT_EQ(100.25f, cPistol.GetEndTime());

    cPistol.Shoot(0); // still busy: nothing happens
    EXPECT_EQ(17, cPistol.GetBulletsInClip(0));

    Frame(cPistol, 0.125f);
    EXPECT_TRUE(cPistol.IsShooting());
    Frame(cPistol, 0.125f);
    EXPECT_FALSE(cPistol.IsShooting());
    EXPECT_TRUE(cPistol.CanUse());
}

TEST_F(WeaponTest, MeleeShootsWithoutAmmoAndAnEmptyFirearmDoesNot)
{
    CWeapon* pCrowbar = Own(new CWeapon());
    pCrowbar->SetType(EWeaponTypeManual);
    pCrowbar->fShotTime[0] = 0.375f;
    CWeaponWithAmmo cCrowbar(pCrowbar);
    cCrowbar.AddWeapon(0, 0);
    cCrowbar.Shoot(0);
    EXPECT_TRUE(cCrowbar.IsShooting());
    EXPECT_EQ(0, cCrowbar.GetBulletsInClip(0));

    CWeaponWithAmmo cPistol(Own(Firearm(EWeaponTypePistol, 0, 150, 8, 0.125f, 1.5f)));
    cPistol.AddWeapon(0, 0);
    cPistol.Shoot(0);
    EXPECT_FALSE(cPistol.IsShooting());
}

TEST_F(WeaponTest, SameAmmoSecondaryShootsFromThePrimaryClip)
{
    CWeapon* pShotgun = Own(Firearm(EWeaponTypeShotgun, 6, 30, 63, 0.75f, 0.5f));
    pShotgun->bHasSecondary = pShotgun->bSameAmmo = true;
    pShotgun->iAttackBullets[1] = 2;
    pShotgun->fShotTime[1] = 1.0f;
    CWeaponWithAmmo cShotgun(pShotgun);
    cShotgun.AddWeapon(0, 0);
    cShotgun.Shoot(1);
    EXPECT_TRUE(cShotgun.IsShooting());
    EXPECT_TRUE(cShotgun.IsSecondary());
    EXPECT_EQ(4, cShotgun.GetBulletsInClip(0));
    EXPECT_EQ(0, cShotgun.GetBulletsInClip(1));
    EXPECT_FLOAT_EQ(101.0f, cShotgun.GetEndTime());
}

TEST_F(WeaponTest, ShotNeverTakesMoreThanTheClipHolds)
{
    CWeapon* pWeapon = Own(Firearm(EWeaponTypeRifle, 3, 0, 10, 0.125f, 1.0f));
    pWeapon->iAttackBullets[0] = 2;
    CWeaponWithAmmo cWeapon(pWeapon);
    cWeapon.AddWeapon(0, 0);
    ShootAndWait(cWeapon);
    EXPECT_EQ(1, cWeapon.GetBulletsInClip(0));
    ShootAndWait(cWeapon);
    EXPECT_EQ(0, cWeapon.GetBulletsInClip(0));
}

TEST_F(WeaponTest, ShotgunReloadsShellByShell)
{
    CWeaponWithAmmo cShotgun(Own(Firearm(EWeaponTypeShotgun, 6, 30, 63, 0.75f, 0.5f)));
    cShotgun.AddWeapon(3, 0);
    for (int i = 0; i < 4; ++i)
        ShootAndWait(cShotgun);
    ASSERT_EQ(2, cShotgun.GetBulletsInClip(0));
    ASSERT_EQ(3, cShotgun.GetBulletsExtra(0));
    ASSERT_TRUE(cShotgun.NeedReload(0));

    cShotgun.Reload(0);
    EXPECT_TRUE(cShotgun.IsReloading());
    Frame(cShotgun, 0.25f);
    EXPECT_EQ(2, cShotgun.GetBulletsInClip(0));
    int aExpectedClip[] = {3, 4, 5};
    for (int i = 0; i < 3; ++i)
    {
        Frame(cShotgun, i == 0 ? 0.25f : 0.5f);
        EXPECT_EQ(aExpectedClip[i], cShotgun.GetBulletsInClip(0)) << "step " << i;
        EXPECT_EQ(2 - i, cShotgun.GetBulletsExtra(0)) << "step " << i;
        EXPECT_EQ(i < 2, cShotgun.IsReloading()) << "step " << i;
    }
    EXPECT_TRUE(cShotgun.CanUse());
    EXPECT_FALSE(AnyAssertion());
}

TEST_F(WeaponTest, RifleReloadsAtOnce)
{
    CWeaponWithAmmo cRifle(Own(Firearm(EWeaponTypeRifle, 30, 60, 11, 0.125f, 1.5f)));
    cRifle.AddWeapon(15, 0);
    for (int i = 0; i < 20; ++i)
        ShootAndWait(cRifle);
    ASSERT_EQ(10, cRifle.GetBulletsInClip(0));
    cRifle.Reload(0);
    Frame(cRifle, 1.0f);
    EXPECT_TRUE(cRifle.IsReloading());
    Frame(cRifle, 0.5f);
    EXPECT_FALSE(cRifle.IsReloading());
    EXPECT_EQ(25, cRifle.GetBulletsInClip(0));
    EXPECT_EQ(0, cRifle.GetBulletsExtra(0));
    EXPECT_FALSE(cRifle.NeedReload(0));
}

TEST_F(WeaponTest, ReloadWithoutNeedIsRefused)
{
    CWeaponWithAmmo cRifle(Own(Firearm(EWeaponTypeRifle, 30, 60, 11, 0.125f, 1.5f)));
    cRifle.AddWeapon(10, 0);
    cRifle.Reload(0); // clip full
    EXPECT_FALSE(cRifle.IsReloading());
    EXPECT_TRUE(AnyAssertion());
}

TEST_F(WeaponTest, EmptyClipReloadsByItselfInHand)
{
    CWeapon* pSmg = Own(Firearm(EWeaponTypeRifle, 2, 225, 5, 0.125f, 1.5f));
    pSmg->bHasSecondary = true;
    pSmg->iClipSize[1] = 1;
    pSmg->iMaxAmmo[1] = 2;
    pSmg->fShotTime[1] = 1.0f;
    pSmg->fReloadTime[1] = 0.0f; // the secondary loads from the reserve at once
    CWeaponWithAmmo cSmg(pSmg);
    cSmg.AddWeapon(5, 2);
    EXPECT_EQ(0, cSmg.GetBulletsInClip(1));

    Frame(cSmg, 0.125f); // secondary clip empty: loaded at once, no waiting
    EXPECT_EQ(1, cSmg.GetBulletsInClip(1));
    EXPECT_EQ(1, cSmg.GetBulletsExtra(1));
    EXPECT_TRUE(cSmg.CanUse());

    ShootAndWait(cSmg);
    ShootAndWait(cSmg); // primary empty now: this frame starts the reload
    EXPECT_EQ(0, cSmg.GetBulletsInClip(0));
    EXPECT_TRUE(cSmg.IsReloading());
    Frame(cSmg, 1.5f);
    EXPECT_EQ(2, cSmg.GetBulletsInClip(0));
    EXPECT_EQ(3, cSmg.GetBulletsExtra(0));
    EXPECT_FALSE(AnyAssertion());
}

TEST_F(WeaponTest, HolsterDrawsTheNextWeaponForTheOldOnesHolsterTime)
{
    CWeapon* pSniper = Own(Firearm(EWeaponTypeSniper, 1, 10, 100, 0.5f, 1.9f));
    pSniper->bHasSecondary = true;
    pSniper->fShotTime[1] = 0.25f;
    pSniper->fHolsterTime = 0.75f;
    CWeaponWithAmmo cSniper(pSniper);
    CWeaponWithAmmo cPistol(Own(Firearm(EWeaponTypePistol, 18, 150, 8, 0.125f, 1.5f)));
    cSniper.AddWeapon(4, 0);
    cPistol.AddWeapon(0, 0);

    cSniper.ZoomIn();
    cSniper.Holster(cPistol);
    EXPECT_FALSE(cSniper.IsUsingZoom());
    EXPECT_FALSE(cSniper.IsChangingZoom());
    EXPECT_FLOAT_EQ(100.0f, cSniper.GetEndTime()); // when it was put away
    EXPECT_TRUE(cPistol.IsChanging());
    EXPECT_FALSE(cPistol.CanUse());
    EXPECT_FLOAT_EQ(100.75f, cPistol.GetEndTime());
    Frame(cPistol, 0.5f);
    EXPECT_TRUE(cPistol.IsChanging());
    Frame(cPistol, 0.25f);
    EXPECT_TRUE(cPistol.CanUse());
}

TEST_F(WeaponTest, BackgroundReloadAfterItsReloadTimeAway)
{
    CWeapon* pRpg = Own(Firearm(EWeaponTypeRocket, 1, 2, 150, 2.0f, 2.0f));
    pRpg->bBackgroundReload = true;
    CWeaponWithAmmo cRpg(pRpg);
    CWeaponWithAmmo cPistol(Own(Firearm(EWeaponTypePistol, 18, 150, 8, 0.125f, 1.5f)));
    cRpg.AddWeapon(2, 0);
    cPistol.AddWeapon(0, 0);

    // Put away empty, drawn again too soon: still empty.
    cRpg.Shoot(0);
    CTarvexPlugin::fTime += 2.0f;
    cRpg.GameFrame();
    ASSERT_TRUE(cRpg.IsReloading()); // the reload in hand started...
    cRpg.Holster(cPistol);           // ...and is dropped when put away
    EXPECT_FALSE(cRpg.IsReloading());
    EXPECT_EQ(0, cRpg.GetBulletsInClip(0));
    CTarvexPlugin::fTime += 1.0f;
    cPistol.Holster(cRpg);
    EXPECT_EQ(0, cRpg.GetBulletsInClip(0));
    EXPECT_TRUE(cRpg.IsChanging());

    // Away for its reload time: drawn loaded.
    CTarvexPlugin::fTime += 0.5f;
    cRpg.Holster(cPistol);
    CTarvexPlugin::fTime += 2.0f;
    cPistol.Holster(cRpg);
    EXPECT_EQ(1, cRpg.GetBulletsInClip(0));
    EXPECT_EQ(1, cRpg.GetBulletsExtra(0));
    EXPECT_FALSE(cRpg.IsReloading());
    EXPECT_TRUE(cRpg.IsChanging());
    EXPECT_FALSE(AnyAssertion());

    // Without the flag nothing happens in the background.
    pRpg->bBackgroundReload = false;
    Frame(cRpg, 0.5f); // drawn
    cRpg.Shoot(0);
    ASSERT_EQ(0, cRpg.GetBulletsInClip(0));
    Frame(cRpg, 2.0f); // the shot is over, the reload starts
    ASSERT_TRUE(cRpg.IsReloading());
    cRpg.Holster(cPistol);
    CTarvexPlugin::fTime += 10.0f;
    cPistol.Holster(cRpg);
    EXPECT_EQ(0, cRpg.GetBulletsInClip(0));
}

TEST_F(WeaponTest, ZoomBlocksOnlyASniperWeaponForTheZoomTime)
{
    CWeapon* pSniper = Own(Firearm(EWeaponTypeSniper, 1, 10, 100, 0.5f, 1.9f));
    pSniper->bHasSecondary = true;
    pSniper->fShotTime[1] = 0.25f;
    pSniper->fMinDistanceSqr[1] = 1000.0f * 1000.0f;
    CWeaponWithAmmo cSniper(pSniper);
    cSniper.AddWeapon(4, 0);

    EXPECT_FALSE(cSniper.ShouldZoom(999.0f * 999.0f));
    EXPECT_TRUE(cSniper.ShouldZoom(1000.0f * 1000.0f));

    cSniper.ZoomIn();
    EXPECT_TRUE(cSniper.IsUsingZoom());
    EXPECT_FALSE(cSniper.CanUse());
    Frame(cSniper, 0.125f);
    EXPECT_FALSE(cSniper.CanUse());
    Frame(cSniper, 0.125f);
    EXPECT_TRUE(cSniper.CanUse());
    cSniper.ZoomOut();
    EXPECT_FALSE(cSniper.IsUsingZoom());
    EXPECT_FLOAT_EQ(100.5f, cSniper.GetEndTime());
    EXPECT_FALSE(AnyAssertion());

    cSniper.ZoomOut(); // not zoomed: refused
    EXPECT_TRUE(AnyAssertion());
}

TEST_F(WeaponTest, DistanceRangeAndCanShootAt)
{
    CWeapon* pSmg = Own(Firearm(EWeaponTypeRifle, 45, 225, 5, 0.125f, 1.5f));
    pSmg->bHasSecondary = true;
    pSmg->iClipSize[1] = 1;
    pSmg->fMinDistanceSqr[1] = 300.0f * 300.0f;
    pSmg->fMaxDistanceSqr[0] = 2000.0f * 2000.0f;
    CWeaponWithAmmo cSmg(pSmg);
    EXPECT_FALSE(cSmg.CanShootAt(100.0f)); // empty
    cSmg.AddWeapon(0, 0);
    EXPECT_TRUE(cSmg.IsDistanceSafe(0.0f, 0));
    EXPECT_TRUE(cSmg.IsDistanceSafe(2000.0f * 2000.0f, 0));
    EXPECT_FALSE(cSmg.IsDistanceSafe(2001.0f * 2001.0f, 0));
    EXPECT_FALSE(cSmg.IsDistanceSafe(299.0f * 299.0f, 1));
    EXPECT_TRUE(cSmg.IsDistanceSafe(1e9f, 1)); // no upper limit
    EXPECT_TRUE(cSmg.CanShootAt(100.0f));
    EXPECT_FALSE(cSmg.CanShootAt(3000.0f * 3000.0f)); // primary out of range, secondary empty
}

// Registry tests: classes live in the test, weapons are registered in the order given.
class WeaponRegistryTest : public WeaponTest
{
protected:
    void TearDown() override
    {
        WeaponTest::TearDown();
        for (CEntityClass* p : m_aClasses)
            delete p;
    }

    CEntityClass* Class(const char* szName, int iArgument = 0, bool bOnMap = true)
    {
        CEntityClass* p = new CEntityClass(kest::string(szName), FEntityNone, iArgument);
        p->szEngineName = bOnMap ? szName : nullptr;
        m_aClasses.push_back(p);
        return p;
    }

    // Registers a firearm of that class; returns its id.
    int Register(const char* szName, TWeaponType iType, int iClip, int iDamage, float fShot,
                 TWeaponPreference iPreference = EWeaponPreferenceNormal, bool bOnMap = true)
    {
        CWeapon* p = Firearm(iType, iClip, 100, iDamage, fShot, 1.0f);
        p->pWeaponClass = Class(szName, 0, bOnMap);
        p->iBotPreference = iPreference;
        return CWeapons::Add(p);
    }

    std::vector<CEntityClass*> m_aClasses;
};

TEST_F(WeaponRegistryTest, EmptyRegistryAnswersNone)
{
    kest::base_bitset cSkip;
    EXPECT_EQ(0, CWeapons::Size());
    EXPECT_EQ(nullptr, CWeapons::Get(0));
    EXPECT_EQ(nullptr, CWeapons::Get(-1));
    EXPECT_EQ(-1, CWeapons::GetRandomWeapon(EWeaponPreferenceLowest, cSkip));
    EXPECT_EQ(-1, CWeapons::GetIdFromWeaponName(kest::string("weapon_smg1")));
    TWeapons aWeapons;
    CWeapons::GetRespawnWeapons(aWeapons, 2);
    EXPECT_EQ(0, aWeapons.size());
    EXPECT_EQ(-1, CWeapons::GetBestWeapon(aWeapons));
    bool bSecondary = false;
    int iAmount = -5;
    EXPECT_EQ(-1, CWeapons::GetIdFromAmmo(Class("item_ammo_smg1", 45), bSecondary, iAmount));
    EXPECT_EQ(-5, iAmount);
    CWeapons::SetDefault(0, 1, 1); // refused, nothing indexed
    EXPECT_TRUE(AnyAssertion());
}

TEST_F(WeaponRegistryTest, NameAndAmmoLookups)
{
    int iPistol = Register("weapon_pistol", EWeaponTypePistol, 18, 8, 0.125f);
    int iSmg = Register("weapon_smg1", EWeaponTypeRifle, 45, 5, 0.125f);
    CWeapon* pSmg = CWeapons::Get(iSmg)->GetBaseWeapon();
    const CEntityClass* pSmgAmmo = Class("item_ammo_smg1", 45);
    const CEntityClass* pGrenade = Class("item_ammo_smg1_grenade", 1);
    pSmg->aAmmos[0].push_back(pSmgAmmo);
    pSmg->aAmmos[1].push_back(pGrenade);
    CWeapons::Get(iPistol)->GetBaseWeapon()->aAmmos[0].push_back(Class("item_ammo_pistol", 20));

    EXPECT_EQ(iSmg, CWeapons::GetIdFromWeaponName(kest::string("weapon_smg1")));
    EXPECT_EQ(-1, CWeapons::GetIdFromWeaponName(kest::string("weapon_smg")));
    EXPECT_EQ(-1, CWeapons::GetIdFromWeaponName(kest::string("Weapon_smg1")));

    bool bSecondary = true;
    int iAmount = 0;
    EXPECT_EQ(iSmg, CWeapons::GetIdFromAmmo(pSmgAmmo, bSecondary, iAmount));
    EXPECT_FALSE(bSecondary);
    EXPECT_EQ(45, iAmount);
    EXPECT_EQ(iSmg, CWeapons::GetIdFromAmmo(pGrenade, bSecondary, iAmount));
    EXPECT_TRUE(bSecondary);
    EXPECT_EQ(1, iAmount);
    // The same name in another object is another class.
    EXPECT_EQ(-1, CWeapons::GetIdFromAmmo(Class("item_ammo_smg1", 45), bSecondary, iAmount));
}

TEST_F(WeaponRegistryTest, RespawnWeaponsFollowTheTeam)
{
    CMod::iUnassignedTeam = 0;
    int iPistol = Register("weapon_pistol", EWeaponTypePistol, 18, 8, 0.125f);
    int iStunstick = Register("weapon_stunstick", EWeaponTypeManual, 0, 40, 0.75f);
    int iCrowbar = Register("weapon_crowbar", EWeaponTypeManual, 0, 25, 0.375f);
    int iRpg = Register("weapon_rpg", EWeaponTypeRocket, 1, 150, 2.0f);
    CWeapons::Get(iStunstick)->GetBaseWeapon()->iTeam = 2;
    CWeapons::Get(iCrowbar)->GetBaseWeapon()->iTeam = 3;
    CWeapons::SetDefault(iPistol, 90, 0);
    CWeapons::SetDefault(iStunstick, 0, 0);
    CWeapons::SetDefault(iCrowbar, 0, 0);

    struct
    {
        int iTeam;
        bool bStunstick, bCrowbar;
    } aCases[] = {{2, true, false}, {3, false, true}, {0, true, true}};
    for (const auto& c : aCases)
    {
        TWeapons aWeapons;
        CWeapons::GetRespawnWeapons(aWeapons, c.iTeam);
        ASSERT_EQ(CWeapons::Size(), aWeapons.size());
        EXPECT_TRUE(aWeapons[iPistol].IsPresent()) << c.iTeam;
        EXPECT_EQ(90, aWeapons[iPistol].GetBulletsExtra(0)) << c.iTeam;
        EXPECT_EQ(18, aWeapons[iPistol].GetBulletsInClip(0)) << c.iTeam;
        EXPECT_EQ(c.bStunstick, aWeapons[iStunstick].IsPresent()) << c.iTeam;
        EXPECT_EQ(c.bCrowbar, aWeapons[iCrowbar].IsPresent()) << c.iTeam;
        EXPECT_FALSE(aWeapons[iRpg].IsPresent()) << c.iTeam;
    }

    // A bot's list is refreshed from the registry, whatever happened to it.
    TWeapons aWeapons;
    CWeapons::GetRespawnWeapons(aWeapons, 2);
    aWeapons[iPistol].Shoot(0);
    aWeapons[iRpg].AddWeapon(0, 0);
    CWeapons::GetRespawnWeapons(aWeapons, 2);
    EXPECT_EQ(18, aWeapons[iPistol].GetBulletsInClip(0));
    EXPECT_FALSE(aWeapons[iPistol].IsShooting());
    EXPECT_FALSE(aWeapons[iRpg].IsPresent());
    EXPECT_FALSE(AnyAssertion());
}

TEST_F(WeaponRegistryTest, RandomWeaponIsAWantedFirearmOnTheMap)
{
    Register("weapon_crowbar", EWeaponTypeManual, 0, 25, 0.375f, EWeaponPreferenceHighest);
    int iPistol = Register("weapon_pistol", EWeaponTypePistol, 18, 8, 0.125f, EWeaponPreferenceLowest);
    int iAr2 = Register("weapon_ar2", EWeaponTypeRifle, 30, 11, 0.125f, EWeaponPreferenceHighest);
    Register("weapon_rpg", EWeaponTypeRocket, 1, 150, 2.0f, EWeaponPreferenceHighest, false); // not on the map
    Register("weapon_frag", EWeaponTypeGrenade, 1, 150, 1.0f, EWeaponPreferenceHighest);
    int iSmg = Register("weapon_smg1", EWeaponTypeRifle, 45, 5, 0.125f, EWeaponPreferenceNormal);

    kest::base_bitset cSkip(CWeapons::Size());
    std::srand(7);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(iAr2, CWeapons::GetRandomWeapon(EWeaponPreferenceHighest, cSkip));
    bool bSeen[2] = {false, false};
    for (int i = 0; i < 200; ++i)
    {
        int iId = CWeapons::GetRandomWeapon(EWeaponPreferenceNormal, cSkip);
        ASSERT_TRUE(iId == iAr2 || iId == iSmg) << iId;
        bSeen[iId == iAr2 ? 0 : 1] = true;
    }
    EXPECT_TRUE(bSeen[0] && bSeen[1]);

    cSkip.set(iAr2);
    EXPECT_EQ(iSmg, CWeapons::GetRandomWeapon(EWeaponPreferenceNormal, cSkip));
    EXPECT_EQ(-1, CWeapons::GetRandomWeapon(EWeaponPreferenceHighest, cSkip));
    cSkip.set(iSmg);
    cSkip.set(iPistol);
    EXPECT_EQ(-1, CWeapons::GetRandomWeapon(EWeaponPreferenceLowest, cSkip));

    // A skip set shorter than the registry leaves the weapons beyond it allowed.
    kest::base_bitset cShort(1);
    EXPECT_EQ(iAr2, CWeapons::GetRandomWeapon(EWeaponPreferenceHighest, cShort));
    EXPECT_FALSE(AnyAssertion());
}

TEST_F(WeaponRegistryTest, BestWeapon)
{
    // Weapons of the cases; each case gives a bot some of them with clip contents.
    int iPistol = Register("weapon_pistol", EWeaponTypePistol, 18, 8, 0.125f);       // 16 shots to kill
    int iSmg = Register("weapon_smg1", EWeaponTypeRifle, 45, 5, 0.0625f);           // 80 per second
    int iAr2 = Register("weapon_ar2", EWeaponTypeRifle, 30, 11, 0.125f);            // 88 per second
    int iMagnum = Register("weapon_357", EWeaponTypePistol, 6, 75, 0.75f);          // 100 per second
    int iCrossbow = Register("weapon_crossbow", EWeaponTypeSniper, 1, 100, 0.5f);   // one shot
    int iRpg = Register("weapon_rpg", EWeaponTypeRocket, 1, 150, 2.0f);             // one shot, more damage
    int iCrowbar = Register("weapon_crowbar", EWeaponTypeManual, 0, 25, 0.375f);    // never best
    int iFrag = Register("weapon_frag", EWeaponTypeGrenade, 1, 150, 1.0f);          // never best
    CWeapon* pSmg = CWeapons::Get(iSmg)->GetBaseWeapon();
    pSmg->bHasSecondary = true;
    pSmg->iClipSize[1] = 1;
    pSmg->iDamage[1] = 100;
    pSmg->iMaxAmmo[1] = 3;

    struct CHeld
    {
        int iId, iClip, iExtra, iSecondaryClip;
    };
    struct
    {
        const char* szCase;
        std::vector<CHeld> aHeld;
        int iExpected;
    } aCases[] = {
        {"nothing", {}, -1},
        {"melee and grenade only", {{iCrowbar, 0, 0, 0}, {iFrag, 1, 0, 0}}, -1},
        {"no ammunition at all", {{iPistol, 0, 0, 0}}, -1},
        {"extra only: no damage in the clips", {{iPistol, 0, 20, 0}}, -1},
        {"most damage in the clips", {{iPistol, 10, 0, 0}, {iAr2, 5, 0, 0}}, iPistol},
        {"a tie keeps the earlier weapon", {{iPistol, 11, 0, 0}, {iAr2, 8, 0, 0}}, iPistol},
        {"killing clips beat fuller ones", {{iPistol, 12, 0, 0}, {iAr2, 10, 0, 0}}, iAr2},
        {"highest rate among killing clips", {{iSmg, 45, 0, 0}, {iAr2, 30, 0, 0}, {iMagnum, 6, 0, 0}}, iMagnum},
        {"one shot beats any rate", {{iMagnum, 6, 0, 0}, {iCrossbow, 1, 0, 0}}, iCrossbow},
        {"unloaded one-shot weapon is rated on its clip", {{iAr2, 30, 0, 0}, {iCrossbow, 0, 5, 0}}, iAr2},
        {"higher one-shot damage wins", {{iCrossbow, 1, 0, 0}, {iRpg, 1, 0, 0}}, iRpg},
        {"equal one-shot keeps the earlier", {{iSmg, 45, 0, 1}, {iCrossbow, 1, 0, 0}}, iSmg},
        {"loaded secondary is a one-shot mode", {{iMagnum, 6, 0, 0}, {iSmg, 1, 0, 1}}, iSmg},
    };
    for (const auto& c : aCases)
    {
        TWeapons aWeapons;
        CWeapons::GetRespawnWeapons(aWeapons, 0);
        for (const CHeld& h : c.aHeld)
        {
            CWeaponWithAmmo& w = aWeapons[h.iId];
            w.AddWeapon(h.iExtra, h.iSecondaryClip);
            // Empty the clip down to the wanted count, then load the secondary.
            while (w.GetBulletsInClip(0) > h.iClip)
            {
                w.Shoot(0);
                CTarvexPlugin::fTime += 10.0f;
                w.GameFrame();
            }
            if (h.iSecondaryClip > 0 && w.GetBulletsInClip(1) == 0) // the frames above may have loaded it
            {
                CTarvexPlugin::fTime += 10.0f;
                w.Reload(1);
                w.EndReload();
            }
            ASSERT_EQ(h.iClip, w.GetBulletsInClip(0)) << c.szCase;
            ASSERT_EQ(h.iSecondaryClip, w.GetBulletsInClip(1)) << c.szCase;
        }
        EXPECT_EQ(c.iExpected, CWeapons::GetBestWeapon(aWeapons)) << c.szCase;
    }

    // Forbidden weapons are not present.
    TWeapons aWeapons;
    CWeapons::GetRespawnWeapons(aWeapons, 0);
    aWeapons[iRpg].AddWeapon(0, 0);
    aWeapons[iPistol].AddWeapon(0, 0);
    CWeapons::Get(iRpg)->GetBaseWeapon()->bForbidden = true;
    EXPECT_EQ(iPistol, CWeapons::GetBestWeapon(aWeapons));
}
} // namespace
