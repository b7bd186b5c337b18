// A cell canvas for tests that records what a source draws: icons with their places, fills,
// lines, frames and texts. Text is 10 pixels per character and 16 pixels high.
#pragma once

#include <string>
#include <vector>

#include "view/uImageListView2.h"

namespace vellorin::test {

struct TDrawnIcon {
    TRect Rect;    // where it went: natural size for DrawIcon, the target for StretchDrawIcon
    int Width = 0; // the icon image's own size
    int Height = 0;
    bool Stretched = false;
};
struct TDrawnText {
    int X = 0, Y = 0, Width = 0;
    std::string Text;
    TColor Color = 0, Back = 0;
};
struct TDrawnFill {
    TRect Rect;
    TColor Color = 0;
};

class TRecordingCanvas : public TItemCanvas {
  public:
    void DrawIcon(int x, int y, const TIconImage& icon) override {
        Icons.push_back({TRect{x, y, x + icon.Width, y + icon.Height}, icon.Width, icon.Height, false});
    }
    void StretchDrawIcon(const TRect& dest, const TIconImage& icon) override {
        Icons.push_back({dest, icon.Width, icon.Height, true});
    }
    void FillRect(const TRect& r, TColor color) override { Fills.push_back({r, color}); }
    void Line(int x0, int y0, int x1, int y1, TColor color) override {
        Lines.push_back(TRect{x0, y0, x1, y1});
        LineColor = color;
    }
    void FrameRect(const TRect& r, TColor) override { Frames.push_back(r); }
    int TextWidth(const std::string& text) override {
        int n = 0;
        for (char c : text)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return 10 * n;
    }
    int TextHeight(const std::string&) override { return 16; }
    void TextOut(int x, int y, int width, const std::string& text, TColor color, TColor back) override {
        Texts.push_back({x, y, width, text, color, back});
    }
    TColor HighlightColor() const override { return RGB(0, 120, 215); }

    std::vector<TDrawnIcon> Icons;
    std::vector<TDrawnFill> Fills;
    std::vector<TRect> Lines, Frames;
    std::vector<TDrawnText> Texts;
    TColor LineColor = 0;
};

class TRecordingEditor : public TItemEditor {
  public:
    void PlaceEditor(const TRect& r) override { Placed.push_back(r); }
    std::vector<TRect> Placed;
};

} // namespace vellorin::test
