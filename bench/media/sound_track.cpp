#include "bench/media/sound_track.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace tarnwick::bench {

namespace {

// One channel's sample as -1.0 to 1.0; PCM of 8 bits is unsigned, wider is signed.
float decode(const std::byte* at, uint16_t bits)
{
    switch (bits) {
    case 8:
        return (static_cast<float>(static_cast<uint8_t>(at[0])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(
                   static_cast<unsigned>(at[0]) | static_cast<unsigned>(at[1]) << 8))) /
               32768.0f;
    case 24: {
        const uint32_t raw = static_cast<uint32_t>(at[0]) << 8 |
                             static_cast<uint32_t>(at[1]) << 16 |
                             static_cast<uint32_t>(at[2]) << 24;
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(raw)) / 2147483648.0);
    }
    case 32: {
        const uint32_t raw = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                             static_cast<uint32_t>(at[2]) << 16 |
                             static_cast<uint32_t>(at[3]) << 24;
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(raw)) / 2147483648.0);
    }
    default:
        return 0.0f;
    }
}

// The sound's channel `channel` of frame `frame`; mono feeds both sides, channels past the
// second are left out.
float source_sample(const WaveSound& sound, std::size_t frame, std::size_t channel)
{
    const std::size_t used = std::min<std::size_t>(channel, sound.channels - 1u);
    const std::size_t bytes = sound.bits_per_sample / 8u;
    return decode(sound.samples.data() + frame * sound.block_align + used * bytes,
                  sound.bits_per_sample);
}

}  // namespace

int64_t SoundTrack::frames_at(int64_t ms)
{
    return ms * rate / 1000;
}

void SoundTrack::extend_to(int64_t at_ms)
{
    if (at_ms > max_ms_) {
        cut_ = true;
        at_ms = max_ms_;
    }
    length_frames_ = std::max(length_frames_, frames_at(at_ms));
}

bool SoundTrack::play(uint32_t handle, const WaveSound& sound, int32_t volume, int64_t at_ms)
{
    const uint16_t bits = sound.bits_per_sample;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || sound.channels == 0 ||
        sound.sample_rate == 0) {
        return false;
    }
    if (at_ms < 0 || at_ms >= max_ms_) {
        cut_ = cut_ || at_ms >= max_ms_;
        return true;
    }
    const int64_t start = frames_at(at_ms);
    // Still sounding at the very frame the new request comes: it plays on.
    const auto sounding = sounding_until_.find(handle);
    if (sounding != sounding_until_.end() && start <= sounding->second) {
        return true;
    }
    const double step = static_cast<double>(sound.sample_rate) / rate;
    const auto out_frames =
        static_cast<int64_t>(std::ceil(static_cast<double>(sound.frames) / step));
    const int64_t end = std::min(start + out_frames, frames_at(max_ms_));
    sounding_until_[handle] = start + out_frames;
    length_frames_ = std::max(length_frames_, end);
    if (end <= start) {
        return true;
    }
    const auto gain = static_cast<float>(std::pow(10.0, volume / 2000.0));
    const auto at =
        std::upper_bound(placed_.begin(), placed_.end(), start,
                         [](int64_t frame, const Placed& placed) { return frame < placed.start; });
    placed_.insert(at, Placed{start, end, gain, step, sound});
    return true;
}

void SoundTrack::mix(int64_t first, std::size_t count, float* out) const
{
    std::fill(out, out + count * channels, 0.0f);
    const int64_t last = first + static_cast<int64_t>(count);
    for (const Placed& placed : placed_) {
        if (placed.start >= last) {
            break;
        }
        const int64_t from = std::max(first, placed.start);
        const int64_t to = std::min(last, placed.end);
        const WaveSound& sound = placed.sound;
        for (int64_t frame = from; frame < to; ++frame) {
            // Linear interpolation between the two source frames around the output frame.
            const double position = static_cast<double>(frame - placed.start) * placed.step;
            const auto before = static_cast<std::size_t>(position);
            const std::size_t after = std::min<std::size_t>(before + 1, sound.frames - 1u);
            const auto weight = static_cast<float>(position - static_cast<double>(before));
            float* target = out + static_cast<std::size_t>(frame - first) * channels;
            for (std::size_t channel = 0; channel < channels; ++channel) {
                const float a = source_sample(sound, before, channel);
                const float b = source_sample(sound, after, channel);
                target[channel] += placed.gain * (a + (b - a) * weight);
            }
        }
    }
}

float SoundTrack::sample(std::size_t frame, std::size_t channel) const
{
    float both[channels];
    mix(static_cast<int64_t>(frame), 1, both);
    return both[channel];
}

namespace {

// libsndfile writes through these into the track's output file; it goes back to the
// start only to finish the header.
struct VirtualFile {
    OutputFile& file;
    sf_count_t position = 0;
    sf_count_t length = 0;
};

sf_count_t virtual_length(void* data)
{
    return static_cast<VirtualFile*>(data)->length;
}

sf_count_t virtual_seek(sf_count_t offset, int whence, void* data)
{
    auto* file = static_cast<VirtualFile*>(data);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? file->position
                                                 : file->length;
    file->position = std::clamp<sf_count_t>(base + offset, 0, file->length);
    return file->position;
}

sf_count_t virtual_read(void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t virtual_write(const void* bytes, sf_count_t count, void* data)
{
    auto* file = static_cast<VirtualFile*>(data);
    const auto size = static_cast<std::size_t>(count);
    const bool written =
        file->position == file->length
            ? file->file.write(bytes, size)
            : file->file.write_at(static_cast<uint64_t>(file->position), bytes, size);
    if (!written) {
        return 0;
    }
    file->position += count;
    file->length = std::max(file->length, file->position);
    return count;
}

sf_count_t virtual_tell(void* data)
{
    return static_cast<VirtualFile*>(data)->position;
}

}  // namespace

bool SoundTrack::write(OutputFile& file, std::string& error) const
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io{virtual_length, virtual_seek, virtual_read, virtual_write, virtual_tell};
    VirtualFile target{file};
    SNDFILE* wav = sf_open_virtual(&io, SFM_WRITE, &info, &target);
    if (wav == nullptr) {
        error = file.failed() ? file.error() : sf_strerror(nullptr);
        return false;
    }
    // Clipped here rather than by the library, so the rule does not depend on its version.
    constexpr std::size_t block_frames = 8192;
    std::vector<float> mixed(block_frames * channels);
    std::vector<short> block(block_frames * channels);
    bool written = true;
    for (int64_t first = 0; first < length_frames_ && written;
         first += static_cast<int64_t>(block_frames)) {
        const auto frames =
            static_cast<std::size_t>(std::min<int64_t>(block_frames, length_frames_ - first));
        mix(first, frames, mixed.data());
        for (std::size_t i = 0; i < frames * channels; ++i) {
            block[i] = static_cast<short>(
                std::lround(std::clamp(mixed[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
        written = sf_writef_short(wav, block.data(), static_cast<sf_count_t>(frames)) ==
                  static_cast<sf_count_t>(frames);
    }
    if (!written) {
        error = file.failed() ? file.error() : sf_strerror(wav);
    }
    // Closing writes the header's sizes: a failure there shows in the file.
    if (sf_close(wav) != 0 && written) {
        error = "cannot finish the file";
        written = false;
    }
    if (written && file.failed()) {
        error = file.error();
        written = false;
    }
    return written;
}

bool SoundTrack::write(const std::string& path, std::string& error) const
{
    OutputFile file;
    return file.open(path, error) && write(file, error) && file.commit(error);
}

}  // namespace tarnwick::bench
