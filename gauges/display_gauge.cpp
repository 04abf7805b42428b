// "display": DISPLAY_LINES unlabelled lines of live values (gauges/display_lines.h). Line 1 samples them
// all, so a pass that updates line 1 first shows one consistent sampling.
#include <array>
#include <utility>

#include "gauges/display_lines.h"
#include "gauges/gauges.h"
#include "launch/controller.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

namespace {

// A line's value is sampled here and its decimals are set below.
double telemetry_values[DISPLAY_LINES] = {};

constexpr double KNOTS_TO_KMH = 1.852;
constexpr double VERTICAL_SPEED_SCALE = 256.0;
constexpr int LINE_WIDTH = 8;

void sample_telemetry(void)
{
    telemetry_values[0] = read_var(engine1_throttle_lever_pos_var);
    telemetry_values[1] = read_var(engine1_mixture_lever_pos_var);
    telemetry_values[2] = read_var(engine1_n1_rpm_var);
    telemetry_values[3] = static_cast<double>(launch_seconds());
    telemetry_values[4] = read_var(elevator_deflection_var);
    telemetry_values[5] = read_var(airspeed_var) * KNOTS_TO_KMH;
    telemetry_values[6] = read_var(plane_altitude_var);
    telemetry_values[7] = read_var(vertical_speed_var) / VERTICAL_SPEED_SCALE;
}

static_assert(display_line_count == DISPLAY_LINES,
              "gauges/display_lines.h describes every line of gauges/geometry.json");

// Each line's decimals, taken out of the table so that only the numbers are compiled in.
constexpr std::array<int, DISPLAY_LINES> LINE_DECIMALS = [] {
    std::array<int, DISPLAY_LINES> decimals = {};
    for (int line = 0; line < DISPLAY_LINES; ++line)
        decimals[line] = display_lines[line].decimals;
    return decimals;
}();

double show_line(ELEMENT_STRING* element, int line)
{
    const double value = telemetry_values[line - 1];
    format_fixed(element->string, element->max_string_length + 1, value, LINE_WIDTH,
                 LINE_DECIMALS[line - 1], false);
    return value;
}

// The string callback of line `line`; line 1 samples them all first.
template <int line>
double FSAPI telemetry_text_callback(ELEMENT_STRING* element)
{
    if constexpr (line == 1) {
        sample_telemetry();
    }
    return show_line(element, line);
}

}  // namespace

// The lines stand one below the other, black on white, inside the background's frame
// (two pixels wide), nine characters at most.
constexpr PIXBOX ALL_LINES = {DISPLAY_FIRST_LINE.x, DISPLAY_FIRST_LINE.y, DISPLAY_FIRST_LINE.width,
                              DISPLAY_FIRST_LINE.height + (DISPLAY_LINES - 1) * DISPLAY_LINE_PITCH};
static_assert(inside(ALL_LINES, {DISPLAY_SIZE.x - 2, DISPLAY_SIZE.y - 2}),
              "every display line inside the display's background");

constexpr ELEMENT_STRING telemetry_line(int n, STRING_UPDATE_CALLBACK callback)
{
    return string_element(
        &display_gauge,
        {
            .place = {DISPLAY_FIRST_LINE.x, DISPLAY_FIRST_LINE.y + DISPLAY_LINE_PITCH * (n - 1),
                      DISPLAY_FIRST_LINE.width, DISPLAY_FIRST_LINE.height},
            .fg_color = 0x00000000,
            .bg_color = 0x00FFFFFF,
            .max_string_length = 9,
        },
        callback);
}

template <int... index>
constexpr std::array<ELEMENT_STRING, sizeof...(index)> telemetry_line_records(
    std::integer_sequence<int, index...>)
{
    return {telemetry_line(index + 1, telemetry_text_callback<index + 1>)...};
}

constinit std::array<ELEMENT_STRING, DISPLAY_LINES> telemetry_lines =
    telemetry_line_records(std::make_integer_sequence<int, DISPLAY_LINES>{});

template <int... index>
constexpr std::array<ELEMENT_HEADER*, sizeof...(index) + 1> telemetry_line_list(
    std::integer_sequence<int, index...>)
{
    return {&telemetry_lines[index].header..., nullptr};
}

constinit std::array<ELEMENT_HEADER*, DISPLAY_LINES + 1> display_background_next =
    telemetry_line_list(std::make_integer_sequence<int, DISPLAY_LINES>{});

constinit ELEMENT_STATIC_IMAGE display_background =
    gauge_background(0x1100, &display_gauge, display_background_next.data());

ELEMENT_HEADER* display_elements[] = {&display_background.header, nullptr};

// No click areas: the list holds only the whole-gauge parent.
constinit MOUSERECT display_mouse_areas[] = {
    mouse_parent(),
    mouse_end_parent(),
    mouse_end_of_list(),
};

constinit GAUGEHDR display_gauge = standard_gauge({
    .gauge_name = "display",
    .elements_list = display_elements,
    .size_x_mm = DISPLAY_SIZE_X_MM,
    .mouse_rect = display_mouse_areas,
});
