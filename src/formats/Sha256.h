// SHA-256 fingerprints of image pages (vellorin-cli info --json), computed by nettle.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

// The SHA-256 digest of `data` in lower-case hex.
std::string Sha256Hex(std::span<const std::uint8_t> data);

} // namespace vellorin
