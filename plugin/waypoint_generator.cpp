#include "waypoint_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clients.h"
#include "item.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"
#include "waypoint.h"
#include "waypoint_commands.h"

#include "waypoint_generator_state.h"

namespace waypoint_generation
{
// The generation's state; waypoint_generator_state.h says what each holds.
kest::vector<CSample> aSamples;
kest::vector<int> aQueue;
int iQueueHead = 0;
CBuckets cColumns;
CBuckets cChosenCells;
CBuckets cTestedPairs;
kest::vector<int> aChosen;
kest::vector<CCandidate> aCandidates;
kest::vector<CTested> aTested;
kest::vector<CCandidate> aFailed;
int iVisitStamp = 0;
int iCandidate = 0;
int iFailed = 0;
int iRound = 0;
bool bForcedMore = false;
int iSpacing = CWaypoints::iAutoCreateDistance;
int iUnitsLeft = 0;
int iSeeds = 0;
kest::vector<Vector> aSpawnPoints;
kest::vector<Vector> aSeedPoints;
kest::vector<int> aSpawnSamples;
kest::vector<Vector> aHurtMins, aHurtMaxs;
kest::vector<CVolumeExit> aVolumeExits;
kest::vector<CVolumeMove> aVolumeMoves;
kest::vector<kest::vector<Vector>> aThrowTracks;
kest::vector<CGapJump> aGapJumps;
kest::vector<int> aLiftBoardings;
kest::vector<CSeedPoint> aSeedInfo;
const char* szRefusal = "";
int iStep = EStepNone;
int iStage = 0;
int iIndex = 0;
int iHead = 0;
int iVisits = 0;
kest::vector<int> aFront;
kest::vector<int> aTakeOffs[2];
kest::vector<int> aForcedNew;
CBuckets cSeenPairs;
kest::vector<int> aRoomSizes;
kest::vector<int> aRoomVotes;
kest::vector<int> aSlides;
kest::vector<int> aSlideGroups;
bool bPocketsSearched = false;
kest::vector<int> aGapEdges;
bool bGapsSearched = false;

static void NextStep(int iNext)
{
    iStep = iNext;
    iStage = iIndex = iHead = 0;
    aFront.clear();
}

void Spend(int iUnits)
{
    iUnitsLeft -= iUnits;
}

// One sample (or item) visited by a pass, iWeight times the work of a plain visit; false when the frame's
// budget is spent.
bool Visited(int iWeight)
{
    iVisits += iWeight;
    if (iVisits >= iVisitsPerUnit)
    {
        Spend(iVisits / iVisitsPerUnit);
        iVisits %= iVisitsPerUnit;
    }
    return iUnitsLeft > 0;
}

static void ResetState()
{
    aSamples = kest::vector<CSample>();
    aQueue.clear();
    iQueueHead = 0;
    cColumns.Clear();
    cChosenCells.Clear();
    cTestedPairs.Clear();
    aChosen.clear();
    aCandidates.clear();
    aTested.clear();
    aFailed.clear();
    iVisitStamp = 0;
    aSpawnPoints.clear();
    aSeedPoints.clear();
    aSpawnSamples.clear();
    aHurtMins.clear();
    aHurtMaxs.clear();
    aSeedInfo.clear();
    iCandidate = 0;
    iFailed = 0;
    iRound = 0;
    NextStep(EStepNone);
    iVisits = 0;
    cSeenPairs.Clear();
    aTakeOffs[0].clear();
    aTakeOffs[1].clear();
    aForcedNew.clear();
    aRoomSizes.clear();
    aRoomVotes.clear();
    bForcedMore = false;
    iSeeds = 0;
    aVolumeExits.clear();
    aVolumeMoves.clear();
    aThrowTracks = kest::vector<kest::vector<Vector>>();
    aGapJumps.clear();
    aSlides.clear();
    aSlideGroups.clear();
    bPocketsSearched = false;
    aGapEdges.clear();
    bGapsSearched = false;
    ResetGaps();
    aLiftBoardings.clear();
    aFlightPickups.clear();
}
} // namespace waypoint_generation

using namespace waypoint_generation;

