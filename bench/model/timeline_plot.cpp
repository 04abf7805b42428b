// Draws a timeline with gnuplot, run as a separate program: the script goes in on its
// standard input and the picture comes out on its standard output, so that no file name
// ever reaches gnuplot's command language.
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

bool draw_timeline(std::FILE* script, std::FILE* picture, std::string& messages, std::string& error)
{
    const auto gnuplot = find_program("gnuplot");
    if (!gnuplot) {
        error = missing_gnuplot;
        return false;
    }
    // Named as a file, gnuplot reads its input in blocks rather than byte by byte.
    const ProgramRun run = run_program({*gnuplot, "/dev/stdin"}, script, picture);
    messages = run.messages;
    if (!run.exited) {
        error = "gnuplot did not run: " + run.failure;
        return false;
    }
    if (run.status != 0) {
        error = "gnuplot failed (exit status " + std::to_string(run.status) + ")";
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
