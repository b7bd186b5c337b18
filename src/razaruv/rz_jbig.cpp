// JBIG images through jbigkit's decoder: one plane loads as 1 bit with a white/black palette
// (a set bit is black); several planes (grey images, Gray-coded as jbigkit's tools write them)
// load as 8-bit grey.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

extern "C" { // jbigkit's header declares no C linkage itself
#include <jbig.h>
}

#include "rz_codec1.h"

using namespace razaruv;

namespace {

struct DecoderGuard {
    jbg_dec_state state;
    DecoderGuard() { jbg_dec_init(&state); }
    ~DecoderGuard() { jbg_dec_free(&state); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;
};

void Collect(unsigned char* start, std::size_t len, void* out) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(out);
    v->insert(v->end(), start, start + len);
}

// Several bit planes merged into grey values (one byte per pixel up to 8 planes, two
// big-endian bytes above), scaled to 8 bits.
int StoreGrey(LPINFOSTR info, const jbg_dec_state& state, std::uint32_t w, std::uint32_t h, int planes) {
    std::vector<std::uint8_t> merged;
    try {
        merged.reserve(jbg_dec_getsize_merged(&state));
        jbg_dec_merge_planes(&state, 1, Collect, &merged);
    } catch (const std::bad_alloc&) {
        return ER_MEMORYERR;
    }
    const std::size_t step = planes > 8 ? 2 : 1;
    if (merged.size() < std::size_t(w) * h * step) return ER_BADIMAGE;
    int rc = AllocImage(info, w, h, 8, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    SetGreyPalette(info, 256);
    const std::uint32_t maxval = (1u << planes) - 1;
    const std::uint8_t* p = merged.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = Row(info, y);
        for (std::uint32_t x = 0; x < w; ++x, p += step) {
            std::uint32_t v = step == 2 ? (std::uint32_t(p[0]) << 8 | p[1]) : p[0];
            row[x] = static_cast<std::uint8_t>((std::min(v, maxval) * 255 + maxval / 2) / maxval);
        }
    }
    return ER_SUCCESS;
}

int LoadJbig(LPINFOSTR info, std::span<std::uint8_t> bytes) {
    // A bi-level image header is 20 bytes; DL must be 0 and the plane count at least 1.
    if (bytes.size() < 20 || bytes[0] != 0 || bytes[2] == 0) return ER_NONIMAGE;
    // Files whose final height comes in a NEWLEN marker are patched before decoding.
    if (jbg_newlen(bytes.data(), bytes.size()) != JBG_EOK) return ER_BADIMAGE;
    // Check the header ourselves before the decoder sizes anything from it.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const std::uint32_t xd = be32(4), yd = be32(8), l0 = be32(12);
    if (bytes[2] > 16) return ER_NSIMGFOR;
    if (!DimensionsAcceptable(xd, yd) || l0 == 0 || bytes[1] > 16) return ER_BADIMAGE;
    // The arithmetic coder has no fixed bound: a line predicted as a copy of the one above costs
    // a small fraction of a bit, and a blank page can shrink to a few bytes. Pictures are held to
    // 2^20 pixels (of every plane) a byte, beyond what a blank page needs.
    if (!PixelsFitInput(bytes.size(), xd, std::uint64_t(yd) * bytes[2], std::uint64_t(1) << 20))
        return ER_BADIMAGE;
    DecoderGuard dec;
    jbg_dec_maxsize(&dec.state, kMaxSide, kMaxSide);
    std::size_t pos = 0;
    int result = JBG_EAGAIN;
    while (pos < bytes.size()) {
        std::size_t used = 0;
        result = jbg_dec_in(&dec.state, bytes.data() + pos, bytes.size() - pos, &used);
        pos += used;
        if (result != JBG_EOK_INTR) break;
        if (used == 0) break;
    }
    if (result != JBG_EOK) return ER_BADIMAGE;
    const int planes = jbg_dec_getplanes(&dec.state);
    const unsigned long w = jbg_dec_getwidth(&dec.state), h = jbg_dec_getheight(&dec.state);
    if (w > kMaxSide || h > kMaxSide || planes < 1) return ER_BADIMAGE;
    if (planes > 1)
        return StoreGrey(info, dec.state, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                         planes);
    const unsigned char* plane = jbg_dec_getimage(&dec.state, 0);
    if (!plane) return ER_BADIMAGE;
    int rc = AllocImage(info, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 1, ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    const std::size_t srcRow = (w + 7) / 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = Row(info, y);
        std::memcpy(row, plane + y * srcRow, srcRow);
        CrossBytes(row, srcRow, 1);
    }
    info->pal_count = 2;
    info->palette[0] = PALITEM{255, 255, 255, 0};
    info->palette[1] = PALITEM{0, 0, 0, 0};
    return ER_SUCCESS;
}

} // namespace

extern "C" {

int jbig_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, LoadJbig);
}

} // extern "C"
