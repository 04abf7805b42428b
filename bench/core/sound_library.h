// The scripted sound library: what the module's sound calls return, and their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "bench/core/trace.h"

namespace tarnwick::bench {

class SoundLibrary {
public:
    // The module's sound resource `id`, found through the resource handle the module passes.
    using ResourceLookup =
        std::function<std::optional<std::span<const std::byte>>(uintptr_t module, uint32_t id)>;

    SoundLibrary(Trace& trace, ResourceLookup lookup) : trace_(trace), lookup_(std::move(lookup)) {}

    // Every later load of `resource_id` returns `result`.
    void script_load(uint32_t resource_id, int32_t result);
    // The next `count` plays of `resource_id` (all of them without a count) return `result`.
    void script_play(uint32_t resource_id, int32_t result, std::optional<uint64_t> count);

    // Told of every play that started a sound: its handle, resource id and last volume.
    using PlayListener = std::function<void(uint32_t handle, uint32_t resource_id, int32_t volume)>;
    void on_play(PlayListener listener) { play_listener_ = std::move(listener); }
    // Told of every load that gave a handle, and of every free of a live handle.
    using HandleListener = std::function<void(uint32_t handle, uint32_t resource_id)>;
    void on_load(HandleListener listener) { load_listener_ = std::move(listener); }
    void on_free(HandleListener listener) { free_listener_ = std::move(listener); }

    int32_t load(uint32_t* handle, uint32_t resource_id, uintptr_t module_handle);
    int32_t play(uint32_t handle, int32_t flags);
    int32_t set_volume(uint32_t handle, int32_t volume);
    int32_t free(uint32_t* handle);

private:
    struct Sound {
        uint32_t resource_id;
        bool live;
        int32_t volume = 0;
    };
    struct PlayScript {
        int32_t result;
        std::optional<uint64_t> remaining;  // empty: for good
    };

    int32_t default_load_result(uint32_t resource_id, uintptr_t module_handle) const;
    uint32_t resource_of(uint32_t handle) const;

    Trace& trace_;
    ResourceLookup lookup_;
    std::map<uint32_t, int32_t> load_results_;
    std::map<uint32_t, PlayScript> play_results_;
    std::map<uint32_t, Sound> sounds_;  // every handle ever given out
    uint32_t next_handle_ = 1;
    PlayListener play_listener_;
    HandleListener load_listener_;
    HandleListener free_listener_;
};

}  // namespace tarnwick::bench
