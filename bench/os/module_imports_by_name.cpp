// A module built for POSIX or the web resolves the sound library by name from the
// program that loads it: these definitions forward its calls to the registered host.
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

const module_imports* registered_module_imports(void)
{
    return registered;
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
