// The thumbnail of a library as a file manager asks for it (a vellorin-cli process), for a
// library of 10 icons and one of 10,000: a thumbnail reads only the icons it draws, so the large
// library should cost little more than the small one.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchLibrary.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/Files.h"

namespace {

using namespace vellorin;

// Libraries of 10 and 10,000 icons with the pages of the library benchmark.
struct Libraries {
    std::string Dir;
    Libraries() {
        char name[] = "/tmp/vellorin-bench-thumb-XXXXXX";
        Dir = mkdtemp(name);
        for (int icons : {10, 10000})
            bench::WriteBenchLibrary(File(icons), icons);
    }
    ~Libraries() { std::filesystem::remove_all(Dir); }
    std::string File(int icons) const { return Dir + "/lib" + std::to_string(icons) + ".icl"; }
};

Libraries& Libs() {
    static Libraries libs;
    return libs;
}

void BM_CliThumbnail(benchmark::State& state) {
    const int icons = static_cast<int>(state.range(0));
    const std::string cmd = std::string("'") + VELLORIN_CLI_PATH + "' thumbnail '" + Libs().File(icons) +
                            "' '" + Libs().Dir + "/thumb.png'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("vellorin-cli thumbnail failed");
    state.counters["file_MB"] = double(std::filesystem::file_size(Libs().File(icons))) / 1e6;
}
BENCHMARK(BM_CliThumbnail)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same reading in the process, without starting one.
void BM_ReadForThumbnail(benchmark::State& state) {
    const std::string file = Libs().File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TQvIconList list;
        TQvIcl icl;
        icl.MaxIcons = 4;
        int count = 0;
        if (!icl.LoadFromFile(file, list, count) || count != 4) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadForThumbnail)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
