// What the desktop knows about the program behind a command line: the name and the theme icon of
// the desktop entry whose Exec line gives that command (as the classes root writes commands).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vellorin {

struct TDesktopAppInfo {
    std::string Name; // the entry's untranslated Name
    std::string Icon; // a theme icon name or an absolute path; may be empty
};

// The installed applications by their command line, read once when created.
class TDesktopAppIndex {
  public:
    TDesktopAppIndex();
    // The application whose command is `command` (compared after trimming), or nothing.
    std::optional<TDesktopAppInfo> Find(const std::string& command) const;

  private:
    std::map<std::string, TDesktopAppInfo> byCommand_;
};

} // namespace vellorin
