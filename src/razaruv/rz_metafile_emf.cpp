// Enhanced metafiles (EMF) played onto a white page the size of the picture's frame at 96
// pixels per inch. Records that are not drawn are skipped.
#include <cmath>
#include <cstring>
#include <vector>

#include "rz_codec1.h"
#include "rz_metafile.h"

using namespace razaruv;
using vellorin::ByteReader;

namespace {

// The header record's signature field, read at byte offset 40 of the file, must equal this value
// or the bytes are not treated as an EMF.
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"

// Holds the header values the loader needs. frame is left, top, right, bottom in 0.01 mm units;
// device and millimetres give the reference device's size in pixels and in millimetres, and their
// ratio is pixels per millimetre; handles sizes the canvas's object table.
struct EmfHeader {
    std::int32_t frame[4];
    std::int32_t device[2], millimetres[2];
    std::uint16_t handles;
};

// Reads n points as consecutive x,y pairs, 16-bit when small and 32-bit otherwise. When the reader
// holds fewer than n*4 or n*8 bytes, it returns an empty vector, so callers compare the size with
// n to catch a short record. The product is taken in 64 bits so a huge n cannot wrap; for example,
// n=3 with small needs 12 bytes.
std::vector<MfPoint> Points(ByteReader& p, std::uint32_t n, bool small) {
    std::vector<MfPoint> pts;
    if (std::uint64_t(n) * (small ? 4 : 8) > p.remaining()) return pts;
    pts.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        double x = small ? p.i16le() : p.i32le();
        double y = small ? p.i16le() : p.i32le();
        pts.push_back({x, y});
    }
    return pts;
}

// A DIB of a record: header at offBmi, pixels at offBits, both inside the record.
void DrawRecordDib(MetafileCanvas& c, const ByteReader& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                   std::uint32_t offBits, std::uint32_t cbBits, double xd, double yd, double wd, double hd,
                   double xs, double ys, double ws, double hs) {
    // An empty header or pixel block leaves nothing to draw, and requiring offBits >= offBmi keeps
    // offBits - offBmi from wrapping below zero.
    if (!cbBmi || !cbBits || offBits < offBmi) return;
    // Both byte ranges must lie inside the record before any span is taken from it.
    if (!vellorin::RangeFits(offBmi, cbBmi, rec.size()) || !vellorin::RangeFits(offBits, cbBits, rec.size()))
        return;
    // One span runs from the bitmap header through the end of the pixels, and the pixels' offset
    // within it is passed on. For example, offBmi 80, offBits 120 and cbBits 400 give a 440-byte
    // span with the pixels at 40.
    auto dib = rec.data().subspan(offBmi, std::size_t(offBits - offBmi) + cbBits);
    c.Dib(dib, offBits - offBmi, xd, yd, wd, hd, xs, ys, ws, hs);
}

