// The library writer: the exact byte layout, names, time stamps and the safe replacement of the
// target file.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "formats/Builders.h"
#include "formats/DayNumber.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "platform/ByteReader.h"

using namespace vellorin;
using namespace fixtures;

namespace {

// The optional writer lets a test inspect NamesList after saving; every save goes to out.icl in
// the given folder and the bytes are read back.
Bytes Save(const TQvIconList& list, const TempDir& dir, TQvIcl* icl = nullptr) {
    TQvIcl own;
    TQvIcl& writer = icl ? *icl : own;
    const std::string path = dir / "out.icl";
    EXPECT_TRUE(writer.SaveToFile(path, list)) << writer.LastError;
    return ReadFile(path);
}

} // namespace

// Worked layout: after 352 header bytes, 88 + 32 × 3 + 16 × 3 = 232 bytes of directories and data
// entries put the page at 584; its 744 bytes bring the 20-byte group to 1328 and the 7-byte names
// list to 1348, ending at 1355 for S = 1003, padded to 1008 raw bytes.
TEST(IclWrite, OneIconOneThirtyTwoPixelPageHasTheDocumentedLayout) {
    TempDir dir;
    TQvIconList list;
    Bytes page = Page(32, 32, 4); // 40 + 64 + 512 + 128 = 744 bytes
    ASSERT_EQ(page.size(), 744u);
    list.Add(Icon({page}, "A"));
    const Bytes file = Save(list, dir);
    ASSERT_EQ(file.size(), 1360u);
    ByteReader r(file);
    // The header words are the standard PE ones: MZ, the PE offset 64, the PE signature, an i386
    // machine, a 224-byte optional header and the PE32 magic.
    EXPECT_EQ(r.u16At(0), 0x5A4D);
    EXPECT_EQ(r.u32At(60), 64u);
    EXPECT_EQ(r.u32At(64), 0x4550u);
    EXPECT_EQ(r.u16At(68), 0x014C);
    EXPECT_EQ(r.u16At(84), 224);
    EXPECT_EQ(r.u16At(86), 0x010F);
    EXPECT_EQ(r.u16At(88), 0x010B);
    EXPECT_EQ(r.u32At(88 + 8), 1008u);         // SizeOfInitializedData = A
    EXPECT_EQ(r.u32At(88 + 56), 352u + 1008u); // SizeOfImage
    EXPECT_EQ(r.u32At(88 + 96 + 16), 352u);    // resource directory RVA
    EXPECT_EQ(r.u32At(88 + 96 + 20), 1003u);   // and size S
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[312])), ".rsrc");
    EXPECT_EQ(r.u32At(312 + 8), 1003u);
    EXPECT_EQ(r.u32At(312 + 16), 1008u);
    EXPECT_EQ(r.u32At(312 + 36), 0x40000040u);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), file.begin() + 584));
    // Group directory: {0, 1, 1} and the entry for page 1.
    EXPECT_EQ(r.u16At(1328 + 2), 1);
    EXPECT_EQ(r.u16At(1328 + 4), 1);
    EXPECT_EQ(file[1328 + 6], 32);
    EXPECT_EQ(file[1328 + 7], 32);
    EXPECT_EQ(file[1328 + 8], 16); // biClrUsed
    EXPECT_EQ(r.u16At(1328 + 10), 1);
    EXPECT_EQ(r.u16At(1328 + 12), 4);
    EXPECT_EQ(r.u32At(1328 + 14), 744u);
    EXPECT_EQ(r.u16At(1328 + 18), 1);
    const Bytes names = {3, 'I', 'C', 'L', 1, 'A', 0};
    EXPECT_TRUE(std::equal(names.begin(), names.end(), file.begin() + 1348));
    // Data entries: the page at RVA 584, the group at 1328, the names at 1348.
    const std::uint32_t C = 352 + 88 + 32 * 3;
    EXPECT_EQ(r.u32At(C), 584u);
    EXPECT_EQ(r.u32At(C + 4), 744u);
    EXPECT_EQ(r.u32At(C + 16), 1328u);
    EXPECT_EQ(r.u32At(C + 20), 20u);
    EXPECT_EQ(r.u32At(C + 32), 1348u);
    EXPECT_EQ(r.u32At(C + 36), 7u);
}

