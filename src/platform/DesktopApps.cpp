// Indexes the installed desktop entries by the command line the classes root makes of them.
#include "platform/DesktopApps.h"

#include "platform/ClassesRootXdgFiles.h"

namespace vellorin {

namespace {

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

} // namespace

TDesktopAppIndex::TDesktopAppIndex() {
    for (const auto& [id, app] : xdg::ScanDesktopApps(xdg::ReadXdgDirs())) {
        // Two entries with the same command: the first by desktop ID names it.
        byCommand_.try_emplace(xdg::ExecToCommand(app.exec), TDesktopAppInfo{app.name, app.icon});
    }
}

std::optional<TDesktopAppInfo> TDesktopAppIndex::Find(const std::string& command) const {
    auto it = byCommand_.find(Trim(command));
    if (it == byCommand_.end()) return std::nullopt;
    return it->second;
}

} // namespace vellorin
