// The drop source, the data object with its write-once temporary files, and the format
// enumerator of a drag-out.
#include "view/uILV2DD.h"

#include <algorithm>
#include <new>

#include "platform/PathNames.h"

namespace vellorin {

// entries must have room for count. A count of 0 copies nothing and returns S_OK.
THResult TSiEnumFormatEtc::Next(std::uint32_t count, TFormatEtc* entries, std::uint32_t* fetched) {
    std::uint32_t copied = 0;
    while (copied < count && cursor_ < table_.size())
        entries[copied++] = table_[cursor_++];
    if (fetched) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

// Returns S_OK only when at least one entry is left after the skip; otherwise the cursor parks at
// the end. With 2 formats and the cursor at 0, Skip(2) returns S_FALSE.
THResult TSiEnumFormatEtc::Skip(std::uint32_t count) {
    if (count < table_.size() - cursor_) {
        cursor_ += count;
        return S_OK;
    }
    cursor_ = table_.size();
    return S_FALSE;
}

THResult TSiEnumFormatEtc::Reset() {
    cursor_ = 0;
    return S_OK;
}

// The clone gets its own copy of the table and the same cursor, so each one advances on its own.
THResult TSiEnumFormatEtc::Clone(std::unique_ptr<TSiEnumFormatEtc>& out) const {
    out = std::make_unique<TSiEnumFormatEtc>(table_, cursor_);
    return S_OK;
}

// Escape wins even while the button is down. The shared flag is set just before the drop is
// reported, and GetData reads it to decide whether files get written.
THResult TSiDropSource::QueryContinueDrag(bool escapePressed, std::uint32_t keyState) {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (keyState & MK_LBUTTON) return S_OK;
    if (dropPerformed_) *dropPerformed_ = true;
    return DRAGDROP_S_DROP;
}

THResult TSiDropSource::GiveFeedback(std::uint32_t) const {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// Both entries take the TFormatEtc defaults: content aspect and the HGLOBAL medium.
TSiDataObject::TSiDataObject(TDropFlag dropPerformed, TDataObjectEvents events)
    : dropPerformed_(std::move(dropPerformed)), events_(std::move(events)) {
    formats_.push_back(TFormatEtc{kFormatFileList});
    formats_.push_back(TFormatEtc{kFormatText});
}

// The owner gets the names from the last generation whether or not they were written.
TSiDataObject::~TSiDataObject() {
    if (!events_.DeleteTempFiles) return;
    try {
        events_.DeleteTempFiles(files_);
    } catch (...) {
        // Clean-up failures stay silent, and a destructor lets nothing escape.
    }
}

// A known format asked for in the wrong medium gives DV_E_TYMED rather than DV_E_FORMATETC; for
// example, text/uri-list with TYMED_FILE.
THResult TSiDataObject::QueryGetData(const TFormatEtc& format) const {
    if (format.Aspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    bool known = false;
    for (const TFormatEtc& entry : formats_) {
        if (entry.Format != format.Format) continue;
        if (entry.Tymed & format.Tymed) return S_OK;
        known = true;
    }
    return known ? DV_E_TYMED : DV_E_FORMATETC;
}

// Marks the files as written even when there are no copy handlers, so a later SetData does
// nothing.
void TSiDataObject::WriteFilesOnce() {
    if (filesWritten_ || files_.empty()) return;
    if (events_.CopyTempFiles) events_.CopyTempFiles(files_);
    filesWritten_ = true;
}

THResult TSiDataObject::GetData(const TFormatEtc& format, TStgMedium& medium) {
    const THResult query = QueryGetData(format);
    if (query != S_OK) return query;
    // The medium is reset before the text branch, which returns E_OUTOFMEMORY with an empty
    // HGLOBAL medium.
    medium = TStgMedium{};
    medium.Tymed = TYMED_HGLOBAL;
    if (format.Format != kFormatFileList) return E_OUTOFMEMORY; // plain text carries nothing
    try {
        // Generation runs once, so every later request and the destructor see the same names.
        if (!cached_) {
            filesWritten_ = false;
            files_.clear();
            if (events_.GenerateTempFiles) events_.GenerateTempFiles(files_);
            // Files are written only once the user has let go over a target; a target that asks
            // during the drag gets the names now and the files at its next SetData.
            if (dropPerformed_ && *dropPerformed_) WriteFilesOnce();
            fileListBlock_ = MakeUriList(files_);
            cached_ = true;
        }
        medium.Data = fileListBlock_;
    } catch (const std::bad_alloc&) {
        medium.Data.clear();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

THResult TSiDataObject::GetDataHere(const TFormatEtc&, TStgMedium&) const {
    return E_NOTIMPL;
}

THResult TSiDataObject::GetCanonicalFormatEtc(const TFormatEtc& in, TFormatEtc& out) const {
    out = in;
    out.TargetDevice = nullptr;
    return DATA_S_SAMEFORMATETC;
}

THResult TSiDataObject::SetData(const TFormatEtc&, const TStgMedium&, bool) {
    WriteFilesOnce();
    return S_OK;
}

THResult TSiDataObject::EnumFormatEtc(std::uint32_t direction, std::unique_ptr<TSiEnumFormatEtc>& out) const {
    // Only the GET direction is enumerated; the enumerator copies the format table.
    if (direction != DATADIR_GET) {
        out.reset();
        return E_NOTIMPL;
    }
    out = std::make_unique<TSiEnumFormatEtc>(formats_);
    return S_OK;
}

// An empty path list gives an empty block.
std::vector<std::uint8_t> MakeUriList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths)
        list += "file://" + PercentEncodePath(path, true) + "\r\n";
    return {list.begin(), list.end()};
}

} // namespace vellorin
