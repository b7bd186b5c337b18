// Windows metafiles (WMF, and APM: with the placeable header) played onto a white page.
// With the placeable header the page is its bounding box at 96 pixels per inch; without it,
// the first window extent in logical units. Records that are not drawn are skipped.
#include <cmath>
#include <cstring>
#include <vector>

#include "rz_codec1.h"
#include "rz_metafile.h"

using namespace razaruv;
using vellorin::ByteReader;

namespace {

// The loader compares this with the file's first four bytes; a match means a 22-byte placeable
// header comes before the standard header.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Holds what the loader needs. The bounding box and units per inch come only from a placeable
// header; objects sizes the handle table.
struct WmfHeader {
    bool placeable = false;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint16_t inch = 0;
    std::size_t recordsAt = 0; // offset of the first record
    std::uint16_t objects = 0;
};

// Reads the optional placeable header, whose bounding box starts at offset 6 and is followed by
// units per inch. It then reads the 18-byte standard header at start and sets recordsAt.
int ReadHeader(ByteReader& r, WmfHeader& h) {
    std::size_t start = 0;
    if (r.u32At(0) == kPlaceableKey) {
        r.seek(6);
        h.placeable = true;
        h.left = r.i16le();
        h.top = r.i16le();
        h.right = r.i16le();
        h.bottom = r.i16le();
        h.inch = r.u16le();
        if (!r.ok()) return ER_BADIMAGE;
        start = 22;
    }
    r.seek(start);
    std::uint16_t type = r.u16le();
    std::uint16_t headerWords = r.u16le();
    std::uint16_t version = r.u16le();
    std::uint32_t sizeWords = r.u32le();
    h.objects = r.u16le();
    r.u32le();
    r.u16le();
    // A failed read is reported as damaged when a placeable header was seen or the file is under 6
    // bytes, and otherwise as not an image.
    if (!r.ok()) return h.placeable || r.size() < 6 ? ER_BADIMAGE : ER_NONIMAGE;
    // The header must be type 1 or 2, be 9 words (18 bytes) long, and carry version 0x0100 or
    // 0x0300.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return ER_NONIMAGE;
    // The stated size must fit in the file: a shorter file was cut off.
    if (std::uint64_t(sizeWords) * 2 > r.size() - start) return ER_BADIMAGE;
    // Records follow the 18-byte standard header.
    h.recordsAt = start + 18;
    return ER_SUCCESS;
}

// Reads n 16-bit x,y pairs. It returns an empty vector when fewer than n*4 bytes remain, and the
// product is taken in 64 bits.
std::vector<MfPoint> Points(ByteReader& p, std::uint32_t n) {
    std::vector<MfPoint> pts;
    if (std::uint64_t(n) * 4 > p.remaining()) return pts;
    pts.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        double x = p.i16le();
        double y = p.i16le();
        pts.push_back({x, y});
    }
    return pts;
}

// Finds the first window extent and origin, for pictures without the placeable header.
bool FirstWindow(ByteReader r, std::size_t at, MfPoint& org, MfPoint& ext) {
    bool haveExt = false;
    // r is a copy, so these seeks leave the caller's reader where it was.
    r.seek(at);
    // Each record starts with a 32-bit size in 16-bit words and a 16-bit function. The scan stops
    // at a record under 3 words, one running past the file, or the end record.
    for (std::uint32_t n = 0; n < kMetafileMaxRecords && r.remaining() >= 6; ++n) {
        std::size_t pos = r.pos();
        std::uint32_t words = r.u32le();
        std::uint16_t fn = r.u16le();
        if (words < 3 || std::uint64_t(words) * 2 > r.size() - pos || fn == 0) break;
        // Parameters are stored y first. Each SETWINDOWORG overwrites org, so org holds the last
        // one seen in the scan, while only the first SETWINDOWEXT is kept.
        if (fn == 0x020B) org.y = r.i16le(), org.x = r.i16le();
        if (fn == 0x020C && !haveExt) ext.y = r.i16le(), ext.x = r.i16le(), haveExt = true;
        // The next record starts at pos + words*2; for example, a 5-word record spans 10 bytes.
        r.seek(pos + std::uint64_t(words) * 2);
    }
    return haveExt;
}

