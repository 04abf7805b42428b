// The bench's FSSound.dll. Without a connected library every load and play fails, as a
// sound library without a sound device would.
#include "bench/os/fssound_bench.h"
#include "platform/sound_library.h"

namespace {

const module_imports* const* connected = nullptr;

const module_imports* library()
{
    return connected != nullptr ? *connected : nullptr;
}

}  // namespace

extern "C" {

void fssound_bench_connect(const module_imports* const* imports)
{
    connected = imports;
}

int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id,
                                 uintptr_t module_handle)
{
    const module_imports* imports = library();
    if (imports == nullptr) {
        if (handle != nullptr) {
            *handle = 0;
        }
        return 0;
    }
    return imports->sound_load(imports->context, handle, resource_id, module_handle);
}

int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags)
{
    const module_imports* imports = library();
    return imports != nullptr ? imports->sound_play(imports->context, handle, flags) : 0;
}

int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume)
{
    const module_imports* imports = library();
    return imports != nullptr ? imports->sound_set_volume(imports->context, handle, volume) : 0;
}

int32_t FSAPI sound_library_free(SOUND_HANDLE* handle)
{
    const module_imports* imports = library();
    return imports != nullptr ? imports->sound_free(imports->context, handle) : 0;
}

}  // extern "C"
