// tarnwick-bench: runs the module from a script and writes its trace; see `usage`.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/app/commands.h"
#include "bench/app/session.h"
#include "bench/app/version.h"
#include "bench/core/failure.h"
#include "bench/core/script.h"
#include "bench/core/script_file.h"
#include "bench/os/dynamic_module.h"
#include "bench/os/standard_streams.h"

namespace {

using namespace tarnwick::bench;

// A word as messages show it: `quoted`, which for a std::string would lose to the
// std::quoted that argument lookup finds.
std::string shown(std::string_view word)
{
    return tarnwick::bench::quoted(word);
}

struct Arguments {
    std::string script;
    SessionOptions session;
};

constexpr const char* usage =
    "usage: tarnwick-bench run SCRIPT [--services] [--module PATH]\n"
    "       [--timeline FILE.png] [--timeline-csv FILE.csv]\n"
    "       [--output-dir DIR] [--animate FILE.png [--fps N] [--animate-scale K]]\n"
    "       [--sound-track FILE.wav]\n"
    "       tarnwick-bench --version | --help\n";

constexpr const char* manual = "docs/bench.md";

std::string version_text()
{
    return std::string("tarnwick-bench ") + bench_version + " (commit " + bench_commit + ")\n";
}

// Refuses an output that this build cannot make.
CLI::Validator built_with_media(const std::string& without)
{
    return CLI::Validator(
        [without](const std::string&) { return media_built ? std::string() : without; }, "",
        "built_with_media");
}

// Refuses a file name whose extension is not that of the file the option writes, so that
// `--timeline out.jpg` does not make a PNG file called out.jpg.
CLI::Validator writes(std::string extension, std::string kind)
{
    return CLI::Validator(
        [extension, kind](const std::string& name) {
            const bool fits =
                name.size() > extension.size() &&
                std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                           [](char a, char b) {
                               return a == std::tolower(static_cast<unsigned char>(b));
                           });
            return fits ? std::string()
                        : shown(name) + " does not end in " + extension + "; the bench writes " +
                              kind + " there";
        },
        "", "writes_" + extension);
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
    run.add_option("--trace", session.trace_file,
                   "write the trace into this file, whole, instead of on standard output")
        ->type_name("FILE");
    run.add_option("--output-dir", media.output_dir,
                   "where relative output files go (made when needed)")
        ->type_name("DIR");
    run.add_option("--animate", media.animation,
                   "an animated PNG of the panel over the whole script")
        ->type_name("FILE.png")
        ->check(no_media)
        ->check(writes(".png", "an animated PNG picture"));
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
        ->check(no_media)
        ->check(writes(".wav", "a WAV sound file"));
    run.add_option("--timeline", session.timeline_png, "the launch over time, drawn by gnuplot")
        ->type_name("FILE.png")
        ->check(built_with_media(std::string("this bench was built without pictures (") +
                                 media_left_out + ")"))
        ->check(writes(".png", "a PNG picture"));
    run.add_option("--timeline-csv", session.timeline_csv, "the launch over time as CSV")
        ->type_name("FILE.csv")
        ->check(writes(".csv", "a CSV table"));
}

// "  LEFT  RIGHT" lines, the right column lined up after the longest left one.
std::string two_columns(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::size_t width = 0;
    for (const auto& row : rows) {
        width = std::max(width, row.first.size());
    }
    std::string text;
    for (const auto& [left, right] : rows) {
        text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
    }
    return text;
}

// The whole help: made from the options and the table of commands, so it cannot drift
// from what the bench takes.
std::string help_text(const CLI::App& run)
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const CLI::Option* option : run.get_options()) {
        if (!option->nonpositional() || option->get_lnames().empty() ||
            option == run.get_help_ptr()) {
            continue;
        }
        std::string name = "--" + option->get_lnames().front();
        if (!option->get_type_name().empty()) {
            name += " " + option->get_type_name();
        }
        options.emplace_back(name, option->get_description());
    }
    options.emplace_back("-h, --help", "this text");
    options.emplace_back("--version", "the version and the commit the bench was built from");
    std::vector<std::pair<std::string, std::string>> commands;
    for (const Syntax& syntax : command_syntaxes()) {
        commands.emplace_back(std::string(syntax.usage), std::string(syntax.summary));
    }
    return std::string(usage) +
           "\nRuns the gauge module from a script and writes its trace on standard output.\n"
           "\nOptions:\n" +
           two_columns(options) + "\nScript commands, one a line (# starts a comment):\n" +
           two_columns(commands) + "\nExit status:\n" +
           two_columns({
               {"0", "the whole script ran and every output was written"},
               {"1",
                "the run was refused or failed (options, module, files); the reason is on "
                "standard error"},
               {"2", "a script error, reported as SCRIPT:LINE: MESSAGE; the trace up to it stays"},
           }) +
           "A reader that goes away (... | head) ends the run quietly by SIGPIPE, as a filter.\n"
           "\nExample:\n"
           "  tarnwick-bench run examples/demo.tws --timeline-csv launch.csv > launch.trace\n"
           "\nThe manual, with every command, trace line and gauge mouse area: " +
           manual + "\n" + (run.get_footer().empty() ? "" : "\n" + run.get_footer() + "\n");
}