namespace
{
// The client that started the generation, if it is still in the game.
CClient* Requester(edict_t* pEdict, int iUserId)
{
    if (pEdict == nullptr)
        return nullptr;
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer && !pPlayer->IsBot() && pPlayer->GetEdict() == pEdict &&
            pEngineServer->GetPlayerUserId(pEdict) == iUserId)
            return static_cast<CClient*>(pPlayer);
    }
    return nullptr;
}

edict_t* pRequester = nullptr;

// After a generation: its samples are freed a slice per frame (a big map has a few hundred thousand
// little blocks of links), the rest with the last of them.
void ReleaseSamples()
{
    if (aSamples.empty())
        return;
    iUnitsLeft = CWaypointGenerator::GetFrameBudget();
    while (!aSamples.empty())
    {
        // A sample frees up to three lists: it counts as two visits.
        aSamples.pop_back();
        if (!Visited(2))
            return;
    }
    ResetState();
}
} // namespace

//------------------------------------------------------------------------------------------------------
int CWaypointGenerator::m_iPhase = CWaypointGenerator::EPhaseIdle;
int CWaypointGenerator::m_iFrameBudget = CWaypointGenerator::iDefaultFrameBudget;
float CWaypointGenerator::m_fStartTime = 0.0f;
int CWaypointGenerator::m_iLastPrintedProgress = -1;
int CWaypointGenerator::m_iShownProgress = 0;
int CWaypointGenerator::m_iClientUserId = -1;
CWaypointGenerator::CReport CWaypointGenerator::m_cReport;

bool CWaypointGenerator::Start(CClient* pClient, int iWaypointSpacing)
{
    if (IsRunning())
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, waypoints are being generated already (%d %%).", Progress());
        return false;
    }
    if (CTarvexPlugin::instance == nullptr || !CTarvexPlugin::instance->bMapRunning)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no map is running.");
        return false;
    }
    ResetState();
    iSpacing = iWaypointSpacing;
    m_cReport = CReport();
    m_fStartTime = CTarvexPlugin::fTime;
    m_iLastPrintedProgress = -1;
    m_iShownProgress = 0;
    pRequester = pClient ? pClient->GetEdict() : nullptr;
    m_iClientUserId = pRequester ? pEngineServer->GetPlayerUserId(pRequester) : -1;
    m_iPhase = EPhaseFlood;
    iUnitsLeft = 1 << 30;
    SeedFromMap();
    if (iSeeds == 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no spawn point or item to start from.");
        ResetState();
        m_iPhase = EPhaseIdle;
        return false;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Generating waypoints %d units apart from %d spawn points and items.", iSpacing,
            iSeeds);
    return true;
}

bool CWaypointGenerator::Stop()
{
    bool bRunning = IsRunning();
    // Also what a finished generation has not released yet.
    ResetState();
    m_iPhase = EPhaseIdle;
    return bRunning;
}

int CWaypointGenerator::Progress()
{
    int iProgress = 0;
    if (m_iPhase == EPhaseFlood)
    {
        // The flood's end is unknown: the processed part of the queue so far is the measure.
        int iTotal = aQueue.size();
        iProgress = iTotal ? 50 * iQueueHead / iTotal : 0;
    }
    else if (m_iPhase == EPhaseConnect)
    {
        // The first round of candidates takes 50 .. 90; the later, smaller ones share the rest.
        int iBase = iRound == 0 ? 50 : 90 + (iRound < 5 ? 2 * (iRound - 1) : 8);
        int iSpan = iRound == 0 ? 40 : 2;
        iProgress = iBase + (aCandidates.size() ? iSpan * iCandidate / aCandidates.size() : iSpan);
        if (iProgress > 99)
            iProgress = 99;
    }
    // Never backwards: the flood's queue grows as it goes.
    if (iProgress < m_iShownProgress)
        iProgress = m_iShownProgress;
    m_iShownProgress = iProgress;
    return iProgress;
}

void CWaypointGenerator::PrintProgress()
{
    int iProgress = Progress();
    if (iProgress / 10 == m_iLastPrintedProgress / 10)
        return;
    m_iLastPrintedProgress = iProgress;
    int iPaths = 0;
    for (int i = 0; i < aTested.size(); ++i)
        iPaths += aTested[i].bPath ? 1 : 0;
    TVX_LOG(ELogLevelInfo, Requester(pRequester, m_iClientUserId), "generated %d waypoints, %d paths, %d %%",
            aChosen.size(), iPaths, iProgress);
}

