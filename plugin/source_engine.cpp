#include "source_engine.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "kest/file.h"
#include "kest/string.h"

#include "clients.h"
#include "mod.h"
#include "players.h"
#include "server_plugin.h"
#include "types.h"

IVEngineServer* pEngineServer = nullptr;
IPlayerInfoManager* pPlayerInfoManager = nullptr;
IServerPluginHelpers* pServerPluginHelpers = nullptr;
IEngineTrace* pEngineTrace = nullptr;
IEffects* pEffects = nullptr;
IBotManager* pBotManager = nullptr;
IVDebugOverlay* pVDebugOverlay = nullptr;
IGameEventManager2* pGameEventManager = nullptr;
IServerGameClients* pServerGameClients = nullptr;
ICvar* pCvar = nullptr;
IServerTools* pServerTools = nullptr;

int CUtil::iBeamSprite = 0;
int CUtil::iPlayerSlots = 0;
bool CUtil::bDrawReachability = true;
trace_t CUtil::m_cTraceResult;
unsigned CUtil::m_iTraceCount = 0;
unsigned char CUtil::m_aPVS[CUtil::iPVSSize];
char CUtil::m_szMessageQueue[CUtil::iMessageQueueSize];
int CUtil::m_iMessageQueueLength = 0;
kest::mutex CUtil::m_cMessageQueueMutex;
int CUtil::m_iTextOffset = 0;
const char* CUtil::m_szReachRefusal = "";

namespace
{
// How far down the ground is searched for.
const float fGroundSearch = 16384.0f;
// A ground search that falls farther than this looks for a crack in the floor it slipped through, as wide
// as twice fCrackHalfWidth.
const float fCrackFall = 128.0f;
const float fCrackHalfWidth = 2.0f;
// Lines and texts of the reachability test stay this long (seconds).
const float fReachDrawTime = 10.0f;
// What the reachability test's ground and walk lines stop at: what a player stands on and walks into,
// player clips included (maps lay smooth clip floors over stairs, grates and curved floors).
const int iReachMask = MASK_PLAYERSOLID_BRUSHONLY;
// A walk over obstacles advances at least one unit per step; more steps than this mean it is stuck.
const int iMaxReachSteps = 4096;
// A face counts as a ledge's when its normal rises no more than this (within 6 degrees of upright).
const float fUprightFace = 0.1f;
const float fDegreesPerRadian = 57.29577951f;

void DrawWhiteLine(const Vector& vStart, const Vector& vEnd)
{
    if (CUtil::bDrawReachability)
        CUtil::DrawLine(vStart, vEnd, fReachDrawTime, 0xFF, 0xFF, 0xFF);
}

void DrawReachText(const Vector& vPosition, const char* szText)
{
    if (CUtil::bDrawReachability)
        CUtil::DrawText(vPosition, 0, fReachDrawTime, szText);
}
} // namespace

CVisibilityTraceFilter::CVisibilityTraceFilter(int iKind)
    : m_iMask(MASK_OPAQUE), m_iKind(iKind), m_iTraceType(TRACE_WORLD_ONLY), m_bHitEntities(false)
{
    // Only the world kind exists; any other kind falls back to it.
    TVX_ASSERT(iKind == EVisibilityWorld);
}

//------------------------------------------------------------------------------------------------------
void CUtil::TraceLine(const Vector& vSrc, const Vector& vDest, int iMask, ITraceFilter* pFilter)
{
    ++m_iTraceCount;
    std::memset(static_cast<void*>(&m_cTraceResult), 0, sizeof(m_cTraceResult));
    Ray_t cRay;
    cRay.Init(vSrc, vDest);
    pEngineTrace->TraceRay(cRay, (unsigned int)iMask, pFilter, &m_cTraceResult);
}

void CUtil::TraceHull(const Vector& vSrc, const Vector& vDest, const Vector& vMins, const Vector& vMaxs, int iMask,
                      ITraceFilter* pFilter)
{
    ++m_iTraceCount;
    std::memset(static_cast<void*>(&m_cTraceResult), 0, sizeof(m_cTraceResult));
    Ray_t cRay;
    cRay.Init(vSrc, vDest, vMins, vMaxs);
    pEngineTrace->TraceRay(cRay, (unsigned int)iMask, pFilter, &m_cTraceResult);
}

