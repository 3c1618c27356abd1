#pragma once
// The selected mod: its id and name, the teams, models and bot names read from the configuration, and the
// player dimensions of the game that movement, reachability, drawing and aiming measure against.
#include "engine_sdk.h"
#include "kest/memory.h"
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

class CEvent;

class CMod
{
public:
    // Selected mod (EModId_Invalid until the plugin has loaded one).
    static TModId m_iModId;
    // Name of the selected mod section of the configuration without ".mod", e.g. "HalfLife2Deathmatch".
    static kest::string sModName;
    // Whether a bot's name gets its intelligence added, "Name (pro)".
    static bool bIntelligenceInBotName;
    // Names for bots, in configuration order.
    static kest::vector<kest::string> aBotNames;
    // Team names in the game's team order.
    static kest::vector<kest::string> aTeamNames;
    // Indexes in aTeamNames of the teams "unassigned" and "spectators".
    static int iUnassignedTeam;
    static int iSpectatorTeam;
    // Player model names per team index (shorter than aTeamNames when the last teams have none).
    static kest::vector<kest::vector<kest::string>> aModelNames;

    // Game event handlers of the mod, in registration order (owned here).
    static kest::vector<kest::shared_ptr<CEvent>> m_aEvents;
    // Item kinds the current map offers, by entity type: health, armor, weapon, ammo, button, door.
    static const int iMapHasCount = EEntityTypeDoor + 1;
    static bool bMapHas[iMapHasCount];
    // Kind of engine event ExecuteEvent is given: the engine's IGameEvent.
    static const int iEventKindGameEvent = 1;

    // Selects the mod and registers its game events; true when every event was accepted. A mod without
    // events and bots logs "Error: unknown mod." and registers nothing.
    static bool Load(TModId iModId);
    // Recomputes bMapHas once the map's items are scanned: from the items, else from the waypoint flags.
    static void MapLoaded();
    // Listens to the handler's event through the plugin's listener; the handler is kept (owned) only when
    // the engine accepts the name, else destroyed. Returns whether the engine accepted.
    static bool AddEvent(CEvent* pEvent);
    // Hands an engine event to the first handler of its name; events nobody handles are ignored.
    static void ExecuteEvent(IGameEvent* pEvent, int iEventKind);
    // A configured bot name not yet used by a bot of that intelligence, or a used one when all are; empty
    // when no names are configured. Refers into aBotNames.
    static const kest::string& GetRandomBotName(TBotIntelligence iIntelligence);

    // Player constants of the game (world units; floats in units per second).
    // A client lower than the standing height counts as crouched.
    static const int iPlayerHeight = 72;
    static const int iPlayerWidth = 36;
    // Eye height above the feet; waypoints lie at eye height.
    static const int iPlayerEye = 64;
    static const int iPlayerEyeCrouched = 28;
    // Highest obstacle passed without a jump, and with one.
    static const int iPlayerStepHeight = 18;
    static const int iPlayerJumpHeight = 56;
    // Steepest walkable slope in degrees.
    static const int iPlayerMaxSlope = 45;
    // Greatest drop without fall damage.
    static const int iPlayerMaxSafeFall = 185;
    static const int iPlayerMaxHealth = 100;
    static const int iPlayerMaxArmor = 100;
    // Gravity (sv_gravity), and the game's fall damage (armour takes none of it): a landing faster than the
    // safe speed takes a fixed iPlayerFixedFallDamage (mp_falldamage 0, the game's default) or, with
    // mp_falldamage 1, in proportion up to 100 (all of a player's health) at the fatal speed.
    static constexpr float fGravity = 600.0f;
    static constexpr float fPlayerSafeFallSpeed = 526.5f;
    static constexpr float fPlayerFatalFallSpeed = 922.5f;
    static const int iPlayerFixedFallDamage = 10;
    // The server hurts falls by the landing speed (mp_falldamage 1); false when it has no such variable.
    static bool IsFallDamageProgressive();
    // Damage of a fall from standstill from that height (units) onto dry ground: none up to 231; beyond, 10,
    // or by the landing speed 58 from 480, 100 from 709.
    static float FallDamage(float fHeight);
    static constexpr float fPlayerSpeedRun = 190.0f;
    static constexpr float fPlayerSpeedSprint = 327.5f;
    // A moving bot that covers less than half of this per second counts as stuck.
    static constexpr float fPlayerStuckSpeed = 63.33f;
};
