// Reading ICO and CUR files as the icon importer does, and .ilb libraries.
#include <gtest/gtest.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uIcoFile.h"
#include "formats/uQvIlb.h"

using namespace vellorin;
using namespace fixtures;

// The second builder argument gives a cursor-type file; all its images go into one icon named
// after the file's stem, pages in file order.
TEST(IcoFile, CursorWithTwoImagesBecomesOneIconNamedAfterTheFile) {
    TempDir dir;
    const Bytes a = Page(16, 16, 1, 1), b = Page(32, 32, 1, 2);
    WriteFile(dir / "arrow.cur", IcoFile({a, b}, 2));
    TQvIconList list;
    int count = -1;
    std::string error;
    ASSERT_TRUE(ReadIconFile(dir / "arrow.cur", list, count, error)) << error;
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list.Items(0).Name(), "arrow");
    EXPECT_EQ(PagesOf(list.Items(0)), (std::vector<Bytes>{a, b}));
}

// Byte 4 of the page is the low byte of its bitmap width, so the page claims width 0 and is
// refused; a file with no usable page still succeeds but adds nothing.
TEST(IcoFile, RefusedPagesAreSkippedAndNoPageAddsNothing) {
    Bytes zeroWidth = Page(16, 16);
    zeroWidth[4] = 0;
    TQvIconList list;
    int count = -1;
    std::string error;
    EXPECT_TRUE(ReadIconFileBytes(IcoFile({zeroWidth}), "x.ico", list, count, error));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(ReadIconFileBytes(IcoFile({}), "x.ico", list, count, error));
    EXPECT_EQ(count, 0);
    // The list is still empty here, so this read's icon is item 0 and holds only the 8-pixel page.
    EXPECT_TRUE(ReadIconFileBytes(IcoFile({zeroWidth, Page(8, 8)}), "x.ico", list, count, error));
    EXPECT_EQ(list.Items(0).PageCount(), 1);
}

// The single image ends exactly at the end of the file, so raising its byte count by one overruns
// by one byte; the whole file is then rejected and the earlier icon stays.
TEST(IcoFile, EntryEndingAtTheEndOfTheFileIsReadOneByteMoreIsNot) {
    Bytes file = IcoFile({Page(16, 16)});
    TQvIconList list;
    int count = 0;
    std::string error;
    ASSERT_TRUE(ReadIconFileBytes(file, "x.ico", list, count, error));
    EXPECT_EQ(count, 1);
    file[6 + 8] += 1; // bytes in resource, one over
    EXPECT_FALSE(ReadIconFileBytes(file, "x.ico", list, count, error));
    EXPECT_EQ(error, "This file is not icon file.");
    EXPECT_EQ(list.Count(), 1);
}

// Empty, three bytes, reserved word not zero, a type other than icon or cursor, and a 16-byte
// directory entry cut to 10 are each rejected with the same message and add nothing.
TEST(IcoFile, BadHeadersAreNotIconFiles) {
    const Bytes good = IcoFile({Page(16, 16)});
    std::vector<Bytes> bad = {{}, {0, 0, 1}, good, good, good};
    bad[2][0] = 1;         // reserved not 0
    bad[3][2] = 3;         // type 3
    bad[4].resize(6 + 10); // directory entry cut short
    for (const auto& file : bad) {
        TQvIconList list;
        int count = 0;
        std::string error;
        EXPECT_FALSE(ReadIconFileBytes(file, "x.ico", list, count, error));
        EXPECT_EQ(error, "This file is not icon file.");
        EXPECT_EQ(list.Count(), 0);
    }
    TQvIconList list;
    int count = 0;
    std::string error;
    EXPECT_FALSE(ReadIconFile("/nonexistent/x.ico", list, count, error));
    EXPECT_EQ(error, "Cannot open file /nonexistent/x.ico: No such file or directory");
}

namespace {

struct IlbResult {
    bool Ok;
    int Count;
    std::string Error;
};

// The optional reader lets a test inspect header fields such as HeaderTexts and ExtraText after
// the load.
IlbResult LoadIlb(const Bytes& file, TQvIconList& list, TQvIlb* into = nullptr) {
    TQvIlb own;
    TQvIlb& ilb = into ? *into : own;
    IlbResult r{};
    r.Ok = ilb.LoadFromBytes(file, list, r.Count);
    r.Error = ilb.LastError;
    return r;
}

} // namespace

// Only version 2 carries the extra flag and text; loaded icons are not marked modified, while the
// list as a whole is.
TEST(IlbLibrary, VersionOneAndTwoRead) {
    for (std::uint16_t version : {1, 2}) {
        IlbFile f;
        f.Version = version;
        f.Records = {IlbRecord({Page(16, 16)}, "One"), IlbRecord({Page(8, 8), Page(32, 32)}, "Two")};
        TQvIconList list;
        TQvIlb ilb;
        IlbResult r = LoadIlb(f.Build(), list, &ilb);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Count, 2);
        EXPECT_EQ(list.Items(1).Name(), "Two");
        EXPECT_EQ(list.Items(1).PageCount(), 2);
        EXPECT_FALSE(list.Items(0).Modified);
        EXPECT_TRUE(list.Modified());
        EXPECT_EQ(ilb.HeaderTexts[2], "Author");
        EXPECT_EQ(ilb.ExtraFlag, version == 2);
        EXPECT_EQ(ilb.ExtraText, version == 2 ? "extra" : "");
    }
}

// A record that fails to read lowers the count without failing the load; no records, or fewer
// records than the header announces, also load.
TEST(IlbLibrary, DamagedRecordOnlyReducesTheCount) {
    IlbFile f;
    f.Records = {IlbRecord({Page(16, 16)}, "Good"), IlbRecord({Page(16, 16)}, "Bad", 31)};
    TQvIconList list;
    IlbResult r = LoadIlb(f.Build(), list);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Count, 1);
    f.Records.clear();
    EXPECT_TRUE(LoadIlb(f.Build(), list).Ok);
    f.IconCount = 5; // more records announced than present
    f.Records = {IlbRecord({Page(16, 16)}, "Only")};
    r = LoadIlb(f.Build(), list);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Count, 1);
}

// Version 3, a nonzero reserved field, a signature differing in its last letter, a 100-character
// text where 99 passes, a signature without its zero byte, texts cut off at 45 bytes and 41 zero
// bytes all get the same message.
TEST(IlbLibrary, BadHeadersAreRejected) {
    std::vector<IlbFile> bad(6);
    bad[0].Version = 3;
    bad[1].Reserved = 1;
    bad[2].Signature = "QUORVA_TORVELIAN_LIBRARX";
    bad[3].Texts[1] = std::string(100, 'x');
    bad[4].Signature = "QUORVA_TORVELIAN_LIBRARY!"; // no zero byte within the 25 bytes
    std::vector<Bytes> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(bad[i].Build());
    Bytes cut = bad[5].Build();
    cut.resize(42 + 3); // texts cut short
    files.push_back(cut);
    files.push_back(Bytes(41, 0));
    for (const auto& file : files) {
        TQvIconList list;
        IlbResult r = LoadIlb(file, list);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, "The file is not icon library");
    }
    IlbFile ok;
    ok.Texts[1] = std::string(99, 'x');
    TQvIconList list;
    EXPECT_TRUE(LoadIlb(ok.Build(), list).Ok);
    TQvIlb ilb;
    int count = 0;
    EXPECT_FALSE(ilb.LoadFromFile("/nonexistent/a.ilb", list, count));
    EXPECT_EQ(ilb.LastError, "Cannot open file /nonexistent/a.ilb: No such file or directory");
}
