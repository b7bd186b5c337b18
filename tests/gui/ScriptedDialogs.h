// A TDialogs that answers from a script instead of showing anything, and records what was asked.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "app/fShellEditWait.h"
#include "app/qt/Dialogs.h"
#include "app/uShellEdit.h"

namespace vellorin::test {

class ScriptedDialogs : public TDialogs {
  public:
    std::deque<TConfirmResult> Confirms;
    std::deque<QStringList> OpenAnswers;
    std::deque<QString> SaveAnswers;
    std::deque<std::optional<TFolderChoice>> FolderAnswers;
    QStringList Asked;    // confirmation texts
    QStringList Messages; // message texts
    QStringList Urls;
    // The property, editor and options dialogs: what was shown ("IconProperties 1",
    // "LibraryProperties NAME", "ChooseEditor once", "Options"), with hooks that act as the user.
    QStringList Shown;
    std::function<void(TQvIcon&, int)> OnIconProperties;
    std::function<void(TConfig&, TIconShellEdit&)> OnOptions;
    std::deque<QString> PageSaveAnswers, ProgramAnswers;
    std::deque<std::optional<std::string>> EditorAnswers; // "for good" answers become the editor
    QStringList WaitNotices;                              // the notice of each "Wait for" dialog
    int AbortWaitAfterMs = -1;          // >= 0: "Abort" is pressed that long after the wait began
    QStringList SaveFilters;            // filters the picture save dialog was shown with
    QStringList CameraCalls, HTMLCalls; // the library path each tool was opened with

    void ShowMessage(const QString& text) override { Messages << text; }
    TConfirmResult Confirm(const QString& text) override {
        Asked << text;
        if (Confirms.empty()) return TConfirmResult::Cancel;
        auto r = Confirms.front();
        Confirms.pop_front();
        return r;
    }
    QStringList OpenFiles(const QString&, bool) override { return Pop(OpenAnswers); }
    QString SaveFile(const QString&, const QString&) override { return Pop(SaveAnswers); }
    std::optional<TFolderChoice> ChooseFolder(bool, const QString&) override {
        if (FolderAnswers.empty()) return std::nullopt;
        return Pop(FolderAnswers);
    }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
    void SearchFolder(TIconIO&, TQvIconList&, const QString&, bool) override {}
    void ExtractFiles(TIconIO&, TQvIconList&, const std::vector<std::string>&) override {}
    void About() override {}
    void IconProperties(TQvIcon& icon, int tab, TIconIO&) override {
        Shown << QString("IconProperties %1").arg(tab);
        if (OnIconProperties) OnIconProperties(icon, tab);
    }
    QString SavePageFile(const QString&, const QString&) override { return Pop(PageSaveAnswers); }
    void LibraryProperties(const TQvIconList&, const QString& fileName) override {
        Shown << "LibraryProperties " + fileName;
    }
    std::optional<std::string> ChooseEditor(TIconShellEdit& shell, bool forGood) override {
        Shown << (forGood ? "ChooseEditor for good" : "ChooseEditor once");
        if (EditorAnswers.empty()) return std::nullopt;
        auto answer = Pop(EditorAnswers);
        if (answer && forGood) {
            shell.EditorCommand = *answer;
            shell.EditorCaption = CommandBaseName(*answer);
        }
        return answer;
    }
    QString ChooseProgram() override { return Pop(ProgramAnswers); }
    // The real "Wait for" dialog runs: the editor is started and waited for.
    bool WaitForEditor(const TEditorLaunch& launch, const QString& iconName) override {
        TfrmShellEditWait wait(nullptr, launch, iconName, *this);
        if (AbortWaitAfterMs >= 0)
            QTimer::singleShot(AbortWaitAfterMs, &wait,
                               [&wait] { wait.findChild<QPushButton*>("btnCancel")->click(); });
        const bool ended = wait.exec() == QDialog::Accepted;
        WaitNotices << wait.findChild<QLabel*>("lbNotice")->text();
        return ended;
    }
    void Options(TConfig& config, TIconShellEdit& shell, TIconIO&) override {
        Shown << "Options";
        if (OnOptions) OnOptions(config, shell);
    }
    QString SaveImageFile(const QString& filter, const QString&, const QString&) override {
        SaveFilters << filter;
        return Pop(SaveAnswers);
    }
    void Camera(TConfig&, const QImage&, const QString& libraryPath) override { CameraCalls << libraryPath; }
    void HTMLGenerator(TConfig&, TIconViewList&, const QString& libraryPath) override {
        HTMLCalls << libraryPath;
    }
    void OpenUrl(const QString& url) override { Urls << url; }

  private:
    template <typename T> static T Pop(std::deque<T>& q) {
        if (q.empty()) return T{};
        T v = q.front();
        q.pop_front();
        return v;
    }
};

} // namespace vellorin::test
