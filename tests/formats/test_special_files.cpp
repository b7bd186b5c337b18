// Library, icon and ILB files that are no plain files, or that another program rewrites while we
// read them: each reader answers at once with the file and the reason, never blocks or crashes.
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "formats/uIcoFile.h"
#include "formats/uQvIlb.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// Count is what the reader reports, and Listed is what actually reached the list, so the two can
// be checked separately.
struct Outcome {
    bool Ok = false;
    std::string Error;
    int Count = 0;
    int Listed = 0;
};

enum class TReader { Library, Icon, Ilb };

// The icon-file reader returns its error through an out parameter, while the library and ILB
// readers leave it in LastError.
Outcome Read(TReader reader, const std::string& path) {
    TQvIconList list;
    Outcome o;
    switch (reader) {
    case TReader::Library: {
        TQvIcl icl;
        o.Ok = icl.LoadFromFile(path, list, o.Count);
        o.Error = icl.LastError;
        break;
    }
    case TReader::Icon:
        o.Ok = ReadIconFile(path, list, o.Count, o.Error);
        break;
    case TReader::Ilb: {
        TQvIlb ilb;
        o.Ok = ilb.LoadFromFile(path, list, o.Count);
        o.Error = ilb.LastError;
        break;
    }
    }
    // Recorded after the reader returns, to catch any icons added before a failure.
    o.Listed = list.Count();
    return o;
}

// Eight two-page icons are written by the library writer itself and read back as raw bytes. The
// cases use these bytes both as a library and as a program file.
Bytes PeLibrary() {
    TempDir dir;
    TQvIconList list;
    for (int i = 0; i < 8; ++i)
        list.Add(Icon({Page(32, 32, 8, std::uint8_t(i)), Page(16, 16, 4)}, "I"));
    TQvIcl icl;
    EXPECT_TRUE(icl.SaveToFile(dir / "lib.icl", list)) << icl.LastError;
    return ReadFile(dir / "lib.icl");
}

// Each of the eight images gets its own group, whose single entry is the image's 1-based number.
Bytes NeLibrary() {
    NeFile ne;
    for (int i = 0; i < 8; ++i) {
        ne.Images.push_back(Page(32, 32, 4, std::uint8_t(i)));
        ne.Groups.push_back({{std::uint16_t(i + 1)}});
    }
    return ne.Build();
}

Bytes Ilb() {
    IlbFile ilb;
    for (int i = 0; i < 8; ++i)
        ilb.Records.push_back(IlbRecord({Page(32, 32, 8, std::uint8_t(i))}, "I"));
    return ilb.Build();
}

struct FileCase {
    const char* Label;
    TReader Reader;
    std::function<Bytes()> Build;
    const char* Name;
    const char* OpenText; // the reader's own text for a file it cannot open ("%s" the file)
    const char* ReadText;
};
// Prints only the label, so gtest does not try to dump the std::function.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.Label;
}

// The library reader's messages carry a colon after "file", the icon and ILB readers' messages do
// not. The expected errors depend on this.
const FileCase kFiles[] = {
    {"PeLibrary", TReader::Library, PeLibrary, "lib.icl", "Cannot open file: ", "Cannot read file: "},
    {"NeLibrary", TReader::Library, NeLibrary, "ne.icl", "Cannot open file: ", "Cannot read file: "},
    {"ProgramFile", TReader::Library, PeLibrary, "prog.exe", "Cannot open file: ", "Cannot read file: "},
    {"IconFile", TReader::Icon,
     [] {
         return IcoFile({Page(32, 32, 8), Page(16, 16, 4)});
     },
     "a.ico", "Cannot open file ", "Cannot read file "},
    {"IlbLibrary", TReader::Ilb, Ilb, "a.ilb", "Cannot open file ", "Cannot read file "},
};

class SpecialFiles : public ::testing::TestWithParam<FileCase> {};

// Set by the hook so a test can confirm the hook really ran on its file.
std::string g_cutTo;
void CutToHalf(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Halving the size, a 1000-byte file becomes 500 bytes, leaves the reader with fewer bytes
    // than it saw at open.
    ASSERT_EQ(::truncate(path.c_str(), st.st_size / 2), 0);
    g_cutTo = path;
}

} // namespace

TEST_P(SpecialFiles, ReadsNormally) {
    TempDir dir;
    WriteFile(dir / GetParam().Name, GetParam().Build());
    const Outcome o = Read(GetParam().Reader, dir / GetParam().Name);
    EXPECT_TRUE(o.Ok) << o.Error;
    // An icon file holds one icon; each library and ILB fixture holds eight.
    EXPECT_EQ(o.Count, GetParam().Reader == TReader::Icon ? 1 : 8);
}

// Another program cuts the file short between our open and our read (mapped, this was a SIGBUS).
TEST_P(SpecialFiles, FileCutShortWhileReadGivesAnError) {
    TempDir dir;
    const std::string path = dir / GetParam().Name;
    WriteFile(path, GetParam().Build());
    SetBeforeReadHook(CutToHalf);
    const Outcome o = Read(GetParam().Reader, path);
    // Cleared at once so no later test reads through the truncating hook.
    SetBeforeReadHook(nullptr);
    EXPECT_EQ(g_cutTo, path);
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.Error, GetParam().ReadText + path + ": the file changed while it was read");
    EXPECT_EQ(o.Listed, 0);
}

TEST_P(SpecialFiles, NamedPipeIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string path = dir / GetParam().Name;
    // A FIFO with no writer: opening it for reading would wait for one.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ::alarm(20); // a blocking open would hang the run; this ends it with a failure instead
    const Outcome o = Read(GetParam().Reader, path);
    ::alarm(0);
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.Error, GetParam().OpenText + path + ": not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Readers, SpecialFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.Label); });
