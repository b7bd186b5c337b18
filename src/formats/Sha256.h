// SHA-256 of a byte block, for fingerprints of image pages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data);
std::string Sha256Hex(std::span<const std::uint8_t> data); // lower-case hex

} // namespace vellorin
