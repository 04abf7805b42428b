// The bench built without its media tools (TARNWICK_BENCH_MEDIA off): the timeline's CSV
// is still written, its picture is not.
#include "bench/model/timeline_files.h"

namespace tarnwick::bench {

namespace {

constexpr const char* no_pictures =
    "this bench was built without pictures (TARNWICK_BENCH_MEDIA off)";

}  // namespace

bool timeline_drawing_available(std::string& error)
{
    error = no_pictures;
    return false;
}

bool draw_timeline(std::FILE*, std::FILE*, std::string&, std::string& error)
{
    error = no_pictures;
    return false;
}

}  // namespace tarnwick::bench
