// tarnwick-bench run SCRIPT [--services] [--module PATH]
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/session.h"
#include "platform/dynamic_module.h"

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

const std::vector<Option>& run_options()
{
    static const std::vector<Option> options = {
        {"--services", false, [](Arguments& a, const std::string&) { a.session.trace_services = true; }},
        {"--module", true, [](Arguments& a, const std::string& value) { a.session.module_path = value; }},
    };
    return options;
}

constexpr const char* usage = "usage: tarnwick-bench run SCRIPT [--services] [--module PATH]\n";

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
    Arguments arguments;
    std::string error;
    if (!parse_arguments(argc, argv, arguments, error)) {
        std::cerr << "tarnwick-bench: " << error << '\n' << usage;
        return tarnwick::bench::exit_failure;
    }
    if (arguments.session.module_path.empty()) {
        arguments.session.module_path = tarnwick::default_module_path();
    }

    std::ifstream file;
    std::istream* script = &std::cin;
    if (arguments.script != "-") {
        file.open(arguments.script, std::ios::binary);
        if (!file) {
            std::cerr << "tarnwick-bench: cannot read the script " << arguments.script << '\n';
            return tarnwick::bench::exit_failure;
        }
        script = &file;
    }

    std::ios::sync_with_stdio(false);
    tarnwick::bench::Session session(arguments.session, std::cout);
    return session.run(*script, arguments.script, std::cerr);
}
