// The exporters: icons as ICO files, as a new icon library, and their pages as image files in
// any writable image format, with the JPEG, TIFF and PNM options read from the settings file.
#include <new>
#include <stdexcept>

#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uExportOptions.h"
#include "io/uPlugInImp.h"
#include "platform/IconImage.h"

namespace vellorin {

namespace {

// Runs one export body with a fresh report of written files, turning an index outside the list
// or a lack of memory into a message.
template <typename Body> bool Guarded(TIconExport& exporter, Body body) {
    exporter.WrittenFiles.clear();
    exporter.FailedFile.clear();
    try {
        return body();
    } catch (const std::out_of_range&) {
        exporter.LastError = "List index out of bounds";
    } catch (const std::bad_alloc&) {
        exporter.LastError = "Out of memory.";
    }
    return false;
}

// Records the outcome of writing one file.
bool Written(TIconExport& exporter, const std::string& file, bool ok) {
    if (ok)
        exporter.WrittenFiles.push_back(file);
    else
        exporter.FailedFile = file;
    return ok;
}

// The depth index of a page's bit count as the exporters see it; 32 bits count as 24.
int ExportDepthIndex(int bitCount) {
    switch (bitCount) {
    case 1:
        return 0;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    case 24:
    case 32:
        return 5;
    default:
        return -1;
    }
}

// Whether a 32-bit picture saved as `ext` keeps its alpha: PNG and TGA always, TIFF when it is
// not JPEG-compressed (`bitmap` carries the stored save option).
bool SavesAlpha(const std::string& ext, const TISeeBitmap& bitmap) {
    return ext == "PNG" || ext == "TGA" || (ext == "TIF" && bitmap.TiffCompress == 0);
}

// The page's pixels with their alpha in a 32-bit bitmap: the page's own alpha, or for a page
// without one its mask (a masked pixel transparent; a pixel that inverts the screen cannot be
// kept and is transparent too).
bool PageWithAlpha(std::span<const std::uint8_t> page, TBitmap& bitmap) {
    TIconImage image;
    if (!DecodeIconPage(page, image)) return false;
    if (!bitmap.SetSize(image.Width, image.Height)) return false;
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    for (int y = 0; y < image.Height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.Width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(image.Width) + std::size_t(x);
            std::uint32_t argb = image.Xor[i];
            if (!image.AlphaBlend) argb = image.And[i] ? 0 : (argb | 0xFF000000u);
            row[4 * x] = std::uint8_t(argb), row[4 * x + 1] = std::uint8_t(argb >> 8);
            row[4 * x + 2] = std::uint8_t(argb >> 16), row[4 * x + 3] = std::uint8_t(argb >> 24);
        }
    }
    return true;
}

void CopyFormatTexts(TIconExport& exporter, const TISeeImageIO& format) {
    exporter.Ext = format.Ext;
    exporter.Description = format.Description;
    for (int i = 0; i < format.ExtraCount; ++i)
        exporter.ExtraExts.push_back(format.ExtraExts[static_cast<std::size_t>(i)]);
}

} // namespace

bool ChooseExportPixelFormat(const TISeeBitmap& table, const std::string& ext, int bitCount,
                             TPixelFormat& pf) {
    TISeeDepthSet saveDepths = 0;
    std::uint8_t defaultDepth = 0;
    if (!table.GetSaveInfo(ext, saveDepths, defaultDepth)) return false;
    int index = ExportDepthIndex(bitCount);
    if (!DepthInSet(saveDepths, index)) index = defaultDepth;
    pf = PixelFormatForDepth(index);
    return true;
}

TIconExport_Icon::TIconExport_Icon() {
    Ext = "ICO";
    Description = "Icon";
}

bool TIconExport_Icon::Export(const TQvIconList& list, const std::vector<int>& indices, bool singleImage,
                              int width, int height, const std::string& dir, const std::string& baseName,
                              int& exported) {
    exported = 0;
    return Guarded(*this, [&] {
        for (std::size_t i = 0; i < indices.size(); ++i) {
            TQvIcon& icon = list.Items(indices[i]);
            std::string file = MakeExportFileName(icon, dir, baseName, "ico", static_cast<int>(i) + 1, -1);
            if (!Written(*this, file, icon.SaveToIconFile(file, singleImage, width, height))) {
                LastError = icon.LastError;
                return false;
            }
            ++exported;
            if (OnIconExported) OnIconExported(exported, static_cast<int>(indices.size()));
        }
        return true;
    });
}

TIconExport_Icl::TIconExport_Icl() {
    Ext = "ICL";
    Description = "Icon Library";
}

