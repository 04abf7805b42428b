// The launch's three sounds, played through the outside sound library.
#pragma once

#include <stdint.h>

#include "platform/sound_library.h"

struct sound_record {
    int32_t loaded;  // result of the last load: 1 loaded; 0 once freed
    SOUND_HANDLE handle;
    uint32_t resource_id;
    uintptr_t module_handle;  // as the host gave it at installation; kept for reloads
};

extern sound_record switch_sound;
extern sound_record release_sound;
extern sound_record warning_sound;

enum : int32_t {
    SWITCH_SOUND_VOLUME = 0,
    LAUNCH_SOUND_VOLUME = -800,  // hundredths of a decibel: 8 dB down
};

void play_sound(sound_record& sound, int32_t volume);

// Loads the three sounds from the module's resources, as the host gave its handle when
// the switch gauge was installed; the handle is kept for reloads.
void load_launch_sounds(uintptr_t module_handle);
void free_launch_sounds(void);
