// tarnwick-bench: runs the module from a script and writes its trace; see `usage`.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "bench/app/session.h"
#include "bench/core/failure.h"
#include "bench/core/script_file.h"
#include "bench/os/dynamic_module.h"
#include "bench/os/standard_streams.h"

namespace {

using namespace tarnwick::bench;

struct Arguments {
    std::string script;
    SessionOptions session;
};

constexpr const char* usage =
    "usage: tarnwick-bench run SCRIPT [--services] [--module PATH]\n"
    "       [--timeline FILE.png] [--timeline-csv FILE.csv]\n"
    "       [--output-dir DIR] [--animate FILE.png [--fps N] [--animate-scale K]]\n"
    "       [--sound-track FILE.wav]\n";

// Refuses an output that this build cannot make.
CLI::Validator built_with_media(const std::string& without)
{
    return CLI::Validator(
        [without](const std::string&) { return media_built ? std::string() : without; }, "",
        "built_with_media");
}

void add_run_options(CLI::App& run, Arguments& arguments)
{
    SessionOptions& session = arguments.session;
    MediaOptions& media = session.media;
    const auto no_media = built_with_media(
        std::string("this bench was built without pictures and sound (") + media_left_out + ")");
    // Given twice, an option takes its last value.
    run.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    run.add_option("SCRIPT", arguments.script, "the script; - reads standard input")
        ->required()
        ->type_name("");
    run.add_flag("--services", session.trace_services,
                 "trace the module's calls of the element-list services");
    run.add_option("--module", session.module_path,
                   "the module to load (default: the one beside the bench)")
        ->type_name("PATH");
    run.add_option("--output-dir", media.output_dir,
                   "where relative output files go (made when needed)")
        ->type_name("DIR");
    run.add_option("--animate", media.animation,
                   "an animated PNG of the panel over the whole script")
        ->type_name("FILE.png")
        ->check(no_media);
    run.add_option("--fps", media.frames_per_second,
                   "pictures per second of the script's clock, 1 to 100 (default 10)")
        ->type_name("N")
        ->check(CLI::Range(1, 100).description(""));
    run.add_option("--animate-scale", media.animation_scale,
                   "each side of the animation divided by this, 1 to 16 (default 1)")
        ->type_name("K")
        ->check(CLI::Range(1, 16).description(""));
    run.add_option("--sound-track", media.sound_track,
                   "a WAV file of every sound the module played")
        ->type_name("FILE.wav")
        ->check(no_media);
    run.add_option("--timeline", session.timeline_png, "the launch over time, drawn by gnuplot")
        ->type_name("FILE.png")
        ->check(built_with_media(std::string("this bench was built without pictures (") +
                                 media_left_out + ")"));
    run.add_option("--timeline-csv", session.timeline_csv, "the launch over time as CSV")
        ->type_name("FILE.csv");
}

// The command line, every option checked here. Empty when it asked for help, which is
// then written out. Throws CLI::ParseError.
std::optional<Arguments> parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    CLI::App app("Runs the gauge module from a script and writes its trace on standard output.",
                 "tarnwick-bench");
    app.require_subcommand(1);
    CLI::App* run = app.add_subcommand("run", "run SCRIPT against the module");
    if (!media_built) {
        run->footer(std::string("This bench draws no pictures and writes no sound track (") +
                    media_left_out +
                    "): --animate, --sound-track and --timeline are refused, and "
                    "snapshot only traces.");
    }
    add_run_options(*run, arguments);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        errno = 0;
        std::cout << (run->parsed() ? run->help("tarnwick-bench") : app.help()) << std::flush;
        if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            throw Failure(std::string("cannot write the help to standard output: ") +
                          (errno != 0 ? std::strerror(errno) : "a write failed"));
        }
        return std::nullopt;
    }
    if (arguments.session.module_path.empty()) {
        arguments.session.module_path = tarnwick::default_module_path();
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const auto arguments = parse_arguments(argc, argv);
        if (!arguments) {
            return exit_ok;
        }
        std::string error;
        if (!tarnwick::prepare_standard_streams(error)) {
            throw Failure("cannot write the trace to standard output: " + error);
        }
        ScriptFile script;
        script.open(arguments->script);
        Session session(arguments->session, stdout, "standard output");
        return session.run(script.stream(), arguments->script, std::cerr);
    } catch (const CLI::ParseError& error) {
        report(std::cerr, error.what());
        std::cerr << usage;
        return exit_failure;
    } catch (const Failure& failure) {
        report(std::cerr, failure.what());
        return exit_failure;
    } catch (const std::bad_alloc&) {
        // The run's files are gone with the objects that held them.
        report(std::cerr, "out of memory");
        return exit_failure;
    }
}
