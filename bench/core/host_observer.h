// Someone who watches what the module does on the panel, beside the trace: the flight
// model hears the key events, the timeline records each frame, the media recorder draws
// the panel as time passes and records the sounds played. Watching changes nothing the
// module sees or the trace says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick::bench {

class HostObserver {
public:
    virtual ~HostObserver() = default;
    virtual void frame_begins() {}
    virtual void frame_ends() {}
    virtual void icon(std::string_view /*gauge*/, double /*value*/) {}
    // The `index`-th string element (1-based, in update order) of the gauge.
    virtual void text(std::string_view /*gauge*/, std::size_t /*index*/, double /*value*/) {}
    virtual void key_event(uint32_t /*id*/, int32_t /*value*/) {}
    // The script moved the wall clock by `ms` (a move back is negative).
    virtual void time_passed(int64_t /*ms*/) {}
    // The sound library started the module's sound `resource_id` under `handle` at `volume`.
    virtual void sound_played(uint32_t /*handle*/, uint32_t /*resource_id*/, int32_t /*volume*/) {}
};

}  // namespace tarnwick::bench
