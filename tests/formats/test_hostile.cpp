// Damaged input: every fixture cut at every length, and header fields overwritten, must give a
// clear failure or a partial read — never a crash, a hang or an unbounded allocation (the
// sanitizer build runs these).
#include <gtest/gtest.h>

#include "formats/Builders.h"
#include "formats/TempDir.h"
#include "formats/uICL.h"
#include "formats/uIcoFile.h"
#include "formats/uQvIlb.h"
#include "platform/ByteReader.h"

using namespace vellorin;
using namespace fixtures;

namespace {

std::size_t PageBytes(const TQvIconList& list) {
    std::size_t n = 0;
    for (int i = 0; i < list.Count(); ++i)
        for (int k = 0; k < list.Items(i).PageCount(); ++k)
            n += list.Items(i).PageSize(static_cast<std::uint16_t>(k));
    return n;
}

// Reads the bytes with the library reader; checks that a failure says why and that no read
// copies more image bytes than the budget of eight times the file.
void ReadLibrary(const Bytes& file) {
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    const bool ok = icl.LoadFromBytes(file, "x.icl", list, count);
    if (!ok) {
        EXPECT_FALSE(icl.LastError.empty());
    }
    EXPECT_LE(count, list.Count());
    EXPECT_LE(PageBytes(list), file.size() * 8 + (1u << 20));
}

void ReadOthers(const Bytes& file) {
    TQvIconList list;
    int count = 0;
    std::string error;
    if (!ReadIconFileBytes(file, "x.ico", list, count, error)) {
        EXPECT_FALSE(error.empty());
    }
    TQvIlb ilb;
    if (!ilb.LoadFromBytes(file, list, count)) {
        EXPECT_FALSE(ilb.LastError.empty());
    }
}

Bytes WrittenLibrary() {
    TempDir dir;
    TQvIconList list;
    list.Add(Icon({Page(16, 16, 4, 1)}, "One"));
    list.Add(Icon({Page(16, 16, 1, 2), Page(8, 8, 4, 3)}, "Two"));
    TQvIcl icl;
    EXPECT_TRUE(icl.SaveToFile(dir / "lib.icl", list));
    return ReadFile(dir / "lib.icl");
}

Bytes NeLibrary() {
    NeFile ne;
    ne.Images = {Page(16, 16, 4, 1), Page(8, 8, 1, 2)};
    ne.Groups = {{{1, 2}}, {{2}}};
    ne.Names = {"ICL", "A", "B"};
    return ne.Build();
}

Bytes IlbLibrary() {
    IlbFile f;
    f.Version = 2;
    f.Records = {IlbRecord({Page(16, 16)}, "One"), IlbRecord({Page(8, 8, 1), Page(16, 16, 4, 5)}, "Two")};
    return f.Build();
}

} // namespace

TEST(Hostile, EveryFixtureCutAtEveryLength) {
    const Bytes library = WrittenLibrary(), ne = NeLibrary(), ilb = IlbLibrary();
    const Bytes ico = IcoFile({Page(16, 16), Page(8, 8, 1)});
    for (const Bytes* fixture : {&library, &ne}) {
        for (std::size_t n = 0; n < fixture->size(); ++n) {
            SCOPED_TRACE(n);
            ReadLibrary(Bytes(fixture->begin(), fixture->begin() + static_cast<std::ptrdiff_t>(n)));
        }
    }
    for (const Bytes* fixture : {&ilb, &ico})
        for (std::size_t n = 0; n < fixture->size(); ++n)
            ReadOthers(Bytes(fixture->begin(), fixture->begin() + static_cast<std::ptrdiff_t>(n)));
}

