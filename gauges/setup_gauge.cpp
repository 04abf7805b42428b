// "setup": the release height selector, an LCD with two arrow buttons.
#include "gauges/gauges.h"
#include "launch/launch_state.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

namespace {

constexpr int32_t UNITS_METRES = 2;
constexpr double FEET_PER_METRE = 3.3333333333333335;  // 10/3: 300, 450, 600 m show as 1000, 1500, 2000
constexpr double HEIGHT_STEP_M = 10.0;
constexpr double HEIGHT_MIN_M = 300.0;
constexpr double HEIGHT_MAX_M = 600.0;

double FSAPI height_text_callback(ELEMENT_STRING* element)
{
    const double result = element->source_var[0].var_value;
    const int32_t units = to_int32(read_var(units_var));
    const double shown = units == UNITS_METRES ? release_height_m : release_height_m * FEET_PER_METRE;
    format_fixed(element->string, element->max_string_length + 1, shown, 4, 0, true);
    return result;
}

uint32_t FSAPI height_up(PIXPOINT*, uint32_t mouse_flags)
{
    if (!(release_height_m >= HEIGHT_MAX_M))
        release_height_m += HEIGHT_STEP_M;
    return mouse_flags;
}

uint32_t FSAPI height_down(PIXPOINT*, uint32_t mouse_flags)
{
    if (release_height_m > HEIGHT_MIN_M)
        release_height_m -= HEIGHT_STEP_M;
    return mouse_flags;
}

}  // namespace

ELEMENT_STRING height_text = {
    {ELEMENT_TYPE_STRING, -1, {18, 21}, IMAGE_USE_ERASE, &setup_gauge, nullptr, nullptr, 0},
    370,
    150,
    4,
    {{1, 0.0, nullptr}, {0, 0.0, nullptr}, {0, 0.0, nullptr}},
    0x00404040,
    0x00BDBDBD,
    0x00404040,
    "Quartz",
    FW_NORMAL,
    DEFAULT_CHARSET,
    DT_CENTER | DT_VCENTER | DT_SINGLELINE,
    height_text_callback,
    nullptr,
};

ELEMENT_HEADER* setup_background_next[] = {&height_text.header, nullptr};

ELEMENT_STATIC_IMAGE setup_background = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0x1300, {0, 0}, IMAGE_USE_TRANSPARENCY, &setup_gauge, setup_background_next, nullptr, 0},
};

ELEMENT_HEADER* setup_elements[] = {&setup_background.header, nullptr};

// Repeat events step too while the button is held.
MOUSERECT setup_mouse_areas[] = {
    MOUSE_PARENT_ENTRY,
    MOUSE_CHILD_ENTRY(400, 8, 82, 82, CURSOR_UPARROW, MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT, height_up),
    MOUSE_CHILD_ENTRY(400, 95, 82, 82, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT, height_down),
    MOUSE_END_PARENT_ENTRY,
    MOUSE_END_OF_LIST_ENTRY,
};

GAUGEHDR setup_gauge = GAUGE_HEADER("setup", setup_elements, 100, setup_mouse_areas, nullptr);
