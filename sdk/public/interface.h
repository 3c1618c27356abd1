// Interface factories.
#pragma once

// Returns the interface called pName or null; *pReturnCode (may be null) gets IFACE_OK or IFACE_FAILED.
typedef void* (*CreateInterfaceFn)(const char* pName, int* pReturnCode);

enum
{
	IFACE_OK = 0,
	IFACE_FAILED
};

#define CREATEINTERFACE_PROCNAME "CreateInterface"
