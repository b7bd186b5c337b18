// Fuzz target: the settings file parser, reading keys and writing one back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vellorin;
    TIniFile ini;
    ini.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    ini.ReadString("IconView", "ViewMode", "1");
    ParseSettingInteger(ini.ReadString("Recent", "FileName0"));
    ini.WriteString("IconView", "BackColor", "16777215");
    ini.Text();
    return 0;
}