void CWaypointGenerator::Think()
{
    if (!IsRunning())
    {
        ReleaseSamples();
        return;
    }
    ++m_cReport.iFrames;
    iUnitsLeft = m_iFrameBudget;
    while (IsRunning() && iUnitsLeft > 0)
    {
        int iBefore = iUnitsLeft;
        if (iStep == EStepPockets)
        {
            if (SlideOutOfPockets())
            {
                bPocketsSearched = true;
                NextStep(EStepNone);
            }
        }
        else if (iStep == EStepGaps)
        {
            if (JumpAcrossGaps())
                NextStep(EStepNone);
        }
        else if (iStep == EStepTraps)
        {
            if (MarkTraps())
            {
                m_cReport.iTrapSamples = aSpawnSamples.empty() ? 0 : aSamples.size() - aFront.size();
                ForceButtonSamples();
                NextStep(EStepSelect);
            }
        }
        else if (iStep == EStepSelect)
        {
            if (Select())
                NextStep(EStepRegions);
        }
        else if (iStep == EStepRegions)
        {
            if (AssignRegions())
                NextStep(EStepCandidates);
        }
        else if (iStep == EStepCandidates)
        {
            if (CollectCandidates())
            {
                NextStep(EStepNone);
                m_iPhase = EPhaseConnect;
            }
        }
        else if (iStep == EStepRooms)
        {
            if (FindRooms())
                NextStep(EStepFlights);
        }
        else if (iStep == EStepFlights)
        {
            if (FlyPastItems())
                NextStep(EStepFinish);
        }
        else if (iStep == EStepFinish)
        {
            // Making the new graph out of the waypoints and paths found is a frame's whole work.
            if (iUnitsLeft < m_iFrameBudget)
                break;
            NextStep(EStepNone);
            Finish();
        }
        else if (m_iPhase == EPhaseFlood)
        {
            if (iQueueHead < aQueue.size())
            {
                int id = aQueue[iQueueHead++];
                RideLift(id);
                JumpIntoVolume(id);
                for (int d = 0; d < 4; ++d)
                    Expand(id, d);
            }
            else if (!bPocketsSearched)
                NextStep(EStepPockets);
            else if (!bGapsSearched)
                NextStep(EStepGaps);
            else
            {
                m_cReport.iFloodUnits = m_cReport.iWorkUnits + iBefore - iUnitsLeft;
                iRound = 0;
                NextStep(EStepTraps);
            }
        }
        else if (m_iPhase == EPhaseConnect)
        {
            if (iCandidate < aCandidates.size())
            {
                const CCandidate& c = aCandidates[iCandidate++];
                if (FindTested(c.iFrom, c.iTo) == -1)
                {
                    CTested t{c.iFrom, c.iTo, false, FPathNone, 0, "", c.iMove};
                    szRefusal = "";
                    t.bPath = TestCandidate(c, t.iFlags);
                    t.szRefusal = t.bPath ? "" : szRefusal;
                    t.iArgument = JumpArgument(c, t.iFlags);
                    cTestedPairs.Get(c.iFrom, c.iTo, 1).push_back(aTested.size());
                    aTested.push_back(t);
                    if (t.bPath)
                        aSamples[c.iFrom].aPaths.push_back(c.iTo);
                    else
                        aFailed.push_back(c);
                }
            }
            else if (iFailed < aFailed.size())
            {
                // Failed neighbours that the paths found don't join within a few steps get waypoints
                // between them in the next round.
                const CCandidate& c = aFailed[iFailed++];
                if (!JoinedWithin(c.iFrom, c.iTo, iDetourSteps))
                    ForceWitness(c);
                Visited();
            }
            else if (bForcedMore && iRound < iMaxRounds)
            {
                aFailed.clear();
                iFailed = 0;
                ++iRound;
                m_cReport.iRounds = iRound;
                bForcedMore = false;
                NextStep(EStepSelect);
            }
            else
                NextStep(EStepRooms);
        }
        int iSpent = iBefore - iUnitsLeft;
        m_cReport.iWorkUnits += iSpent;
        // Work that traced nothing still counts, so a frame always ends.
        if (iUnitsLeft == iBefore)
            --iUnitsLeft;
    }
    if (m_iFrameBudget - iUnitsLeft > m_cReport.iMostFrameUnits)
        m_cReport.iMostFrameUnits = m_iFrameBudget - iUnitsLeft;
    if (IsRunning())
        PrintProgress();
}

