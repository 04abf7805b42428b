// The bench's pictures and sound: `snapshot` pictures of the panel, and, when asked for,
// an animated picture and a sound track of the whole script, heard as an observer of the
// host. None of it writes a trace line, so a trace is the same with and without them.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/core/host_observer.h"
#include "bench/core/output_place.h"

namespace tarnwick::bench {

class Host;

// Whether this bench was built with its pictures and sound (TARNWICK_BENCH_MEDIA); without
// them the options that ask for them are refused.
extern const bool media_built;
// Why a bench without them has none, for its messages; empty in a bench with them.
extern const char* const media_left_out;

struct MediaOptions {
    // Relative output files (snapshots, animation, sound track) are taken from here;
    // empty: the current folder. Made when the first file is written.
    std::string output_dir;
    std::string animation;           // empty: none
    int32_t frames_per_second = 10;  // 1 to 100
    int32_t animation_scale = 1;     // each side divided by this, 1 to 16
    std::string sound_track;         // empty: none
};

class MediaRecorder : public HostObserver {
public:
    // Draws what `host` shows; the files go through `place`. `messages` takes warnings (a
    // missing font or bitmap) and the failures of `finish`.
    MediaRecorder(const MediaOptions& options, OutputPlace& place, const Host& host,
                  std::ostream& messages);
    ~MediaRecorder() override;
    MediaRecorder(const MediaRecorder&) = delete;
    MediaRecorder& operator=(const MediaRecorder&) = delete;

    // The files the run writes at its end (animation, sound track), as paths.
    std::vector<std::string> outputs() const;
    // Draws the panel into a PNG file, put in place with the run's files. False with
    // `error` set to the reason if it could not be written.
    bool snapshot(const std::string& file, std::string& error);
    // The path a script's file name stands for.
    std::string output_path(const std::string& file) const;
    // Moves of the clock forward add to the recording; moves back add no time.
    void time_passed(int64_t ms) override;
    void sound_played(uint32_t handle, uint32_t resource_id, int32_t volume) override;
    // Writes the animation and sound track, to be put in place with the run's files.
    // False, with a message for each, if one of them could not be written whole.
    bool finish();
    // The run failed: the animation and sound track are not written.
    void discard();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::bench
