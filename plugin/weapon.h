#pragma once
// Weapons: the description of every configured weapon (CWeapon), the state of one weapon a bot carries
// (CWeaponWithAmmo: bullets and the timing of shots, reloads, weapon changes and zoom), and the registry
// of all weapons (CWeapons) whose entries are the default equipment every bot copies at respawn.
//
// Fire modes are indexed 0 (primary) and 1 (secondary). Times are plugin-clock seconds.
#include "kest/bitset.h"
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

class CEntityClass;

// One configured weapon. Owned by CWeapons; weapon entries and bots only point at it.
class CWeapon
{
public:
    // Everything zero except the bullets per shot of both modes (1).
    CWeapon();

    // Engine entity name of the weapon ("weapon_smg1"); empty without an entity class.
    const kest::string& GetName() const;

    bool IsPhysics() const { return iType == EWeaponTypePhysics; }
    bool IsManual() const { return iType == EWeaponTypeManual; }
    bool IsGrenade() const { return iType >= EWeaponTypeGrenade && iType <= EWeaponTypeRemote; }
    bool IsSniper() const { return iType == EWeaponTypeSniper; }
    // Neither physics, manual nor of the grenade family.
    bool IsFirearm() const { return iType >= EWeaponTypePistol && iType < EWeaponTypeTotal; }

    // Sets the type and its defaults: physics and manual weapons take no bullets per shot, the grenade
    // family and rockets have a primary clip of one.
    void SetType(TWeaponType iNewType);

    const CEntityClass* pWeaponClass; // entity class of type weapon, owned by the item registry
    TWeaponType iType;
    int iTeam; // team index; the mod's unassigned team means every team

    bool bHasSecondary : 1;     // has a secondary mode
    bool bSameAmmo : 1;         // the secondary mode shoots from the primary clip
    bool bForceAim : 1;         // read from the configuration only
    bool bBackgroundReload : 1; // reloads while holstered
    bool bAddClip : 1;          // picking it up again gives a clip's worth of extra bullets
    bool bForbidden : 1;        // bots may not use it (weapon forbid/allow commands)

    float fMinDistanceSqr[2]; // smallest squared distance a mode is used at (sniper: zoom distance)
    float fMaxDistanceSqr[2]; // largest squared distance, 0 = no limit
    float fHolsterTime;       // time to change to another weapon
    float fShotTime[2];       // time between shots; secondary of a sniper weapon: zoom time
    float fReloadTime[2];     // time of one reload (one shell for a shotgun)
    unsigned char iDamage[2];
    unsigned char iClipSize[2];
    unsigned char iDefaultAmmo[2];   // extra bullets that come with the weapon
    unsigned char iMaxAmmo[2];       // most extra bullets carried
    unsigned char iAttackBullets[2]; // bullets one shot takes from the clip
    int iParabolicDistance[2];       // read from the configuration only
    TWeaponPreference iBotPreference;
    // Ammunition item classes per mode (type ammo, owned by the item registry); a class's argument is
    // the bullets one pick-up gives.
    kest::vector<const CEntityClass*> aAmmos[2];
};

// A weapon as one owner carries it. Copied by value between the registry and the bots.
class CWeaponWithAmmo
{
public:
    CWeaponWithAmmo() : CWeaponWithAmmo(nullptr) {}
    // Not present, no bullets, idle.
    explicit CWeaponWithAmmo(CWeapon* pWeapon);

    const CWeapon* GetBaseWeapon() const { return m_pWeapon; }
    CWeapon* GetBaseWeapon() { return m_pWeapon; }
    const kest::string& GetName() const { return m_pWeapon->GetName(); }

    // The owner has it and bots are allowed to use it.
    bool IsPresent() const { return m_bPresent && !m_pWeapon->bForbidden; }
    // Idle: not shooting, reloading or being drawn, and a sniper weapon not changing its zoom.
    bool CanUse() const
    {
        return !m_bShooting && !m_bReloading && !m_bChanging && !(m_bChangingZoom && IsSniper());
    }
    bool CanHolster() const { return !m_bShooting; }
    bool HasAmmoInClip(int iMode) const { return m_iBulletsInClip[Mode(iMode)] > 0; }
    bool HasAmmoExtra(int iMode) const { return m_iBulletsExtra[Mode(iMode)] > 0; }
    bool IsFullAmmo(int iMode) const { return m_iBulletsExtra[Mode(iMode)] == m_pWeapon->iMaxAmmo[Mode(iMode)]; }
    bool NeedReload(int iMode) const
    {
        return m_iBulletsInClip[Mode(iMode)] < m_pWeapon->iClipSize[Mode(iMode)] && HasAmmoExtra(iMode);
    }
    bool IsManual() const { return m_pWeapon->IsManual(); }
    bool IsPhysics() const { return m_pWeapon->IsPhysics(); }
    bool IsSniper() const { return m_pWeapon->IsSniper(); }
    bool IsFirearm() const { return m_pWeapon->IsFirearm(); }
    bool IsUsingZoom() const { return m_bUsingZoom; }
    bool IsSecondary() const { return m_bSecondary; }
    bool IsReloading() const { return m_bReloading; }
    bool IsShooting() const { return m_bShooting; }
    bool IsChanging() const { return m_bChanging; }
    bool IsChangingZoom() const { return m_bChangingZoom; }

