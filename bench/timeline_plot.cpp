// Draws a timeline with gnuplot, run as a separate program on a generated script. The
// script is kept beside the picture, so the picture can be redrawn or restyled by hand.
#include <filesystem>
#include <fstream>

#include "bench/timeline.h"
#include "platform/external_tool.h"

namespace tarnwick::bench {

bool draw_timeline(const Timeline& timeline, const std::string& png_path, std::string& error)
{
    const auto gnuplot = find_program("gnuplot");
    if (!gnuplot) {
        error = "gnuplot not found (tools/install-deps installs gnuplot-nox)";
        return false;
    }
    std::string script_path = std::filesystem::path(png_path).replace_extension(".gp").string();
    if (script_path == png_path) {
        script_path += ".gp";
    }
    {
        std::ofstream script(script_path, std::ios::binary);
        script << timeline.gnuplot_script(png_path);
        if (!script) {
            error = "cannot write " + script_path;
            return false;
        }
    }
    const auto status = run_program({*gnuplot, script_path});
    if (!status || *status != 0) {
        error = "gnuplot failed on " + script_path;
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
