#include "bench/core/session.h"

#include <filesystem>

#include "bench/core/script_file.h"

#include "bench/os/module_resources.h"
#include "bench/os/time_zone.h"

namespace tarnwick::bench {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::optional<std::span<const std::byte>> module_sound(uintptr_t module_handle, uint32_t id)
{
    return find_module_resource(module_handle, id, "SOUND");
}

}  // namespace

Session::Session(const SessionOptions& options, std::FILE* trace_out, std::string trace_name,
                 std::ostream& messages)
    : options_(options),
      place_(options.media.output_dir),
      trace_(trace_out, std::move(trace_name)),
      sounds_(trace_, module_sound),
      host_(trace_, clock_, sounds_, options.trace_services),
      model_(host_),
      media_(options.media,
             MediaRecorder::Panel{[this] { return host_.pictures(); },
                                  [this] { return module_ ? module_->resource_handle() : uintptr_t{0}; }},
             messages)
{
    sounds_.on_play([this](uint32_t handle, uint32_t resource_id, int32_t volume) {
        media_.sound_played(handle, resource_id, volume);
    });
    set_time_zone("UTC");
    host_.add_observer(&model_);
    if (!options.timeline_png.empty() || !options.timeline_csv.empty()) {
        timeline_files_ = std::make_unique<TimelineFiles>(place_, options.timeline_csv, options.timeline_png);
        timeline_ = std::make_unique<TimelineLink>(
            host_, [files = timeline_files_.get()](const TimelineRow& row) { files->add(row); });
        host_.add_observer(timeline_.get());
    }
}

void Session::check_outputs() const
{
    media_.check();
    std::string error;
    if (!options_.timeline_png.empty() && !timeline_drawing_available(error)) {
        throw Failure("no timeline picture: " + error);
    }
    std::vector<std::string> paths = media_.outputs();
    if (timeline_files_) {
        const auto more = timeline_files_->outputs();
        paths.insert(paths.end(), more.begin(), more.end());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (is_folder(paths[i]) || (!paths[i].empty() && paths[i].back() == '/')) {
            throw Failure("the output " + shown_name(paths[i]) + " is a folder");
        }
        for (std::size_t j = 0; j < i; ++j) {
            std::error_code ignored;
            if (std::filesystem::absolute(paths[i], ignored).lexically_normal() ==
                std::filesystem::absolute(paths[j], ignored).lexically_normal()) {
                throw Failure(shown_name(paths[i]) + " is named for two outputs");
            }
        }
    }
}

