#pragma once
// Automatic waypoints for a map: a flood of the walkable space with hull traces from every spawn point and
// item, thinned into waypoints and joined by paths whose flags come from the reachability test. The work
// runs over many frames with a budget of work units (one trace, one contents query, eight samples visited
// by a pass) per frame and replaces the graph only when it is done.
#include "engine_sdk.h"
#include "kest/vector.h"

#include "console_commands.h"

class CClient;

class CWaypointGenerator
{
public:
    // Grid step of the flood, in units.
    static const int iSampleStep = 32;
    // Work units spent per frame by default: every corpus map generates within 10 s of server time at 66
    // ticks, and a frame takes about 1.5 ms of host time on the largest of them, under 3 ms at most, in the
    // simulated server (GenerationFrames in bench/).
    static const int iDefaultFrameBudget = 1400;
    // Smallest and largest spacing the command accepts; paths longer than the automatic-waypoint distance
    // fail the reachability test, so wider spacings would only fill the gaps again.
    static const int iMinSpacing = 64;
    static const int iMaxSpacing = 256;

    // What the last finished generation made.
    struct CReport
    {
        int iWaypoints = 0;
        int iPaths = 0;
        int iAreas = 0;
        int iSpawns = 0;
        int iSpawnsCovered = 0;
        int iItems = 0;
        int iItemsCovered = 0;
        int iComponents = 0;
        int iSamples = 0;
        int iTrapSamples = 0; // samples with no way back to a spawn point
        int iWorkUnits = 0;
        int iFloodUnits = 0; // of the work units: the flood's
        int iRounds = 0;     // selection rounds after the first
        int iFrames = 0;
        int iMostFrameUnits = 0; // the most work units one frame spent
        float fSeconds = 0.0f;
    };

    // Starts a generation with waypoints about iSpacing apart; false (with a message to the client) when a
    // generation runs already or no map is running. pClient may be null (server console).
    static bool Start(CClient* pClient, int iSpacing);
    // Stops a running generation; the graph stays as it was. False when none runs.
    static bool Stop();
    static bool IsRunning() { return m_iPhase != EPhaseIdle; }
    // One frame of work; from the plugin's frame loop while a map runs.
    static void Think();
    // Runs the whole generation at once (tests, benchmarks); the same result as over many frames.
    static void RunToEnd();
    // A map ended: a generation in progress is dropped.
    static void LevelShutdown() { Stop(); }

    static const CReport& GetReport() { return m_cReport; }
    // Work units one frame may use; at least 1.
    static void SetFrameBudget(int iUnits) { m_iFrameBudget = iUnits > 0 ? iUnits : 1; }
    static int GetFrameBudget() { return m_iFrameBudget; }
    // Done so far, 0 .. 100.
    static int Progress();

protected:
    enum
    {
        EPhaseIdle,
        EPhaseFlood,
        EPhaseConnect,
    };

    static void Finish();
    static void PrintProgress();

    static int m_iPhase;
    static int m_iFrameBudget;
    static float m_fStartTime;
    static int m_iLastPrintedProgress;
    static int m_iShownProgress;
    static int m_iClientUserId;
    static CReport m_cReport;
};

// tarvex waypoint generate [spacing] | stop
class CWaypointGenerateCommand : public CConsoleCommand
{
public:
    CWaypointGenerateCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};
