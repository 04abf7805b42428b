// A recording of the panel as one animated PNG, written as it goes (ApngWriter).
#pragma once

#include <cstdint>
#include <string>

#include "bench/core/output_place.h"
#include "bench/media/apng_writer.h"
#include "bench/media/image.h"

namespace tarnwick::bench {

class Animation {
public:
    // Each picture shown is scaled down by `scale` (1 keeps it as it is); parts of the
    // animation no picture covers are `background`. The file is opened with the first
    // frame written.
    Animation(OutputPlace& place, std::string file, int32_t scale, Rgb background);

    // `picture` is shown for `duration_ms` more. A picture like the last one only
    // lengthens it, so a still panel costs one frame.
    bool show(const Image& picture, int64_t duration_ms, std::string& error);
    // Writes the last frame and keeps the file to be put in place with the run's. False
    // with `error` set if it could not: the file named stays as it was.
    bool finish(std::string& error);
    // Drops what was written; the file named stays as it was.
    void discard() { file_.discard(); }

private:
    // Writes the last picture; `next` (null at the end) helps choose the animation's size.
    bool write_last(const Image* next, std::string& error);
    // The last picture at the animation's size.
    const Image& fitted_last();

    OutputPlace& place_;
    std::string name_;
    int32_t scale_;
    Rgb background_;
    OutputFile file_;
    ApngWriter writer_{file_};
    int32_t canvas_width_ = 0;
    int32_t canvas_height_ = 0;
    Image scaled_;
    Image last_;
    Image fitted_;
    bool have_last_ = false;
    int64_t last_duration_ms_ = 0;
};

}  // namespace tarnwick::bench