// Applies one record to the canvas. State records write into the shared MfState that later drawing
// calls read, object records fill the canvas's handle table by index, and drawing records call the
// canvas directly.
void PlayRecord(MetafileCanvas& c, std::uint32_t type, const ByteReader& rec) {
    // p starts after the 8-byte type and size. Offsets stored inside a record, such as offString
    // and offBmi, are still taken from rec because they count from the record's first byte.
    ByteReader p = rec.sub(8, rec.size() - 8);
    MfState& s = c.state();
    switch (type) {
    case 9:
        s.windowExt.x = p.i32le(), s.windowExt.y = p.i32le();
        break; // SETWINDOWEXTEX
    case 10:
        s.windowOrg.x = p.i32le(), s.windowOrg.y = p.i32le();
        break; // SETWINDOWORGEX
    case 11:
        s.viewportExt.x = p.i32le(), s.viewportExt.y = p.i32le();
        break; // SETVIEWPORTEXTEX
    case 12:
        s.viewportOrg.x = p.i32le(), s.viewportOrg.y = p.i32le();
        break; // SETVIEWPORTORGEX
    case 17:
        s.mapMode = static_cast<int>(p.u32le());
        break; // SETMAPMODE
    case 18:
        s.bkMode = static_cast<int>(p.u32le());
        break; // SETBKMODE
    case 19:
        s.polyFillMode = static_cast<int>(p.u32le());
        break; // SETPOLYFILLMODE
    case 22:
        s.textAlign = p.u32le();
        break; // SETTEXTALIGN
    case 24:
        // Only the low 24 bits are kept as the colour; the top byte is dropped.
        s.textColour = p.u32le() & 0xFFFFFF;
        break; // SETTEXTCOLOR
    case 25:
        s.bkColour = p.u32le() & 0xFFFFFF;
        break; // SETBKCOLOR
    case 27: {
        double x = p.i32le(), y = p.i32le();
        c.MoveTo({x, y});
        break;
    } // MOVETOEX
    case 54: {
        double x = p.i32le(), y = p.i32le();
        c.LineTo({x, y});
        break;
    } // LINETO
    case 33:
        c.Save();
        break; // SAVEDC
    case 34:
        c.Restore(p.i32le());
        break; // RESTOREDC
    case 35:   // SETWORLDTRANSFORM
    case 36: { // MODIFYWORLDTRANSFORM
        // The six transform values are read as raw 32-bit patterns and copied bit for bit into
        // floats.
        float f[6];
        for (float& v : f) {
            std::uint32_t bits = p.u32le();
            std::memcpy(&v, &bits, 4);
        }
        // SETWORLDTRANSFORM has no mode field and is handled as mode 4, which replaces the world
        // matrix. MODIFYWORLDTRANSFORM reads its mode after the six floats.
        std::uint32_t mode = type == 35 ? 4 : p.u32le();
        // A short record leaves the world matrix unchanged.
        if (!p.ok()) break;
        cairo_matrix_t m;
        cairo_matrix_init(&m, f[0], f[1], f[2], f[3], f[4], f[5]);
        // Mode 2 puts m before the current world matrix and mode 3 puts it after, since
        // cairo_matrix_multiply applies its second argument first. Any other mode leaves the
        // matrix as it was.
        if (mode == 1)
            cairo_matrix_init_identity(&s.world); // MWT_IDENTITY
        else if (mode == 2)
            cairo_matrix_multiply(&s.world, &m, &s.world); // MWT_LEFTMULTIPLY
        else if (mode == 3)
            cairo_matrix_multiply(&s.world, &s.world, &m); // MWT_RIGHTMULTIPLY
        else if (mode == 4)
            s.world = m; // set
        break;
    }
    case 37: { // SELECTOBJECT
        std::uint32_t ih = p.u32le();
        // A set high bit marks a stock object numbered by the remaining 31 bits; any other value
        // is an index into the handle table.
        if (ih & 0x80000000u)
            c.SelectStock(ih & 0x7FFFFFFF);
        else
            c.SelectObject(ih);
        break;
    }
    case 40:
        c.DeleteObject(p.u32le());
        break; // DELETEOBJECT
    case 38: { // CREATEPEN
        std::uint32_t ih = p.u32le();
        MfObject o = MakeObject(MfObjectKind::Pen);
        o.style = p.u32le();
        o.width = p.i32le();
        // The pen width is stored as a point; only its x is kept and the y is read and discarded.
        p.i32le();
        o.colour = p.u32le() & 0xFFFFFF;
        c.PutObject(ih, o);
        break;
    }
    case 95: { // EXTCREATEPEN
        std::uint32_t ih = p.u32le();
        // Skips 16 bytes after the handle index to reach the pen style.
        p.skip(16);
        MfObject o = MakeObject(MfObjectKind::Pen);
        o.style = p.u32le();
        o.width = p.u32le();
        std::uint32_t brushStyle = p.u32le();
        o.colour = p.u32le() & 0xFFFFFF;
        if (brushStyle == 1) o.style = 5; // a hollow brush draws nothing
        c.PutObject(ih, o);
        break;
    }
    case 39: { // CREATEBRUSHINDIRECT
        std::uint32_t ih = p.u32le();
        MfObject o = MakeObject(MfObjectKind::Brush);
        o.style = p.u32le();
        o.colour = p.u32le() & 0xFFFFFF;
        c.PutObject(ih, o);
        break;
    }
    case 93:   // CREATEMONOBRUSH
    case 94: { // CREATEDIBPATTERNBRUSHPT
        std::uint32_t ih = p.u32le();
        MfObject o = MakeObject(MfObjectKind::Brush);
        // Pattern brushes keep no pattern; they get style 5, the same value an EXTCREATEPEN with a
        // hollow brush gets.
        o.style = 5;
        c.PutObject(ih, o);
        break;
    }
    case 82: { // EXTCREATEFONTINDIRECTW
        std::uint32_t ih = p.u32le();
        MfObject o = MakeObject(MfObjectKind::Font);
        o.fontHeight = p.i32le();
        p.skip(12);
        o.weight = p.i32le();
        o.italic = p.u8() != 0;
        p.skip(7);
        // The face name takes at most 64 bytes, 32 UTF-16 units, or fewer if the record ends
        // sooner.
        o.face = Utf16ToUtf8(p.data().subspan(p.pos(), std::min<std::size_t>(64, p.remaining())));
        c.PutObject(ih, o);
        break;
    }
    case 42:   // ELLIPSE
    case 43: { // RECTANGLE
        double l = p.i32le(), t = p.i32le(), r = p.i32le(), b = p.i32le();
        if (type == 42)
            c.Ellipse(l, t, r, b);
        else
            c.Rectangle(l, t, r, b);
        break;
    }
    case 44: { // ROUNDRECT
        double l = p.i32le(), t = p.i32le(), r = p.i32le(), b = p.i32le(), w = p.i32le(), h = p.i32le();
        c.RoundRect(l, t, r, b, w, h);
        break;
    }
    case 45:   // ARC
    case 46:   // CHORD
    case 47: { // PIE
        double l = p.i32le(), t = p.i32le(), r = p.i32le(), b = p.i32le();
        double xs = p.i32le(), ys = p.i32le(), xe = p.i32le(), ye = p.i32le();
        // The last argument selects the shape: 0 for ARC, 1 for CHORD, 2 for PIE.
        c.Arc(l, t, r, b, {xs, ys}, {xe, ye}, type == 45 ? 0 : type == 46 ? 1 : 2);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: { // the same with 16-bit points
        bool small = type >= 85;
        // Types 85 to 89 map onto 2 to 6 by subtracting 83, so one set of branches serves both
        // point sizes; for example, 87 becomes 4, a polyline.
        std::uint32_t kind = small ? type - 83 : type;
        p.skip(16); // bounds
        std::uint32_t n = p.u32le();
        auto pts = Points(p, n, small);
        // A record too short for its point count, or one with no points, draws nothing.
        if (pts.size() != n || pts.empty()) break;
        // The flag passed to Beziers is set only for POLYBEZIERTO.
        if (kind == 2 || kind == 5)
            c.Beziers(pts, kind == 5);
        else if (kind == 3)
            c.Polygons({pts});
        else if (kind == 4)
            c.Polyline(pts);
        else {
            // POLYLINETO continues from the current position, one LineTo per point.
            for (const MfPoint& pt : pts)
                c.LineTo(pt);
        }
        break;
    }
    case 7:
    case 8:
    case 90:
    case 91: { // POLYPOLYLINE, POLYPOLYGON (32- and 16-bit)
        bool small = type >= 90;
        p.skip(16);
        std::uint32_t polys = p.u32le(), total = p.u32le();
        // Each count needs 4 bytes; checking this first stops a huge polygon count from running
        // the loop past the record.
        if (std::uint64_t(polys) * 4 > p.remaining()) break;
        std::vector<std::uint32_t> counts;
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < polys; ++i)
            sum += counts.emplace_back(p.u32le());
        // The counts must add up to the stated total; sum is 64-bit so many large counts cannot
        // wrap to a matching value.
        if (sum != total) break;
        std::vector<std::vector<MfPoint>> all;
        for (std::uint32_t n : counts) {
            auto pts = Points(p, n, small);
            // If any polygon is short, the whole record is left undrawn.
            if (pts.size() != n) return;
            all.push_back(std::move(pts));
        }
        // POLYPOLYGON passes all polygons in one call, while the polylines are drawn one by one.
        if (type == 8 || type == 91)
            c.Polygons(all);
        else
            for (const auto& pts : all)
                c.Polyline(pts);
        break;
    }
    case 59:
        c.BeginPath();
        break; // BEGINPATH
    case 60:
        c.EndPath();
        break; // ENDPATH
    case 61:
        c.CloseFigure();
        break; // CLOSEFIGURE
    case 62:
        c.FillPath(true, false);
        break; // FILLPATH
    case 63:
        c.FillPath(true, true);
        break; // STROKEANDFILLPATH
    case 64:
        c.FillPath(false, true);
        break; // STROKEPATH
    case 68:
        c.AbortPath();
        break;           // ABORTPATH
    case 83:             // EXTTEXTOUTA
    case 84: {           // EXTTEXTOUTW
        // Skips 28 bytes to reach the reference point.
        p.skip(16 + 12); // bounds, graphics mode, scales
        double x = p.i32le(), y = p.i32le();
        std::uint32_t chars = p.u32le(), offString = p.u32le();
        if (!p.ok()) break;
        // The text length is the character count times 2 for the wide form and times 1 for the
        // ANSI form, taken in 64 bits; for example, 5 wide characters make 10 bytes.
        std::uint64_t bytes = std::uint64_t(chars) * (type == 84 ? 2 : 1);
        // offString counts from the record's start, so the text must fit inside rec.
        if (!vellorin::RangeFits(offString, bytes, rec.size())) break;
        auto text = rec.data().subspan(offString, static_cast<std::size_t>(bytes));
        c.Text({x, y}, type == 84 ? Utf16ToUtf8(text) : AnsiToUtf8(text));
        break;
    }
    case 81: { // STRETCHDIBITS
        p.skip(16);
        double xd = p.i32le(), yd = p.i32le(), xs = p.i32le(), ys = p.i32le(), ws = p.i32le(), hs = p.i32le();
        std::uint32_t offBmi = p.u32le(), cbBmi = p.u32le(), offBits = p.u32le(), cbBits = p.u32le();
        // Two 32-bit fields between the bitmap offsets and the destination size are read and
        // discarded.
        p.u32le();
        p.u32le();
        double wd = p.i32le(), hd = p.i32le();
        if (p.ok()) DrawRecordDib(c, rec, offBmi, cbBmi, offBits, cbBits, xd, yd, wd, hd, xs, ys, ws, hs);
        break;
    }
    case 76:   // BITBLT
    case 77: { // STRETCHBLT
        p.skip(16);
        double xd = p.i32le(), yd = p.i32le(), wd = p.i32le(), hd = p.i32le();
        std::uint32_t rop = p.u32le();
        double xs = p.i32le(), ys = p.i32le();
        p.skip(24 + 4 + 4); // source transform, background colour, usage
        std::uint32_t offBmi = p.u32le(), cbBmi = p.u32le(), offBits = p.u32le(), cbBits = p.u32le();
        // BITBLT carries no source size, so the source takes the destination's size; STRETCHBLT
        // reads its own.
        double ws = wd, hs = hd;
        if (type == 77) ws = p.i32le(), hs = p.i32le();
        if (!p.ok()) break;
        // With no bitmap header, the record fills the destination with the brush through PatBlt.
        if (cbBmi == 0)
            c.PatBlt(xd, yd, wd, hd, rop); // no source: a fill with the brush
        else
            DrawRecordDib(c, rec, offBmi, cbBmi, offBits, cbBits, xd, yd, wd, hd, xs, ys, ws, hs);
        break;
    }
    default:
        break; // not drawn: clipping, palettes, comments, ...
    }
}

