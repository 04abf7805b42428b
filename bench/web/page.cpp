// The page's host (web/): the bench's host, flight model and script runner behind the
// `page_` functions, whose contract bench/web/page_api.h states. The live panel is flown
// by the flight model in real time; the script box runs a script (in a worker, in an
// instance of its own) as `tarnwick-bench run` does, with the same trace. An instance
// loads the module once: the page starts a new instance to load it anew, and drops the
// old one whole, module and all.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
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
#include "bench/media/panel_renderer.h"
#include "bench/model/flight_link.h"
#include "bench/model/timeline.h"
#include "bench/os/module_resources.h"
#include "bench/web/page_api.h"

namespace {

using namespace tarnwick::bench;
using nlohmann::json;
namespace api = tarnwick::bench::page_api;

// The page's web sound library hears of each handle the scripted library gives out, plays
// and frees (web/sound.js); a script run tells of its progress (web/script_worker.js).
EM_JS(void, page_sound_loaded,
      (uint32_t handle, uint32_t resource_id, const std::byte* wave, uint32_t size), {
          Module.pageSounds.load(handle, resource_id,
                                 wave ? HEAPU8.slice(wave, wave + size) : null);
      });
EM_JS(void, page_sound_played, (uint32_t handle, int32_t volume),
      { Module.pageSounds.play(handle, volume); });
EM_JS(void, page_sound_freed, (uint32_t handle), { Module.pageSounds.free(handle); });
EM_JS(void, page_script_progress, (double frames, double clock_ms),
      { Module.scriptProgress(frames, clock_ms); });

std::optional<std::span<const std::byte>> module_sound(uintptr_t module_handle, uint32_t id)
{
    return tarnwick::find_module_resource(module_handle, id, "SOUND");
}

json box(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return json::array({x, y, width, height});
}

// A panel drawn for the page: one RGBA buffer of the host's pictures without texts, for
// a canvas, converted again only where a gauge changed; and the texts with their boxes,
// colours and flags for the page to draw.
class PanelPicture {
public:
    // Draws the panel again where it changed: its picture (the renderer draws no texts,
    // so a change of text alone leaves it as it is) and its texts. page_api's Change bits.
    // The host's pictures are copied once a frame (Host::pictures); their shapes, without
    // the texts, only when they changed.
    int update(const Host& host)
    {
        auto pictures = host.pictures();
        int changes = 0;
        if (!renderer_ || host.resource_handle() != handle_) {
            handle_ = host.resource_handle();
            renderer_ = std::make_unique<PanelRenderer>(
                [handle = handle_](uint32_t id) {
                    return tarnwick::find_module_resource(handle, id, "#2");
                },
                nullptr);
            shapes_.clear();
            changes = api::picture_changed | api::texts_changed;
        }
        if (changes != 0 || !same_shapes(pictures, shapes_)) {
            std::vector<GaugePicture> shapes;
            shapes.reserve(pictures.size());
            for (const GaugePicture& picture : pictures) {
                shapes.push_back({picture.header, picture.icon_values, {}});
            }
            draw(shapes);
            shapes_ = std::move(shapes);
            changes |= api::picture_changed;
        }
        if (changes != 0 || pictures != pictures_) {
            pictures_ = std::move(pictures);
            changes |= api::texts_changed;
        }
        return changes;
    }

    // The view of page_api.h as the last update found it (the session whose panel it is
    // may be gone since), with the mouse areas when `areas`. The dirty boxes are handed
    // over once.
    json view(bool areas)
    {
        json view = {{"texts", json::array()}};
        for (std::size_t i = 0; i < placements_.size() && i < pictures_.size(); ++i) {
            append_texts(view["texts"], i);
        }
        shown_texts_ = texts();
        view["gauges"] = json::array();
        view["areas"] = json::array();
        view["dirty"] = std::move(dirty_);
        dirty_ = json::array();
        for (std::size_t i = 0; i < placements_.size() && i < pictures_.size(); ++i) {
            const auto& place = placements_[i];
            view["gauges"].push_back({{"name", gauge_name(pictures_[i].header)},
                                      {"left", place.left},
                                      {"top", place.top},
                                      {"width", place.width},
                                      {"height", place.height}});
            if (areas) {
                append_areas(view["areas"], i);
            }
        }
        return view;
    }

    // The texts that read differently from those the page was last handed
    // (page_api::text_changes).
    json text_changes() { return api::text_changes(texts(), shown_texts_); }

