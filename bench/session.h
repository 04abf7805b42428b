// One run of a script against the module: the commands in order, with their trace.
#pragma once

#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "bench/flight_link.h"
#include "bench/host.h"
#include "bench/loader.h"
#include "bench/media_recorder.h"
#include "bench/script.h"
#include "bench/sound_library.h"
#include "bench/trace.h"
#include "bench/wall_clock.h"

namespace tarnwick::bench {

struct SessionOptions {
    std::string module_path;
    bool trace_services = false;
    MediaOptions media;
    std::string timeline_png;  // empty: no timeline picture
    std::string timeline_csv;  // empty: no timeline CSV
};

enum ExitStatus { exit_ok = 0, exit_failure = 1, exit_script_error = 2 };

class Session {
public:
    // Warnings of the pictures and sound go to `messages`.
    Session(const SessionOptions& options, std::ostream& trace_out, std::ostream& messages = std::cerr);

    // Runs the whole script. Script errors and load failures are reported on `errors`;
    // the result is the program's exit status.
    int run(std::istream& script, const std::string& script_name, std::ostream& errors);
    // Writes the timeline's files, if asked for; false with a message on `errors` if one
    // could not be written.
    bool write_timeline(std::ostream& errors) const;

private:
    int run_script(std::istream& script, const std::string& script_name, std::ostream& errors);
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
    ModelLink model_;
    std::unique_ptr<TimelineLink> timeline_;
    MediaRecorder media_;
};

}  // namespace tarnwick::bench
