// Draws a timeline with gnuplot, run as a separate program: the script goes in on its
// standard input and the picture comes out on its standard output, so that no file name
// ever reaches gnuplot's command language. gnuplot reads no initialization file and sees
// none of the user's environment, so nothing outside the run steers the picture; what it
// leaves is taken only when it is a whole PNG, as gnuplot ends well also when its writes
// failed.
#include "bench/model/png_check.h"
#include "bench/model/timeline_files.h"
#include "bench/os/external_tool.h"

namespace tarnwick::bench {

namespace {

constexpr const char* missing_gnuplot =
    "gnuplot is not installed (tools/install-deps installs gnuplot-nox)";

}  // namespace

bool timeline_drawing_available(std::string& error)
{
    if (!find_program("gnuplot")) {
        error = missing_gnuplot;
        return false;
    }
    return true;
}

bool draw_timeline(const OutputFile& script, OutputFile& picture, std::string& messages,
                   std::string& error)
{
    const auto gnuplot = find_program("gnuplot");
    if (!gnuplot) {
        error = missing_gnuplot;
        return false;
    }
    // Named as a file, gnuplot reads its input in blocks rather than byte by byte.
    if (!picture.flush()) {
        error = picture.error();
        return false;
    }
    const ProgramRun run = run_program({*gnuplot, "--default-settings", "/dev/stdin"}, {"LC_ALL=C"},
                                       script.descriptor(), picture.descriptor());
    messages = run.messages;
    if (!run.exited) {
        error = "gnuplot did not run: " + run.failure;
        return false;
    }
    if (run.status != 0) {
        error = "gnuplot failed (exit status " + std::to_string(run.status) + ")";
        return false;
    }
    std::string reason;
    if (!is_whole_png(picture, reason)) {
        error = "gnuplot left " + reason;
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
