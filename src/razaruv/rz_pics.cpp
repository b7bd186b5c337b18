// SoftImage PIC: a 104-byte big-endian header, a chain of channel packets (which of red, green,
// blue and alpha each packet carries and how it is coded), then per scanline, top first, the data
// of each packet: uncompressed, pure run-length or mixed run-length. Writes 24-bit images.
#include <cstring>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

// These are the first four bytes, read big-endian; a mismatch means the file is not this format.
constexpr std::uint32_t kMagic = 0x5380F634;
// The packet chain starts right after the fixed header.
constexpr std::size_t kHeader = 104;
// These are the channel bits of a packet's mask; the low nibble must be zero.
enum : std::uint8_t { kRed = 0x80, kGreen = 0x40, kBlue = 0x20, kAlphaBit = 0x10 };
enum : std::uint8_t { kUncompressed = 0, kPureRun = 1, kMixedRun = 2 };

// A packet has a coding type (one of the three below) and a mask of the channels it carries.
struct Packet {
    std::uint8_t type = 0;
    std::uint8_t channels = 0;
};

// Offsets of a channel in our BGRA pixel, in the order a packet lists them.
std::vector<std::uint32_t> Slots(std::uint8_t mask) {
    // Red, green, blue and alpha always come in this order; a mask of 0xE0 gives slots 2, 1, 0.
    std::vector<std::uint32_t> s;
    if (mask & kRed) s.push_back(2);
    if (mask & kGreen) s.push_back(1);
    if (mask & kBlue) s.push_back(0);
    if (mask & kAlphaBit) s.push_back(3);
    return s;
}

// Decodes one packet's share of one scanline into the BGRA line.
bool DecodePacket(ByteReader& in, const Packet& p, std::uint8_t* line, std::uint32_t width) {
    const std::vector<std::uint32_t> slots = Slots(p.channels);
    const std::uint32_t n = std::uint32_t(slots.size());
    auto readPixel = [&](std::uint8_t* v) {
        for (std::uint32_t k = 0; k < n; ++k)
            v[k] = in.u8();
        return in.ok();
    };
    auto store = [&](std::uint32_t x, const std::uint8_t* v) {
        for (std::uint32_t k = 0; k < n; ++k)
            line[std::size_t(x) * 4 + slots[k]] = v[k];
    };
    std::uint8_t v[4];
    std::uint32_t x = 0;
    while (x < width) {
        // When uncompressed, every position takes one pixel of n bytes.
        if (p.type == kUncompressed) {
            if (!readPixel(v)) return false;
            store(x++, v);
            continue;
        }
        std::uint32_t count = in.u8();
        if (!in.ok()) return false;
        // A pure run is a count of 1 up to the pixels left, then one pixel repeated.
        if (p.type == kPureRun) {
            if (count == 0 || count > width - x || !readPixel(v)) return false;
            for (std::uint32_t i = 0; i < count; ++i)
                store(x++, v);
            continue;
        }
        // In mixed coding, a count below 128 means count + 1 literal pixels, so 0 gives one.
        if (count < 128) {
            // count + 1 literal pixels
            if (count + 1 > width - x) return false;
            for (std::uint32_t i = 0; i <= count; ++i) {
                if (!readPixel(v)) return false;
                store(x++, v);
            }
            continue;
        }
        // A count of 128 is followed by a 16-bit count; 129 to 255 mean count − 127 repeats, so
        // 130 gives 3.
        count = count == 128 ? in.u16be() : count - 127;
        if (!in.ok() || count == 0 || count > width - x || !readPixel(v)) return false;
        for (std::uint32_t i = 0; i < count; ++i)
            store(x++, v);
    }
    return true;
}

