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

// Asked of the engine factory by a plugin built against these declarations. Only the simulated server
// answers it: a real game server's engine has other virtual tables, and such a plugin must not run there.
#define TARVEX_SIM_INTERFACE_VERSION "TarvexSimulatedServer001"
