// The bench built without its media tools (TARNWICK_BENCH_MEDIA off): the timeline's CSV
// is still written, its picture is not.
#include "bench/timeline.h"

namespace tarnwick::bench {

bool draw_timeline(const Timeline&, const std::string&, std::string& error)
{
    error = "this bench was built without pictures (TARNWICK_BENCH_MEDIA off)";
    return false;
}

}  // namespace tarnwick::bench
