// Animated cursors built by hand from the RIFF layout, for tests of the codecs and importers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Files.h"

namespace fixtures {

using vellorin::ByteWriter;

inline std::uint32_t RiffTag(const char* s) {
    return std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16 |
           std::uint32_t(s[3]) << 24;
}

// An animated cursor from the RIFF layout: "anih" header, "rate" and "seq " chunks and a
// "fram" list of icon chunks, each a complete icon file.
inline std::vector<std::uint8_t> AnimatedCursor(const std::vector<std::vector<std::uint8_t>>& frames,
                                                const std::vector<std::uint32_t>& rates,
                                                const std::vector<std::uint32_t>& seq) {
    ByteWriter body;
    body.u32le(RiffTag("ACON"));
    body.u32le(RiffTag("anih")), body.u32le(36);
    body.u32le(36), body.u32le(std::uint32_t(frames.size())),
        body.u32le(std::uint32_t(seq.empty() ? frames.size() : seq.size()));
    body.u32le(0), body.u32le(0), body.u32le(0), body.u32le(0);
    body.u32le(6), body.u32le(1 | (seq.empty() ? 0 : 2)); // default rate 6 jiffies; AF_ICON, AF_SEQUENCE
    if (!rates.empty()) {
        body.u32le(RiffTag("rate")), body.u32le(std::uint32_t(rates.size() * 4));
        for (auto r : rates)
            body.u32le(r);
    }
    if (!seq.empty()) {
        body.u32le(RiffTag("seq ")), body.u32le(std::uint32_t(seq.size() * 4));
        for (auto s : seq)
            body.u32le(s);
    }
    ByteWriter list;
    list.u32le(RiffTag("fram"));
    for (const auto& f : frames) {
        list.u32le(RiffTag("icon")), list.u32le(std::uint32_t(f.size()));
        list.bytes(f);
        list.align(2);
    }
    body.u32le(RiffTag("LIST")), body.u32le(std::uint32_t(list.size()));
    body.bytes(list.buffer());
    ByteWriter file;
    file.u32le(RiffTag("RIFF")), file.u32le(std::uint32_t(body.size()));
    file.bytes(body.buffer());
    return file.buffer();
}

} // namespace fixtures
