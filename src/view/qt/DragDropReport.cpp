// Drag-and-drop failures on standard error.
#include "view/qt/DragDropReport.h"

#include <cstdio>

namespace vellorin {

void ReportDragDropFailure(const QString& what) {
    std::fprintf(stderr, "vellorin: drag and drop: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace vellorin
