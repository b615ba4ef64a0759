// Day numbers and month overflow, computed in the program's own double and 16-bit steps; names.
#include "calendar/calendar.h"

#include <array>
#include <cstddef>

namespace calendar {

namespace {
constexpr std::array<int16_t, 12> month_offset = {0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};
constexpr std::array<double, 4> year_fraction = {1.0, 1.75, 1.5, 1.25};
}  // namespace

const char* const month_names[12] = {" January ", " February", "  March  ", "  April  ",
                                     "   May   ", "  June   ", "   July  ", "  August ",
                                     "September", " October ", " November", " December"};
const char* const weekday_names[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                      "thursday", "friday", "saturday"};

int32_t day_number(int16_t day, int16_t month, int16_t year) {
    double x = year * 365.25;
    x = (year / 400) + x;
    x = x - (year / 100);
    // Remainder of truncating division; negative years (never from the form) fold to 0..3.
    const int r = ((year % 4) + 4) % 4;
    const auto year_base = static_cast<int32_t>(x + year_fraction[static_cast<std::size_t>(r)]);
    // Months outside 1..12 come only from a date never entered; clamp the table index.
    const int index = month < 1 ? 0 : (month > 12 ? 11 : month - 1);
    int16_t offset = month_offset[static_cast<std::size_t>(index)];
    if (month > 2 && r == 0) offset = static_cast<int16_t>(offset + 1);
    return year_base + static_cast<int16_t>(day + offset);
}

int16_t month_overflow(int16_t day, int16_t month, int16_t year) {
    switch (month) {
        case 2: {
            const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
            return day > (leap ? 29 : 28) ? 1 : 0;
        }
        case 4:
        case 6:
        case 9:
        case 11:
            return day > 30 ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace calendar
