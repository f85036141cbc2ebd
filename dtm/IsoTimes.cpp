/*
 * Writes time points as UTC text: the public functions differ only in the two flags they pass to
 * one shared formatter, which uses neither locale nor time zone.
 */
#include "dtm/IsoTimes.h"

#include <array>
#include <cstdio>

namespace calden::pluginframe {

namespace {

// The date, then the time of day when `withTime`, to the millisecond when `withMilliseconds`.
std::string format(std::chrono::system_clock::time_point time, bool withTime,
                   bool withMilliseconds) {
    using namespace std::chrono;
    // Both steps round down, not towards zero, so a moment before 1970 keeps a time of day that is
    // not negative: -1 ms gives 1969-12-31 and 23:59:59.999.
    const auto at = floor<milliseconds>(time);
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    std::array<char, 40> text{};
    int length =
        std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    if (withTime)
        length += std::snprintf(text.data() + length, text.size() - length, "T%02d:%02d:%02d",
                                static_cast<int>(clock.hours().count()),
                                static_cast<int>(clock.minutes().count()),
                                static_cast<int>(clock.seconds().count()));
    // Milliseconds continue the text after the seconds, so this flag needs `withTime` as well;
    // fractions are cut, never rounded up, so 5.9996 s gives "05.999".
    if (withMilliseconds)
        length += std::snprintf(text.data() + length, text.size() - length, ".%03d",
                                static_cast<int>(clock.subseconds().count()));
    return std::string(text.data()) + (withTime ? "Z" : "");
}

} // namespace

std::string IsoDate(std::chrono::system_clock::time_point time) {
    return format(time, false, false);
}

std::string IsoDateTime(std::chrono::system_clock::time_point time) {
    return format(time, true, false);
}

std::string IsoDateTimeMilliseconds(std::chrono::system_clock::time_point time) {
    return format(time, true, true);
}

} // namespace calden::pluginframe
