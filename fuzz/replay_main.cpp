// Runs a fuzz target's function over files, without libFuzzer: each argument is a file or a folder of
// files, fed one by one. So the normal build runs every target over its seed corpus (and the findings kept
// there) as a test. A property that fails aborts, as under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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
    int iFiles = 0;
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
            for (const auto& cFile : aFiles)
                iFiles += Replay(cFile) ? 1 : 0;
        }
        else if (!Replay(argv[i]))
            return 1;
        else
            ++iFiles;
    }
    std::fprintf(stderr, "replay: %d inputs, every property held\n", iFiles);
    return iFiles > 0 ? 0 : 1;
}
