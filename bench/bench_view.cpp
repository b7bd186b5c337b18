// The icon grid's costs that must not grow with the library: painting a full 1000 x 700 window
// of a 100,000-icon library against a 100-icon one in every view mode (the paint walk stops at
// the bottom edge), and Raw-mode arranging, which walks every item once (linear).
#include <QApplication>
#include <cstdio>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include "icon/uIconList.h"
#include "platform/Files.h"
#include "view/qt/ImageListView2.h"
#include "view/uIconView2.h"
#include "view/uViewLayout.h"

using namespace vellorin;

namespace {
constexpr int kWindowWidth = 1000, kWindowHeight = 700;

// A 4-bit page of side `size` with a patterned colour table, bits and mask.
std::vector<std::uint8_t> Page(int size) {
    ByteWriter w;
    const int colorRow = ((size * 4 + 31) / 32) * 4, maskRow = ((size + 31) / 32) * 4;
    w.u32le(40);
    w.i32le(size);
    w.i32le(size * 2);
    w.u16le(1);
    w.u16le(4);
    w.u32le(0);
    w.u32le(std::uint32_t((colorRow + maskRow) * size));
    w.zeros(16);
    for (int i = 0; i < 16; ++i)
        w.u32le(std::uint32_t(i * 0x0F0D0B));
    for (int i = 0; i < colorRow * size; ++i)
        w.u8(std::uint8_t(i * 7 + 3));
    for (int i = 0; i < maskRow * size; ++i)
        w.u8(i % 5 ? 0x00 : 0xF0);
    return std::move(w.buffer());
}

// Libraries are built once per size and kept for the whole run.
TQvIconList& Library(int count) {
    static std::map<int, std::unique_ptr<TQvIconList>> cache;
    auto& slot = cache[count];
    if (!slot) {
        slot = std::make_unique<TQvIconList>();
        const std::vector<std::uint8_t> small = Page(16), large = Page(32);
        for (int i = 0; i < count; ++i) {
            TQvIcon& icon = slot->Add();
            icon.AddPage(large);
            if (i % 2) icon.AddPage(small); // Raw-mode rows of mixed cell widths
            char name[16];
            std::snprintf(name, sizeof name, "icon %06d", i); // one caption length for every size
            icon.SetName(name);
        }
    }
    return *slot;
}

void BM_PaintWindow(benchmark::State& state) {
    const int mode = int(state.range(0)), count = int(state.range(1));
    TIconViewList adapter;
    adapter.SetIconList(&Library(count));
    adapter.SetViewMode(mode, 32, 32, 4);
    TZaRedirListView2 view;
    view.resize(kWindowWidth, kWindowHeight);
    view.SetSource(&adapter);
    view.Scroll(scThumbPosition, view.Layout().ScrollMax / 2); // the middle of the library
    int cells = 0;
    view.Layout().Walk([&](const TPlacedItem&) { return ++cells, true; });
    for (auto _ : state) {
        view.PaintToBitmap();
        benchmark::DoNotOptimize(view.PaintBitmap().constBits());
    }
    state.counters["cells"] = cells;
    // A 100-icon library does not fill the window in every mode: compare the time per cell too.
    state.counters["time_per_cell"] = benchmark::Counter(
        cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintWindow)
    ->ArgNames({"mode", "icons"})
    ->ArgsProduct({{vmDesktop, vmWindows, vmRaw, vmSpecific}, {100, 100000}})
    ->Unit(benchmark::kMillisecond);

void BM_ArrangeRaw(benchmark::State& state) {
    TIconViewList adapter;
    adapter.SetIconList(&Library(int(state.range(0))));
    adapter.SetViewMode(vmRaw, 32, 32, 8);
    TViewLayout layout;
    layout.Source = &adapter;
    layout.AvailWidth = kWindowWidth;
    layout.Height = kWindowHeight;
    for (auto _ : state) {
        layout.Arrange();
        benchmark::DoNotOptimize(layout.ScrollMax);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ArrangeRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The first arrangement after the pages changed reads every icon's page headers.
void BM_ArrangeRawAfterPageChange(benchmark::State& state) {
    TIconViewList adapter;
    adapter.SetIconList(&Library(int(state.range(0))));
    adapter.SetViewMode(vmRaw, 32, 32, 8);
    TViewLayout layout;
    layout.Source = &adapter;
    layout.AvailWidth = kWindowWidth;
    layout.Height = kWindowHeight;
    for (auto _ : state) {
        state.PauseTiming();
        adapter.CollectFormats();
        state.ResumeTiming();
        layout.Arrange();
        benchmark::DoNotOptimize(layout.ScrollMax);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ArrangeRawAfterPageChange)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
} // namespace
