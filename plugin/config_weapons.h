#pragma once
// The weapons section of the configuration (the current mod's name followed by ".weapons"): one key per
// weapon class with its comma-separated parameters, and the key "default" naming the weapons every bot
// spawns with and their extra ammunition.
#include "kest/ini_file.h"

class CConfigWeapons
{
public:
    // Replaces the registered weapons with those of the current mod's section of iniFile (its name is the
    // path used in messages). A weapon with an error is logged and not registered at all; its entity and
    // ammunition classes are added to the item registry only when it is registered.
    static void Load(const kest::ini_file& iniFile);
};
