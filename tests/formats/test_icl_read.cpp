// Reading libraries back: round trips through the writer, the names pass, default names and the
// reader's messages.
#include <algorithm>

#include <gtest/gtest.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "platform/ByteReader.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// Holds the result of one LoadFromFile call: the success flag, the count the reader reports and
// its LastError text, kept together so a test can print the error when the flag is false.
struct Loaded {
    bool Ok = false;
    int Count = 0;
    std::string Error;
};

// A fresh TQvIcl per call keeps LastError and MaxIcons from carrying over between loads; the icons
// go into the list the caller passes in.
Loaded Load(const std::string& path, TQvIconList& list) {
    TQvIcl icl;
    Loaded l;
    l.Ok = icl.LoadFromFile(path, list, l.Count);
    l.Error = icl.LastError;
    return l;
}

// Builds the library image through the writer.
Bytes Library(const TQvIconList& list) {
    // The writer saves only to a path, so the image is produced in a temporary folder and read
    // back as bytes.
    TempDir dir;
    TQvIcl icl;
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; a failed
    // save still fails the test.
    EXPECT_TRUE(icl.SaveToFile(dir / "lib.icl", list)) << icl.LastError;
    return ReadFile(dir / "lib.icl");
}

// File offset of the names list's data entry (the last of the T data entries).
std::uint32_t NamesEntry(const Bytes& file) {
    // The offsets follow the writer's layout: the section starts at file offset 352, its RVAs
    // equal file offsets, the root directory takes 40 bytes, and a directory's ID-entry count sits
    // at its byte 14.
    ByteReader r(file);
    // P is the entry count of the RT_ICON type directory at section offset 40, one entry per page.
    const std::uint32_t P = r.u16At(352 + 40 + 14);
    // The group type directory follows the 16-byte header and P entries of the icon type
    // directory, so it sits at 56 + 8P; N is its entry count, one per group.
    const std::uint32_t N = r.u16At(352 + 56 + 8 * P + 14);
    const std::uint32_t T = N + P + 1;
    // Directories take 88 + 32T bytes (three type headers, an 8-byte entry per item and a 24-byte
    // language directory per item), then 16-byte data entries; with one page and one group T is 3,
    // giving 352 + 184 + 32 = 568.
    return 352 + 88 + 32 * T + 16 * (T - 1);
}

// Replaces the names list of a written library (it is the last data item of the section).
Bytes WithNames(Bytes file, const std::vector<std::string>& strings) {
    // A data entry holds the item's RVA at byte 0 and its size at byte 4; since RVAs equal file
    // offsets here, at is where the old list starts in the file.
    const std::uint32_t entry = NamesEntry(file);
    const std::uint32_t at = ByteReader(file).u32At(entry);
    Bytes names;
    // Each string gets a one-byte length prefix, so strings must stay under 256 bytes; {"ICL",
    // "Open", "Save"} gives 4 + 5 + 5 bytes plus the closing zero, 15 in all.
    for (const auto& s : strings) {
        names.push_back(static_cast<std::uint8_t>(s.size()));
        names.insert(names.end(), s.begin(), s.end());
    }
    // A zero length ends the list, as in the writer's own output.
    names.push_back(0);
    // Cutting at the old list loses nothing else because the list is the last data item; the new
    // list then ends the file.
    file.resize(at);
    file.insert(file.end(), names.begin(), names.end());
    ByteWriter w;
    w.buffer() = std::move(file);
    // The data entry's size, the section's virtual size at 312 + 8 and its raw size at 312 + 16
    // are all set to cover the new list; newS counts from the section start at 352.
    w.patch32le(entry + 4, static_cast<std::uint32_t>(names.size()));
    const std::uint32_t newS = at - 352 + static_cast<std::uint32_t>(names.size());
    w.patch32le(312 + 8, newS);
    w.patch32le(312 + 16, newS);
    return w.buffer();
}

} // namespace