bool CUtil::IsVisible(const Vector& vSrc, const Vector& vDest)
{
    CVisibilityTraceFilter cFilter(CVisibilityTraceFilter::EVisibilityWorld);
    TraceLine(vSrc, vDest, cFilter.GetMask(), &cFilter);
    return m_cTraceResult.fraction == 1.0f;
}

bool CUtil::IsVisible(const Vector& vSrc, edict_t* pPlayer)
{
    Vector vEye;
    GetPlayerEye(pPlayer, vEye);
    CTraceFilterWorldAndPropsOnly cFilter;
    TraceLine(vSrc, vEye, MASK_SOLID_BRUSHONLY, &cFilter);
    return m_cTraceResult.fraction == 1.0f;
}

bool CUtil::TraceHitsEntity(edict_t* pEntity, const Vector& vSrc, const Vector& vDest)
{
    COnlyOneEntityTraceFilter cFilter(pEntity);
    TraceLine(vSrc, vDest, MASK_OPAQUE, &cFilter);
    return m_cTraceResult.fraction != 1.0f;
}

Vector CUtil::TraceDown(const Vector& vFrom)
{
    CTraceFilterWorldAndPropsOnly cFilter;
    const Vector vBottom(vFrom.x, vFrom.y, vFrom.z - fGroundSearch);
    TraceLine(vFrom, vBottom, iReachMask, &cFilter);
    Vector vGround = m_cTraceResult.endpos;
    // A line that falls far may have slipped through a crack between two brushes of a floor, narrower than
    // anybody's feet: a thin box finds the floor on both sides of it.
    if (vFrom.z - vGround.z > fCrackFall)
    {
        const Vector vCrack(fCrackHalfWidth, fCrackHalfWidth, 0.0f);
        TraceHull(vFrom, vBottom, -vCrack, vCrack, iReachMask, &cFilter);
        if (!m_cTraceResult.startsolid && m_cTraceResult.endpos.z > vGround.z)
            vGround = m_cTraceResult.endpos;
    }
    return vGround;
}

//------------------------------------------------------------------------------------------------------
TReach CUtil::ClassifyStretch(const Vector& vStart, const Vector& vEnd)
{
    float fRise = vEnd.z - vStart.z;
    if (-fRise > (float)CMod::iPlayerMaxSafeFall)
        return EReachFallDamage;
    if (fRise > 0.0f)
    {
        Vector vDelta = vEnd - vStart;
        float fPitch = std::atan2(fRise, vDelta.Length2D()) * fDegreesPerRadian;
        if (fPitch > (float)CMod::iPlayerMaxSlope)
            return EReachNotReachable;
    }
    return EReachReachable;
}

