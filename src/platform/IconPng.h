// PNG-compressed icon pages.
#pragma once

#include <cstdint>
#include <span>

#include "platform/IconImage.h"

namespace vellorin {

// Decodes a PNG-compressed page to straight-alpha colours with an empty mask; the page is
// blended by alpha. False on damaged data or sizes above the bitmap caps.
bool DecodePngIconPage(std::span<const std::uint8_t> page, TIconImage& out);

} // namespace vellorin
