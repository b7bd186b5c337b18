// vellorin-cli under a memory limit: small files that claim huge pictures, a legitimately huge
// bilevel picture, an honest large photo, and endless inputs behind image names. Each command
// runs in a child process with a limit of 1 GiB and must either succeed within it or fail with a
// message; it must never be killed or run out of memory.
//
// The limit: in an ordinary build the child gets RLIMIT_AS of 1 GiB, so any allocation past it
// fails in the program itself. Under AddressSanitizer the address space cannot be limited (the
// sanitizer reserves terabytes of it), so the child runs with the sanitizer's own limits instead:
// no single allocation above 1 GiB (max_allocation_size_mb, failing as a null result rather than
// a report: allocator_may_return_null), a hard stop at a resident size of 1 GiB plus the
// sanitizer's shadow memory (an eighth) and runtime, and no quarantine of freed blocks. In both
// builds the child's peak resident size, from wait4, is checked against that budget, and against
// tighter ones where the picture's own size gives one.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/TempDir.h"
#include "io/ISee.h"
#include "platform/Files.h"

using namespace vellorin;
using fixtures::TempDir;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::uint64_t kLimitMb = 1024;
// What the child may keep resident to use `mb` itself: under the sanitizer also its shadow (an
// eighth of the memory used) and its own runtime.
constexpr std::uint64_t Resident(std::uint64_t mb) {
    return kSanitized ? mb + mb / 8 + 96 : mb;
}
constexpr std::uint64_t kBudgetMb = Resident(kLimitMb);
// A file refused before its picture is allocated stays far below that.
constexpr std::uint64_t kRefusedMb = Resident(64);
// A picture of w x h pixels may take 1.2 times its size at four bytes a pixel, plus 64 MB.
constexpr std::uint64_t PictureBudgetMb(std::uint64_t w, std::uint64_t h) {
    return Resident(w * h * 4 * 12 / 10 / (1 << 20) + 64);
}

struct Outcome {
    bool exited = false;
    int status = -1; // exit status, or the signal that ended the child
    std::string err;
    std::uint64_t peakMb = 0;
};

// Runs vellorin-cli with the memory limit described at the top, stdout to /dev/null, stderr
// into a file, and a minute at most.
Outcome RunLimited(const std::vector<std::string>& args, const std::string& errFile) {
    const std::string exe = std::string(VELLORIN_BIN_DIR) + "/vellorin-cli";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.push_back(*e);
    if (kSanitized)
        // A sanitizer's stop (the hard limit, or a finding) exits with 86, never with 0 or 1.
        env.push_back("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=" +
                      std::to_string(kLimitMb) + ":hard_rss_limit_mb=" + std::to_string(kBudgetMb) +
                      ":quarantine_size_mb=0:detect_leaks=0:exitcode=86");
    std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY), out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        if (!kSanitized) {
            const rlimit as{kLimitMb << 20, kLimitMb << 20};
            ::setrlimit(RLIMIT_AS, &as);
        }
        ::alarm(60);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    Outcome o;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return o;
    o.exited = WIFEXITED(status);
    o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    o.peakMb = std::uint64_t(usage.ru_maxrss) / 1024;
    std::ifstream e(errFile);
    o.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return o;
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v), Put16(b, v >> 16);
}

// 18 bytes of Utah RLE: a 30000 x 30000 grey picture without background, then the end opcode.
std::vector<std::uint8_t> HugeUtahRle() {
    std::vector<std::uint8_t> b;
    Put16(b, 0xCC52), Put16(b, 0), Put16(b, 0), Put16(b, 30000), Put16(b, 30000);
    b.insert(b.end(), {2 /* no background */, 1, 8, 0, 0, 0 /* filler */, 7 /* end */, 0});
    return b;
}

// 1,080 bytes of BMP: a 30000 x 30000 RLE8 picture with its colour table and an end-of-bitmap.
std::vector<std::uint8_t> HugeRle8Bmp() {
    std::vector<std::uint8_t> b = {'B', 'M'};
    Put32(b, 1080), Put32(b, 0), Put32(b, 14 + 40 + 1024);
    Put32(b, 40), Put32(b, 30000), Put32(b, 30000), Put16(b, 1), Put16(b, 8), Put32(b, 1 /* RLE8 */);
    Put32(b, 2), Put32(b, 2835), Put32(b, 2835), Put32(b, 256), Put32(b, 0);
    b.resize(14 + 40 + 1024, 0);
    b.insert(b.end(), {0, 1});
    return b;
}

// A small JPEG of ours whose frame header is changed to claim 30000 x 30000.
std::vector<std::uint8_t> HugeJpeg(const TempDir& dir) {
    TISeeBitmap small(16, 16, TPixelFormat::pf24bit);
    EXPECT_TRUE(small.SaveAs("JPG", dir / "small.jpg")) << small.LastError;
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(ReadFileBytes(dir / "small.jpg", b));
    for (std::size_t i = 2; i + 9 < b.size();) {
        if (b[i + 1] == 0xC0) {
            b[i + 5] = b[i + 7] = 30000 >> 8;
            b[i + 6] = b[i + 8] = 30000 & 0xFF;
            break;
        }
        i += 2 + ((std::size_t(b[i + 2]) << 8) | b[i + 3]);
    }
    return b;
}

