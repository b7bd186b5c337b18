// Private-profile INI files: a document of lines read and edited with the matching rules of
// the classic profile functions, and saved atomically with every other line kept as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

// The value buffer of the profile functions holds 2048 bytes with the terminating zero.
inline constexpr std::size_t kProfileValueMax = 2047;

class TIniFile {
  public:
    TIniFile() = default;
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // Reads the file. A missing file is an empty document and not a failure; a file that
    // exists but cannot be read gives false, an empty document and the reason in `error`.
    bool Load(std::string* error = nullptr);
    void LoadFromText(std::string_view text);
    std::string Text() const;
    // Writes the document to a temporary file beside the target and renames it over the target,
    // so a failed save leaves the previous file as it was.
    bool Save(std::string* error = nullptr) const;

    // The value of `key` in `section` (names compared without regard to ASCII case, the first
    // match counts), cut to kProfileValueMax characters; `defaultValue` when either is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    // Sets the value in place when the key exists, else adds it at the end of its section, adding
    // the section at the end of the document when needed. A value can only hold one line: it is
    // cut at its first line break (the rest could not be read back and would forge further keys).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

  private:
    // Index of the first header line naming `section`, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index of the key line inside the section starting at `header`, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // One past the last key line of the section starting at `header` (where a new key goes).
    std::size_t SectionInsertPoint(std::size_t header) const;

    std::string fileName_;
    std::vector<std::string> lines_;
    bool crlf_ = false;
    bool bom_ = false;
};

// The profile functions themselves: each call reads the whole file, and a write saves it again.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName);
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& fileName, std::string* error = nullptr);

// Integer text as the settings store it: signed decimal, or hexadecimal after "$" or "0x"/"0X".
// Nothing for text that is not such a number.
std::optional<std::int32_t> ParseSettingInteger(std::string_view text);

// ASCII-only case-insensitive comparison, as the profile and registry names use.
bool SameTextAscii(std::string_view a, std::string_view b);

} // namespace vellorin
