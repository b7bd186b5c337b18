// Day numbers of the proleptic Gregorian calendar, day 1 = 0001-01-01.
#include "formats/DayNumber.h"

#include <chrono>
#include <ctime>

namespace vellorin {

std::uint32_t DayNumber(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    constexpr sys_days kDayZero = sys_days{std::chrono::year{1} / January / 1} - days{1};
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<std::uint32_t>((date - kDayZero).count());
}

std::uint32_t CurrentDayNumber() {
    // The local calendar date: the library's time stamps are the day as the user sees it.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday));
}

} // namespace vellorin
