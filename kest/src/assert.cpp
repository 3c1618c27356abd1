/*
 * Counts failed assertions and prints each to standard output, then returns, so the caller carries
 * on.
 */
#include "kest/assert.h"

#include <cstdio>

namespace kest
{
namespace
{
unsigned long g_iFailed = 0;
}

unsigned long assertions_failed() { return g_iFailed; }

void assert_failed(const char* szKind, const char* szCondition, const char* szFunction, const char* szFile, int iLine)
{
    ++g_iFailed;
    std::printf("%s failed: (%s); in %s(), file %s, line %d\n", szKind, szCondition, szFunction, szFile, iLine);
    // Flushed at once, so the message survives a crash right after.
    std::fflush(stdout);
}
} // namespace kest