TReach CUtil::GetReachableInfoFromTo(const Vector& vFrom, const Vector& vTo, float fDistance)
{
    m_iTextOffset = 1 - m_iTextOffset;
    m_szReachRefusal = "";

    if (fDistance == 0.0f)
        fDistance = vFrom.DistTo(vTo);
    if (fDistance > 256.0f)
        return Refuse("farther than 256 units");
    if (!IsVisible(vFrom, vTo))
        return Refuse("out of sight");
    if (pEngineTrace->GetPointContents(vFrom) == CONTENTS_WATER &&
        pEngineTrace->GetPointContents(vTo) == CONTENTS_WATER)
        return EReachReachable;

    const Vector vUp(0.0f, 0.0f, 1.0f);
    Vector vGroundFrom = TraceDown(vFrom) + vUp;
    Vector vGroundTo = TraceDown(vTo) + vUp;
    DrawWhiteLine(vFrom, vGroundFrom);
    DrawWhiteLine(vTo, vGroundTo);

    CTraceFilterWorldAndPropsOnly cFilter;
    bool bJumped = false;
    // Set when the walk over the obstacles came down a drop higher than a safe fall.
    bool bFell = false;
    Vector vWalk = vGroundFrom;
    Vector vHit;
    bool bObstacle = !IsVisible(vGroundFrom, vGroundTo);
    if (bObstacle)
        vHit = m_cTraceResult.endpos;
    else
        bObstacle = LedgeUnderLine(vGroundFrom, vGroundTo, vHit);
    if (!bObstacle)
        DrawWhiteLine(vGroundFrom, vGroundTo);
    else
    {
        Vector vDirection = vGroundTo - vGroundFrom;
        vDirection.z = 0.0f;
        vDirection.NormalizeInPlace();
        // How far the walk may go along the direction: past the target's ground point it can't reach it.
        // A step up lands a unit past the obstacle's face, which may lie right under the target.
        const float fWalkLength = (vGroundTo - vGroundFrom).Length2D() + 2.0f;

        int iSteps = 0;
        while (vHit.x != vGroundTo.x || vHit.y != vGroundTo.y || vHit.z != vGroundTo.z)
        {
            if (++iSteps > iMaxReachSteps)
                return Refuse("stuck on the way");

            // The floor in front of the obstacle: from one unit back, since a line down the obstacle's own
            // face may slip past it.
            Vector vFloor = TraceDown(vHit - vDirection);
            float fHeight = vHit.z - vFloor.z;
            Vector vProbe = vFloor + vDirection * 2.0f;

            bool bPassed = false, bNeedJump = false;
            if (fHeight <= (float)CMod::iPlayerStepHeight)
            {
                vProbe.z = vFloor.z + CMod::iPlayerStepHeight + 1;
                bPassed = ClearOver(vWalk, vProbe);
            }
            if (!bPassed && fHeight <= (float)CMod::iPlayerJumpHeight)
            {
                vProbe.z = vFloor.z + CMod::iPlayerJumpHeight + 1;
                bPassed = bNeedJump = ClearOver(vWalk, vProbe);
            }
            if (!bPassed)
            {
                DrawWhiteLine(vWalk, vProbe);
                DrawReachText(vProbe, "Too high to jump");
                return Refuse("too high to jump");
            }
            if (bNeedJump)
            {
                if (bJumped)
                {
                    DrawReachText(vProbe, "Can't jump twice");
                    return Refuse("can't jump twice");
                }
                bJumped = true;
            }

            // 1 unit above the ground, as the ground points: a line along the floor itself grazes it.
            Vector vLanding = TraceDown(vProbe) + vUp;
            DrawWhiteLine(vWalk, vLanding);
            if (vWalk.z - vLanding.z > (float)CMod::iPlayerMaxSafeFall)
                bFell = true;
            vWalk = vLanding;
            if (DotProduct(vWalk - vGroundFrom, vDirection) > fWalkLength)
                return Refuse("walks past the target");

            TraceLine(vWalk, vGroundTo, iReachMask, &cFilter);
            // A clear line reached the target itself, whatever rounding did to the end position.
            vHit = m_cTraceResult.fraction == 1.0f ? vGroundTo : m_cTraceResult.endpos;
        }
    }

    TReach iResult = ClassifyStretch(vWalk, vGroundTo);
    if (iResult == EReachReachable && bJumped)
        iResult = EReachNeedJump;
    else if (iResult == EReachReachable && bFell)
        iResult = EReachFallDamage;

    const char* szResult = "Walkable";
    if (iResult == EReachNotReachable)
    {
        szResult = "Too high gradient";
        Refuse("too high gradient");
    }
    else if (iResult == EReachNeedJump)
        szResult = "Reachable with one jump";
    else if (iResult == EReachFallDamage)
        szResult = "Falling risk";
    Vector vText = (vWalk + vGroundTo) * 0.5f;
    vText.z += 10.0f * m_iTextOffset;
    DrawReachText(vText, szResult);
    return iResult;
}

bool CUtil::LedgeUnderLine(const Vector& vGroundFrom, const Vector& vGroundTo, Vector& vHit)
{
    float fRise = vGroundTo.z - vGroundFrom.z;
    if (fRise <= (float)CMod::iPlayerStepHeight || fRise > (float)CMod::iPlayerJumpHeight ||
        (vGroundTo - vGroundFrom).Length2D() < 1.0f)
        return false;
    // A unit past the end: its ground may lie right on the ledge's edge, where a line ending there grazes
    // the face.
    Vector vLevel = vGroundTo - vGroundFrom;
    vLevel.z = 0.0f;
    vLevel = vGroundTo + vLevel * (1.0f / vLevel.Length());
    vLevel.z = vGroundFrom.z;
    CTraceFilterWorldAndPropsOnly cFilter;
    TraceLine(vGroundFrom, vLevel, iReachMask, &cFilter);
    // A steep slope's face is no ledge: the walk would climb it in small steps.
    if (m_cTraceResult.fraction == 1.0f || std::fabs(m_cTraceResult.plane.normal.z) > fUprightFace)
        return false;
    vHit = m_cTraceResult.endpos;
    return true;
}

