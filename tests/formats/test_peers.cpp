// Real program files built with the mingw-w64 toolchains, read and compared with what icoutils'
// wrestool extracts from them; and the libraries we write, read by wrestool.
#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "formats/uIcoFile.h"
#include "platform/ByteReader.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// Runs a command line built only from our own fixed words and temp paths; returns its stdout.
bool Shell(const std::string& command, Bytes* out = nullptr) {
    FILE* p = popen((command + (out ? " 2>/dev/null" : " >/dev/null 2>&1")).c_str(), "r");
    if (!p) return false;
    char buf[4096];
    std::size_t n;
    Bytes data;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        data.insert(data.end(), buf, buf + n);
    const int status = pclose(p);
    if (out) *out = std::move(data);
    return status == 0;
}

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

struct Resource {
    std::string Type, Name, Language;
};

// `wrestool -l` in directory order.
std::vector<Resource> ListResources(const std::string& file) {
    Bytes out;
    EXPECT_TRUE(Shell("wrestool -l '" + file + "'", &out));
    std::vector<Resource> list;
    std::istringstream lines(Text(out));
    std::string line;
    static const std::regex re(R"(--type=(\d+) --name=('?[^ ']+'?) --language=(\d+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, re)) list.push_back({m[1], m[2], m[3]});
    }
    return list;
}

std::string Select(const Resource& r) {
    return " --type=" + r.Type + " --name=" + r.Name + " --language=" + r.Language;
}

// What wrestool gives for each icon group of the file, first language only, in directory order:
// the pages of the ICO file it extracts, or, where it refuses a group (an image is missing), the
// raw images the group's entries name, as far as they exist.
std::vector<std::vector<Bytes>> WrestoolGroups(const std::string& file) {
    const auto resources = ListResources(file);
    std::map<std::string, const Resource*> firstImage;
    for (const auto& r : resources)
        if (r.Type == "3") firstImage.emplace(r.Name, &r);
    std::vector<std::vector<Bytes>> groups;
    std::map<std::string, bool> seen;
    for (const auto& r : resources) {
        if (r.Type != "14" || seen[r.Name]) continue;
        seen[r.Name] = true;
        Bytes ico;
        std::vector<Bytes> pages;
        if (Shell("wrestool -x" + Select(r) + " '" + file + "'", &ico) && !ico.empty()) {
            TQvIconList list;
            int count = 0;
            std::string error;
            EXPECT_TRUE(ReadIconFileBytes(ico, "x.ico", list, count, error)) << error;
            if (count == 1) pages = PagesOf(list.Items(0));
        } else {
            Bytes raw;
            EXPECT_TRUE(Shell("wrestool -x --raw" + Select(r) + " '" + file + "'", &raw));
            ByteReader g(raw);
            for (int k = 0; k < g.u16At(4); ++k) {
                auto it = firstImage.find(std::to_string(g.u16At(6 + 14 * k + 12)));
                Bytes image;
                if (it != firstImage.end() &&
                    Shell("wrestool -x --raw" + Select(*it->second) + " '" + file + "'", &image))
                    pages.push_back(image);
            }
        }
        if (!pages.empty()) groups.push_back(pages);
    }
    return groups;
}

std::vector<std::vector<Bytes>> OurGroups(const std::string& file, bool& ok, std::string& error) {
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    ok = icl.LoadFromFile(file, list, count);
    error = icl.LastError;
    std::vector<std::vector<Bytes>> groups;
    for (int i = 0; i < list.Count(); ++i)
        groups.push_back(PagesOf(list.Items(i)));
    return groups;
}

// Programs built once for the whole test run.
class ProgramFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const TempDir& d = *dir_;
        WriteFile(d / "a.ico", IcoFile({Page(16, 16, 4, 1), Page(32, 32, 8, 2)}));
        WriteFile(d / "b.ico", IcoFile({Page(16, 16, 1, 3), Page(48, 48, 24, 4)}));
        WriteFile(d / "d.ico", IcoFile({Page(32, 32, 4, 5)}));
        WriteFile(d / "c.cur", IcoFile({Page(32, 32, 1, 6)}, 2));
        std::ofstream(d / "m.c") << "int main(void) { return 0; }\n";
        // Images are numbered by windres in statement order: a.ico 1-2, b.ico 3-4, NAMED 5-6,
        // the German group 1 gets 7. Groups 7 to 9 are written raw: 7 shares images 1 and 5 with
        // group 1 and NAMED, 8 names a missing image 99 before image 3, 9 only missing images.
        std::ofstream(d / "icons.rc")
            << "1 ICON \"a.ico\"\n"
               "2 ICON \"b.ico\"\n"
               "NAMED ICON \"b.ico\"\n"
               "7 14 BEGIN 0, 1, 2, 0x1010, 0, 1, 4, 296L, 1, 0x1010, 0, 1, 1, 176L, 5 END\n"
               "8 14 BEGIN 0, 1, 2, 0x1010, 0, 1, 4, 296L, 99, 0x1010, 0, 1, 1, 176L, 3 END\n"
               "9 14 BEGIN 0, 1, 1, 0x1010, 0, 1, 4, 296L, 98 END\n"
               "LANGUAGE 7, 1\n"
               "1 ICON \"d.ico\"\n";
        std::ofstream(d / "cursors.rc") << "1 CURSOR \"c.cur\"\n";
        for (const std::string arch : {"i686", "x86_64"}) {
            for (const std::string rc : {"icons", "cursors"}) {
                const std::string base = d / (rc + "-" + arch);
                ok_ = ok_ &&
                      Shell("cd '" + d.Path().string() + "' && " + arch + "-w64-mingw32-windres " + rc +
                            ".rc -O coff -o '" + base + ".o'") &&
                      Shell(arch + "-w64-mingw32-gcc -s -o '" + base + ".exe' '" + (d / "m.c") + "' '" +
                            base + ".o'");
            }
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << "the mingw-w64 toolchain could not build the fixtures"; }
    static std::string Path(const std::string& name) { return *dir_ / name; }

    static TempDir* dir_;
    static bool ok_;
};

