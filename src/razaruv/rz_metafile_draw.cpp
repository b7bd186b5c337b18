// The metafile drawing device on cairo: mapping from logical units to the page, the object
// table, pens, brushes, fonts, shapes, text, paths and embedded DIBs.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rz_codec1.h"
#include "rz_metafile.h"

namespace razaruv {

namespace {

// Pen styles are compared on their low four bits only (see SetPen), while brush styles are
// compared whole; a null pen or brush makes the matching fill or stroke step skip itself.
constexpr std::uint32_t kPsNull = 5, kBsNull = 1, kBsPattern = 3, kBsDibPattern = 5;

// Colours are stored as 0x00BBGGRR, so the low byte is red: 0x0000FF paints pure red and 0xFF0000
// pure blue.
void SetColour(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Lets a unique_ptr release a decoded record through isirw_free_INFOSTR, so every early return in
// Dib frees it.
struct RecordDeleter {
    void operator()(LPINFOSTR p) const { isirw_free_INFOSTR(p); }
};

// The dimensions a DIB header claims, or false when it cannot be read.
bool DibSize(std::span<const std::uint8_t> dib, std::int64_t& w, std::int64_t& h) {
    // The first 32-bit field is the header size; size 12 holds an unsigned 16-bit width and a
    // signed 16-bit height, any other size holds two signed 32-bit values. A negative (top-down)
    // height is made positive, and the result is whatever r.ok() reports after the reads.
    vellorin::ByteReader r(dib);
    std::uint32_t size = r.u32le();
    if (size == 12) {
        w = r.u16le();
        h = r.i16le();
    } else {
        w = r.i32le();
        h = r.i32le();
    }
    if (h < 0) h = -h;
    return r.ok();
}

} // namespace

// When the surface or context cannot be made, cr_ stays null and ok() is false; every drawing
// method checks ok() first, so a failed canvas silently draws nothing. The page starts white, as
// the header promises.
MetafileCanvas::MetafileCanvas(int width, int height) : width_(width), height_(height) {
    cairo_matrix_init_identity(&devToPage_);
    cairo_matrix_init_identity(&state_.world);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    cr_ = cairo_create(surface_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
        return;
    }
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
}

MetafileCanvas::~MetafileCanvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// Composes world transform, then window-to-viewport, then devToPage_ (cairo_matrix_multiply
// applies its first matrix first). Metric modes negate y so logical y grows upwards; at 96 dpi
// mode 2 gives sx = 3.7795 * 0.1 = 0.378 and sy = -0.378. Modes 1 and unknown ones keep a scale of
// 1. Every drawing call runs this first, because records may change the mapping between shapes.
bool MetafileCanvas::ApplyMatrix() {
    const MfState& s = state_;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
    case 2:
        sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1;
        break; // 0.1 mm
    case 3:
        sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01;
        break; // 0.01 mm
    case 4:
        sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254;
        break; // 0.01 inch
    case 5:
        sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254;
        break; // 0.001 inch
    case 6:
        sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440;
        break; // twips
    case 7:
    case 8: {
        // A zero window extent is replaced by 1 rather than dividing by zero. Isotropic example:
        // viewport (200, 100) over window (100, 100) gives 2 and 1, so both axes become 1 with
        // their own signs.
        double wx = s.windowExt.x ? s.windowExt.x : 1, wy = s.windowExt.y ? s.windowExt.y : 1;
        sx = s.viewportExt.x / wx;
        sy = s.viewportExt.y / wy;
        if (s.mapMode == 7) { // isotropic: the smaller scale on both axes
            double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    default:
        break;
    }
    cairo_matrix_t w2v, m;
    // Maps the window origin onto the viewport origin: x' = viewportOrg.x + (x - windowOrg.x) *
    // sx.
    cairo_matrix_init(&w2v, sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx,
                      s.viewportOrg.y - s.windowOrg.y * sy);
    cairo_matrix_multiply(&m, &s.world, &w2v);
    cairo_matrix_multiply(&m, &m, &devToPage_);
    // Inverted on a copy because cairo_matrix_invert works in place; a non-finite or singular
    // matrix returns false so callers skip the shape instead of handing cairo a matrix it cannot
    // use.
    cairo_matrix_t check = m;
    if (!std::isfinite(m.xx) || !std::isfinite(m.yy) || !std::isfinite(m.x0) || !std::isfinite(m.y0) ||
        !std::isfinite(m.xy) || !std::isfinite(m.yx) || cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_set_matrix(cr_, &m);
    return true;
}

// At most 1024 states are kept; further saves are dropped, so restores then land on earlier
// levels.
void MetafileCanvas::Save() {
    if (saved_.size() < 1024) saved_.push_back(state_);
}

// With three saved states, which = -1 gives level 2 and which = 2 gives level 1; the chosen state
// becomes current and it and everything above it are removed. Going back further than the stack
// holds, or which = 0, changes nothing.
void MetafileCanvas::Restore(int which) {
    // Negative: that many levels back; positive: the absolute level (1 = first saved).
    std::size_t level = which < 0 ? (std::size_t(-std::int64_t(which)) <= saved_.size()
                                         ? saved_.size() - std::size_t(-std::int64_t(which))
                                         : saved_.size())
                                  : std::size_t(which) - 1;
    if (which == 0 || level >= saved_.size()) return;
    state_ = saved_[level];
    saved_.resize(level);
}

// Takes the lowest slot whose kind is None and returns its index, or -1 when every slot is used or
// SetTableSize was never called.
int MetafileCanvas::AddObject(const MfObject& o) {
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].kind == MfObjectKind::None) {
            objects_[i] = o;
            return static_cast<int>(i);
        }
    return -1;
}

// Indices outside the table are ignored.
void MetafileCanvas::PutObject(std::uint32_t index, const MfObject& o) {
    if (index < objects_.size()) objects_[index] = o;
}

// The object is copied into the state, so deleting or replacing its slot afterwards leaves the
// selected pen, brush or font as it was; slots of kind None or Other change nothing.
void MetafileCanvas::SelectObject(std::uint32_t index) {
    if (index >= objects_.size()) return;
    const MfObject& o = objects_[index];
    if (o.kind == MfObjectKind::Pen)
        state_.pen = o;
    else if (o.kind == MfObjectKind::Brush)
        state_.brush = o;
    else if (o.kind == MfObjectKind::Font)
        state_.font = o;
}

// Stock 0 to 4 are solid brushes from white to black, 5 a null brush, 6 a white pen, 7 a black
// pen, 8 a null pen; 10 to 17 except 15 reset the font to the default, and any other number is
// ignored.
void MetafileCanvas::SelectStock(std::uint32_t stock) {
    static const std::uint32_t greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (stock <= 4)
        state_.brush = MakeObject(MfObjectKind::Brush, 0, greys[stock]);
    else if (stock == 5)
        state_.brush = MakeObject(MfObjectKind::Brush, kBsNull, 0);
    else if (stock == 6)
        state_.pen = MakeObject(MfObjectKind::Pen, 0, 0xFFFFFF);
    else if (stock == 7)
        state_.pen = MakeObject(MfObjectKind::Pen, 0, 0);
    else if (stock == 8)
        state_.pen = MakeObject(MfObjectKind::Pen, kPsNull, 0);
    else if (stock >= 10 && stock <= 17 && stock != 15)
        state_.font = MakeObject(MfObjectKind::Font);
}

// Resetting the slot to None frees it for the next AddObject.
void MetafileCanvas::DeleteObject(std::uint32_t index) {
    if (index < objects_.size()) objects_[index] = MfObject{};
}

// Returns false for a null pen so the caller skips stroking. A width of zero or less becomes one
// device pixel, measured through the current matrix, so ApplyMatrix must have run first.
bool MetafileCanvas::SetPen() {
    const MfObject& p = state_.pen;
    if ((p.style & 0xF) == kPsNull) return false;
    SetColour(cr_, p.colour);
    double w = p.width;
    if (w <= 0) { // zero width: one device pixel
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr_, &dx, &dy);
        w = std::hypot(dx, dy);
    }
    cairo_set_line_width(cr_, w);
    // Dash lengths scale with the line width: a dashed pen 2 units wide draws 36 on and 12 off.
    // Style 0 and any unlisted style pass n = 0, which clears the dash to a solid line.
    static const double dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6},
                        dashdotdot[] = {9, 3, 3, 3, 3, 3};
    const double unit = w;
    double pattern[6];
    const double* src = nullptr;
    int n = 0;
    switch (p.style & 0xF) {
    case 1:
        src = dash, n = 2;
        break;
    case 2:
        src = dot, n = 2;
        break;
    case 3:
        src = dashdot, n = 4;
        break;
    case 4:
        src = dashdotdot, n = 6;
        break;
    default:
        break;
    }
    for (int i = 0; i < n; ++i)
        pattern[i] = src[i] * unit;
    cairo_set_dash(cr_, n ? pattern : nullptr, n, 0);
    return true;
}

