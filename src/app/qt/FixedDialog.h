// A dialog with a fixed border: a title and a close box, no resizing, maximising or minimising.
#pragma once

#include <QDialog>

namespace vellorin {

// Fixes the dialog at its preferred size, or at `least` where that is larger.
inline void FixDialogBorder(QDialog& dialog, QSize least = {}) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(dialog.sizeHint().expandedTo(least));
}

} // namespace vellorin
