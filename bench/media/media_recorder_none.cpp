// The bench built without its media libraries (TARNWICK_BENCH_MEDIA off): the script
// commands still run and trace as ever, and say once that they draw nothing.
#include "bench/media/media_recorder.h"

namespace tarnwick::bench {

class MediaRecorder::Impl {
public:
    Impl(const MediaOptions& options, std::ostream& messages) : options_(options), messages_(messages) {}

    MediaOptions options_;
    std::ostream& messages_;
    bool warned_ = false;

    void warn()
    {
        if (!warned_) {
            warned_ = true;
            messages_ << "tarnwick-bench: built without pictures and sound (TARNWICK_BENCH_MEDIA off): snapshots are skipped\n";
        }
    }
};

MediaRecorder::MediaRecorder(const MediaOptions& options, Panel, std::ostream& messages)
    : impl_(std::make_unique<Impl>(options, messages))
{
}

MediaRecorder::~MediaRecorder() = default;

bool MediaRecorder::ready()
{
    if (!impl_->options_.animation.empty() || !impl_->options_.sound_track.empty()) {
        impl_->messages_ << "tarnwick-bench: this bench was built without pictures and sound (TARNWICK_BENCH_MEDIA off)\n";
        return false;
    }
    return true;
}

std::vector<std::string> MediaRecorder::outputs() const { return {}; }

std::string MediaRecorder::output_path(const std::string& file) const { return file; }

bool MediaRecorder::snapshot(const std::string&, std::string&)
{
    impl_->warn();
    return true;
}

void MediaRecorder::time_passed(int64_t) {}
void MediaRecorder::sound_played(uint32_t, uint32_t, int32_t) {}
bool MediaRecorder::finish() { return true; }
void MediaRecorder::discard() {}

}  // namespace tarnwick::bench
