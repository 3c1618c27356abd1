// The one symbol tarvex.so exports: the engine's interface factory.
#include "server_plugin.h"

DLL_EXPORT void* CreateInterface(const char* pName, int* pReturnCode)
{
    return TarvexCreateInterface(pName, pReturnCode);
}
