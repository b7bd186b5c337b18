// TIconIO: registration in its fixed order, lookup by extension, import dispatch and filters.
#include "io/uIconIO.h"

#include <new>

#include <unistd.h>

#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uPlugInImp.h"
#include "platform/Files.h"

namespace vellorin {

namespace {

// Registered extensions are held upper case without a dot, so only the wanted text is upper-cased:
// "png", "PNG" and ".png" all match "PNG". An empty registered extension, as screen capture has,
// never matches.
bool SameExt(const std::string& wanted, const std::string& ext) {
    if (ext.empty()) return false;
    std::string w = UpperCase(wanted);
    return w == ext || w == "." + ext;
}

} // namespace

// Clear comes first so a second call does not register twice. The finders return the first match,
// so the built-ins, registered first, win over an image format of the same extension.
void TIconIO::Initialize(const std::string& settingsFile) {
    SettingsFile = settingsFile;
    Clear();
    RegisterBuiltIns();
    RegisterImageFormats();
}

// The three named importer pointers point into importers_, so they are reset with it; the
// destructor relies on this too.
void TIconIO::Clear() {
    importers_.clear();
    exporters_.clear();
    ScreenCaptureImporter = IclImporter = IlbImporter = nullptr;
}

// Each named pointer is taken with get() before its unique_ptr moves into the list; the object
// itself stays put, so the pointer holds until Clear.
void TIconIO::RegisterBuiltIns() {
    auto capture = std::make_unique<TIconImport_ScnCap>();
    capture->Source = captureSource_;
    ScreenCaptureImporter = capture.get();
    importers_.push_back(std::move(capture));
    importers_.push_back(std::make_unique<TIconImport_Icon>());
    exporters_.push_back(std::make_unique<TIconExport_Icon>());
    importers_.push_back(std::make_unique<TIconImport_Apps>());
    auto icl = std::make_unique<TIconImport_Icl>();
    auto ilb = std::make_unique<TIconImport_Ilb>();
    IclImporter = icl.get();
    IlbImporter = ilb.get();
    importers_.push_back(std::move(icl));
    exporters_.push_back(std::make_unique<TIconExport_Icl>());
    importers_.push_back(std::move(ilb));
}

void TIconIO::RegisterImageFormats() {
    TISeeBitmap table;
    for (int i = 0; i < table.FormatCount(); ++i) {
        const TISeeImageIO& format = table.Formats(i);
        // This skip also passes over the format's exporter; ICO files are written by the exporter
        // registered in RegisterBuiltIns.
        if (format.Ext == "ICO" || format.Ext == "CUR") continue; // read by the icon importer
        if (format.LoadProc) {
            auto importer = std::make_unique<TIconImport_Imagefile>(format);
            // Settings stored before Initialize reach each new importer and exporter here; the
            // setters below reach those already registered.
            importer->KeepAlpha = keepAlpha_;
            importers_.push_back(std::move(importer));
        }
        if (!format.SaveProc) continue;
        std::unique_ptr<TIconExport_Imagefile> exporter;
        if (format.Ext == "JPG")
            exporter = std::make_unique<TIconExport_Jpeg>(format, SettingsFile);
        else if (format.Ext == "TIF")
            exporter = std::make_unique<TIconExport_Tiff>(format, SettingsFile);
        else if (format.Ext == "PBM")
            exporter = std::make_unique<TIconExport_Pbm>(format, SettingsFile);
        else
            exporter = std::make_unique<TIconExport_Imagefile>(format);
        // Only exporters derived from TIconExport_Optioned take the options UI; for the others the
        // cast gives null.
        if (auto* optioned = dynamic_cast<TIconExport_Optioned*>(exporter.get()))
            optioned->OptionsUI = optionsUI_;
        exporter->KeepAlpha = keepAlpha_;
        exporters_.push_back(std::move(exporter));
    }
}

void TIconIO::SetScreenCaptureSource(TScreenCaptureSource* source) {
    captureSource_ = source;
    // After Clear the pointer is null and only the stored copy is set, for the next Initialize.
    if (auto* capture = dynamic_cast<TIconImport_ScnCap*>(ScreenCaptureImporter)) capture->Source = source;
}

void TIconIO::SetKeepAlpha(bool keep) {
    keepAlpha_ = keep;
    // keepAlpha_ also goes to each page ImportFile adds itself.
    for (auto& i : importers_)
        if (auto* image = dynamic_cast<TIconImport_Imagefile*>(i.get())) image->KeepAlpha = keep;
    for (auto& e : exporters_)
        if (auto* image = dynamic_cast<TIconExport_Imagefile*>(e.get())) image->KeepAlpha = keep;
}

void TIconIO::SetExportOptionsUI(TExportOptionsUI* ui) {
    optionsUI_ = ui;
    for (auto& e : exporters_)
        if (auto* optioned = dynamic_cast<TIconExport_Optioned*>(e.get())) optioned->OptionsUI = ui;
}

TIconImport* TIconIO::FindImporter(const std::string& ext) const {
    // A file without an extension finds nothing. Importers are tried in registration order, main
    // extension before extras.
    if (ext.empty()) return nullptr;
    for (const auto& importer : importers_) {
        if (SameExt(ext, importer->Ext)) return importer.get();
        for (const auto& extra : importer->ExtraExts)
            if (SameExt(ext, extra)) return importer.get();
    }
    return nullptr;
}

TIconExport* TIconIO::FindExporter(const std::string& ext) const {
    if (ext.empty()) return nullptr;
    // Unlike FindImporter, only each exporter's main extension is compared.
    for (const auto& exporter : exporters_)
        if (SameExt(ext, exporter->Ext)) return exporter.get();
    return nullptr;
}

bool TIconIO::ImportFile(TQvIconList& list, const std::string& fileName, int& count) {
    // If a page fails, icons already added stay in the list and count says how many.
    count = 0;
    TIconImport* importer = FindImporter(ExtractExt(fileName));
    if (!importer) {
        LastError = "Not support this file.";
        return false;
    }
    // Only a regular file goes to an importer: a named pipe or a device would block its reader
    // or never end. The check opens without blocking and says what the file is.
    std::string refused;
    // The descriptor serves only this check and is closed at once; the importer opens the file
    // again by name.
    const int fd = OpenRegularFileForReading(fileName, &refused);
    if (fd < 0) {
        LastError = refused;
        return false;
    }
    ::close(fd);
    try {
        // An importer with both flags, as image files have, takes this path: a first call with no
        // bitmap asks for the page count, then each page is read.
        if (importer->Has(ioImportPages)) {
            std::uint16_t pages = 0;
            if (!importer->ImportPage(fileName, pages, nullptr)) {
                LastError = importer->LastError;
                return false;
            }
            const std::string base = ExtractBaseName(fileName);
            for (std::uint16_t k = 0; k < pages; ++k) {
                auto icon = std::make_unique<TQvIcon>();
                {
                    // The picture lives only while its page is made, and an image file's codec
                    // may give it already fitted to the page's size.
                    TISeeBitmap bitmap;
                    bitmap.FitWithin = kIconPageSide;
                    // ImportPage may change its page argument, so it gets a copy. For an image
                    // file with two extra images pages is 3: k 0 gives the main image, 1 and 2 the
                    // extra ones.
                    std::uint16_t page = k;
                    if (!importer->ImportPage(fileName, page, &bitmap)) {
                        LastError = importer->LastError;
                        return false;
                    }
                    if (!icon->AddPageFromBitmap(bitmap, false, 0, 0, keepAlpha_)) {
                        LastError = icon->LastError;
                        return false;
                    }
                }
                // With numbered names photo.gif gives photo_1, photo_2, ...; otherwise every icon
                // takes the base name.
                icon->SetName(importer->Has(ioNumberedNames) ? base + "_" + std::to_string(k + 1) : base);
                list.Add(std::move(icon));
                ++count;
            }
            return true;
        }
        // An importer with neither flag succeeds with count 0.
        if (importer->Has(ioImportFile) && !importer->Import(list, fileName, count)) {
            LastError = importer->LastError;
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        LastError = "Out of memory.";
        return false;
    }
}

bool TIconIO::ImportFiles(TQvIconList& list, const std::vector<std::string>& files, int& total) {
    int running = 0;
    for (const auto& file : files) {
        int count = 0;
        // A failed file adds nothing to the total, even when some of its icons reached the list;
        // LastError keeps the last failure and the call still returns true.
        if (ImportFile(list, file, count)) running += count;
    }
    total = running;
    return true;
}

TIconIO::TFilterParts TIconIO::BuildFilter(TFilterKind kind, const TIconImport* only) const {
    TFilterParts parts;
    for (const auto& importer : importers_) {
        // Screen capture has no extension and so no pattern; with only set, just that importer
        // counts. fkImages keeps page importers, fkIconSources the rest.
        if (importer->Ext.empty() || (only && only != importer.get())) continue;
        if (kind == fkImages && !importer->Has(ioImportPages)) continue;
        if (kind == fkIconSources && importer->Has(ioImportPages)) continue;
        ++parts.Taken;
        // The shown list separates with commas, the used one with semicolons: the icon importer
        // gives "Icon (*.ICO,*.CUR)|*.ICO;*.CUR".
        std::string shown = "*." + importer->Ext, used = "*." + importer->Ext;
        for (const auto& extra : importer->ExtraExts) {
            shown += ",*." + extra;
            used += ";*." + extra;
        }
        if (!parts.Patterns.empty()) parts.Patterns += ";";
        parts.Patterns += used;
        if (!parts.Filter.empty()) parts.Filter += "|";
        parts.Filter += importer->Description + " (" + shown + ")|" + used;
        if (!parts.All.empty()) parts.All += ";";
        parts.All += used;
    }
    return parts;
}

std::string TIconIO::GetFilter(TFilterKind kind, const TIconImport* only, std::string& patterns) const {
    TFilterParts parts = BuildFilter(kind, only);
    patterns = parts.Patterns;
    // The "All support files" entry leads only when two or more importers were taken; patterns is
    // filled either way.
    if (parts.Taken < 2) return parts.Filter;
    return "All support files|" + parts.All + "|" + parts.Filter;
}

std::string TIconIO::GetFilter(TFilterKind kind, const TIconImport* only) const {
    // This form never adds the "All support files" entry.
    return BuildFilter(kind, only).Filter;
}

TSaveKind SaveKindForTag(int tag) {
    // Tag 1 and every unknown tag fall to the icon format.
    switch (tag) {
    case 2:
        return {"Bitmap (*.BMP)|*.bmp", "bmp"};
    case 3:
        return {"JPEG (*.JPG)|*.jpg", "jpg"};
    case 4:
        return {"Portable Network Graphics (*.PNG)|*.png", "png"};
    default:
        return {"Icon (*.ICO)|*.ico", "ico"};
    }
}

} // namespace vellorin
