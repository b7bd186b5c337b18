// Making an icon from a large picture: `vellorin-cli build` on a 6000 x 6000 PNG and JPEG against
// ImageMagick's `convert IN -resize 128x128 OUT.ico`, each a process of its own, timed, with its
// peak resident size (from wait4) reported as the counter peak_MB. The goal for ours: peak memory
// at most 1.2 times the decoded picture at four bytes a pixel plus 64 MB (the counter budget_MB),
// and no more time than ImageMagick takes in the same run. Also the import alone, in process.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "icon/uIconList.h"
#include "io/uIconIO.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 6000;
const char* const kExt[] = {"png", "jpg"};

// The two samples, written once per run by ImageMagick from a picture of ours with smooth
// gradients and some texture, as a photo has.
struct Samples {
    fs::path dir;
    Samples() {
        dir = fs::temp_directory_path() / ("bench_picture_icon_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path ppm = dir / "src.ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kSide << " " << kSide << "\n255\n";
            std::vector<char> row(std::size_t(kSide) * 3);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const int n = (x * 7 + y * 13) % 17;
                    row[std::size_t(x) * 3] = char((x * 255 / kSide + n) & 255);
                    row[std::size_t(x) * 3 + 1] = char((y * 255 / kSide + n) & 255);
                    row[std::size_t(x) * 3 + 2] = char(((x + y) * 127 / kSide) & 255);
                }
                out.write(row.data(), std::streamsize(row.size()));
            }
        }
        for (const char* ext : kExt) {
            const std::string cmd = "convert '" + ppm.string() + "' -quality 90 '" + File(ext) + "'";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "bench_picture_icon: %s failed\n", cmd.c_str());
        }
        fs::remove(ppm);
    }
    ~Samples() { fs::remove_all(dir); }
    std::string File(const char* ext) const { return (dir / (std::string("photo.") + ext)).string(); }
    std::string Out(const char* name) const { return (dir / name).string(); }
};

const Samples& TheSamples() {
    static const Samples samples;
    return samples;
}

// Runs a program with its output thrown away; false when it fails. `peakKb` gets its peak
// resident size.
bool RunProcess(const std::vector<std::string>& args, long& peakKb) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1), ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return false;
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(benchmark::State& state, long peakKb) {
    state.counters["peak_MB"] = double(peakKb) / 1024;
    state.counters["budget_MB"] = 1.2 * double(kSide) * kSide * 4 / (1 << 20) + 64;
    state.SetLabel(kExt[state.range(0)]);
}

#ifdef VELLORIN_CLI_PATH
void BM_CliBuildIcon(benchmark::State& state) {
    const std::string in = TheSamples().File(kExt[state.range(0)]), out = TheSamples().Out("ours.icl");
    long peakKb = 0;
    for (auto _ : state) {
        fs::remove(out);
        if (!RunProcess({VELLORIN_CLI_PATH, "build", "-o", out, in}, peakKb))
            state.SkipWithError("vellorin-cli build failed");
    }
    Report(state, peakKb);
}
BENCHMARK(BM_CliBuildIcon)->DenseRange(0, 1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_ImageMagickIcon(benchmark::State& state) {
    const std::string in = TheSamples().File(kExt[state.range(0)]), out = TheSamples().Out("im.ico");
    long peakKb = 0;
    for (auto _ : state)
        if (!RunProcess({"convert", in, "-resize", "128x128", out}, peakKb))
            state.SkipWithError("convert failed");
    Report(state, peakKb);
}
BENCHMARK(BM_ImageMagickIcon)->DenseRange(0, 1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The import framework alone, in this process: the picture to a one-page icon.
void BM_ImportFile(benchmark::State& state) {
    const std::string in = TheSamples().File(kExt[state.range(0)]);
    vellorin::TIconIO io;
    io.Initialize("");
    for (auto _ : state) {
        vellorin::TQvIconList list;
        int count = 0;
        if (!io.ImportFile(list, in, count) || count != 1) state.SkipWithError(io.LastError.c_str());
    }
    state.SetLabel(kExt[state.range(0)]);
}
BENCHMARK(BM_ImportFile)->DenseRange(0, 1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
