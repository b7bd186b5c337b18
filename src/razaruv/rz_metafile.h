// The drawing state shared by the WMF and EMF players: a small graphics device (objects,
// pens, brushes, fonts, mapping, saved states) that draws with cairo onto a white page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <cairo.h>

#include "razaruv.h"

namespace razaruv {

// Largest side of a rendered metafile: pictures are drawn at their frame size, reduced to fit.
constexpr int kMetafileMaxSide = 2048;
// Records played at most, whatever the file claims.
constexpr std::uint32_t kMetafileMaxRecords = 200000;

struct MfPoint {
    double x, y;
};

enum class MfObjectKind { None, Pen, Brush, Font, Other };

struct MfObject {
    MfObjectKind kind = MfObjectKind::None;
    std::uint32_t style = 0;  // pen or brush style
    double width = 0;         // pen width in logical units
    std::uint32_t colour = 0; // 0x00BBGGRR
    double fontHeight = 0;    // logical units; negative = character height
    int weight = 400;
    bool italic = false;
    std::string face;
};

inline MfObject MakeObject(MfObjectKind kind, std::uint32_t style = 0, std::uint32_t colour = 0) {
    MfObject o;
    o.kind = kind;
    o.style = style;
    o.colour = colour;
    return o;
}

struct MfState {
    MfObject pen = MakeObject(MfObjectKind::Pen, 0, 0);
    MfObject brush = MakeObject(MfObjectKind::Brush, 0, 0xFFFFFF);
    MfObject font = MakeObject(MfObjectKind::Font);
    std::uint32_t textColour = 0, bkColour = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    std::uint32_t textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int mapMode = 1;      // MM_TEXT
    MfPoint windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    cairo_matrix_t world;
    MfPoint current{0, 0};
};

class MetafileCanvas {
  public:
    MetafileCanvas(int width, int height);
    ~MetafileCanvas();
    MetafileCanvas(const MetafileCanvas&) = delete;
    MetafileCanvas& operator=(const MetafileCanvas&) = delete;

    bool ok() const { return cr_ != nullptr; }
    // The reference device (where window/viewport mapping ends) to the page.
    void SetDeviceToPage(const cairo_matrix_t& m) { devToPage_ = m; }
    // Device units per millimetre of the reference device, for the metric mapping modes.
    void SetDeviceResolution(double pxPerMmX, double pxPerMmY) { pxPerMmX_ = pxPerMmX, pxPerMmY_ = pxPerMmY; }

    MfState& state() { return state_; }
    void Save();
    void Restore(int which); // negative: relative, as GDI counts

    // Object table: WMF puts a new object in the lowest free slot, EMF names the slot.
    void SetTableSize(std::size_t n) { objects_.assign(n, MfObject{}); }
    int AddObject(const MfObject& o);
    void PutObject(std::uint32_t index, const MfObject& o);
    void SelectObject(std::uint32_t index);
    void SelectStock(std::uint32_t stock);
    void DeleteObject(std::uint32_t index);

    // Drawing, all in logical coordinates.
    void MoveTo(MfPoint p) { state_.current = p; }
    void LineTo(MfPoint p);
    void Polyline(const std::vector<MfPoint>& pts);
    void Polygons(const std::vector<std::vector<MfPoint>>& polys);
    void Beziers(const std::vector<MfPoint>& pts, bool fromCurrent);
    void Rectangle(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    // kind: 0 arc, 1 chord, 2 pie.
    void Arc(double l, double t, double r, double b, MfPoint start, MfPoint end, int kind);
    void FillRect(double l, double t, double r, double b, std::uint32_t colour);
    void PatBlt(double x, double y, double w, double h, std::uint32_t rop);
    void Text(MfPoint at, const std::string& utf8);
    // Draws a DIB (header, colours, pixels; pixels at `pixelOffset` or after the colours).
    void Dib(std::span<const std::uint8_t> dib, std::uint64_t pixelOffset, double xDst, double yDst,
             double wDst, double hDst, double xSrc, double ySrc, double wSrc, double hSrc);

    // Paths (EMF).
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void CloseFigure();
    void FillPath(bool fill, bool stroke);
    void AbortPath();

    // The picture as 24-bit B,G,R rows into a record.
    int Store(LPINFOSTR info) const;

  private:
    bool ApplyMatrix();
    bool SetPen();
    bool SetBrush();
    void FillAndStroke(bool close);

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int width_, height_;
    cairo_matrix_t devToPage_;
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    MfState state_;
    std::vector<MfState> saved_;
    std::vector<MfObject> objects_;
    bool inPath_ = false;
};

// Text conversions to UTF-8 for cairo.
std::string AnsiToUtf8(std::span<const std::uint8_t> bytes);
std::string Utf16ToUtf8(std::span<const std::uint8_t> bytes);

} // namespace razaruv
