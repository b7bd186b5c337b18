// Adobe Photoshop (PSD): the merged image at the end of the file, in bitmap, grey, duotone,
// indexed, RGB and CMYK modes at 1, 8 or 16 bits per channel, raw or PackBits coded.
#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

enum : std::uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

int LoadPsd(LPINFOSTR info, std::span<const std::uint8_t> data) {
    ByteReader in(data);
    if (in.u32be() != 0x38425053) return data.size() < 4 ? ER_BADIMAGE : ER_NONIMAGE; // "8BPS"
    const std::uint16_t version = in.u16be();
    in.skip(6);
    const std::uint16_t channels = in.u16be();
    const std::uint32_t height = in.u32be(), width = in.u32be();
    const std::uint16_t depth = in.u16be(), mode = in.u16be();
    if (!in.ok()) return ER_BADIMAGE;
    if (version != 1) return ER_NSIMGFOR; // large documents (version 2) use 64-bit lengths
    if (channels < 1 || channels > 56) return ER_BADIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    std::uint32_t needChannels;
    switch (mode) {
    case kBitmap:
        needChannels = 1;
        if (depth != 1) return ER_BADIMAGE;
        break;
    case kGrey:
    case kDuotone:
    case kIndexed:
        needChannels = 1;
        break;
    case kRgb:
        needChannels = 3;
        break;
    case kCmyk:
        needChannels = 4;
        break;
    default:
        return ER_NSIMGFOR;
    }
    if (mode != kBitmap && depth != 8 && depth != 16) return ER_NSIMGFOR;
    if (mode == kIndexed && depth != 8) return ER_BADIMAGE;
    if (channels < needChannels) return ER_BADIMAGE;

    const std::uint32_t modeLength = in.u32be();
    auto modeData = in.bytes(modeLength);
    if (mode == kIndexed && modeLength < 768) return ER_BADIMAGE;
    in.skip(in.u32be()); // image resources
    in.skip(in.u32be()); // layers and masks
    const std::uint16_t compression = in.u16be();
    if (!in.ok()) return ER_BADIMAGE;
    if (compression > 1) return ER_NSIMGFOR;

    // The channels read: the colour ones, and alpha after RGB when present.
    const bool alpha = mode == kRgb && channels >= 4;
    const std::uint32_t used = needChannels + (alpha ? 1 : 0);
    const std::uint64_t rowBytes =
        depth == 1 ? (std::uint64_t(width) + 7) / 8 : std::uint64_t(width) * (depth / 8);
    const std::uint64_t rows = std::uint64_t(height) * channels;
    // Two PackBits bytes give at most 128, so coded data can be at most 64 times smaller.
    const std::uint64_t payload = rowBytes * std::uint64_t(height) * used;
    if (compression == 0 ? payload > in.remaining()
                         : rows * 2 > in.remaining() || payload > in.remaining() * 64)
        return ER_BADIMAGE;

    const std::uint32_t bits = mode == kBitmap ? 1 : needChannels == 1 ? 8 : alpha ? 32 : 24;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    if (mode == kBitmap) {
        // A set bit is black.
        info->pal_count = 2;
        info->palette[0] = PALITEM{255, 255, 255, 0};
        info->palette[1] = PALITEM{0, 0, 0, 0};
    } else if (mode == kIndexed) {
        info->pal_count = 256;
        for (std::uint32_t i = 0; i < 256; ++i)
            info->palette[i] = PALITEM{modeData[512 + i], modeData[256 + i], modeData[i], 0};
    } else if (needChannels == 1) {
        SetGreyPalette(info, 256);
    }

    // Where each channel's rows start in the coded data: the row lengths come first.
    std::vector<std::uint16_t> lengths;
    if (compression == 1) {
        lengths.resize(rows);
        for (auto& l : lengths)
            l = in.u16be();
        if (!in.ok()) return ER_BADIMAGE;
    }
    std::vector<std::uint8_t> plane(std::size_t(width) * used * height);
    std::vector<std::uint8_t> line(rowBytes);
    for (std::uint32_t c = 0; c < used; ++c) {
        for (std::uint32_t y = 0; y < height; ++y) {
            if (compression == 1) {
                const std::uint16_t length = lengths[std::size_t(c) * height + y];
                ByteReader packed = in.sub(in.pos(), length);
                if (!packed.ok() || !UnpackBits(packed, line)) return ER_BADIMAGE;
                in.skip(length);
            } else if (!in.read(line.data(), rowBytes)) {
                return ER_BADIMAGE;
            }
            std::uint8_t* dst = plane.data() + (std::size_t(c) * height + y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                if (depth == 1)
                    dst[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
                else
                    dst[x] = line[std::size_t(x) * (depth / 8)]; // the high byte of 16-bit samples
            }
        }
    }
    auto sample = [&](std::uint32_t c, std::uint32_t x, std::uint32_t y) {
        return plane[(std::size_t(c) * height + y) * width + x];
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (bits <= 8) {
                SetIndex(row, bits, x, sample(0, x, y));
            } else if (mode == kCmyk) {
                // Stored inverted: 255 is no ink.
                const std::uint32_t k = sample(3, x, y);
                PutRGB(row, 24, x, std::uint8_t(sample(0, x, y) * k / 255),
                       std::uint8_t(sample(1, x, y) * k / 255), std::uint8_t(sample(2, x, y) * k / 255));
            } else {
                PutRGB(row, bits, x, sample(0, x, y), sample(1, x, y), sample(2, x, y),
                       alpha ? sample(3, x, y) : 255);
            }
        }
    }
    return ER_SUCCESS;
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int psd_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPsd);
}

} // extern "C"
