#pragma once
// What the fuzz targets share: a folder of the process's own for the files they write, writing the input
// there, and the plugin's log kept quiet (or watched for failed assertions).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "logging.h"

namespace fuzz
{
// A new folder below $TMPDIR (or /tmp), made once per process and removed when it exits normally; the
// process's files live there. Kept in plain storage, which outlives every exit handler.
inline const char* Folder()
{
    static char szFolder[4096];
    if (szFolder[0] == 0)
    {
        const char* szTemp = std::getenv("TMPDIR");
        std::snprintf(szFolder, sizeof(szFolder), "%s/tarvex_fuzz_XXXXXX", szTemp && szTemp[0] ? szTemp : "/tmp");
        if (mkdtemp(szFolder) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([]() {
            std::error_code ec;
            std::filesystem::remove_all(szFolder, ec);
        });
    }
    return szFolder;
}

inline std::string PathOf(const char* szName) { return std::string(Folder()) + "/" + szName; }

inline void WriteFile(const std::string& sPath, const void* pData, size_t iSize)
{
    FILE* f = std::fopen(sPath.c_str(), "wb");
    if (f == nullptr || (iSize > 0 && std::fwrite(pData, 1, iSize, f) != iSize) || std::fclose(f) != 0)
    {
        std::perror(sPath.c_str());
        std::abort();
    }
}

inline std::string ReadFile(const std::string& sPath)
{
    std::string s;
    FILE* f = std::fopen(sPath.c_str(), "rb");
    if (f == nullptr)
        return s;
    char aChunk[65536];
    size_t n;
    while ((n = std::fread(aChunk, 1, sizeof(aChunk), f)) > 0)
        s.append(aChunk, n);
    std::fclose(f);
    return s;
}

// A property the target checks did not hold: say which and stop, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* szWhat)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", szWhat);
    std::fflush(stderr);
    std::abort();
}

// Set by the replay driver, which feeds every input twice (the second time in the opposite order): a
// target that keeps state between inputs may then check that an input does the same whatever ran before.
inline bool& Replaying()
{
    static bool bReplaying = false;
    return bReplaying;
}

// Whether a line the plugin logs is one of its failed assertions: they begin so, while a message that
// merely quotes a player's words ("Assert failed" typed as an argument) does not.
inline bool IsAssertionLine(const char* szLine) { return std::strncmp(szLine, "Assert failed: (", 16) == 0; }

// Whether the plugin logged a failed assertion since the last call.
inline bool& AssertionLogged()
{
    static bool bLogged = false;
    return bLogged;
}

// The plugin's log goes nowhere; failed assertions are noted for AssertionLogged().
inline void QuietLog()
{
    CLogger::iConsoleLevel = ELogLevelError;
    kest::log::iFileLevel = ELogLevelError + 1; // no file line: none is open anyway
    CLogger::pConsoleWriter = [](TLogLevel, const CClient*, const char* szLine) {
        if (IsAssertionLine(szLine))
            AssertionLogged() = true;
    };
}
} // namespace fuzz
