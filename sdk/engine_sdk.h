// The engine interfaces seen by the plugin. Plugin code includes only this header.
#pragma once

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
