#include "bench/web/page_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/model/flight_model.h"
#include "bench/model/timeline.h"
#include "module/host_interface.h"
#include "module/key_events.h"

namespace tarnwick::bench::page_api {

namespace {

std::string css_colour(int rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
    return text;
}

std::string figure_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

nlohmann::json lamp_states()
{
    nlohmann::json colours = nlohmann::json::array();
    for (const double state : {icon_value::lamp_off, icon_value::lamp_yellow, icon_value::lamp_red,
                               icon_value::lamp_green}) {
        colours.push_back(css_colour(lamp_colour(state)));
    }
    return {{"off", icon_value::lamp_off},
            {"yellow", icon_value::lamp_yellow},
            {"red", icon_value::lamp_red},
            {"green", icon_value::lamp_green},
            {"colours", colours}};
}

nlohmann::json setting_list()
{
    nlohmann::json list = nlohmann::json::array();
    for (const Setting& setting : settings) {
        list.push_back({{"id", setting.id},
                        {"label", setting.label},
                        {"unit", setting.range.unit},
                        {"min", setting.range.min},
                        {"max", setting.range.max},
                        {"step", setting.step},
                        {"value", setting.range.fallback}});
    }
    return list;
}

using Kind = LaunchFailure::Kind;
using Band = LaunchFailure::Band;

nlohmann::json failure_list()
{
    nlohmann::json kinds = nlohmann::json::array();
    for (const LaunchFailure::KindRow& row : LaunchFailure::kinds) {
        kinds.push_back({{"id", static_cast<int>(row.kind)}, {"key", row.id}, {"name", row.name}});
    }
    nlohmann::json bands = nlohmann::json::array();
    for (const LaunchFailure::BandRow& row : LaunchFailure::bands) {
        bands.push_back({{"id", static_cast<int>(row.band)}, {"key", row.id}, {"name", row.name}});
    }
    return {{"kinds", kinds}, {"bands", bands}};
}

nlohmann::json phase_list()
{
    nlohmann::json phases = nlohmann::json::object();
    for (const FlightModel::PhaseRow& row : FlightModel::phases) {
        phases[std::string(row.id)] = static_cast<int>(row.phase);
    }
    return phases;
}

// The display's eight lines (gauges/display_gauge.cpp): each in a pilot's words with its
// unit, and the host's variable behind it, for developers.
nlohmann::json display_lines()
{
    const auto line = [](const char* label, const char* host) {
        return nlohmann::json{{"label", label}, {"host", host}};
    };
    return {
        line("Winch throttle, 0 to 16384", "engine 1 throttle lever (token 128)"),
        line("Winch fuel (mixture), 0 to 16384", "engine 1 mixture lever (token 130)"),
        line("Winch engine speed, 16384 = 100 %", "engine 1 N1 (token 135)"),
        line("Time since the launch started, s", "the module's own clock"),
        line("Elevator, rad (trailing edge down positive)", "elevator deflection (token 782)"),
        line("Airspeed, km/h", "airspeed (token 61)"),
        line("Altitude above sea level, m", "altitude (token 73)"),
        line("Rate of climb, m/s", "vertical speed (token 65)"),
    };
}

}  // namespace

double height_set_m(std::string_view text, double units)
{
    const std::string digits(text);
    char* end = nullptr;
    const double shown = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size() || !std::isfinite(shown)) {
        return std::nan("");
    }
    return static_cast<int>(units) == metric_units ? shown : shown / feet_per_metre;
}

bool in_range(const Setting& setting, double value, std::string& message)
{
    const SettingRange& range = setting.range;
    if (std::isfinite(value) && value >= range.min && value <= range.max) {
        return true;
    }
    const std::string unit(range.unit);
    message = std::string(setting.label) + " " + figure_text(value) + " " + unit +
              " is outside what the launch takes: " + figure_text(range.min) + " to " +
              figure_text(range.max) + " " + unit;
    return false;
}

LaunchFailure failure_of(int kind, int band, uint32_t seed)
{
    LaunchFailure failure;
    const auto known_kind = [kind](const LaunchFailure::KindRow& row) {
        return static_cast<int>(row.kind) == kind;
    };
    const auto known_band = [band](const LaunchFailure::BandRow& row) {
        return static_cast<int>(row.band) == band;
    };
    if (std::none_of(LaunchFailure::kinds.begin(), LaunchFailure::kinds.end(), known_kind) ||
        std::none_of(LaunchFailure::bands.begin(), LaunchFailure::bands.end(), known_band)) {
        return failure;
    }
    failure.kind = static_cast<Kind>(kind);
    failure.height_m = LaunchFailure::height_for(static_cast<Band>(band), seed);
    return failure;
}

nlohmann::json text_changes(const std::vector<std::string>& now, std::vector<std::string>& shown)
{
    if (now.size() != shown.size()) {
        return nullptr;
    }
    nlohmann::json changes = nlohmann::json::array();
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != shown[i]) {
            changes.push_back({i, now[i]});
            shown[i] = now[i];
        }
    }
    return changes;
}

nlohmann::json constants()
{
    nlohmann::json figures = nlohmann::json::array();
    for (const std::string_view name : figure_names) {
        figures.push_back(name);
    }
    return {
        {"panels", {{"live", live_panel}, {"script", script_panel}}},
        {"change", {{"picture", picture_changed}, {"texts", texts_changed}}},
        {"figures", figures},
        {"lamp", lamp_states()},
        {"lever", {{"down", icon_value::lever_down}, {"up", icon_value::lever_up}}},
        {"cursor",
         {{"none", CURSOR_NONE},
          {"upArrow", CURSOR_UPARROW},
          {"downArrow", CURSOR_DOWNARROW},
          {"hand", CURSOR_HAND}}},
        {"phase", phase_list()},
        {"settings", setting_list()},
        {"failures", failure_list()},
        {"displayLines", display_lines()},
        // The start burst holds KEY_THROTTLE_FULL after KEY_ELEVATOR_TRIM_SET, which only
        // it sends; the abort burst holds KEY_THROTTLE_FULL too, after
        // KEY_ENGINE_AUTO_SHUTDOWN, as the release burst begins (docs/module.md).
        {"keyEvents",
         {{"start", KEY_THROTTLE_FULL},
          {"startMark", KEY_ELEVATOR_TRIM_SET},
          {"release", KEY_ENGINE_AUTO_SHUTDOWN},
          {"elevator", KEY_ELEVATOR_SET}}},
        {"tokens", {{"startGate", token::on_ground}, {"units", token::units}}},
        {"units", {{"metres", metric_units}, {"feet", 0}, {"feetPerMetre", feet_per_metre}}},
        {"teaching",
         {{"stallKmh", FlightModel::stall_speed_kmh},
          {"approachKmh", FlightModel::approach_speed_kmh}}},
    };
}

}  // namespace tarnwick::bench::page_api
