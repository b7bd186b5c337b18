// The importers: icon and cursor files, program files (CPL, OCX), icon libraries, ILB libraries,
// image files through the codec bridge, and screen capture through the GUI's capture source.
#include <new>
#include <utility>

#include "formats/uICL.h"
#include "formats/uIcoFile.h"
#include "formats/uQvIlb.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "io/uPlugInImp.h"
#include "platform/IconImage.h"

namespace vellorin {

namespace {

// The colour and mask bitmaps a system icon of this page would have: colours over black, and
// the mask white where the icon is transparent (alpha icons: where alpha is below one half).
void IconHandleBitmaps(const TIconImage& image, TBitmap& color, TBitmap& mask) {
    color.SetSize(image.Width, image.Height);
    mask.SetSize(image.Width, image.Height);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * image.Width + x;
            std::uint32_t argb = image.Xor[i];
            bool transparent = image.AlphaBlend ? (argb >> 24) < 128 : image.And[i] != 0;
            std::uint32_t alpha = image.AlphaBlend ? (argb >> 24) : 255;
            auto channel = [&](int shift) { return std::uint8_t(((argb >> shift) & 0xFF) * alpha / 255); };
            color.SetPixel(
                x, y, transparent && image.AlphaBlend ? clBlack : RGB(channel(16), channel(8), channel(0)));
            mask.SetPixel(x, y, transparent ? clWhite : clBlack);
        }
}

// Adds one 16-colour page made from page `index` of `group`, as the shell's extractor would give it.
void AddExtractedPage(TQvIcon& target, const TQvIcon& group, int index) {
    TIconImage image;
    if (!DecodeIconPage(group.Page(static_cast<std::uint16_t>(index)), image)) return;
    TBitmap color(1, 1, TPixelFormat::pf24bit), mask(1, 1, TPixelFormat::pf24bit);
    IconHandleBitmaps(image, color, mask);
    target.AddPageFromIconHandle({&color, &mask});
}

// Runs an importer's body: a lack of memory becomes the importer's message, never an exception.
template <typename Body> bool Guarded(std::string& lastError, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        lastError = "Out of memory.";
        return false;
    }
}

// Reads a library with a reader that has LoadFromFile and LastError (TQvIcl, TQvIlb).
template <typename Reader>
bool ReadLibrary(const std::string& fileName, TQvIconList& list, int& count, std::string& lastError) {
    return Guarded(lastError, [&] {
        Reader reader;
        if (reader.LoadFromFile(fileName, list, count)) return true;
        lastError = reader.LastError;
        return false;
    });
}

} // namespace

TIconImport_Icon::TIconImport_Icon() {
    Ext = "ICO";
    ExtraExts = {"CUR"};
    Description = "Icon";
    Flags = ioImportFile;
}

bool TIconImport_Icon::Import(TQvIconList& list, const std::string& fileName, int& count) {
    return Guarded(LastError, [&] { return ReadIconFile(fileName, list, count, LastError); });
}

TIconImport_Apps::TIconImport_Apps() {
    Ext = "CPL";
    ExtraExts = {"OCX"};
    Description = "Application, Library";
    Flags = ioImportFile;
}

bool TIconImport_Apps::Import(TQvIconList& list, const std::string& fileName, int& count) {
    // Our own resource reader stands in for the shell's extractor: per icon group the images
    // nearest 16 x 16 and 32 x 32, small first, each as a 16-colour page.
    return Guarded(LastError, [&] {
        TQvIconList groups;
        TQvIcl reader;
        int found = 0;
        if (!reader.LoadFromFile(fileName, groups, found)) return true; // nothing to extract
        const std::string name = ExtractBaseName(fileName);
        for (int i = 0; i < groups.Count(); ++i) {
            const TQvIcon& group = groups.Items(i);
            if (group.PageCount() == 0) continue;
            auto icon = std::make_unique<TQvIcon>();
            AddExtractedPage(*icon, group, group.FindPage(16, 16, 32));
            AddExtractedPage(*icon, group, group.FindPage(32, 32, 32));
            if (icon->PageCount() == 0) continue;
            icon->SetName(name);
            list.Add(std::move(icon));
            ++count;
        }
        return true;
    });
}

