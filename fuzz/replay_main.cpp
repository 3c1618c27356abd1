// Runs a fuzz target's function over files, without libFuzzer: each argument is a file or a folder of
// files, fed one by one, then all once more in the opposite order (a target that keeps state between
// inputs checks that the second run of an input does what the first did). So the normal build runs every
// target over its seed corpus (and the findings kept there) as a test. A property that fails aborts, as
// under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize);

namespace
{
bool Replay(const std::filesystem::path& cFile)
{
    std::ifstream cIn(cFile, std::ios::binary);
    if (!cIn)
    {
        std::fprintf(stderr, "replay: cannot read %s\n", cFile.c_str());
        return false;
    }
    std::vector<char> aBytes((std::istreambuf_iterator<char>(cIn)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay: %s\n", cFile.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(aBytes.data()), aBytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> aInputs;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec))
        {
            std::vector<std::filesystem::path> aFiles;
            for (const auto& cEntry : std::filesystem::directory_iterator(argv[i], ec))
                if (cEntry.is_regular_file())
                    aFiles.push_back(cEntry.path());
            std::sort(aFiles.begin(), aFiles.end());
            aInputs.insert(aInputs.end(), aFiles.begin(), aFiles.end());
        }
        else
            aInputs.push_back(argv[i]);
    }
    fuzz::Replaying() = true;
    for (const auto& cFile : aInputs)
        if (!Replay(cFile))
            return 1;
    for (auto it = aInputs.rbegin(); it != aInputs.rend(); ++it)
        if (!Replay(*it))
            return 1;
    std::fprintf(stderr, "replay: %zu inputs twice, every property held\n", aInputs.size());
    return aInputs.empty() ? 1 : 0;
}
