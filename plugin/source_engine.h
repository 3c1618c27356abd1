#pragma once
// The engine as the plugin sees it: the process-wide interface pointers obtained at load, the trace
// filters, and CUtil, which wraps traces, reachability, entity lookups, console output, the
// cross-thread message queue, file names and world drawing.
#include <cstdio>

#include "engine_sdk.h"
#include "kest/mutex.h"

#include "logging.h"

// Engine interfaces, set by CTarvexPlugin::Load. All but pVDebugOverlay are present once Load succeeded;
// pVDebugOverlay may be null (some dedicated servers lack it) and every use checks it.
extern IVEngineServer* pEngineServer;
extern IPlayerInfoManager* pPlayerInfoManager;
extern IServerPluginHelpers* pServerPluginHelpers;
extern IEngineTrace* pEngineTrace;
extern IEffects* pEffects;
extern IBotManager* pBotManager;
extern IVDebugOverlay* pVDebugOverlay;
extern IGameEventManager2* pGameEventManager;
extern IServerGameClients* pServerGameClients;
extern ICvar* pCvar;
extern IServerTools* pServerTools;

// Result of the reachability test.
typedef int TReach;
enum
{
    EReachNotReachable = 0, // no way
    EReachReachable,        // walkable
    EReachNeedJump,         // reachable with one jump
    EReachFallDamage,       // reachable with a risk of fall damage
};

// Hits the one entity it was built from and nothing else (no world geometry either).
class COnlyOneEntityTraceFilter : public ITraceFilter
{
public:
    explicit COnlyOneEntityTraceFilter(edict_t* pEntity)
        : m_pHandle(pEntity ? static_cast<IHandleEntity*>(pEntity->GetUnknown()) : nullptr)
    {
    }
    bool ShouldHitEntity(IHandleEntity* pEntity, int) override { return m_pHandle && pEntity == m_pHandle; }
    TraceType_t GetTraceType() const override { return TRACE_ENTITIES_ONLY; }

protected:
    IHandleEntity* m_pHandle;
};

// Line-of-sight filter. Kind 1 (the one the plugin uses): world only, opaque mask, entities never hit.
class CVisibilityTraceFilter : public ITraceFilter
{
public:
    enum
    {
        EVisibilityWorld = 1,
    };

    explicit CVisibilityTraceFilter(int iKind);
    bool ShouldHitEntity(IHandleEntity*, int) override { return m_bHitEntities; }
    TraceType_t GetTraceType() const override { return m_iTraceType; }
    int GetMask() const { return m_iMask; }

protected:
    int m_iMask;
    int m_iKind;
    TraceType_t m_iTraceType;
    bool m_bHitEntities;
};

class CUtil
{
public:
    // Bytes of the message queue (text plus its terminating zero).
    static const int iMessageQueueSize = 65536;
    // Bytes of the potentially-visible-set buffer.
    static const int iPVSSize = 8192;

    // Sprite of the beams; set by LevelInit.
    static int iBeamSprite;
    // Number of player slots: entity indices 1..iPlayerSlots are players. Set by ServerActivate.
    static int iPlayerSlots;
    // The reachability test draws its lines and result; off while the waypoint generator runs its
    // thousands of tests.
    static bool bDrawReachability;

    //--------------------------------------------------------------------------------------------------
    // Traces. The result lands in one shared record, cleared before every trace; callers copy what they keep.

    // A line (no extents) from vSrc to vDest.
    static void TraceLine(const Vector& vSrc, const Vector& vDest, int iMask, ITraceFilter* pFilter);
    // A box from vMins to vMaxs (relative to the points) swept from vSrc to vDest.
    static void TraceHull(const Vector& vSrc, const Vector& vDest, const Vector& vMins, const Vector& vMaxs, int iMask,
                          ITraceFilter* pFilter);
    // Result of the last trace: fraction 1.0 and endpos = the end point when nothing was hit.
    static const trace_t& GetTraceResult() { return m_cTraceResult; }
    // Traces run so far (wraps around), for work counted in traces.
    static unsigned GetTraceCount() { return m_iTraceCount; }

    // True when nothing opaque of the world lies between the points.
    static bool IsVisible(const Vector& vSrc, const Vector& vDest);
    // True when no solid brush lies between the point and the player's eye.
    static bool IsVisible(const Vector& vSrc, edict_t* pPlayer);
    // True when the line from vSrc to vDest passes through the entity.
    static bool TraceHitsEntity(edict_t* pEntity, const Vector& vSrc, const Vector& vDest);

    // How a player gets from vFrom to vTo; fDistance 0 means the distance is computed here. Draws the
    // lines of the test and shows the result as text (debug overlay, 10 seconds).
    static TReach GetReachableInfoFromTo(const Vector& vFrom, const Vector& vTo, float fDistance = 0.0f);
    // Why the last reachability test answered EReachNotReachable, in a few words ("" after any other answer).
    static const char* GetReachRefusal() { return m_szReachRefusal; }