// 138 bytes of TIFF: a 30000 x 30000 LZW-compressed YCbCr picture (read through the whole-
// picture RGBA path) with four bytes of data.
std::vector<std::uint8_t> HugeTiff() {
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0};
    Put32(b, 8);
    const std::uint32_t entries[][3] = {
        {256, 4, 30000}, {257, 4, 30000}, {258, 3, 8},     {259, 3, 5 /* LZW */}, {262, 3, 6 /* YCbCr */},
        {273, 4, 134},   {277, 3, 3},     {278, 4, 30000}, {279, 4, 4},           {284, 3, 1},
    };
    Put16(b, 10);
    for (const auto& e : entries) {
        Put16(b, e[0]), Put16(b, e[1]), Put32(b, 1);
        if (e[1] == 3)
            Put16(b, e[2]), Put16(b, 0);
        else
            Put32(b, e[2]);
    }
    Put32(b, 0);
    b.insert(b.end(), {0x80, 0, 0, 0});
    return b;
}

// A PNG written row by row with libpng: `bits` 1 (grey) or 8 (RGB), rows from `row(y, out)`.
template <typename Row>
void WritePng(const std::string& path, std::uint32_t w, std::uint32_t h, int bits, int level, Row row) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, bits, bits == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<std::uint8_t> line(bits == 1 ? (w + 7) / 8 : std::size_t(w) * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        row(y, line);
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The command line of `command` ("build" or "convert") on `input`, writing into `dir`.
std::vector<std::string> CommandLine(const std::string& command, const std::string& input,
                                     const TempDir& dir) {
    if (command == "build") return {"build", "-o", dir / "out.icl", input};
    return {"convert", input, dir / "out.bmp"};
}

class MemoryLimit : public ::testing::Test {
  protected:
    TempDir dir;
    Outcome Run(const std::string& command, const std::string& input) {
        return RunLimited(CommandLine(command, input, dir), dir / "err.txt");
    }
};

// The four small files: each used gigabytes before it was refused or ran out of memory.
TEST_F(MemoryLimit, SmallFilesClaimingHugePicturesAreRefusedBeforeAllocating) {
    struct File {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const File files[] = {{"huge.rle", HugeUtahRle()},
                          {"huge.bmp", HugeRle8Bmp()},
                          {"huge.jpg", HugeJpeg(dir)},
                          {"huge.tif", HugeTiff()}};
    for (const File& f : files) {
        fixtures::WriteFile(dir / f.name, f.bytes);
        for (const char* command : {"build", "convert"}) {
            const Outcome o = Run(command, dir / f.name);
            SCOPED_TRACE(std::string(command) + " " + f.name + " (" + std::to_string(f.bytes.size()) +
                         " bytes): " + o.err);
            ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.err.find("The file is bad image."), std::string::npos);
            EXPECT_LE(o.peakMb, kRefusedMb);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.icl"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp"));
}

// 109 KB of PNG rightly describe a blank bilevel picture of 30000 x 30000 (112 MB at one bit, 450
// MB as the 4-bit bitmap it would become): its icon is made from rows as they are decoded.
TEST_F(MemoryLimit, HugeBilevelPictureBecomesAnIconWithinTheLimit) {
    const std::string png = dir / "bilevel.png";
    WritePng(png, 30000, 30000, 1, 9,
             [](std::uint32_t, std::vector<std::uint8_t>& row) { std::fill(row.begin(), row.end(), 0); });
    EXPECT_LT(std::filesystem::file_size(png), 120000u);
    const Outcome o = Run("build", png);
    SCOPED_TRACE(o.err);
    ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
    EXPECT_EQ(o.status, 0);
    EXPECT_LE(o.peakMb, kRefusedMb); // the whole picture never exists
}

// An honest 6000 x 6000 photo (108 MB decoded) becomes an icon, and converts, within 1.2 times
// its decoded size at four bytes a pixel plus 64 MB (once it took 754 MB to make its icon).
TEST_F(MemoryLimit, LargePhotoConvertsAndBecomesAnIconWithinTheLimit) {
    const std::string png = dir / "photo.png";
    WritePng(png, 6000, 6000, 8, 1, [](std::uint32_t y, std::vector<std::uint8_t>& row) {
        for (std::size_t x = 0; x < row.size() / 3; ++x) {
            row[3 * x] = std::uint8_t(x * 255 / 6000);
            row[3 * x + 1] = std::uint8_t(y * 255 / 6000);
            row[3 * x + 2] = std::uint8_t((x + y) & 0xFF);
        }
    });
    for (const char* command : {"build", "convert"}) {
        const Outcome o = Run(command, png);
        SCOPED_TRACE(std::string(command) + ": " + o.err);
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
        EXPECT_EQ(o.status, 0);
        EXPECT_LE(o.peakMb, PictureBudgetMb(6000, 6000));
    }
}

// A device or a pipe behind an image name ends at once with a message, instead of being read
// until memory runs out or waiting for a writer.
TEST_F(MemoryLimit, EndlessInputsBehindImageNamesAreRefused) {
    const std::string zero = dir / "zero.png", pipe = dir / "pipe.png";
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& input : {zero, pipe})
        for (const char* command : {"build", "convert"}) {
            const Outcome o = Run(command, input);
            SCOPED_TRACE(std::string(command) + " " + input + ": " + o.err);
            ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.err.find("not a regular file"), std::string::npos);
            EXPECT_LE(o.peakMb, kRefusedMb);
        }
}

} // namespace