void CWaypointGenerator::RunToEnd()
{
    int iBudget = m_iFrameBudget;
    m_iFrameBudget = 1 << 30;
    while (IsRunning())
        Think();
    m_iFrameBudget = iBudget;
}

void CWaypointGenerator::Finish()
{
    // The one place where generation replaces the graph.
    CWaypoints::Clear();
    kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    while (aAreas.size() > 1)
        aAreas.erase(aAreas.size() - 1);

    // Waypoints, in the order they were chosen, but those from which no way leads to where bots spawn; the
    // samples take the ids of their waypoints in the graph. A waypoint lies at the eye of a player there,
    // crouched where only a crouched player fits (as the editor places one made crouching in a vent): a
    // standing eye would lie in the crawl space's ceiling, out of sight of the items and bots under it.
    kest::vector<bool> aKept;
    FindKept(aKept);
    for (int i = 0; i < aChosen.size(); ++i)
        aSamples[aChosen[i]].iWaypoint =
            aKept[i] ? CWaypoints::Add(Eye(aChosen[i], aSamples[aChosen[i]].bCrouchOnly)) : -1;

    // Paths.
    int iPaths = 0;
    for (int i = 0; i < aTested.size(); ++i)
    {
        const CTested& t = aTested[i];
        int a = aSamples[t.iFrom].iWaypoint, b = aSamples[t.iTo].iWaypoint;
        if (t.bPath && a != -1 && b != -1 && CWaypoints::CreatePath(a, b, 0.0f, t.iFlags))
        {
            CWaypoints::GetPath(a, b)->iArgument = t.iArgument;
            ++iPaths;
        }
    }
    iPaths -= MarkButtonDoors();

    // Waypoints at the items a throw passes in the air, between its start and its landing.
    iPaths += AddFlightWaypoints();

    // Areas: the room of each waypoint's own sample, else of a sample of its region; rooms of fewer than 16
    // samples stay "default".
    {
        kest::vector<int> aVotes; // per waypoint
        aVotes.resize(CWaypoints::Size(), -1);
        for (int c = 0; c < aChosen.size(); ++c)
            if (aSamples[aChosen[c]].iWaypoint != -1)
                aVotes[aSamples[aChosen[c]].iWaypoint] = aRoomVotes[c];
        kest::vector<int> aRoomArea;
        aRoomArea.resize(aRoomSizes.size(), 0);
        int iNamed = 0;
        for (int w = 0; w < CWaypoints::Size(); ++w)
        {
            int iRoom = aVotes[w];
            if (iRoom == -1 || aRoomSizes[iRoom] < 16)
                continue;
            if (aRoomArea[iRoom] == 0)
            {
                char szName[32];
                std::snprintf(szName, sizeof(szName), "room %d", ++iNamed);
                TAreaId iArea = CWaypoints::AddAreaName(kest::string(szName));
                aRoomArea[iRoom] = iArea == iInvalidAreaId ? -1 : iArea;
            }
            if (aRoomArea[iRoom] > 0)
                CWaypoints::Get(w).iAreaId = (TAreaId)aRoomArea[iRoom];
        }
    }

    // Items: their waypoints get their types and arguments.
    int iItems = 0;
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
    {
        kest::vector<CEntity>& aItems = CItems::GetItems(iType);
        for (int i = 0; i < aItems.size(); ++i)
        {
            const CEntity& cItem = aItems[i];
            if (cItem.IsFreed() || (cItem.iFlags & FEntityBox))
                continue;
            ++iItems;
            int id = CWaypoints::GetNearestWaypoint(cItem.vOrigin, nullptr, true, 100.0f);
            if (id != -1)
                TypeItemWaypoint(iType, cItem, id);
        }
    }

    // Nobody may keep an id of the old graph; the items find their waypoints in the new one.
    ForgetWaypoints();
    CItems::RecomputeWaypoints();

    // Report.
    kest::vector<int> aComponent;
    m_cReport.iComponents = Components(aComponent);
    int iMain = MainComponent(aComponent, m_cReport.iComponents);
    kest::vector<char> aCoverage;
    FindCoverage(aComponent, iMain, aCoverage);
    m_cReport.iWaypoints = CWaypoints::Size();
    m_cReport.iPaths = iPaths;
    m_cReport.iAreas = CWaypoints::GetAreas().size();
    m_cReport.iSamples = aSamples.size();
    m_cReport.iSpawns = aSpawnPoints.size();
    m_cReport.iSpawnsCovered = 0;
    for (int i = 0; i < aSpawnPoints.size(); ++i)
        m_cReport.iSpawnsCovered += Covered(aSpawnPoints[i], aCoverage, true) ? 1 : 0;
    m_cReport.iItems = iItems;
    m_cReport.iItemsCovered = 0;
    for (int iType = EEntityTypeHealth; iType <= EEntityTypeAmmo; ++iType)
    {
        kest::vector<CEntity>& aItems = CItems::GetItems(iType);
        for (int i = 0; i < aItems.size(); ++i)
            if (!aItems[i].IsFreed() && !(aItems[i].iFlags & FEntityBox))
                m_cReport.iItemsCovered += Covered(aItems[i].vOrigin, aCoverage, false) ? 1 : 0;
    }
    m_cReport.fSeconds = CTarvexPlugin::fTime - m_fStartTime;
    DiagnoseUncovered(aComponent, iMain, aCoverage);

    CClient* pClient = Requester(pRequester, m_iClientUserId);
    TVX_LOG(ELogLevelInfo, pClient, "generated %d waypoints, %d paths, 100 %%", m_cReport.iWaypoints, iPaths);
    TVX_LOG(ELogLevelInfo, pClient,
            "Waypoints generated: %d waypoints, %d paths, %d areas, %d of %d spawn points and %d of %d items "
            "covered, %d components, %d frames (%.1f s), %d work units.",
            m_cReport.iWaypoints, m_cReport.iPaths, m_cReport.iAreas, m_cReport.iSpawnsCovered, m_cReport.iSpawns,
            m_cReport.iItemsCovered, m_cReport.iItems, m_cReport.iComponents, m_cReport.iFrames, m_cReport.fSeconds,
            m_cReport.iWorkUnits);
    TVX_LOG(ELogLevelDebug, pClient,
            "Generation work: flood %d units (%d samples, %d of them traps), connection %d units (%d candidates "
            "tested, %d rounds after the first).",
            m_cReport.iFloodUnits, m_cReport.iSamples, m_cReport.iTrapSamples,
            m_cReport.iWorkUnits - m_cReport.iFloodUnits, aTested.size(), m_cReport.iRounds);
    // The samples go over the next frames (ReleaseSamples).
    m_iPhase = EPhaseIdle;
}

