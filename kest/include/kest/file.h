#pragma once
// File and path functions. Paths use the host's directory separator ('/' here).
#include <cstdio>

namespace kest
{
namespace file
{
const char PATH_SEPARATOR = '/';

// True if the file system can report on the path.
bool exists(const char* szPath);

// True for a path starting with a separator or with a drive letter ("c:"); false for an empty path.
bool absolute(const char* szPath);

// Size in bytes, or -1 if the file cannot be opened for reading.
long file_size(const char* szPath);

// Reads at most iCount bytes from iOffset in binary mode; the number read, or -1 if it cannot be opened.
long file_read(const char* szPath, void* pBuffer, long iCount, long iOffset);

// Creates every folder named by a prefix of the path that ends in a separator, from the root down;
// existing folders are fine. The text after the last separator is not created. False if one fails.
bool make_folders(const char* szPath);

// Removes a file; false if it did not go.
bool remove(const char* szPath);

// Replaces szTo by szFrom in one step (both in the same folder); false on failure.
bool rename(const char* szFrom, const char* szTo);

// The path of the file that szPath leads to through symbolic links, into szOut (iSize bytes with the
// terminator): a file is replaced there, so the links to it stay. szPath itself when it is no link, its
// target is missing or the result does not fit; false only when szPath does not fit either.
bool final_path(const char* szPath, char* szOut, int iSize);

// Where a save writes the new content of szPath before renaming it over the old: the final path (above)
// with ".tmp" added, into szOut. False when it does not fit.
bool temporary_path(const char* szPath, char* szOut, int iSize);

// Removes the temporary file of szPath that a save killed half-way left behind, when it is a plain file;
// true when one was removed.
bool remove_leftover_temporary(const char* szPath);

// True when both paths name one existing file (through links, other spellings or hard links).
bool same_file(const char* szPath1, const char* szPath2);

// Gives the open file the permission bits of the file at szFrom, so a replaced file keeps them; false
// when szFrom has none to give (missing) or they can't be set.
bool copy_permissions(const char* szFrom, FILE* pTo);

// Writes what the open file buffers through to the disk, so a file renamed over an old one after it
// survives a power loss; false on a write error.
bool flush_to_disk(FILE* pFile);
} // namespace file
} // namespace kest
