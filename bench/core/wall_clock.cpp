#include "bench/core/wall_clock.h"

#include <chrono>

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
    const uint64_t room =
        static_cast<uint64_t>(step_ms > 0 ? limit_ms - now_ms_ : now_ms_ + limit_ms);
    const uint64_t magnitude =
        step_ms > 0 ? static_cast<uint64_t>(step_ms) : 0 - static_cast<uint64_t>(step_ms);
    return static_cast<uint64_t>(steps) <= room / magnitude;
}

WallClock::Reading WallClock::reading() const
{
    using namespace std::chrono;
    const milliseconds now{now_ms_};
    const seconds whole = floor<seconds>(now);
    return Reading{whole.count(), nanoseconds{now - whole}.count()};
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

}  // namespace

std::optional<int64_t> parse_instant(std::string_view text)
{
    using namespace std::chrono;
    //  0123456789012345678901234
    // "2002-06-01T12:00:00.000Z"
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const auto y = digits(text, 0, 4);
    const auto m = digits(text, 5, 2);
    const auto d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2);
    const auto min = digits(text, 14, 2);
    const auto s = digits(text, 17, 2);
    const auto ms = digits(text, 20, 3);
    if (!y || !m || !d || !h || !min || !s || !ms) {
        return std::nullopt;
    }
    const year_month_day date{year{static_cast<int>(*y)}, month{*m}, day{*d}};
    if (!date.ok() || *h > 23 || *min > 59 || *s > 59) {
        return std::nullopt;
    }
    const sys_time<milliseconds> instant =
        sys_days{date} + hours{*h} + minutes{*min} + seconds{*s} + milliseconds{*ms};
    return instant.time_since_epoch().count();
}

}  // namespace tarnwick::bench