// p holds only the record's parameters, after its 6-byte size and function. WMF parameters run in
// reverse order, so y comes before x and corners come last to first.
void PlayRecord(MetafileCanvas& c, std::uint16_t fn, ByteReader p) {
    MfState& s = c.state();
    switch (fn) {
    case 0x020B:
        s.windowOrg.y = p.i16le(), s.windowOrg.x = p.i16le();
        break; // SETWINDOWORG
    case 0x020C:
        s.windowExt.y = p.i16le(), s.windowExt.x = p.i16le();
        break; // SETWINDOWEXT
    case 0x0201:
        s.bkColour = p.u32le() & 0xFFFFFF;
        break; // SETBKCOLOR
    case 0x0102:
        s.bkMode = p.u16le();
        break; // SETBKMODE
    case 0x0209:
        s.textColour = p.u32le() & 0xFFFFFF;
        break; // SETTEXTCOLOR
    case 0x012E:
        s.textAlign = p.u16le();
        break; // SETTEXTALIGN
    case 0x0106:
        s.polyFillMode = p.u16le();
        break; // SETPOLYFILLMODE
    case 0x001E:
        c.Save();
        break; // SAVEDC
    case 0x0127:
        c.Restore(p.i16le());
        break; // RESTOREDC
    case 0x0214: {
        std::int16_t y = p.i16le(), x = p.i16le();
        c.MoveTo({double(x), double(y)});
        break;
    }
    case 0x0213: {
        std::int16_t y = p.i16le(), x = p.i16le();
        c.LineTo({double(x), double(y)});
        break;
    }
    case 0x041B:   // RECTANGLE
    case 0x0418: { // ELLIPSE
        // The box is stored bottom, right, top, left.
        std::int16_t b = p.i16le(), r = p.i16le(), t = p.i16le(), l = p.i16le();
        if (fn == 0x041B)
            c.Rectangle(l, t, r, b);
        else
            c.Ellipse(l, t, r, b);
        break;
    }
    case 0x061C: { // ROUNDRECT
        std::int16_t h = p.i16le(), w = p.i16le(), b = p.i16le(), r = p.i16le(), t = p.i16le(), l = p.i16le();
        c.RoundRect(l, t, r, b, w, h);
        break;
    }
    case 0x0817:   // ARC
    case 0x0830:   // CHORD
    case 0x081A: { // PIE
        // The end point comes first, then the start point, then the box.
        std::int16_t ye = p.i16le(), xe = p.i16le(), ys = p.i16le(), xs = p.i16le();
        std::int16_t b = p.i16le(), r = p.i16le(), t = p.i16le(), l = p.i16le();
        c.Arc(l, t, r, b, {double(xs), double(ys)}, {double(xe), double(ye)},
              fn == 0x0817   ? 0
              : fn == 0x0830 ? 1
                             : 2);
        break;
    }
    case 0x0324:   // POLYGON
    case 0x0325: { // POLYLINE
        std::uint16_t n = p.u16le();
        auto pts = Points(p, n);
        if (fn == 0x0324)
            c.Polygons({pts});
        else
            c.Polyline(pts);
        break;
    }
    case 0x0538: { // POLYPOLYGON
        std::uint16_t polys = p.u16le();
        std::vector<std::uint16_t> counts;
        // The loop stops early once the reader fails.
        for (std::uint16_t i = 0; i < polys && p.ok(); ++i)
            counts.push_back(p.u16le());
        std::vector<std::vector<MfPoint>> all;
        for (std::uint16_t n : counts) {
            auto pts = Points(p, n);
            // If any polygon is short, the whole record is left undrawn.
            if (pts.size() != n) return;
            all.push_back(std::move(pts));
        }
        if (p.ok()) c.Polygons(all);
        break;
    }
    case 0x0521: { // TEXTOUT
        std::uint16_t n = p.u16le();
        auto text = p.bytes(n);
        // The string is padded to an even length, so an odd n skips one byte; for example, n=5
        // takes 6 bytes before y and x.
        p.skip(n & 1);
        std::int16_t y = p.i16le(), x = p.i16le();
        if (p.ok()) c.Text({double(x), double(y)}, AnsiToUtf8(text));
        break;
    }
    case 0x0A32: { // EXTTEXTOUT
        std::int16_t y = p.i16le(), x = p.i16le();
        std::uint16_t n = p.u16le(), options = p.u16le();
        // The skipped 8 bytes are four 16-bit values.
        if (options & 0x0006) p.skip(8); // clipping or opaquing rectangle
        auto text = p.bytes(n);
        if (p.ok()) c.Text({double(x), double(y)}, AnsiToUtf8(text));
        break;
    }
    case 0x02FA: { // CREATEPENINDIRECT
        MfObject o = MakeObject(MfObjectKind::Pen);
        o.style = p.u16le();
        o.width = p.i16le();
        p.i16le();
        o.colour = p.u32le() & 0xFFFFFF;
        // WMF object records carry no handle index, so the object is added without one; creation
        // order decides the indexes that later SELECTOBJECT records use.
        c.AddObject(o);
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT
        MfObject o = MakeObject(MfObjectKind::Brush);
        o.style = p.u16le();
        o.colour = p.u32le() & 0xFFFFFF;
        c.AddObject(o);
        break;
    }
    case 0x02FB: { // CREATEFONTINDIRECT
        MfObject o = MakeObject(MfObjectKind::Font);
        o.fontHeight = p.i16le();
        p.skip(6);
        o.weight = p.i16le();
        o.italic = p.u8() != 0;
        p.skip(7);
        auto face = p.data().subspan(p.pos(), std::min<std::size_t>(32, p.remaining()));
        o.face = AnsiToUtf8(face);
        c.AddObject(o);
        break;
    }
    case 0x0142:   // DIBCREATEPATTERNBRUSH
    case 0x01F9: { // CREATEPATTERNBRUSH
        MfObject o = MakeObject(MfObjectKind::Brush);
        // Pattern brushes keep no pattern and get style 3.
        o.style = 3;
        c.AddObject(o);
        break;
    }
    case 0x00F7:   // CREATEPALETTE
    case 0x06FF: { // CREATEREGION: takes a slot, never drawn
        MfObject o = MakeObject(MfObjectKind::Other);
        c.AddObject(o);
        break;
    }
    case 0x012D:
        c.SelectObject(p.u16le());
        break; // SELECTOBJECT
    case 0x01F0:
        c.DeleteObject(p.u16le());
        break;     // DELETEOBJECT
    case 0x061D: { // PATBLT
        // The raster operation comes first, then height, width, y, x.
        std::uint32_t rop = p.u32le();
        std::int16_t h = p.i16le(), w = p.i16le(), y = p.i16le(), x = p.i16le();
        c.PatBlt(x, y, w, h, rop);
        break;
    }
    case 0x0F43: { // STRETCHDIB
        // Skips six bytes ahead of the source rectangle.
        p.u32le();
        p.u16le();
        std::int16_t sh = p.i16le(), sw = p.i16le(), sy = p.i16le(), sx = p.i16le();
        std::int16_t dh = p.i16le(), dw = p.i16le(), dy = p.i16le(), dx = p.i16le();
        // The rest of the record is passed to Dib as the bitmap, with 0 as its offset argument.
        if (p.ok()) c.Dib(p.data().subspan(p.pos()), 0, dx, dy, dw, dh, sx, sy, sw, sh);
        break;
    }
    case 0x0B41: { // DIBSTRETCHBLT
        p.u32le();
        std::int16_t sh = p.i16le(), sw = p.i16le(), sy = p.i16le(), sx = p.i16le();
        std::int16_t dh = p.i16le(), dw = p.i16le(), dy = p.i16le(), dx = p.i16le();
        // At least 12 bytes must follow the fixed fields before the rest is handed to Dib as a
        // bitmap.
        if (p.ok() && p.remaining() >= 12)
            c.Dib(p.data().subspan(p.pos()), 0, dx, dy, dw, dh, sx, sy, sw, sh);
        break;
    }
    case 0x0940: { // DIBBITBLT
        p.u32le();
        std::int16_t sy = p.i16le(), sx = p.i16le();
        std::int16_t h = p.i16le(), w = p.i16le(), dy = p.i16le(), dx = p.i16le();
        // DIBBITBLT has no source size, so w and h serve as both destination and source size.
        if (p.ok() && p.remaining() >= 12) c.Dib(p.data().subspan(p.pos()), 0, dx, dy, w, h, sx, sy, w, h);
        break;
    }
    default:
        break; // not drawn: mapping modes, clipping, palettes, escapes, ...
    }
}