// Fill mode 2 selects the winding rule; every other value gives even-odd.
bool MetafileCanvas::SetBrush() {
    const MfObject& b = state_.brush;
    if (b.style == kBsNull) return false;
    // Hatches are drawn in their colour; pattern brushes as mid grey.
    SetColour(cr_, b.style == kBsPattern || b.style == kBsDibPattern ? 0x808080 : b.colour);
    cairo_set_fill_rule(cr_, state_.polyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    return true;
}

// Inside a path bracket the shape is only closed and left in cairo's path for FillPath. Outside
// it, closed shapes are filled before stroking so the outline lies on top, and the path is then
// cleared.
void MetafileCanvas::FillAndStroke(bool close) {
    if (close) cairo_close_path(cr_);
    if (inPath_) return;
    if (SetBrush() && close) cairo_fill_preserve(cr_);
    if (SetPen()) cairo_stroke_preserve(cr_);
    cairo_new_path(cr_);
}

// Outside a path each segment is its own path from the current point; inside one it extends the
// open figure, moving to the current point only when the figure has none. The end point becomes
// the new current point.
void MetafileCanvas::LineTo(MfPoint p) {
    if (!ok() || !ApplyMatrix()) return;
    if (!inPath_) {
        cairo_new_path(cr_);
        cairo_move_to(cr_, state_.current.x, state_.current.y);
    } else if (!cairo_has_current_point(cr_)) {
        cairo_move_to(cr_, state_.current.x, state_.current.y);
    }
    cairo_line_to(cr_, p.x, p.y);
    state_.current = p;
    FillAndStroke(false);
}

// Unlike LineTo, the current position is neither used nor changed.
void MetafileCanvas::Polyline(const std::vector<MfPoint>& pts) {
    if (!ok() || pts.empty() || !ApplyMatrix()) return;
    if (!inPath_) cairo_new_path(cr_);
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i)
        cairo_line_to(cr_, pts[i].x, pts[i].y);
    FillAndStroke(false);
}

