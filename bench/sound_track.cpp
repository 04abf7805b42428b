/*
 * Mixes wave sounds into an interleaved float buffer at the track's `rate` and `channels`, then
 * writes it as a 16-bit PCM WAV through libsndfile. play resamples each sound by linear
 * interpolation, scales it by a gain taken from its volume and adds it to mix_, so sounds that
 * overlap sum. extend_to lengthens the track with silence. Both play and extend_to stop at max_ms_
 * and set cut_ when a request reaches past it. sounding_until_ remembers, for each handle, the
 * frame where its last sound ends, so a repeated request while it still sounds is ignored. Samples
 * are clipped only when the track is written.
 */
#include "bench/sound_track.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace tarnwick::bench {

namespace {

// One channel's sample as -1.0 to 1.0; PCM of 8 bits is unsigned, wider is signed.
float decode(const std::byte* at, uint16_t bits)
{
    // The byte order is little-endian. Widths other than the four handled here decode as silence,
    // and play refuses them before any sample is read.
    switch (bits) {
    case 8:
        // Unsigned with 128 as zero: byte 0 gives -1.0, 128 gives 0.0 and 255 gives about 0.992.
        return (static_cast<float>(static_cast<uint8_t>(at[0])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(at[0]) |
                                                                             static_cast<unsigned>(at[1]) << 8))) /
               32768.0f;
    case 24: {
        // The three bytes go into the top 24 bits, so the int32 cast carries the sign and one
        // divisor serves both 24 and 32 bits: bytes 00 00 80 give 0x80000000, which is -1.0.
        const uint32_t raw = static_cast<uint32_t>(at[0]) << 8 | static_cast<uint32_t>(at[1]) << 16 |
                             static_cast<uint32_t>(at[2]) << 24;
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(raw)) / 2147483648.0);
    }
    case 32: {
        const uint32_t raw = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                             static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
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
    // The channel is clamped to the sound's last one: for mono, output channel 1 reads channel 0.
    // With 16-bit stereo (block_align 4), frame 10 channel 1 starts at byte 42.
    const std::size_t used = std::min<std::size_t>(channel, sound.channels - 1u);
    const std::size_t bytes = sound.bits_per_sample / 8u;
    return decode(sound.samples.data() + frame * sound.block_align + used * bytes, sound.bits_per_sample);
}

}  // namespace

int64_t SoundTrack::frames_at(int64_t ms)
{
    // Truncates: at rate 44100, 10 ms is 441 frames.
    return ms * rate / 1000;
}

void SoundTrack::extend_to(int64_t at_ms)
{
    if (at_ms > max_ms_) {
        cut_ = true;
        at_ms = max_ms_;
    }
    // The length only grows; a later, shorter request leaves it unchanged.
    length_frames_ = std::max(length_frames_, frames_at(at_ms));
}

bool SoundTrack::play(uint32_t handle, const WaveSound& sound, int32_t volume, int64_t at_ms)
{
    const uint16_t bits = sound.bits_per_sample;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || sound.channels == 0 || sound.sample_rate == 0) {
        return false;
    }
    // A time outside the window is skipped but still counts as success; only a time at or past
    // max_ms_ marks the track as cut, and a negative time does not.
    if (at_ms < 0 || at_ms >= max_ms_) {
        cut_ = cut_ || at_ms >= max_ms_;
        return true;
    }
    const int64_t start = frames_at(at_ms);
    // Still sounding at the very frame the new request comes: it plays on.
    const auto sounding = sounding_until_.find(handle);
    // The check includes the end frame itself, so a request that falls exactly on the end of the
    // last sound is also ignored.
    if (sounding != sounding_until_.end() && start <= sounding->second) {
        return true;
    }
    const double step = static_cast<double>(sound.sample_rate) / rate;
    // The step is source frames per output frame: 22050 Hz into a 44100 Hz track gives 0.5, so
    // 1000 source frames fill ceil(1000 / 0.5) = 2000 output frames.
    const auto out_frames = static_cast<int64_t>(std::ceil(static_cast<double>(sound.frames) / step));
    const int64_t end = std::min(start + out_frames, frames_at(max_ms_));
    // This records the full unclipped end, while the track length and the buffer only grow up to
    // the clipped end.
    sounding_until_[handle] = start + out_frames;
    length_frames_ = std::max(length_frames_, end);
    if (mix_.size() < static_cast<std::size_t>(end) * channels) {
        mix_.resize(static_cast<std::size_t>(end) * channels, 0.0f);
    }
    // Volume is taken as hundredths of a decibel: 0 gives 1.0 and -2000 gives 0.1.
    const auto gain = static_cast<float>(std::pow(10.0, volume / 2000.0));
    for (int64_t i = 0; start + i < end; ++i) {
        // Linear interpolation between the two source frames around the output frame.
        const double position = static_cast<double>(i) * step;
        const auto before = static_cast<std::size_t>(position);
        // Clamped so the last output frames repeat the final source frame instead of reading past
        // it. With step 0.5 and i = 3, the position is 1.5, so before is 1, after is 2 and the
        // weight is 0.5.
        const std::size_t after = std::min<std::size_t>(before + 1, sound.frames - 1u);
        const auto weight = static_cast<float>(position - static_cast<double>(before));
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const float a = source_sample(sound, before, channel);
            const float b = source_sample(sound, after, channel);
            mix_[static_cast<std::size_t>(start + i) * channels + channel] += gain * (a + (b - a) * weight);
        }
    }
    return true;
}

float SoundTrack::sample(std::size_t frame, std::size_t channel) const
{
    const std::size_t at = frame * channels + channel;
    // Frames past the mixed buffer are silence; extend_to can make length_frames_ larger than mix_
    // covers.
    return at < mix_.size() ? mix_[at] : 0.0f;
}

bool SoundTrack::write(const std::string& path, std::string& error) const
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // The file does not exist, so the null form of sf_strerror gives the error of the failed
        // open.
        error = sf_strerror(nullptr);
        return false;
    }
    // Clipped here rather than by the library, so the rule does not depend on its version.
    std::vector<short> block;
    constexpr std::size_t block_frames = 8192;
    bool written = true;
    // The track is written in blocks of at most 8192 frames, and writing stops at the first block
    // that is not fully written.
    for (int64_t first = 0; first < length_frames_ && written; first += static_cast<int64_t>(block_frames)) {
        const auto frames = static_cast<std::size_t>(std::min<int64_t>(block_frames, length_frames_ - first));
        block.assign(frames * channels, 0);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const float value = sample(static_cast<std::size_t>(first) + i / channels, i % channels);
            // Full scale maps to 32768 and is clamped: 1.0 becomes 32767, -1.0 becomes -32768, and
            // sums above 1.0 clip to 32767.
            block[i] = static_cast<short>(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
        }
        written = sf_writef_short(file, block.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
    }
    if (!written) {
        error = sf_strerror(file);
    }
    // A close failure replaces the message only if writing succeeded, so the first error is the
    // one reported.
    if (sf_close(file) != 0 && written) {
        error = "cannot finish the file";
        written = false;
    }
    return written;
}

}  // namespace tarnwick::bench