TempDir* ProgramFiles::dir_ = nullptr;
bool ProgramFiles::ok_ = true;

TEST_F(ProgramFiles, IconGroupsMatchWhatWrestoolExtracts) {
    for (const std::string arch : {"i686", "x86_64"}) {
        SCOPED_TRACE(arch);
        const std::string exe = Path("icons-" + arch + ".exe");
        bool ok = false;
        std::string error;
        auto ours = OurGroups(exe, ok, error);
        ASSERT_TRUE(ok) << error;
        auto theirs = WrestoolGroups(exe);
        // NAMED, 1 (German), 2, 7, 8; group 9 has no image at all.
        ASSERT_EQ(theirs.size(), 5u);
        EXPECT_EQ(ours, theirs);
        ASSERT_EQ(ours.size(), 5u);
        EXPECT_EQ(ours[1], (std::vector<Bytes>{Page(32, 32, 4, 5)}));                     // first language
        EXPECT_EQ(ours[3], (std::vector<Bytes>{Page(16, 16, 4, 1), Page(16, 16, 1, 3)})); // shared images
        EXPECT_EQ(ours[4], (std::vector<Bytes>{Page(16, 16, 1, 3)}));                     // missing image
    }
}

TEST_F(ProgramFiles, ProgramWithoutNamesGetsDefaultNames) {
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    ASSERT_TRUE(icl.LoadFromFile(Path("icons-i686.exe"), list, count));
    EXPECT_EQ(list.Items(0).Name(), "icons-i686 001");
    EXPECT_EQ(list.Items(4).Name(), "icons-i686 005");
}

TEST_F(ProgramFiles, CursorsOnlyYieldNoIconAndNoFailure) {
    for (const std::string arch : {"i686", "x86_64"}) {
        TQvIconList list;
        TQvIcl icl;
        int count = -1;
        EXPECT_TRUE(icl.LoadFromFile(Path("cursors-" + arch + ".exe"), list, count)) << icl.LastError;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST_F(ProgramFiles, OptionalHeaderSizeLocatesTheSectionTable) {
    // A 64-bit file's section table lies 264 bytes after the new header; the fixed 248 of the
    // old reader would miss it. Moving the size field off by one section header hides it again.
    Bytes exe = ReadFile(Path("icons-x86_64.exe"));
    ByteReader r(exe);
    const std::uint32_t nt = r.u32At(60);
    ASSERT_EQ(r.u16At(nt + 20), 240);
    ByteWriter w;
    w.buffer() = exe;
    w.patch16le(nt + 20, 240 + 40 * r.u16At(nt + 6));
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    EXPECT_FALSE(icl.LoadFromBytes(w.buffer(), "x.exe", list, count));
}

TEST_F(ProgramFiles, CutAtEveryLengthReadsAPrefixOrFails) {
    const Bytes exe = ReadFile(Path("icons-x86_64.exe"));
    bool ok = false;
    std::string error;
    const auto full = OurGroups(Path("icons-x86_64.exe"), ok, error);
    for (std::size_t n = 0; n < exe.size(); ++n) {
        TQvIconList list;
        TQvIcl icl;
        int count = 0;
        if (!icl.LoadFromBytes(std::span(exe.data(), n), "x.exe", list, count)) {
            ASSERT_FALSE(icl.LastError.empty());
        }
        // Whatever is read of a cut file is a run of the full file's icons, each with a subset of
        // its pages; nothing is made up.
        ASSERT_LE(list.Count(), static_cast<int>(full.size())) << n;
        for (int i = 0; i < list.Count(); ++i)
            for (const auto& page : PagesOf(list.Items(i)))
                ASSERT_NE(std::find(full[i].begin(), full[i].end(), page), full[i].end()) << n;
    }
}

TEST(WrittenLibrary, WrestoolListsAndExtractsEveryGroup) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1)}, "One"));
    list.Add(Icon({Page(16, 16, 8, 2), Page(32, 32, 4, 3)}, "Two"));
    list.Add(Icon({Page(16, 16, 1, 4), Page(24, 24, 24, 5), Page(48, 48, 32, 6)}, "Three"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", list)) << icl.LastError;
    int icons = 0, groups = 0, names = 0;
    for (const auto& r : ListResources(dir / "lib.icl")) {
        icons += r.Type == "3";
        groups += r.Type == "14";
        names += r.Type == "301";
    }
    EXPECT_EQ(icons, 6);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(names, 1);
    auto theirs = WrestoolGroups(dir / "lib.icl");
    ASSERT_EQ(theirs.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(theirs[i], PagesOf(list.Items(i))) << "icon " << i;
}

} // namespace
