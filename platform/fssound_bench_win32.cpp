// The bench's FSSound.dll. Without a connected library every load and play fails, as a
// sound library without a sound device would.
#include "platform/fssound_bench.h"
#include "platform/sound_library.h"

namespace {

const fssound_bench_library* connected = nullptr;

}  // namespace

extern "C" {

void fssound_bench_connect(const fssound_bench_library* library)
{
    connected = library;
}

int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id, uintptr_t module_handle)
{
    if (connected == nullptr) {
        if (handle != nullptr) {
            *handle = 0;
        }
        return 0;
    }
    return connected->load(handle, resource_id, module_handle);
}

int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags)
{
    return connected != nullptr ? connected->play(handle, flags) : 0;
}

int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume)
{
    return connected != nullptr ? connected->set_volume(handle, volume) : 0;
}

int32_t FSAPI sound_library_free(SOUND_HANDLE* handle)
{
    return connected != nullptr ? connected->free(handle) : 0;
}

}  // extern "C"
