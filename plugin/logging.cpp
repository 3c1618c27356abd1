/*
 * Formats each message into one shared buffer that the log write, console writer and LastLine all
 * read, so a new message overwrites the last.
 */
#include "logging.h"

#include <cstdarg>

#include "types.h"

TLogLevel CLogger::iConsoleLevel = ELogLevelInfo;
TConsoleWriter CLogger::pConsoleWriter = nullptr;

// Checks no level itself: TVX_LOG asks Passes before calling.
void CLogger::Print(TLogLevel iLevel, const CClient* pClient, const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    kest::log::vformat(szLogBuffer, iBufferSize, szFormat, args);
    va_end(args);
    kest::log::write(iLevel, szLogBuffer);
    if (pConsoleWriter)
        pConsoleWriter(iLevel, pClient, szLogBuffer);
}

const char* CLogger::LastLine() { return szLogBuffer; }
