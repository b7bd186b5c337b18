// The desktop's file-type files as the XDG classes root reads and writes them: base directories,
// shared-mime-info globs, aliases and comments, desktop entries and their Exec lines, mimeapps.list.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopFile.h"

namespace vellorin::xdg {

struct TXdgDirs {
    std::string dataHome;                // $XDG_DATA_HOME or ~/.local/share
    std::string configHome;              // $XDG_CONFIG_HOME or ~/.config
    std::vector<std::string> dataDirs;   // dataHome first, then $XDG_DATA_DIRS
    std::vector<std::string> configDirs; // configHome first, then $XDG_CONFIG_DIRS
    std::vector<std::string> desktops;   // $XDG_CURRENT_DESKTOP, lower case
};
TXdgDirs ReadXdgDirs();

// The MIME type whose glob is "*.<ext>" (user's database first, highest weight), or nullopt.
std::optional<std::string> MimeTypeForExtension(const TXdgDirs& dirs, const std::string& ext);
// The type itself, then its aliases and the type it is an alias of.
std::vector<std::string> MimeTypeAndAliases(const TXdgDirs& dirs, const std::string& mime);
// The type's untranslated comment from the installed database, or empty.
std::string MimeComment(const TXdgDirs& dirs, const std::string& mime);
// True when a type is named in the globs or aliases of any database.
bool MimeTypeKnown(const TXdgDirs& dirs, const std::string& mime);
// A name of the form media/subtype made only of the characters MIME type names use.
bool IsMimeTypeName(const std::string& mime);

struct TDesktopApp {
    std::string id;   // desktop-file ID, for example "org.example.Editor.desktop"
    std::string path; // the file it was read from
    std::string name; // untranslated Name
    std::string exec; // Exec line, unescaped
    std::string icon; // a theme icon name or an absolute path; may be empty
    std::vector<std::string> mimeTypes;
};
// Installed applications by desktop ID, each entry read once; earlier data directories hide later
// ones, and hidden entries, entries of other types, entries without Exec and entries that do not
// parse are left out.
std::map<std::string, TDesktopApp> ScanDesktopApps(const TXdgDirs& dirs);

// The handlers of a type as mimeapps.list files and desktop entries give them.
struct TMimeHandlers {
    std::optional<std::string> defaultApp; // desktop ID
    std::vector<std::string> others;       // desktop IDs, default left out
};
TMimeHandlers HandlersFor(const TXdgDirs& dirs, const std::map<std::string, TDesktopApp>& apps,
                          const std::vector<std::string>& mimeTypes);
// The mimeapps.list files in the order their entries take precedence.
std::vector<std::string> MimeAppsListFiles(const TXdgDirs& dirs);

// A desktop Exec line as a command line with the file as "%1" and the program by its full path
// in double quotes; and back. Both keep the other arguments.
std::string ExecToCommand(const std::string& exec);
std::string CommandToExec(const std::string& command);
// Splits a command line at blanks outside double quotes; \" inside quotes is a quote.
std::vector<std::string> SplitCommandLine(const std::string& command);

// Creates a folder and its parents; false when it cannot.
bool MakeFolders(const std::string& path);
// Runs update-mime-database on `mimeFolder` without a shell; false when it did not succeed.
bool RunUpdateMimeDatabase(const std::string& mimeFolder, std::string& error);

} // namespace vellorin::xdg
