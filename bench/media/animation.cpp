#include "bench/media/animation.h"

#include <algorithm>

namespace tarnwick::bench {

Animation::Animation(OutputPlace& place, std::string file, int32_t scale, Rgb background)
    : place_(place), name_(std::move(file)), scale_(std::max(scale, 1)), background_(background)
{
}

const Image& Animation::fitted_last()
{
    // The animation keeps the size it starts with: a later, other-sized panel is placed
    // at its top left, cut or surrounded by the background.
    if (last_.width() == canvas_width_ && last_.height() == canvas_height_) {
        return last_;
    }
    fitted_.reset(canvas_width_, canvas_height_, background_);
    for (int32_t y = 0; y < std::min(canvas_height_, last_.height()); ++y) {
        for (int32_t x = 0; x < std::min(canvas_width_, last_.width()); ++x) {
            fitted_.set(x, y, last_.at(x, y));
        }
    }
    return fitted_;
}

bool Animation::write_last(const Image* next, std::string& error)
{
    if (!have_last_ || last_duration_ms_ <= 0) {
        return true;
    }
    if (!file_.is_open()) {
        // A panel that starts empty and fills in the next picture takes the larger size.
        canvas_width_ = std::max(last_.width(), next != nullptr ? next->width() : 0);
        canvas_height_ = std::max(last_.height(), next != nullptr ? next->height() : 0);
        if (!place_.open(name_, file_, error)) {
            return false;
        }
        if (!writer_.begin(canvas_width_, canvas_height_, error)) {
            return false;
        }
    }
    const Image& picture = fitted_last();
    // A still longer than one frame's delay can say is written as several frames.
    for (int64_t left = last_duration_ms_; left > 0; left -= ApngWriter::longest_delay_ms) {
        if (!writer_.add(picture, std::min(left, ApngWriter::longest_delay_ms), error)) {
            return false;
        }
    }
    last_duration_ms_ = 0;
    return true;
}

bool Animation::show(const Image& picture, int64_t duration_ms, std::string& error)
{
    if (duration_ms <= 0) {
        return true;
    }
    const Image* shown = &picture;
    if (scale_ > 1) {
        scaled_ = picture.scaled_down(scale_);
        shown = &scaled_;
    }
    if (have_last_ && *shown == last_) {
        last_duration_ms_ += duration_ms;
        return true;
    }
    if (!write_last(shown, error)) {
        return false;
    }
    last_ = *shown;
    have_last_ = true;
    last_duration_ms_ = duration_ms;
    return true;
}

bool Animation::finish(std::string& error)
{
    if (!write_last(nullptr, error)) {
        return false;
    }
    if (!file_.is_open()) {
        error = "no time passed in the script, so there is nothing to animate";
        return false;
    }
    return writer_.end(error) && place_.keep(file_, error);
}

}  // namespace tarnwick::bench