// With no icons T is 1: 88 + 32 + 16 = 136 directory bytes plus the 5-byte names list give S =
// 141, padded to 144.
TEST(IclWrite, EmptyListHoldsOnlyTheNamesList) {
    TempDir dir;
    TQvIconList list;
    const Bytes file = Save(list, dir);
    ASSERT_EQ(file.size(), 352u + 144u);
    ByteReader r(file);
    EXPECT_EQ(r.u32At(312 + 8), 141u);
    const Bytes names = {3, 'I', 'C', 'L', 0};
    EXPECT_TRUE(std::equal(names.begin(), names.end(), file.begin() + 352 + 88 + 48));
}

// Leading and trailing blanks, tab included, are trimmed; blank or missing names become Icon plus
// the 1-based position, and the list starts with the ICL marker.
TEST(IclWrite, NamesAreTrimmedAndBlankNamesBecomeIconN) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}, "  Open\t"));
    list.Add(Icon({Page(16, 16, 4, 1)}, "Save"));
    list.Add(Icon({Page(16, 16, 4, 2)}, "   "));
    list.Add(Icon({Page(16, 16, 4, 3)}));
    TQvIcl icl;
    Save(list, dir, &icl);
    EXPECT_EQ(icl.NamesList(), (std::vector<std::string>{"ICL", "Open", "Save", "Icon 3", "Icon 4"}));
}

TEST(IclWrite, TimeStampsAreTodaysDayNumber) {
    // Day 1 is 1 January of year 1, and century years follow the Gregorian leap rule, as the last
    // two checks show.
    EXPECT_EQ(DayNumber(1, 1, 1), 1u);
    EXPECT_EQ(DayNumber(1, 12, 31), 365u);
    EXPECT_EQ(DayNumber(1899, 12, 30), 693594u);
    EXPECT_EQ(DayNumber(1970, 1, 1), 719163u);
    EXPECT_EQ(DayNumber(2000, 3, 1), DayNumber(2000, 2, 28) + 2); // 2000 is a leap year
    EXPECT_EQ(DayNumber(1900, 3, 1), DayNumber(1900, 2, 28) + 1); // 1900 is not

    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}));
    // Sampling the day before and after the save allows for the date changing during it.
    const std::uint32_t before = CurrentDayNumber();
    const Bytes file = Save(list, dir);
    const std::uint32_t after = CurrentDayNumber();
    ByteReader r(file);
    // Byte 72 is the time stamp in the PE file header that follows the signature at 64.
    const std::uint32_t stamp = r.u32At(72);
    EXPECT_TRUE(stamp == before || stamp == after);
    // Root, the three type directories and the three language directories carry the same stamp.
    const std::uint32_t T = 3;
    // With one page and one group: root at 0, type directories at 40, 64 and 88 (each 16 bytes
    // plus 8 per entry), language directories from 88 + 8T, 24 bytes apart; each stamp sits at
    // byte 4.
    std::vector<std::uint32_t> dirs = {0, 40, 56 + 8, 72 + 16};
    for (std::uint32_t k = 0; k < T; ++k)
        dirs.push_back(88 + 8 * T + 24 * k);
    for (auto d : dirs)
        EXPECT_EQ(r.u32At(352 + d + 4), stamp) << "directory at " << d;
}

// An icon with no pages gets no group and no name, so Third stays second in the names list and
// reads back as the second icon.
TEST(IclWrite, IconsWithoutPagesAreLeftOut) {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}, "First"));
    list.Add(Icon({}, "Empty"));
    list.Add(Icon({Page(32, 32)}, "Third"));
    TQvIcl icl;
    Save(list, dir, &icl);
    EXPECT_EQ(icl.NamesList(), (std::vector<std::string>{"ICL", "First", "Third"}));
    TQvIconList back;
    int count = 0;
    ASSERT_TRUE(icl.LoadFromFile(dir / "out.icl", back, count)) << icl.LastError;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(back.Items(1).Name(), "Third");
}

