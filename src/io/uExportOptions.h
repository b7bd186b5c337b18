// The save options of the JPEG, TIFF and PNM exporters. They live in the settings file outside
// the settings object and are read and written in the file at each use, so a change made in the
// options dialog counts at the next exported page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

struct TExportOptionKey {
    const char* Section;
    const char* Key;
    std::int32_t Default;
};

inline constexpr TExportOptionKey kJpegQualityOption{"PlugIn_Jpeg_SavePara", "Quality", 75};
inline constexpr TExportOptionKey kTiffCompressOption{"PlugIn_Tiff_SavePara", "Compress", 0};
inline constexpr TExportOptionKey kPnmStoredTypeOption{"PlugIn_Pnm_SavePara", "StoredType", 0};

std::int32_t ReadExportOption(const std::string& settingsFile, const TExportOptionKey& option);
bool WriteExportOption(const std::string& settingsFile, const TExportOptionKey& option, std::int32_t value);

} // namespace vellorin