// All rings go into one path and are filled once, so overlapping rings combine under the fill rule
// (even-odd leaves a hole where two overlap); empty rings are skipped.
void MetafileCanvas::Polygons(const std::vector<std::vector<MfPoint>>& polys) {
    if (!ok() || !ApplyMatrix()) return;
    if (!inPath_) cairo_new_path(cr_);
    for (const auto& pts : polys) {
        if (pts.empty()) continue;
        cairo_move_to(cr_, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr_, pts[i].x, pts[i].y);
        cairo_close_path(cr_);
    }
    FillAndStroke(true);
}

// Points are consumed in threes (two controls and an end). With fromCurrent and seven points the
// curves use points 0-2 and 3-5 and point 6 is left over, yet the current position still becomes
// the last point.
void MetafileCanvas::Beziers(const std::vector<MfPoint>& pts, bool fromCurrent) {
    if (!ok() || pts.empty() || !ApplyMatrix()) return;
    if (!inPath_) cairo_new_path(cr_);
    std::size_t i = 0;
    if (fromCurrent) {
        if (!inPath_ || !cairo_has_current_point(cr_)) cairo_move_to(cr_, state_.current.x, state_.current.y);
    } else {
        cairo_move_to(cr_, pts[0].x, pts[0].y);
        i = 1;
    }
    for (; i + 2 < pts.size(); i += 3)
        cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
    if (fromCurrent) state_.current = pts.back();
    FillAndStroke(false);
}

