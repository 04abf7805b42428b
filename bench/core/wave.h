// Reading a RIFF WAVE file held in memory: its PCM format and its sample bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::bench {

struct WaveSound {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits_per_sample = 0;
    uint16_t block_align = 0;            // bytes per frame
    uint32_t frames = 0;                 // whole frames in the data chunk
    std::span<const std::byte> samples;  // the data chunk's body, inside the given bytes
};

// Empty unless `file` is a RIFF WAVE with a PCM "fmt " chunk (at least 16 bytes) and a
// "data" chunk, in either order among other chunks, every size inside the file.
std::optional<WaveSound> parse_wave(std::span<const std::byte> file);

}  // namespace tarnwick::bench
