// Enemies and weapons of a bot: the player scan, visibility, the choice of the enemy, aiming, the fighting
// step of PerformMove, weapon checks, weapon changes, shots, reloads and zoom.
//
// The bot acts only through its command: shots, reloads and zoom press buttons of m_cCmd, aiming starts a
// turn of the look control; weapon changes go through the bot controller.
#include "bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mod.h"
#include "server_plugin.h"
#include "source_engine.h"

namespace
{
// View cone in which a bot sees players, in degrees either way.
const float fViewConeYaw = 45.0f;
const float fViewConePitch = 60.0f;
// Another player takes the current enemy's place only when it is this many units (or a quarter of the
// current enemy's distance, if that is more) nearer than the current enemy is now: players at about the
// same distance would otherwise take turns every scan, and every turn would start the aim anew.
const float fEnemySwitchMargin = 128.0f;
// The fight goes on as long as the bot had a line of fire to its enemy this recently.
const float fFightingTime = 1.0f;
// A new enemy this close to the line of the current aim (degrees either way) keeps the aim finished.
const float fInsideAimAngle = 15.0f;
// An enemy within 512 units is fought standing.
const float fEnemyNearSqr = 512.0f * 512.0f;
// The eye of a crouching bot is this much lower.
const int iCrouchEyeDrop = CMod::iPlayerEye - CMod::iPlayerEyeCrouched;
// A player nearer than twice the player radius, within 45 degrees of the walking direction, is in the way.
const float fBlockingDistanceSqr = (2.0f * CBot::iPlayerRadius) * (2.0f * CBot::iPlayerRadius);
const float fBlockingYaw = 45.0f;
const float fSideStepTime = 0.25f;
// Stepping aside for players is given up after this long without getting farther than the stuck distance
// from where it began; the progress watch (which does not run during a side step) then takes over.
const float fBlockedStepTime = 1.0f;
const float fBlockedDistanceSqr = (CMod::fPlayerStuckSpeed / 2.0f) * (CMod::fPlayerStuckSpeed / 2.0f);
// A fight without a clear line of fire for fFightStallTime makes the bot move on for fFightMoveTime
// instead of standing.
const float fFightStallTime = 3.0f;
const float fFightMoveTime = 2.0f;
// A fighting bot looks for a better weapon than the one in hand this often.
const float fFightWeaponCheckInterval = 1.0f;
// A shot's line goes this far past the enemy's eye.
const float fShotLineMargin = 64.0f;

// Hits everything but the shooter.
class CShotTraceFilter : public ITraceFilter
{
public:
    explicit CShotTraceFilter(edict_t* pShooter)
        : m_pHandle(pShooter ? static_cast<IHandleEntity*>(pShooter->GetUnknown()) : nullptr)
    {
    }
    bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return pEntity != m_pHandle; }
    TraceType_t GetTraceType() const override { return TRACE_EVERYTHING; }

private:
    IHandleEntity* m_pHandle;
};

// Aim scatter per axis: 10 - (random % 20), that is -9 .. +10 units.
const int iAimScatter = 20;

// Yaw in degrees of the direction from vFrom to vTo.
float YawTo(const Vector& vFrom, const Vector& vTo)
{
    QAngle aAngles;
    VectorAngles(vTo - vFrom, aAngles);
    return aAngles.y;
}

const char* ModeName(bool bSecondary)
{
    return bSecondary ? "secondary" : "primary";
}

const char* PlayerName(const CPlayer* pPlayer)
{
    const char* szName = pPlayer ? pPlayer->GetName() : nullptr;
    return szName ? szName : "";
}
} // namespace

