// Scaling of premultiplied 0xAARRGGBB pixels: area averaging when shrinking, nearest neighbour
// when enlarging (each axis on its own), and the "over" blend of the result onto a bitmap; and a
// bitmap of any format scaled row by row to B,G,R or B,G,R,A. All of it is the one rule of the
// row reducer (RowReducer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"
#include "platform/RowReducer.h"

namespace vellorin {
class TBitmap;
}

namespace vellorin::pixel {

std::uint32_t Premultiply(std::uint32_t argb);

// Scales `src` (sw x sh, premultiplied) onto the part of `dest` that lies inside `target`
// and blends it there; the target's own alpha is kept.
void StretchBlendPremultiplied(TBitmap& target, const TRect& dest, const std::vector<std::uint32_t>& src,
                               int sw, int sh);

// `src` (sw x sh, premultiplied) scaled to dw x dh premultiplied pixels by the same rule.
std::vector<std::uint32_t> ScalePremultiplied(const std::vector<std::uint32_t>& src, int sw, int sh, int dw,
                                              int dh);

// Scales a bitmap of any pixel format to width x height B,G,R rows with TRowReducer, reading
// its rows once: the colours are those SetPixelFormat(pf24bit) would give.
void ReduceToBgr(const TBitmap& source, int width, int height, TRowReducer::RowAt rowAt);

// The same into B,G,R,A rows with the bitmap's transparency as alpha: a 32-bit bitmap's own
// alpha, and 0 for the pixels of its transparent colour when it is transparent (255 elsewhere).
// Averaged with the colours weighted by alpha (TReduceChannels::Bgra).
void ReduceToBgra(const TBitmap& source, int width, int height, TRowReducer::RowAt rowAt);

} // namespace vellorin::pixel
