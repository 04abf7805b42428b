// What a loaded module takes from the program that hosts it: the UTC wall clock and the
// four operations of the sound library. Every substitute host (the bench, the module's
// unit tests, the benchmarks) fills one table and registers it; the module's calls are
// forwarded to whichever table is registered.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct module_imports {
    void* context;  // handed back to every function below
    // The UTC instant now; false leaves the module on the system's clock.
    bool (*utc_now)(void* context, int64_t* seconds, int64_t* nanoseconds);
    int32_t (*sound_load)(void* context, uint32_t* handle, uint32_t resource_id,
                          uintptr_t module_handle);
    int32_t (*sound_play)(void* context, uint32_t handle, int32_t flags);
    int32_t (*sound_set_volume)(void* context, uint32_t handle, int32_t volume);
    int32_t (*sound_free)(void* context, uint32_t* handle);
};

// Registers `imports` (null: none, so the clock is the system's and every sound load
// fails) and returns the table registered before. The table must outlive its
// registration.
const struct module_imports* register_module_imports(const struct module_imports* imports);
// The table registered now, or null.
const struct module_imports* registered_module_imports(void);

#ifdef __cplusplus
}
#endif
