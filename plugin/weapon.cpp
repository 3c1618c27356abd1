/*
 * Models weapons on the plugin's side: it counts bullets, times actions and picks a weapon to use.
 * A CWeapon holds the fixed data of a weapon, and a CWeaponWithAmmo adds bullet counts and state
 * flags to a pointer to it. Shoot, Reload, Holster and the zoom calls set a flag and an end time;
 * GameFrame has to run regularly after them to clear the flag, finish a reload and start reloading
 * empty clips. CWeapons keeps the table of definitions with their starting ammunition, which
 * GetRespawnWeapons copies out and filters by team. In the paired fields, index 0 is the primary
 * mode and 1 the secondary.
 */
#include "weapon.h"

#include <cstdlib>

#include "item.h"
#include "mod.h"
#include "server_plugin.h"

namespace
{
// The one place weapons read the clock.
inline float Now() { return CTarvexPlugin::fTime; }

// Damage of a hit that kills a player of full health.
const int iOneShotDamage = CMod::iPlayerMaxHealth;

// Shot times below this count as this when rating damage per second (a delay of 0 is "as fast as the
// game allows", not an infinite rate).
const float fMinShotTime = 0.001f;
} // namespace

// The index in this table is the weapon id, and an entry's bullets are what GetRespawnWeapons
// hands out.
TWeapons CWeapons::m_aWeapons;

//------------------------------------------------------------------------------------------------------
CWeapon::CWeapon()
    : pWeaponClass(nullptr), iType(EWeaponTypePhysics), iTeam(0), bHasSecondary(false), bSameAmmo(false),
      bForceAim(false), bBackgroundReload(false), bAddClip(false), bForbidden(false), fHolsterTime(0.0f),
      iParabolicDistance{0, 0}, iBotPreference(EWeaponPreferenceLowest)
{
    for (int i = 0; i < 2; ++i)
    {
        // A maximum distance left at 0 means no upper limit to IsDistanceSafe.
        fMinDistanceSqr[i] = fMaxDistanceSqr[i] = 0.0f;
        fShotTime[i] = fReloadTime[i] = 0.0f;
        // With iMaxAmmo left at 0, AddBullets caps the reserve at 0, so a weapon needs a maximum
        // before it can hold spare bullets.
        iDamage[i] = iClipSize[i] = iDefaultAmmo[i] = iMaxAmmo[i] = 0;
        iAttackBullets[i] = 1;
    }
}

const kest::string& CWeapon::GetName() const
{
    // The function returns a reference, so the fallback for a weapon without a class must outlive
    // the call.
    static const kest::string sEmpty;
    return pWeaponClass ? pWeaponClass->sClassName : sEmpty;
}

// Also overwrites the bullet counts or primary clip size that go with the type, so values of its
// own for a weapon must be set after this call.
void CWeapon::SetType(TWeaponType iNewType)
{
    iType = iNewType;
    // With 0 bullets per attack, Shoot takes nothing from the clip.
    if (iType == EWeaponTypePhysics || iType == EWeaponTypeManual)
        iAttackBullets[0] = iAttackBullets[1] = 0;
    else if (IsGrenade() || iType == EWeaponTypeRocket)
        iClipSize[0] = 1;
}

//------------------------------------------------------------------------------------------------------
CWeaponWithAmmo::CWeaponWithAmmo(CWeapon* pWeapon)
    : m_pWeapon(pWeapon), m_iBulletsInClip{0, 0}, m_iBulletsExtra{0, 0}, m_fEndTime(0.0f), m_bSecondary(false),
      m_bPresent(false), m_bReloading(false), m_bShooting(false), m_bChanging(false), m_bChangingZoom(false),
      m_bUsingZoom(false)
{
}

bool CWeaponWithAmmo::IsDistanceSafe(float fDistanceSqr, int iMode) const
{
    // Distances are compared squared, which saves a square root: a minimum of 100 units is stored
    // as 10000.
    iMode = Mode(iMode);
    float fMax = m_pWeapon->fMaxDistanceSqr[iMode];
    return fDistanceSqr >= m_pWeapon->fMinDistanceSqr[iMode] && (fMax == 0.0f || fDistanceSqr <= fMax);
}

