#include "bench/core/sound_library.h"

#include "bench/core/wave.h"

namespace tarnwick::bench {

void SoundLibrary::script_load(uint32_t resource_id, int32_t result)
{
    load_results_[resource_id] = result;
}

void SoundLibrary::script_play(uint32_t resource_id, int32_t result, std::optional<uint64_t> count)
{
    if (count == uint64_t{0}) {
        play_results_.erase(resource_id);  // plays return 1 again at once
        return;
    }
    play_results_[resource_id] = PlayScript{result, count};
}

int32_t SoundLibrary::default_load_result(uint32_t resource_id, uintptr_t module_handle) const
{
    const auto file = lookup_ ? lookup_(module_handle, resource_id) : std::nullopt;
    return file && parse_wave(*file) ? 1 : 0;
}

uint32_t SoundLibrary::resource_of(uint32_t handle) const
{
    const auto found = sounds_.find(handle);
    return found == sounds_.end() ? 0 : found->second.resource_id;
}

int32_t SoundLibrary::load(uint32_t* handle, uint32_t resource_id, uintptr_t module_handle)
{
    const auto scripted = load_results_.find(resource_id);
    const int32_t result = scripted != load_results_.end()
                               ? scripted->second
                               : default_load_result(resource_id, module_handle);
    uint32_t given = 0;
    if (result == 1) {
        given = next_handle_++;
        sounds_[given] = Sound{resource_id, true};
    }
    if (handle != nullptr) {
        *handle = given;
    }
    trace_.sound_load(resource_id, result);
    if (given != 0 && load_listener_) {
        load_listener_(given, resource_id);
    }
    return result;
}

int32_t SoundLibrary::play(uint32_t handle, int32_t /*flags*/)
{
    int32_t result = 0;
    const auto sound = sounds_.find(handle);
    if (sound != sounds_.end() && sound->second.live) {
        result = 1;
        const auto scripted = play_results_.find(sound->second.resource_id);
        if (scripted != play_results_.end()) {
            PlayScript& script = scripted->second;
            result = script.result;
            if (script.remaining && --*script.remaining == 0) {
                play_results_.erase(scripted);
            }
        }
    }
    trace_.sound_play(resource_of(handle), result);
    if (result != 0 && play_listener_) {
        play_listener_(handle, sound->second.resource_id, sound->second.volume);
    }
    return result;
}

int32_t SoundLibrary::set_volume(uint32_t handle, int32_t volume)
{
    const auto sound = sounds_.find(handle);
    trace_.sound_volume(resource_of(handle), volume);
    if (sound != sounds_.end() && sound->second.live) {
        sound->second.volume = volume;
    }
    return sound != sounds_.end() && sound->second.live ? 1 : 0;
}

int32_t SoundLibrary::free(uint32_t* handle)
{
    const uint32_t value = handle != nullptr ? *handle : 0;
    const auto sound = sounds_.find(value);
    const bool was_live = sound != sounds_.end() && sound->second.live;
    if (was_live) {
        sound->second.live = false;
    }
    trace_.sound_free(resource_of(value));
    if (was_live && free_listener_) {
        free_listener_(value, sound->second.resource_id);
    }
    return was_live ? 1 : 0;
}

}  // namespace tarnwick::bench
