// Desktop entries (.desktop) and mimeapps.list files read and edited by the desktop's own rules,
// through GLib's key-file parser (the reader the desktop itself uses for them): [groups] of
// key=value lines, keys compared with case, '#' comments, values of any length, and translated
// keys ("Name[de]") as keys of their own, so that asking for "Name" never gives a translation.
// Values are byte strings here: the string escapes are undone by this file, not by GLib, which
// refuses any value that is not UTF-8 (a type name this program registered may be Windows-1252).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using GKeyFile = struct _GKeyFile; // NOLINT(bugprone-reserved-identifier): GLib's own name for it

namespace vellorin::xdg {

class TDesktopFile {
  public:
    TDesktopFile();
    ~TDesktopFile();
    TDesktopFile(TDesktopFile&& other) noexcept;
    TDesktopFile& operator=(TDesktopFile&& other) noexcept;

    // Reads a file. A missing file is an empty document; a file that cannot be read, is not a
    // regular file, is larger than such files ever are or breaks the grammar gives false with
    // "PATH: reason" in `error` and leaves an empty document.
    bool Load(const std::string& path, std::string* error = nullptr);
    bool LoadFromText(std::string_view text, std::string* error = nullptr);

    bool HasKey(const std::string& group, const std::string& key) const;
    // The value with its escapes (\s \n \t \r \\) undone; empty when the group or key is missing.
    std::string String(const std::string& group, const std::string& key) const;
    // A list value: split at every ';' that is not escaped as "\;", each element unescaped, empty
    // elements left out.
    std::vector<std::string> List(const std::string& group, const std::string& key) const;

    // Sets a value (escaped here), adding the key at the end of its group and the group at the end
    // of the document when they are missing.
    void SetString(const std::string& group, const std::string& key, const std::string& value);
    void Remove(const std::string& group, const std::string& key);

    // The document as GLib writes it: the order of groups and keys, comments and translations kept.
    std::string Text() const;
    // Writes Text() to `path` atomically; false with the reason in `error`.
    bool Save(const std::string& path, std::string* error = nullptr) const;

  private:
    std::string Raw(const std::string& group, const std::string& key, bool& found) const;

    GKeyFile* file_;
};

// Desktop-entry string escapes (\s \n \t \r \\); an unknown escape is kept as it stands.
std::string EscapeDesktopString(const std::string& s);
std::string UnescapeDesktopString(const std::string& s);

} // namespace vellorin::xdg
