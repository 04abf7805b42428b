#include "bench/web/page_api.h"

#include <cmath>
#include <cstdio>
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
                        {"unit", setting.unit},
                        {"min", setting.min},
                        {"max", setting.max},
                        {"step", setting.step},
                        {"value", setting.value}});
    }
    return list;
}

// The display's eight lines: what the host's variable means and its unit, as the module
// shows it (gauges/display_gauge.cpp).
nlohmann::json display_lines()
{
    return {
        "engine 1 throttle lever (token 128), 0 to 16384",
        "engine 1 mixture lever (token 130), 0 to 16384",
        "engine 1 N1 (token 135), 16384 = 100 %",
        "seconds since the launch started, s",
        "elevator deflection (token 782), rad",
        "airspeed (token 61), km/h",
        "altitude (token 73), m",
        "vertical speed (token 65), m/s",
    };
}

}  // namespace

bool in_range(const Setting& setting, double value, std::string& message)
{
    if (std::isfinite(value) && value >= setting.min && value <= setting.max) {
        return true;
    }
    message = std::string(setting.label) + " " + figure_text(value) + " " +
              std::string(setting.unit) +
              " is outside what the launch takes: " + figure_text(setting.min) + " to " +
              figure_text(setting.max) + " " + std::string(setting.unit);
    return false;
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
        {"phase",
         {{"atRest", static_cast<int>(FlightModel::Phase::hooked_at_rest)},
          {"groundRun", static_cast<int>(FlightModel::Phase::ground_run)},
          {"climb", static_cast<int>(FlightModel::Phase::climb)},
          {"freeFlight", static_cast<int>(FlightModel::Phase::free_flight)},
          {"landed", static_cast<int>(FlightModel::Phase::landed)}}},
        {"settings", setting_list()},
        {"displayLines", display_lines()},
        {"keyEvents",
         {{"start", KEY_THROTTLE_FULL},
          {"release", KEY_ENGINE_AUTO_SHUTDOWN},
          {"elevator", KEY_ELEVATOR_SET}}},
        {"tokens", {{"startGate", token::start_gate}, {"units", token::units}}},
        {"units", {{"metres", 2}, {"feet", 0}}},
    };
}

}  // namespace tarnwick::bench::page_api