void MetafileCanvas::Rectangle(double l, double t, double r, double b) {
    if (!ok() || !ApplyMatrix()) return;
    if (!inPath_) cairo_new_path(cr_);
    cairo_rectangle(cr_, l, t, r - l, b - t);
    FillAndStroke(true);
}

// w and h are full corner-ellipse sizes, halved and clamped to half of each side; a zero radius
// falls back to a plain rectangle. The arcs are drawn in a space scaled so the corner radius is 1:
// for l = 0, r = 100, w = 20, rx = 10 and W = 10, so the corner centres at 1 and 9 land at x = 10
// and 90.
void MetafileCanvas::RoundRect(double l, double t, double r, double b, double w, double h) {
    if (!ok() || !ApplyMatrix()) return;
    double rx = std::min(std::fabs(w) / 2, std::fabs(r - l) / 2),
           ry = std::min(std::fabs(h) / 2, std::fabs(b - t) / 2);
    if (rx <= 0 || ry <= 0) return Rectangle(l, t, r, b);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (!inPath_) cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, l, t);
    cairo_scale(cr_, rx, ry);
    double W = (r - l) / rx, H = (b - t) / ry;
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, W - 1, 1, 1, -M_PI / 2, 0);
    cairo_arc(cr_, W - 1, H - 1, 1, 0, M_PI / 2);
    cairo_arc(cr_, 1, H - 1, 1, M_PI / 2, M_PI);
    cairo_arc(cr_, 1, 1, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(cr_);
    FillAndStroke(true);
}

// A zero-width or zero-height box draws nothing; a unit circle is scaled to the half-sizes, and
// restoring the matrix leaves the path already in device space.
void MetafileCanvas::Ellipse(double l, double t, double r, double b) {
    if (!ok() || !ApplyMatrix() || r == l || b == t) return;
    if (!inPath_) cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, (l + r) / 2, (t + b) / 2);
    cairo_scale(cr_, std::fabs(r - l) / 2, std::fabs(b - t) / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    FillAndStroke(true);
}

// Only the direction of the start and end points from the centre matters, after dividing by the
// radii, so they need not lie on the ellipse. A pie starts at the centre so closing adds both
// radii, a chord closes with a straight line, and a plain arc is only stroked.
void MetafileCanvas::Arc(double l, double t, double r, double b, MfPoint start, MfPoint end, int kind) {
    if (!ok() || !ApplyMatrix() || r == l || b == t) return;
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
    double a1 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
    if (!inPath_) cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    if (kind == 2)
        cairo_move_to(cr_, 0, 0);
    else
        cairo_new_sub_path(cr_);
    // Arcs run counter-clockwise on the screen, i.e. with decreasing angle in y-down space.
    cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
    cairo_restore(cr_);
    FillAndStroke(kind != 0);
}

// Fills with the given colour regardless of the selected brush and pen, starting its own path.
void MetafileCanvas::FillRect(double l, double t, double r, double b, std::uint32_t colour) {
    if (!ok() || !ApplyMatrix()) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, l, t, r - l, b - t);
    SetColour(cr_, colour);
    cairo_fill(cr_);
}

