// "display": eight unlabelled lines of live values. Line 1 samples all eight, so a pass
// that updates line 1 first shows one consistent sampling.
#include "gauges/gauges.h"
#include "launch/controller.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

namespace {

double telemetry_values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

constexpr double KNOTS_TO_KMH = 1.852;
constexpr double TOKEN65_SCALE = 256.0;
constexpr int LINE_WIDTH = 8;

void sample_telemetry(void)
{
    telemetry_values[0] = read_var(token128_var);
    telemetry_values[1] = read_var(token130_var);
    telemetry_values[2] = read_var(token135_var);
    telemetry_values[3] = static_cast<double>(launch_seconds());
    telemetry_values[4] = read_var(token782_var);
    telemetry_values[5] = read_var(speed_var) * KNOTS_TO_KMH;
    telemetry_values[6] = read_var(altitude_var);
    telemetry_values[7] = read_var(token65_var) / TOKEN65_SCALE;
}

// Decimals shown on lines 1 to 8.
constexpr int LINE_DECIMALS[8] = {0, 0, 0, 0, 3, 1, 1, 1};

double show_line(ELEMENT_STRING* element, int line)
{
    const double value = telemetry_values[line - 1];
    format_fixed(element->string, element->max_string_length + 1, value, LINE_WIDTH,
                 LINE_DECIMALS[line - 1], false);
    return value;
}

// The string callback of line `line`; line 1 samples all eight first.
template <int line>
double FSAPI telemetry_text_callback(ELEMENT_STRING* element)
{
    if constexpr (line == 1) {
        sample_telemetry();
    }
    return show_line(element, line);
}

}  // namespace

// Line n stands at y 12 + 20 (n - 1), 120 x 20, black on white, nine characters at most.
constexpr ELEMENT_STRING telemetry_line(int n, STRING_UPDATE_CALLBACK callback)
{
    return string_element(&display_gauge,
                          {
                              .position = {5, 12 + 20 * (n - 1)},
                              .size = {120, 20},
                              .fg_color = 0x00000000,
                              .bg_color = 0x00FFFFFF,
                              .max_string_length = 9,
                          },
                          callback);
}

constinit ELEMENT_STRING telemetry_lines[8] = {
    telemetry_line(1, telemetry_text_callback<1>), telemetry_line(2, telemetry_text_callback<2>),
    telemetry_line(3, telemetry_text_callback<3>), telemetry_line(4, telemetry_text_callback<4>),
    telemetry_line(5, telemetry_text_callback<5>), telemetry_line(6, telemetry_text_callback<6>),
    telemetry_line(7, telemetry_text_callback<7>), telemetry_line(8, telemetry_text_callback<8>),
};

ELEMENT_HEADER* display_background_next[] = {
    &telemetry_lines[0].header, &telemetry_lines[1].header, &telemetry_lines[2].header,
    &telemetry_lines[3].header, &telemetry_lines[4].header, &telemetry_lines[5].header,
    &telemetry_lines[6].header, &telemetry_lines[7].header, nullptr,
};

constinit ELEMENT_STATIC_IMAGE display_background =
    gauge_background(0x1100, &display_gauge, display_background_next);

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
    .size_x_mm = 128,
    .mouse_rect = display_mouse_areas,
});
