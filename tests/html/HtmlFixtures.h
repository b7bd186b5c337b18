// Libraries for the HTML generator's tests: icons with pages of chosen sizes, the view's source
// over them, a progress recorder that can cancel, and file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "html/uHTMLGenThread.h"
#include "icon/PageBuilder.h"
#include "icon/uIconList.h"
#include "io/ISee.h"
#include "view/uIconView2.h"

namespace vellorin::test {

// Icons named Name0, Name1, ... each with 16 x 16 and 32 x 32 pages of their own colours.
struct HtmlLibrary {
    TQvIconList List;
    TIconViewList View;

    explicit HtmlLibrary(int count, std::vector<int> sizes = {16, 32}) {
        for (int i = 0; i < count; ++i) {
            auto& icon = List.Add();
            for (int size : sizes)
                icon.AddPage(MakePage({.Width = size, .Height = size, .Bits = 8, .Fill = [i](std::size_t k) {
                                           return static_cast<std::uint8_t>(i * 5 + k);
                                       }}));
            icon.SetName("Name" + std::to_string(i));
        }
        View.SetIconList(&List);
    }
};

// Records every status and answers the cancel question from a rule.
struct RecordingProgress : THTMLGenProgress {
    std::vector<THTMLGenStatus> Seen;
    std::function<void(const THTMLGenStatus&)> OnUpdate;
    std::function<bool(int updates)> CancelWhen;
    void UpdateProgress(const THTMLGenStatus& status) override {
        Seen.push_back(status);
        if (OnUpdate) OnUpdate(status);
    }
    bool CancelRequested() override { return CancelWhen && CancelWhen(static_cast<int>(Seen.size())); }
};

inline THTMLGenInputs Inputs(const std::filesystem::path& folder, const std::string& format = "PNG") {
    THTMLGenInputs in;
    in.OutputFolder = folder.string();
    in.Title = "Icons";
    in.ImageFormat = format;
    TISeeBitmap table;
    TISeeDepthSet depths = 0;
    table.GetSaveInfo(format, depths, in.ImageDepth);
    return in;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vellorin::test
