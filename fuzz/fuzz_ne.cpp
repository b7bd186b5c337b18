// Fuzz target: the 16-bit (NE) library reader. The input is placed behind a fixed DOS and NE
// header, so every run reaches the resource table instead of failing the header checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/uICL.h"
#include "icon/uIconList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input's first four bytes give the resource table and resident-name table offsets;
    // the rest follows the 64-byte NE header at file offset 64.
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[60] = 64;
    file[64] = 'N';
    file[65] = 'E';
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        file[64 + 36 + i] = data[i];
    if (size > 4) file.insert(file.end(), data + 4, data + size);
    vellorin::TQvIconList list;
    vellorin::TQvIcl icl;
    int count = 0;
    icl.LoadFromBytes(file, "fuzz.icl", list, count);
    return 0;
}