// Reads the header, picks the page size from the placeable box or the first window extent, and
// sets the window-to-viewport mapping. It then plays records until the end record.
int LoadWmf(LPINFOSTR info, std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    WmfHeader h;
    int rc = ReadHeader(r, h);
    if (rc != ER_SUCCESS) return rc;

    MfPoint org{0, 0}, ext{0, 0};
    double width, height;
    if (h.placeable) {
        org = {double(h.left), double(h.top)};
        ext = {double(h.right) - h.left, double(h.bottom) - h.top};
        // A zero units-per-inch is taken as 1440. For example, a box 2880 units wide at 1440 per
        // inch is 2 inches, or 192 pixels.
        double inch = h.inch ? h.inch : 1440;
        width = std::fabs(ext.x) * 96 / inch;
        height = std::fabs(ext.y) * 96 / inch;
    } else {
        // Without a placeable header, the first window extent is used as the page size in pixels,
        // and a file with no SETWINDOWEXT is rejected.
        if (!FirstWindow(r, h.recordsAt, org, ext)) return ER_BADIMAGE;
        width = std::fabs(ext.x);
        height = std::fabs(ext.y);
    }
    // fabs lets a negative extent still size the page, and the negated test also rejects NaN.
    if (!(width >= 0.5 && height >= 0.5)) return ER_BADIMAGE;
    double scale = std::min(1.0, double(kMetafileMaxSide) / std::max(width, height));
    int w = std::max(1, int(std::lround(width * scale))), hgt = std::max(1, int(std::lround(height * scale)));

    MetafileCanvas canvas(w, hgt);
    if (!canvas.ok()) return ER_MEMORYERR;
    canvas.SetTableSize(h.objects);
    MfState& s = canvas.state();
    // The picture's window is shown on the whole page; the file may move the window later.
    s.mapMode = 8;
    s.windowOrg = org;
    s.windowExt = ext;
    s.viewportOrg = {0, 0};
    // The viewport covers the whole page, so the window set above maps onto all of it.
    s.viewportExt = {double(w), double(hgt)};

    r.seek(h.recordsAt);
    bool ended = false;
    for (std::uint32_t n = 0; n < kMetafileMaxRecords && !ended; ++n) {
        std::size_t pos = r.pos();
        std::uint32_t words = r.u32le();
        std::uint16_t fn = r.u16le();
        if (!r.ok()) return ER_BADIMAGE;
        // A record must be at least 3 words and lie within the file; otherwise the whole file is
        // rejected.
        if (words < 3 || std::uint64_t(words) * 2 > bytes.size() - pos) return ER_BADIMAGE;
        if (fn == 0x0000) {
            ended = true;
            break;
        }
        // Only the parameters after the 6-byte size and function are passed on.
        PlayRecord(canvas, fn, r.sub(pos + 6, std::uint64_t(words) * 2 - 6));
        // The next record starts at pos + words*2, whatever PlayRecord read.
        r.seek(pos + std::uint64_t(words) * 2);
    }
    if (!ended) return ER_BADIMAGE; // cut off before the end record, or runaway
    return canvas.Store(info);
}

} // namespace

extern "C" {

// C entry point; LoadSingleImageFile is handed LoadWmf to parse the file's bytes.
int wmf_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, LoadWmf);
}

} // extern "C"
