// The waypoint file of a 20,000-waypoint map-like graph: loading it against reading its bytes, saving it
// against writing the same bytes the same way (temporary file, flushed to the disk, renamed over the old).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kest/file.h"

#include "bench_maps.h"

namespace
{
// What the four benchmarks share: sFile holds the saved graph that loading and reading use, while
// saving and writing go to sCopy, so the input keeps its bytes. The size of aBytes is also the
// byte count behind every reported throughput.
struct CInput
{
    bench::CTempFolder cFolder;
    std::string sFile, sCopy;
    std::vector<char> aBytes;
};

// The library may call a benchmark function several times while it settles on an iteration count,
// so the graph and its file are made on the first call and later calls get the same object.
CInput* Prepare(benchmark::State& state)
{
    // Kept for every benchmark of the program, and destroyed at its exit with its folder.
    static std::unique_ptr<CInput> pInput;
    if (pInput)
        return pInput.get();
    pInput.reset(new CInput());
    pInput->sFile = pInput->cFolder.File("bench.way");
    pInput->sCopy = pInput->cFolder.File("copy.way");
    bench::LoadIntoWaypoints(bench::MakeMapLike(20000));
    if (!CWaypoints::Save(pInput->sFile.c_str(), "bench"))
    {
        state.SkipWithError("save failed");
        return nullptr;
    }
    long iSize = kest::file::file_size(pInput->sFile.c_str());
    pInput->aBytes.resize((size_t)iSize);
    kest::file::file_read(pInput->sFile.c_str(), pInput->aBytes.data(), (int)iSize, 0);
    // Paths are counted by direction: two waypoints joined both ways add 2, a one-way link adds 1.
    int iPaths = 0;
    for (int i = 0; i < CWaypoints::Size(); ++i)
        iPaths += CWaypoints::GetPaths(i).size();
    std::printf("waypoint file: %d waypoints, %d paths, %ld bytes\n", CWaypoints::Size(), iPaths, iSize);
    return pInput.get();
}

void BM_FileLoad(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    for (auto _ : state)
        if (!CWaypoints::Load(pIn->sFile.c_str(), "bench"))
            state.SkipWithError("load failed");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pIn->aBytes.size());
}

void BM_FileReadBytes(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    // Allocated once before the loop, so the timing covers only open, read and close.
    std::vector<char> aBuffer(pIn->aBytes.size());
    for (auto _ : state)
    {
        FILE* f = std::fopen(pIn->sFile.c_str(), "rb");
        size_t n = f ? std::fread(aBuffer.data(), 1, aBuffer.size(), f) : 0;
        if (f)
            std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pIn->aBytes.size());
}

void BM_FileSave(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    // Saving takes the graph from memory, so an empty one is first read back from the prepared
    // file, outside the timed loop.
    if (CWaypoints::Size() == 0)
        CWaypoints::Load(pIn->sFile.c_str(), "bench");
    for (auto _ : state)
        if (!CWaypoints::Save(pIn->sCopy.c_str(), "bench"))
            state.SkipWithError("save failed");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pIn->aBytes.size());
}

void BM_FileWriteBytes(benchmark::State& state)
{
    CInput* pIn = Prepare(state);
    if (!pIn)
        return;
    // The temporary file sits beside its target, which keeps the rename within one file system.
    const std::string sTemp = pIn->sCopy + ".tmp";
    for (auto _ : state)
    {
        FILE* f = std::fopen(sTemp.c_str(), "wb");
        if (!f)
        {
            state.SkipWithError("open failed");
            break;
        }
        std::fwrite(pIn->aBytes.data(), 1, pIn->aBytes.size(), f);
        // The flush needs the file still open, and it comes before the rename so that the final
        // name is not given to data still waiting to be written.
        kest::file::flush_to_disk(f);
        std::fclose(f);
        kest::file::rename(sTemp.c_str(), pIn->sCopy.c_str());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pIn->aBytes.size());
}

BENCHMARK(BM_FileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileWriteBytes)->Unit(benchmark::kMillisecond);
} // namespace
