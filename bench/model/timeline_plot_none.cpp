// The bench built without its media tools (TARNWICK_BENCH_MEDIA off, or the web build): the timeline's CSV
// is still written, its picture is not.
#include "bench/model/timeline_files.h"

namespace tarnwick::bench {

namespace {

std::string no_pictures()
{
    // TARNWICK_MEDIA_LEFT_OUT says why (bench/CMakeLists.txt).
    return std::string("this bench was built without pictures (") + TARNWICK_MEDIA_LEFT_OUT + ")";
}

}  // namespace

bool timeline_drawing_available(std::string& error)
{
    error = no_pictures();
    return false;
}

bool draw_timeline(const OutputFile&, OutputFile&, std::string&, std::string& error)
{
    error = no_pictures();
    return false;
}

}  // namespace tarnwick::bench