// Covers 4-, 8-, 1- and 24-bit pages and a 256-pixel PNG page in one library, comparing names and
// page bytes icon by icon in order.
TEST(IclRead, WrittenLibraryReadsBackWithTheSameIconsPagesAndNames) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1)}, "One"));
    list.Add(Icon({Page(16, 16, 8, 2), Page(32, 32, 4, 3)}, "Two"));
    list.Add(Icon({Page(16, 16, 1, 4), Page(24, 24, 24, 5), PngPage(256, 256)}, "Three"));
    TQvIcl writer;
    ASSERT_TRUE(writer.SaveToFile(dir / "lib.icl", list)) << writer.LastError;

    TQvIconList back;
    Loaded l = Load(dir / "lib.icl", back);
    ASSERT_TRUE(l.Ok) << l.Error;
    ASSERT_EQ(l.Count, 3);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Items(i).Name(), list.Items(i).Name());
        EXPECT_EQ(PagesOf(back.Items(i)), PagesOf(list.Items(i))) << "icon " << i;
    }
}

// A thumbnail reads the first icons only, with their own pages and names.
TEST(IclRead, MaxIconsStopsAfterTheFirstIcons) {
    TempDir dir;
    TQvIconList list;
    for (int i = 0; i < 6; ++i)
        list.Add(Icon({Page(16, 16, 4, std::uint8_t(i + 1))}, "Icon" + std::to_string(i)));
    TQvIcl writer;
    ASSERT_TRUE(writer.SaveToFile(dir / "six.icl", list)) << writer.LastError;
    TQvIcl reader;
    // With MaxIcons 2 out of six icons, the reported count and the list both stop at two, and
    // those two keep the pages and names of the first two written.
    reader.MaxIcons = 2;
    TQvIconList back;
    int count = 0;
    ASSERT_TRUE(reader.LoadFromFile(dir / "six.icl", back, count)) << reader.LastError;
    ASSERT_EQ(count, 2);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.Items(i).Name(), "Icon" + std::to_string(i));
        EXPECT_EQ(PagesOf(back.Items(i)), PagesOf(list.Items(i)));
    }
}

// Even with no icons the writer emits a names list, so the file still opens as a library; success
// with a count of zero is expected, not a rejection.
TEST(IclRead, EmptyLibraryReadsBackEmpty) {
    TempDir dir;
    TQvIconList list;
    WriteFile(dir / "empty.icl", Library(list));
    TQvIconList back;
    Loaded l = Load(dir / "empty.icl", back);
    EXPECT_TRUE(l.Ok) << l.Error;
    EXPECT_EQ(l.Count, 0);
    EXPECT_EQ(back.Count(), 0);
}

// The writer turns the blank name into "Icon 2", its 1-based position, and the reader takes that
// text from the names list.
TEST(IclRead, BlankNamesComeBackAsIconN) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1)}, "Named"));
    list.Add(Icon({Page(16, 16, 4, 2)}, "  "));
    WriteFile(dir / "lib.icl", Library(list));
    TQvIconList back;
    ASSERT_TRUE(Load(dir / "lib.icl", back).Ok);
    EXPECT_EQ(back.Items(1).Name(), "Icon 2");
}

// Label names the generated test, Strings is the names list written into the file, Expected the
// three names read back.
struct NamesCase {
    const char* Label;
    std::vector<std::string> Strings;
    std::vector<std::string> Expected;
};
// gtest calls this overload to describe a parameter in failure output instead of dumping its
// bytes.
void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << "ICL names list, " << c.Label;
}

class IclNames : public ::testing::TestWithParam<NamesCase> {};

