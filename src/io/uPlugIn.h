// The importer and exporter base classes, their capability flags, and the naming rule that gives
// every exported icon or image page a file name of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/PathNames.h" // ExtractExt and ExtractBaseName pick importers and name icons

namespace vellorin {

class TBitmap;
class TQvIcon;
class TQvIconList;

// Capability flags shared by importers and exporters, held in one byte.
enum TIOFlag : std::uint8_t {
    ioHasOptions = 1 << 0,    // ShowOptions opens an options dialog
    ioImportPages = 1 << 1,   // delivers one bitmap per image through ImportPage
    ioImportFile = 1 << 2,    // reads the whole file into a list through Import
    ioNumberedNames = 1 << 3, // icons of one file are named with "_" and a 1-based number
};
using TIOFlags = std::uint8_t;

// What ShowOptions asks of the GUI; the export options dialog supplies it.
class TExportOptionsUI {
  public:
    virtual ~TExportOptionsUI() = default;
    // Shows the options of the exporter `ext` ("JPG", "TIF" or "PBM") stored in `settingsFile`.
    virtual void ShowExportOptions(const std::string& ext, const std::string& settingsFile) = 0;
};

class TIconImport {
  public:
    TIconImport() = default;
    virtual ~TIconImport() = default;
    TIconImport(const TIconImport&) = delete;
    TIconImport& operator=(const TIconImport&) = delete;

    std::string Ext;                    // upper case, no dot; empty for screen capture
    std::vector<std::string> ExtraExts; // upper case, no dots
    std::string Description;
    std::string LastError;
    TIOFlags Flags = 0;

    bool Has(TIOFlag flag) const { return (Flags & flag) != 0; }

    virtual void ShowOptions() {}
    // Appends the file's icons to `list`; `count` receives how many.
    virtual bool Import(TQvIconList& /*list*/, const std::string& /*fileName*/, int& /*count*/) {
        return false;
    }
    // With `bitmap` null sets `page` to the number of images; else fills `bitmap` with image `page`.
    virtual bool ImportPage(const std::string& /*fileName*/, std::uint16_t& /*page*/, TBitmap* /*bitmap*/) {
        return false;
    }
};

class TIconExport {
  public:
    TIconExport() = default;
    virtual ~TIconExport() = default;
    TIconExport(const TIconExport&) = delete;
    TIconExport& operator=(const TIconExport&) = delete;

    std::string Ext;
    std::vector<std::string> ExtraExts;
    std::string Description;
    TIOFlags Flags = 0;
    std::string LastError;
    // What the last Export left on disk: every file it wrote, in order, and on a failure the file
    // it was writing (empty when it failed before naming one). Files written before a failure stay.
    std::vector<std::string> WrittenFiles;
    std::string FailedFile;
    // Told after each icon an export has written (icons done, icons asked for): a progress line's
    // hook. Empty by default.
    std::function<void(int done, int total)> OnIconExported;

    bool Has(TIOFlag flag) const { return (Flags & flag) != 0; }

    virtual void ShowOptions() {}
    // Writes the icons list[indices[0]] .. list[indices[n-1]]; `exported` counts the icons done.
    // Indices are plain list indexes: a selection of any size is exported.
    virtual bool Export(const TQvIconList& /*list*/, const std::vector<int>& /*indices*/,
                        bool /*singleImage*/, int /*width*/, int /*height*/, const std::string& /*dir*/,
                        const std::string& /*baseName*/, int& /*exported*/) {
        return false;
    }
};

// The file name an exported icon (pageIndex < 0) or one of its pages gets in `dir`: the icon's
// name cleaned for a file name, or baseName + number when nothing is left, the page's size and
// colour text, and "_1", "_2", ... until no file of that name exists (see FreeExportFileName).
std::string MakeExportFileName(const TQvIcon& icon, const std::string& dir, const std::string& baseName,
                               const std::string& ext, int number, int pageIndex);

// The first free file name in `dir`: name + tail + ext, else name + tail + "_1" + ext, "_2", ...
// The name loses its leading dots, so that no exported file is hidden, and is cut at a character
// boundary so that the whole file name fits kMaxFileNameBytes. `ext` gets its dot when missing.
std::string FreeExportFileName(const std::string& dir, std::string name, const std::string& tail,
                               const std::string& ext);

// The longest file name (one path component) the file systems we write to accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// How an icon name becomes part of a file name. Both ways read the name as the view shows it
// (UTF-8 when it is valid UTF-8, else Windows-1252), write it as UTF-8, keep letters of every
// script, drop control and invisible formatting characters and \ / : * ? " < > |, and drop
// leading dots. Exported files (Export) also lose every space and the apostrophe; icons dragged
// out (DragOut) keep inner spaces and lose only those at both ends.
enum class TNameCleaning { Export, DragOut };
std::string CleanFileNamePart(const std::string& name, TNameCleaning how);

// The name part of exported files: CleanFileNamePart(name, TNameCleaning::Export).
std::string CleanExportName(const std::string& name);

// The colour text of an export file name: "Mono", "16", "256", "15b", "16b", "24b", "XP", "Unknown".
std::string ExportColorText(int bitCount);

// Upper-cases ASCII letters.
std::string UpperCase(std::string s);

} // namespace vellorin
