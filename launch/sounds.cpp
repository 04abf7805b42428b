#include "launch/sounds.h"

constinit sound_record switch_sound = {
    .loaded = 0, .handle = 0, .resource_id = 0x1400, .module_handle = 0};
constinit sound_record release_sound = {
    .loaded = 0, .handle = 0, .resource_id = 0x1500, .module_handle = 0};
constinit sound_record warning_sound = {
    .loaded = 0, .handle = 0, .resource_id = 0x1600, .module_handle = 0};

namespace {

sound_record* const launch_sounds[] = {&switch_sound, &release_sound, &warning_sound};

void load_sound(sound_record& sound)
{
    sound.loaded = sound_library_load(&sound.handle, sound.resource_id, sound.module_handle);
}

// Only a loaded handle is freed, and only once: a second removal, a second "switch"
// gauge or a failed load would otherwise hand the library a freed or never-loaded
// handle, and a double free inside it can bring down the host. Freed handles are never
// played either: a second "switch" gauge keeps calling play_sound after the first one's
// removal.
void free_sound(sound_record& sound)
{
    if (sound.loaded == 1)
        sound_library_free(&sound.handle);
    sound.loaded = 0;
}

}  // namespace

void play_sound(sound_record& sound, int32_t volume)
{
    if (sound.loaded == 0)
        return;
    sound_library_set_volume(sound.handle, volume);
    if (sound_library_play(sound.handle, 0) != 0)
        return;
    // One reload and one more play, without a new volume.
    load_sound(sound);
    if (sound.loaded == 1)
        sound_library_play(sound.handle, 0);
}

void load_launch_sounds(uintptr_t module_handle)
{
    for (sound_record* sound : launch_sounds) {
        sound->module_handle = module_handle;
        load_sound(*sound);
    }
}

void free_launch_sounds(void)
{
    for (sound_record* sound : launch_sounds)
        free_sound(*sound);
}
