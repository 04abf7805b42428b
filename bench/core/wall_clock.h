// The bench's wall clock: the UTC time the module reads, moved only by the script.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::bench {

class WallClock {
public:
    // Far beyond any calendar date a script can name, and far from int64 overflow.
    static constexpr int64_t limit_ms = int64_t{1} << 60;
    static constexpr int64_t default_ms = 1022932800000;  // 2002-06-01T12:00:00.000Z

    int64_t now_ms() const { return now_ms_; }
    void set(int64_t ms) { now_ms_ = ms; }
    // Whether moving by `steps` times `step_ms` keeps every intermediate reading in range.
    bool can_move(int64_t steps, int64_t step_ms) const;
    void move(int64_t ms) { now_ms_ += ms; }

    struct Reading {
        int64_t seconds;      // floor of the time in seconds
        int64_t nanoseconds;  // 0 to 999'999'999
    };
    Reading reading() const;

private:
    int64_t now_ms_ = default_ms;
};

// YYYY-MM-DDTHH:MM:SS.mmmZ, strictly; milliseconds since 1970 or empty.
std::optional<int64_t> parse_instant(std::string_view text);

}  // namespace tarnwick::bench