bool TIconExport_Icl::Export(const TQvIconList& list, const std::vector<int>& indices, bool, int, int,
                             const std::string&, const std::string& baseName, int& exported) {
    exported = 0;
    return Guarded(*this, [&] {
        TQvIconList copies;
        for (int index : indices)
            copies.Add().Assign(list.Items(index));
        exported = copies.Count();
        if (baseName.empty()) return true;
        TQvIcl writer;
        if (!Written(*this, baseName, writer.SaveToFile(baseName, copies))) {
            LastError = writer.LastError;
            return false;
        }
        return true;
    });
}

TIconExport_Imagefile::TIconExport_Imagefile(const TISeeImageIO& format) {
    CopyFormatTexts(*this, format);
}

bool TIconExport_Imagefile::ExportPage(const TQvIcon& icon, int page, const std::string& fileName,
                                       bool singleImage, int width, int height) {
    if (page < 0 || page >= icon.PageCount()) {
        LastError = "Icon image page no overflow";
        return false;
    }
    TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(page));
    int w = singleImage ? width : info.Width;
    int h = singleImage ? height : info.HeightTruncated();
    TISeeBitmap bitmap(w, h); // white, so transparent parts come out white
    SetSaveParams(bitmap);
    if (KeepAlpha && !singleImage && info.BitCount == 32 && SavesAlpha(Ext, bitmap) &&
        PageWithAlpha(icon.Page(static_cast<std::uint16_t>(page)), bitmap)) {
        if (!bitmap.SaveAs(Ext, fileName)) {
            LastError = bitmap.LastError;
            return false;
        }
        return true;
    }
    int drawnWidth = w, drawnHeight = h, bits = info.BitCount;
    icon.DrawPage(bitmap.Canvas(), Rect(0, 0, w, h), drawnWidth, drawnHeight, bits, singleImage);
    TPixelFormat pf;
    if (!ChooseExportPixelFormat(bitmap, Ext, bits, pf)) {
        LastError = "Save not support this format";
        return false;
    }
    bitmap.SetPixelFormat(pf);
    bitmap.SetSize(w, h);
    if (!bitmap.SaveAs(Ext, fileName)) {
        LastError = bitmap.LastError;
        return false;
    }
    return true;
}

bool TIconExport_Imagefile::Export(const TQvIconList& list, const std::vector<int>& indices, bool singleImage,
                                   int width, int height, const std::string& dir, const std::string& baseName,
                                   int& exported) {
    exported = 0;
    return Guarded(*this, [&] {
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const TQvIcon& icon = list.Items(indices[i]);
            const int number = static_cast<int>(i) + 1;
            if (singleImage) {
                int page =
                    icon.FindPage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 32);
                std::string file = MakeExportFileName(icon, dir, baseName, Ext, number, -1);
                if (!Written(*this, file, ExportPage(icon, page, file, true, width, height))) return false;
            } else {
                for (int page = 0; page < icon.PageCount(); ++page) {
                    std::string file = MakeExportFileName(icon, dir, baseName, Ext, number, page);
                    if (!Written(*this, file, ExportPage(icon, page, file, false, 0, 0))) return false;
                }
            }
            ++exported;
            if (OnIconExported) OnIconExported(exported, static_cast<int>(indices.size()));
        }
        return true;
    });
}

TIconExport_Optioned::TIconExport_Optioned(const TISeeImageIO& format, std::string settingsFile,
                                           const TExportOptionKey& option)
    : TIconExport_Imagefile(format), SettingsFile(std::move(settingsFile)), option_(option) {
    Flags = ioHasOptions;
}

void TIconExport_Optioned::ShowOptions() {
    if (OptionsUI) OptionsUI->ShowExportOptions(Ext, SettingsFile);
}

int TIconExport_Optioned::StoredValue() const {
    // Read at every page, so a value changed in the options dialog counts at once.
    return ReadExportOption(SettingsFile, option_);
}

TIconExport_Jpeg::TIconExport_Jpeg(const TISeeImageIO& format, const std::string& settingsFile)
    : TIconExport_Optioned(format, settingsFile, kJpegQualityOption) {}

void TIconExport_Jpeg::SetSaveParams(TISeeBitmap& bitmap) {
    bitmap.JpegQuality = StoredValue();
}

TIconExport_Tiff::TIconExport_Tiff(const TISeeImageIO& format, const std::string& settingsFile)
    : TIconExport_Optioned(format, settingsFile, kTiffCompressOption) {}

void TIconExport_Tiff::SetSaveParams(TISeeBitmap& bitmap) {
    bitmap.TiffCompress = static_cast<std::uint8_t>(StoredValue());
}

TIconExport_Pbm::TIconExport_Pbm(const TISeeImageIO& format, const std::string& settingsFile)
    : TIconExport_Optioned(format, settingsFile, kPnmStoredTypeOption) {}

void TIconExport_Pbm::SetSaveParams(TISeeBitmap& bitmap) {
    bitmap.PnmStoredType = static_cast<std::uint8_t>(StoredValue());
}

} // namespace vellorin
