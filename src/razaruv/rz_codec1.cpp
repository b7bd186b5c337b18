// Record housekeeping shared by the multi-image loaders (GIF, ICO, ANI).
#include "rz_codec1.h"

#include <cstdlib>

namespace razaruv {

void ResetRecord(LPINFOSTR info) {
    LPSUBIMGBLOCK block = info->psubimg;
    while (block) {
        LPSUBIMGBLOCK next = block->next;
        std::free(block->p_bit_data);
        std::free(block->pp_line_addr);
        std::free(block);
        block = next;
    }
    info->psubimg = nullptr;
    FreeImageBuffers(info);
    SetPlayOrder(info, {});
    info->imgnumbers = 0;
}

} // namespace razaruv
