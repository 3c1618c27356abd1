// The engine interfaces seen by the plugin. Plugin code includes only this header.
// The server build (TARVEX_REAL_SDK, set by -DTARVEX_SDK_DIR) takes them from a Source SDK 2013
// checkout; the simulated build takes our own declarations, which tarvex-sim implements.
#pragma once

#ifdef TARVEX_REAL_SDK

#include "tier0/platform.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/convar.h"
#include "icvar.h"
#include "mathlib/mathlib.h"
#include "mathlib/vector.h"
#include "string_t.h"
#include "const.h"
#include "edict.h"
#include "iserverentity.h"
#include "iservernetworkable.h"
#include "ICollideable.h"
#include "eiface.h"
#include "engine/iserverplugin.h"
#include "engine/IEngineTrace.h"
#include "engine/ivdebugoverlay.h"
#include "game/server/iplayerinfo.h"
#include "igameevents.h"
#include "shake.h"
#include "IEffects.h"
#include "toolframework/itoolentity.h"
#include "in_buttons.h"

#else

#include "public/platform.h"
#include "public/interface.h"
#include "public/mathlib.h"
#include "public/convar.h"
#include "public/edict.h"
#include "public/trace.h"
#include "public/players.h"
#include "public/events.h"
#include "public/engine.h"
#include "public/plugin.h"
#include "public/tools.h"

#endif
