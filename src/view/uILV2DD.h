// Dragging icons out of the view as files: the drop source (TSiDropSource), the data object that
// names the files and has them written on demand (TSiDataObject) and its format enumerator
// (TSiEnumFormatEtc). They keep the semantics of the desktop's drag-and-drop interfaces with our
// own result codes; the file list travels as a text/uri-list. Qt-free: the view's Qt side asks
// them what to hand a drop target.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellorin {

// Results of the drag-and-drop operations.
enum THResult : std::int32_t {
    S_OK = 0,
    S_FALSE = 1,
    DRAGDROP_S_DROP = 0x00040100,
    DRAGDROP_S_CANCEL = 0x00040101,
    DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102,
    DATA_S_SAMEFORMATETC = 0x00040130,
    E_NOTIMPL = static_cast<std::int32_t>(0x80004001u),
    E_FAIL = static_cast<std::int32_t>(0x80004005u),
    E_OUTOFMEMORY = static_cast<std::int32_t>(0x8007000Eu),
    OLE_E_ADVISENOTSUPPORTED = static_cast<std::int32_t>(0x80040003u),
    DV_E_FORMATETC = static_cast<std::int32_t>(0x80040064u),
    DV_E_TYMED = static_cast<std::int32_t>(0x80040069u),
};

// The formats a data object offers, named by MIME type: the file list in place of the shell's
// file-drop format, and plain text.
inline constexpr const char* kFormatFileList = "text/uri-list";
inline constexpr const char* kFormatText = "text/plain";

// Aspects and storage media of a format descriptor (bit values, several media may be or-ed).
enum : std::uint32_t {
    DVASPECT_CONTENT = 1,
    DVASPECT_THUMBNAIL = 2,
    DVASPECT_ICON = 4,
    DVASPECT_DOCPRINT = 8
};
enum : std::uint32_t { TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4 };
enum TDataDir { DATADIR_GET = 1, DATADIR_SET = 2 };

// Mouse buttons and keys in a key state, as the drag loop reports them.
enum : std::uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };

// One entry of a format table: the format, no target device (null), the aspect, the index and
// the storage media it can travel in.
struct TFormatEtc {
    std::string Format;
    const void* TargetDevice = nullptr;
    std::uint32_t Aspect = DVASPECT_CONTENT;
    std::int32_t Index = -1;
    std::uint32_t Tymed = TYMED_HGLOBAL;
};

// The data handed out: its medium and, for global memory, the bytes.
struct TStgMedium {
    std::uint32_t Tymed = TYMED_NULL;
    std::vector<std::uint8_t> Data;
};

// Set when the user released the mouse over a target; one flag per drag-out, shared by the
// view, the drop source and the data object (which may outlive the drag while a target holds it).
using TDropFlag = std::shared_ptr<bool>;

// The owner's three handlers of a drag-out's files (paths as the file system spells them).
struct TDataObjectEvents {
    std::function<void(std::vector<std::string>& files)> GenerateTempFiles; // fills the list
    std::function<void(const std::vector<std::string>& files)> CopyTempFiles;
    std::function<void(const std::vector<std::string>& files)> DeleteTempFiles;
};

class TSiEnumFormatEtc {
  public:
    explicit TSiEnumFormatEtc(std::vector<TFormatEtc> table, std::size_t cursor = 0)
        : table_(std::move(table)), cursor_(cursor) {}

    // Copies up to `count` entries from the cursor into `entries`; `fetched` (may be null) gets
    // how many. S_OK when all `count` were copied, else S_FALSE.
    THResult Next(std::uint32_t count, TFormatEtc* entries, std::uint32_t* fetched);
    THResult Skip(std::uint32_t count);
    THResult Reset();
    THResult Clone(std::unique_ptr<TSiEnumFormatEtc>& out) const;

  private:
    std::vector<TFormatEtc> table_;
    std::size_t cursor_;
};

class TSiDropSource {
  public:
    explicit TSiDropSource(TDropFlag dropPerformed) : dropPerformed_(std::move(dropPerformed)) {}
    // Escape cancels; the left button still down goes on; its release is the drop.
    THResult QueryContinueDrag(bool escapePressed, std::uint32_t keyState);
    THResult GiveFeedback(std::uint32_t effect) const;

  private:
    TDropFlag dropPerformed_;
};

class TSiDataObject {
  public:
    TSiDataObject(TDropFlag dropPerformed, TDataObjectEvents events);
    // The last holder let go: the owner deletes the files.
    ~TSiDataObject();
    TSiDataObject(const TSiDataObject&) = delete;
    TSiDataObject& operator=(const TSiDataObject&) = delete;

    THResult QueryGetData(const TFormatEtc& format) const;
    // The file list as a text/uri-list, built and cached at the first request; every request gets
    // its own copy. Plain text is announced but never supplied.
    THResult GetData(const TFormatEtc& format, TStgMedium& medium);
    THResult GetDataHere(const TFormatEtc& format, TStgMedium& medium) const;
    THResult GetCanonicalFormatEtc(const TFormatEtc& in, TFormatEtc& out) const;
    // Whatever a target stores is ignored; it is the moment to write files named earlier.
    THResult SetData(const TFormatEtc& format, const TStgMedium& medium, bool release);
    THResult EnumFormatEtc(std::uint32_t direction, std::unique_ptr<TSiEnumFormatEtc>& out) const;
    THResult DAdvise() const { return OLE_E_ADVISENOTSUPPORTED; }
    THResult DUnadvise() const { return OLE_E_ADVISENOTSUPPORTED; }
    THResult EnumDAdvise() const { return OLE_E_ADVISENOTSUPPORTED; }

    const std::vector<TFormatEtc>& FormatTable() const { return formats_; }

  private:
    void WriteFilesOnce();

    TDropFlag dropPerformed_;
    TDataObjectEvents events_;
    std::vector<std::string> files_;
    bool filesWritten_ = false;
    std::vector<TFormatEtc> formats_;
    bool cached_ = false;
    std::vector<std::uint8_t> fileListBlock_;
};

// The text/uri-list of local paths: "file://" and the path with every byte outside the
// unreserved characters and "/" percent-encoded, each line ended by CR LF.
std::vector<std::uint8_t> MakeUriList(const std::vector<std::string>& paths);

} // namespace vellorin
