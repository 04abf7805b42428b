// A web module asks the program that loads it for the time: the registered host's
// clock, or the system's when none is registered.
#include <time.h>

#include "bench/os/module_imports.h"
#include "platform/web_imports.h"

extern "C" void web_utc_now(int64_t* seconds, uint16_t* milliseconds)
{
    const module_imports* registered = registered_module_imports();
    int64_t nanoseconds = 0;
    if (registered == nullptr || !registered->utc_now(registered->context, seconds, &nanoseconds)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        *seconds = now.tv_sec;
        nanoseconds = now.tv_nsec;
    }
    *milliseconds = static_cast<uint16_t>(nanoseconds / 1000000);
}
