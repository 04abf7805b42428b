// "display": eight unlabelled lines of live values. Line 1 samples all eight, so a pass
// that updates line 1 first shows one consistent sampling.
#include "gauges/gauges.h"
#include "launch/launch_state.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

double telemetry_values[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

namespace {

constexpr double KNOTS_TO_KMH = 1.852;
constexpr double TOKEN65_SCALE = 256.0;
constexpr int LINE_WIDTH = 8;

void sample_telemetry(void)
{
    telemetry_values[0] = read_var(token128_var);
    telemetry_values[1] = read_var(token130_var);
    telemetry_values[2] = read_var(token135_var);
    telemetry_values[3] = static_cast<double>(launch_seconds);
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
    format_fixed(element->string, element->max_string_length + 1, value, LINE_WIDTH, LINE_DECIMALS[line - 1], false);
    return value;
}

double FSAPI telemetry_text_callback_1(ELEMENT_STRING* element)
{
    sample_telemetry();
    return show_line(element, 1);
}

double FSAPI telemetry_text_callback_2(ELEMENT_STRING* element) { return show_line(element, 2); }
double FSAPI telemetry_text_callback_3(ELEMENT_STRING* element) { return show_line(element, 3); }
double FSAPI telemetry_text_callback_4(ELEMENT_STRING* element) { return show_line(element, 4); }
double FSAPI telemetry_text_callback_5(ELEMENT_STRING* element) { return show_line(element, 5); }
double FSAPI telemetry_text_callback_6(ELEMENT_STRING* element) { return show_line(element, 6); }
double FSAPI telemetry_text_callback_7(ELEMENT_STRING* element) { return show_line(element, 7); }
double FSAPI telemetry_text_callback_8(ELEMENT_STRING* element) { return show_line(element, 8); }

}  // namespace

// Line n stands at y 12 + 20 (n - 1), 120 x 20, black on white, nine characters at most.
#define TELEMETRY_LINE(n, callback)                                                                      \
    {                                                                                                    \
        {ELEMENT_TYPE_STRING, -1, {5, 12 + 20 * ((n)-1)}, IMAGE_USE_ERASE, &display_gauge, nullptr, nullptr, 0}, \
            120, 20, 9, {{1, 0.0, nullptr}, {0, 0.0, nullptr}, {0, 0.0, nullptr}}, 0x00000000, 0x00FFFFFF,   \
            0x00000000, "Quartz", FW_NORMAL, DEFAULT_CHARSET, DT_CENTER | DT_VCENTER | DT_SINGLELINE, callback, \
            nullptr                                                                                      \
    }

ELEMENT_STRING telemetry_line[8] = {
    TELEMETRY_LINE(1, telemetry_text_callback_1), TELEMETRY_LINE(2, telemetry_text_callback_2),
    TELEMETRY_LINE(3, telemetry_text_callback_3), TELEMETRY_LINE(4, telemetry_text_callback_4),
    TELEMETRY_LINE(5, telemetry_text_callback_5), TELEMETRY_LINE(6, telemetry_text_callback_6),
    TELEMETRY_LINE(7, telemetry_text_callback_7), TELEMETRY_LINE(8, telemetry_text_callback_8),
};

ELEMENT_HEADER* display_background_next[] = {
    &telemetry_line[0].header, &telemetry_line[1].header, &telemetry_line[2].header, &telemetry_line[3].header,
    &telemetry_line[4].header, &telemetry_line[5].header, &telemetry_line[6].header, &telemetry_line[7].header,
    nullptr,
};

ELEMENT_STATIC_IMAGE display_background = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0x1100, {0, 0}, IMAGE_USE_TRANSPARENCY, &display_gauge, display_background_next, nullptr, 0},
};

ELEMENT_HEADER* display_elements[] = {&display_background.header, nullptr};

MOUSERECT display_mouse_areas[] = {
    MOUSE_PARENT_ENTRY,
    MOUSE_END_PARENT_ENTRY,
    MOUSE_END_OF_LIST_ENTRY,
};

GAUGEHDR display_gauge = GAUGE_HEADER("display", display_elements, 128, display_mouse_areas, nullptr);
