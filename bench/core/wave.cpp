#include "bench/core/wave.h"
#include "bench/core/little_endian.h"

#include <cstring>

namespace tarnwick::bench {

namespace {

bool has_tag(std::span<const std::byte> bytes, std::size_t at, const char (&tag)[5])
{
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

constexpr uint16_t pcm_format = 1;

}  // namespace

std::optional<WaveSound> parse_wave(std::span<const std::byte> file)
{
    if (file.size() < 12 || !has_tag(file, 0, "RIFF") || !has_tag(file, 8, "WAVE")) {
        return std::nullopt;
    }
    const uint64_t riff_end = 8 + static_cast<uint64_t>(read_u32(file, 4));
    if (riff_end > file.size() || riff_end < 12) {
        return std::nullopt;
    }
    const auto riff = file.first(static_cast<std::size_t>(riff_end));

    std::optional<std::span<const std::byte>> format;
    std::optional<std::span<const std::byte>> data;
    std::size_t at = 12;
    while (riff.size() - at >= 8) {
        const uint32_t size = read_u32(riff, at + 4);
        const std::size_t body = at + 8;
        if (size > riff.size() - body) {
            return std::nullopt;
        }
        const auto chunk = riff.subspan(body, size);
        if (has_tag(riff, at, "fmt ") && !format) {
            format = chunk;
        } else if (has_tag(riff, at, "data") && !data) {
            data = chunk;
        }
        // Odd-sized chunks are followed by a pad byte; a last chunk may lack it.
        at = body + size;
        if (size % 2 != 0 && at < riff.size()) {
            ++at;
        }
    }
    if (!format || !data || format->size() < 16 || read_u16(*format, 0) != pcm_format) {
        return std::nullopt;
    }

    WaveSound sound;
    sound.channels = read_u16(*format, 2);
    sound.sample_rate = read_u32(*format, 4);
    sound.block_align = read_u16(*format, 12);
    sound.bits_per_sample = read_u16(*format, 14);
    const bool whole_bytes = sound.bits_per_sample % 8 == 0 && sound.bits_per_sample > 0;
    if (sound.channels == 0 || sound.sample_rate == 0 || !whole_bytes ||
        sound.block_align != sound.channels * (sound.bits_per_sample / 8)) {
        return std::nullopt;
    }
    sound.samples = *data;
    sound.frames = static_cast<uint32_t>(data->size() / sound.block_align);
    return sound;
}

}  // namespace tarnwick::bench
