// The bench built without its media libraries (TARNWICK_BENCH_MEDIA off, or the web
// build, which has none of them): the script commands still run and trace as ever, and
// say once that they draw nothing.
#include "bench/media/media_recorder.h"

#include "bench/core/failure.h"

namespace tarnwick::bench {

extern const bool media_built = false;
// TARNWICK_MEDIA_LEFT_OUT says why (bench/CMakeLists.txt).
extern const char* const media_left_out = TARNWICK_MEDIA_LEFT_OUT;

class MediaRecorder::Impl {
public:
    explicit Impl(std::ostream& messages) : messages_(messages) {}

    std::ostream& messages_;
    bool warned_ = false;

    void warn()
    {
        if (!warned_) {
            warned_ = true;
            report(messages_, std::string("built without pictures and sound (") + media_left_out +
                                  "): snapshots are skipped");
        }
    }
};

MediaRecorder::MediaRecorder(const MediaOptions&, OutputPlace&, const Host&, std::ostream& messages)
    : impl_(std::make_unique<Impl>(messages))
{
}

MediaRecorder::~MediaRecorder() = default;

std::vector<std::string> MediaRecorder::outputs() const
{
    return {};
}

std::string MediaRecorder::output_path(const std::string& file) const
{
    return file;
}

bool MediaRecorder::snapshot(const std::string&, std::string&)
{
    impl_->warn();
    return true;
}

void MediaRecorder::time_passed(int64_t) {}
void MediaRecorder::sound_played(uint32_t, uint32_t, int32_t) {}
bool MediaRecorder::finish()
{
    return true;
}
void MediaRecorder::discard() {}

}  // namespace tarnwick::bench