// The file is named tools.icl, so an icon without a usable name gets the file's stem and its
// 1-based position in three digits, as the cases expect.
TEST_P(IclNames, NamesListNamesTheIconsAfterTheMarker) {
    TempDir dir;
    TQvIconList list;
    for (int i = 0; i < 3; ++i)
        list.Add(Icon({Page(16, 16, 4, static_cast<std::uint8_t>(i))}, "x"));
    WriteFile(dir / "tools.icl", WithNames(Library(list), GetParam().Strings));
    TQvIconList back;
    Loaded l = Load(dir / "tools.icl", back);
    ASSERT_TRUE(l.Ok) << l.Error;
    ASSERT_EQ(back.Count(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(back.Items(i).Name());
    EXPECT_EQ(names, GetParam().Expected);
}

// Traced cases: after the marker, Open and Save name icons 1 and 2 and icon 3 falls back to tools
// 003; strings before the marker are skipped and lowercase icl counts as the marker; with no
// marker every icon gets a default; a blank string gives its position a default; names beyond the
// icon count are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, IclNames,
    ::testing::Values(
        NamesCase{"TwoNamesForThreeIcons", {"ICL", "Open", "Save"}, {"Open", "Save", "tools 003"}},
        NamesCase{"JunkBeforeTheMarker", {"junk", "more", "icl", "A", "B", "C"}, {"A", "B", "C"}},
        NamesCase{"NoMarker", {"A", "B", "C"}, {"tools 001", "tools 002", "tools 003"}},
        NamesCase{"BlankName", {"ICL", "A", " ", "C"}, {"A", "tools 002", "C"}},
        NamesCase{"MoreNamesThanIcons", {"ICL", "A", "B", "C", "D"}, {"A", "B", "C"}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(IclRead, CutNamesListKeepsTheNamesBeforeTheCut) {
    TempDir dir;
    TQvIconList list;
    for (int i = 0; i < 2; ++i)
        list.Add(Icon({Page(16, 16, 4, static_cast<std::uint8_t>(i))}, "x"));
    // The list bytes are 3 I C L 4 O p e n 4 S a v e 0, so offset 4 + 5 = 9 from the list start is
    // the length byte of Save; setting it to 200 runs past the list's 15 bytes.
    Bytes file = WithNames(Library(list), {"ICL", "Open", "Save"});
    // The second name claims more bytes than the list holds.
    file[ByteReader(file).u32At(NamesEntry(file)) + 4 + 5] = 200;
    WriteFile(dir / "tools.icl", file);
    TQvIconList back;
    ASSERT_TRUE(Load(dir / "tools.icl", back).Ok);
    EXPECT_EQ(back.Items(0).Name(), "Open");
    // The overrunning name is dropped rather than cut short, and its icon gets the default.
    EXPECT_EQ(back.Items(1).Name(), "tools 002");
}

// The loaded icons are appended after two already there, so default numbering counts positions in
// the whole list: the fourth loaded icon sits at index 5 and is named tools 006, while the
// reported count covers only the four added.
TEST(IclRead, DefaultNamesCountTheWholeList) {
    TempDir dir;
    TQvIconList list;
    for (int i = 0; i < 4; ++i)
        list.Add(Icon({Page(16, 16, 4, static_cast<std::uint8_t>(i))}));
    WriteFile(dir / "tools.icl", WithNames(Library(list), {"ICL"}));
    TQvIconList back;
    back.Add(Icon({Page(8, 8)}, "already"));
    back.Add(Icon({Page(8, 8)}, "there"));
    Loaded l = Load(dir / "tools.icl", back);
    ASSERT_TRUE(l.Ok);
    EXPECT_EQ(l.Count, 4);
    EXPECT_EQ(back.Items(5).Name(), "tools 006");
    EXPECT_EQ(back.Items(0).Name(), "already");
}

// Byte 312 starts the section name; uppercasing .rsrc leaves the dot and gives .RSRC, which the
// reader still finds.
TEST(IclRead, RsrcSectionNamedInCapitalsIsRead) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}, "A"));
    Bytes file = Library(list);
    for (int i = 0; i < 5; ++i)
        file[312 + i] = static_cast<std::uint8_t>(std::toupper(file[312 + i]));
    WriteFile(dir / "caps.icl", file);
    TQvIconList back;
    EXPECT_EQ(Load(dir / "caps.icl", back).Count, 1);
}

