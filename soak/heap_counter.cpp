/*
 * Keeps a hash table from block address to size for blocks whose direct caller lies in one
 * library's code, fed by replaced allocator functions or by AddressSanitizer's hooks. CountLibrary
 * makes the table and finds the library's address range; until then allocations pass through
 * uncounted. An allocation goes through FromLibrary to Remember, and a free goes to Forget whoever
 * asks for it. Threads share the table and its counters under one spin lock, so code holding it
 * must not allocate or free. A later CountLibrary call moves the range but keeps the blocks
 * already remembered.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TARVEX_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with && above, because a compiler without __has_feature could not
// parse the call.
#define TARVEX_SOAK_ASAN 1
#endif
#endif

#ifdef TARVEX_SOAK_ASAN
// AddressSanitizer owns malloc and operator new: its hooks tell of every block instead, and the block's
// allocation stack, which it keeps, tells who asked.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __asan_get_alloc_stack(void* pAddress, void** aTrace, size_t iSize, int* pThreadId);
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_symbolize_pc(void* pPc, const char* szFormat, char* szOut, size_t iOutSize);
#else
// The C library's own entry points: calling plain malloc or free here would come back into the
// replacements below without end.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
#endif

namespace
{
// Open addressing with linear probing over a table that never allocates through malloc.
const size_t iSlots = 1u << 18;
struct CSlot
{
    uintptr_t iBlock; // 0 for an empty slot
    size_t iSize;
};
CSlot* g_aSlots = nullptr;
uintptr_t g_iCodeBegin = 0, g_iCodeEnd = 0;
// Bytes and blocks fall again as blocks are freed; g_iLost only rises.
size_t g_iBytes = 0, g_iBlocks = 0, g_iLost = 0;
std::atomic_flag g_cLock = ATOMIC_FLAG_INIT;

struct CLock
{
    CLock()
    {
        while (g_cLock.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~CLock() { g_cLock.clear(std::memory_order_release); }
};

// Drops the low four bits, which are zero in blocks aligned to 16 bytes, and keeps the top 64 - 46
// = 18 bits of the product, one value for each of the 2^18 slots. Changing iSlots means changing
// the shift too.
size_t Home(uintptr_t iBlock) { return (size_t)((iBlock >> 4) * 0x9E3779B97F4A7C15ull >> 46) & (iSlots - 1); }

// Only the direct caller is tested, so a block another library allocates on this one's behalf is
// not counted. With both bounds 0 nothing matches.
bool FromLibrary(void* pCaller)
{
    uintptr_t i = (uintptr_t)pCaller;
    return i >= g_iCodeBegin && i < g_iCodeEnd;
}

void Remember(void* p, size_t iSize)
{
    if (p == nullptr || g_aSlots == nullptr)
        return;
    CLock cLock;
    // At most 131071 of the 262144 slots are ever filled. The probe loops here and in Forget stop
    // only at an empty slot or a match, so they rely on free slots being left.
    if (g_iBlocks + 1 >= iSlots / 2)
    {
        ++g_iLost;
        return;
    }
    size_t i = Home((uintptr_t)p);
    while (g_aSlots[i].iBlock != 0)
        i = (i + 1) & (iSlots - 1);
    g_aSlots[i] = {(uintptr_t)p, iSize};
    g_iBytes += iSize;
    ++g_iBlocks;
}

// Takes the block off the table (its size into iSize); false when it was not there.
bool Forget(void* p, size_t& iSize)
{
    iSize = 0;
    if (p == nullptr || g_aSlots == nullptr || g_iBlocks == 0)
        return false;
    CLock cLock;
    size_t i = Home((uintptr_t)p);
    while (g_aSlots[i].iBlock != (uintptr_t)p)
    {
        if (g_aSlots[i].iBlock == 0)
            return false;
        i = (i + 1) & (iSlots - 1);
    }
    iSize = g_aSlots[i].iSize;
    g_iBytes -= iSize;
    --g_iBlocks;
    // Backward shift: the slots after it that could sit here move up, so no probe sequence breaks.
    size_t iHole = i;
    for (size_t j = (i + 1) & (iSlots - 1); g_aSlots[j].iBlock != 0; j = (j + 1) & (iSlots - 1))
    {
        size_t iWant = Home(g_aSlots[j].iBlock);
        // The block at j moves unless its home lies after the hole and no further than j, going
        // round the table's end; a lookup would then start past the hole and miss it. With the
        // hole at 5 and j at 7, home 5 moves and home 6 stays. With the hole at 262143 and j at 0,
        // home 262143 moves and home 0 stays.
        bool bMoves = iHole <= j ? (iWant <= iHole || iWant > j) : (iWant <= iHole && iWant > j);
        if (bMoves)
        {
            g_aSlots[iHole] = g_aSlots[j];
            iHole = j;
        }
    }
    g_aSlots[iHole] = {0, 0};
    return true;
}

#ifdef TARVEX_SOAK_ASAN
// Frame 0 of an allocation stack is the allocator's own entry (malloc, operator new, ...), frame 1 its
// caller: the same caller the replacing allocator below looks at.
void MallocHook(const volatile void* p, size_t iSize)
{
    void* aTrace[2] = {nullptr, nullptr};
    int iThread = 0;
    if (g_iCodeEnd != 0 && __asan_get_alloc_stack(const_cast<void*>(p), aTrace, 2, &iThread) == 2 &&
        FromLibrary(aTrace[1]))
        Remember(const_cast<void*>(p), iSize);
}

void FreeHook(const volatile void* p)
{
    size_t iSize;
    Forget(const_cast<void*>(p), iSize);
}
#else
// The caller is passed in because the return address taken here would lie in this program, not in
// the code that asked.
void* Allocate(size_t iSize, void* pCaller)
{
    void* p = __libc_malloc(iSize);
    if (FromLibrary(pCaller))
        Remember(p, iSize);
    return p;
}

void Release(void* p)
{
    size_t iSize;
    // Must come before the block is freed: afterwards another thread could be given the same
    // address, and its new entry would be the one removed.
    Forget(p, iSize);
    __libc_free(p);
}

#endif

int FindLibrary(struct dl_phdr_info* pInfo, size_t, void* pName)
{
    if (pInfo->dlpi_name == nullptr || std::strstr(pInfo->dlpi_name, static_cast<const char*>(pName)) == nullptr)
        return 0;
    uintptr_t iBegin = UINTPTR_MAX, iEnd = 0;
    for (int i = 0; i < pInfo->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& h = pInfo->dlpi_phdr[i];
        // Only executable segments matter, since return addresses are compared with them; the
        // range runs from the lowest start to the highest end.
        if (h.p_type != PT_LOAD || !(h.p_flags & PF_X))
            continue;
        uintptr_t b = pInfo->dlpi_addr + h.p_vaddr;
        if (b < iBegin)
            iBegin = b;
        if (b + h.p_memsz > iEnd)
            iEnd = b + h.p_memsz;
    }
    if (iEnd == 0)
        return 0;
    g_iCodeBegin = iBegin;
    g_iCodeEnd = iEnd;
    // A nonzero result ends dl_iterate_phdr, so the first matching library wins.
    return 1;
}
} // namespace

namespace soak
{
bool CountLibrary(const char* szName)
{
    if (g_aSlots == nullptr)
    {
        // Anonymous pages arrive zeroed, which marks every slot empty, and mmap does not go
        // through the malloc being counted.
        void* p = mmap(nullptr, iSlots * sizeof(CSlot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        g_aSlots = static_cast<CSlot*>(p);
#ifdef TARVEX_SOAK_ASAN
        __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
#endif
    }
    // Cleared first, so that when no library matches, new blocks are not credited to the old
    // range.
    g_iCodeBegin = g_iCodeEnd = 0;
    return dl_iterate_phdr(FindLibrary, const_cast<char*>(szName)) != 0;
}

const void* LibraryCode() { return (const void*)g_iCodeBegin; }
size_t LibraryBytes() { return g_iBytes; }
size_t LibraryBlocks() { return g_iBlocks; }
size_t LostBlocks() { return g_iLost; }

void WriteLibraryBlocks(FILE* pFile)
{
#ifdef TARVEX_SOAK_ASAN
    for (size_t i = 0; i < iSlots && g_aSlots != nullptr; ++i)
    {
        if (g_aSlots[i].iBlock == 0)
            continue;
        void* aTrace[8] = {};
        int iThread = 0;
        const size_t iFrames = __asan_get_alloc_stack((void*)g_aSlots[i].iBlock, aTrace, 8, &iThread);
        std::fprintf(pFile, "%zu", g_aSlots[i].iSize);
        // Starts at 1 to leave out the allocator's own frame, so a line shows up to seven callers,
        // nearest first.
        for (size_t f = 1; f < iFrames; ++f)
        {
            char szFrame[256];
            __sanitizer_symbolize_pc(aTrace[f], "%f %l", szFrame, sizeof(szFrame));
            std::fprintf(pFile, " | %s", szFrame);
        }
        std::fprintf(pFile, "\n");
    }
#else
    std::fprintf(pFile, "allocation stacks are known in the sanitizer build only\n");
#endif
}

bool UnderSanitizer()
{
#ifdef TARVEX_SOAK_ASAN
    return true;
#else
    return false;
#endif
}

size_t ProcessHeapBytes()
{
#ifdef TARVEX_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace soak

#ifndef TARVEX_SOAK_ASAN

extern "C" void* malloc(size_t iSize) { return Allocate(iSize, __builtin_return_address(0)); }

extern "C" void* calloc(size_t iCount, size_t iSize)
{
    void* p = __libc_calloc(iCount, iSize);
    // An overflowing product does no harm: calloc then returns null, which Remember ignores.
    if (FromLibrary(__builtin_return_address(0)))
        Remember(p, iCount * iSize);
    return p;
}

extern "C" void* realloc(void* pOld, size_t iSize)
{
    size_t iOldSize;
    // Taken off before the call, as in Release, and needed even if the block stays in place, since
    // Remember would enter the address twice.
    bool bCounted = Forget(pOld, iOldSize);
    void* p = __libc_realloc(pOld, iSize);
    // Null for size 0 is not a failure: the old block is gone, and Remember ignores the null
    // below.
    if (p == nullptr && iSize != 0)
    {
        // The old block stays as it was.
        if (bCounted)
            Remember(pOld, iOldSize);
        return nullptr;
    }
    // A counted block stays counted whoever resizes it, and another's block becomes counted once
    // the library resizes it.
    if (bCounted || FromLibrary(__builtin_return_address(0)))
        Remember(p, iSize);
    return p;
}

extern "C" void free(void* p) { Release(p); }

// Out of memory ends the soak: there is nothing left to measure.
void* operator new(size_t iSize)
{
    // Size 0 becomes 1, because operator new must not return null for it while malloc may; such a
    // block counts as one byte.
    void* p = Allocate(iSize ? iSize : 1, __builtin_return_address(0));
    if (p == nullptr)
        std::abort();
    return p;
}
void* operator new[](size_t iSize)
{
    void* p = Allocate(iSize ? iSize : 1, __builtin_return_address(0));
    if (p == nullptr)
        std::abort();
    return p;
}
void* operator new(size_t iSize, const std::nothrow_t&) noexcept { return Allocate(iSize ? iSize : 1, __builtin_return_address(0)); }
void* operator new[](size_t iSize, const std::nothrow_t&) noexcept { return Allocate(iSize ? iSize : 1, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size passed in is not needed: Forget subtracts the one stored in the table.
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
#endif
