#pragma once
// Helpers of the kest tests: readable kest strings in failure messages, byte texts with zeros inside and a
// temporary folder of a test's own.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "kest/string.h"

namespace kest
{
inline void PrintTo(const string& s, std::ostream* pOut)
{
    *pOut << '"' << std::string(s.c_str(), s.size()) << '"';
}
} // namespace kest

// Runs f and returns what it printed to standard output (assertion lines).
template <typename F> std::string printed_by(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The bytes of a literal, zeros inside included.
template <size_t N> std::string bytes(const char (&sz)[N])
{
    return std::string(sz, N - 1);
}

// A temporary folder, removed with everything in it when the test ends.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string sTemplate = ::testing::TempDir() + "kest_test_XXXXXX";
        char* szPath = mkdtemp(&sTemplate[0]);
        EXPECT_NE(szPath, nullptr);
        m_sPath = szPath ? szPath : "";
    }
    ~CTempFolder()
    {
        if (!m_sPath.empty())
            std::system(("rm -rf '" + m_sPath + "'").c_str());
    }

    const std::string& path() const { return m_sPath; }
    std::string file(const std::string& sName) const { return m_sPath + "/" + sName; }

    static void write(const std::string& sPath, const std::string& sText)
    {
        std::ofstream f(sPath, std::ios::binary);
        f << sText;
    }
    static std::string read(const std::string& sPath)
    {
        std::ifstream f(sPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    std::string m_sPath;
};
