// Cells painted through the Qt canvas give the same pixels as the raster canvas of bitmaps: a
// page with a mask (transparent and inverting pixels) and a 32-bit page with alpha, each at its
// natural size and scaled.
#include <QImage>
#include <QtTest>

#include "icon/PageBuilder.h"
#include "platform/TBitmap.h"
#include "view/qt/QtItemCanvas.h"
#include "view/uIconView2.h"

using namespace vellorin;

namespace {
constexpr TColor kBack = RGB(10, 200, 30);

// The raster canvas as a cell canvas: icons, fills and lines; captions are left out (the icons'
// pixels are what must agree).
class TRasterItemCanvas : public TItemCanvas {
  public:
    explicit TRasterItemCanvas(TBitmap& bitmap) : canvas_(bitmap.Canvas()) {}
    void DrawIcon(int x, int y, const TIconImage& icon) override { canvas_.DrawIcon(x, y, icon); }
    void StretchDrawIcon(const TRect& dest, const TIconImage& icon) override {
        canvas_.StretchDrawIcon(dest, icon);
    }
    void FillRect(const TRect& r, TColor color) override {
        canvas_.BrushColor = color;
        canvas_.FillRect(r);
    }
    void Line(int x0, int y0, int x1, int y1, TColor color) override {
        canvas_.PenColor = color;
        canvas_.MoveTo(x0, y0);
        canvas_.LineTo(x1, y1);
    }
    void FrameRect(const TRect&, TColor) override {}
    int TextWidth(const std::string&) override { return 0; }
    int TextHeight(const std::string&) override { return 0; }
    void TextOut(int, int, int, const std::string&, TColor, TColor) override {}
    TColor HighlightColor() const override { return clBlack; }

  private:
    TCanvas& canvas_;
};

class TNoEditor : public TItemEditor {
  public:
    void PlaceEditor(const TRect&) override {}
};

// An 8-bit page whose mask covers the left half of each byte run: masked black pixels are
// transparent, masked coloured ones invert what lies beneath.
std::vector<std::uint8_t> MaskPage(int size) {
    test::PageSpec spec;
    spec.Width = spec.Height = size;
    spec.Bits = 8;
    spec.Fill = [](std::size_t i) { return std::uint8_t(i % 3 == 0 ? 0 : i * 7 + 3); };
    spec.MaskByte = 0xF0;
    return test::MakePage(spec);
}

// A 32-bit page with alpha ramping across the image.
std::vector<std::uint8_t> AlphaPage(int size) {
    test::PageSpec spec;
    spec.Width = spec.Height = size;
    spec.Bits = 32;
    spec.Fill = [](std::size_t i) { return std::uint8_t(i % 4 == 3 ? (i / 4 * 11) % 256 : i * 5 + 1); };
    return test::MakePage(spec);
}

// Paints item 0 through both canvases and compares every pixel of the cell.
void CompareCell(const std::vector<std::uint8_t>& page, int mode) {
    TQvIconList list;
    TQvIcon& icon = list.Add();
    QVERIFY(icon.AddPage(page));
    TIconViewList view;
    view.SetIconList(&list);
    view.SetViewMode(mode, 32, 32, 8);
    view.SetBackColor(kBack);
    int cw = 0, ch = 0;
    view.GetCellSize(0, cw, ch);
    TNoEditor editor;

    TBitmap bitmap(cw + 8, ch + 8, TPixelFormat::pf24bit);
    bitmap.Canvas().BrushColor = kBack;
    bitmap.Canvas().FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    TRasterItemCanvas raster(bitmap);
    view.DrawItem(raster, editor, 0, 4, 4, false);

    QImage image(cw + 8, ch + 8, QImage::Format_RGB32);
    image.fill(ToQColor(kBack));
    {
        TQtItemCanvas qt(image);
        view.DrawItem(qt, editor, 0, 4, 4, false);
    }

    int changed = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb q = image.pixel(x, y);
            const TColor r = bitmap.GetPixel(x, y);
            if (RGB(std::uint8_t(qRed(q)), std::uint8_t(qGreen(q)), std::uint8_t(qBlue(q))) != r)
                QFAIL(qPrintable(QString("pixel %1,%2 differs: Qt %3, raster %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(q & 0xFFFFFF, 6, 16)
                                     .arg(r, 6, 16)));
            if (r != kBack) ++changed;
        }
    }
    QVERIFY(changed > 200); // the icon and the separator were drawn
}
} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

  private slots:
    void maskPageNaturalSize() { CompareCell(MaskPage(32), vmDesktop); }
    void maskPageScaled() { CompareCell(MaskPage(32), vmWindows); } // its 16-pixel image shrinks the page
    void maskPageEnlarged() { CompareCell(MaskPage(16), vmDesktop); }
    void alphaPageNaturalSize() { CompareCell(AlphaPage(32), vmDesktop); }
    void alphaPageScaled() { CompareCell(AlphaPage(48), vmWindows); }

    void maskPageInvertsWhatLiesBeneath() {
        TQvIconList list;
        QVERIFY(list.Add().AddPage(MaskPage(32)));
        TIconViewList view;
        view.SetIconList(&list);
        view.SetViewMode(vmDesktop, 32, 32, 8);
        QImage image(72, 64, QImage::Format_RGB32);
        image.fill(ToQColor(kBack));
        TNoEditor editor;
        {
            TQtItemCanvas qt(image);
            view.DrawItem(qt, editor, 0, 0, 0, false);
        }
        TIconImage decoded;
        QVERIFY(DecodeIconPage(list.Items(0).Page(0), decoded));
        int inverted = 0, transparent = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const std::size_t i = std::size_t(y) * 32 + std::size_t(x);
                if (!decoded.And[i]) continue;
                const QRgb got = image.pixel(20 + x, 2 + y) & 0xFFFFFF;
                const QRgb back = ToQColor(kBack).rgb() & 0xFFFFFF;
                QCOMPARE(got, back ^ (decoded.Xor[i] & 0xFFFFFF));
                ++(got == back ? transparent : inverted);
            }
        }
        QVERIFY(inverted > 0);
        QVERIFY(transparent > 0);
    }
};

QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
