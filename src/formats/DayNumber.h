// Day numbers as the library writer stamps them: 1 for 1 January of year 1, counting every day
// of the proleptic Gregorian calendar since.
#pragma once

#include <cstdint>

namespace vellorin {

std::uint32_t DayNumber(int year, unsigned month, unsigned day);
std::uint32_t CurrentDayNumber(); // today's local date

} // namespace vellorin
