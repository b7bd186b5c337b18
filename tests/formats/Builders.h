// Builders for the binary fixtures of the format tests: image pages, icons, ICO, ILB and NE
// files. Each builder makes a minimal valid file; a test changes one field of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "icon/uIconList.h"
#include "platform/Files.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// A DIB icon page: BITMAPINFOHEADER with doubled height, palette, colour bits and mask. `seed`
// varies the pixel bytes so that pages of the same size differ.
inline Bytes Page(int width, int height, int bits = 4, std::uint8_t seed = 0x12) {
    vellorin::ByteWriter w;
    const int colors = bits <= 8 ? 1 << bits : 0;
    w.u32le(40);
    w.i32le(width);
    w.i32le(2 * height);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(bits));
    w.u32le(0);
    w.u32le(0);
    w.u32le(0);
    w.u32le(0);
    w.u32le(static_cast<std::uint32_t>(colors));
    w.u32le(0);
    for (int c = 0; c < colors; ++c)
        w.u32le(0x00102030u * static_cast<std::uint32_t>(c + 1));
    const int row = (width * bits + 31) / 32 * 4;
    const int maskRow = (width + 31) / 32 * 4;
    for (int i = 0; i < row * height; ++i)
        w.u8(static_cast<std::uint8_t>(seed + i * 7));
    for (int i = 0; i < maskRow * height; ++i)
        w.u8(static_cast<std::uint8_t>(i & 1 ? 0xF0 : 0x0F));
    return w.buffer();
}

// The start of a PNG stream (signature and IHDR) as a PNG-compressed page carries it.
inline Bytes PngPage(int width, int height, int depth = 8, int colorType = 6) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    b.insert(b.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
    b.insert(b.end(), {0xDE, 0xAD, 0xBE, 0xEF}); // CRC (not checked) and a little more data
    return b;
}

inline std::unique_ptr<vellorin::TQvIcon> Icon(const std::vector<Bytes>& pages,
                                               const std::string& name = "") {
    auto icon = std::make_unique<vellorin::TQvIcon>();
    for (const auto& p : pages)
        icon->AddPage(p);
    if (!name.empty()) icon->SetName(name);
    return icon;
}

