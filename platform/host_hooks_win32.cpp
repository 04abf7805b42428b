// What a Windows build of the module takes from outside, pointed at the bench: its
// GetSystemTime reads the scripted wall clock and FSSound.dll plays through the scripted
// sound library. Both are in place before the module's own start-up reads the clock;
// the module file is not changed.
#include "bench/host.h"
#include "platform/module_preparation_win32.h"
#include "platform/module_start_hook_win32.h"

using tarnwick::bench::Host;

namespace {

bool wall_clock(int64_t& seconds, int64_t& nanoseconds)
{
    Host* host = Host::current();
    if (host == nullptr) {
        return false;
    }
    const auto now = host->wall_clock().reading();
    seconds = now.seconds;
    nanoseconds = now.nanoseconds;
    return true;
}

int32_t sound_load(uint32_t* handle, uint32_t resource_id, uintptr_t module_handle)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().load(handle, resource_id, module_handle) : 0;
}

int32_t sound_play(uint32_t handle, int32_t flags)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().play(handle, flags) : 0;
}

int32_t sound_set_volume(uint32_t handle, int32_t volume)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().set_volume(handle, volume) : 0;
}

int32_t sound_free(uint32_t* handle)
{
    Host* host = Host::current();
    return host != nullptr ? host->sound_library().free(handle) : 0;
}

const fssound_bench_library scripted_sounds = {sound_load, sound_play, sound_set_volume, sound_free};

void on_module_start(void* module_base)
{
    tarnwick::prepare_module(module_base, wall_clock, &scripted_sounds);
}

// Before main runs: the trace goes out byte for byte, and every module load is prepared.
struct Startup {
    Startup()
    {
        tarnwick::use_binary_stdio();
        tarnwick::set_module_start_hook(on_module_start);
    }
} startup;

}  // namespace
