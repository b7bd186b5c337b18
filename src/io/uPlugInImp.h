// The concrete importers (icon files, program files, icon libraries, ILB libraries, image files,
// screen capture) and exporters (ICO, ICL, image files with their stored save options).
#pragma once

#include <string>

#include "io/uExportOptions.h"
#include "io/uPlugIn.h"
#include "platform/TBitmap.h"

namespace vellorin {

struct TISeeImageIO;
class TISeeBitmap;
class TBitmap;

// What screen capture asks of the GUI: one captured picture per call.
class TScreenCaptureSource {
  public:
    virtual ~TScreenCaptureSource() = default;
    // Fills `bitmap` with a picture the user captured; false (with a message) when cancelled or failed.
    virtual bool Capture(TBitmap& bitmap, std::string& error) = 0;
};

class TIconImport_Icon : public TIconImport {
  public:
    TIconImport_Icon();
    bool Import(TQvIconList& list, const std::string& fileName, int& count) override;
};

class TIconImport_Apps : public TIconImport {
  public:
    TIconImport_Apps();
    bool Import(TQvIconList& list, const std::string& fileName, int& count) override;
};

class TIconImport_Icl : public TIconImport {
  public:
    TIconImport_Icl();
    bool Import(TQvIconList& list, const std::string& fileName, int& count) override;
};

class TIconImport_Ilb : public TIconImport {
  public:
    TIconImport_Ilb();
    bool Import(TQvIconList& list, const std::string& fileName, int& count) override;
};

class TIconImport_ScnCap : public TIconImport {
  public:
    TIconImport_ScnCap();
    bool ImportPage(const std::string& fileName, std::uint16_t& page, TBitmap* bitmap) override;
    TScreenCaptureSource* Source = nullptr;
};

class TIconImport_Imagefile : public TIconImport {
  public:
    explicit TIconImport_Imagefile(const TISeeImageIO& format);
    bool Import(TQvIconList& list, const std::string& fileName, int& count) override;
    bool ImportPage(const std::string& fileName, std::uint16_t& page, TBitmap* bitmap) override;
    // Pictures with partly transparent pixels become 32-bit pages with their alpha (Import).
    bool KeepAlpha = false;
};

class TIconExport_Icon : public TIconExport {
  public:
    TIconExport_Icon();
    bool Export(const TQvIconList& list, const std::vector<int>& indices, bool singleImage, int width,
                int height, const std::string& dir, const std::string& baseName, int& exported) override;
};

class TIconExport_Icl : public TIconExport {
  public:
    TIconExport_Icl();
    bool Export(const TQvIconList& list, const std::vector<int>& indices, bool singleImage, int width,
                int height, const std::string& dir, const std::string& baseName, int& exported) override;
};

class TIconExport_Imagefile : public TIconExport {
  public:
    explicit TIconExport_Imagefile(const TISeeImageIO& format);
    bool Export(const TQvIconList& list, const std::vector<int>& indices, bool singleImage, int width,
                int height, const std::string& dir, const std::string& baseName, int& exported) override;
    virtual void SetSaveParams(TISeeBitmap& /*bitmap*/) {}
    // 32-bit pages are written with their alpha where the format holds it (PNG, TGA, and TIFF
    // without JPEG compression) instead of being drawn on white.
    bool KeepAlpha = false;

  private:
    bool ExportPage(const TQvIcon& icon, int page, const std::string& fileName, bool stretchTo, int width,
                    int height);
};

// The three exporters whose save option lives in the settings file, read at every page.
class TIconExport_Optioned : public TIconExport_Imagefile {
  public:
    TIconExport_Optioned(const TISeeImageIO& format, std::string settingsFile,
                         const TExportOptionKey& option);
    void ShowOptions() override;
    std::string SettingsFile;
    TExportOptionsUI* OptionsUI = nullptr;

  protected:
    int StoredValue() const;

  private:
    TExportOptionKey option_;
};

class TIconExport_Jpeg : public TIconExport_Optioned {
  public:
    TIconExport_Jpeg(const TISeeImageIO& format, const std::string& settingsFile);
    void SetSaveParams(TISeeBitmap& bitmap) override;
};

class TIconExport_Tiff : public TIconExport_Optioned {
  public:
    TIconExport_Tiff(const TISeeImageIO& format, const std::string& settingsFile);
    void SetSaveParams(TISeeBitmap& bitmap) override;
};

class TIconExport_Pbm : public TIconExport_Optioned {
  public:
    TIconExport_Pbm(const TISeeImageIO& format, const std::string& settingsFile);
    void SetSaveParams(TISeeBitmap& bitmap) override;
};

// The pixel format a page of `bitCount` bits is saved in as `ext`: its own depth when the format
// writes it, else the format's default. False when the format is not in the table.
bool ChooseExportPixelFormat(const TISeeBitmap& table, const std::string& ext, int bitCount,
                             TPixelFormat& pf);

} // namespace vellorin
