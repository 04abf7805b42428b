// The page's contract with its host (bench/web/page.cpp, web/*.js): what each `page_`
// function hands over, and the constants the page's JavaScript takes from the host
// (page_constants) instead of keeping copies of its own.
//
// Per animation frame the page reads the live figures, a row of doubles at
// page_figures() named by `figure_names`. When page_draw reports a change of the
// picture it asks for the panel's view, one JSON object:
//   gauges  [{name, left, top, width, height}]  each gauge's place on the canvas, px
//   texts   [{gauge, x, y, width, height, text, colour, flags, length}]  each string
//           element: its box on the canvas, its text, colour (COLORREF), draw-text
//           flags and most characters
//   areas   [{gauge, x, y, width, height, cursor, repeat}]  each mouse area that has a
//           mouse function, its box on the canvas, its cursor and whether a held
//           button repeats
//   dirty   [[x, y, width, height]]  where the picture changed since the last view
// When only texts changed it asks, when it next shows texts, for those that read
// differently from what the page was last handed (page_texts): [[index, text]], the
// index into the view's `texts`; null when the texts are no longer those of the last
// view (then it asks for the view).
// and, when page_figures says there are some, the key events and sounds since the
// last call (page_take_events): {events: [[id, value]], sounds: [[resource, volume]]}.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/model/flight_model.h"

namespace tarnwick::bench::page_api {

// Which panel a call means.
enum Panel : int { live_panel = 0, script_panel = 1 };

// page_draw's bits: what changed since the last draw.
enum Change : int { picture_changed = 1, texts_changed = 2 };

// The live figures, one double each, in this order (NaN where there is no value).
enum Figure : int {
    time_ms,          // the wall clock since the first frame
    height_m,         // above the field
    speed_kmh,        // airspeed
    ref_speed_kmh,    // the wind's speed the module compares with
    lamp,             // the lamp's picture (Lamp), NaN before the lamp showed one
    lever,            // the switch's picture (Lever)
    seconds,          // the display's line 4: seconds since the start
    glider_x_m,       // from the start point towards the winch
    pitch_deg,        // the glider's nose above the horizon
    cable_m,          // the paid-out cable, 0 once it is gone
    winch_x_m,        // where the winch stands
    phase,            // the flight model's phase (Phase)
    failure_kind,     // the launch failure that came (LaunchFailure::Kind), 0 before one
    failure_height,   // where it came, m above the field
    pending_events,   // key events and sounds waiting for page_take_events
    set_height_m,     // the release height the setup holds, m (from its LCD by its rule)
    stall_warning,    // 1 while the buffet warns of the stall, else 0
    stalled,          // 1 while the wing is past its critical angle, else 0
    stall_time_s,     // the launch's first stall: the model's time, s; NaN before one
    stall_height_m,   // and its height above the field
    stall_speed_kmh,  // and its airspeed
    at_rest,          // 1 while the glider is on the ground and not moving, else 0
    field_end_m,      // the field's far end, m from the start point
    airbrakes,        // 0 shut to 1 fully open
    figure_count
};
inline constexpr std::array<std::string_view, figure_count> figure_names = {
    "time",       "height",       "speed",       "refSpeed",      "lamp",
    "lever",      "seconds",      "x",           "pitch",         "cable",
    "winchX",     "phase",        "failureKind", "failureHeight", "pendingEvents",
    "setHeight",  "stallWarning", "stalled",     "stallTime",     "stallHeight",
    "stallSpeed", "atRest",       "fieldEnd",    "airbrakes",
};
// A figure added to the enum and not named here would reach the page nameless.
static_assert(std::none_of(figure_names.begin(), figure_names.end(),
                           [](std::string_view name) { return name.empty(); }),
              "every figure has its name");

// The setup's rule for feet: it shows metres x 10/3 (300, 450, 600 m as 1000, 1500,
// 2000), not the international foot. The page writes every height in feet by it.
inline constexpr double feet_per_metre = 10.0 / 3.0;
// The units token's value for metres; any other shows feet.
inline constexpr int metric_units = 2;

// The release height in metres that the setup's LCD `text` shows in `units` (the units
// token's value); NaN for a text that is no number.
double height_set_m(std::string_view text, double units);

// A setting of the live launch: the page's input for one of the flight model's
// settings, whose range and default the model gives (setting::all).
struct Setting {
    std::string_view id;     // the page's input
    std::string_view label;  // what the page calls it
    double step;             // the input's step
    const SettingRange& range;
};
enum SettingIndex : int { headwind_setting, elevation_setting, cable_setting, setting_count };
inline constexpr std::array<Setting, setting_count> settings = {{
    {"wind", "Headwind", 1.0, setting::headwind},
    {"elevation", "Field elevation", 10.0, setting::field_elevation},
    {"cable", "Cable", 50.0, setting::cable_length},
}};

// Whether `value` lies in the setting's range; `message` says why not.
bool in_range(const Setting& setting, double value, std::string& message);

// The launch failure a page's choice stands for: `kind` and `band` as
// LaunchFailure::Kind and ::Band number them (kind 0: none), `seed` for a random height.
LaunchFailure failure_of(int kind, int band, uint32_t seed);

// The texts of `now` that read differently from `shown`, the page's copy, as
// [[index, text]], and `shown` made `now`; null, with `shown` left alone, when their
// numbers differ (the page's boxes are then not those of these texts).
nlohmann::json text_changes(const std::vector<std::string>& now, std::vector<std::string>& shown);

// Everything the JavaScript takes from the host once, at start: the panels, change
// bits, figures, lamp states and their one palette (the timeline's), lever positions,
// cursors, flight phases, settings, launch failures, the display's lines with their
// meanings, and the key events and tokens the page watches.
nlohmann::json constants();

}  // namespace tarnwick::bench::page_api
