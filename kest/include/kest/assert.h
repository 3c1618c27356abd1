#pragma once
// Assertions of the support library. They print their line to standard output and return control to the
// caller, whose recovery then runs; they never abort, trap or throw.

namespace kest
{
// Prints "<kind> failed: (cond); in func(), file F, line N\n" to standard output and flushes it.
// kind is "Assert" or "Check".
void assert_failed(const char* szKind, const char* szCondition, const char* szFunction, const char* szFile, int iLine);
// How many reports assert_failed has made in this process (for harnesses that must notice every one).
unsigned long assertions_failed();
} // namespace kest

// Guards an internal invariant; execution continues after the report.
#define KEST_ASSERT(cond)                                                                                        \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
            ::kest::assert_failed("Assert", #cond, __FUNCTION__, __FILE__, __LINE__);                           \
    } while (0)

// Same as KEST_ASSERT, but reports the given text instead of the condition.
#define KEST_ASSERT_TEXT(cond, text)                                                                             \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
            ::kest::assert_failed("Assert", text, __FUNCTION__, __FILE__, __LINE__);                            \
    } while (0)

// Checked assertion: reports "Check failed" and then runs the recovery statement (e.g. return 3).
#define KEST_CHECK(cond, recovery)                                                                               \
    do                                                                                                           \
    {                                                                                                            \
        if (!(cond))                                                                                             \
        {                                                                                                        \
            ::kest::assert_failed("Check", #cond, __FUNCTION__, __FILE__, __LINE__);                            \
            recovery;                                                                                            \
        }                                                                                                        \
    } while (0)
