// The page's host (web/): the bench's host, flight model and script runner behind a few
// C functions the page calls. The live panel is flown by the flight model in real time;
// the script box runs a script as `tarnwick-bench run` does, with the same trace. Every
// module load takes a fresh copy of the module file, so each gets its own state and its
// load-time initialiser runs, as with a module the host loads anew.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/app/session.h"
#include "bench/core/failure.h"
#include "bench/core/host.h"
#include "bench/core/loader.h"
#include "bench/core/sound_library.h"
#include "bench/core/trace.h"
#include "bench/media/panel_renderer.h"
#include "bench/model/flight_link.h"
#include "bench/model/timeline.h"
#include "bench/os/module_resources.h"

namespace {

using namespace tarnwick::bench;

// The page's web sound library hears of each handle the scripted library gives out, plays
// and frees (web/sound.js).
EM_JS(void, page_sound_loaded,
      (uint32_t handle, uint32_t resource_id, const std::byte* wave, uint32_t size), {
          Module.pageSounds.load(handle, resource_id,
                                 wave ? HEAPU8.slice(wave, wave + size) : null);
      });
EM_JS(void, page_sound_played, (uint32_t handle, int32_t volume),
      { Module.pageSounds.play(handle, volume); });
EM_JS(void, page_sound_freed, (uint32_t handle), { Module.pageSounds.free(handle); });

std::optional<std::span<const std::byte>> module_sound(uintptr_t module_handle, uint32_t id)
{
    return tarnwick::find_module_resource(module_handle, id, "SOUND");
}

// The module file the page put in place, copied once more for each load.
std::string fresh_module_copy(const std::string& module_path)
{
    static int copies = 0;
    std::filesystem::create_directories("/loaded");
    const std::string copy = "/loaded/tarnwick-" + std::to_string(++copies) + ".wasm";
    std::error_code error;
    std::filesystem::copy_file(module_path, copy, error);
    return error ? module_path : copy;
}

void append_json_text(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_json_number(std::string& out, double value)
{
    if (std::isfinite(value)) {
        append_double(out, value);
    } else {
        out += "null";
    }
}

// A panel drawn for the page: the host's pictures without texts, as RGBA for a canvas,
// and the texts with their boxes, colours and flags for the page to draw.
class PanelPicture {
public:
    // What an update found changed.
    enum Change { picture_changed = 1, texts_changed = 2 };

    // Draws the panel again where it changed: its picture (the renderer draws no texts,
    // so a change of text alone leaves it as it is) and its texts. The Change bits.
    int update(const Host& host)
    {
        auto pictures = host.pictures();
        std::vector<GaugePicture> shapes = pictures;
        for (GaugePicture& shape : shapes) {
            shape.texts.clear();
        }
        int changes = 0;
        if (!renderer_ || host.resource_handle() != handle_) {
            handle_ = host.resource_handle();
            renderer_ = std::make_unique<PanelRenderer>(
                [handle = handle_](uint32_t id) {
                    return tarnwick::find_module_resource(handle, id, "#2");
                },
                nullptr);
            shapes_.clear();
            changes = picture_changed | texts_changed;
        }
        if (changes != 0 || shapes != shapes_) {
            draw(shapes);
            changes |= picture_changed;
        }
        if (changes != 0 || pictures != pictures_) {
            pictures_ = std::move(pictures);
            shapes_ = std::move(shapes);
            json_.clear();
            append_places(json_);
            changes |= texts_changed;
        }
        return changes;
    }

    // The gauges' places and texts as JSON, as the last update found them (the session
    // whose panel it is may be gone since):
    // "gauges":[{"name","left","top","width","height"}], "texts":[{"gauge","x","y",
    // "width","height","text","colour","background","flags","length"}]
    const std::string& json() const { return json_; }

    const uint8_t* rgba() const { return rgba_.data(); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The gauge at canvas point (x, y) and the point in its own pixels.
    std::optional<std::size_t> gauge_at(int32_t x, int32_t y, int32_t& gauge_x,
                                        int32_t& gauge_y) const
    {
        const auto& places = placements_;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const auto& place = places[i];
            if (x >= place.left && y >= place.top && x < place.left + place.width &&
                y < place.top + place.height) {
                gauge_x = static_cast<int32_t>(x - place.left);
                gauge_y = static_cast<int32_t>(y - place.top);
                return i;
            }
        }
        return std::nullopt;
    }

private:
    void draw(const std::vector<GaugePicture>& shapes)
    {
        const Image& image = renderer_->render(shapes);
        rgba_.resize(static_cast<std::size_t>(image.width()) * image.height() * 4);
        const std::vector<uint8_t>& rgb = image.bytes();
        for (std::size_t in = 0, out = 0; in < rgb.size(); in += 3, out += 4) {
            rgba_[out] = rgb[in];
            rgba_[out + 1] = rgb[in + 1];
            rgba_[out + 2] = rgb[in + 2];
            rgba_[out + 3] = 255;
        }
        width_ = image.width();
        height_ = image.height();
        placements_ = renderer_->placements();
    }

    void append_places(std::string& out) const
    {
        out += "\"gauges\":[";
        const auto& places = placements_;
        for (std::size_t i = 0; i < places.size() && i < pictures_.size(); ++i) {
            out += i == 0 ? "{" : ",{";
            out += "\"name\":";
            append_json_text(out, gauge_name(pictures_[i].header));
            out += ",\"left\":" + std::to_string(places[i].left) +
                   ",\"top\":" + std::to_string(places[i].top) +
                   ",\"width\":" + std::to_string(places[i].width) +
                   ",\"height\":" + std::to_string(places[i].height) + "}";
        }
        out += "],\"texts\":[";
        bool first = true;
        for (std::size_t i = 0; i < places.size() && i < pictures_.size(); ++i) {
            for (const ELEMENT_HEADER* element : element_tree(pictures_[i].header)) {
                if (element->element_type != ELEMENT_TYPE_STRING) {
                    continue;
                }
                const auto* string = reinterpret_cast<const ELEMENT_STRING*>(element);
                const auto text = pictures_[i].texts.find(element);
                out += first ? "{" : ",{";
                first = false;
                out += "\"gauge\":" + std::to_string(i) +
                       ",\"x\":" + std::to_string(places[i].left + element->position.x) +
                       ",\"y\":" + std::to_string(places[i].top + element->position.y) +
                       ",\"width\":" + std::to_string(string->img_size.x) +
                       ",\"height\":" + std::to_string(string->img_size.y) + ",\"text\":";
                append_json_text(out, text != pictures_[i].texts.end() ? text->second : "");
                out += ",\"colour\":" + std::to_string(string->fg_color) +
                       ",\"background\":" + std::to_string(string->bg_color) +
                       ",\"flags\":" + std::to_string(string->draw_text_flags) +
                       ",\"length\":" + std::to_string(string->max_string_length) + "}";
            }
        }
        out += "]";
    }

    std::unique_ptr<PanelRenderer> renderer_;
    std::vector<GaugePicture> pictures_;
    std::vector<GaugePicture> shapes_;  // the pictures without their texts
    std::vector<PanelRenderer::Placement> placements_;
    std::string json_ = "\"gauges\":[],\"texts\":[]";
    uintptr_t handle_ = 0;
    std::vector<uint8_t> rgba_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// What the page shows beside the panel and what its tests read: the key events and
// sounds since the page last asked, and the launch's figures at the last frame.
class PanelWatch : public HostObserver {
public:
    void key_event(uint32_t id, int32_t value) override { events_.emplace_back(id, value); }
    void sound_played(uint32_t handle, uint32_t resource_id, int32_t volume) override
    {
        sounds_.emplace_back(resource_id, volume);
        page_sound_played(handle, volume);
    }
    void row(const TimelineRow& row) { row_ = row; }

    void append_json(std::string& out)
    {
        out += "\"events\":[";
        for (std::size_t i = 0; i < events_.size(); ++i) {
            out += (i == 0 ? "[" : ",[") + std::to_string(events_[i].first) + "," +
                   std::to_string(events_[i].second) + "]";
        }
        out += "],\"sounds\":[";
        for (std::size_t i = 0; i < sounds_.size(); ++i) {
            out += (i == 0 ? "[" : ",[") + std::to_string(sounds_[i].first) + "," +
                   std::to_string(sounds_[i].second) + "]";
        }
        out += "]";
        events_.clear();
        sounds_.clear();
        if (!row_) {
            return;
        }
        const auto optional = [&out](const char* name, const std::optional<double>& value) {
            out += std::string(",\"") + name + "\":";
            if (value) {
                append_json_number(out, *value);
            } else {
                out += "null";
            }
        };
        out += ",\"time\":" + std::to_string(row_->time_ms) + ",\"height\":";
        append_json_number(out, row_->height_m);
        out += ",\"speed\":";
        append_json_number(out, row_->speed_kmh);
        out += ",\"refSpeed\":";
        append_json_number(out, row_->ref_speed_kmh);
        optional("lamp", row_->lamp);
        optional("lever", row_->lever);
        optional("seconds", row_->seconds);
    }

private:
    std::vector<std::pair<uint32_t, int32_t>> events_;
    std::vector<std::pair<uint32_t, int32_t>> sounds_;
    std::optional<TimelineRow> row_;
};

// The live panel: a session driven a line at a time, the four gauges installed, the
// flight model on, frames as the page's display asks for them.
class LivePanel {
public:
    LivePanel(const std::string& module_path, const WinchSite& site)
        : trace_file_(std::fopen("/dev/null", "wb")),
          session_(SessionOptions{.module_path = fresh_module_copy(module_path)}, trace_file_,
                   "the live trace", messages_),
          timeline_(session_.host(), [this](const TimelineRow& row) { watch_.row(row); })
    {
        Host& host = session_.host();
        session_.sound_library().on_load([&host](uint32_t handle, uint32_t resource_id) {
            const auto wave = module_sound(host.resource_handle(), resource_id);
            page_sound_loaded(handle, resource_id, wave ? wave->data() : nullptr,
                              wave ? static_cast<uint32_t>(wave->size()) : 0);
        });
        session_.sound_library().on_free(
            [](uint32_t handle, uint32_t) { page_sound_freed(handle); });
        host.add_observer(&timeline_);
        host.add_observer(&watch_);
        run("install switch lamp setup display");
        session_.model().start(site);
    }

    ~LivePanel()
    {
        // Taken off the panel as a host closing it does: the switch frees its sounds.
        try {
            for (const char* gauge : {"display", "setup", "lamp", "switch"}) {
                run(std::string("remove ") + gauge);
            }
        } catch (const Failure&) {
        } catch (const ScriptError&) {
        }
    }

    // One script line; throws ScriptError or Failure.
    void run(const std::string& line) { session_.run_line(line); }

    Host& host() { return session_.host(); }
    ModelLink& model() { return session_.model(); }
    PanelWatch& watch() { return watch_; }

private:
    // Closes the trace file once the session is gone.
    struct FileCloser {
        std::FILE* file;
        ~FileCloser()
        {
            if (file != nullptr) {
                std::fclose(file);
            }
        }
    };

    std::ostringstream messages_;
    std::FILE* trace_file_;
    FileCloser closer_{trace_file_};
    Session session_;
    PanelWatch watch_;
    TimelineLink timeline_;
};

// One run of the script box: its session while it runs, and what it left.
struct ScriptRun {
    std::unique_ptr<Session> session;
    std::string trace;
    std::string errors;
    int status = 0;
};

std::string module_path = "/tarnwick.wasm";
std::unique_ptr<LivePanel> live;
std::optional<ScriptRun> script_run;
PanelPicture live_picture;
PanelPicture script_picture;
std::string message;
std::string view;

// Runs `action`, keeping a failure's message for page_message; the result is 0 when it
// worked, 2 for a script error and 1 for any other failure.
template <class Action>
int guarded(Action action)
{
    try {
        action();
        return 0;
    } catch (const ScriptError& error) {
        message = error.what();
        return exit_script_error;
    } catch (const Failure& failure) {
        message = failure.what();
        return exit_failure;
    } catch (const std::exception& error) {
        message = error.what();
        return exit_failure;
    }
}

PanelPicture& picture_of(int which)
{
    return which == 0 ? live_picture : script_picture;
}

}  // namespace

extern "C" {

// The last failure's message.
EMSCRIPTEN_KEEPALIVE const char* page_message()
{
    return message.c_str();
}

// Takes the live panel off and puts a fresh one up: the module loaded anew, the four
// gauges installed and the flight model at rest on the start with these settings.
EMSCRIPTEN_KEEPALIVE int page_start(double headwind_kmh, double field_elevation_m,
                                    double cable_length_m)
{
    live.reset();
    return guarded([&] {
        WinchSite site;
        site.headwind_kmh = headwind_kmh;
        site.field_elevation_m = field_elevation_m;
        site.cable_length_m = cable_length_m;
        live = std::make_unique<LivePanel>(module_path, site);
    });
}

// A script line on the live panel: `frame 1 MS`, `click GAUGE X Y`, `var TOKEN VALUE`...
EMSCRIPTEN_KEEPALIVE int page_command(const char* line)
{
    if (!live) {
        message = "the panel is not running";
        return exit_failure;
    }
    return guarded([&] { live->run(line); });
}

// The flight model answers the token again after a `var` pinned it.
EMSCRIPTEN_KEEPALIVE void page_unpin(uint32_t token)
{
    if (live) {
        live->model().unpin(token);
    }
}

// A mouse event (a script's word for it: left, leftrepeat, leftrelease...) at canvas
// point (x, y) of the live panel, through the host's mouse areas as a click command
// goes: the number of the area it fell in, 0 for none, -1 when the panel stopped.
EMSCRIPTEN_KEEPALIVE int page_mouse(int32_t x, int32_t y, const char* event)
{
    int32_t gauge_x = 0;
    int32_t gauge_y = 0;
    const auto gauge = live ? live_picture.gauge_at(x, y, gauge_x, gauge_y) : std::nullopt;
    if (!gauge) {
        return 0;
    }
    const GAUGEHDR* header = live->host().pictures()[*gauge].header;
    std::size_t number = 0;
    if (live->host().mouse_area(header, gauge_x, gauge_y, number) == nullptr) {
        return 0;
    }
    const std::string line = "click " + std::string(gauge_name(header)) + " " +
                             std::to_string(gauge_x) + " " + std::to_string(gauge_y) + " " + event;
    return page_command(line.c_str()) == 0 ? static_cast<int>(number) : -1;
}

// The cursor of the mouse area at canvas point (x, y): CURSOR_NONE outside every area.
EMSCRIPTEN_KEEPALIVE int page_cursor(int32_t x, int32_t y)
{
    int32_t gauge_x = 0;
    int32_t gauge_y = 0;
    const auto gauge = live ? live_picture.gauge_at(x, y, gauge_x, gauge_y) : std::nullopt;
    if (!gauge) {
        return CURSOR_NONE;
    }
    std::size_t number = 0;
    const MOUSERECT* area =
        live->host().mouse_area(live->host().pictures()[*gauge].header, gauge_x, gauge_y, number);
    return area != nullptr && area->mouse_function != nullptr ? area->cursor : CURSOR_NONE;
}

// Draws the live panel (0) where it changed: PanelPicture's Change bits, the picture
// then at page_pixels, page_width by page_height, RGBA. Where the last script left the
// panel (1) was drawn when it ended: both bits while there is one.
EMSCRIPTEN_KEEPALIVE int page_draw(int which)
{
    if (which == 0) {
        return live ? live_picture.update(live->host()) : 0;
    }
    return script_run ? PanelPicture::picture_changed | PanelPicture::texts_changed : 0;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* page_pixels(int which)
{
    return picture_of(which).rgba();
}
EMSCRIPTEN_KEEPALIVE int32_t page_width(int which)
{
    return picture_of(which).width();
}
EMSCRIPTEN_KEEPALIVE int32_t page_height(int which)
{
    return picture_of(which).height();
}

// The panel's gauges and texts, and for the live panel (0) the launch's figures and the
// key events and sounds since the last call, as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* page_view(int which)
{
    view = "{" + picture_of(which).json();
    if (which == 0 && live) {
        view += ",";
        live->watch().append_json(view);
    }
    view += "}";
    return view.c_str();
}

// Runs the script at `path` (a file the page wrote) as `tarnwick-bench run NAME` would:
// the exit status; the trace and the messages at page_script_trace and _errors.
EMSCRIPTEN_KEEPALIVE int page_run_script(const char* path, const char* name)
{
    script_run.reset();
    ScriptRun run;
    std::ostringstream errors;
    const std::string trace_path = "/script-trace.txt";
    std::FILE* trace = std::fopen(trace_path.c_str(), "wb");
    if (trace == nullptr) {
        message = "cannot write the trace";
        return exit_failure;
    }
    std::ifstream script(path, std::ios::binary);
    SessionOptions options;
    options.module_path = fresh_module_copy(module_path);
    run.session = std::make_unique<Session>(options, trace, "the trace", errors);
    // The session closes the trace file when the run ends.
    run.status = run.session->run(script, name, errors);
    std::ifstream written(trace_path, std::ios::binary);
    run.trace.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    run.errors = errors.str();
    // Drawn now and the session dropped: while it lived, its host would be the one the
    // live module's calls reach.
    script_picture.update(run.session->host());
    run.session.reset();
    script_run = std::move(run);
    return script_run->status;
}
EMSCRIPTEN_KEEPALIVE const char* page_script_trace()
{
    return script_run ? script_run->trace.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE uint32_t page_script_trace_size()
{
    return script_run ? static_cast<uint32_t>(script_run->trace.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* page_script_errors()
{
    return script_run ? script_run->errors.c_str() : "";
}

}  // extern "C"