bool CUtil::ClearOver(const Vector& vWalk, const Vector& vProbe)
{
    CTraceFilterWorldAndPropsOnly cFilter;
    TraceLine(vWalk, vProbe, iReachMask, &cFilter);
    if (m_cTraceResult.fraction == 1.0f)
        return true;
    // Right at the obstacle's foot the straight line cuts its top edge (a waypoint whose centre is just off
    // a step): up first, then across.
    Vector vAbove(vWalk.x, vWalk.y, vProbe.z);
    TraceLine(vWalk, vAbove, iReachMask, &cFilter);
    if (m_cTraceResult.fraction != 1.0f)
        return false;
    TraceLine(vAbove, vProbe, iReachMask, &cFilter);
    return m_cTraceResult.fraction == 1.0f;
}

TReach CUtil::Refuse(const char* szWhy)
{
    m_szReachRefusal = szWhy;
    return EReachNotReachable;
}

//------------------------------------------------------------------------------------------------------
void CUtil::GetPlayerEye(edict_t* pPlayer, Vector& vEye)
{
    vEye.Init();
    pServerGameClients->ClientEarPosition(pPlayer, &vEye);
}

edict_t* CUtil::GetEntityByUserId(int iUserId)
{
    // The engine answers -1 for every slot without a player: that id names nobody.
    if (iUserId == -1)
        return nullptr;
    for (int i = 1; i <= CPlayers::Size(); ++i)
    {
        edict_t* pEdict = pEngineServer->PEntityOfEntIndex(i);
        if (pEdict && pEngineServer->GetPlayerUserId(pEdict) == iUserId)
            return pEdict;
    }
    return nullptr;
}

void CUtil::SetPVSForVector(const Vector& vPosition)
{
    int iCluster = pEngineServer->GetClusterForOrigin(vPosition);
    pEngineServer->GetPVSForCluster(iCluster, iPVSSize, m_aPVS);
}

bool CUtil::IsVisiblePVS(const Vector& vPosition) { return pEngineServer->CheckOriginInPVS(vPosition, m_aPVS, iPVSSize); }

bool CUtil::IsNetworkable(edict_t* pEntity)
{
    IServerEntity* pServerEntity = pEntity ? pEntity->GetIServerEntity() : nullptr;
    return pServerEntity && pServerEntity->GetNetworkable();
}

bool CUtil::EntityCenter(edict_t* pEntity, Vector& vCenter)
{
    TVX_ASSERT_EXIT(IsNetworkable(pEntity), return false);
    PVSInfo_t* pInfo = pEntity->GetIServerEntity()->GetNetworkable()->GetPVSInfo();
    TVX_ASSERT_EXIT(pInfo, return false);
    vCenter.Init(pInfo->m_vCenter[0], pInfo->m_vCenter[1], pInfo->m_vCenter[2]);
    return true;
}

//------------------------------------------------------------------------------------------------------
void CUtil::Message(TLogLevel iLevel, edict_t* pEntity, const char* szText)
{
    if (pEntity && pEngineServer)
        pEngineServer->ClientPrintf(pEntity, szText);
    if (iLevel < CLogger::iConsoleLevel)
        return;
    if (iLevel >= ELogLevelTrace && iLevel <= ELogLevelInfo)
        Msg("%s", szText);
    else if (iLevel >= ELogLevelWarning)
        Warning("%s", szText);
    std::fflush(stdout);
    std::fflush(stderr);
}

void CUtil::ConsoleWriter(TLogLevel iLevel, const CClient* pClient, const char* szLine)
{
    Message(iLevel, pClient ? pClient->GetEdict() : nullptr, szLine);
}

