// The cell canvas over a QImage: icons by the same AND/XOR and alpha rules as the raster canvas
// (pixel for pixel), plain fills and lines, and captions through QPainter.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "view/uImageListView2.h"

namespace vellorin {

class TQtItemCanvas : public TItemCanvas {
  public:
    // image must be Format_RGB32 or Format_ARGB32.
    explicit TQtItemCanvas(QImage& image, const QFont& font = QFont());
    ~TQtItemCanvas() override;
    TQtItemCanvas(const TQtItemCanvas&) = delete;
    TQtItemCanvas& operator=(const TQtItemCanvas&) = delete;

    void DrawIcon(int x, int y, const TIconImage& icon) override;
    void StretchDrawIcon(const TRect& dest, const TIconImage& icon) override;
    void FillRect(const TRect& r, TColor color) override;
    void Line(int x0, int y0, int x1, int y1, TColor color) override;
    void FrameRect(const TRect& r, TColor color) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void TextOut(int x, int y, int width, const std::string& text, TColor color, TColor back) override;
    TColor HighlightColor() const override;

  private:
    // Text goes through a painter; pixel work ends it first, so the two never overlap.
    QPainter& Painter();
    void EndPainter();
    QRgb* Row(int y);
    void Plot(int x, int y, QRgb c);

    QImage& image_;
    QFont font_;
    QFontMetrics metrics_;
    std::unique_ptr<QPainter> painter_;
};

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

} // namespace vellorin
