// One run of a script against the module: the commands in order, with their trace.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "bench/host.h"
#include "bench/loader.h"
#include "bench/script.h"
#include "bench/sound_library.h"
#include "bench/trace.h"
#include "bench/wall_clock.h"

namespace tarnwick::bench {

struct SessionOptions {
    std::string module_path;
    bool trace_services = false;
};

enum ExitStatus { exit_ok = 0, exit_failure = 1, exit_script_error = 2 };

class Session {
public:
    Session(const SessionOptions& options, std::ostream& trace_out);

    // Runs the whole script. Script errors and load failures are reported on `errors`;
    // the result is the program's exit status.
    int run(std::istream& script, const std::string& script_name, std::ostream& errors);

private:
    void run_line(const std::vector<std::string>& words);
    void ensure_loaded();
    GAUGEHDR* gauge(const std::string& name) const;
    GAUGEHDR* gauge_on_panel(const std::string& name) const;

    SessionOptions options_;
    Trace trace_;
    WallClock clock_;
    SoundLibrary sounds_;
    Host host_;
    std::unique_ptr<LoadedModule> module_;
};

}  // namespace tarnwick::bench