TEST(Hostile, EveryHeaderWordOverwritten) {
    // Each 16-bit word of the headers and directories in turn set to values that break sizes,
    // counts and offsets; the image bytes are left alone (they are never interpreted).
    const Bytes library = WrittenLibrary(), ne = NeLibrary(), ilb = IlbLibrary();
    const Bytes ico = IcoFile({Page(16, 16), Page(8, 8, 1)});
    const std::uint16_t values[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
    auto each = [&](const Bytes& fixture, std::size_t end, auto read) {
        for (std::size_t at = 0; at + 1 < std::min(end, fixture.size()); at += 2) {
            for (auto v : values) {
                Bytes f = fixture;
                f[at] = static_cast<std::uint8_t>(v);
                f[at + 1] = static_cast<std::uint8_t>(v >> 8);
                read(f);
            }
        }
    };
    const std::size_t libraryHeaders = 352 + 88 + 48 * 6;
    each(library, libraryHeaders, ReadLibrary);
    each(ne, 64 + 64 + 2 + 8 + 24 + 8 + 24 + 2 + 8, ReadLibrary);
    each(ilb, 60, ReadOthers);
    each(ico, 6 + 32, ReadOthers);
    // The group directories and names list of the written library sit at its end.
    ByteReader r(library);
    const std::size_t groups = 352 + r.u32At(312 + 8) - (20 + 34 + 13);
    for (std::size_t at = groups; at + 1 < library.size(); at += 2) {
        for (auto v : values) {
            Bytes f = library;
            f[at] = static_cast<std::uint8_t>(v);
            f[at + 1] = static_cast<std::uint8_t>(v >> 8);
            ReadLibrary(f);
        }
    }
}

TEST(Hostile, DirectoryPointingAtItselfEndsTheWalk) {
    Bytes file = WrittenLibrary();
    ByteWriter w;
    w.buffer() = file;
    // The RT_ICON type entry of the root points back at the root.
    w.patch32le(352 + 16 + 4, 0x80000000u);
    TQvIconList list;
    TQvIcl icl;
    int count = 0;
    // The root is walked once: no image is collected, so the groups yield nothing.
    EXPECT_TRUE(icl.LoadFromBytes(w.buffer(), "x.icl", list, count)) << icl.LastError;
    EXPECT_EQ(count, 0);
    // The first image's name entry points back at its type directory: that image is lost, the
    // group that has only it yields no icon, the other group is read.
    w.patch32le(352 + 16 + 4, 0x80000000u + 40);
    w.patch32le(352 + 40 + 16 + 4, 0x80000000u + 40);
    EXPECT_TRUE(icl.LoadFromBytes(w.buffer(), "x.icl", list, count)) << icl.LastError;
    EXPECT_EQ(count, 1);
}

TEST(Hostile, ManyGroupsSharingOneLargeImageStopAtTheBudget) {
    // A 64 KiB image referenced by all 2000 groups of a 200 KiB file: 130 MB copied without a bound.
    TQvIconList seed;
    seed.Add(Icon({Page(128, 128, 32, 1)}, "big"));
    for (int i = 0; i < 1999; ++i)
        seed.Add(Icon({Page(1, 1, 1, static_cast<std::uint8_t>(i))}));
    TempDir dir;
    TQvIcl icl;
    ASSERT_TRUE(icl.SaveToFile(dir / "lib.icl", seed));
    Bytes file = ReadFile(dir / "lib.icl");
    // Point every group entry at image 1.
    ByteReader r(file);
    const std::uint32_t P = 2000, N = 2000, T = N + P + 1;
    std::uint32_t group = r.u32At(352 + 88 + 32 * T + 16 * P);
    ByteWriter w;
    w.buffer() = file;
    for (std::uint32_t m = 0; m < N; ++m) {
        w.patch16le(group + 6 + 12, 1);
        group += 20;
    }
    TQvIconList list;
    int count = 0;
    const bool ok = icl.LoadFromBytes(w.buffer(), "x.icl", list, count);
    EXPECT_LE(PageBytes(list), w.buffer().size() * 8 + (1u << 20));
    EXPECT_FALSE(ok); // the PE path stops at the bound; the NE path then rejects the file
    EXPECT_GT(list.Count(), 0);
}
