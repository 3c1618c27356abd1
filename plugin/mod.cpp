#include "mod.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bot.h"
#include "event.h"
#include "item.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"
#include "source_engine.h"
#include "waypoint.h"

TModId CMod::m_iModId = EModId_Invalid;
kest::string CMod::sModName;
bool CMod::bIntelligenceInBotName = true;
kest::vector<kest::string> CMod::aBotNames;
kest::vector<kest::string> CMod::aTeamNames;
int CMod::iUnassignedTeam = 0;
int CMod::iSpectatorTeam = 1;
kest::vector<kest::vector<kest::string>> CMod::aModelNames;

//------------------------------------------------------------------------------------------------------
// Game events, map offer and bot names.

kest::vector<kest::shared_ptr<CEvent>> CMod::m_aEvents;
bool CMod::bMapHas[CMod::iMapHasCount] = {false, false, false, false, false, false};

namespace
{
// Waypoint flags that announce each item kind of bMapHas; none for buttons and doors.
const TWaypointFlags aMapHasWaypointFlags[CMod::iMapHasCount] = {
    FWaypointHealth | FWaypointHealthMachine, // health
    FWaypointArmor | FWaypointArmorMachine,   // armor
    FWaypointWeapon,                          // weapon
    FWaypointAmmo,                            // ammo
    FWaypointNone,                            // button
    FWaypointNone,                            // door
};

const kest::string sNoBotName;

// Whether the item registry tracks an entity of that type on this map.
bool MapHasItemsOfType(int iType)
{
    const kest::vector<CEntity>& aItems = CItems::GetItems(iType);
    for (int i = 0; i < aItems.size(); ++i)
        if (aItems[i].pEdict)
            return true;
    return false;
}

// Whether a bot of that intelligence has a name (as the engine reports it now) beginning with sName.
bool IsBotNameTaken(const kest::string& sName, TBotIntelligence iIntelligence)
{
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer == nullptr || !pPlayer->IsBot())
            continue;
        CBot* pBot = static_cast<CBot*>(pPlayer);
        const char* szName = pBot->GetName();
        if (pBot->GetIntelligence() == iIntelligence && szName &&
            std::strncmp(szName, sName.c_str(), sName.size()) == 0)
            return true;
    }
    return false;
}
} // namespace

bool CMod::Load(TModId iModId)
{
    m_iModId = iModId;
    m_aEvents.clear();
    // Loading again starts from no listened event.
    if (pGameEventManager)
        pGameEventManager->RemoveListener(CTarvexPlugin::instance);

    if (iModId != EModId_HL2DM)
    {
        TVX_LOG(ELogLevelError, nullptr, "Error: unknown mod.");
        return false;
    }
    bool bResult = true;
    // Each one is tried, whether the ones before were accepted or not.
    bResult = AddEvent(new CPlayerActivateEvent()) && bResult;
    bResult = AddEvent(new CPlayerTeamEvent()) && bResult;
    bResult = AddEvent(new CPlayerSpawnEvent()) && bResult;
    bResult = AddEvent(new CPlayerHurtEvent()) && bResult;
    bResult = AddEvent(new CPlayerDeathEvent()) && bResult;
    bResult = AddEvent(new CPlayerChatEvent()) && bResult;
    return bResult;
}

void CMod::MapLoaded()
{
    for (int iType = 0; iType < iMapHasCount; ++iType)
    {
        // Items of the type on this map, else a waypoint announcing them (or one without any flag).
        bool bHas = MapHasItemsOfType(iType);
        TWaypointFlags iMask = aMapHasWaypointFlags[iType];
        for (int id = 0; !bHas && id < CWaypoints::Size(); ++id)
        {
            TWaypointFlags iFlags = CWaypoints::Get(id).iFlags;
            bHas = (iFlags & iMask) != 0 || iFlags == FWaypointNone;
        }
        bMapHas[iType] = bHas;
    }
}

bool CMod::AddEvent(CEvent* pEvent)
{
    kest::shared_ptr<CEvent> pHandler(pEvent);
    if (pHandler.get() == nullptr || pGameEventManager == nullptr)
        return false;
    if (!pGameEventManager->AddListener(CTarvexPlugin::instance, pHandler->GetName().c_str(), true))
        return false;
    m_aEvents.push_back(pHandler);
    return true;
}

void CMod::ExecuteEvent(IGameEvent* pEvent, int iEventKind)
{
    TVX_ASSERT_EXIT(iEventKind == iEventKindGameEvent, return);
    if (pEvent == nullptr)
        return;
    CGameEventInterface2 cEvent(pEvent);
    const char* szName = cEvent.GetName();
    if (szName == nullptr)
        return;
    for (int i = 0; i < m_aEvents.size(); ++i)
        if (m_aEvents[i]->GetName() == szName)
        {
            // The handler list may change while the handler runs: hold this one.
            kest::shared_ptr<CEvent> pHandler = m_aEvents[i];
            pHandler->Execute(&cEvent);
            return;
        }
}

const kest::string& CMod::GetRandomBotName(TBotIntelligence iIntelligence)
{
    int iCount = aBotNames.size();
    if (iCount == 0)
        return sNoBotName;
    int iStart = std::rand() % iCount;
    for (int i = iStart; i < iCount; ++i)
        if (!IsBotNameTaken(aBotNames[i], iIntelligence))
            return aBotNames[i];
    for (int i = iStart - 1; i >= 0; --i)
        if (!IsBotNameTaken(aBotNames[i], iIntelligence))
            return aBotNames[i];
    return aBotNames[iStart];
}

bool CMod::IsFallDamageProgressive()
{
    // Looked up once per console: the flood asks for every sample, and an engine finds variables by name
    // along its whole list. The variable lives as long as the console that holds it.
    static ICvar* pFoundIn = nullptr;
    static ConVar* pFallDamage = nullptr;
    if (pFoundIn != pCvar)
    {
        pFoundIn = pCvar;
        pFallDamage = pCvar ? pCvar->FindVar("mp_falldamage") : nullptr;
    }
    return pFallDamage && (int)pFallDamage->GetFloat() == 1;
}

float CMod::FallDamage(float fHeight)
{
    float fSpeed = std::sqrt(2.0f * fGravity * (fHeight > 0.0f ? fHeight : 0.0f));
    if (fSpeed <= fPlayerSafeFallSpeed)
        return 0.0f;
    return IsFallDamageProgressive()
               ? (fSpeed - fPlayerSafeFallSpeed) * 100.0f / (fPlayerFatalFallSpeed - fPlayerSafeFallSpeed)
               : (float)iPlayerFixedFallDamage;
}
