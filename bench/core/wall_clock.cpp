#include "bench/core/wall_clock.h"

#include "platform/system_clock.h"

namespace tarnwick::bench {

bool WallClock::can_move(int64_t steps, int64_t step_ms) const
{
    if (steps < 0) {
        return false;
    }
    if (steps == 0 || step_ms == 0) {
        return true;
    }
    // The readings move monotonically, so the last one is the extreme one.
    const uint64_t room = static_cast<uint64_t>(step_ms > 0 ? limit_ms - now_ms_ : now_ms_ + limit_ms);
    const uint64_t magnitude = step_ms > 0 ? static_cast<uint64_t>(step_ms) : 0 - static_cast<uint64_t>(step_ms);
    return static_cast<uint64_t>(steps) <= room / magnitude;
}

WallClock::Reading WallClock::reading() const
{
    int64_t seconds = now_ms_ / 1000;
    int64_t ms = now_ms_ % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    return Reading{seconds, ms * 1000000};
}

namespace {

std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count)
{
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

bool is_leap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(unsigned year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

}  // namespace

std::optional<int64_t> parse_instant(std::string_view text)
{
    //  0123456789012345678901234
    // "2002-06-01T12:00:00.000Z"
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    const auto ms = digits(text, 20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !ms) {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const int64_t days = days_from_civil(*year, *month, *day);
    const int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second;
    return seconds * 1000 + *ms;
}

}  // namespace tarnwick::bench
