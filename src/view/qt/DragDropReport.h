// A drag or a drop that goes wrong says nothing to the user (the drag simply ends), but tells
// standard error why, so that it can be diagnosed.
#pragma once

#include <QString>

namespace vellorin {

void ReportDragDropFailure(const QString& what);

} // namespace vellorin