    // fDistanceSqr within the mode's squared distance range.
    bool IsDistanceSafe(float fDistanceSqr, int iMode) const;
    // Usable, and a mode with a loaded clip suits the squared distance (a same-ammo secondary never counts).
    bool CanShootAt(float fDistanceSqr) const;
    // Sniper weapons only: the squared distance is at least the zoom distance.
    bool ShouldZoom(float fDistanceSqr) const;
    // Plugin time the current action ends; for a holstered weapon the time it was put away.
    float GetEndTime() const { return m_fEndTime; }

    int GetBulletsInClip(int iMode) const { return m_iBulletsInClip[Mode(iMode)]; }
    int GetBulletsExtra(int iMode) const { return m_iBulletsExtra[Mode(iMode)]; }

    // Gives the weapon with extra bullets per mode (negative: the mode's default ammunition). A weapon
    // not held yet gets a full primary clip; one held already gets a clip's worth more with "add_clip".
    void AddWeapon(int iPrimary = -1, int iSecondary = -1);
    // Extra bullets of a mode, capped at the mode's maximum.
    void AddBullets(int iCount, int iMode);
    // The owner loses the weapon; bullet counts stay.
    void RemoveWeapon() { m_bPresent = false; }
    // Fires a mode when usable and the clip it shoots from is loaded (manual and physics weapons need no
    // bullets; a same-ammo secondary shoots from the primary clip).
    void Shoot(int iMode);
    // Starts a reload of a mode; the caller checks NeedReload(mode) and CanUse() first.
    void Reload(bool bSecondary);
    // Ends the running reload step: a shotgun loads one shell and goes on while it can, others fill the clip.
    void EndReload();
    // Puts this weapon away for cNext: drops zoom and reload here, may reload cNext in the background, and
    // starts drawing cNext for this weapon's holster time. Not while shooting.
    void Holster(CWeaponWithAmmo& cNext);
    void ZoomIn();
    void ZoomOut();
    // Per-frame update of the weapon in hand: ends finished actions and starts automatic reloads.
    void GameFrame();

protected:
    static int Mode(int iMode) { return iMode ? 1 : 0; }

    CWeapon* m_pWeapon;
    int m_iBulletsInClip[2];
    int m_iBulletsExtra[2];
    float m_fEndTime;
    bool m_bSecondary : 1; // mode of the last shot or reload
    bool m_bPresent : 1;
    bool m_bReloading : 1;
    bool m_bShooting : 1;
    bool m_bChanging : 1; // being drawn
    bool m_bChangingZoom : 1;
    bool m_bUsingZoom : 1;
};

typedef kest::vector<CWeaponWithAmmo> TWeapons;

// Registry of the configured weapons; a weapon's id is its index, in configuration order.
class CWeapons
{
public:
    // Deletes every description and empties the registry.
    static void Clear();
    // Registers a new description (ownership passes to the registry); returns its id.
    static int Add(CWeapon* pWeapon);
    static int Size() { return m_aWeapons.size(); }
    // Registry entry of an id, or null for an id that is not registered.
    static CWeaponWithAmmo* Get(int iId);
    static const TWeapons& GetAll() { return m_aWeapons; }

    // Makes the weapon part of every bot's default equipment with these extra bullets.
    static void SetDefault(int iWeaponId, int iPrimary, int iSecondary);
    // aWeapons becomes the default equipment; for a team other than unassigned, weapons of other teams
    // are removed. aWeapons must be empty or of the registry's size.
    static void GetRespawnWeapons(TWeapons& aWeapons, int iTeam);
    // First id whose entity class name is exactly sName; -1 if none.
    static int GetIdFromWeaponName(const kest::string& sName);
    // Weapon id of an ammunition class (same object), with its mode and the bullets it gives; -1 if no
    // weapon uses it (bSecondary and iAmount are then left alone).
    static int GetIdFromAmmo(const CEntityClass* pAmmoClass, bool& bSecondary, int& iAmount);
    // A random firearm with at least that preference whose class is on the map and whose bit in cSkip is
    // clear (bits beyond the set count as clear); -1 if none.
    static int GetRandomWeapon(TWeaponPreference iMinPreference, const kest::base_bitset& cSkip);
    // Index in aWeapons of the best present, loaded firearm; -1 if none. With a squared distance (not
    // negative) only modes whose range holds it count.
    static int GetBestWeapon(const TWeapons& aWeapons, float fDistanceSqr = -1.0f);

protected:
    static TWeapons m_aWeapons;
};