//------------------------------------------------------------------------------------------------------
CWaypointGenerateCommand::CWaypointGenerateCommand()
    : CConsoleCommand("generate", FCommandAccessWaypoint,
                      "generate waypoints for the whole map: 'generate [spacing]' or 'generate stop'")
{
}

TCommandResult CWaypointGenerateCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc == 1 && std::strcmp(argv[0], "stop") == 0)
    {
        if (!CWaypointGenerator::Stop())
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, no waypoints are being generated.");
            return ECommandFailed;
        }
        TVX_LOG(ELogLevelInfo, pClient, "Waypoint generation stopped; the waypoints are as they were.");
        return ECommandOk;
    }
    int iSpacing = CWaypoints::iAutoCreateDistance;
    if (argc > 1 ||
        (argc == 1 && (std::sscanf(argv[0], "%d", &iSpacing) != 1 || iSpacing < CWaypointGenerator::iMinSpacing ||
                       iSpacing > CWaypointGenerator::iMaxSpacing)))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid argument (must be 'stop' or a spacing from %d to %d).",
                CWaypointGenerator::iMinSpacing, CWaypointGenerator::iMaxSpacing);
        return ECommandFailed;
    }
    return CWaypointGenerator::Start(pClient, iSpacing) ? ECommandOk : ECommandFailed;
}
