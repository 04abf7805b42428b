#include "bench/media/media_recorder.h"

#include <algorithm>
#include <optional>
#include <set>

#include "bench/core/failure.h"
#include "bench/core/host.h"
#include "bench/core/output_place.h"
#include "bench/core/wave.h"
#include "bench/media/animation.h"
#include "bench/media/panel_renderer.h"
#include "bench/media/png_writer.h"
#include "bench/media/sound_track.h"
#include "bench/media/text_renderer.h"
#include "bench/os/module_resources.h"

#ifndef TARNWICK_SEGMENT_FONT
#define TARNWICK_SEGMENT_FONT ""
#endif

namespace tarnwick::bench {

extern const bool media_built = true;
extern const char* const media_left_out = "";

namespace {

// A recording longer than this is cut: a script that moves the clock by days should not
// fill the disk with silence.
constexpr int64_t longest_recording_ms = 15 * 60 * 1000;

std::optional<std::span<const std::byte>> module_resource(uintptr_t handle, uint32_t id,
                                                          const char* type)
{
    if (handle == 0) {
        return std::nullopt;
    }
    return find_module_resource(handle, id, type);
}

// Whether the build found the font: without it, texts are left out with a warning; with
// it, a font that cannot be read is an error.
constexpr bool font_built_in = sizeof(TARNWICK_SEGMENT_FONT) > 1;

std::string hex_id(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

}  // namespace

class MediaRecorder::Impl {
public:
    Impl(const MediaOptions& options, OutputPlace& place, const Host& host, std::ostream& messages)
        : options_(options),
          place_(place),
          host_(host),
          messages_(messages),
          text_(TARNWICK_SEGMENT_FONT),
          renderer_(
              [this](uint32_t id) { return module_resource(host_.resource_handle(), id, "#2"); },
              text_.ok() ? &text_ : nullptr),
          track_(longest_recording_ms)
    {
        if (!options_.animation.empty()) {
            animation_.emplace(place_, options_.animation, options_.animation_scale,
                               PanelLayout{}.canvas);
        }
    }

    std::string output_path(const std::string& file) const { return place_.path_of(file); }

    std::vector<std::string> outputs() const
    {
        std::vector<std::string> paths;
        for (const std::string* file : {&options_.animation, &options_.sound_track}) {
            if (!file->empty()) {
                paths.push_back(output_path(*file));
            }
        }
        return paths;
    }

    bool recording() const { return animation_.has_value() || !options_.sound_track.empty(); }

    // The panel as it stands. A picture that cannot be drawn right (a font that cannot
    // be read, a text FreeType failed on) stops the run: throws Failure.
    const Image& render()
    {
        if (!text_.ok() && !font_warned_) {
            if (font_built_in) {
                throw Failure("cannot draw the panel: " + text_.error());
            }
            font_warned_ = true;
            report(messages_,
                   "no seven-segment font (Debian package fonts-dseg): texts are left out");
        }
        const Image& picture = renderer_.render(host_.pictures());
        for (const uint32_t id : renderer_.take_missing()) {
            const auto depth = renderer_.unread_depth(id);
            report(messages_, depth ? "the module's bitmap " + hex_id(id) +
                                          " was found but not read: it has " +
                                          std::to_string(*depth) +
                                          " bits per pixel (the bench reads uncompressed 8-bit "
                                          "and 24-bit bitmaps)"
                                    : "the module has no bitmap " + hex_id(id));
        }
        if (text_.ok() && !text_.error().empty()) {
            throw Failure("cannot draw the panel: " + text_.error());
        }
        return picture;
    }

    bool snapshot(const std::string& file, std::string& error)
    {
        OutputFile out;
        return place_.open_snapshot(file, out, error) && write_png(out, render(), error) &&
               place_.keep(out, error);
    }

    // The time of sample k of the animation, in ms from the start.
    int64_t sample_ms(int64_t k) const { return k * 1000 / options_.frames_per_second; }

