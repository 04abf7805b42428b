// An animated PNG written frame by frame as the frames come: each frame carries only the
// rectangle that changed, compressed at once, so that neither the pictures nor scratch
// files pile up however long the recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/media/image.h"
#include "bench/os/output_file.h"

namespace tarnwick::bench {

class ApngWriter {
public:
    // An APNG frame's delay is a 16-bit fraction of a second: up to a minute in ms.
    static constexpr int64_t longest_delay_ms = 60000;

    explicit ApngWriter(OutputFile& file) : file_(file) {}

    // Starts the file: every frame is a picture of this size.
    bool begin(int32_t width, int32_t height, std::string& error);
    // Adds `picture` (of the size given to `begin`), shown for `delay_ms` (1 to
    // longest_delay_ms).
    bool add(const Image& picture, int64_t delay_ms, std::string& error);
    // Ends the file: the frame count goes into its header.
    bool end(std::string& error);

private:
    struct Box {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    Box changed_box(const Image& picture) const;
    bool chunk(const char (&type)[5], const std::vector<uint8_t>& body, std::string& error);
    bool compress(const Image& picture, Box box, std::vector<uint8_t>& out, std::string& error);

    OutputFile& file_;
    Image shown_;  // what a viewer shows after the frames so far
    uint32_t frames_ = 0;
    uint32_t sequence_ = 0;
    // Kept from frame to frame, so a frame allocates nothing.
    std::vector<uint8_t> rgba_;
    std::vector<uint8_t> filtered_;
    std::vector<uint8_t> compressed_;
    struct Compressor;
    struct CompressorEnd {
        void operator()(Compressor* compressor) const;
    };
    std::unique_ptr<Compressor, CompressorEnd> compressor_;  // made with the first frame
};

}  // namespace tarnwick::bench
