/*
 * Builds log lines in a caller's buffer and writes finished lines to one shared file. format and
 * vformat put the stored prefix before the text and end the line with a newline, while write only
 * checks the level and passes the line on. Prefix, level and file are static, so a change affects
 * every later line.
 */
#include "kest/log.h"

#include <cstring>

namespace kest
{
int log::iFileLevel = iDefaultFileLevel;
char log::m_szPrefix[4096] = "";
int log::m_iPrefixLength = 0;
FILE* log::m_pFile = nullptr;

void log::set_prefix(const char* szPrefix)
{
    // Null counts as an empty prefix, and a longer one is cut to 4095 bytes to leave room for the
    // zero.
    if (szPrefix == nullptr)
        szPrefix = "";
    size_t iLen = std::strlen(szPrefix);
    if (iLen > sizeof(m_szPrefix) - 1)
        iLen = sizeof(m_szPrefix) - 1;
    std::memcpy(m_szPrefix, szPrefix, iLen);
    m_szPrefix[iLen] = 0;
    m_iPrefixLength = (int)iLen;
}

bool log::open_file(const char* szPath)
{
    if (szPath == nullptr || szPath[0] == 0)
        return false;
    FILE* f = std::fopen(szPath, "w");
    if (f == nullptr)
        return false;
    m_pFile = f;
    return true;
}

void log::close_file()
{
    if (m_pFile)
    {
        std::fflush(m_pFile);
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

int log::format(char* szBuffer, int iSize, const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    int iResult = vformat(szBuffer, iSize, szFormat, args);
    va_end(args);
    return iResult;
}

int log::vformat(char* szBuffer, int iSize, const char* szFormat, va_list args)
{
    if (szBuffer == nullptr || iSize < 2)
    {
        if (szBuffer && iSize == 1)
            szBuffer[0] = 0;
        return 0;
    }
    int iPrefix = m_iPrefixLength < iSize ? m_iPrefixLength : iSize;
    std::memcpy(szBuffer, m_szPrefix, iPrefix);
    if (iPrefix >= iSize - 1)
    {
        szBuffer[iSize - 2] = '\n';
        szBuffer[iSize - 1] = 0;
        return iSize - 1;
    }
    // Room for the text: the newline and the zero must still fit after it.
    int iRoom = iSize - 1 - iPrefix;
    // vsnprintf returns the length the full text would need, so the result is cut to what was
    // stored. With iSize 16 and a prefix of 6, iRoom is 9: at most 8 characters stay, the newline
    // lands at 14 at the latest and the zero at 15.
    int iWritten = std::vsnprintf(szBuffer + iPrefix, iRoom, szFormat, args);
    if (iWritten < 0)
        iWritten = 0;
    if (iWritten > iRoom - 1)
        iWritten = iRoom - 1;
    int iEnd = iPrefix + iWritten;
    szBuffer[iEnd] = '\n';
    szBuffer[iEnd + 1] = 0;
    return iEnd + 1;
}

void log::write(int iLevel, const char* szLine)
{
    if (m_pFile && iLevel >= iFileLevel && szLine)
    {
        std::fputs(szLine, m_pFile);
        std::fflush(m_pFile);
    }
}
} // namespace kest