// Validates the header record, sizes the page from the frame, sets up the canvas transform, then
// plays records in order until the EOF record.
int LoadEmf(LPINFOSTR info, std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::uint32_t type = r.u32le(), size = r.u32le();
    if (!r.ok()) return ER_NONIMAGE;
    // The first record must be the header, type 1.
    if (type != 1) return ER_NONIMAGE;
    // A type-1 file shorter than 44 bytes cannot hold the signature and is reported as damaged
    // rather than as not an image.
    if (r.u32At(40) != kEmfSignature) return bytes.size() < 44 ? ER_BADIMAGE : ER_NONIMAGE;
    // The header record must be at least 88 bytes and lie within the file.
    if (size < 88 || size > bytes.size()) return ER_BADIMAGE;
    // h is limited to the header record, so fields are read only from it.
    ByteReader h = r.sub(0, size);
    EmfHeader hd{};
    h.seek(24);
    for (std::int32_t& v : hd.frame)
        v = h.i32le();
    h.seek(48);
    // The byte count at offset 48 bounds every later record; the 32-bit value after it is skipped
    // before the handle count.
    std::uint32_t totalBytes = h.u32le();
    h.u32le();
    hd.handles = h.u16le();
    h.seek(72);
    hd.device[0] = h.i32le(), hd.device[1] = h.i32le();
    hd.millimetres[0] = h.i32le(), hd.millimetres[1] = h.i32le();
    if (!h.ok()) return ER_BADIMAGE;
    // The header's byte count must fit in the file: a shorter file was cut off.
    if (totalBytes > bytes.size() || totalBytes < size) return ER_BADIMAGE;
    // A zero or negative device or millimetre size would give a zero, negative or infinite
    // pixels-per-millimetre.
    if (hd.device[0] <= 0 || hd.device[1] <= 0 || hd.millimetres[0] <= 0 || hd.millimetres[1] <= 0)
        return ER_BADIMAGE;

    // The frame (0.01 mm) in reference-device pixels, and the page at 96 pixels per inch.
    const double pxPerMmX = double(hd.device[0]) / hd.millimetres[0],
                 pxPerMmY = double(hd.device[1]) / hd.millimetres[1];
    // The frame corners are converted from 0.01 mm to reference pixels. For example, frame[0]=1000
    // (10 mm) at 3.78 px/mm gives 37.8.
    const double fx0 = hd.frame[0] / 100.0 * pxPerMmX, fy0 = hd.frame[1] / 100.0 * pxPerMmY;
    const double fx1 = hd.frame[2] / 100.0 * pxPerMmX, fy1 = hd.frame[3] / 100.0 * pxPerMmY;
    // There are 2540 hundredths of a millimetre per inch. For example, a frame 21000 units wide
    // gives 21000/2540*96 ≈ 793.7 pixels.
    double width = (double(hd.frame[2]) - hd.frame[0]) / 2540.0 * 96,
           height = (double(hd.frame[3]) - hd.frame[1]) / 2540.0 * 96;
    // The negated test also rejects NaN, and equal frame edges would divide by zero in toPage.
    if (!(width >= 0.5 && height >= 0.5) || fx1 == fx0 || fy1 == fy0) return ER_BADIMAGE;
    // The scale only shrinks, never enlarges, so the longer side fits kMetafileMaxSide. A width
    // twice that limit gives a scale of 0.5.
    double scale = std::min(1.0, double(kMetafileMaxSide) / std::max(width, height));
    // Each side is at least one pixel after rounding.
    int w = std::max(1, int(std::lround(width * scale))), hgt = std::max(1, int(std::lround(height * scale)));

    MetafileCanvas canvas(w, hgt);
    if (!canvas.ok()) return ER_MEMORYERR;
    canvas.SetTableSize(hd.handles);
    canvas.SetDeviceResolution(pxPerMmX, pxPerMmY);
    // toPage maps fx0 to 0 and fx1 to w, and likewise for y. For example, fx0=37.8, fx1=831.5 and
    // w=794 give an x scale of about 1.0004 and an offset of about -37.8.
    cairo_matrix_t toPage;
    cairo_matrix_init(&toPage, w / (fx1 - fx0), 0, 0, hgt / (fy1 - fy0), -fx0 * w / (fx1 - fx0),
                      -fy0 * hgt / (fy1 - fy0));
    canvas.SetDeviceToPage(toPage);

    // Records start right after the header record.
    std::uint64_t pos = size;
    bool ended = false;
    for (std::uint32_t n = 0; n < kMetafileMaxRecords && !ended; ++n) {
        std::uint32_t recType = r.u32At(pos), recSize = r.u32At(pos + 4);
        // Each record's 8-byte head must lie within totalBytes. Its size must be at least 8, a
        // multiple of 4, and inside totalBytes; any failure rejects the whole file.
        if (!vellorin::RangeFits(pos, 8, totalBytes)) return ER_BADIMAGE;
        if (recSize < 8 || recSize % 4 || !vellorin::RangeFits(pos, recSize, totalBytes)) return ER_BADIMAGE;
        if (recType == 14) { // EOF
            ended = true;
            break;
        }
        PlayRecord(canvas, recType, r.sub(pos, recSize));
        pos += recSize;
    }
    if (!ended) return ER_BADIMAGE; // cut off before the end record, or runaway
    return canvas.Store(info);
}

} // namespace

extern "C" {

// C entry point; LoadSingleImageFile is handed LoadEmf to parse the file's bytes.
int emf_load_image(const char* filename, LPINFOSTR info) {
    return LoadSingleImageFile(filename, info, LoadEmf);
}

} // extern "C"
