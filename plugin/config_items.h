#pragma once
// The item sections of the configuration for the current mod M: "M.items.<entity type>" (one key per
// engine class name, the value a comma-separated list of entity flags) for the types health .. object,
// and "M.items.object.models" (model-name fragments with the entity flags of physics objects using such
// a model).
#include "kest/ini_file.h"

class CConfigItems
{
public:
    // Replaces the item registry's classes and object models with those of iniFile (its name is the path
    // used in messages): LoadItems, then LoadObjectModels. Runs before the weapons section, which adds
    // the weapon and ammunition classes.
    static void Load(const kest::ini_file& iniFile);

    // Adds the classes of every item section. An invalid flag is logged and skipped; the class is added
    // with the flags that were valid.
    static void LoadItems(const kest::ini_file& iniFile);
    // Hands each object model with a non-empty valid flag set to the item registry; others are logged.
    static void LoadObjectModels(const kest::ini_file& iniFile);
};
