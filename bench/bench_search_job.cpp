// The folder job over a tree of 20,000 files, a tenth of them icon files, next to reading the
// same files' bytes once.
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "icon/uIconList.h"
#include "io/uIconIO.h"
#include "io/uSearchJob.h"
#include "platform/Files.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// 20,000 files spread round-robin over 40 folders (i % kFolders) gives 500 per folder, and i % 10
// == 0 makes 2,000 of them icons.
constexpr int kFiles = 20000;
constexpr int kFolders = 40;

// 40 folders of 500 files; every tenth file is a small ICO, the rest are text files of similar size.
const fs::path& Tree() {
    // The tree is built once per process and kept between runs. The "done" marker is written last,
    // so it marks a complete tree; without it, any partial tree left by an interrupted build is
    // removed and rebuilt.
    static fs::path root = [] {
        fs::path r = fs::temp_directory_path() / "vellorin-bench-tree";
        if (fs::exists(r / "done")) return r;
        fs::remove_all(r);
        TQvIcon icon;
        // A 16 x 16 4-bit page: 40-byte header, 64 bytes of colour table (16 entries x 4), 128
        // bytes of pixels (8-byte rows x 16) and a 64-byte mask (4-byte rows x 16).
        std::vector<std::uint8_t> page(40 + 64 + 128 + 64, 0x11);
        // Header fields at offsets 0, 4, 8, 12 and 14: header size, width, height doubled for
        // colour plus mask, planes and bit count.
        page[0] = 40, page[4] = 16, page[8] = 32, page[12] = 1, page[14] = 4;
        icon.AddPage(page);
        std::vector<std::uint8_t> ico = icon.IconFileImage();
        // The text files match the icon file's size, so both benchmarks read files of the same
        // size.
        std::string text(ico.size(), 'x');
        for (int i = 0; i < kFiles; ++i) {
            fs::path folder = r / ("folder" + std::to_string(i % kFolders));
            fs::create_directories(folder);
            if (i % 10 == 0) {
                std::ofstream(folder / ("icon" + std::to_string(i) + ".ico"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(ico.data()),
                           static_cast<std::streamsize>(ico.size()));
            } else {
                std::ofstream(folder / ("file" + std::to_string(i) + ".txt")) << text;
            }
        }
        std::ofstream(r / "done") << "";
        return r;
    }();
    return root;
}

void BM_ReadEveryFileOnce(benchmark::State& state) {
    const fs::path& root = Tree();
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::vector<std::uint8_t> data;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && ReadFileBytes(entry.path().string(), data)) bytes += data.size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadEveryFileOnce)->Unit(benchmark::kMillisecond);

void BM_FolderJob(benchmark::State& state) {
    const fs::path& root = Tree();
    TIconIO io;
    io.Initialize((fs::temp_directory_path() / "vellorin-bench.ini").string());
    TSearchProgress quiet;
    for (auto _ : state) {
        // A fresh target and fresh counts each iteration, so results from earlier iterations do
        // not pile up.
        TQvIconList target;
        TSearchCounts counts;
        RunFolderJob(io, target, root.string(), true, quiet, counts);
        benchmark::DoNotOptimize(counts.Icons);
    }
}
BENCHMARK(BM_FolderJob)->Unit(benchmark::kMillisecond);

} // namespace