// Only three raster operations are drawn; pattern brushes become mid grey, as in SetBrush.
void MetafileCanvas::PatBlt(double x, double y, double w, double h, std::uint32_t rop) {
    if (rop == 0x00FF0062) return FillRect(x, y, x + w, y + h, 0xFFFFFF); // WHITENESS
    if (rop == 0x00000042) return FillRect(x, y, x + w, y + h, 0x000000); // BLACKNESS
    if (rop != 0x00F00021 || state_.brush.style == kBsNull) return;       // PATCOPY only
    FillRect(x, y, x + w, y + h,
             state_.brush.style == kBsPattern || state_.brush.style == kBsDibPattern ? 0x808080
                                                                                     : state_.brush.colour);
}

// Text is drawn with the identity matrix in device space, so a flipped or skewed logical mapping
// cannot mirror the glyphs. The size is the device length of the font height (12 logical units
// when zero); anything over four times the maximum side is skipped.
void MetafileCanvas::Text(MfPoint at, const std::string& utf8) {
    if (!ok() || utf8.empty() || !ApplyMatrix()) return;
    const MfState& s = state_;
    MfPoint p = (s.textAlign & 1) ? s.current : at; // TA_UPDATECP
    double dx = p.x, dy = p.y;
    cairo_user_to_device(cr_, &dx, &dy);
    double hx = 0, hy = s.font.fontHeight ? std::fabs(s.font.fontHeight) : 12;
    cairo_user_to_device_distance(cr_, &hx, &hy);
    double size = std::hypot(hx, hy);
    if (!std::isfinite(size) || size < 1) size = 1;
    if (size > 4 * kMetafileMaxSide) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_select_font_face(cr_, s.font.face.empty() ? "sans-serif" : s.font.face.c_str(),
                           s.font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           s.font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A positive height is the cell height; a negative one the character height.
    cairo_set_font_size(cr_, s.font.fontHeight > 0 ? size * 0.8 : size);
    cairo_font_extents_t fe;
    cairo_text_extents_t te;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents(cr_, utf8.c_str(), &te);
    // Bits 6 give centre and bit 2 right alignment; 24 is the baseline, 8 the bottom, and anything
    // else puts the top of the cell at the point. Opaque mode fills the text box with the
    // background colour first.
    std::uint32_t h = s.textAlign & 6, v = s.textAlign & 24;
    double x = dx - (h == 6 ? te.x_advance / 2 : h == 2 ? te.x_advance : 0);
    double y = v == 24 ? dy : v == 8 ? dy - fe.descent : dy + fe.ascent;
    if (s.bkMode == 2) {
        SetColour(cr_, s.bkColour);
        cairo_rectangle(cr_, x, y - fe.ascent, te.x_advance, fe.ascent + fe.descent);
        cairo_fill(cr_);
    }
    SetColour(cr_, s.textColour);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, utf8.c_str());
    cairo_new_path(cr_);
    cairo_restore(cr_);
    // With update-current-position set, the advance is turned back into logical units, after the
    // restore, and added to x only.
    if (s.textAlign & 1) {
        double ax = te.x_advance, ay = 0;
        cairo_device_to_user_distance(cr_, &ax, &ay);
        state_.current.x += ax;
    }
}

