#pragma once
// Counts the heap one shared library (the plugin) holds: this program's malloc, calloc, realloc, free and
// operator new/delete hand every block to the C library and remember the blocks that code of that library
// asked for, by the caller's address. Blocks of the plugin freed elsewhere are taken off; blocks the
// plugin frees of others were never counted. Under AddressSanitizer, which brings its own allocator, the
// same blocks are counted through its malloc and free hooks, the caller read from the allocation stack
// it records (so ASAN_OPTIONS must leave malloc_context_size at 2 or more).
#include <cstddef>
#include <cstdio>

namespace soak
{
// Counts from now on the blocks asked for by code of the loaded library whose file name holds szName
// (call again after every load: the library may lie elsewhere). False when no such library is loaded.
// What the library asks for while it loads is counted only when it comes back where it was before.
bool CountLibrary(const char* szName);
// Where the counted library's code begins; 0 when none is counted.
const void* LibraryCode();

// Bytes and blocks the library holds now.
size_t LibraryBytes();
size_t LibraryBlocks();
// Blocks that could not be remembered (the table was full): the figures are then too low.
size_t LostBlocks();
// One line per block the library holds: its size and, in the sanitizer build, where it was asked for.
void WriteLibraryBlocks(FILE* pFile);
// Whether AddressSanitizer owns the heap (its shadow, quarantine and stack store then make up most of the
// resident memory).
bool UnderSanitizer();
// Bytes in use on the whole process's heap (the allocator's own figure).
size_t ProcessHeapBytes();
} // namespace soak