bool CWeaponWithAmmo::CanShootAt(float fDistanceSqr) const
{
    if (!CanUse())
        return false;
    if (HasAmmoInClip(0) && IsDistanceSafe(fDistanceSqr, 0))
        return true;
    // A same-ammo secondary adds nothing here; only one with its own clip can make up for a
    // primary that is empty or out of range.
    return m_pWeapon->bHasSecondary && !m_pWeapon->bSameAmmo && HasAmmoInClip(1) && IsDistanceSafe(fDistanceSqr, 1);
}

// For a sniper weapon the secondary mode describes the zoom: its minimum distance is where zooming
// starts, and its shot time is how long ZoomIn and ZoomOut take.
bool CWeaponWithAmmo::ShouldZoom(float fDistanceSqr) const
{
    TVX_ASSERT_EXIT(IsSniper(), return false);
    return fDistanceSqr >= m_pWeapon->fMinDistanceSqr[1];
}

// A negative count stands for the weapon's default ammunition. Both counts go to the reserve, not
// to the clips.
void CWeaponWithAmmo::AddWeapon(int iPrimary, int iSecondary)
{
    AddBullets(iPrimary < 0 ? m_pWeapon->iDefaultAmmo[0] : iPrimary, 0);
    AddBullets(iSecondary < 0 ? m_pWeapon->iDefaultAmmo[1] : iSecondary, 1);
    // The first pickup comes with a full primary clip. A repeated one leaves the clip alone and,
    // with bAddClip, puts a clip's worth into the reserve. m_bPresent is set afterwards because
    // this test needs its old value.
    if (!m_bPresent)
        m_iBulletsInClip[0] = m_pWeapon->iClipSize[0];
    else if (m_pWeapon->bAddClip)
        AddBullets(m_pWeapon->iClipSize[0], 0);
    m_bPresent = true;
}

void CWeaponWithAmmo::AddBullets(int iCount, int iMode)
{
    iMode = Mode(iMode);
    int iTotal = m_iBulletsExtra[iMode] + iCount;
    int iMax = m_pWeapon->iMaxAmmo[iMode];
    // Bullets over the maximum are lost: 90 held plus 30 with a maximum of 100 gives 100.
    m_iBulletsExtra[iMode] = iTotal < iMax ? iTotal : iMax;
}

void CWeaponWithAmmo::Shoot(int iMode)
{
    iMode = Mode(iMode);
    // A same-ammo secondary shoots from the primary clip, so that is the clip that must be loaded.
    int iClip = (iMode == 1 && m_pWeapon->bSameAmmo) ? 0 : iMode;
    // Manual and physics weapons may attack with an empty clip.
    if (!CanUse() || !(HasAmmoInClip(iClip) || IsManual() || IsPhysics()))
        return;
    // A shot never takes more than the clip holds.
    int iBullets = m_pWeapon->iAttackBullets[iMode];
    // With 2 bullets per attack and 1 left, the shot takes 1 and leaves the clip at 0, not below.
    if (iBullets > m_iBulletsInClip[iClip])
        iBullets = m_iBulletsInClip[iClip] > 0 ? m_iBulletsInClip[iClip] : 0;
    m_iBulletsInClip[iClip] -= iBullets;
    m_bShooting = true;
    m_bSecondary = iMode == 1;
    m_fEndTime = Now() + m_pWeapon->fShotTime[iMode];
}

// Only starts the reload; the bullets move in EndReload, once GameFrame sees that the end time has
// passed.
void CWeaponWithAmmo::Reload(bool bSecondary)
{
    TVX_ASSERT_EXIT(NeedReload(bSecondary) && CanUse(), return);
    m_bReloading = true;
    m_bSecondary = bSecondary;
    m_fEndTime = Now() + m_pWeapon->fReloadTime[Mode(bSecondary)];
}

