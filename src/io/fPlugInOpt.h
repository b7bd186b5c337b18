// TfrmPlugInOpt ("Graphics Options"): edits the JPEG quality, the PBM/PGM/PPM storage type or the
// TIFF compression, one at a time; the entry routines that show it; and the export options
// hook through which the JPEG, TIFF and PNM exporters open it for their stored value.
#pragma once

#include <QDialog>
#include <cstdint>

#include "io/uPlugIn.h"

namespace Ui {
class TfrmPlugInOpt;
}

namespace vellorin {

class TfrmPlugInOpt : public QDialog {
    Q_OBJECT
  public:
    enum TMode : std::uint8_t { moJpeg = 0, moPnm = 1, moTif = 2 };

    explicit TfrmPlugInOpt(QWidget* parent = nullptr);
    ~TfrmPlugInOpt() override;

    // Shows only the mode's page, with the mode's caption.
    void SetMode(TMode mode);
    TMode Mode() const { return mode_; }
    // Puts a quality into the slider, the spin edit and the list: taken as unsigned and limited
    // to 100, so a negative value also becomes 100.
    void SetQuality(int value);
    int Quality() const;
    void SetPnmStoredType(int value);
    int PnmStoredType() const;
    void SetTiffCompress(int value);
    int TiffCompress() const;
    // The mode's default: quality 75, "Text" or "NONE".
    void Reset();

  private:
    Ui::TfrmPlugInOpt* ui;
    TMode mode_ = moJpeg;
};

// Each shows the dialog on its page with `value`; on OK stores the new value there and returns
// true, otherwise leaves it and returns false.
bool EditJpegQuality(int& value, QWidget* parent = nullptr);
bool EditPnmStoredType(int& value, QWidget* parent = nullptr);
bool EditTiffCompress(int& value, QWidget* parent = nullptr);

// ShowOptions of the JPEG ("JPG"), TIFF ("TIF") and PNM ("PBM") exporters: the stored value is
// read from the settings file, edited, and written back only after OK.
class TPlugInOptionsUI : public TExportOptionsUI {
  public:
    explicit TPlugInOptionsUI(QWidget* parent) : parent_(parent) {}
    void ShowExportOptions(const std::string& ext, const std::string& settingsFile) override;

  private:
    QWidget* parent_;
};

} // namespace vellorin