    void time_passed(int64_t ms)
    {
        if (ms <= 0) {
            return;
        }
        const int64_t from = elapsed_ms_;
        elapsed_ms_ = std::min(elapsed_ms_ + ms, longest_recording_ms);
        cut_ = cut_ || from + ms > longest_recording_ms;
        if (!animation_ || animation_failed_) {
            return;
        }
        // The samples that fall in [from, elapsed) show the panel as it stands now: it
        // changes only in frames and installs, never while the clock moves.
        int64_t last = next_sample_;
        while (sample_ms(last) < elapsed_ms_) {
            ++last;
        }
        if (last == next_sample_) {
            return;
        }
        std::string error;
        if (!animation_->show(render(), sample_ms(last) - sample_ms(next_sample_), error)) {
            report_animation(error);
        }
        next_sample_ = last;
    }

    void report_animation(const std::string& error)
    {
        report(messages_, "cannot write the animation " +
                              shown_name(output_path(options_.animation)) + ": " + error);
        animation_failed_ = true;
        animation_->discard();
    }

    void sound_played(uint32_t handle, uint32_t resource_id, int32_t volume)
    {
        if (options_.sound_track.empty()) {
            return;
        }
        const auto file = module_resource(host_.resource_handle(), resource_id, "SOUND");
        const auto sound = file ? parse_wave(*file) : std::nullopt;
        if (!sound || !track_.play(handle, *sound, volume, elapsed_ms_)) {
            if (unplayable_.insert(resource_id).second) {
                report(messages_, "sound track: the module's sound " + hex_id(resource_id) +
                                      " cannot be read");
            }
        }
    }

    bool finish()
    {
        if (cut_ && recording()) {
            report(messages_, "the recording stops at " +
                                  std::to_string(longest_recording_ms / 60000) + " minutes");
        }
        bool ok = !animation_failed_;
        std::string error;
        if (animation_ && !animation_failed_ && !animation_->finish(error)) {
            report_animation(error);
            ok = false;
        }
        if (!options_.sound_track.empty()) {
            track_.extend_to(elapsed_ms_);
            OutputFile out;
            if (!place_.open(options_.sound_track, out, error) || !track_.write(out, error) ||
                !place_.keep(out, error)) {
                report(messages_, "cannot write the sound track " +
                                      shown_name(output_path(options_.sound_track)) + ": " + error);
                ok = false;
            }
        }
        return ok;
    }

    void discard()
    {
        if (animation_) {
            animation_->discard();
        }
    }

private:
    MediaOptions options_;
    OutputPlace& place_;
    const Host& host_;
    std::ostream& messages_;
    TextRenderer text_;
    PanelRenderer renderer_;
    SoundTrack track_;
    std::optional<Animation> animation_;
    bool animation_failed_ = false;
    bool font_warned_ = false;
    bool cut_ = false;
    int64_t elapsed_ms_ = 0;
    int64_t next_sample_ = 0;
    std::set<uint32_t> unplayable_;
};

MediaRecorder::MediaRecorder(const MediaOptions& options, OutputPlace& place, const Host& host,
                             std::ostream& messages)
    : impl_(std::make_unique<Impl>(options, place, host, messages))
{
}

MediaRecorder::~MediaRecorder() = default;

std::vector<std::string> MediaRecorder::outputs() const
{
    return impl_->outputs();
}
std::string MediaRecorder::output_path(const std::string& file) const
{
    return impl_->output_path(file);
}
bool MediaRecorder::snapshot(const std::string& file, std::string& error)
{
    return impl_->snapshot(file, error);
}
void MediaRecorder::time_passed(int64_t ms)
{
    impl_->time_passed(ms);
}
void MediaRecorder::sound_played(uint32_t handle, uint32_t resource_id, int32_t volume)
{
    impl_->sound_played(handle, resource_id, volume);
}
bool MediaRecorder::finish()
{
    return impl_->finish();
}
void MediaRecorder::discard()
{
    impl_->discard();
}

}  // namespace tarnwick::bench
