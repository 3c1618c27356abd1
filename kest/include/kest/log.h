#pragma once
// Log lines: a message prefix, line formatting into a caller's buffer, and an optional log file.
// Levels are plain ints (0 none, 1 trace ... 5 error); a higher number is more severe.
#include <cstdarg>
#include <cstdio>

namespace kest
{
class log
{
public:
    // Lowest level written to the file; initially iDefaultFileLevel (warning).
    static constexpr int iDefaultFileLevel = 4;
    static int iFileLevel;

    // Copies at most 4095 characters of szPrefix as the new prefix.
    static void set_prefix(const char* szPrefix);

    // Opens szPath for writing (truncating it); true on success. A previous file is not closed.
    static bool open_file(const char* szPath);

    // Flushes and closes the log file, if one is open.
    static void close_file();

    static bool is_file_open() { return m_pFile != nullptr; }

    // Builds prefix + message + '\n' + '\0' in szBuffer of iSize bytes (iSize >= 2), cutting the message so
    // the line never exceeds iSize - 1 characters. Returns the number of characters, newline included.
    static int format(char* szBuffer, int iSize, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
    static int vformat(char* szBuffer, int iSize, const char* szFormat, va_list args);

    // Writes szLine to the file and flushes, if a file is open and iLevel >= iFileLevel.
    static void write(int iLevel, const char* szLine);

private:
    static char m_szPrefix[4096];
    static int m_iPrefixLength;
    static FILE* m_pFile;
};
} // namespace kest
