/*
 * Reads and writes one export save option as an integer under its section and key in the settings
 * file; the caller passes the file path each time.
 */
#include "io/uExportOptions.h"

#include "platform/IniFile.h"

namespace vellorin {

std::int32_t ReadExportOption(const std::string& settingsFile, const TExportOptionKey& option) {
    // When the key is missing or its text does not parse as an integer, the option's own default
    // comes back, for example 75 for JPEG quality.
    return ParseSettingInteger(GetPrivateProfileString(option.Section, option.Key, "", settingsFile))
        .value_or(option.Default);
}

bool WriteExportOption(const std::string& settingsFile, const TExportOptionKey& option, std::int32_t value) {
    // The result is the write call's own success flag.
    return WritePrivateProfileString(option.Section, option.Key, std::to_string(value), settingsFile);
}

} // namespace vellorin
