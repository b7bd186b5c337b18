// Publishing 10,000 icons as PNG at 32 x 32 with the HTML generator, next to saving the same
// 10,000 images through the codec bridge alone: the pages, the names and the progress should add
// little to the image writing. The generator runs both directly and on its worker thread with
// every step handed to the GUI thread, as the progress dialog receives them.
#include <QApplication>
#include <QEventLoop>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "html/qt/HTMLGenThread.h"
#include "html/uHTMLGenThread.h"
#include "icon/PageBuilder.h"
#include "io/ISee.h"
#include "view/uIconView2.h"

namespace fs = std::filesystem;
using namespace vellorin;

namespace {

constexpr int kIcons = 10000;
constexpr int kSize = 32;

// A library of 10,000 icons with 16 x 16 and 32 x 32 pages, each of its own colours.
struct Library {
    TQvIconList List;
    TIconViewList View;
    Library() {
        for (int i = 0; i < kIcons; ++i) {
            TQvIcon& icon = List.Add();
            for (int size : {16, kSize})
                icon.AddPage(
                    test::MakePage({.Width = size, .Height = size, .Bits = 8, .Fill = [i](std::size_t k) {
                                        return static_cast<std::uint8_t>((i * 31 + k * 7) & 0xFF);
                                    }}));
            icon.SetName("Icon number " + std::to_string(i));
        }
        View.SetIconList(&List);
    }
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// In memory (/dev/shm) where there is one: every saved image is synced to disk, and on a shared
// disk the syncs' wait swamps the work being compared. BENCH_HTML_DIR names another folder.
fs::path OutputRoot() {
    if (const char* dir = std::getenv("BENCH_HTML_DIR"); dir && *dir) return dir;
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct OutputFolder {
    fs::path Path = OutputRoot() / ("bench_html_" + std::to_string(::getpid()));
    OutputFolder() { fs::create_directories(Path); }
    ~OutputFolder() { fs::remove_all(Path); }
    // Clears the folder for the next run without counting the time.
    void EmptyUntimed(benchmark::State& state) {
        state.PauseTiming();
        fs::remove_all(Path);
        fs::create_directories(Path);
        state.ResumeTiming();
    }
};

THTMLGenInputs PngInputs(const fs::path& folder) {
    THTMLGenInputs in;
    in.OutputFolder = folder.string();
    in.PixelWidth = in.PixelHeight = kSize;
    in.Title = "Bench";
    in.ImageFormat = "PNG";
    CheckHTMLGenInputs(in);
    return in;
}

void CountImages(benchmark::State& state) {
    state.counters["images/s"] =
        benchmark::Counter(double(kIcons), benchmark::Counter::kIsIterationInvariantRate);
}

// The generator's own images, drawn once: what the bridge alone has to write.
std::vector<std::unique_ptr<TISeeBitmap>> DrawnImages() {
    std::vector<std::unique_ptr<TISeeBitmap>> images;
    for (int i = 0; i < kIcons; ++i) {
        auto bitmap = std::make_unique<TISeeBitmap>(kSize, kSize);
        int w = kSize, h = kSize, bits = 24;
        TheLibrary().List.Items(i).DrawPage(bitmap->Canvas(), Rect(0, 0, kSize, kSize), w, h, bits, false);
        images.push_back(std::move(bitmap));
    }
    return images;
}

void BM_SaveThroughBridgeAlone(benchmark::State& state) {
    OutputFolder out;
    const auto images = DrawnImages();
    for (auto _ : state) {
        for (int i = 0; i < kIcons; ++i) {
            const std::string file = (out.Path / ("Icon" + std::to_string(i) + ".PNG")).string();
            if (!images[static_cast<std::size_t>(i)]->SaveAs("PNG", file)) state.SkipWithError("save failed");
        }
        out.EmptyUntimed(state);
    }
    CountImages(state);
}

void BM_PublishWithGenerator(benchmark::State& state) {
    OutputFolder out;
    TheLibrary();
    for (auto _ : state) {
        THTMLGenerator generator(TheLibrary().View, PngInputs(out.Path));
        if (!generator.Execute()) state.SkipWithError(generator.LastError().c_str());
        out.EmptyUntimed(state);
    }
    CountImages(state);
}

// As the progress dialog runs it: a worker thread, each step handed to this (the GUI) thread.
void BM_PublishOnWorkerThread(benchmark::State& state) {
    OutputFolder out;
    TheLibrary();
    QObject receiver;
    long long updates = 0;
    for (auto _ : state) {
        THTMLGenThread worker(TheLibrary().View, PngInputs(out.Path), &receiver,
                              [&updates](const THTMLGenStatus&) { ++updates; });
        QEventLoop loop;
        QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker.start();
        loop.exec();
        if (!worker.Succeeded()) state.SkipWithError("the run failed");
        out.EmptyUntimed(state);
    }
    CountImages(state);
    state.counters["updates/run"] = double(updates) / double(state.iterations());
}

BENCHMARK(BM_SaveThroughBridgeAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PublishWithGenerator)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PublishOnWorkerThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
