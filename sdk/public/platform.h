// Basic engine-wide definitions: console output, export macros, limits.
#pragma once

#define DLL_EXPORT extern "C" __attribute__((visibility("default")))
#define DLL_IMPORT extern "C"

// Engine limits.
#define MAX_PLAYERS 65
#define MAX_EDICT_BITS 11
#define MAX_EDICTS (1 << MAX_EDICT_BITS)
#define MAX_PLAYER_NAME_LENGTH 32
#define MAX_NETWORKID_LENGTH 64

// Entity effect bits, as read from the "effects" key value.
#define EF_BONEMERGE 1  // attached to a player (carried weapon)
#define EF_NODRAW 32    // not drawn (an item waiting to respawn)

// Console output of the engine. Never pass outside text as the format: use Msg("%s", text).
extern "C" __attribute__((visibility("default"))) void Msg(const char* pMsg, ...)
    __attribute__((format(printf, 1, 2)));
extern "C" __attribute__((visibility("default"))) void Warning(const char* pMsg, ...)
    __attribute__((format(printf, 1, 2)));
