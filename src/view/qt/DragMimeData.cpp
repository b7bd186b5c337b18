// TDragMimeData: the file list of a drag-out, fetched from the data object on request.
#include "view/qt/DragMimeData.h"

namespace vellorin {

TDragMimeData::TDragMimeData(std::shared_ptr<TSiDataObject> data, std::shared_ptr<TSiDropSource> source)
    : data_(std::move(data)), source_(std::move(source)) {}

QStringList TDragMimeData::formats() const {
    QStringList list;
    std::unique_ptr<TSiEnumFormatEtc> formats;
    if (data_->EnumFormatEtc(DATADIR_GET, formats) != S_OK) return list;
    TFormatEtc entry;
    while (formats->Next(1, &entry, nullptr) == S_OK) {
        // Plain text is in the table but never carries anything; offered to a text editor it
        // would make the drop succeed and insert nothing.
        if (entry.Format == kFormatText) continue;
        list << QString::fromStdString(entry.Format);
    }
    return list;
}

bool TDragMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant TDragMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    if (!hasFormat(mimeType)) return {};
    if (keyStatePoll_) source_->QueryContinueDrag(false, keyStatePoll_());
    TStgMedium medium;
    if (data_->GetData(TFormatEtc{mimeType.toStdString()}, medium) != S_OK) return {};
    return QByteArray(reinterpret_cast<const char*>(medium.Data.data()),
                      static_cast<qsizetype>(medium.Data.size()));
}

} // namespace vellorin
