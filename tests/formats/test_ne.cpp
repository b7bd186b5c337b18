// 16-bit (NE) icon libraries: header checks, the resource table, names from the resident-name
// table and default names.
#include <gtest/gtest.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"

using namespace vellorin;
using namespace fixtures;

namespace {

NeFile ThreeIcons() {
    NeFile ne;
    ne.Images = {Page(16, 16, 4, 1), Page(32, 32, 4, 2), Page(16, 16, 1, 3), Page(32, 32, 8, 4)};
    ne.Groups = {{{1, 2}}, {{3}}, {{4}}};
    ne.Names = {"ICL", "Open", "Save", "Close"};
    return ne;
}

struct Result {
    bool Ok;
    int Count;
    std::string Error;
};

Result Load(const Bytes& file, TQvIconList& list, const std::string& name = "old.icl") {
    TempDir dir;
    WriteFile(dir / name, file);
    TQvIcl icl;
    Result r{};
    r.Ok = icl.LoadFromFile(dir / name, list, r.Count);
    r.Error = icl.LastError;
    return r;
}

std::vector<std::string> Names(const TQvIconList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Items(i).Name());
    return out;
}

} // namespace

// Group one has entries for images 1 and 2, so its icon gets both pages in entry order. The first
// name, "ICL", is not given to any icon, so the three groups take "Open", "Save" and "Close".
TEST(NeLibrary, GroupsBecomeIconsWithTheirImagesAndNames) {
    const NeFile ne = ThreeIcons();
    TQvIconList list;
    Result r = Load(ne.Build(), list);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Count, 3);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Open", "Save", "Close"}));
    // Entries are 1-based image numbers: entries 1 and 2 pick Images[0] and Images[1].
    EXPECT_EQ(PagesOf(list.Items(0)), (std::vector<Bytes>{ne.Images[0], ne.Images[1]}));
    EXPECT_EQ(PagesOf(list.Items(2)), (std::vector<Bytes>{ne.Images[3]}));
}

TEST(NeLibrary, JunkBeforeTheMarkerIsSkipped) {
    NeFile ne = ThreeIcons();
    // Only names after "icl" are used. That leaves "A" and "B" for three groups, so the third
    // group falls back to a default name.
    ne.Names = {"MODULE", "x", "icl", "A", "B"};
    TQvIconList list;
    ASSERT_TRUE(Load(ne.Build(), list).Ok);
    // The default name is the file's base name "old" plus the 1-based group index in three digits:
    // group 3 gives "old 003".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "old 003"}));
}

TEST(NeLibrary, NoResidentNameTableGivesDefaultNames) {
    NeFile ne = ThreeIcons();
    // With no resident-name table at all, every group takes a default name built from the
    // "old.icl" file name.
    ne.NoResidentNames = true;
    TQvIconList list;
    ASSERT_TRUE(Load(ne.Build(), list).Ok);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"old 001", "old 002", "old 003"}));
}

TEST(NeLibrary, GroupWhoseImagesAreMissingIsNotCounted) {
    NeFile ne = ThreeIcons();
    // Group two names only absent images 7 and 9, so it yields no icon. Group three keeps image 2
    // and drops the absent 8.
    ne.Groups = {{{1}}, {{7, 9}}, {{2, 8}}};
    TQvIconList list;
    Result r = Load(ne.Build(), list);
    ASSERT_TRUE(r.Ok) << r.Error;
    // Two icons remain out of three groups. Item 1 is group three, which holds only Images[1].
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(PagesOf(list.Items(1)), (std::vector<Bytes>{ne.Images[1]}));
}

// Each case either edits the fixture, leaving the byte buffer empty, or fills the buffer with the
// exact bytes to load.
struct NeReject {
    const char* Label;
    void (*Change)(NeFile&, Bytes&);
    const char* Expected;
};
// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const NeReject& c, std::ostream* os) {
    *os << "NE file, " << c.Label;
}

class NeRejected : public ::testing::TestWithParam<NeReject> {};

TEST_P(NeRejected, WithTheLibraryMessage) {
    NeFile ne = ThreeIcons();
    Bytes file;
    GetParam().Change(ne, file);
    // An empty buffer means the case only changed the fixture, so the file is built from it now.
    if (file.empty()) file = ne.Build();
    TQvIconList list;
    Result r = Load(file, list);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, GetParam().Expected);
    // A rejected file leaves no partial icons in the list.
    EXPECT_EQ(list.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeRejected,
    ::testing::Values(
        NeReject{"NonZeroChecksum", [](NeFile& ne, Bytes&) { ne.Checksum = 0x1234; },
                 "The file is not icon library"},
        NeReject{"NotNe", [](NeFile& ne, Bytes&) { ne.NeSignature = "LE"; }, "The file is not icon library"},
        NeReject{"NotExecutable", [](NeFile&, Bytes& f) { f = {'G', 'I', 'F', '8', '9', 'a', 0, 0}; },
                 "This file is not icon library"},
        NeReject{"NewHeaderPastTheEnd",
                 [](NeFile& ne, Bytes& f) {
                     f = ne.Build();
                     // Offset 60 holds the DOS header's pointer to the new header. The low bytes
                     // 0xF0 0xFF make it 65520, beyond this small file.
                     f[60] = 0xF0, f[61] = 0xFF;
                 },
                 "The file is not icon library"},
        NeReject{"ResourceTablePastTheEnd",
                 [](NeFile& ne, Bytes& f) {
                     f = ne.Build();
                     // 64 + 36 addresses the NE header's resource-table offset, given a new header
                     // at 64; 0xFFFF points past the file.
                     f[64 + 36] = 0xFF, f[64 + 37] = 0xFF;
                 },
                 "The resource table of the icon library is damaged"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(NeLibrary, CutGroupEndsTheReadAndKeepsTheIconsBeforeIt) {
    Bytes file = ThreeIcons().Build();
    file.resize(file.size() - 20); // the last group directory is the last item of the file
    TQvIconList list;
    Result r = Load(file, list);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "The resource table of the icon library is damaged");
    // The two groups read before the cut one are kept even though the load reports failure.
    EXPECT_EQ(list.Count(), 2);
}

TEST(NeLibrary, ImageClaimingMoreThanTheFileHoldsIsSkipped) {
    NeFile ne = ThreeIcons();
    Bytes file = ne.Build();
    // The first group's first entry: its bytes-in-resource field, in the group data at the end.
    // Search backwards for the first group directory {0, 1, 2 entries, width 16}.
    std::size_t at = 0;
    // A group directory is reserved 0, type 1 and entry count 2, and its first 14-byte entry
    // starts with the width at +6. Starting 40 bytes before the end keeps i + 6 inside the buffer.
    for (std::size_t i = file.size() - 40; i > 0; --i)
        if (file[i] == 0 && file[i + 2] == 1 && file[i + 4] == 2 && file[i + 6] == 16) {
            at = i;
            break;
        }
    // at stays 0 when no directory matched.
    ASSERT_NE(at, 0u);
    // The entry's bytes-in-resource field sits 8 bytes into the entry. Setting its high byte to
    // 0x7F claims at least 0x7F000000 bytes.
    file[at + 6 + 8 + 3] = 0x7F; // ~2 GiB
    TQvIconList list;
    Result r = Load(file, list);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Count, 3);
    // The oversized image is dropped, but its group still counts, keeping only the second image.
    EXPECT_EQ(PagesOf(list.Items(0)), (std::vector<Bytes>{ne.Images[1]}));
}
