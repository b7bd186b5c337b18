// The benchmark library: icons of four pages (16 and 32 pixels at 4 and 8 bits) whose bytes
// follow from the icon's number, named "Icon number N", written as a library file.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/ByteWriter.h"

namespace vellorin::bench {

inline std::vector<std::uint8_t> MakePage(int size, int bits, std::uint32_t seed) {
    ByteWriter w;
    const int colors = bits <= 8 ? 1 << bits : 0;
    w.u32le(40);
    w.i32le(size);
    w.i32le(2 * size);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(bits));
    w.zeros(16);
    w.u32le(static_cast<std::uint32_t>(colors));
    w.u32le(0);
    const int bytes = colors * 4 + (size * bits + 31) / 32 * 4 * size + (size + 31) / 32 * 4 * size;
    for (int i = 0; i < bytes; ++i)
        w.u8(static_cast<std::uint8_t>(seed * 31 + i));
    return w.buffer();
}

// Writes a library of `icons` icons to `path` (aborting when it cannot: a benchmark without its
// file measures nothing) and gives the bytes of all its pages.
inline std::size_t WriteBenchLibrary(const std::string& path, int icons) {
    std::size_t pageBytes = 0;
    TQvIconList list;
    for (int i = 0; i < icons; ++i) {
        auto icon = std::make_unique<TQvIcon>();
        for (const auto& [size, bits] : {std::pair{16, 4}, {16, 8}, {32, 4}, {32, 8}}) {
            auto page = MakePage(size, bits, static_cast<std::uint32_t>(i));
            pageBytes += page.size();
            icon->AddPage(page);
        }
        icon->SetName("Icon number " + std::to_string(i));
        list.Add(std::move(icon));
    }
    TQvIcl icl;
    if (!icl.SaveToFile(path, list)) std::abort();
    return pageBytes;
}

} // namespace vellorin::bench
