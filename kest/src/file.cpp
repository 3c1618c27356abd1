/*
 * File helpers over the C library and POSIX calls, reporting failure by return value. Several of
 * them serve replacing a file in one step: the caller writes to the path from temporary_path(),
 * copies the permissions, flushes to disk, closes and renames over the target. The temporary sits
 * beside the link-resolved target, which keeps the rename within one folder.
 */
#include "kest/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kest
{
namespace file
{
bool exists(const char* szPath)
{
    struct stat st;
    return szPath && stat(szPath, &st) == 0;
}

bool absolute(const char* szPath)
{
    if (szPath == nullptr || szPath[0] == 0)
        return false;
    // The first character is not zero here, so reading the second is within the string even for
    // "a".
    return szPath[0] == PATH_SEPARATOR || szPath[1] == ':';
}

long file_size(const char* szPath)
{
    FILE* f = std::fopen(szPath, "rb");
    if (f == nullptr)
        return -1;
    long iSize = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        iSize = std::ftell(f);
    std::fclose(f);
    return iSize;
}

// Returns -1 only when the file cannot be opened; a failed seek gives 0, and a range past the end
// gives a short count.
long file_read(const char* szPath, void* pBuffer, long iCount, long iOffset)
{
    FILE* f = std::fopen(szPath, "rb");
    if (f == nullptr)
        return -1;
    long iRead = 0;
    if (iCount > 0 && std::fseek(f, iOffset, SEEK_SET) == 0)
        iRead = (long)std::fread(pBuffer, 1, (size_t)iCount, f);
    std::fclose(f);
    return iRead;
}

bool make_folders(const char* szPath)
{
    if (szPath == nullptr)
        return false;
    size_t iLen = std::strlen(szPath);
    char szPart[4096];
    if (iLen >= sizeof(szPart))
        return false;
    bool bOk = true;
    // Makes only the folders before a separator: "a/b/c.txt" makes "a", then "a/b". Starting at 1
    // skips a leading separator, which would give an empty path.
    for (size_t i = 1; i < iLen; ++i)
    {
        if (szPath[i] != PATH_SEPARATOR)
            continue;
        std::memcpy(szPart, szPath, i);
        szPart[i] = 0;
        if (mkdir(szPart, 0755) != 0 && errno != EEXIST)
            bOk = false;
    }
    return bOk;
}

bool remove(const char* szPath) { return szPath && std::remove(szPath) == 0; }

bool rename(const char* szFrom, const char* szTo) { return szFrom && szTo && std::rename(szFrom, szTo) == 0; }

bool final_path(const char* szPath, char* szOut, int iSize)
{
    if (szPath == nullptr || szOut == nullptr || iSize <= 0)
        return false;
    size_t iLen = std::strlen(szPath);
    if (iLen >= (size_t)iSize)
        return false;
    std::memcpy(szOut, szPath, iLen + 1);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. A path that is no link, or does
    // not exist yet, stays as given.
    if (lstat(szPath, &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    char* szReal = realpath(szPath, nullptr);
    if (szReal == nullptr)
        return true;
    size_t iRealLen = std::strlen(szReal);
    if (iRealLen < (size_t)iSize)
        std::memcpy(szOut, szReal, iRealLen + 1);
    std::free(szReal);
    return true;
}

bool temporary_path(const char* szPath, char* szOut, int iSize)
{
    if (!final_path(szPath, szOut, iSize))
        return false;
    size_t iLen = std::strlen(szOut);
    // Five bytes are the four of ".tmp" and the ending zero.
    if (iLen + 5 > (size_t)iSize)
        return false;
    std::memcpy(szOut + iLen, ".tmp", 5);
    return true;
}

bool remove_leftover_temporary(const char* szPath)
{
    char szTemp[4096];
    struct stat st;
    // Only a regular file is removed; a link or folder of that name stays.
    if (!temporary_path(szPath, szTemp, sizeof(szTemp)) || lstat(szTemp, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return unlink(szTemp) == 0;
}

bool same_file(const char* szPath1, const char* szPath2)
{
    struct stat st1, st2;
    if (szPath1 == nullptr || szPath2 == nullptr || stat(szPath1, &st1) != 0 || stat(szPath2, &st2) != 0)
        return false;
    // An inode number is unique only within its device, so both must match.
    return st1.st_dev == st2.st_dev && st1.st_ino == st2.st_ino;
}

bool copy_permissions(const char* szFrom, FILE* pTo)
{
    struct stat st;
    if (szFrom == nullptr || pTo == nullptr || stat(szFrom, &st) != 0)
        return false;
    return fchmod(fileno(pTo), st.st_mode & 07777) == 0;
}

bool flush_to_disk(FILE* pFile)
{
    // The order matters: fflush hands the stream's buffer to the system, then fsync forces it to
    // disk.
    return pFile != nullptr && std::fflush(pFile) == 0 && fsync(fileno(pFile)) == 0;
}
} // namespace file
} // namespace kest