// Embedded pictures are limited to 8192 per side and 2^24 pixels. Pixels are premultiplied for
// ARGB32: alpha 128 with red 200 stores 200 * 128 / 255 = 100. Alpha is used only for 32-bit rows
// with an alpha mask; all others are opaque.
void MetafileCanvas::Dib(std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, double xDst,
                         double yDst, double wDst, double hDst, double xSrc, double ySrc, double wSrc,
                         double hSrc) {
    if (!ok() || wSrc == 0 || hSrc == 0 || wDst == 0 || hDst == 0 || !ApplyMatrix()) return;
    std::int64_t w = 0, h = 0;
    // Pictures inside a picture stay small: a bound well below the general cap.
    if (!DibSize(dib, w, h) || w <= 0 || h <= 0 || w > 8192 || h > 8192 || w * h > (std::int64_t(1) << 24))
        return;
    std::unique_ptr<INFOSTR, RecordDeleter> img(isirw_alloc_INFOSTR());
    if (!img || DecodeDib(img.get(), dib, pixelOffset, false) != ER_SUCCESS) return;
    cairo_surface_t* surf =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(img->width), int(img->height));
    if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surf);
        return;
    }
    // cairo requires a flush before its memory is written directly and mark_dirty afterwards.
    cairo_surface_flush(surf);
    unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    std::vector<std::uint8_t> row(std::size_t(img->width) * 4);
    for (std::uint32_t y = 0; y < img->height; ++y) {
        RowToBgra(img.get(), y, row.data());
        auto* out = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (std::uint32_t x = 0; x < img->width; ++x) {
            std::uint32_t a = img->bitcount == 32 && img->a_mask ? row[4 * x + 3] : 255;
            std::uint32_t r = row[4 * x + 2] * a / 255, g = row[4 * x + 1] * a / 255,
                          b = row[4 * x] * a / 255;
            out[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surf);
    cairo_save(cr_);
    cairo_new_path(cr_);
    // The source rectangle is scaled onto the destination, clipped to the source's size, and the
    // surface is shifted by the source origin; nearest filtering keeps enlarged pixels sharp.
    cairo_translate(cr_, xDst, yDst);
    cairo_scale(cr_, wDst / wSrc, hDst / hSrc);
    cairo_rectangle(cr_, 0, 0, std::fabs(wSrc), std::fabs(hSrc));
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, surf, -xSrc, -ySrc);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surf);
}

// Discards any pending geometry; shapes then accumulate until FillPath or AbortPath, while EndPath
// only stops collecting.
void MetafileCanvas::BeginPath() {
    if (!ok()) return;
    cairo_new_path(cr_);
    inPath_ = true;
}

void MetafileCanvas::CloseFigure() {
    if (ok() && inPath_) cairo_close_path(cr_);
}

// The path already sits in device space; the matrix is set here so SetPen measures line widths and
// dashes in the current mapping, and the fill rule is taken at fill time.
void MetafileCanvas::FillPath(bool fill, bool stroke) {
    if (!ok()) return;
    inPath_ = false;
    if (!ApplyMatrix()) {
        cairo_new_path(cr_);
        return;
    }
    if (fill && SetBrush()) cairo_fill_preserve(cr_);
    if (stroke && SetPen()) cairo_stroke_preserve(cr_);
    cairo_new_path(cr_);
}

void MetafileCanvas::AbortPath() {
    if (!ok()) return;
    inPath_ = false;
    cairo_new_path(cr_);
}

// An RGB24 pixel is a 32-bit word with blue in the low byte, then green and red; the unused top
// byte is dropped to give B,G,R rows.
int MetafileCanvas::Store(LPINFOSTR info) const {
    if (!ok()) return ER_MEMORYERR;
    cairo_surface_flush(surface_);
    int rc = AllocImage(info, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), 24,
                        ORDER_TOPDOWN);
    if (rc != ER_SUCCESS) return rc;
    SetStandardMasks(info);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        std::uint8_t* out = Row(info, static_cast<std::uint32_t>(y));
        for (int x = 0; x < width_; ++x) {
            out[3 * x] = static_cast<std::uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
        }
    }
    info->pal_count = 0;
    info->colorkey = RAZARUV_NO_COLORKEY;
    return ER_SUCCESS;
}

// Stops at the first zero byte; bytes from 0x80 are taken as Latin-1, so 0xE9 becomes C3 A9.
std::string AnsiToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t c : bytes) {
        if (c == 0) break;
        if (c < 0x80) {
            out += char(c);
        } else { // read as Latin-1
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads little-endian 16-bit units, stopping at a zero unit and ignoring an odd final byte. The
// pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80; a high
// surrogate without a low one after it, or a lone low surrogate, becomes U+FFFD, and the unit
// after an unpaired high surrogate is read on its own.
std::string Utf16ToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = bytes[i] | bytes[i + 1] << 8;
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            std::uint32_t lo = bytes[i + 2] | bytes[i + 3] << 8;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)),
                out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
                out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace razaruv
