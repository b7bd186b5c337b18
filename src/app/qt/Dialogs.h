// Every dialog a command of the main window shows goes through TDialogs: QtDialogs shows real
// modal dialogs, tests hand in a scripted implementation, so commands run without modal loops.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace vellorin {

class TConfig;
class TIconIO;
class TIconShellEdit;
class TQvIcon;
struct TEditorLaunch;
class TIconViewList;
class TQvIconList;

enum class TConfirmResult { Yes, No, Cancel };

struct TFolderChoice {
    QString Folder;
    bool IncludeSubFolders = false;
};

class TDialogs {
  public:
    virtual ~TDialogs() = default;
    virtual void ShowMessage(const QString& text) = 0;
    // A confirmation with Yes, No and Cancel; closing the box counts as Cancel.
    virtual TConfirmResult Confirm(const QString& text) = 0;
    // The chosen files, or none when cancelled. `filter` is "Text|*.a;*.b|Text|*.c".
    virtual QStringList OpenFiles(const QString& filter, bool multiple) = 0;
    // The chosen file, or empty when cancelled; asks before overwriting.
    virtual QString SaveFile(const QString& filter, const QString& defaultExt) = 0;
    // The folder chooser, with or without "Include sub-directories"; nothing when cancelled.
    virtual std::optional<TFolderChoice> ChooseFolder(bool withSubFolders, const QString& startFolder) = 0;
    virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;
    // The extraction progress dialog over a folder or a list of files; icons go into `target`.
    virtual void SearchFolder(TIconIO& io, TQvIconList& target, const QString& folder, bool recursive) = 0;
    virtual void ExtractFiles(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files) = 0;
    // The icon properties of `icon` on its General (0) or Formats (1) tab; `io` saves its pages.
    virtual void IconProperties(TQvIcon& icon, int tab, TIconIO& io) = 0;
    // The page save dialog of the icon properties ("Save image page to file"); empty when cancelled.
    virtual QString SavePageFile(const QString& filter, const QString& defaultExt) = 0;
    // The library properties of `list`, whose file is `fileName` (empty while untitled).
    virtual void LibraryProperties(const TQvIconList& list, const QString& fileName) = 0;
    // "Edit with": the chosen command, or nothing when cancelled. `forGood` makes the choice the
    // editor of `shell`; otherwise the user may still do so with "Always use this program".
    virtual std::optional<std::string> ChooseEditor(TIconShellEdit& shell, bool forGood) = 0;
    // "Select program": a program file for the "Edit with" list; empty when cancelled.
    virtual QString ChooseProgram() = 0;
    // Starts the editor and waits for it ("Wait for"); true only when it started and ended by itself.
    virtual bool WaitForEditor(const TEditorLaunch& launch, const QString& iconName) = 0;
    // The Options dialog; it stores what it changes into `config` and `shell`.
    virtual void Options(TConfig& config, TIconShellEdit& shell, TIconIO& io) = 0;
    virtual void About() = 0;
    // The save dialog for a picture, titled "Save image to file", opened on `startFile`; asks
    // before overwriting. Empty when cancelled.
    virtual QString SaveImageFile(const QString& filter, const QString& defaultExt,
                                  const QString& startFile) = 0;
    // The Camera over the view's picture, and the HTML generator over the view's source; the
    // library path is "Untitled" for an unsaved library.
    virtual void Camera(TConfig& config, const QImage& picture, const QString& libraryPath) = 0;
    virtual void HTMLGenerator(TConfig& config, TIconViewList& source, const QString& libraryPath) = 0;
    // Opens a document, page or mailto link with the desktop's handler; failures stay silent.
    virtual void OpenUrl(const QString& url) = 0;
};

// Turns "Text|*.a;*.b|Text|*.c" into Qt's "Text (*.a *.b);;Text (*.c)".
QString QtFilterFromPairs(const QString& filter);

class QtDialogs : public TDialogs {
  public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void ShowMessage(const QString& text) override;
    TConfirmResult Confirm(const QString& text) override;
    QStringList OpenFiles(const QString& filter, bool multiple) override;
    QString SaveFile(const QString& filter, const QString& defaultExt) override;
    std::optional<TFolderChoice> ChooseFolder(bool withSubFolders, const QString& startFolder) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    void SearchFolder(TIconIO& io, TQvIconList& target, const QString& folder, bool recursive) override;
    void ExtractFiles(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files) override;
    void IconProperties(TQvIcon& icon, int tab, TIconIO& io) override;
    QString SavePageFile(const QString& filter, const QString& defaultExt) override;
    void LibraryProperties(const TQvIconList& list, const QString& fileName) override;
    std::optional<std::string> ChooseEditor(TIconShellEdit& shell, bool forGood) override;
    QString ChooseProgram() override;
    bool WaitForEditor(const TEditorLaunch& launch, const QString& iconName) override;
    void Options(TConfig& config, TIconShellEdit& shell, TIconIO& io) override;
    void About() override;
    QString SaveImageFile(const QString& filter, const QString& defaultExt,
                          const QString& startFile) override;
    void Camera(TConfig& config, const QImage& picture, const QString& libraryPath) override;
    void HTMLGenerator(TConfig& config, TIconViewList& source, const QString& libraryPath) override;
    void OpenUrl(const QString& url) override;

  private:
    QWidget* parent_;
};

} // namespace vellorin