// An ICO (type 1) or CUR (type 2) file of the given pages.
inline Bytes IcoFile(const std::vector<Bytes>& pages, std::uint16_t type = 1) {
    vellorin::ByteWriter w;
    w.u16le(0);
    w.u16le(type);
    w.u16le(static_cast<std::uint16_t>(pages.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pages.size());
    for (const auto& p : pages) {
        w.u8(16);
        w.u8(16);
        w.u8(0);
        w.u8(0);
        w.u16le(1);
        w.u16le(4);
        w.u32le(static_cast<std::uint32_t>(p.size()));
        w.u32le(offset);
        offset += static_cast<std::uint32_t>(p.size());
    }
    for (const auto& p : pages)
        w.bytes(p);
    return w.buffer();
}

// One icon record of an .ilb library.
inline Bytes IlbRecord(const std::vector<Bytes>& pages, const std::string& name, int pageCount = -1) {
    vellorin::ByteWriter w;
    w.u16le(static_cast<std::uint16_t>(pageCount < 0 ? pages.size() : pageCount));
    for (const auto& p : pages) {
        w.u32le(static_cast<std::uint32_t>(p.size()));
        w.bytes(p);
    }
    w.u16le(static_cast<std::uint16_t>(name.size()));
    w.bytes(name.data(), name.size());
    return w.buffer();
}

struct IlbFile {
    std::uint16_t Version = 1;
    std::uint16_t Reserved = 0;
    std::string Signature = "QUORVA_TORVELIAN_LIBRARY";
    std::vector<std::string> Texts = {"Title", "", "Author", "Note", "x"};
    int IconCount = -1; // -1: the number of records
    bool ExtraFlag = true;
    std::string ExtraText = "extra";
    std::vector<Bytes> Records;

    Bytes Build() const {
        vellorin::ByteWriter w;
        Bytes sig(25, 0);
        for (std::size_t i = 0; i < Signature.size() && i < 25; ++i)
            sig[i] = static_cast<std::uint8_t>(Signature[i]);
        w.bytes(sig);
        w.u8(0);
        w.u16le(Version);
        w.u16le(Reserved);
        for (const auto& t : Texts)
            w.u16le(static_cast<std::uint16_t>(t.size()));
        w.u16le(static_cast<std::uint16_t>(IconCount < 0 ? Records.size() : IconCount));
        for (const auto& t : Texts)
            w.bytes(t.data(), t.size());
        if (Version == 2) {
            w.u8(ExtraFlag ? 1 : 0);
            w.u8(static_cast<std::uint8_t>(ExtraText.size()));
            w.bytes(ExtraText.data(), ExtraText.size());
        }
        for (const auto& r : Records)
            w.bytes(r);
        return w.buffer();
    }
};

// A 16-bit (NE) icon library: images and groups in the resource table, the names in the
// resident-name table.
struct NeFile {
    struct Group {
        std::vector<std::uint16_t> ImageIds; // IDs of the RT_ICON resources (without 0x8000)
    };
    std::vector<Bytes> Images; // image i has ID i + 1
    std::vector<Group> Groups;
    std::vector<std::string> Names = {"ICL"}; // resident-name strings, in order
    bool NoResidentNames = false;
    std::uint32_t Checksum = 0;
    std::uint16_t AlignShift = 4;
    std::string NeSignature = "NE";

    Bytes Build() const {
        constexpr std::uint32_t ne = 64;
        // Resource table right after the 64-byte NE header, then the names, then the data.
        vellorin::ByteWriter table;
        table.u16le(AlignShift);
        const std::uint32_t unit = 1u << AlignShift;
        const std::uint32_t tableSize = 2 + 8 + 12 * static_cast<std::uint32_t>(Images.size()) + 8 +
                                        12 * static_cast<std::uint32_t>(Groups.size()) + 2;
        vellorin::ByteWriter names;
        for (const auto& n : Names) {
            names.u8(static_cast<std::uint8_t>(n.size()));
            names.bytes(n.data(), n.size());
        }
        names.u8(0);
        std::uint32_t cursor = ne + 64 + tableSize + static_cast<std::uint32_t>(names.size());
        auto align = [&](std::uint32_t v) { return (v + unit - 1) / unit * unit; };
        std::vector<Bytes> groupData;
        for (const auto& g : Groups) {
            vellorin::ByteWriter d;
            d.u16le(0);
            d.u16le(1);
            d.u16le(static_cast<std::uint16_t>(g.ImageIds.size()));
            for (auto id : g.ImageIds) {
                const Bytes* img = id >= 1 && id <= Images.size() ? &Images[id - 1] : nullptr;
                d.u8(16);
                d.u8(16);
                d.u8(0);
                d.u8(0);
                d.u16le(1);
                d.u16le(4);
                d.u32le(img ? static_cast<std::uint32_t>(img->size()) : 100);
                d.u16le(id);
            }
            groupData.push_back(d.buffer());
        }
        std::vector<std::uint32_t> imageAt, groupAt;
        for (const auto& img : Images) {
            cursor = align(cursor);
            imageAt.push_back(cursor);
            cursor += static_cast<std::uint32_t>(img.size());
        }
        for (const auto& g : groupData) {
            cursor = align(cursor);
            groupAt.push_back(cursor);
            cursor += static_cast<std::uint32_t>(g.size());
        }
        table.u16le(0x8003);
        table.u16le(static_cast<std::uint16_t>(Images.size()));
        table.u32le(0);
        for (std::size_t i = 0; i < Images.size(); ++i) {
            table.u16le(static_cast<std::uint16_t>(imageAt[i] >> AlignShift));
            table.u16le(static_cast<std::uint16_t>((Images[i].size() + unit - 1) >> AlignShift));
            table.u16le(0x1C30);
            table.u16le(static_cast<std::uint16_t>(0x8001 + i));
            table.u32le(0);
        }
        table.u16le(0x800E);
        table.u16le(static_cast<std::uint16_t>(Groups.size()));
        table.u32le(0);
        for (std::size_t i = 0; i < Groups.size(); ++i) {
            table.u16le(static_cast<std::uint16_t>(groupAt[i] >> AlignShift));
            table.u16le(1);
            table.u16le(0x1C30);
            table.u16le(static_cast<std::uint16_t>(0x8001 + i));
            table.u32le(0);
        }
        table.u16le(0);

        vellorin::ByteWriter f;
        f.u16le(0x5A4D);
        f.zeros(58);
        f.u32le(ne);
        f.bytes(NeSignature.data(), 2);
        f.zeros(6);
        f.u32le(Checksum);
        f.zeros(24);
        f.u16le(64);                                                               // resource table
        f.u16le(NoResidentNames ? 0 : static_cast<std::uint16_t>(64 + tableSize)); // resident names
        f.zeros(24);
        f.bytes(table.buffer());
        f.bytes(names.buffer());
        for (std::size_t i = 0; i < Images.size(); ++i) {
            f.zeros(imageAt[i] - f.size());
            f.bytes(Images[i]);
        }
        for (std::size_t i = 0; i < groupData.size(); ++i) {
            f.zeros(groupAt[i] - f.size());
            f.bytes(groupData[i]);
        }
        return f.buffer();
    }
};

// Pages of an icon as plain byte vectors, for comparisons.
inline std::vector<Bytes> PagesOf(const vellorin::TQvIcon& icon) {
    std::vector<Bytes> out;
    for (int k = 0; k < icon.PageCount(); ++k) {
        auto p = icon.Page(static_cast<std::uint16_t>(k));
        out.emplace_back(p.begin(), p.end());
    }
    return out;
}

} // namespace fixtures