TEST(IclRead, ImageSharedByTwoGroupsAndAMissingImage) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1), Page(32, 32, 4, 2)}, "A"));
    list.Add(Icon({Page(16, 16, 4, 3)}, "B"));
    list.Add(Icon({Page(16, 16, 4, 4)}, "C"));
    Bytes file = Library(list);
    ByteReader r(file);
    // Groups follow the 4 pages; group A's second entry is redirected to image 4 (icon C's page),
    // group B's only entry to image 9, which does not exist.
    std::uint32_t group = 352 + 88 + 48 * 8;
    // Four pages and three groups make T = 8, so data begins after 48T bytes; adding the four page
    // sizes from the data entries' size fields reaches group A, since groups follow the pages
    // directly.
    for (int k = 0; k < 4; ++k)
        group += r.u32At(352 + 88 + 32 * 8 + 16 * k + 4);
    ByteWriter w;
    w.buffer() = file;
    // A group is a 6-byte header then 14-byte entries with the image ID at byte 12; this sets A's
    // second entry, and the next line B's first entry, 34 bytes on (6 + 2 × 14) because A holds
    // two entries.
    w.patch16le(group + 6 + 14 + 12, 4);
    w.patch16le(group + 34 + 6 + 12, 9);
    WriteFile(dir / "shared.icl", w.buffer());
    TQvIconList back;
    Loaded l = Load(dir / "shared.icl", back);
    ASSERT_TRUE(l.Ok) << l.Error;
    ASSERT_EQ(l.Count, 2); // B has no page left and is dropped
    // A keeps its own 16-pixel page and gains C's page in place of its 32-pixel one.
    EXPECT_EQ(PagesOf(back.Items(0)), (std::vector<Bytes>{Page(16, 16, 4, 1), Page(16, 16, 4, 4)}));
    EXPECT_EQ(PagesOf(back.Items(1)), PagesOf(list.Items(2)));
    // The names list still names icons by position: "A", then "B" goes to what was C.
    EXPECT_EQ(back.Items(1).Name(), "B");
}

struct MessageCase {
    const char* Label;
    Bytes File;
    std::string Expected;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << "ICL file, " << c.Label;
}

class IclMessages : public ::testing::TestWithParam<MessageCase> {};

// The list starts with one icon so the test can check that a rejected file neither adds to nor
// clears what was there.
TEST_P(IclMessages, FilesThatAreNoLibraryAreRejected) {
    TempDir dir;
    WriteFile(dir / "x.icl", GetParam().File);
    TQvIconList list;
    list.Add(Icon({Page(8, 8)}, "kept"));
    Loaded l = Load(dir / "x.icl", list);
    EXPECT_FALSE(l.Ok);
    EXPECT_EQ(l.Error, GetParam().Expected);
    EXPECT_EQ(list.Count(), 1);
}

// Builds a zero-filled image with MZ at 0 and only the low byte of the PE header offset at 60, so
// at must stay below 256; the PE signature is written only when its four bytes fit.
Bytes MzWithPeAt(std::uint32_t at, std::size_t size) {
    Bytes b(size, 0);
    b[0] = 'M', b[1] = 'Z';
    b[60] = static_cast<std::uint8_t>(at);
    if (at + 4 <= size) b[at] = 'P', b[at + 1] = 'E';
    return b;
}

// With the PE header at 64, a 300-byte file ends inside the 224-byte optional header, while 400
// bytes hold the headers but no section; the two MZ-prefixed cases expect one wording, the PNG and
// empty cases another.
INSTANTIATE_TEST_SUITE_P(
    Cases, IclMessages,
    ::testing::Values(MessageCase{"Png",
                                  {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13},
                                  "This file is not icon library"},
                      MessageCase{"Empty", {}, "This file is not icon library"},
                      MessageCase{"MzOnly", {'M', 'Z'}, "The file is not icon library"},
                      MessageCase{"PeWithoutRsrcIsNoNe", MzWithPeAt(64, 400), "The file is not icon library"},
                      MessageCase{"PeHeaderCutShort", MzWithPeAt(64, 300), "The file is not icon library"}),
    [](const auto& info) { return std::string(info.param.Label); });

