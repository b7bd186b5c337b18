// The data a drag-out hands to a drop target: a QMimeData that asks the view's data object for
// the file list only when a target asks for it, so that files are named and written on demand.
#pragma once

#include <QMimeData>
#include <cstdint>
#include <functional>
#include <memory>

#include "view/uILV2DD.h"

namespace vellorin {

class TDragMimeData : public QMimeData {
    Q_OBJECT
  public:
    TDragMimeData(std::shared_ptr<TSiDataObject> data, std::shared_ptr<TSiDropSource> source);

    // While the drag loop runs, every request first lets the drop source see the key state, as
    // the desktop's own loop would: a target asking after the release gets written files.
    void SetKeyStatePoll(std::function<std::uint32_t()> poll) { keyStatePoll_ = std::move(poll); }

    const std::shared_ptr<TSiDataObject>& DataObject() const { return data_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    std::shared_ptr<TSiDataObject> data_;
    std::shared_ptr<TSiDropSource> source_;
    std::function<std::uint32_t()> keyStatePoll_;
};

} // namespace vellorin