int LoadPic(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader in(data);
    // If the file is under four bytes the read fails, and it is reported as damaged rather than
    // foreign.
    if (in.u32be() != kMagic) return data.size() < 4 ? ER_BADIMAGE : ER_NONIMAGE;
    in.seek(88);
    if (in.u32be() != 0x50494354) return ER_BADIMAGE; // "PICT"
    // The width and height follow the "PICT" tag directly.
    const std::uint16_t width = in.u16be(), height = in.u16be();
    in.seek(kHeader);
    std::vector<Packet> packets;
    std::uint8_t allChannels = 0;
    for (;;) {
        // A nonzero chained byte means another packet follows, and every packet record must
        // declare a size of 8.
        const std::uint8_t chained = in.u8(), size = in.u8();
        Packet p;
        p.type = in.u8();
        p.channels = in.u8();
        if (!in.ok()) return ER_BADIMAGE;
        if (size != 8 || p.type > kMixedRun || (p.channels & 0x0F) || !p.channels) return ER_BADIMAGE;
        allChannels |= p.channels;
        packets.push_back(p);
        if (!chained) break;
        // Reading stops with an error once a fifth packet still claims a successor.
        if (packets.size() > 4) return ER_BADIMAGE;
    }
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    // Each coded scanline of each packet takes at least two bytes.
    if (std::uint64_t(height) * packets.size() * 2 > in.remaining()) return ER_BADIMAGE;
    // If any packet carries alpha, the image is 32-bit.
    const std::uint32_t bits = (allChannels & kAlphaBit) ? 32 : 24;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    std::vector<std::uint8_t> line(std::size_t(width) * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Channels that no packet names stay zero on each line.
        std::fill(line.begin(), line.end(), 0);
        for (const Packet& p : packets)
            if (!DecodePacket(in, p, line.data(), width)) return ER_BADIMAGE;
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* s = &line[std::size_t(x) * 4];
            // The line is BGRA, so s[2] is red.
            PutRGB(row, bits, x, s[2], s[1], s[0], s[3]);
        }
    }
    return ER_SUCCESS;
}

// Writes one mixed-run RGB packet, then each scanline top first.
int SavePic(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    // Width and height are 16-bit header fields.
    if (w > 0xFFFF || h > 0xFFFF) return ER_BADIMAGE;
    vellorin::ByteWriter out;
    out.u32be(kMagic);
    out.u32be(0x406DC28F); // version 3.71 as a float
    out.zeros(80);         // comment
    out.u32be(0x50494354);
    out.u16be(w), out.u16be(h);
    out.u32be(0x3F800000);      // pixel ratio 1.0
    out.u16be(3), out.u16be(0); // full frame
    // There is a single packet: not chained, size 8, mixed run, carrying red, green and blue.
    out.u8(0), out.u8(8), out.u8(kMixedRun), out.u8(kRed | kGreen | kBlue);
    std::vector<Rgba> line(w);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            line[x] = PixelColour(info, x, y);
        std::uint32_t x = 0;
        while (x < w) {
            std::uint32_t run = 1;
            // Runs are capped at 65535 to fit the 16-bit count.
            while (x + run < w && run < 65535 && line[x + run] == line[x])
                ++run;
            // A run of 2 to 128 is written as run + 127 (2 gives 129); longer runs are 128
            // followed by the 16-bit count, which matches the decoder.
            if (run >= 2) {
                if (run <= 128) {
                    out.u8(run + 127);
                } else {
                    out.u8(128), out.u16be(run);
                }
                out.u8(line[x].r), out.u8(line[x].g), out.u8(line[x].b);
                x += run;
                continue;
            }
            std::uint32_t lit = 1;
            // A literal stretch stops before two equal pixels so that they can start a run, and it
            // holds at most 128 pixels, written as lit − 1.
            while (x + lit < w && lit < 128 && !(x + lit + 1 < w && line[x + lit] == line[x + lit + 1]))
                ++lit;
            out.u8(lit - 1);
            for (std::uint32_t i = 0; i < lit; ++i)
                out.u8(line[x + i].r), out.u8(line[x + i].g), out.u8(line[x + i].b);
            x += lit;
        }
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pics_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPic);
}

// Saving ignores the LPSAVESTR options.
int pics_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SavePic(filename, info);
}

} // extern "C"
