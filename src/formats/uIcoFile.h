// Reading ICO and CUR files into one icon, as the icon importer does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

class TQvIconList;

// Reads the file into one icon named after the file and appends it when it has a page
// (count 1, else 0). False with "This file is not icon file." or "Cannot open file %s".
bool ReadIconFile(const std::string& fileName, TQvIconList& list, int& count, std::string& error);
// The same over bytes in memory; `fileName` gives the icon's name.
bool ReadIconFileBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, TQvIconList& list,
                       int& count, std::string& error);

} // namespace vellorin
