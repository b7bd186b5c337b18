// TQvIlb: reads .ilb icon libraries (a header, five descriptive texts and icon records).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

class TQvIconList;

// The fixed part of an .ilb header and its texts.
struct TQvIlbHeader {
    std::array<std::string, 5> Texts;
    std::uint16_t IconCount = 0;
    std::uint16_t Version = 0;
};

class TQvIlb {
  public:
    static constexpr const char* Signature = "QUORVA_TORVELIAN_LIBRARY";

    bool LoadFromFile(const std::string& fileName, TQvIconList& list, int& count);
    bool LoadFromBytes(std::span<const std::uint8_t> bytes, TQvIconList& list, int& count);

    std::string LastError;
    std::array<std::string, 5> HeaderTexts; // texts 1 to 5 as read
    bool ExtraFlag = false;                 // version 2 only
    std::string ExtraText;                  // version 2 only
};

} // namespace vellorin
