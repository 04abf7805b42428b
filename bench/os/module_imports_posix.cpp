// A natively built module resolves clock_gettime from the program that loads it: this
// definition answers with the registered host's clock.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "bench/os/module_imports.h"

extern "C" int clock_gettime(clockid_t clock_id, struct timespec* reading) noexcept
{
    const module_imports* registered = registered_module_imports();
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    if (clock_id != CLOCK_REALTIME || registered == nullptr ||
        !registered->utc_now(registered->context, &seconds, &nanoseconds)) {
        return static_cast<int>(syscall(SYS_clock_gettime, clock_id, reading));
    }
    reading->tv_sec = static_cast<time_t>(seconds);
    reading->tv_nsec = static_cast<long>(nanoseconds);
    return 0;
}