// LoadFromBytes reports its own text, so the PE stage's messages are checked through
// OpenResourceSection: a file that is not MZ, headers cut short, headers without a resource
// section and a path that cannot be opened.
TEST(IclRead, PePathMessagesAreKeptWhenTheNePathIsNotReached) {
    // The PE path's messages are what LoadFromBytes' PE attempt reports; they surface through
    // the section opener directly.
    TResourceSection rs;
    std::string error;
    const Bytes png = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(OpenResourceSection(png, rs, error));
    EXPECT_EQ(error, "未能识识的文件格式");
    const Bytes shortPe = MzWithPeAt(64, 300);
    EXPECT_FALSE(OpenResourceSection(shortPe, rs, error));
    EXPECT_EQ(error, "非Win32可执行文件");
    Bytes noRsrc = MzWithPeAt(64, 400);
    EXPECT_FALSE(OpenResourceSection(noRsrc, rs, error));
    EXPECT_EQ(error, "没找到PE文件的资源");
    EXPECT_FALSE(OpenResourceSection("/nonexistent/x.dll", rs, error));
    EXPECT_EQ(error, "不能打开文件:/nonexistent/x.dll: No such file or directory");
    // Closing after failed opens, and closing twice, must leave nothing to release.
    CloseResourceSection(rs);
    CloseResourceSection(rs); // closing twice does nothing
}

// A missing file fails before any format check; the expected message names the path and the
// system's error text.
TEST(IclRead, MissingFileGivesTheNePathsMessage) {
    TQvIconList list;
    Loaded l = Load("/nonexistent/lib.icl", list);
    EXPECT_FALSE(l.Ok);
    EXPECT_EQ(l.Error, "Cannot open file: /nonexistent/lib.icl: No such file or directory");
}

namespace {

// Hands out every range in a fresh copy and frees the one before, as a file source may reuse a
// block: a reader that keeps a view past the next read touches freed memory, which the
// sanitizer build reports.
class FreshCopySource : public TByteSource {
  public:
    // Holds a reference, so the Bytes passed in must outlive the source.
    explicit FreshCopySource(const Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    // out is cleared first so a refused range never leaves a previous view in place.
    bool Read(std::uint64_t offset, std::uint64_t length, std::span<const std::uint8_t>& out) override {
        out = {};
        // The range is checked before anything is allocated, so an offset or length from a damaged
        // header fails here instead of allocating.
        if (!RangeFits(offset, length, bytes_.size())) return false;
        // Replacing copy_ frees the block behind the previous view; the extra byte gives even a
        // zero-length read its own block.
        copy_ = std::make_unique<std::uint8_t[]>(length + 1);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), length, copy_.get());
        out = {copy_.get(), static_cast<std::size_t>(length)};
        return true;
    }

  private:
    const Bytes& bytes_;
    // Only the block of the latest read is alive at any time.
    std::unique_ptr<std::uint8_t[]> copy_;
};

} // namespace

// A PE library and an NE library (with junk before the marker) are each read once from the whole
// buffer and once through FreshCopySource; the piecewise read must match the direct one name for
// name and page for page.
TEST(IclRead, ReadersKeepNoViewPastTheNextRead) {
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1), Page(32, 32, 8, 2)}, "One"));
    list.Add(Icon({Page(16, 16, 1, 3)}, "Two"));
    NeFile ne;
    ne.Images = {Page(16, 16, 4, 1), Page(32, 32, 8, 2), Page(16, 16, 1, 3)};
    ne.Groups = {{{1, 2}}, {{3}}};
    ne.Names = {"junk", "ICL", "One", "Two"};
    for (const Bytes& file : {Library(list), ne.Build()}) {
        TQvIconList direct, piecewise;
        int countDirect = 0, countPiecewise = 0;
        TQvIcl a, b;
        ASSERT_TRUE(a.LoadFromBytes(file, "x.icl", direct, countDirect)) << a.LastError;
        FreshCopySource source(file);
        ASSERT_TRUE(b.LoadFromSource(source, "x.icl", piecewise, countPiecewise)) << b.LastError;
        ASSERT_EQ(countPiecewise, 2);
        ASSERT_EQ(piecewise.Count(), direct.Count());
        for (int i = 0; i < direct.Count(); ++i) {
            EXPECT_EQ(piecewise.Items(i).Name(), list.Items(i).Name());
            EXPECT_EQ(PagesOf(piecewise.Items(i)), PagesOf(direct.Items(i)));
        }
    }
}