//------------------------------------------------------------------------------------------------------
// Enemies
//------------------------------------------------------------------------------------------------------
void CBot::CheckPlayers()
{
    int iSlots = CPlayers::Size();
    while (m_iNextCheckPlayer < iSlots)
    {
        CPlayer* pPlayer = CPlayers::Get(m_iNextCheckPlayer).get();
        if (pPlayer && pPlayer != this)
            break;
        ++m_iNextCheckPlayer;
    }
    if (m_iNextCheckPlayer < 0 || m_iNextCheckPlayer >= iSlots)
    {
        // End of the table: nobody is looked at this frame, the next frame starts over.
        m_iNextCheckPlayer = 0;
        return;
    }

    int iIndex = m_iNextCheckPlayer;
    CPlayer* pPlayer = CPlayers::Get(iIndex).get();

    if (pPlayer->IsAlive() && !m_bSideStep)
    {
        float fDistanceSqr = m_vHead.DistToSqr(pPlayer->GetHead());
        if (fDistanceSqr <= fNearDistanceSqr && fDistanceSqr <= fBlockingDistanceSqr)
        {
            float fYaw = NormalizeAngle(YawTo(m_vHead, m_vDestination) - YawTo(m_vHead, pPlayer->GetHead()));
            if (-fBlockingYaw < fYaw && fYaw < fBlockingYaw)
            {
                float fNow = CTarvexPlugin::fTime;
                if (m_fBlockedSince < 0.0f || fNow - m_fLastBlockedTime > fBlockedStepTime ||
                    m_vHead.DistToSqr(m_vBlockedPosition) >= fBlockedDistanceSqr)
                {
                    m_fBlockedSince = fNow;
                    m_vBlockedPosition = m_vHead;
                }
                m_fLastBlockedTime = fNow;
                // A player who does not make way (a wall on that side, someone standing still) would keep the
                // bot stepping for ever, and the side steps would keep its progress watch from ever running.
                if (fNow - m_fBlockedSince < fBlockedStepTime)
                {
                    m_bSideStep = true;
                    m_bSideStepLeft = false;
                    m_fEndActionTime = fNow + fSideStepTime;
                }
            }
        }
    }

    if (IsEnemy(pPlayer))
        CheckEnemy(iIndex, pPlayer, true);

    if (++m_iNextCheckPlayer >= iSlots)
        m_iNextCheckPlayer = 0;
}

bool CBot::IsVisible(CPlayer* pPlayer, bool bInViewCone)
{
    if (pPlayer == nullptr || pPlayer->GetEdict() == nullptr)
        return false;
    const Vector& vEnemyEye = pPlayer->GetHead();

    CUtil::SetPVSForVector(m_vHead);
    if (!CUtil::IsVisiblePVS(vEnemyEye))
        return false;

    QAngle aToPlayer;
    VectorAngles(vEnemyEye - m_vHead, aToPlayer);
    float fPitch = NormalizeAngle(m_cCmd.viewangles.x - aToPlayer.x);
    float fYaw = NormalizeAngle(m_cCmd.viewangles.y - aToPlayer.y);
    if (bInViewCone &&
        (fPitch < -fViewConePitch || fPitch > fViewConePitch || fYaw < -fViewConeYaw || fYaw > fViewConeYaw))
        return false;

    return CUtil::IsVisible(m_vHead, pPlayer->GetEdict());
}

