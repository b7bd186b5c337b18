// Icon and cursor files (ICO, CUR): every page becomes an image, the first one the main image
// and each further page an extra image. Pages are stored as 32-bit B,G,R,A: a page that
// carries alpha keeps it, otherwise the AND mask gives alpha 0 (transparent) or 255. PNG
// pages are decoded too. Both entries accept icon and cursor files alike (type 1 or 2).
//
// Values carried: for icons info0/frame0 = the directory's planes field and info1/frame1 its
// bit-count field; for cursors these hold the hot spot x and y. info2/frame2 = the page's
// width and height as the directory gives them (low and high 16 bits).
#include <cstring>
#include <vector>

#include "rz_codec1.h"

using namespace razaruv;
using vellorin::ByteReader;
using vellorin::RangeFits;

namespace razaruv {

namespace {

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

template <typename Image> int DecodePage(Image* img, std::span<const std::uint8_t> page) {
    if (page.size() >= 8 && std::memcmp(page.data(), kPngSignature, 8) == 0) {
        int rc = DecodePngRgba(img, page);
        return rc == ER_NONIMAGE ? ER_BADIMAGE : rc;
    }
    int rc = DecodeDib(img, page, 0, true);
    return rc == ER_NONIMAGE ? ER_BADIMAGE : rc;
}

} // namespace

int DecodeIconFile(LPINFOSTR info, std::span<const std::uint8_t> bytes, std::uint16_t expectedType,
                   bool pagesAsExtraImages) {
    ByteReader r(bytes);
    std::uint16_t reserved = r.u16le();
    std::uint16_t type = r.u16le();
    std::uint16_t count = r.u16le();
    if (!r.ok())
        return bytes.size() >= 4 && reserved == 0 && (type == 1 || type == 2) ? ER_BADIMAGE : ER_NONIMAGE;
    if (reserved != 0 || (type != 1 && type != 2) || (expectedType && type != expectedType))
        return ER_NONIMAGE;
    if (count == 0) return ER_BADIMAGE;
    if (!RangeFits(6, std::uint64_t(count) * 16, bytes.size())) return ER_BADIMAGE;
    const std::uint32_t pages = pagesAsExtraImages ? count : 1;
    std::uint64_t totalPixels = 0;
    for (std::uint32_t i = 0; i < pages; ++i) {
        ByteReader e = r.sub(6 + std::uint64_t(i) * 16, 16);
        std::uint8_t width = e.u8();
        std::uint8_t height = e.u8();
        e.skip(2);
        std::uint16_t value0 = e.u16le();
        std::uint16_t value1 = e.u16le();
        std::uint32_t size = e.u32le();
        std::uint32_t offset = e.u32le();
        if (!RangeFits(offset, size, bytes.size()) || size == 0) return ER_BADIMAGE;
        std::span<const std::uint8_t> page = bytes.subspan(offset, size);
        std::uint32_t dirSize = std::uint32_t(width) | std::uint32_t(height) << 16;
        int rc;
        if (i == 0) {
            rc = DecodePage(info, page);
            info->info0 = value0;
            info->info1 = value1;
            info->info2 = dirSize;
            if (rc == ER_SUCCESS) totalPixels += std::uint64_t(info->width) * info->height;
        } else {
            LPSUBIMGBLOCK block = AppendSubImage(info);
            if (!block) return ER_MEMORYERR;
            rc = DecodePage(block, page);
            block->frame0 = value0;
            block->frame1 = value1;
            block->frame2 = dirSize;
            if (rc == ER_SUCCESS) totalPixels += std::uint64_t(block->width) * block->height;
        }
        if (rc != ER_SUCCESS) return rc;
        // Pages may share their bytes: all pages together stay within the pixel cap.
        if (totalPixels > kMaxPixels) return ER_BADIMAGE;
    }
    info->imgnumbers = pages;
    return ER_SUCCESS;
}

} // namespace razaruv

namespace {

int LoadIconFile(const char* filename, LPINFOSTR info, std::uint16_t type) {
    return LoadMultiImageFile(filename, info, [type](LPINFOSTR record, std::span<const std::uint8_t> bytes) {
        return DecodeIconFile(record, bytes, type, true);
    });
}

} // namespace

extern "C" {

int ico_load_image(const char* filename, LPINFOSTR info) {
    return LoadIconFile(filename, info, 0);
}

int cur_load_image(const char* filename, LPINFOSTR info) {
    return LoadIconFile(filename, info, 0);
}

} // extern "C"
