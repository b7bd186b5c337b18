// TConfig: the program's settings, a fixed set of typed entries read from the settings file once
// at start and written back once at the end; and the exporters' options, read at each use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

inline constexpr const char* kDefaultNewVersionUrl = "https://vellorin.org/download/";
inline constexpr const char* kDefaultSupportEmail = "support@vellorin.org";

enum class TConfigKind : std::uint8_t { Integer = 0, String = 1, Boolean = 2 };

struct TConfigItem {
    std::string Section;
    std::string Key;
    TConfigKind Kind = TConfigKind::Integer;
    std::int32_t IntValue = 0;
    std::string StrValue;
    bool BoolValue = false;
    std::int32_t IntDefault = 0;
    std::string StrDefault;
    bool BoolDefault = false;
    // The entry's text as the file held it at Load (or as this process last wrote it): Save
    // writes only entries that differ from it, so two running copies keep each other's changes.
    std::string LoadedText;
    // Entries of one list (the recent files, the folder history) share a group number above 0
    // and are written together: a list is changed as a whole.
    int Group = 0;
};

class TConfig {
  public:
    // Uses SettingsFilePath(). The first TConfig of the process becomes the one Config() returns.
    TConfig();
    explicit TConfig(std::string fileName);
    ~TConfig(); // Save (unless SaveOnDestroy is false), reporting a failure on stderr
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    const std::string& FileName() const { return fileName_; }
    // False for a reader that only takes its defaults from the file (the command line).
    bool SaveOnDestroy = true;

    void Load();
    // Writes the entries this process changed since Load (a changed list entry writes its whole
    // list) and those the file lacks, in registration order; what another running copy wrote
    // since, and the file's other lines, are kept. The file is replaced only once the whole text
    // is written. False with the reason in `error`.
    bool Save(std::string* error = nullptr);

    std::int32_t GetInteger(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key) const;
    bool GetBool(std::string_view section, std::string_view key) const;
    void SetInteger(std::string_view section, std::string_view key, std::int32_t value);
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void SetBool(std::string_view section, std::string_view key, bool value);

    int Count() const { return static_cast<int>(items_.size()); }
    const TConfigItem& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }

  private:
    void RegisterAll();
    void AddInteger(std::string section, std::string key, std::int32_t defaultValue);
    void AddString(std::string section, std::string key, std::string defaultValue);
    void AddBool(std::string section, std::string key, bool defaultValue);
    // Registers `count` string entries KEY<first>..KEY<first+count-1> written as one list.
    void AddStringList(const std::string& section, const std::string& key, int first, int count);
    TConfigItem* Find(std::string_view section, std::string_view key, TConfigKind kind) const;

    std::string fileName_;
    std::vector<std::unique_ptr<TConfigItem>> items_;
};

// The process's settings object; nullptr before it is created.
TConfig* Config();

// Where the settings live: $VELLORIN_INI when set; else the program's path with ".ini" when that
// file exists and its folder is writable (a portable copy); else
// $XDG_CONFIG_HOME/vellorin/vellorin.ini (~/.config when the variable is unset).
std::string SettingsFilePath();
// The same for a program at `executablePath`.
std::string SettingsFilePathFor(const std::string& executablePath);
// The program's path with its extension replaced by ".ini".
std::string ExecutableIniPath(const std::string& executablePath);

// The view mode a stored "IconView"/"ViewMode" starts in: the low byte; 0, 1 and 2 as they are,
// anything else 1.
int StoredViewMode(std::int32_t stored);

} // namespace vellorin
