#pragma once
// The plugin's one logging statement and its assertions.
//
//   TVX_LOG(ELogLevelInfo, pClient, "Waypoint %d added.", iId);
//
// A line is formatted only when its level reaches the lower of the console and file thresholds; it goes
// to the log file (by the file threshold), then to the console writer, which shows it in the named
// client's console whatever the level and on the server console by the console threshold.
#include "kest/log.h"

class CClient;

typedef int TLogLevel;
enum
{
    ELogLevelNone = 0,
    ELogLevelTrace,
    ELogLevelDebug,
    ELogLevelInfo,
    ELogLevelWarning,
    ELogLevelError,
};

// Receives every formatted line: (level, client or null, line ending in '\n').
typedef void (*TConsoleWriter)(TLogLevel iLevel, const CClient* pClient, const char* szLine);

class CLogger
{
public:
    // Lowest level shown on the server console (initially info).
    static TLogLevel iConsoleLevel;
    // Where console lines go; connected to the engine's console at load. Null drops them.
    static TConsoleWriter pConsoleWriter;

    static bool Passes(TLogLevel iLevel) { return iLevel >= iConsoleLevel || iLevel >= kest::log::iFileLevel; }

    // Formats into the shared log line buffer, writes the file, hands the line to the console writer.
    static void Print(TLogLevel iLevel, const CClient* pClient, const char* szFormat, ...)
        __attribute__((format(printf, 3, 4)));

    // The line last formatted (valid until the next message).
    static const char* LastLine();
};

#define TVX_LOG(level, client, ...)                                                                              \
    do                                                                                                           \
    {                                                                                                            \
        if (CLogger::Passes(level))                                                                              \
            CLogger::Print(level, client, __VA_ARGS__);                                                          \
    } while (0)

// Plugin assertion: logs "Assert failed: (...)" at error level; execution continues.
#define TVX_ASSERT(cond)                                                                                         \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
            TVX_LOG(ELogLevelError, nullptr, "Assert failed: (%s); in %s(), file %s, line %d\n", #cond,           \
                    __FUNCTION__, __FILE__, __LINE__);                                                           \
    } while (0)

// Plugin assertion with a recovery statement run when it fails (e.g. return PLUGIN_CONTINUE).
#define TVX_ASSERT_EXIT(cond, recovery)                                                                          \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
        {                                                                                                        \
            TVX_LOG(ELogLevelError, nullptr, "Assert failed: (%s); in %s(), file %s, line %d\n", #cond,           \
                    __FUNCTION__, __FILE__, __LINE__);                                                           \
            recovery;                                                                                            \
        }                                                                                                        \
    } while (0)
