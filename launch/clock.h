// The launch clock: milliseconds since the module was loaded, from the system's UTC time.
#pragma once

#include <stdint.h>

struct time_stamp {
    int32_t seconds;        // since 1970-01-01 00:00:00 UTC, wrapping past 2038
    uint16_t milliseconds;  // 0 to 999
};

extern time_stamp clock_base;

void init_launch_clock(void);
time_stamp read_time_stamp(void);
int32_t launch_clock_ms(void);

// (now - base) in milliseconds, in wrapping 32-bit arithmetic taken as signed.
inline int32_t clock_elapsed_ms(time_stamp base, time_stamp now)
{
    uint32_t ms = static_cast<uint32_t>(now.seconds) - static_cast<uint32_t>(base.seconds);
    ms *= 1000u;
    ms -= base.milliseconds;
    ms += now.milliseconds;
    return static_cast<int32_t>(ms);
}

// t - stamp as a signed 32-bit difference: right across the wrap of the clock.
inline int32_t clock_diff(int32_t t, int32_t stamp)
{
    return static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(stamp));
}
