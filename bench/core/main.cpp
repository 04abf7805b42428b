// tarnwick-bench: runs the module from a script and writes its trace; see `usage`.
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/output_place.h"
#include "bench/core/script_file.h"
#include "bench/core/session.h"
#include "bench/os/dynamic_module.h"
#include "bench/os/standard_streams.h"

namespace {

using tarnwick::bench::SessionOptions;

struct Arguments {
    std::string script;
    SessionOptions session;
};

// The options of `run`: a flag takes no value, every other option takes one.
struct Option {
    std::string_view name;
    bool takes_value;
    std::function<void(Arguments&, const std::string&)> apply;
};

// A whole number of up to four digits, else 0 (which the options refuse).
int32_t small_number(const std::string& word)
{
    const bool digits = !word.empty() && word.size() <= 4 &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    return digits ? static_cast<int32_t>(std::stoi(word)) : 0;
}

const std::vector<Option>& run_options()
{
    static const std::vector<Option> options = {
        {"--services", false, [](Arguments& a, const std::string&) { a.session.trace_services = true; }},
        {"--module", true, [](Arguments& a, const std::string& value) { a.session.module_path = value; }},
        {"--output-dir", true, [](Arguments& a, const std::string& value) { a.session.media.output_dir = value; }},
        {"--animate", true, [](Arguments& a, const std::string& value) { a.session.media.animation = value; }},
        {"--fps", true, [](Arguments& a, const std::string& value) { a.session.media.frames_per_second = small_number(value); }},
        {"--animate-scale", true, [](Arguments& a, const std::string& value) { a.session.media.animation_scale = small_number(value); }},
        {"--sound-track", true, [](Arguments& a, const std::string& value) { a.session.media.sound_track = value; }},
        {"--timeline", true, [](Arguments& a, const std::string& value) { a.session.timeline_png = value; }},
        {"--timeline-csv", true, [](Arguments& a, const std::string& value) { a.session.timeline_csv = value; }},
    };
    return options;
}

constexpr const char* usage = "usage: tarnwick-bench run SCRIPT [--services] [--module PATH]\n"
                     "       [--timeline FILE.png] [--timeline-csv FILE.csv]\n"
                     "       [--output-dir DIR] [--animate FILE.png [--fps N] [--animate-scale K]]\n"
                     "       [--sound-track FILE.wav]\n";

bool parse_arguments(int argc, char** argv, Arguments& arguments, std::string& error)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] != "run") {
        error = "expected the command 'run'";
        return false;
    }
    bool have_script = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg.rfind("--", 0) == 0) {
            const Option* option = nullptr;
            for (const Option& candidate : run_options()) {
                if (candidate.name == arg) {
                    option = &candidate;
                }
            }
            if (option == nullptr) {
                error = "unknown option " + arg;
                return false;
            }
            std::string value;
            if (option->takes_value) {
                if (++i == args.size()) {
                    error = "option " + arg + " needs a value";
                    return false;
                }
                value = args[i];
            }
            option->apply(arguments, value);
        } else if (!have_script) {
            arguments.script = arg;
            have_script = true;
        } else {
            error = "more than one script: " + arg;
            return false;
        }
    }
    if (!have_script) {
        error = "no script given";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tarnwick::bench;
    Arguments arguments;
    std::string error;
    if (!parse_arguments(argc, argv, arguments, error)) {
        report(std::cerr, error);
        std::cerr << usage;
        return exit_failure;
    }
    if (arguments.session.module_path.empty()) {
        arguments.session.module_path = tarnwick::default_module_path();
    }
    try {
        if (!tarnwick::prepare_standard_streams(error)) {
            throw Failure("cannot write the trace to standard output: " + error);
        }
        ScriptFile script;
        script.open(arguments.script);
        Session session(arguments.session, stdout, "standard output");
        return session.run(script.stream(), arguments.script, std::cerr);
    } catch (const Failure& failure) {
        report(std::cerr, failure.what());
        return exit_failure;
    }
}
