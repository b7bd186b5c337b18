// Record housekeeping shared by the multi-image loaders (GIF, ICO, ANI).
#include "rz_codec1.h"

#include <cstdlib>

namespace razaruv {

void ResetRecord(LPINFOSTR info) {
    FreeSubImages(info);
    FreeImageBuffers(info);
    SetPlayOrder(info, {});
    info->imgnumbers = 0;
}

} // namespace razaruv
