// A recording of the panel as one animated PNG: the pictures are kept as PNG files in a
// scratch folder and put together by the apngasm tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/image.h"

namespace tarnwick::bench {

class Animation {
public:
    // Each picture shown is scaled down by `scale` (1 keeps it as it is).
    Animation(std::string path, int32_t scale);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Whether the tool is on this machine; without it `finish` writes nothing.
    static bool tool_available();

    // `picture` is shown for `duration_ms` more. A picture like the last one only
    // lengthens it, so a still panel costs one frame.
    bool show(const Image& picture, int64_t duration_ms, std::string& error);
    // Writes the animation. False with `error` set if it could not.
    bool finish(std::string& error);

    std::size_t frame_count() const { return frames_.size(); }

private:
    bool flush_last(std::string& error);

    std::string path_;
    int32_t scale_;
    std::string scratch_;
    Image last_;
    bool have_last_ = false;
    int64_t last_duration_ms_ = 0;
    std::vector<std::string> frames_;  // the PNG files, in order
};

}  // namespace tarnwick::bench