void CBot::CheckEnemy(int, CPlayer* pPlayer, bool bCheckVisibility)
{
    TVX_ASSERT_EXIT(m_pCurrentEnemy != this, m_pCurrentEnemy = nullptr);
    if (pPlayer == nullptr || pPlayer == this)
        return;

    if (m_bDontAttack)
    {
        // Not fighting also means forgetting the enemy: when the bot fights again, whoever it sees then
        // is judged afresh (an enemy kept here would never be engaged again while it stays the same).
        if (m_pCurrentEnemy)
            TVX_BOT_DEBUG("Forget enemy %s, not attacking.", PlayerName(m_pCurrentEnemy));
        DropEnemy();
        return;
    }

    // The enemy the bot fights is followed with its eyes: it is lost when it hides, not when it runs out of
    // the view cone faster than the aim turns (to be found again a moment later, its aim started anew).
    if (!pPlayer->IsAlive() || (bCheckVisibility && !IsVisible(pPlayer, pPlayer != m_pCurrentEnemy)))
    {
        if (pPlayer == m_pCurrentEnemy)
            DropEnemy();
        return;
    }

    float fDistanceSqr = m_vHead.DistToSqr(pPlayer->GetHead());
    if (pPlayer == m_pCurrentEnemy)
        m_fDistanceSqrToEnemy = fDistanceSqr;
    else if (m_pCurrentEnemy == nullptr || IsMuchNearer(fDistanceSqr, !bCheckVisibility))
    {
        // A first enemy seen by the scan: the nearest one in sight, not just the first one the scan came
        // to (the scan would find the nearer one a few frames later and the aim would start anew). This
        // looks at every player, but only once per enemy found.
        if (m_pCurrentEnemy == nullptr && bCheckVisibility)
            pPlayer = NearestVisibleEnemy(pPlayer, fDistanceSqr);
        // A new enemy in the line the bot already aims along needs no new first aim.
        bool bKeepAim = m_pCurrentEnemy && m_bEnemyAimed && IsInsideAim(pPlayer);
        TVX_BOT_DEBUG("New enemy %s (was %s).", PlayerName(pPlayer), PlayerName(m_pCurrentEnemy));
        m_pCurrentEnemy = pPlayer;
        m_fDistanceSqrToEnemy = fDistanceSqr;
        m_fEnemySince = m_fLastFightProgress = CTarvexPlugin::fTime;
        m_fLastLineOfFire = -fFightingTime;
        m_bUnderAttack = true;
        m_bEnemyAimed = bKeepAim;
        m_bPushObject = false;
        m_bBreakObject = false;
        EnemyAim();
    }

    if (m_bUnderAttack && pPlayer == m_pCurrentEnemy)
    {
        if (m_fDistanceSqrToEnemy > fEnemyNearSqr)
            m_bEnemyNear = false;
        else
        {
            m_bEnemyNear = true;
            if (m_iIntelligence >= EBotIntelligenceNormal && !m_bCrouch && !m_bCrouchToShoot)
            {
                Vector vCrouchedEye = m_vHead;
                vCrouchedEye.z -= iCrouchEyeDrop;
                m_bCrouchToShoot = CUtil::IsVisible(vCrouchedEye, pPlayer->GetHead());
            }
        }
    }
}

CPlayer* CBot::NearestVisibleEnemy(CPlayer* pSeen, float& fDistanceSqr)
{
    CPlayer* pNearest = pSeen;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer == nullptr || pPlayer == this || pPlayer == pSeen || !pPlayer->IsAlive() || !IsEnemy(pPlayer))
            continue;
        float fOther = m_vHead.DistToSqr(pPlayer->GetHead());
        if (fOther < fDistanceSqr && IsVisible(pPlayer))
        {
            pNearest = pPlayer;
            fDistanceSqr = fOther;
        }
    }
    return pNearest;
}

bool CBot::IsMuchNearer(float fDistanceSqr, bool bAttacker)
{
    // The current enemy's distance as it is now, not as it was when it was chosen.
    m_fDistanceSqrToEnemy = m_vHead.DistToSqr(m_pCurrentEnemy->GetHead());
    float fNew = std::sqrt(fDistanceSqr), fCurrent = std::sqrt(m_fDistanceSqrToEnemy);
    if (fNew + std::max(fEnemySwitchMargin, fCurrent / 4.0f) >= fCurrent)
        return false;
    // An enemy the bot has a line of fire to, or has only just chosen (its first aim takes that long), is
    // kept, unless the other is hurting the bot from at most half as far.
    float fNow = CTarvexPlugin::fTime;
    bool bFighting = fNow - m_fLastLineOfFire < fFightingTime || fNow - m_fEnemySince < fFightingTime;
    return !bFighting || (bAttacker && fNew <= fCurrent / 2.0f);
}

bool CBot::IsInsideAim(const CPlayer* pPlayer) const
{
    QAngle aToPlayer;
    VectorAngles(pPlayer->GetHead() - m_vHead, aToPlayer);
    float fPitch = NormalizeAngle(m_cCmd.viewangles.x - aToPlayer.x);
    float fYaw = NormalizeAngle(m_cCmd.viewangles.y - aToPlayer.y);
    return std::fabs(fPitch) <= fInsideAimAngle && std::fabs(fYaw) <= fInsideAimAngle;
}

