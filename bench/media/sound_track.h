// One recording of every sound the module started, each at its time and volume, mixed to
// 44100 Hz stereo 16-bit. The track keeps where each sound plays, not the mixed samples:
// a long, mostly silent track costs next to no memory, and is mixed as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/core/wave.h"
#include "bench/os/output_file.h"

namespace tarnwick::bench {

class SoundTrack {
public:
    static constexpr uint32_t rate = 44100;
    static constexpr uint32_t channels = 2;

    // A track never grows past `max_ms` (sounds that would start later are dropped, and
    // the length is cut there); see `cut()`.
    explicit SoundTrack(int64_t max_ms) : max_ms_(max_ms) {}

    // The sound under `handle` starts at `at_ms` (from the track's start) with `volume` in
    // hundredths of a decibel. A play of a handle whose sound is still sounding at that
    // instant changes nothing: it plays on, as a hardware sound buffer does. A sound
    // neither 8, 16, 24 nor 32-bit PCM is skipped (false). The sound's samples must stay
    // readable until the track is written.
    bool play(uint32_t handle, const WaveSound& sound, int32_t volume, int64_t at_ms);
    // The track lasts at least until `at_ms`.
    void extend_to(int64_t at_ms);

    int64_t length_frames() const { return length_frames_; }
    bool cut() const { return cut_; }
    // Left then right, -1.0 to 1.0 before clipping; silent past the sounds.
    float sample(std::size_t frame, std::size_t channel) const;
    // Frames [first, first + count) mixed into `out` (interleaved, count * channels values).
    void mix(int64_t first, std::size_t count, float* out) const;

    // A 16-bit PCM WAV file, every sample clipped to the 16-bit range, into `file`
    // (opened, not committed). False with `error` set to the reason.
    bool write(OutputFile& file, std::string& error) const;
    // The same into a file at `path`, replaced only when the whole track is written.
    bool write(const std::string& path, std::string& error) const;

private:
    static int64_t frames_at(int64_t ms);

    // A sound placed on the track: its frames [start, end) of the track.
    struct Placed {
        int64_t start;
        int64_t end;
        float gain;
        double step;  // source frames per track frame
        WaveSound sound;
    };

    int64_t max_ms_;
    int64_t length_frames_ = 0;
    bool cut_ = false;
    std::vector<Placed> placed_;                  // by start, then in the order played
    std::map<uint32_t, int64_t> sounding_until_;  // per handle, the frame its sound ends
};

}  // namespace tarnwick::bench