void CWeaponWithAmmo::EndReload()
{
    // The flag is dropped on this way out too, or GameFrame would come back here every frame.
    TVX_ASSERT_EXIT(m_bReloading && (m_iBulletsInClip[m_bSecondary] < m_pWeapon->iClipSize[m_bSecondary]), {
        m_bReloading = false;
        return;
    });
    int iMode = m_bSecondary ? 1 : 0;
    // Shotguns load one shell per call and stay in the reloading state until the clip is full or
    // the reserve is empty. With a clip of 6 holding 4 and 5 spare, the first call gives 5 and 4
    // and restarts the timer, the second gives 6 and 3 and ends.
    if (m_pWeapon->iType == EWeaponTypeShotgun)
    {
        if (m_iBulletsExtra[iMode] > 0)
        {
            ++m_iBulletsInClip[iMode];
            --m_iBulletsExtra[iMode];
        }
        if (m_iBulletsInClip[iMode] < m_pWeapon->iClipSize[iMode] && m_iBulletsExtra[iMode] > 0)
            m_fEndTime = Now() + m_pWeapon->fReloadTime[iMode]; // next shell
        else
            m_bReloading = false;
    }
    else
    {
        // The reserve limits the refill: a clip of 30 holding 12 wants 18, but with 10 spare it
        // ends at 22 and the reserve at 0.
        int iCount = m_pWeapon->iClipSize[iMode] - m_iBulletsInClip[iMode];
        if (iCount > m_iBulletsExtra[iMode])
            iCount = m_iBulletsExtra[iMode];
        if (iCount < 0)
            iCount = 0;
        m_iBulletsInClip[iMode] += iCount;
        m_iBulletsExtra[iMode] -= iCount;
        m_bReloading = false;
    }
}

// Called on the weapon being put away; an unfinished reload or zoom of it is dropped.
void CWeaponWithAmmo::Holster(CWeaponWithAmmo& cNext)
{
    TVX_ASSERT(!m_bShooting);
    float fNow = Now();
    m_bUsingZoom = m_bChangingZoom = m_bReloading = m_bChanging = false;
    // Records when this weapon was put away; a later Holster that brings it back measures the
    // background reload from here.
    m_fEndTime = fNow;

    // A weapon that reloads in the background has had its clip refilled if it lay away long enough.
    const CWeapon* pNext = cNext.m_pWeapon;
    if (pNext->bBackgroundReload && !cNext.HasAmmoInClip(0) && cNext.NeedReload(0) &&
        cNext.m_fEndTime + pNext->fReloadTime[0] <= fNow)
    {
        // EndReload expects a reload in progress and reads m_bSecondary to choose the clip, so
        // both are set by hand, without the wait Reload would start.
        cNext.m_bReloading = true;
        cNext.m_bSecondary = false;
        cNext.EndReload();
    }
    cNext.m_bChanging = true;
    // The delay is the holster time of the old weapon, but the new one carries it, as its
    // GameFrame has to clear m_bChanging.
    cNext.m_fEndTime = fNow + m_pWeapon->fHolsterTime;
}

void CWeaponWithAmmo::ZoomIn()
{
    TVX_ASSERT_EXIT(IsSniper() && !m_bUsingZoom, return);
    m_bChangingZoom = true;
    m_fEndTime = Now() + m_pWeapon->fShotTime[1];
    // The zoom state flips at once, while m_bChangingZoom lasts until GameFrame sees the end time
    // pass.
    m_bUsingZoom = true;
}

void CWeaponWithAmmo::ZoomOut()
{
    TVX_ASSERT_EXIT(IsSniper() && m_bUsingZoom, return);
    m_bChangingZoom = true;
    m_fEndTime = Now() + m_pWeapon->fShotTime[1];
    m_bUsingZoom = false;
}