bool CBot::HasLineOfFire() const
{
    if (m_pCurrentEnemy == nullptr || m_pCurrentEnemy->GetEdict() == nullptr)
        return false;
    Vector vForward;
    AngleVectors(m_cCmd.viewangles, &vForward);
    float fLength = std::sqrt(m_fDistanceSqrToEnemy) + fShotLineMargin;
    Vector vEnd = m_vHead + vForward * fLength;

    // The first thing the shot meets, and where the line meets the enemy (if it does).
    CShotTraceFilter cShot(m_pEdict);
    CUtil::TraceLine(m_vHead, vEnd, MASK_SHOT, &cShot);
    float fFirst = CUtil::GetTraceResult().fraction;
    // The first thing met is the enemy itself: the line meets it right there, no second trace needed.
    IServerUnknown* pEnemyUnknown = m_pCurrentEnemy->GetEdict()->GetUnknown();
    if (fFirst < 1.0f && pEnemyUnknown && CUtil::GetTraceResult().m_pEnt != nullptr &&
        CUtil::GetTraceResult().m_pEnt == pEnemyUnknown->GetBaseEntity())
        return true;
    COnlyOneEntityTraceFilter cEnemy(m_pCurrentEnemy->GetEdict());
    CUtil::TraceLine(m_vHead, vEnd, MASK_SHOT, &cEnemy);
    float fEnemy = CUtil::GetTraceResult().fraction;
    return fEnemy < 1.0f && fEnemy <= fFirst + 0.001f;
}

void CBot::CheckFightProgress()
{
    float fNow = CTarvexPlugin::fTime;
    if (HasLineOfFire())
    {
        m_fLastFightProgress = m_fLastLineOfFire = fNow;
        return;
    }
    if (fNow - m_fLastFightProgress < fFightStallTime || fNow < m_fFightMoveUntil)
        return;
    TVX_BOT_DEBUG("No line of fire to %s for %.0f s, moving on.", PlayerName(m_pCurrentEnemy), fFightStallTime);
    m_fFightMoveUntil = fNow + fFightMoveTime;
    // The next judgement starts after the move.
    m_fLastFightProgress = m_fFightMoveUntil;
    FightStalled();
}

void CBot::DropEnemy()
{
    if (m_pCurrentEnemy)
        TVX_BOT_DEBUG("Enemy %s lost.", PlayerName(m_pCurrentEnemy));
    m_pCurrentEnemy = nullptr;
    m_bCrouchToShoot = false;
    m_bUnderAttack = false;
}

void CBot::EnemyAim()
{
    TVX_ASSERT_EXIT(m_pCurrentEnemy, return );
    const Vector& vEnemyEye = m_pCurrentEnemy->GetHead();

    Vector vTarget = vEnemyEye;
    Vector vCenter;
    if (CUtil::EntityCenter(m_pCurrentEnemy->GetEdict(), vCenter) && CUtil::IsVisible(m_vHead, vCenter))
        vTarget = vCenter;

    m_vLook = vTarget;
    m_vLook.x += iAimScatter / 2 - (std::rand() % iAimScatter);
    m_vLook.y += iAimScatter / 2 - (std::rand() % iAimScatter);
    m_vLook.z += iAimScatter / 2 - (std::rand() % iAimScatter);

    float fAimTime = GetEndLookTime();
    if (m_iIntelligence >= EBotIntelligenceNormal)
    {
        // The enemy's movement of one frame, continued for the time of the turn.
        Vector vStep = vEnemyEye - m_pCurrentEnemy->m_vPrevHead;
        m_vLook += vStep * (float)(iAimFramesPerSecond * fAimTime);
    }
    m_fEndAimTime = CTarvexPlugin::fTime + fAimTime;
    m_bNeedAim = true;
}