    //--------------------------------------------------------------------------------------------------
    // Entities and players.

    // Eye position of a player (the engine's ear position).
    static void GetPlayerEye(edict_t* pPlayer, Vector& vEye);
    // The player edict with that user id, or null.
    static edict_t* GetEntityByUserId(int iUserId);
    // Loads the potentially-visible set of the position's cluster; IsVisiblePVS tests against it.
    static void SetPVSForVector(const Vector& vPosition);
    static bool IsVisiblePVS(const Vector& vPosition);
    // The edict has a full server entity with a networkable part.
    static bool IsNetworkable(edict_t* pEntity);
    // Centre of the entity's visibility information; false (vCenter untouched) when not networkable.
    static bool EntityCenter(edict_t* pEntity, Vector& vCenter);

    //--------------------------------------------------------------------------------------------------
    // Console output.

    // One finished log line: to the client's console (whatever the level), then to the server console if
    // iLevel reaches the console level (Msg up to info, Warning above; level 0 prints nothing).
    static void Message(TLogLevel iLevel, edict_t* pEntity, const char* szText);
    // The console writer of the logging (CLogger::pConsoleWriter).
    static void ConsoleWriter(TLogLevel iLevel, const CClient* pClient, const char* szLine);

    // Appends formatted text to the message queue; any thread, waits for the queue's mutex. Text that does
    // not fit in the queue is dropped (what fits is kept).
    static void PutMessageInQueue(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
    // Prints and empties the queue at info level; does nothing when the mutex is busy (tried next frame).
    static void PrintMessagesInQueue();
    // The queue's mutex, for code that must hold the queue (tests).
    static kest::mutex& GetMessageQueueMutex() { return m_cMessageQueueMutex; }
    // Characters waiting in the queue.
    static int GetMessageQueueLength() { return m_iMessageQueueLength; }

    //--------------------------------------------------------------------------------------------------
    // Files.

    // plugin folder/szFolder/szName[.szExtension], built in szMainBuffer (valid until that buffer is
    // written again). Empty, with an error line, when the path does not fit.
    static const char* BuildFileName(const char* szFolder, const char* szName, const char* szExtension);
    // fopen; when that fails, creates the folders of the path and tries once more. Null on failure.
    static FILE* OpenFile(const char* szPath, const char* szMode);

    //--------------------------------------------------------------------------------------------------
    // World drawing. Durations in seconds, colours as red, green, blue bytes. The debug-overlay drawings do
    // nothing without the overlay interface; beams are seen by every client.

    static void DrawBeam(const Vector& vStart, const Vector& vEnd, unsigned char iWidth, float fDuration,
                         unsigned char r, unsigned char g, unsigned char b);
    static void DrawLine(const Vector& vStart, const Vector& vEnd, float fDuration, unsigned char r,
                         unsigned char g, unsigned char b);
    static void DrawBox(const Vector& vOrigin, const Vector& vMins, const Vector& vMaxs, float fDuration,
                        unsigned char r, unsigned char g, unsigned char b, const QAngle& aAngles);
    // The text is shown literally.
    static void DrawText(const Vector& vPosition, int iLineOffset, float fDuration, const char* szText);

protected:
    // Classifies the last stretch of a reachability test (both ends 1 unit above the ground, clear line).
    static TReach ClassifyStretch(const Vector& vStart, const Vector& vEnd);
    // Straight down from vFrom to 16384 units below it, brushes a player stands on only (player clips
    // too); the end position.
    static Vector TraceDown(const Vector& vFrom);
    // The clear line between two ground points may pass just over a ledge's edge (the end's ground lies
    // right past it, as where a waypoint's hull stands on the ledge's rim): when the rise needs more than a
    // step and no more than a jump, a line level with the start that meets something there gives the walk's
    // first obstacle (vHit), and true.
    static bool LedgeUnderLine(const Vector& vGroundFrom, const Vector& vGroundTo, Vector& vHit);
    // A line from the walk point to the probe over an obstacle is clear, or, where it cuts the obstacle's
    // edge, one straight up from the walk point to the probe's height and one across from there are.
    static bool ClearOver(const Vector& vWalk, const Vector& vProbe);
    // EReachNotReachable, keeping the reason for GetReachRefusal.
    static TReach Refuse(const char* szWhy);

    static trace_t m_cTraceResult;
    static unsigned m_iTraceCount;
    static unsigned char m_aPVS[iPVSSize];
    static char m_szMessageQueue[iMessageQueueSize];
    static int m_iMessageQueueLength;
    static kest::mutex m_cMessageQueueMutex;
    static int m_iTextOffset;
    static const char* m_szReachRefusal;
};
