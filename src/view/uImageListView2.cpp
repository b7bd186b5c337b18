// The source interface's own part: the background and caption colours.
#include "view/uImageListView2.h"

#include "view/uRaZaruvics.h"

namespace vellorin {

void TZaRedirList2::SetBackColor(TColor color) {
    backColor_ = color;
    textColor_ = CaptionTextColor(color);
}

} // namespace vellorin