void CUtil::PutMessageInQueue(const char* szFormat, ...)
{
    m_cMessageQueueMutex.lock();
    int iRoom = iMessageQueueSize - m_iMessageQueueLength;
    if (iRoom > 1)
    {
        va_list args;
        va_start(args, szFormat);
        int iSize = std::vsnprintf(m_szMessageQueue + m_iMessageQueueLength, iRoom, szFormat, args);
        va_end(args);
        TVX_ASSERT(iSize >= 0);
        if (iSize >= 0)
            m_iMessageQueueLength += iSize < iRoom ? iSize : iRoom - 1;
        m_szMessageQueue[m_iMessageQueueLength] = 0;
    }
    m_cMessageQueueMutex.unlock();
}

void CUtil::PrintMessagesInQueue()
{
    if (!m_cMessageQueueMutex.try_lock())
        return;
    if (m_iMessageQueueLength > 0)
    {
        Message(ELogLevelInfo, nullptr, m_szMessageQueue);
        m_iMessageQueueLength = 0;
        m_szMessageQueue[0] = 0;
    }
    m_cMessageQueueMutex.unlock();
}

//------------------------------------------------------------------------------------------------------
const char* CUtil::BuildFileName(const char* szFolder, const char* szName, const char* szExtension)
{
    const kest::string& sPluginFolder = CTarvexPlugin::instance->sPluginFolder;
    int iLength = sPluginFolder.size() + 1 + (int)std::strlen(szFolder) + 1 + (int)std::strlen(szName);
    if (szExtension && szExtension[0])
        iLength += 1 + (int)std::strlen(szExtension);
    if (iLength >= iBufferSize)
    {
        TVX_LOG(ELogLevelError, nullptr, "File name too long: %s%c%s%c%s.", sPluginFolder.c_str(),
                kest::file::PATH_SEPARATOR, szFolder, kest::file::PATH_SEPARATOR, szName);
        szMainBuffer[0] = 0;
        return szMainBuffer;
    }
    kest::string_buffer sPath(szMainBuffer, iBufferSize);
    sPath.append(sPluginFolder);
    sPath.append(kest::file::PATH_SEPARATOR);
    sPath.append(szFolder);
    sPath.append(kest::file::PATH_SEPARATOR);
    sPath.append(szName);
    if (szExtension && szExtension[0])
    {
        sPath.append('.');
        sPath.append(szExtension);
    }
    return szMainBuffer;
}

FILE* CUtil::OpenFile(const char* szPath, const char* szMode)
{
    if (szPath == nullptr || szPath[0] == 0)
        return nullptr;
    FILE* pFile = std::fopen(szPath, szMode);
    if (pFile == nullptr)
    {
        kest::file::make_folders(szPath);
        pFile = std::fopen(szPath, szMode);
    }
    return pFile;
}

//------------------------------------------------------------------------------------------------------
void CUtil::DrawBeam(const Vector& vStart, const Vector& vEnd, unsigned char iWidth, float fDuration,
                     unsigned char r, unsigned char g, unsigned char b)
{
    if (pEffects)
        pEffects->Beam(vStart, vEnd, iBeamSprite, 0, 0, 1, fDuration, iWidth, iWidth, 255, 1, r, g, b, 200, 10);
}

void CUtil::DrawLine(const Vector& vStart, const Vector& vEnd, float fDuration, unsigned char r, unsigned char g,
                     unsigned char b)
{
    if (pVDebugOverlay)
        pVDebugOverlay->AddLineOverlay(vStart, vEnd, r, g, b, false, fDuration);
}

void CUtil::DrawBox(const Vector& vOrigin, const Vector& vMins, const Vector& vMaxs, float fDuration,
                    unsigned char r, unsigned char g, unsigned char b, const QAngle& aAngles)
{
    if (pVDebugOverlay)
        pVDebugOverlay->AddBoxOverlay(vOrigin, vMins, vMaxs, aAngles, r, g, b, 0, fDuration);
}

void CUtil::DrawText(const Vector& vPosition, int iLineOffset, float fDuration, const char* szText)
{
    if (pVDebugOverlay)
        pVDebugOverlay->AddTextOverlay(vPosition, iLineOffset, fDuration, "%s", szText ? szText : "");
}
