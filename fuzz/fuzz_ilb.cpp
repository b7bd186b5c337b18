// Fuzz target: the .ilb library reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/uQvIlb.h"
#include "icon/uIconList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::TQvIconList list;
    vellorin::TQvIlb ilb;
    int count = 0;
    ilb.LoadFromBytes(std::span<const std::uint8_t>(data, size), list, count);
    return 0;
}
