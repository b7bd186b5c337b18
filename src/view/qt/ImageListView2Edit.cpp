// TZaRedirListView2: in-place renaming of a caption with the rename editor.
#include <QKeyEvent>
#include <QLineEdit>

#include "icon/uNameText.h"
#include "view/qt/ImageListView2.h"

namespace vellorin {

bool TZaRedirListView2::IsEditing() const {
    return !editor_->isHidden();
}

void TZaRedirListView2::HideEditor() {
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus) setFocus(); // the keys go back to the grid, not to the next widget in the tab order
}

void TZaRedirListView2::BeginEdit(int index, bool redraw) {
    if (!layout_.Source || index < 0 || index >= layout_.Count()) return;
    editIndex_ = index;
    editor_->setText(QString::fromStdString(NameToUtf8(layout_.Source->GetCaption(index))));
    editor_->selectAll();
    editor_->show();
    editorWantsFocus_ = true;
    if (redraw) InvalidateItem(index);
}

void TZaRedirListView2::EndEdit() {
    const int index = editIndex_;
    if (!layout_.Source || index < 0 || index >= layout_.Count()) return;
    editIndex_ = -1;
    // Compared as shown: a UTF-8 name left as it was keeps its bytes (typed back it would be
    // stored as Windows-1252).
    const std::string typed = editor_->text().toStdString();
    if (typed != NameToUtf8(layout_.Source->GetCaption(index))) {
        layout_.Source->SetCaption(index, NameFromUtf8(typed));
        InvalidateItem(index);
        emit OnCaptionChanged(this, index);
    } else {
        InvalidateItem(index);
    }
}

void TZaRedirListView2::EditorKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndEdit();
        HideEditor();
        setFocus();
    } else if (key == Qt::Key_Escape) {
        const int index = editIndex_;
        HideEditor();
        editIndex_ = -1;
        if (index >= layout_.TopIndex) InvalidateItem(index);
        setFocus();
    }
}

bool TZaRedirListView2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) EditorKeyUp(key->key());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vellorin
