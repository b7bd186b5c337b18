// Wavefront RLA (Advanced Visualizer): a 740-byte header, a table of scanline offsets (bottom
// row first), and per scanline one run-length coded block per channel (colour, then matte).
// Reads 8-bit channels (grey, RGB, with or without matte); writes 24-bit RGB.
#include <cstring>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

constexpr std::size_t kHeader = 740;
// Offsets of the header fields used here.
constexpr std::size_t kActiveWindow = 8, kStorageType = 18, kRevision = 26, kChanBits = 658;

// Decodes one channel block: a signed count byte, >= 0 a run of count+1 copies of the next
// byte, < 0 that many literal bytes.
bool DecodeChannel(ByteReader in, std::uint8_t* out, std::uint32_t width) {
    std::uint32_t x = 0;
    while (x < width) {
        auto n = static_cast<std::int8_t>(in.u8());
        if (!in.ok()) return false;
        if (n >= 0) {
            std::uint32_t count = std::uint32_t(n) + 1;
            std::uint8_t v = in.u8();
            if (!in.ok() || count > width - x) return false;
            std::memset(out + x, v, count);
            x += count;
        } else {
            std::uint32_t count = std::uint32_t(-n);
            auto b = in.bytes(count);
            if (!in.ok() || count > width - x) return false;
            std::memcpy(out + x, b.data(), count);
            x += count;
        }
    }
    return true;
}

int LoadRla(LPINFOSTR info, std::span<const std::uint8_t> data) {
    if (data.size() < kHeader) return ER_BADIMAGE;
    ByteReader h(data);
    h.seek(kActiveWindow);
    const auto left = std::int16_t(h.u16be()), right = std::int16_t(h.u16be());
    const auto bottom = std::int16_t(h.u16be()), top = std::int16_t(h.u16be());
    h.seek(kStorageType);
    const std::uint16_t storage = h.u16be(), channels = h.u16be(), mattes = h.u16be();
    h.seek(kRevision);
    const std::uint16_t revision = h.u16be();
    h.seek(kChanBits);
    const std::uint16_t chanBits = h.u16be();
    if (right < left || top < bottom) return ER_BADIMAGE;
    const std::uint32_t width = std::uint32_t(right - left) + 1, height = std::uint32_t(top - bottom) + 1;
    if (channels != 1 && channels != 3)
        return revision == 0xFFFE || channels == 0 ? ER_BADIMAGE : ER_NSIMGFOR;
    if (mattes > 1 || storage != 0 || (chanBits != 0 && chanBits != 8)) return ER_NSIMGFOR;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    if (std::uint64_t(height) * 4 > data.size() - kHeader) return ER_BADIMAGE;
    // A run of two bytes repeats a value at most 128 times: at most 64 values a byte.
    if (!PixelsFitInput(data.size(), width, std::uint64_t(height) * (channels + mattes), 64))
        return ER_BADIMAGE;

    const std::uint32_t bits = mattes ? 32 : channels == 1 ? 8 : 24;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    if (bits == 8) SetGreyPalette(info, 256);
    ByteReader table(data);
    table.seek(kHeader);
    std::vector<std::uint8_t> line(width);
    for (std::uint32_t fy = 0; fy < height; ++fy) {
        const std::uint32_t offset = table.u32be();
        ByteReader in(data);
        if (!table.ok() || !in.seek(offset)) return ER_BADIMAGE;
        std::uint8_t* row = Row(info, height - 1 - fy);
        for (std::uint32_t c = 0; c < std::uint32_t(channels) + mattes; ++c) {
            const std::uint16_t length = in.u16be();
            ByteReader block = in.sub(in.pos(), length);
            if (!in.ok() || !block.ok() || !DecodeChannel(block, line.data(), width)) return ER_BADIMAGE;
            in.skip(length);
            for (std::uint32_t x = 0; x < width; ++x) {
                if (bits == 8) {
                    row[x] = line[x];
                } else if (c < channels) {
                    std::uint8_t* p = row + std::size_t(x) * (bits / 8);
                    if (channels == 1)
                        p[0] = p[1] = p[2] = line[x];
                    else
                        p[2 - c] = line[x];
                } else {
                    row[std::size_t(x) * 4 + 3] = line[x];
                }
            }
        }
    }
    return ER_SUCCESS;
}

// Codes one channel: runs of 2 or more as (count-1, value), the rest as literal blocks.
void EncodeChannel(vellorin::ByteWriter& out, const std::vector<std::uint8_t>& v) {
    std::size_t i = 0;
    while (i < v.size()) {
        std::size_t run = 1;
        while (i + run < v.size() && run < 128 && v[i + run] == v[i])
            ++run;
        if (run >= 2) {
            out.u8(std::uint8_t(run - 1)), out.u8(v[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;
        while (i + lit < v.size() && lit < 128 && !(i + lit + 1 < v.size() && v[i + lit] == v[i + lit + 1]))
            ++lit;
        out.u8(std::uint8_t(-std::int32_t(lit)));
        out.bytes(std::span<const std::uint8_t>(v.data() + i, lit));
        i += lit;
    }
}

void PutText(vellorin::ByteWriter& out, std::size_t at, const char* s) {
    std::memcpy(out.buffer().data() + at, s, std::strlen(s));
}

int SaveRla(const char* filename, LPINFOSTR info) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    const std::uint32_t w = info->width, h = info->height;
    if (w > 0x7FFF || h > 0x7FFF) return ER_BADIMAGE;
    vellorin::ByteWriter out;
    for (int k = 0; k < 2; ++k) // window and active window
        out.u16be(0), out.u16be(w - 1), out.u16be(0), out.u16be(h - 1);
    out.u16be(1), out.u16be(0), out.u16be(3), out.u16be(0), out.u16be(0), out.u16be(0xFFFE);
    out.zeros(kHeader - out.size());
    PutText(out, 28, "2.2");
    PutText(out, 580, "rgb"); // channel names
    out.buffer()[kChanBits + 1] = 8;
    PutText(out, 700, "rgb"); // colour space

    // Scanline offsets are filled in as the scanlines are written, bottom row first.
    const std::size_t tableAt = out.size();
    out.zeros(std::size_t(h) * 4);
    std::vector<std::uint8_t> channel(w);
    vellorin::ByteWriter block;
    for (std::uint32_t fy = 0; fy < h; ++fy) {
        const std::uint32_t y = h - 1 - fy;
        const std::size_t at = out.size();
        for (int k = 0; k < 4; ++k)
            out.buffer()[tableAt + fy * 4 + k] = std::uint8_t(at >> (24 - 8 * k));
        for (int c = 0; c < 3; ++c) {
            for (std::uint32_t x = 0; x < w; ++x) {
                Rgba p = PixelColour(info, x, y);
                channel[x] = c == 0 ? p.r : c == 1 ? p.g : p.b;
            }
            block.buffer().clear();
            EncodeChannel(block, channel);
            out.u16be(std::uint32_t(block.size()));
            out.bytes(block.buffer());
        }
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int rla_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadRla);
}

int rla_save_image(const char* filename, LPINFOSTR info, LPSAVESTR) {
    return razaruv::c2::SaveRla(filename, info);
}

} // extern "C"