// The option of `run` called --`long_name`, or null. Looked up here rather than by
// CLI11's `count(name)`, whose lookup may not throw: running out of memory there would
// end the bench.
const CLI::Option* option_named(const CLI::App& run, std::string_view long_name)
{
    for (const CLI::Option* option : run.get_options()) {
        if (!option->get_lnames().empty() && option->get_lnames().front() == long_name) {
            return option;
        }
    }
    return nullptr;
}

// The options that only change another one, refused alone: they would do nothing.
void check_option_pairs(const CLI::App& run)
{
    struct Pair {
        const char* option;
        const char* needs;
        const char* what;
    };
    constexpr Pair pairs[] = {
        {"fps", "animate", "the animation's pictures per second"},
        {"animate-scale", "animate", "the animation's size"},
    };
    for (const Pair& pair : pairs) {
        const CLI::Option* option = option_named(run, pair.option);
        const CLI::Option* needs = option_named(run, pair.needs);
        if (option != nullptr && needs != nullptr && option->count() > 0 && needs->count() == 0) {
            throw CLI::ValidationError(std::string("--") + pair.option +
                                       " does nothing without --" + pair.needs + ": it sets " +
                                       pair.what);
        }
    }
}

// A word of the command line that nothing took: an option misspelt, a subcommand
// misspelt, or one word too many.
[[noreturn]] void refuse_extra(const CLI::App& app, const CLI::App& run, const std::string& word)
{
    if (word.starts_with("-")) {
        std::vector<std::string> names{"--help", "--version"};
        for (const CLI::Option* option : run.get_options()) {
            if (option->nonpositional() && !option->get_lnames().empty()) {
                names.push_back("--" + option->get_lnames().front());
            }
        }
        const std::vector<std::string_view> views(names.begin(), names.end());
        const auto near = nearest_name(word.substr(0, word.find('=')), views);
        throw CLI::ExtrasError(
            "unknown option " + shown(word) + (near ? " (did you mean " + shown(*near) + "?)" : ""),
            CLI::ExitCodes::ExtrasError);
    }
    if (!run.parsed()) {
        const std::array<std::string_view, 1> subcommands{
            app.get_subcommands({}).front()->get_name()};
        throw CLI::ExtrasError(unknown_name("subcommand", word, subcommands),
                               CLI::ExitCodes::ExtrasError);
    }
    throw CLI::ExtrasError("unexpected " + shown(word) + ": run takes one SCRIPT",
                           CLI::ExitCodes::ExtrasError);
}

// Writes `text` on standard output; a write that fails is a Failure.
void write_out(const std::string& text, const char* what)
{
    errno = 0;
    std::cout << text << std::flush;
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        throw Failure(std::string("cannot write ") + what + " to standard output: " +
                      (errno != 0 ? std::strerror(errno) : "a write failed"));
    }
}

// The command line, every option checked here. Empty when it asked for help or the
// version, which is then written out. Throws CLI::ParseError.
std::optional<Arguments> parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    CLI::App app("Runs the gauge module from a script and writes its trace on standard output.",
                 "tarnwick-bench");
    app.require_subcommand(0, 1);
    app.allow_extras();
    bool version = false;
    app.add_flag("--version", version, "the version and the commit it was built from");
    CLI::App* run = app.add_subcommand("run", "run SCRIPT against the module");
    run->allow_extras();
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
        write_out(help_text(*run), "the help");
        return std::nullopt;
    }
    std::vector<std::string> extras = app.remaining();
    const auto more = run->remaining();
    extras.insert(extras.end(), more.begin(), more.end());
    // Anywhere on the line, as --help.
    if (version || std::find(extras.begin(), extras.end(), "--version") != extras.end()) {
        write_out(version_text(), "the version");
        return std::nullopt;
    }
    if (!extras.empty()) {
        refuse_extra(app, *run, extras.front());
    }
    if (!run->parsed()) {
        throw CLI::RequiredError("nothing to do: the subcommand run is missing",
                                 CLI::ExitCodes::RequiredError);
    }
    check_option_pairs(*run);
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
        const bool to_file = !arguments->session.trace_file.empty();
        Session session(arguments->session, to_file ? nullptr : stdout,
                        to_file ? arguments->session.trace_file : "standard output");
        const int status = session.run(script.stream(), arguments->script, std::cerr);
        if (session.reader_gone()) {
            // Outputs are discarded and temporaries gone: nothing is left to do.
            tarnwick::end_as_filter();
        }
        return status;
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