// 256 does not fit a byte and is written as 0; the PNG page gets one plane and a bit count of 32,
// and as the only page it ends right where the group begins.
TEST(IclWrite, PngPageEntryGivesOnePlaneAndThePngDepth) {
    TempDir dir;
    TQvIconList list;
    const Bytes png = PngPage(256, 256, 8, 6);
    list.Add(Icon({png}, "Big"));
    ASSERT_EQ(list.Items(0).PageCount(), 1);
    const Bytes file = Save(list, dir);
    ByteReader r(file);
    const std::uint32_t T = 3, N = 1, P = 1;
    const std::uint32_t group = 352 + 88 + 48 * T + static_cast<std::uint32_t>(png.size());
    (void)N, (void)P;
    EXPECT_EQ(file[group + 6], 0); // 256 as a byte
    EXPECT_EQ(file[group + 7], 0);
    EXPECT_EQ(r.u16At(group + 10), 1);
    EXPECT_EQ(r.u16At(group + 12), 32);
    EXPECT_EQ(r.u32At(group + 14), png.size());
}

// The library written over 5000 bytes is shorter, so a size below 5000 and a multiple of 16 shows
// none of the old tail remains.
TEST(IclWrite, SavingOverAnExistingFileReplacesItCompletely) {
    TempDir dir;
    const std::string path = dir / "out.icl";
    WriteFile(path, Bytes(5000, 0xAB));
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}, "A"));
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(path, list)) << icl.LastError;
    const Bytes file = ReadFile(path);
    EXPECT_EQ(file.size() % 16, 0u);
    EXPECT_LT(file.size(), 5000u);
    EXPECT_EQ(file[0], 'M');
}

TEST(IclWrite, AFailedSaveLeavesThePreviousLibraryIntact) {
    TempDir dir;
    const std::string path = dir / "out.icl";
    const Bytes previous(300, 0x5A);
    WriteFile(path, previous);
    TQvIconList list;
    list.Add(Icon({Page(16, 16)}, "A"));
    TQvIcl icl;
    // Root ignores folder permissions, so the unwritable-folder case runs only for other users.
    if (geteuid() != 0) {
        // A folder that cannot take the temporary file: the save fails before touching the target.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
        const bool saved = icl.SaveToFile(path, list);
        // Permissions are restored before the checks so the folder is writable again even if one
        // fails.
        chmod(dir.Path().c_str(), 0700);
        EXPECT_FALSE(saved);
        EXPECT_EQ(icl.LastError, "Cannot create file " + path);
        EXPECT_EQ(ReadFile(path), previous);
    }
    // A target that cannot be replaced at the end (a folder of that name): the save fails at the
    // rename, what was there stays, and no temporary file is left behind.
    const std::string folder = dir / "taken.icl";
    // A folder in place of the target makes the final rename fail after the temporary file was
    // written.
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/inside", previous);
    EXPECT_FALSE(icl.SaveToFile(folder, list));
    EXPECT_FALSE(icl.LastError.empty());
    EXPECT_EQ(ReadFile(folder + "/inside"), previous);
    // Counting folder entries shows the temporary file was removed after the failed rename.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        (void)e, ++entries;
    EXPECT_EQ(entries, 2); // out.icl and taken.icl
}

// A missing parent folder fails when the temporary file is created, with the same message as the
// unwritable folder, and leaves no target behind.
TEST(IclWrite, AFolderThatDoesNotExistCannotBeCreated) {
    TempDir dir;
    const std::string path = dir / "missing/out.icl";
    TQvIconList list;
    TQvIcl icl;
    EXPECT_FALSE(icl.SaveToFile(path, list));
    EXPECT_EQ(icl.LastError, "Cannot create file " + path);
    EXPECT_FALSE(std::filesystem::exists(path));
}
