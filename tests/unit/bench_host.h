// The bench's host with no module loaded: its trace into a string, its wall clock and a
// sound library that finds no sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>

#include "bench/core/host.h"
#include "bench/core/sound_library.h"
#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"

namespace tarnwick::bench {

struct BenchHost {
    std::ostringstream out;
    Trace trace{out};
    WallClock clock;
    SoundLibrary sounds{trace, [](uintptr_t, uint32_t) {
                            return std::optional<std::span<const std::byte>>();
                        }};
    Host host{trace, clock, sounds, false};
};

}  // namespace tarnwick::bench
