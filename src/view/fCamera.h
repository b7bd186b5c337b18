// TfrmCamera ("Activity -- Camera"): saves the view's last painted picture as an image file in a
// writable format of the codec bridge, scaled to a chosen size. Its format and "Open image when
// done" live in the settings' "Camera" section.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

namespace Ui {
class TfrmCamera;
}

namespace vellorin {

class TBitmap;
class TConfig;
class TDialogs;
class TISeeBitmap;

class TfrmCamera : public QDialog {
    Q_OBJECT
  public:
    // `picture` is the view's paint bitmap; `libraryPath` the open library's path or "Untitled".
    TfrmCamera(QWidget* parent, TConfig& config, TDialogs& dialogs, const QImage& picture,
               const QString& libraryPath);
    ~TfrmCamera() override;

    const QString& ChosenFormat() const { return format_; }
    // Choosing a format in the list, as closing the list on an entry does.
    void ChooseFormat(int index);
    // "&Browse...": the save dialog for the chosen format.
    void Browse();
    // "&OK": scales, converts and saves; a message and false on failure, the dialog staying open.
    bool Save();

  protected:
    void done(int result) override;

  private:
    void FillFormats();
    void UpdateOK();

    Ui::TfrmCamera* ui;
    TConfig& config_;
    TDialogs& dialogs_;
    std::unique_ptr<TBitmap> source_;
    std::unique_ptr<TISeeBitmap> work_;
    QString format_;      // the chosen format's extension
    QString description_; // its display text, for the save dialog's filter
};

} // namespace vellorin
