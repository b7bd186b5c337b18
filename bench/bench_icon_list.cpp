// Duplicate removal on large lists (hashed against the pairwise scan), and the memory an icon
// spends on holding its pages.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "icon/uIconList.h"

using namespace vellorin;

namespace {

// Live heap bytes (usable size plus glibc's 8-byte chunk header), to measure per-page overhead.
std::atomic<long> gLive{0};

// A 32 x 32 8-bit page (1320 bytes) whose pixels come from `seed`; pages of different seeds
// share their header and colour table, so comparisons run deep before they differ.
std::vector<std::uint8_t> PageFor(std::uint32_t seed) {
    std::vector<std::uint8_t> page(40 + 1024 + 1024 + 128, 0);
    page[0] = 40, page[4] = 32, page[8] = 64, page[12] = 1, page[14] = 8;
    std::mt19937 rng(seed);
    for (std::size_t i = 40 + 1024; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(rng());
    return page;
}

// n icons of two pages each; every fifth icon repeats an earlier one.
void FillList(TQvIconList& list, int n) {
    std::mt19937 rng(42);
    for (int i = 0; i < n; ++i) {
        std::uint32_t seed =
            (i % 5 == 4 && i > 0) ? static_cast<std::uint32_t>(rng() % i) : static_cast<std::uint32_t>(i);
        auto& icon = list.Add();
        icon.AddPage(PageFor(seed * 2));
        icon.AddPage(PageFor(seed * 2 + 1));
    }
}

// The comparison of every icon with every later one, kept here only as the yardstick.
int PairwiseRemoveDuplicates(TQvIconList& list) {
    int removed = 0;
    for (int i = 0; i < list.Count() - 1; ++i)
        for (int j = i + 1; j < list.Count();)
            if (list.Items(i).SameAs(list.Items(j))) {
                list.Delete(j);
                ++removed;
            } else {
                ++j;
            }
    return removed;
}

void BM_RemoveDuplicatesHashed(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TQvIconList list;
        FillList(list, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.RemoveDuplicates());
    }
    state.counters["icons"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RemoveDuplicatesHashed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicatesPairwise(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TQvIconList list;
        FillList(list, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(PairwiseRemoveDuplicates(list));
    }
    state.counters["icons"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RemoveDuplicatesPairwise)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PageOverhead(benchmark::State& state) {
    const int pages = 40;
    std::vector<std::uint8_t> page = PageFor(1);
    double overhead = 0;
    for (auto _ : state) {
        auto icon = std::make_unique<TQvIcon>();
        long before = gLive;
        for (int i = 0; i < pages; ++i)
            icon->AddPage(page);
        overhead = (double(gLive - before) - double(page.size()) * pages) / pages;
    }
    state.counters["bytes_overhead_per_page"] = overhead;
}
BENCHMARK(BM_PageOverhead)->Iterations(1);

} // namespace

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) {
        gLive += static_cast<long>(malloc_usable_size(p) + 8);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p) gLive -= static_cast<long>(malloc_usable_size(p) + 8);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