// Handles one running action per call and returns while its time is not up. Once it is over, the
// same call goes on to reload empty clips, the secondary first.
void CWeaponWithAmmo::GameFrame()
{
    float fNow = Now();
    if (m_bShooting)
    {
        if (fNow < m_fEndTime)
            return;
        m_bShooting = false;
    }
    else if (m_bReloading)
    {
        if (fNow < m_fEndTime)
            return;
        EndReload();
    }
    else if (m_bChanging)
    {
        if (fNow < m_fEndTime)
            return;
        m_bChanging = false;
    }
    else if (m_bChangingZoom)
    {
        if (fNow < m_fEndTime)
            return;
        m_bChangingZoom = false;
    }

    if (!CanUse())
        return;
    if (m_pWeapon->bHasSecondary && !m_pWeapon->bSameAmmo && !HasAmmoInClip(1) && NeedReload(1))
    {
        Reload(1);
        // A reload time of 0 finishes within this call instead of waiting for the next frame.
        if (m_pWeapon->fReloadTime[1] == 0.0f)
            EndReload();
    }
    // CanUse is asked again because the secondary reload above may still be running.
    if (CanUse() && !HasAmmoInClip(0) && NeedReload(0))
    {
        Reload(0);
        if (m_pWeapon->fReloadTime[0] == 0.0f)
            EndReload();
    }
}

//------------------------------------------------------------------------------------------------------
void CWeapons::Clear()
{
    // The table owns the definitions given to Add, so pointers to them are invalid after this.
    for (CWeaponWithAmmo& cWeapon : m_aWeapons)
        delete cWeapon.GetBaseWeapon();
    m_aWeapons.clear();
    m_aWeapons.reserve(16);
}

// Takes ownership of pWeapon and returns its id, which holds until Clear; -1 for null.
int CWeapons::Add(CWeapon* pWeapon)
{
    TVX_ASSERT_EXIT(pWeapon, return -1);
    m_aWeapons.push_back(CWeaponWithAmmo(pWeapon));
    return m_aWeapons.size() - 1;
}

CWeaponWithAmmo* CWeapons::Get(int iId)
{
    if (iId < 0 || iId >= m_aWeapons.size())
        return nullptr;
    return &m_aWeapons[iId];
}

// Makes the weapon part of the starting equipment; negative counts mean default ammunition, as in
// AddWeapon.
void CWeapons::SetDefault(int iWeaponId, int iPrimary, int iSecondary)
{
    TVX_ASSERT_EXIT(iWeaponId < (int)m_aWeapons.size(), return);
    TVX_ASSERT_EXIT(iWeaponId >= 0, return);
    m_aWeapons[iWeaponId].AddWeapon(iPrimary, iSecondary);
}

// Copies the whole table, so an index in aWeapons is still the weapon id; weapons of another team
// are removed in place, not erased. An unassigned iTeam keeps everything, and a weapon without a
// team stays for everyone.
void CWeapons::GetRespawnWeapons(TWeapons& aWeapons, int iTeam)
{
    TVX_ASSERT((aWeapons.size() == 0) || (aWeapons.size() == m_aWeapons.size()));
    aWeapons = m_aWeapons;
    if (iTeam == CMod::iUnassignedTeam)
        return;
    for (CWeaponWithAmmo& cWeapon : aWeapons)
    {
        int iWeaponTeam = cWeapon.GetBaseWeapon()->iTeam;
        if (iWeaponTeam != CMod::iUnassignedTeam && iWeaponTeam != iTeam)
            cWeapon.RemoveWeapon();
    }
}

int CWeapons::GetIdFromWeaponName(const kest::string& sName)
{
    for (int i = 0; i < m_aWeapons.size(); ++i)
        if (m_aWeapons[i].GetName() == sName)
            return i;
    return -1;
}

// The lowest weapon id using this ammunition wins, its primary mode before its secondary.
// bSecondary and iAmount are written only when a weapon is found.
int CWeapons::GetIdFromAmmo(const CEntityClass* pAmmoClass, bool& bSecondary, int& iAmount)
{
    if (pAmmoClass == nullptr)
        return -1;
    for (int i = 0; i < m_aWeapons.size(); ++i)
    {
        const CWeapon* pWeapon = m_aWeapons[i].GetBaseWeapon();
        for (int iMode = 0; iMode < 2; ++iMode)
            if (pWeapon->aAmmos[iMode].find(pAmmoClass) >= 0)
            {
                bSecondary = iMode == 1;
                iAmount = pAmmoClass->GetArgument();
                return i;
            }
    }
    return -1;
}

