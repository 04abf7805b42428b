#include "bench/web/page_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/model/flight_model.h"
#include "bench/model/timeline.h"
#include "gauges/display_lines.h"
#include "launch/lamp_pictures.h"
#include "module/host_interface.h"
#include "module/host_tokens.h"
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

// Each picture's number by its state's name, and the glass colours by picture number.
nlohmann::json lamp_states()
{
    nlohmann::json states = nlohmann::json::object();
    nlohmann::json colours = nlohmann::json::array();
    for (int number = 0; number < lamp_picture_count; ++number) {
        colours.push_back(css_colour(lamp_glass_rgb(number)));
    }
    for (const LampPicture& picture : lamp_pictures) {
        states[picture.state] = static_cast<int>(picture.picture);
    }
    states["colours"] = colours;
    return states;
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

// The host's tokens by their names, with the unit of each value.
nlohmann::json token_table()
{
    nlohmann::json tokens = nlohmann::json::object();
    for (const HostToken& token : host_tokens) {
        tokens[token.name] = {{"id", token.id}, {"unit", token.unit}};
    }
    return tokens;
}

// The display's lines: each in a pilot's words with its unit, and for developers what
// the module reads for it, by the host's name.
nlohmann::json display_key()
{
    nlohmann::json lines = nlohmann::json::array();
    for (const DisplayLine& line : display_lines) {
        const HostToken* token = host_token_by_id(line.token);
        lines.push_back({{"label", std::string(line.label) + ", " + line.unit},
                         {"host", token ? std::string(line.shows) + " (" + token->name + ")"
                                        : std::string("the module's own clock")}});
    }
    return lines;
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
        {"displayLines", display_key()},
        // The start burst holds KEY_THROTTLE_FULL after KEY_ELEVATOR_TRIM_SET, which only
        // it sends; the abort burst holds KEY_THROTTLE_FULL too, after
        // KEY_ENGINE_AUTO_SHUTDOWN, as the release burst begins (docs/module.md).
        {"keyEvents",
         {{"start", KEY_THROTTLE_FULL},
          {"startMark", KEY_ELEVATOR_TRIM_SET},
          {"release", KEY_ENGINE_AUTO_SHUTDOWN},
          {"elevator", KEY_ELEVATOR_SET}}},
        {"tokens", token_table()},
        {"units", {{"metres", metric_units}, {"feet", 0}, {"feetPerMetre", feet_per_metre}}},
        {"teaching",
         {{"stallKmh", FlightModel::stall_speed_kmh},
          {"approachKmh", FlightModel::approach_speed_kmh}}},
    };
}

}  // namespace tarnwick::bench::page_api