    const uint8_t* rgba() const { return rgba_.data(); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The gauge at canvas point (x, y) and the point in its own pixels.
    std::optional<std::size_t> gauge_at(int32_t x, int32_t y, int32_t& gauge_x,
                                        int32_t& gauge_y) const
    {
        for (std::size_t i = 0; i < placements_.size(); ++i) {
            const auto& place = placements_[i];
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
    // Whether the pictures show what `shapes` (pictures without texts) show, texts aside.
    static bool same_shapes(const std::vector<GaugePicture>& pictures,
                            const std::vector<GaugePicture>& shapes)
    {
        return std::equal(pictures.begin(), pictures.end(), shapes.begin(), shapes.end(),
                          [](const GaugePicture& picture, const GaugePicture& shape) {
                              return picture.header == shape.header &&
                                     picture.icon_values == shape.icon_values;
                          });
    }

    // The renderer keeps each gauge's own picture; only the gauges that changed (or
    // moved) are copied into the RGBA buffer.
    void draw(const std::vector<GaugePicture>& shapes)
    {
        const Image& image = renderer_->render(shapes);
        const auto& places = renderer_->placements();
        const bool resized = image.width() != width_ || image.height() != height_ ||
                             places.size() != placements_.size();
        width_ = image.width();
        height_ = image.height();
        rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
        if (resized) {
            copy(image, 0, 0, width_, height_);
        } else {
            for (std::size_t i = 0; i < places.size(); ++i) {
                const auto& place = places[i];
                if (i >= shapes_.size() || !(shapes[i] == shapes_[i]) ||
                    place.left != placements_[i].left || place.width != placements_[i].width) {
                    copy(image, place.left, place.top, place.width, place.height);
                }
            }
        }
        placements_ = places;
    }

    void copy(const Image& image, int64_t left, int64_t top, int64_t width, int64_t height)
    {
        const std::vector<uint8_t>& rgb = image.bytes();
        const int64_t right = std::min<int64_t>(left + width, width_);
        const int64_t bottom = std::min<int64_t>(top + height, height_);
        for (int64_t y = std::max<int64_t>(top, 0); y < bottom; ++y) {
            const auto first = static_cast<std::size_t>(y * width_ + left);
            std::size_t in = first * 3;
            std::size_t out = first * 4;
            for (int64_t x = left; x < right; ++x, in += 3, out += 4) {
                rgba_[out] = rgb[in];
                rgba_[out + 1] = rgb[in + 1];
                rgba_[out + 2] = rgb[in + 2];
                rgba_[out + 3] = 255;
            }
        }
        dirty_.push_back(box(left, top, right - left, bottom - top));
    }

    // Every string element's text, in the view's order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < placements_.size() && i < pictures_.size(); ++i) {
            for (const ELEMENT_HEADER* element : element_tree(pictures_[i].header)) {
                if (element->element_type == ELEMENT_TYPE_STRING) {
                    const auto text = pictures_[i].texts.find(element);
                    all.push_back(text != pictures_[i].texts.end() ? text->second : std::string());
                }
            }
        }
        return all;
    }

    void append_texts(json& texts, std::size_t i) const
    {
        const auto& place = placements_[i];
        for (const ELEMENT_HEADER* element : element_tree(pictures_[i].header)) {
            if (element->element_type != ELEMENT_TYPE_STRING) {
                continue;
            }
            const auto* string = reinterpret_cast<const ELEMENT_STRING*>(element);
            const auto text = pictures_[i].texts.find(element);
            texts.push_back(
                {{"gauge", i},
                 {"x", place.left + element->position.x},
                 {"y", place.top + element->position.y},
                 {"width", string->img_size.x},
                 {"height", string->img_size.y},
                 {"text", text != pictures_[i].texts.end() ? text->second : std::string()},
                 {"colour", string->fg_color},
                 {"flags", string->draw_text_flags},
                 {"length", string->max_string_length}});
        }
    }

    // The gauge's mouse areas that call the module, cut to the gauge's place.
    void append_areas(json& areas, std::size_t i) const
    {
        const MOUSERECT* list = pictures_[i].header->mouse_rect;
        const auto& place = placements_[i];
        for (std::size_t n = 0; list != nullptr && list[n].rect_type != MOUSE_RECT_EOL; ++n) {
            const MOUSERECT& area = list[n];
            if (area.rect_type != MOUSE_RECT_CHILD || area.mouse_function == nullptr) {
                continue;
            }
            const int64_t width =
                std::min<int64_t>(area.relative_box.width, place.width - area.relative_box.x);
            const int64_t height =
                std::min<int64_t>(area.relative_box.height, place.height - area.relative_box.y);
            areas.push_back({{"gauge", i},
                             {"x", place.left + area.relative_box.x},
                             {"y", place.top + area.relative_box.y},
                             {"width", width},
                             {"height", height},
                             {"cursor", area.cursor},
                             {"repeat", (area.mouse_flags & MOUSE_DOWN_REPEAT) != 0}});
        }
    }

    std::unique_ptr<PanelRenderer> renderer_;
    std::vector<GaugePicture> pictures_;
    std::vector<GaugePicture> shapes_;  // the pictures without their texts
    std::vector<PanelRenderer::Placement> placements_;
    json dirty_ = json::array();
    std::vector<std::string> shown_texts_;  // as the page was last handed them
    uintptr_t handle_ = 0;
    std::vector<uint8_t> rgba_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// What the page shows beside the panel and what its tests read: the key events and
// sounds since the page last took them, and the launch's figures at the last frame.
class PanelWatch : public HostObserver {
public:
    void key_event(uint32_t id, int32_t value) override { events_.push_back({id, value}); }
    void sound_played(uint32_t handle, uint32_t resource_id, int32_t volume) override
    {
        sounds_.push_back({resource_id, volume});
        page_sound_played(handle, volume);
    }
    void row(const TimelineRow& row) { row_ = row; }

    std::size_t pending() const { return events_.size() + sounds_.size(); }
    json take()
    {
        json taken = {{"events", std::move(events_)}, {"sounds", std::move(sounds_)}};
        events_ = json::array();
        sounds_ = json::array();
        return taken;
    }

    void fill(std::array<double, api::figure_count>& figures) const
    {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        if (!row_) {
            return;
        }
        figures[api::time_ms] = static_cast<double>(row_->time_ms);
        figures[api::height_m] = row_->height_m;
        figures[api::speed_kmh] = row_->speed_kmh;
        figures[api::ref_speed_kmh] = row_->ref_speed_kmh;
        figures[api::lamp] = row_->lamp.value_or(none);
        figures[api::lever] = row_->lever.value_or(none);
        figures[api::seconds] = row_->seconds.value_or(none);
    }

private:
    json events_ = json::array();
    json sounds_ = json::array();
    std::optional<TimelineRow> row_;
};

// The live panel: a session driven a line at a time, the four gauges installed, the
// flight model on, frames as the page's display asks for them.
class LivePanel {
public:
    // Its trace has no reader (no file): the session spells none of its lines.
    LivePanel(const std::string& module_path, const WinchSite& site, const LaunchFailure& failure)
        : session_(SessionOptions{.module_path = module_path}, nullptr, "the live trace",
                   messages_),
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
        session_.model().start(site, failure);
    }

    ~LivePanel()
    {
        // Taken off the panel as a host closing it does: the switch frees its sounds.
        try {
            for (const char* gauge : {"display", "setup", "lamp", "switch"}) {
                run(std::string("remove ") + gauge);
            }
        } catch (const std::exception&) {
        }
    }
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    // One script line; throws ScriptError or Failure.
    void run(const std::string& line) { session_.run_line(line); }

    Host& host() { return session_.host(); }
    ModelLink& model() { return session_.model(); }
    PanelWatch& watch() { return watch_; }

    // The figures of page_api.h as the last frame left them.
    void fill(std::array<double, api::figure_count>& figures)
    {
        figures.fill(std::numeric_limits<double>::quiet_NaN());
        watch_.fill(figures);
        figures[api::pending_events] = static_cast<double>(watch_.pending());
        figures[api::set_height_m] = height_set_m();
        if (const FlightModel* glider = session_.model().flight()) {
            figures[api::height_m] = glider->height_m();
            figures[api::glider_x_m] = glider->distance_m();
            figures[api::pitch_deg] = glider->pitch_deg();
            figures[api::cable_m] = glider->cable_m();
            figures[api::phase] = static_cast<double>(glider->phase());
            figures[api::winch_x_m] = glider->winch_distance_m();
            const auto& failure = glider->failure();
            figures[api::failure_kind] = failure ? static_cast<double>(failure->kind) : 0.0;
            figures[api::failure_height] = failure ? failure->height_m : 0.0;
            figures[api::stall_warning] = glider->stall_warning() ? 1.0 : 0.0;
            figures[api::stalled] = glider->stalled() ? 1.0 : 0.0;
            if (const auto& stall = glider->first_stall()) {
                figures[api::stall_time_s] = stall->time_s;
                figures[api::stall_height_m] = stall->height_m;
                figures[api::stall_speed_kmh] = stall->airspeed_kmh;
            }
            figures[api::at_rest] = glider->at_rest() ? 1.0 : 0.0;
            figures[api::field_end_m] = glider->field_end_m();
            figures[api::airbrakes] = glider->airbrakes();
        }
    }

private:
    // The setup's LCD read back by its own rule, once here for every height the page
    // writes.
    double height_set_m()
    {
        Host& host = session_.host();
        for (const GaugePicture& picture : host.pictures()) {
            // The setup has one string element, its LCD.
            if (gauge_name(picture.header) == "setup" && !picture.texts.empty()) {
                return api::height_set_m(picture.texts.begin()->second, host.var(DISPLAY_UNITS));
            }
        }
        return std::numeric_limits<double>::quiet_NaN();
    }

    std::ostringstream messages_;
    Session session_;
    PanelWatch watch_;
    TimelineLink timeline_;
};

// Counts a script run's frames and tells the page now and then: the frames so far and
// the wall clock's time since the first.
class Progress : public HostObserver {
public:
    void watch(Host& host)
    {
        host_ = &host;
        host.add_observer(this);
    }
    void frame_ends() override
    {
        const int64_t now_ms = host_->wall_clock().now_ms();
        if (frames_++ == 0) {
            first_ms_ = now_ms;
        }
        const double now = emscripten_get_now();
        if (now - told_ >= 100.0) {
            told_ = now;
            page_script_progress(static_cast<double>(frames_),
                                 static_cast<double>(now_ms - first_ms_));
        }
    }

private:
    const Host* host_ = nullptr;
    int64_t frames_ = 0;
    int64_t first_ms_ = 0;
    double told_ = 0.0;
};

// What the last script run left.
struct ScriptRun {
    std::string trace;
    std::string errors;
    int status = 0;
};

const std::string module_path = "/tarnwick.wasm";
std::unique_ptr<LivePanel> live;
std::optional<ScriptRun> script_run;
PanelPicture live_picture;
PanelPicture script_picture;
std::array<double, api::figure_count> figures{};
std::string message;
std::string text_out;

// Runs `action`, keeping a failure's message for page_message; the result is 0 when it
// worked, 2 for a script error and 1 for any other failure.
template <class Action>
int guarded(Action action)
{
    try {
        action();
        return exit_ok;
    } catch (const ScriptError& error) {
        message = error.what();
        return exit_script_error;
    } catch (const std::exception& error) {
        message = error.what();
        return exit_failure;
    }
}

PanelPicture& picture_of(int which)
{
    return which == api::live_panel ? live_picture : script_picture;
}

const char* hand_over(const json& value)
{
    text_out = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return text_out.c_str();
}

// The mouse area at canvas point (x, y) of the live panel, with its gauge and the point
// in the gauge's pixels.
const MOUSERECT* live_area(int32_t x, int32_t y, const GAUGEHDR*& header, int32_t& gauge_x,
                           int32_t& gauge_y, std::size_t& number)
{
    const auto gauge = live ? live_picture.gauge_at(x, y, gauge_x, gauge_y) : std::nullopt;
    if (!gauge) {
        return nullptr;
    }
    header = live->host().pictures()[*gauge].header;
    return live->host().mouse_area(header, gauge_x, gauge_y, number);
}

}  // namespace

extern "C" {

// page_api::constants(), as JSON.
EMSCRIPTEN_KEEPALIVE const char* page_constants()
{
    return hand_over(api::constants());
}

// The last failure's message.
EMSCRIPTEN_KEEPALIVE const char* page_message()
{
    return message.c_str();
}

// Puts the live panel up, once in an instance: the module loaded, the four gauges
// installed and the flight model at rest on the start with these settings. A setting
// outside its range (page_api::settings) is refused: 2, with the reason. The launch may
// fail as planned (page_api::failure_of).
EMSCRIPTEN_KEEPALIVE int page_start(double headwind_kmh, double field_elevation_m,
                                    double cable_length_m, int failure_kind, int failure_band,
                                    uint32_t seed)
{
    const double values[] = {headwind_kmh, field_elevation_m, cable_length_m};
    for (int i = 0; i < api::setting_count; ++i) {
        if (!api::in_range(api::settings[i], values[i], message)) {
            return exit_script_error;
        }
    }
    if (live) {
        message = "the panel is up already: a new instance loads the module anew";
        return exit_failure;
    }
    return guarded([&] {
        WinchSite site;
        site.headwind_kmh = headwind_kmh;
        site.field_elevation_m = field_elevation_m;
        site.cable_length_m = cable_length_m;
        live = std::make_unique<LivePanel>(module_path, site,
                                           api::failure_of(failure_kind, failure_band, seed));
    });
}

// A new plan of the launch's failure (page_api::failure_of), taken while the glider waits
// on the start: 1 when taken, 0 when a launch has begun (the page keeps the choice for the
// next panel it puts up) or no panel is up.
EMSCRIPTEN_KEEPALIVE int page_plan_failure(int failure_kind, int failure_band, uint32_t seed)
{
    FlightModel* glider = live ? live->model().flight() : nullptr;
    if (glider == nullptr) {
        return 0;
    }
    return glider->plan_failure(api::failure_of(failure_kind, failure_band, seed)) ? 1 : 0;
}

// Takes the live panel down before the page drops the instance: the gauges removed, so
// the module frees its sounds, and the session closed.
EMSCRIPTEN_KEEPALIVE void page_stop()
{
    live.reset();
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

// The visitor's stick, -1 (full back) to 1 (full forward): from the first call in a
// launch the visitor flies, not the model's pilot.
EMSCRIPTEN_KEEPALIVE void page_stick(double position)
{
    if (FlightModel* glider = live ? live->model().flight() : nullptr) {
        glider->set_stick(position);
    }
}

// The visitor's airbrakes, 0 shut to 1 fully open.
EMSCRIPTEN_KEEPALIVE void page_airbrakes(double open)
{
    if (FlightModel* glider = live ? live->model().flight() : nullptr) {
        glider->set_airbrakes(open);
    }
}

// The live figures (page_api::Figure), page_api::figure_count doubles.
EMSCRIPTEN_KEEPALIVE const double* page_figures()
{
    if (live) {
        live->fill(figures);
    }
    return figures.data();
}

// The key events and sounds since the last call, as JSON.
EMSCRIPTEN_KEEPALIVE const char* page_take_events()
{
    return hand_over(live ? live->watch().take() : json::object());
}

// A mouse event (a script's word for it: left, leftrepeat, leftrelease...) at canvas
// point (x, y) of the live panel, through the host's mouse areas as a click command
// goes: the number of the area it fell in, 0 for none, -1 when the panel stopped.
EMSCRIPTEN_KEEPALIVE int page_mouse(int32_t x, int32_t y, const char* event)
{
    const GAUGEHDR* header = nullptr;
    int32_t gauge_x = 0;
    int32_t gauge_y = 0;
    std::size_t number = 0;
    if (live_area(x, y, header, gauge_x, gauge_y, number) == nullptr) {
        return 0;
    }
    const std::string line = "click " + std::string(gauge_name(header)) + " " +
                             std::to_string(gauge_x) + " " + std::to_string(gauge_y) + " " + event;
    return page_command(line.c_str()) == 0 ? static_cast<int>(number) : -1;
}

// Draws the live panel where it changed: page_api's Change bits; the picture is then at
// page_pixels, page_width by page_height, RGBA, one buffer that stays where it is while
// its size does. Where a script left the panel was drawn when it ended.
EMSCRIPTEN_KEEPALIVE int page_draw(int which)
{
    if (which == api::live_panel) {
        return live ? live_picture.update(live->host()) : 0;
    }
    return script_run ? api::picture_changed | api::texts_changed : 0;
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

// The panel's view (page_api.h), as JSON.
EMSCRIPTEN_KEEPALIVE const char* page_view(int which)
{
    return hand_over(picture_of(which).view(which == api::live_panel && live));
}

// The texts that changed since the page was last handed them (page_api.h), as JSON.
EMSCRIPTEN_KEEPALIVE const char* page_texts(int which)
{
    return hand_over(picture_of(which).text_changes());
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
    options.module_path = module_path;
    Progress progress;  // outlives the session, whose host calls it
    auto session = std::make_unique<Session>(options, trace, "the trace", errors);
    progress.watch(session->host());
    // The session closes the trace file when the run ends.
    run.status = session->run(script, name, errors);
    std::ifstream written(trace_path, std::ios::binary);
    run.trace.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    run.errors = errors.str();
    script_picture.update(session->host());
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
