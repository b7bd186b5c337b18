// Day numbers of the proleptic Gregorian calendar, day 1 = 0001-01-01.
#include "formats/DayNumber.h"

#include <ctime>

namespace vellorin {

std::uint32_t DayNumber(int year, unsigned month, unsigned day) {
    // Days since 1970-01-01 by the civil-from-days inverse (March-based years), then moved so
    // that 0001-01-01 is day 1 (1970-01-01 is day 719163).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days1970 = long(era) * 146097 + long(doe) - 719468;
    return static_cast<std::uint32_t>(days1970 + 719163);
}

std::uint32_t CurrentDayNumber() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday));
}

} // namespace vellorin
