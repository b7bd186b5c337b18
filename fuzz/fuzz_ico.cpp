// Fuzz target: the ICO and CUR file reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/uIcoFile.h"
#include "icon/uIconList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::TQvIconList list;
    int count = 0;
    std::string error;
    vellorin::ReadIconFileBytes(std::span<const std::uint8_t>(data, size), "fuzz.ico", list, count, error);
    return 0;
}
