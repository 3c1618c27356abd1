#pragma once
// The selected mod: its id and name, the teams, models and bot names read from the configuration, and the
// player dimensions of the game that movement, reachability, drawing and aiming measure against.
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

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
    static constexpr float fPlayerSpeedRun = 190.0f;
    static constexpr float fPlayerSpeedSprint = 327.5f;
    // A moving bot that covers less than half of this per second counts as stuck.
    static constexpr float fPlayerStuckSpeed = 63.33f;
};