void CBot::CombatStep()
{
    if (m_bDontAttack)
        return;
    CWeaponWithAmmo* pWeapon = GetWeapon();

    if (!m_bUnderAttack)
    {
        if (pWeapon && pWeapon->IsSniper() && pWeapon->IsUsingZoom() && pWeapon->CanUse())
            ToggleZoom();
        else if (m_bNeedCheckReload && !m_bPushObject && !m_bBreakObject)
            CheckWeapon();
        return;
    }

    // An enemy that died is dropped at once: the scan may come back to its slot only a round later, and
    // until then the bot would keep firing at the body.
    if (m_pCurrentEnemy && !m_pCurrentEnemy->IsAlive())
        DropEnemy();
    if (m_pCurrentEnemy == nullptr)
    {
        m_bCrouchToShoot = false;
        m_bEnemyNear = false;
        m_bUnderAttack = false;
        return;
    }
    TVX_ASSERT_EXIT(m_pCurrentEnemy != this, m_pCurrentEnemy = nullptr; m_bUnderAttack = false; return );
    // Zoom, fire modes and the weapon check judge the distance the enemy is at now.
    m_fDistanceSqrToEnemy = m_vHead.DistToSqr(m_pCurrentEnemy->GetHead());
    CheckFightProgress();

    if (!m_bNeedAim)
    {
        EnemyAim();
        m_bEnemyAimed = true;
    }

    if (pWeapon == nullptr || !m_bEnemyAimed)
        return;
    if (!pWeapon->IsPresent())
    {
        // The weapon in hand was taken away (forbidden): change to one the bot may use.
        CheckWeapon();
        return;
    }
    if (!pWeapon->CanUse())
        return;
    if (CTarvexPlugin::fTime >= m_fNextFightWeaponCheck)
    {
        // A stronger weapon the bot owns, with ammunition, is worth the change even while the one in hand
        // can still shoot.
        m_fNextFightWeaponCheck = CTarvexPlugin::fTime + fFightWeaponCheckInterval;
        int iBest = CWeapons::GetBestWeapon(m_aWeapons, m_fDistanceSqrToEnemy);
        if (iBest >= 0 && iBest != m_iWeapon && m_aWeapons[iBest].CanShootAt(m_fDistanceSqrToEnemy))
        {
            m_iBestWeapon = iBest;
            SetActiveWeapon(iBest);
            if (m_iWeapon == iBest)
                return;
        }
    }

    if (pWeapon->IsSniper() && pWeapon->ShouldZoom(m_fDistanceSqrToEnemy) != pWeapon->IsUsingZoom())
        ToggleZoom();

    if (pWeapon->HasAmmoInClip(1) && pWeapon->IsDistanceSafe(m_fDistanceSqrToEnemy, 1))
        Shoot(true);
    else if (pWeapon->HasAmmoInClip(0) && pWeapon->IsDistanceSafe(m_fDistanceSqrToEnemy, 0))
        Shoot(false);
    else
        CheckWeapon();
}

//------------------------------------------------------------------------------------------------------
// Weapons
//------------------------------------------------------------------------------------------------------
void CBot::CheckWeapon()
{
    CWeaponWithAmmo* pWeapon = GetWeapon();
    if (pWeapon == nullptr)
    {
        // No weapons at all: nothing to check.
        m_bNeedCheckWeapon = false;
        return;
    }

    // A weapon in hand that the bot may no longer use (forbidden) is changed for the best one at once.
    if (pWeapon->IsPresent())
    {
        if (m_pCurrentEnemy && pWeapon->CanShootAt(m_fDistanceSqrToEnemy))
            return;
        if (!pWeapon->CanHolster())
            return;
        if (m_pCurrentEnemy == nullptr && m_bNeedCheckReload)
        {
            if (!pWeapon->CanUse())
                return;
            if (pWeapon->NeedReload(0))
            {
                Reload();
                return;
            }
            // Another weapon to reload. The weapon in hand is left out: its primary clip is full, and a
            // secondary clip is reloaded by the weapon itself once empty (choosing it again would change
            // nothing and the check would never end).
            for (int i = 0; i < m_aWeapons.size(); ++i)
            {
                if (i == m_iWeapon)
                    continue;
                const CWeaponWithAmmo& cOther = m_aWeapons[i];
                if (cOther.IsPresent() && (cOther.NeedReload(0) || cOther.NeedReload(1)))
                {
                    SetActiveWeapon(i);
                    return;
                }
            }
            m_bNeedCheckReload = false;
        }
    }
    else if (!pWeapon->CanHolster())
        return;

    // In a fight the best weapon is the best at the enemy's distance.
    m_iBestWeapon = CWeapons::GetBestWeapon(m_aWeapons, m_pCurrentEnemy ? m_fDistanceSqrToEnemy : -1.0f);
    if (m_iBestWeapon == -1)
        m_iBestWeapon = m_iMeleeWeapon;
    if (m_iBestWeapon != m_iWeapon)
        SetActiveWeapon(m_iBestWeapon);
    m_bNeedCheckWeapon = false;
}

