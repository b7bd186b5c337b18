// Colour helpers of the view: RGB to hue/saturation/lightness, system colour values, and the rule
// that picks a caption colour readable on a background.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace vellorin {

// H in degrees (0..360), S and L on 0..100, each rounded to nearest with ties to even.
void RGBToHSL(std::uint8_t R, std::uint8_t G, std::uint8_t B, int& H, int& S, int& L);

// A colour value with 0xFF in its top byte names a system colour by its index in the low byte
// (as the settings file may store it); it resolves to that colour's standard value. Any other
// value is a plain 0x00BBGGRR colour and is returned as it is (the top byte cleared).
TColor ResolveColor(TColor color);

// White on dark backgrounds (lightness below 51), black otherwise.
TColor CaptionTextColor(TColor background);

} // namespace vellorin
