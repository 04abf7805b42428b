#include "bench/animation.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/png_writer.h"
#include "platform/external_tool.h"

namespace tarnwick::bench {

namespace {

constexpr const char* tool = "apngasm";
// An APNG frame's delay is a 16-bit fraction of a second; longer stills are split.
constexpr int64_t longest_frame_ms = 60000;

}  // namespace

Animation::Animation(std::string path, int32_t scale) : path_(std::move(path)), scale_(std::max(scale, 1)) {}

Animation::~Animation()
{
    if (!scratch_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
}

bool Animation::tool_available()
{
    return find_program(tool).has_value();
}

bool Animation::flush_last(std::string& error)
{
    if (!have_last_ || last_duration_ms_ <= 0) {
        return true;
    }
    if (scratch_.empty()) {
        const auto folder = make_scratch_directory();
        if (!folder) {
            error = "cannot make a scratch folder for the pictures";
            return false;
        }
        scratch_ = *folder;
    }
    // apngasm takes each frame's delay from a text file beside it. A still longer than
    // one frame's delay can say is written as several frames.
    for (int64_t left = last_duration_ms_; left > 0; left -= longest_frame_ms) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06zu", frames_.size());
        const std::string stem = scratch_ + name;
        if (!write_png(stem + ".png", last_, error, PngCompression::fast)) {
            return false;
        }
        std::ofstream delay(stem + ".txt");
        delay << "delay=" << std::min(left, longest_frame_ms) << "/1000\n";
        if (!delay) {
            error = "cannot write " + stem + ".txt";
            return false;
        }
        frames_.push_back(stem + ".png");
    }
    last_duration_ms_ = 0;
    return true;
}

bool Animation::show(const Image& picture, int64_t duration_ms, std::string& error)
{
    if (duration_ms <= 0) {
        return true;
    }
    Image scaled = picture.scaled_down(scale_);
    if (have_last_ && scaled == last_) {
        last_duration_ms_ += duration_ms;
        return true;
    }
    if (!flush_last(error)) {
        return false;
    }
    last_ = std::move(scaled);
    have_last_ = true;
    last_duration_ms_ = duration_ms;
    return true;
}

bool Animation::finish(std::string& error)
{
    if (!flush_last(error)) {
        return false;
    }
    if (frames_.empty()) {
        error = "no time passed in the script, so there is nothing to animate";
        return false;
    }
    const auto program = find_program(tool);
    if (!program) {
        error = std::string(tool) + " is not installed (Debian package apngasm)";
        return false;
    }
    std::vector<std::string> arguments{*program, path_};
    arguments.insert(arguments.end(), frames_.begin(), frames_.end());
    // zlib: the default 7zip compression takes far longer for a few per cent.
    arguments.push_back("-z0");
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    const auto status = run_program(arguments);
    if (!status || *status != 0 || !std::filesystem::exists(path_)) {
        error = std::string(tool) + " could not write " + path_;
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