void CBot::SetActiveWeapon(int iIndex)
{
    if (iIndex == m_iWeapon || !IsWeaponIndex(iIndex) || !IsWeaponIndex(m_iWeapon))
        return;
    CWeaponWithAmmo& cOld = m_aWeapons[m_iWeapon];
    CWeaponWithAmmo& cNew = m_aWeapons[iIndex];
    // The weapon in hand need not be present: a forbidden weapon, or an empty slot the bot was left with,
    // must not keep the bot from changing to one it has. It must not be firing, though.
    if (!cNew.IsPresent() || !cOld.CanHolster() || cNew.GetName().empty() || m_pController == nullptr)
        return;

    m_pController->SetActiveWeapon(cNew.GetName().c_str());
    const char* szEngineWeapon = m_pPlayerInfo ? m_pPlayerInfo->GetWeaponName() : nullptr;
    if (szEngineWeapon == nullptr || cNew.GetName() != szEngineWeapon)
        return;

    cOld.Holster(cNew);
    TVX_BOT_DEBUG("Set weapon %s", cNew.GetName().c_str());
    m_iWeapon = iIndex;
}

void CBot::Shoot(bool bSecondary)
{
    if (!IsWeaponIndex(m_iWeapon))
        return;
    CWeaponWithAmmo& cWeapon = m_aWeapons[m_iWeapon];
    if (!cWeapon.IsPresent() || !cWeapon.CanUse())
        return;
    int iMode = bSecondary ? 1 : 0;
    TVX_BOT_DEBUG("Shoot %s %s, ammo %d/%d.", ModeName(bSecondary), cWeapon.GetName().c_str(),
                  cWeapon.GetBulletsInClip(iMode), cWeapon.GetBulletsExtra(iMode));
    cWeapon.Shoot(iMode);
    m_cCmd.buttons |= bSecondary ? FButtonAttack2 : FButtonAttack;
    if (cWeapon.IsFirearm())
        m_bNeedCheckReload = true;
}

void CBot::Reload()
{
    TVX_ASSERT_EXIT(IsWeaponIndex(m_iWeapon), return );
    CWeaponWithAmmo& cWeapon = m_aWeapons[m_iWeapon];
    TVX_ASSERT_EXIT(cWeapon.NeedReload(0) && cWeapon.CanUse(), return );
    TVX_BOT_DEBUG("Reload %s.", cWeapon.GetName().c_str());
    cWeapon.Reload(false);
    m_cCmd.buttons |= FButtonReload;
}

void CBot::ToggleZoom()
{
    TVX_ASSERT_EXIT(IsWeaponIndex(m_iWeapon), return );
    CWeaponWithAmmo& cWeapon = m_aWeapons[m_iWeapon];
    TVX_ASSERT_EXIT(cWeapon.IsSniper() && cWeapon.CanUse(), return );
    if (cWeapon.IsUsingZoom())
        cWeapon.ZoomOut();
    else
        cWeapon.ZoomIn();
    TVX_BOT_DEBUG("Zoom %s: %s.", cWeapon.GetName().c_str(), cWeapon.IsUsingZoom() ? "true" : "false");
    m_cCmd.buttons |= FButtonAttack2;
}