TIconImport_Icl::TIconImport_Icl() {
    Ext = "ICL";
    ExtraExts = {"DLL", "EXE"};
    Description = "Icon Library";
    Flags = ioImportFile;
}

bool TIconImport_Icl::Import(TQvIconList& list, const std::string& fileName, int& count) {
    return ReadLibrary<TQvIcl>(fileName, list, count, LastError);
}

TIconImport_Ilb::TIconImport_Ilb() {
    Ext = "ILB";
    Description = "Lumakeep Library";
    Flags = ioImportFile;
}

bool TIconImport_Ilb::Import(TQvIconList& list, const std::string& fileName, int& count) {
    return ReadLibrary<TQvIlb>(fileName, list, count, LastError);
}

TIconImport_ScnCap::TIconImport_ScnCap() {
    Description = "Screen Capture";
    Flags = ioImportPages;
}

bool TIconImport_ScnCap::ImportPage(const std::string&, std::uint16_t& page, TBitmap* bitmap) {
    if (!Source) {
        LastError = "Screen capture is not available here.";
        return false;
    }
    if (!bitmap) {
        page = 1;
        return true;
    }
    std::string error;
    if (!Source->Capture(*bitmap, error)) {
        LastError = error;
        return false;
    }
    return true;
}

TIconImport_Imagefile::TIconImport_Imagefile(const TISeeImageIO& format) {
    Ext = format.Ext;
    for (int i = 0; i < format.ExtraCount; ++i)
        ExtraExts.push_back(format.ExtraExts[static_cast<std::size_t>(i)]);
    Description = format.Description;
    Flags = ioImportPages | ioImportFile;
    if (format.MultiImage) Flags |= ioNumberedNames;
}

bool TIconImport_Imagefile::ImportPage(const std::string& fileName, std::uint16_t& page, TBitmap* bitmap) {
    return Guarded(LastError, [&] {
        // A format without extra images holds one picture: counting it needs no decoding (a large
        // picture would otherwise be decoded twice); a damaged file fails when its page is read.
        if (!bitmap && !Has(ioNumberedNames)) {
            page = 1;
            return true;
        }
        TISeeBitmap image;
        // A bitmap of the bridge's own kind may ask for a picture that fits a size (an icon page).
        if (const auto* asked = dynamic_cast<const TISeeBitmap*>(bitmap)) image.FitWithin = asked->FitWithin;
        image.LoadFromFile(fileName);
        if (image.Empty()) {
            LastError = image.LastError;
            return false;
        }
        if (!bitmap) {
            page = static_cast<std::uint16_t>(image.SubImages.Count() + 1);
            return true;
        }
        // Without extra images (or past them) every page number gives the main image. The
        // picture is handed over, not copied: it may be hundreds of megabytes.
        int extra = page - 1;
        if (page >= 1 && extra < image.SubImages.Count() && image.SubImages[extra].Bitmap)
            *bitmap = std::move(*image.SubImages[extra].Bitmap);
        else
            *bitmap = std::move(static_cast<TBitmap&>(image));
        return true;
    });
}

bool TIconImport_Imagefile::Import(TQvIconList& list, const std::string& fileName, int& count) {
    return Guarded(LastError, [&] {
        TISeeBitmap image;
        image.FitWithin = kIconPageSide; // the main image only becomes an icon page
        image.LoadFromFile(fileName);
        if (image.Empty()) {
            LastError = image.LastError;
            return false;
        }
        const std::string name = ExtractBaseName(fileName);
        auto addFrom = [&](TBitmap& source) {
            auto icon = std::make_unique<TQvIcon>();
            if (!icon->AddPageFromBitmap(source, false, 0, 0, KeepAlpha)) {
                LastError = icon->LastError;
                return false;
            }
            icon->SetName(name);
            list.Add(std::move(icon));
            ++count;
            return true;
        };
        if (!addFrom(image)) return false;
        for (int i = 0; i < image.SubImages.Count(); ++i)
            if (image.SubImages[i].Bitmap && !addFrom(*image.SubImages[i].Bitmap)) return false;
        return true;
    });
}

} // namespace vellorin
