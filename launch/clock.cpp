#include "launch/clock.h"

#include "platform/system_clock.h"

time_stamp clock_base = {0, 0};

// UTC, so a daylight-saving change never steps the clock; the seconds wrap modulo 2^32,
// which every difference of two readings survives.
time_stamp read_time_stamp(void)
{
    const utc_reading now = platform_utc_now();
    return time_stamp{
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(now.seconds))),
        now.milliseconds};
}

// The module's one load-time initializer: the run-time start-up runs it before the host
// can reach any gauge.
__attribute__((constructor)) void init_launch_clock(void)
{
    clock_base = read_time_stamp();
}

int32_t launch_clock_ms(void)
{
    return clock_elapsed_ms(clock_base, read_time_stamp());
}
