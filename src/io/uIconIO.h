// TIconIO: the registry of importers and exporters, chosen by file extension, the import
// dispatcher and the open-dialog filters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/uPlugIn.h"

namespace vellorin {

class TQvIconList;
class TScreenCaptureSource;

enum TFilterKind : std::uint8_t { fkAll = 0, fkImages = 1, fkIconSources = 2 };

class TIconIO {
  public:
    TIconIO() = default;
    ~TIconIO() { Clear(); }
    TIconIO(const TIconIO&) = delete;
    TIconIO& operator=(const TIconIO&) = delete;

    std::string SettingsFile;
    std::string LastError;
    TIconImport* ScreenCaptureImporter = nullptr;
    TIconImport* IclImporter = nullptr;
    TIconImport* IlbImporter = nullptr;

    // Rebuilds both registries from scratch: built-ins first, then the image formats.
    void Initialize(const std::string& settingsFile);
    void Clear();

    int ImporterCount() const { return static_cast<int>(importers_.size()); }
    TIconImport& Importers(int i) const { return *importers_.at(static_cast<std::size_t>(i)); }
    int ExporterCount() const { return static_cast<int>(exporters_.size()); }
    TIconExport& Exporters(int i) const { return *exporters_.at(static_cast<std::size_t>(i)); }

    TIconImport* FindImporter(const std::string& ext) const;
    TIconExport* FindExporter(const std::string& ext) const;

    bool ImportFile(TQvIconList& list, const std::string& fileName, int& count);
    bool ImportFiles(TQvIconList& list, const std::vector<std::string>& files, int& total);

    std::string GetFilter(TFilterKind kind, const TIconImport* only, std::string& patterns) const;
    std::string GetFilter(TFilterKind kind, const TIconImport* only) const;

    // Keep full transparency: pictures with partly transparent pixels become 32-bit pages with
    // their alpha, and the image exporters write 32-bit pages with their alpha where the format
    // holds it. The caller takes it from its own settings (the window from the setting
    // "Import"/"KeepAlpha", the command line from --keep-alpha); off by default.
    void SetKeepAlpha(bool keep);
    bool KeepAlpha() const { return keepAlpha_; }

    // The GUI hands in what screen capture and the export options dialog need.
    void SetScreenCaptureSource(TScreenCaptureSource* source);
    void SetExportOptionsUI(TExportOptionsUI* ui);

  private:
    struct TFilterParts {
        std::string Filter, All, Patterns;
        int Taken = 0;
    };
    TFilterParts BuildFilter(TFilterKind kind, const TIconImport* only) const;
    void RegisterBuiltIns();
    void RegisterImageFormats();

    std::vector<std::unique_ptr<TIconImport>> importers_;
    std::vector<std::unique_ptr<TIconExport>> exporters_;
    TScreenCaptureSource* captureSource_ = nullptr;
    TExportOptionsUI* optionsUI_ = nullptr;
    bool keepAlpha_ = false;
};

// The four "save as" commands (tags 1 ICO, 2 BMP, 3 JPEG, 4 PNG): the file dialog's filter and the
// exporter's extension.
struct TSaveKind {
    const char* Filter;
    const char* Ext;
};
TSaveKind SaveKindForTag(int tag);

} // namespace vellorin
