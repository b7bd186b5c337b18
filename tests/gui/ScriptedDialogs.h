// A TDialogs that answers from a script instead of showing anything, and records what was asked.
#pragma once

#include <deque>

#include "app/qt/Dialogs.h"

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
    QStringList SaveFilters; // filters the picture save dialog was shown with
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
    QString SaveImageFile(const QString& filter, const QString&, const QString&) override {
        SaveFilters << filter;
        return Pop(SaveAnswers);
    }
    void Camera(TConfig&, const QImage&, const QString& libraryPath) override { CameraCalls << libraryPath; }
    void HTMLGenerator(TConfig&, TIconViewList&, const QString& libraryPath) override { HTMLCalls << libraryPath; }
    void OpenUrl(const QString& url) override { Urls << url; }

private:
    template <typename T>
    static T Pop(std::deque<T>& q) {
        if (q.empty()) return T{};
        T v = q.front();
        q.pop_front();
        return v;
    }
};

} // namespace vellorin::test
