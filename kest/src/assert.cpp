#include "kest/assert.h"

#include <cstdio>

namespace kest
{
void assert_failed(const char* szKind, const char* szCondition, const char* szFunction, const char* szFile, int iLine)
{
    std::printf("%s failed: (%s); in %s(), file %s, line %d\n", szKind, szCondition, szFunction, szFile, iLine);
    std::fflush(stdout);
}
} // namespace kest
