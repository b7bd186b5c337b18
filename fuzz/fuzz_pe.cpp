// Fuzz target: the icon library reader over arbitrary bytes (PE path first, then NE).
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/uICL.h"
#include "icon/uIconList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellorin::TQvIconList list;
    vellorin::TQvIcl icl;
    int count = 0;
    icl.LoadFromBytes(std::span<const std::uint8_t>(data, size), "fuzz.icl", list, count);
    return 0;
}
