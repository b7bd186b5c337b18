// The settings object: registration of every entry, the reading rules, and the single load and save.
#include "settings/uConf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"

namespace vellorin {

namespace {

// Set by the first TConfig constructed and cleared only by that object's destructor; Config()
// returns it.
TConfig* g_config = nullptr;

// The text form that Save compares with LoadedText and writes: integers in decimal, booleans as
// "1" or "0".
std::string TextOf(const TConfigItem& item) {
    switch (item.Kind) {
    case TConfigKind::Integer:
        return std::to_string(item.IntValue);
    case TConfigKind::String:
        return item.StrValue;
    case TConfigKind::Boolean:
        return item.BoolValue ? "1" : "0";
    }
    return {};
}

} // namespace

// The low byte of the stored value decides: 0x0102 gives 2, 5 gives 1, and -1 has low byte 255, so
// it gives 1.
int StoredViewMode(std::int32_t stored) {
    int mode = static_cast<int>(static_cast<std::uint32_t>(stored) & 0xFF);
    return mode <= 2 ? mode : 1;
}

// Only the last extension is replaced, so "/opt/v/vellorin" becomes "/opt/v/vellorin.ini" and
// "a.b.exe" becomes "a.b.ini".
std::string ExecutableIniPath(const std::string& executablePath) {
    return std::filesystem::path(executablePath).replace_extension(".ini").string();
}

std::string SettingsFilePath() {
    return SettingsFilePathFor(ExecutablePath());
}

std::string SettingsFilePathFor(const std::string& exe) {
    // A non-empty $VELLORIN_INI wins without any check that the file or its folder exists.
    if (const char* forced = std::getenv("VELLORIN_INI"); forced && *forced) return forced;
    // A settings file beside the program makes a portable copy, but only one that is there
    // already: a program in /usr/bin run by root must not start writing /usr/bin/vellorin.ini.
    if (!exe.empty()) {
        std::string beside = ExecutableIniPath(exe);
        // The file must already exist and the folder it sits in, as FolderPart gives it, must be
        // writable.
        if (::access(beside.c_str(), F_OK) == 0 && ::access(FolderPart(exe).c_str(), W_OK) == 0)
            return beside;
    }
    std::string config;
    // XDG_CONFIG_HOME is used only when it is an absolute path; when neither it nor HOME is set,
    // the result starts at "/vellorin".
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"))
        config = std::string(home) + "/.config";
    return config + "/vellorin/vellorin.ini";
}

TConfig* Config() {
    return g_config;
}

TConfig::TConfig() : TConfig(SettingsFilePath()) {}

// Entries are registered before Load because Load only reads the entries that items_ already
// holds.
TConfig::TConfig(std::string fileName) : fileName_(std::move(fileName)) {
    RegisterAll();
    Load();
    if (!g_config) g_config = this;
}

TConfig::~TConfig() {
    std::string error;
    if (SaveOnDestroy && !Save(&error))
        std::fprintf(stderr, "vellorin: settings not saved to %s: %s\n", fileName_.c_str(), error.c_str());
    if (g_config == this) g_config = nullptr;
}

// The registration order is the order in which Save writes new keys, and it sets the group
// numbers: Recent FileName0..FileName3 get group 1 and HTMLGen FolderHist1..FolderHist10 get group
// 2.
void TConfig::RegisterAll() {
    AddStringList("Recent", "FileName", 0, 4);
    AddInteger("IconView", "ViewMode", 1);
    AddInteger("IconView", "BackColor", 0xFFFFFF);
    AddString("IconShell", "AppName", "");
    AddInteger("IconShell", "DbClickAction", 1);
    AddBool("IconShell", "IsRegICL", false);
    AddString("Camera", "Format", "bmp");
    AddBool("Camera", "Openwhendone", true);
    AddString("HTMLGen", "Format", "jpg");
    AddInteger("HTMLGen", "PixelWidth", 128);
    AddInteger("HTMLGen", "PixelHeight", 128);
    AddInteger("HTMLGen", "Cols", 4);
    AddInteger("HTMLGen", "Rows", 5);
    AddBool("HTMLGen", "Viewwhendone", true);
    AddStringList("HTMLGen", "FolderHist", 1, 10);
    AddString("Shell", "EditWith", "");
    AddString("Shell", "EditWithCaption", "");
    // Where "Check for a new version" and "Send E-mail to author" lead; a distributor may change them.
    AddString("Help", "NewVersionURL", kDefaultNewVersionUrl);
    AddString("Help", "SupportEMail", kDefaultSupportEmail);
    // Keep full transparency: 32-bit pages from partly transparent pictures, alpha in exported
    // PNG, TGA and TIFF files (the Options dialog; the window hands it to TIconIO).
    AddBool("Import", "KeepAlpha", false);
}

void TConfig::AddInteger(std::string section, std::string key, std::int32_t defaultValue) {
    auto item = std::make_unique<TConfigItem>();
    item->Section = std::move(section);
    item->Key = std::move(key);
    item->Kind = TConfigKind::Integer;
    item->IntValue = item->IntDefault = defaultValue;
    items_.push_back(std::move(item));
}

void TConfig::AddString(std::string section, std::string key, std::string defaultValue) {
    auto item = std::make_unique<TConfigItem>();
    item->Section = std::move(section);
    item->Key = std::move(key);
    item->Kind = TConfigKind::String;
    item->StrValue = item->StrDefault = std::move(defaultValue);
    items_.push_back(std::move(item));
}

void TConfig::AddBool(std::string section, std::string key, bool defaultValue) {
    auto item = std::make_unique<TConfigItem>();
    item->Section = std::move(section);
    item->Key = std::move(key);
    item->Kind = TConfigKind::Boolean;
    item->BoolValue = item->BoolDefault = defaultValue;
    items_.push_back(std::move(item));
}

void TConfig::AddStringList(const std::string& section, const std::string& key, int first, int count) {
    int group = 1;
    for (const auto& item : items_)
        group = std::max(group, item->Group + 1);
    for (int i = first; i < first + count; ++i) {
        AddString(section, key + std::to_string(i), "");
        items_.back()->Group = group;
    }
}

void TConfig::Load() {
    TIniFile ini(fileName_);
    ini.Load(); // a missing or unreadable file leaves every entry at its default
    for (auto& item : items_) {
        switch (item->Kind) {
        case TConfigKind::Integer:
            // An absent or unparsable value falls back to the default; ReadString with no default
            // argument is what ParseSettingInteger tests.
            item->IntValue =
                ParseSettingInteger(ini.ReadString(item->Section, item->Key)).value_or(item->IntDefault);
            break;
        case TConfigKind::String:
            item->StrValue = ini.ReadString(item->Section, item->Key, item->StrDefault);
            break;
        case TConfigKind::Boolean:
            if (auto v = ParseSettingInteger(ini.ReadString(item->Section, item->Key)))
                item->BoolValue = *v != 0;
            else
                item->BoolValue = item->BoolDefault;
            break;
        }
        // LoadedText records the value after any default is applied, so an absent key looks
        // unchanged; Save still writes it, because the file lacks it.
        item->LoadedText = TextOf(*item);
    }
}

bool TConfig::Save(std::string* error) {
    TIniFile ini(fileName_);
    // Reread the file so that keys written since the start (the exporters' options) and lines of
    // other programs survive.
    if (!ini.Load(error)) return false;
    std::vector<int> changedGroups;
    for (const auto& item : items_)
        if (item->Group > 0 && TextOf(*item) != item->LoadedText) changedGroups.push_back(item->Group);
    for (const auto& item : items_) {
        const std::string text = TextOf(*item);
        const bool changed = item->Group > 0 ? std::find(changedGroups.begin(), changedGroups.end(),
                                                         item->Group) != changedGroups.end()
                                             : text != item->LoadedText;
        if (changed || !ini.KeyExists(item->Section, item->Key))
            ini.WriteString(item->Section, item->Key, text);
    }
    // The folder of the per-user file may not exist yet.
    std::error_code ec;
    // A failure to create the folder is ignored here; ini.Save then reports it when the file
    // cannot be written.
    std::filesystem::create_directories(FolderPart(fileName_), ec);
    if (!ini.Save(error)) return false;
    for (auto& item : items_)
        item->LoadedText = TextOf(*item);
    return true;
}

TConfigItem* TConfig::Find(std::string_view section, std::string_view key, TConfigKind kind) const {
    for (const auto& item : items_)
        if (SameTextAscii(item->Section, section) && SameTextAscii(item->Key, key))
            return item->Kind == kind ? item.get() : nullptr;
    return nullptr;
}

std::int32_t TConfig::GetInteger(std::string_view section, std::string_view key) const {
    auto* item = Find(section, key, TConfigKind::Integer);
    // An unregistered key or a wrong kind reads as 0, an empty string or false, as the three
    // getters show.
    return item ? item->IntValue : 0;
}

std::string TConfig::GetString(std::string_view section, std::string_view key) const {
    auto* item = Find(section, key, TConfigKind::String);
    return item ? item->StrValue : std::string();
}

bool TConfig::GetBool(std::string_view section, std::string_view key) const {
    auto* item = Find(section, key, TConfigKind::Boolean);
    return item && item->BoolValue;
}

void TConfig::SetInteger(std::string_view section, std::string_view key, std::int32_t value) {
    // Setters ignore unregistered keys and wrong kinds; a new value reaches the file only at Save.
    if (auto* item = Find(section, key, TConfigKind::Integer)) item->IntValue = value;
}

void TConfig::SetString(std::string_view section, std::string_view key, std::string_view value) {
    if (auto* item = Find(section, key, TConfigKind::String)) item->StrValue = value;
}

void TConfig::SetBool(std::string_view section, std::string_view key, bool value) {
    if (auto* item = Find(section, key, TConfigKind::Boolean)) item->BoolValue = value;
}

} // namespace vellorin
