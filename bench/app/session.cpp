#include "bench/app/session.h"

#include <cstdio>
#include <cstdlib>

#include "bench/os/crash_report.h"
#include "bench/os/module_resources.h"
#include "bench/os/standard_streams.h"
#include "bench/os/time_zone.h"

namespace tarnwick::bench {

namespace {

// The session whose `run` is running.
Session* running = nullptr;

std::optional<std::span<const std::byte>> module_sound(uintptr_t module_handle, uint32_t id)
{
    return find_module_resource(module_handle, id, "SOUND");
}

// The files and folders of the run that stay because they could not be removed, in one
// line; nothing when there are none.
void say_left_behind(std::ostream& errors)
{
    std::size_t unnamed = 0;
    const std::vector<LeftBehind> left = take_left_behind(unnamed);
    std::string said;
    for (const LeftBehind& item : left) {
        said += (said.empty() ? "" : "; ") + shown_name(item.what) + " stays at " +
                shown_name(item.path) + ": it could not be removed (" + item.reason + ")";
    }
    if (unnamed > 0) {
        said += (said.empty() ? "" : "; ") + std::to_string(unnamed) +
                " more files or folders of the run stay: they could not be removed";
    }
    if (!said.empty()) {
        report(errors, "warning: " + said);
    }
}

}  // namespace

Session::Session(const SessionOptions& options, std::FILE* trace_out, std::string trace_name,
                 std::ostream& messages)
    : options_(options),
      place_(options.media.output_dir),
      trace_(trace_out, std::move(trace_name)),
      sounds_(trace_, module_sound),
      imports_(clock_, sounds_),
      host_(trace_, clock_, sounds_, options.trace_services),
      model_(host_),
      media_(options.media, place_, host_, messages),
      commands_(trace_, clock_, sounds_, host_, model_, media_, options.module_path)
{
    set_time_zone("UTC");
    host_.add_observer(&model_);
    if (!options.timeline_png.empty() || !options.timeline_csv.empty()) {
        timeline_files_ =
            std::make_unique<TimelineFiles>(place_, options.timeline_csv, options.timeline_png);
        timeline_ = std::make_unique<TimelineLink>(
            host_, [files = timeline_files_.get()](const TimelineRow& row) { files->add(row); });
        host_.add_observer(timeline_.get());
    }
    host_.add_observer(&media_);
    host_.on_stop([this](const std::string& what) { stop_inside_module(what); });
    host_.on_warn([this](const std::string& text) { commands_.warn(text); });
}

void Session::stop_inside_module(const std::string& what)
{
    // A line run on its own (the page's live panel) has no run to end: the host throws.
    if (run_errors_ == nullptr) {
        return;
    }
    // A fault on another thread may be ending the process already; it ends it alone.
    if (!crash::claim_ending()) {
        crash::wait_for_the_end();
    }
    trace_.flush();
    report(*run_errors_, what);
    const int status = finish(exit_failure, *run_errors_, Unload::no);
    if (trace_.reader_gone()) {
        end_as_filter();
    }
    run_errors_->flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

void Session::stop_running(const std::string& what)
{
    if (running != nullptr) {
        running->stop_inside_module(what);
    }
}

void Session::check_outputs(const std::string& script_name)
{
    std::string error;
    if (!options_.timeline_png.empty() && !timeline_drawing_available(error)) {
        throw Failure("no timeline picture: " + error);
    }
    // A script on standard input may be a file too.
    const std::string script = script_name == "-" ? standard_input_name() : script_name;
    if (!script.empty()) {
        place_.add_input(script, "the script");
    }
    place_.add_input(options_.module_path, "the module");
    std::vector<std::string> paths = media_.outputs();
    if (!options_.trace_file.empty()) {
        paths.push_back(place_.path_of(options_.trace_file));
    }
    if (timeline_files_) {
        const auto more = timeline_files_->outputs();
        paths.insert(paths.end(), more.begin(), more.end());
    }
    place_.check_outputs(paths);
}

void Session::open_trace_file()
{
    const std::string name = shown_name(place_.path_of(options_.trace_file));
    trace_file_ = std::make_unique<OutputFile>();
    std::string error;
    if (!place_.open(options_.trace_file, *trace_file_, error)) {
        throw Failure("cannot write the trace to " + name + ": " + error);
    }
    trace_.write_to(*trace_file_, name);
}

bool Session::place_trace_file(bool with_the_rest, std::ostream& errors)
{
    std::string error;
    // Completing it syncs it: a full disk can show only here.
    const bool placed =
        with_the_rest ? place_.keep(*trace_file_, error) : place_.put_alone(*trace_file_, error);
    if (!placed) {
        report(errors, "cannot write the trace to " +
                           shown_name(place_.path_of(options_.trace_file)) + ": " + error);
    }
    return placed;
}

int Session::run(std::istream& script, const std::string& script_name, std::ostream& errors)
{
    LineReader reader(script);
    // Warnings name the script's line while it runs; the lines run one at a time
    // (run_line) keep the plain ones.
    const auto plain_warn = commands_.warn;
    commands_.warn = [&](const std::string& text) {
        errors << script_name << ':' << reader.line_number() << ": warning: " << text << '\n';
    };
    int status = exit_ok;
    run_errors_ = &errors;
    running = this;
    // A crash from here on writes the trace so far and says where the run was.
    const std::string shown_script = shown_name(script_name);
    crash::prepare();
    crash::script(shown_script.c_str());
    trace_.report_on_crash();
    try {
        check_outputs(script_name);
        if (!options_.trace_file.empty()) {
            open_trace_file();
        }
        run_lines(reader);
    } catch (const ScriptError& error) {
        trace_.flush();
        errors << script_name << ':' << reader.line_number() << ": " << error.what() << '\n';
        status = exit_script_error;
    } catch (const Failure& failure) {
        trace_.flush();
        report(errors, failure.what());
        status = exit_failure;
    }
    // Still running: the module's unload may stop it.
    status = finish(status, errors, Unload::yes);
    commands_.warn = plain_warn;
    crash::script(nullptr);
    run_errors_ = nullptr;
    running = nullptr;
    return status;
}

void Session::run_lines(LineReader& reader)
{
    while (const auto line = reader.next()) {
        crash::script_line(reader.line_number());
        run_line(*line);
        if (!trace_.flush()) {
            return;
        }
    }
}

void Session::run_line(std::string_view line)
{
    const auto words = split_words(line);
    if (!words.empty()) {
        run_command(commands_, parse_command(words), join_words(words));
    }
}

int Session::finish(int status, std::ostream& errors, Unload unload)
{
    // Every file is completed, then the trace is written out and closed, and only then
    // are the files put in place: a trace that could not be written, or closed, fails
    // the run and leaves every file as it was.
    trace_.flush();
    bool completed = status == exit_ok && !trace_.failed() && complete_outputs(errors);
    // The module ends while the run can still report it, once the outputs that read its
    // resources (the sound track) are complete: what its deinit routine and its
    // unload-time work call is traced, and a call the bench does not serve stops the run
    // before any file is put in place.
    if (unload == Unload::yes) {
        commands_.unload_module();
        trace_.flush();
    }
    if (!trace_.close()) {
        // A reader that has gone away wants no more; a filter then ends without a word.
        if (!trace_.reader_gone()) {
            report(errors, trace_.error());
        }
        status = exit_failure;
        completed = false;
        if (trace_file_) {
            trace_file_->discard();
        }
    } else if (trace_file_ && trace_file_->is_open() && !place_trace_file(completed, errors)) {
        // The trace of a run that failed is put in place all the same: its lines show
        // where the run stopped. The other files stay as they were.
        status = exit_failure;
        completed = false;
    } else if (status == exit_ok && !completed) {
        status = exit_failure;
    }
    std::string error;
    if (!completed) {
        discard_outputs();
    } else if (!place_.put_in_place(error)) {
        report(errors, error);
        status = exit_failure;
    }
    say_left_behind(errors);
    return status;
}

bool Session::complete_outputs(std::ostream& errors)
{
    bool ok = media_.finish();
    if (timeline_files_) {
        ok = timeline_files_->finish(errors) && ok;
    }
    return ok;
}

void Session::discard_outputs()
{
    media_.discard();
    if (timeline_files_) {
        timeline_files_->discard();
    }
    place_.discard();
}

}  // namespace tarnwick::bench
