// Services of the game server to tools: entity queries.
#pragma once

#include "public/edict.h"

class IServerTools
{
public:
	virtual ~IServerTools() {}
	// Copies the text form of the entity's key value ("effects", "health", "model", "targetname", ...) into
	// szValue, cut to iMaxLen - 1 characters; false (szValue "") when the entity has no such key.
	virtual bool GetKeyValue(CBaseEntity* pEntity, const char* szField, char* szValue, int iMaxLen) = 0;
};

#define VSERVERTOOLS_INTERFACE_VERSION "VSERVERTOOLS003"
