// Animated cursors (RIFF "ACON"): each frame is an icon or cursor file whose first page
// becomes an image (the first frame the main image, the others extra images). The "seq "
// chunk gives the play order (else 0, 1, 2, ...), the "rate" chunk the frame times.
//
// Values carried: info0 = default display rate (jiffies, 1/60 s), info1 = number of steps,
// info2 = the header's attribute flags; extra image frame0 = display rate of the frame's
// first step, frame1/frame2 = hot spot x/y (or planes/bit count) of the frame's page.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rz_codec1.h"

using namespace razaruv;
using vellorin::ByteReader;

namespace {

constexpr std::uint32_t kAfIcon = 1; // frames are icon or cursor files

std::uint32_t FourCC(const char* s) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

struct RecordDeleter {
    void operator()(LPINFOSTR p) const { isirw_free_INFOSTR(p); }
};

struct AniFile {
    bool haveHeader = false;
    std::uint32_t frames = 0, steps = 0, rate = 0, flags = 0;
    std::vector<std::span<const std::uint8_t>> icons;
    std::vector<std::uint32_t> rates, seq;
};

// Reads `count` 32-bit values of a chunk.
bool ReadValues(ByteReader c, std::vector<std::uint32_t>& out) {
    out.clear();
    std::size_t n = c.size() / 4;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(c.u32le());
    return c.ok();
}

// Walks the chunks of a RIFF body (or of a LIST), collecting what the animation needs.
int WalkChunks(ByteReader r, AniFile& ani, int depth) {
    while (r.remaining() >= 8) {
        std::uint32_t id = r.u32le();
        std::uint32_t size = r.u32le();
        if (size > r.remaining()) return ER_BADIMAGE;
        ByteReader c = r.sub(r.pos(), size);
        r.skip(size + (size & 1 && r.remaining() > size ? 1 : 0));
        if (id == FourCC("anih")) {
            if (size < 36) return ER_BADIMAGE;
            c.u32le();
            ani.frames = c.u32le();
            ani.steps = c.u32le();
            c.skip(16);
            ani.rate = c.u32le();
            ani.flags = c.u32le();
            ani.haveHeader = true;
        } else if (id == FourCC("rate")) {
            if (!ReadValues(c, ani.rates)) return ER_BADIMAGE;
        } else if (id == FourCC("seq ")) {
            if (!ReadValues(c, ani.seq)) return ER_BADIMAGE;
        } else if (id == FourCC("LIST")) {
            if (size < 4 || depth > 0) continue;
            std::uint32_t type = c.u32le();
            if (type == FourCC("fram")) {
                int rc = WalkChunks(c.sub(4, size - 4), ani, depth + 1);
                if (rc != ER_SUCCESS) return rc;
            }
        } else if (id == FourCC("icon")) {
            ani.icons.push_back(c.data());
        }
    }
    // Every chunk must be complete: a file that stops inside one is damaged.
    return r.remaining() == 0 ? ER_SUCCESS : ER_BADIMAGE;
}

int LoadAni(LPINFOSTR info, std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::uint32_t riff = r.u32le();
    std::uint32_t size = r.u32le();
    std::uint32_t form = r.u32le();
    if (bytes.size() >= 4 && riff != FourCC("RIFF")) return ER_NONIMAGE;
    if (!r.ok()) return ER_BADIMAGE;
    if (form != FourCC("ACON")) return ER_NONIMAGE;
    if (size < 4 || size - 4 > r.remaining()) return ER_BADIMAGE;
    AniFile ani;
    int rc = WalkChunks(r.sub(12, size - 4), ani, 0);
    if (rc != ER_SUCCESS) return rc;
    if (!ani.haveHeader || ani.icons.empty()) return ER_BADIMAGE;
    if (!(ani.flags & kAfIcon)) return ER_NSIMGFOR;
    const auto frames = static_cast<std::uint32_t>(ani.icons.size());
    for (std::uint32_t s : ani.seq)
        if (s >= frames) return ER_BADIMAGE;

    std::uint64_t totalPixels = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::unique_ptr<INFOSTR, RecordDeleter> page(isirw_alloc_INFOSTR());
        if (!page) return ER_MEMORYERR;
        rc = DecodeIconFile(page.get(), ani.icons[i], 0, false);
        if (rc != ER_SUCCESS) return rc == ER_NONIMAGE ? ER_BADIMAGE : rc;
        totalPixels += std::uint64_t(page->width) * page->height;
        if (totalPixels > kMaxPixels) return ER_BADIMAGE;
        // A frame's time is that of its first step; without a rate chunk, the default rate.
        std::uint32_t frameRate = ani.rate;
        if (!ani.rates.empty()) {
            std::size_t step = i;
            if (!ani.seq.empty()) {
                step = ani.seq.size();
                for (std::size_t s = 0; s < ani.seq.size(); ++s)
                    if (ani.seq[s] == i) {
                        step = s;
                        break;
                    }
            }
            if (step < ani.rates.size()) frameRate = ani.rates[step];
        }
        if (i == 0) {
            MovePixels(info, page.get());
            info->colorkey = page->colorkey;
        } else {
            LPSUBIMGBLOCK block = AppendSubImage(info);
            if (!block) return ER_MEMORYERR;
            MovePixels(block, page.get());
            block->colorkey = page->colorkey;
            block->frame0 = frameRate;
            block->frame1 = page->info0;
            block->frame2 = page->info1;
        }
    }
    info->info0 = ani.rate;
    info->info1 = ani.steps;
    info->info2 = ani.flags;
    info->imgnumbers = frames;
    std::vector<std::uint32_t> order = ani.seq;
    if (order.empty())
        for (std::uint32_t i = 0; i < frames; ++i)
            order.push_back(i);
    return SetPlayOrder(info, order);
}

} // namespace

extern "C" {

int ani_load_image(const char* filename, LPINFOSTR info) {
    return LoadMultiImageFile(filename, info, LoadAni);
}

} // extern "C"
