// One run of a script against the module: the commands in order, with their trace.
#pragma once

#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "bench/app/commands.h"
#include "bench/core/host.h"
#include "bench/core/output_place.h"
#include "bench/core/script.h"
#include "bench/core/scripted_imports.h"
#include "bench/core/sound_library.h"
#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"
#include "bench/media/media_recorder.h"
#include "bench/model/flight_link.h"
#include "bench/model/timeline.h"
#include "bench/model/timeline_files.h"

namespace tarnwick::bench {

struct SessionOptions {
    std::string module_path;
    bool trace_services = false;
    MediaOptions media;
    std::string timeline_png;  // empty: no timeline picture
    std::string timeline_csv;  // empty: no timeline CSV
    std::string trace_file;    // empty: the trace goes to the stream the session is given
};

class Session {
public:
    // The trace goes to `trace_out`, named `trace_name` in messages; warnings of the
    // pictures and sound go to `messages`.
    Session(const SessionOptions& options, std::FILE* trace_out, std::string trace_name,
            std::ostream& messages = std::cerr);

    // Checks the outputs, runs the whole script, and, when all of it ran, puts the run's
    // files in place, all of them or none. Every failure is reported on `errors`; the
    // result is the program's exit status. Nothing is written when the outputs or the
    // module are refused, and a run that fails leaves the files it would have written
    // as they were.
    int run(std::istream& script, const std::string& script_name, std::ostream& errors);
    // Whether the run stopped because the trace's reader went away (a pipe closed); it
    // then reported nothing, and its status is 1.
    bool reader_gone() const { return trace_.reader_gone(); }

    // One line of a script, run as `run` runs each (the page's live panel is driven so,
    // a line at a time); throws ScriptError, or a Failure that stops the session.
    void run_line(std::string_view line);

    // Ends the run that `run` is running, if any, as stop_inside_module does; for a stop
    // the bench hears of from outside (the WebAssembly engine's trap, engine_stop_web.cpp).
    static void stop_running(const std::string& what);

    // The panel as the run left it (the module stays loaded while the session lives).
    const Host& host() const { return host_; }
    Host& host() { return host_; }
    ModelLink& model() { return model_; }
    SoundLibrary& sound_library() { return sounds_; }

private:
    // Throws Failure for outputs that cannot be written (a folder, one file named twice,
    // an input of the run).
    void check_outputs(const std::string& script_name);
    // With --trace: the trace's file opened, the trace written into it. Throws Failure.
    void open_trace_file();
    // The trace's file gone in place (with the other outputs when `with_the_rest`, else
    // alone); false with the failure reported.
    bool place_trace_file(bool with_the_rest, std::ostream& errors);
    void run_lines(LineReader& reader);
    // The trace closed and the outputs put in place or discarded; the exit status. The
    // module is unloaded first, unless the run stopped inside one of its calls.
    enum class Unload { no, yes };
    int finish(int status, std::ostream& errors, Unload unload);
    // Every output written whole, to be put in place; false with each failure reported.
    bool complete_outputs(std::ostream& errors);
    void discard_outputs();
    // Ends a run stopped inside a call of the module, as `run` ends a failed one, and
    // the process with it: nothing may unwind through the module's frames.
    void stop_inside_module(const std::string& what);

    SessionOptions options_;
    // Where `run` reports, while it runs.
    std::ostream* run_errors_ = nullptr;
    OutputPlace place_;
    // The trace's file, with --trace; put in place by `finish`.
    std::unique_ptr<OutputFile> trace_file_;
    Trace trace_;
    WallClock clock_;
    SoundLibrary sounds_;
    ScriptedImports imports_;
    Host host_;
    ModelLink model_;
    std::unique_ptr<TimelineFiles> timeline_files_;
    std::unique_ptr<TimelineLink> timeline_;
    MediaRecorder media_;
    // Holds the module; last, so the module goes before the host whose services it holds.
    CommandContext commands_;
};

}  // namespace tarnwick::bench
