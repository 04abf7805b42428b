// The outside sound library. The shipped module imports these by export number from
// FSSound.dll (load 9, play 7, set volume 12, free 14); a native build resolves them
// from the process that hosts the module, so a host can script them.
#pragma once

#include <stdint.h>

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SOUND_HANDLE;

// Returns 1 and writes a usable handle when the sound resource_id of the module behind
// module_handle is loaded; anything else leaves the handle unusable.
int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id,
                                 uintptr_t module_handle);
// Returns 0 when the sound did not start.
int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags);
int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume);
int32_t FSAPI sound_library_free(SOUND_HANDLE* handle);

#ifdef __cplusplus
}
#endif
