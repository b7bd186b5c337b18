// PBM, PGM and PPM (P1 to P6): reading text and binary forms at any maxval, writing 1-bit as
// PBM, grey 8-bit as PGM and everything else as PPM, in text or binary by the stored type.
#include <cctype>
#include <string>

#include "rz_codec2.h"

using vellorin::ByteReader;

namespace razaruv::c2 {
namespace {

// Reads header numbers and text rasters; pos is public so LoadPnm can start after the magic and
// hand the end of the header to the binary reader.
class PnmText {
  public:
    explicit PnmText(std::span<const std::uint8_t> d) : d_(d) {}
    std::size_t pos = 0;

    void skipSpace() {
        while (pos < d_.size()) {
            // A comment runs to the end of its line; the line break is then skipped as whitespace.
            if (d_[pos] == '#') {
                while (pos < d_.size() && d_[pos] != '\n' && d_[pos] != '\r')
                    ++pos;
            } else if (std::isspace(d_[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }
    // A decimal number; false at the end of data or on a non-digit.
    bool number(std::uint32_t& v) {
        skipSpace();
        if (pos >= d_.size() || !std::isdigit(d_[pos])) return false;
        std::uint64_t n = 0;
        while (pos < d_.size() && std::isdigit(d_[pos])) {
            n = n * 10 + (d_[pos++] - '0');
            // Checking after each digit keeps n below 2^32 * 10, so it never overflows 64 bits.
            if (n > 0xFFFFFFFFu) return false;
        }
        v = static_cast<std::uint32_t>(n);
        return true;
    }
    // One PBM digit; the digits of P1 need no separators.
    bool bit(bool& v) {
        // Example: "0110" yields four pixels, as does "0 1 1 0".
        skipSpace();
        if (pos >= d_.size() || (d_[pos] != '0' && d_[pos] != '1')) return false;
        v = d_[pos++] == '1';
        return true;
    }

  private:
    std::span<const std::uint8_t> d_;
};

std::uint8_t Scale(std::uint32_t v, std::uint32_t maxval) {
    // Clamps, then rounds to nearest; e.g. maxval 1023, v 512 gives (130560 + 511) / 1023 = 128.
    // maxval is never 0 here, since LoadPnm refuses it.
    if (v > maxval) v = maxval;
    return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + maxval / 2) / maxval);
}

int LoadPnm(LPINFOSTR info, std::span<const std::uint8_t> data) {
    // Two magic bytes: 'P' and a digit from 1 to 6.
    if (data.size() < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return ER_NONIMAGE;
    const int kind = data[1] - '0';
    PnmText t(data);
    t.pos = 2;
    std::uint32_t width = 0, height = 0, maxval = 1;
    if (!t.number(width) || !t.number(height)) return ER_BADIMAGE;
    const bool bitmap = kind == 1 || kind == 4;
    // Bitmaps have no maxval and keep 1; other kinds need 1 to 65535.
    if (!bitmap && (!t.number(maxval) || maxval == 0 || maxval > 65535)) return ER_BADIMAGE;
    if (!DimensionsAcceptable(width, height)) return ER_BADIMAGE;
    const std::uint32_t channels = (kind == 3 || kind == 6) ? 3 : 1;
    const bool binary = kind >= 4;
    // The binary raster starts after exactly one whitespace byte.
    if (binary) {
        if (t.pos >= data.size() || !std::isspace(data[t.pos])) return ER_BADIMAGE;
        ++t.pos;
        // Refuse before allocating when the file cannot hold the raster.
        std::uint64_t sample = maxval > 255 ? 2 : 1;
        // Example: P6 at 10 by 2 with maxval 1000 needs 10*2*3*2 = 120 bytes.
        std::uint64_t need = bitmap ? std::uint64_t((width + 7) / 8) * height
                                    : std::uint64_t(width) * height * channels * sample;
        if (need > data.size() - t.pos) return ER_BADIMAGE;
    } else if (std::uint64_t(width) * height * channels > data.size()) {
        return ER_BADIMAGE; // every text sample takes at least one byte
    }

    const std::uint32_t bits = bitmap ? 1 : channels == 3 ? 24 : 8;
    int rc = StartImage(info, width, height, bits);
    if (rc != ER_SUCCESS) return rc;
    if (bitmap) {
        // In PBM a set bit is black.
        info->pal_count = 2;
        info->palette[0] = PALITEM{255, 255, 255, 0};
        info->palette[1] = PALITEM{0, 0, 0, 0};
    } else if (channels == 1) {
        SetGreyPalette(info, 256);
    }

    ByteReader in(data);
    in.seek(t.pos);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(info, y);
        if (kind == 4) {
            // P4 rows are padded to whole bytes, leftmost pixel in the top bit.
            auto src = in.bytes((width + 7) / 8);
            if (!in.ok()) return ER_BADIMAGE;
            for (std::uint32_t x = 0; x < width; ++x)
                SetBit(row, x, (src[x >> 3] >> (7 - (x & 7))) & 1);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            if (kind == 1) {
                bool b;
                if (!t.bit(b)) return ER_BADIMAGE;
                SetBit(row, x, b);
                continue;
            }
            std::uint8_t v[3];
            for (std::uint32_t c = 0; c < channels; ++c) {
                std::uint32_t s;
                if (binary)
                    s = maxval > 255 ? in.u16be() : in.u8();
                else if (!t.number(s))
                    return ER_BADIMAGE;
                v[c] = Scale(s, maxval);
            }
            // The reader only flags a short read, so it is checked once all of the pixel's samples
            // are read.
            if (binary && !in.ok()) return ER_BADIMAGE;
            if (channels == 3)
                PutRGB(row, 24, x, v[0], v[1], v[2]);
            else
                row[x] = v[0];
        }
    }
    return ER_SUCCESS;
}

// True when every used entry has equal red, green and blue; an empty palette counts as grey.
bool GreyPalette(const INFOSTR* info) {
    for (std::uint32_t i = 0; i < info->pal_count && i < 256; ++i)
        if (info->palette[i].red != info->palette[i].green || info->palette[i].green != info->palette[i].blue)
            return false;
    return true;
}

// Text rasters keep lines under 70 characters.
class TextOut {
  public:
    explicit TextOut(vellorin::ByteWriter& s) : s_(s) {}
    void add(const std::string& token, bool separate = true) {
        // A token that would pass column 69, counting one separator, starts a new line with no
        // leading space; unseparated tokens are the packed P1 digits.
        if (col_ + token.size() + 1 > 69) {
            s_.u8('\n');
            col_ = 0;
        } else if (col_ > 0 && separate) {
            s_.u8(' ');
            ++col_;
        }
        s_.text(token);
        col_ += token.size();
    }
    void endLine() {
        if (col_) s_.u8('\n');
        col_ = 0;
    }

  private:
    vellorin::ByteWriter& s_;
    std::size_t col_ = 0;
};

int SavePnm(const char* filename, LPINFOSTR info, LPSAVESTR save) {
    if (!SavableRecord(info)) return ER_BADIMAGE;
    // Binary only when para_value[0] is 1; a null save gives text.
    const bool binary = save && save->para_value[0] == 1;
    const std::uint32_t w = info->width, h = info->height;
    int kind; // 1 bitmap, 2 grey, 3 colour
    if (info->bitcount == 1)
        kind = 1;
    else if (info->bitcount <= 8 && GreyPalette(info))
        kind = 2;
    else
        kind = 3;

    vellorin::ByteWriter out;
    // Binary kinds add 3 to the magic digit, so binary grey is P5; bitmaps carry no maxval line.
    out.text("P" + std::to_string(kind + (binary ? 3 : 0)) + "\n" + std::to_string(w) + " " +
             std::to_string(h) + "\n" + (kind == 1 ? "" : "255\n"));
    TextOut text(out);
    for (std::uint32_t y = 0; y < h; ++y) {
        if (kind == 1 && binary) {
            std::vector<std::uint8_t> packed((w + 7) / 8, 0);
            for (std::uint32_t x = 0; x < w; ++x)
                if (IsDark(PixelColour(info, x, y))) packed[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            out.bytes(packed);
            continue;
        }
        for (std::uint32_t x = 0; x < w; ++x) {
            Rgba c = PixelColour(info, x, y);
            if (kind == 1) {
                text.add(IsDark(c) ? "1" : "0", false);
            } else if (kind == 2) {
                // A grey palette has r = g = b, so red alone is written.
                if (binary)
                    out.u8(c.r);
                else
                    text.add(std::to_string(c.r));
            } else if (binary) {
                out.u8(c.r), out.u8(c.g), out.u8(c.b);
            } else {
                text.add(std::to_string(c.r)), text.add(std::to_string(c.g)), text.add(std::to_string(c.b));
            }
        }
        // Each row of a text raster ends with a line break.
        if (!binary) text.endLine();
    }
    return WriteFile(filename, out.buffer());
}

} // namespace
} // namespace razaruv::c2

extern "C" {

int pnm_load_image(const char* filename, LPINFOSTR info) {
    return razaruv::LoadSingleImageFile(filename, info, razaruv::c2::LoadPnm);
}

int pnm_save_image(const char* filename, LPINFOSTR info, LPSAVESTR save) {
    return razaruv::c2::SavePnm(filename, info, save);
}

} // extern "C"