int Session::run(std::istream& script, const std::string& script_name, std::ostream& errors)
{
    LineReader reader(script);
    int status = exit_ok;
    try {
        check_outputs();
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
    return finish(status, errors);
}

void Session::run_lines(LineReader& reader)
{
    while (const auto line = reader.next()) {
        const auto words = split_words(*line);
        if (!words.empty()) {
            run_line(words);
        }
        if (!trace_.flush()) {
            return;
        }
    }
}

int Session::finish(int status, std::ostream& errors)
{
    // The trace is out before the files are put in place: a trace that could not be
    // written fails the run.
    trace_.flush();
    if (status == exit_ok && !trace_.failed()) {
        if (!finish_outputs(errors)) {
            status = exit_failure;
        }
    } else {
        media_.discard();
        if (timeline_files_) {
            timeline_files_->discard();
        }
    }
    if (!trace_.close()) {
        report(errors, trace_.error());
        status = exit_failure;
    }
    return status;
}

bool Session::finish_outputs(std::ostream& errors)
{
    bool ok = media_.finish();
    if (timeline_files_) {
        ok = timeline_files_->finish(errors) && ok;
    }
    return ok;
}

void Session::ensure_loaded()
{
    if (!module_) {
        module_ = std::make_unique<LoadedModule>(options_.module_path, Host::services());
        host_.set_resource_handle(module_->resource_handle());
    }
}

GAUGEHDR* Session::gauge(const std::string& name) const
{
    GAUGEHDR* header = module_->find_gauge(name);
    if (header == nullptr) {
        throw ScriptError("unknown gauge '" + escape_text(name) + "'");
    }
    return header;
}

GAUGEHDR* Session::gauge_on_panel(const std::string& name) const
{
    GAUGEHDR* header = gauge(name);
    if (!host_.on_panel(header)) {
        throw ScriptError("gauge '" + escape_text(name) + "' is not on the panel");
    }
    return header;
}

void Session::run_line(const std::vector<std::string>& words)
{
    const Command command = parse_command(words);
    if (needs_module(command)) {
        ensure_loaded();
    }
    const std::string text = join_words(words);
    // Every check comes before the command's line, so a faulty command leaves no trace.
    std::visit(Overloaded{
                   [&](const command::Zone& zone) {
                       if (!time_zone_exists(zone.name)) {
                           throw ScriptError("unknown time zone '" + escape_text(zone.name) + "'");
                       }
                       trace_.command(text);
                       set_time_zone(zone.name);
                   },
                   [&](const command::Clock& clock) {
                       trace_.command(text);
                       clock_.set(clock.ms);
                   },
                   [&](const command::Wait& wait) {
                       if (!clock_.can_move(1, wait.ms)) {
                           throw ScriptError("the clock would leave its range");
                       }
                       trace_.command(text);
                       clock_.move(wait.ms);
                       media_.time_passed(wait.ms);
                   },
                   [&](const command::Load&) {
                       if (module_) {
                           throw ScriptError("the module is already loaded");
                       }
                       trace_.command(text);
                       ensure_loaded();
                   },
                   [&](const command::Var& var) {
                       trace_.command(text);
                       host_.set_var(var.token, var.value);
                       model_.pin(var.token);
                   },
                   [&](const command::SoundLoad& sound) {
                       trace_.command(text);
                       sounds_.script_load(sound.resource_id, sound.result);
                   },
                   [&](const command::SoundPlay& sound) {
                       trace_.command(text);
                       sounds_.script_play(sound.resource_id, sound.result, sound.count);
                   },
                   [&](const command::Install& install) {
                       std::vector<GAUGEHDR*> headers;
                       for (const auto& name : install.gauges) {
                           headers.push_back(gauge(name));
                       }
                       trace_.command(text);
                       for (GAUGEHDR* header : headers) {
                           host_.install(header);
                       }
                   },
                   [&](const command::Remove& remove) {
                       GAUGEHDR* header = gauge_on_panel(remove.gauge);
                       trace_.command(text);
                       host_.remove(header);
                   },
                   [&](const command::Frame& frame) {
                       if (!clock_.can_move(frame.count, frame.ms)) {
                           throw ScriptError("the clock would leave its range");
                       }
                       trace_.command(text);
                       for (int64_t i = 0; i < frame.count && !trace_.failed(); ++i) {
                           clock_.move(frame.ms);
                           media_.time_passed(frame.ms);
                           model_.before_frame(frame.ms);
                           host_.frame();
                       }
                   },
                   [&](const command::Click& click) {
                       GAUGEHDR* header = gauge_on_panel(click.gauge);
                       trace_.command(text);
                       host_.click(header, click.x, click.y, click.flags);
                   },
                   [&](const command::Call& call) {
                       GAUGEHDR* header = gauge(call.gauge);
                       trace_.command(text);
                       host_.call(header, call.routine, call.value);
                   },
                   [&](const command::Model& model) {
                       trace_.command(text);
                       if (model.on) {
                           WinchSite site;
                           site.headwind_kmh = model.headwind_kmh;
                           model_.start(site);
                       } else {
                           model_.stop();
                       }
                   },
                   [&](const command::Callback& callback) {
                       GAUGEHDR* header = gauge(callback.gauge);
                       const uintptr_t extra =
                           callback.extra ? *callback.extra
                                          : (callback.service == PANEL_SERVICE_POST_INSTALL ? host_.resource_handle() : 0);
                       trace_.command(text);
                       host_.callback(header, callback.service, extra);
                   },
                   [&](const command::Snapshot& snapshot) {
                       std::string error;
                       if (!media_.snapshot(snapshot.file, error)) {
                           throw ScriptError("cannot write " + shown_name(media_.output_path(snapshot.file)) + ": " +
                                             error);
                       }
                       trace_.command(text);
                   },
               },
               command);
}

}  // namespace tarnwick::bench
