// Reading and writing a library of 10,000 icons with 40,000 pages, each next to moving the same
// number of bytes plainly; wrestool extracting every group of the same file; memory while open.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchLibrary.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/Files.h"

// Live heap bytes, for the memory held while a library is open.
static std::atomic<std::size_t> g_live{0};

void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    g_live += n;
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using namespace vellorin;

constexpr int kIcons = 10000;

struct Fixture {
    std::string Dir, Library;
    std::size_t PageBytes = 0;
    std::size_t FileBytes = 0;
    Fixture() {
        char name[] = "/tmp/vellorin-bench-XXXXXX";
        Dir = mkdtemp(name);
        Library = Dir + "/big.icl";
        PageBytes = bench::WriteBenchLibrary(Library, kIcons);
        FileBytes = std::filesystem::file_size(Library);
    }
    ~Fixture() { std::filesystem::remove_all(Dir); }
};

Fixture& Lib() {
    static Fixture f;
    return f;
}

void BM_ReadLibrary(benchmark::State& state) {
    auto& f = Lib();
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = g_live;
        TQvIconList list;
        TQvIcl icl;
        int count = 0;
        if (!icl.LoadFromFile(f.Library, list, count) || count != kIcons) state.SkipWithError("read failed");
        held = g_live - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.FileBytes));
    // Memory while open, against the aim of 1.3 x the page bytes plus 1 KiB per icon.
    state.counters["held_MB"] = double(held) / 1e6;
    state.counters["held_vs_aim"] = double(held) / (1.3 * double(f.PageBytes) + 1024.0 * kIcons);
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadPlain(benchmark::State& state) {
    auto& f = Lib();
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(f.Library, bytes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.FileBytes));
}
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State& state) {
    auto& f = Lib();
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    icl.LoadFromFile(f.Library, list, count);
    for (auto _ : state)
        if (!icl.SaveToFile(f.Dir + "/copy.icl", list)) state.SkipWithError("write failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.FileBytes));
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

void BM_WritePlain(benchmark::State& state) {
    auto& f = Lib();
    std::vector<std::uint8_t> bytes;
    ReadFileBytes(f.Library, bytes);
    for (auto _ : state)
        if (!WriteFileAtomically(f.Dir + "/plain.bin", bytes)) state.SkipWithError("write failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.FileBytes));
}
BENCHMARK(BM_WritePlain)->Unit(benchmark::kMillisecond);

// wrestool extracting every icon group of the same file into ICO files: one process, run once,
// since it takes minutes on a library of this size.
void BM_WrestoolExtractAll(benchmark::State& state) {
    auto& f = Lib();
    const std::string out = f.Dir + "/wrestool";
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const std::string cmd = "wrestool -x -t 14 -o '" + out + "' '" + f.Library + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("wrestool failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.FileBytes));
}
BENCHMARK(BM_WrestoolExtractAll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
