#include <time.h>

#include "platform/system_clock.h"

// The real-time clock already counts UTC seconds since 1970; a host that scripts the
// clock (the bench, the tests) provides clock_gettime itself and is called instead.
utc_reading platform_utc_now(void)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return utc_reading{static_cast<int64_t>(now.tv_sec),
                       static_cast<uint16_t>(now.tv_nsec / 1000000)};
}