int CWeapons::GetRandomWeapon(TWeaponPreference iMinPreference, const kest::base_bitset& cSkip)
{
    int iCount = m_aWeapons.size();
    if (iCount == 0)
        return -1;
    int iStart = std::rand() % iCount;
    for (int iStep = 0; iStep < iCount; ++iStep)
    {
        // start + 1 .. last, then start .. 0
        int i = iStart + 1 + iStep;
        // Visits each id once: with 5 weapons and a start of 2 the order is 3, 4, 2, 1, 0.
        if (i >= iCount)
            i = iStart - (i - iCount);
        const CWeapon* pWeapon = m_aWeapons[i].GetBaseWeapon();
        // Ids beyond the size of cSkip count as not skipped, so a shorter or empty set is fine.
        if (pWeapon->IsFirearm() && pWeapon->iBotPreference >= iMinPreference && pWeapon->pWeaponClass &&
            pWeapon->pWeaponClass->szEngineName != nullptr && !(i < cSkip.size() && cSkip.test(i)))
            return i;
    }
    return -1;
}

// Ranks in three tiers: a loaded mode that kills with one hit, by damage; then clips holding
// enough damage to kill, by primary damage per second; then the most damage in the clips. A
// negative distance means unknown and rules nothing out. Ties keep the lower id, and -1 means
// nothing qualified.
int CWeapons::GetBestWeapon(const TWeapons& aWeapons, float fDistanceSqr)
{
    int iBest = -1;
    bool bOneShotFound = false, bKillingFound = false;
    int iBestValue = 0; // damage of a one-shot mode, or the damage the clips hold
    float fBestRate = 0.0f;
    for (int i = 0; i < aWeapons.size(); ++i)
    {
        const CWeaponWithAmmo& cWeapon = aWeapons[i];
        if (!cWeapon.IsPresent() || !cWeapon.IsFirearm())
            continue;
        if (!cWeapon.HasAmmoInClip(0) && !cWeapon.HasAmmoInClip(1) && !cWeapon.HasAmmoExtra(0) &&
            !cWeapon.HasAmmoExtra(1))
            continue;
        const CWeapon* pWeapon = cWeapon.GetBaseWeapon();
        // At a known distance only the modes that reach it count.
        bool bFits[2] = {fDistanceSqr < 0.0f || cWeapon.IsDistanceSafe(fDistanceSqr, 0),
                         fDistanceSqr < 0.0f || cWeapon.IsDistanceSafe(fDistanceSqr, 1)};

        int iOneShotMode = -1;
        if (pWeapon->iDamage[0] >= iOneShotDamage && cWeapon.HasAmmoInClip(0) && bFits[0])
            iOneShotMode = 0;
        else if (pWeapon->iDamage[1] >= iOneShotDamage && cWeapon.HasAmmoInClip(1) && bFits[1])
            iOneShotMode = 1;
        if (iOneShotMode >= 0)
        {
            int iDamage = pWeapon->iDamage[iOneShotMode];
            // The first one-shot weapon replaces any earlier choice, since iBestValue may still
            // hold a clip total that cannot be compared with the damage of one hit.
            if (!bOneShotFound || iDamage > iBestValue)
            {
                iBest = i;
                iBestValue = iDamage;
            }
            bOneShotFound = bKillingFound = true;
            continue;
        }
        // From here on the primary mode must reach the target, because the rate below is computed
        // from it alone.
        if (bOneShotFound || !bFits[0])
            continue;

        // Only loaded bullets count: 7 in the primary clip at 20 damage and an empty secondary
        // give 140, whatever the reserve holds.
        int iTotal = cWeapon.GetBulletsInClip(0) * pWeapon->iDamage[0] + cWeapon.GetBulletsInClip(1) * pWeapon->iDamage[1];
        float fShotTime = pWeapon->fShotTime[0] < fMinShotTime ? fMinShotTime : pWeapon->fShotTime[0];
        float fRate = pWeapon->iDamage[0] / fShotTime;
        if (iTotal >= iOneShotDamage)
        {
            if (!bKillingFound || fRate > fBestRate)
            {
                iBest = i;
                fBestRate = fRate;
            }
            bKillingFound = true;
        }
        else if (!bKillingFound && iTotal > iBestValue)
        {
            iBest = i;
            iBestValue = iTotal;
        }
    }
    return iBest;
}
