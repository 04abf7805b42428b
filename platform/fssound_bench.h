// The bench's substitute FSSound.dll: it exports the sound library's operations by the
// same export numbers as the real one and hands every call to the library the bench
// connects to it by the one named export, fssound_bench_connect.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fssound_bench_library {
    int32_t (*load)(uint32_t* handle, uint32_t resource_id, uintptr_t module_handle);
    int32_t (*play)(uint32_t handle, int32_t flags);
    int32_t (*set_volume)(uint32_t handle, int32_t volume);
    int32_t (*free)(uint32_t* handle);
};

// The library stays connected until the next call; null disconnects it.
typedef void (*fssound_bench_connect_function)(const struct fssound_bench_library* library);
#define FSSOUND_BENCH_CONNECT "fssound_bench_connect"

#ifdef __cplusplus
}
#endif
