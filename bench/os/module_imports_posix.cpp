// A natively built module resolves clock_gettime and the sound library from the program
// that loads it: these definitions forward them to the registered host.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "bench/os/module_imports.h"
#include "platform/sound_library.h"

namespace {

const module_imports* registered = nullptr;

}  // namespace

const module_imports* register_module_imports(const module_imports* imports)
{
    const module_imports* previous = registered;
    registered = imports;
    return previous;
}

extern "C" int clock_gettime(clockid_t clock_id, struct timespec* reading) noexcept
{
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

extern "C" int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id,
                                            uintptr_t module_handle)
{
    if (registered == nullptr) {
        *handle = 0;
        return 0;
    }
    return registered->sound_load(registered->context, handle, resource_id, module_handle);
}

extern "C" int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags)
{
    return registered != nullptr ? registered->sound_play(registered->context, handle, flags) : 0;
}

extern "C" int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume)
{
    return registered != nullptr ? registered->sound_set_volume(registered->context, handle, volume)
                                 : 0;
}

extern "C" int32_t FSAPI sound_library_free(SOUND_HANDLE* handle)
{
    return registered != nullptr ? registered->sound_free(registered->context, handle) : 0;
}
