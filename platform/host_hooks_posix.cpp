// What a natively built module resolves from the program that loads it: the real-time
// clock and the sound library. The bench exports these, so the module reads the scripted
// clock and plays through the scripted sound library.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "bench/host.h"
#include "platform/sound_library.h"

using tarnwick::bench::Host;

extern "C" int clock_gettime(clockid_t clock_id, struct timespec* reading) noexcept
{
    Host* host = Host::current();
    if (clock_id != CLOCK_REALTIME || host == nullptr) {
        return static_cast<int>(syscall(SYS_clock_gettime, clock_id, reading));
    }
    const auto now = host->wall_clock().reading();
    reading->tv_sec = static_cast<time_t>(now.seconds);
    reading->tv_nsec = static_cast<long>(now.nanoseconds);
    return 0;
}

extern "C" int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id, uintptr_t module_handle)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().load(handle, resource_id, module_handle) : 0;
}

extern "C" int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().play(handle, flags) : 0;
}

extern "C" int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().set_volume(handle, volume) : 0;
}

extern "C" int32_t FSAPI sound_library_free(SOUND_HANDLE* handle)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().free(handle) : 0;
}
