// "setup": the release height selector, an LCD with two arrow buttons.
#include "gauges/gauges.h"
#include "launch/controller.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

namespace {

constexpr int32_t UNITS_METRES = 2;
constexpr double FEET_PER_METRE =
    3.3333333333333335;  // 10/3: 300, 450, 600 m show as 1000, 1500, 2000
constexpr double HEIGHT_STEP_M = 10.0;
constexpr double HEIGHT_MIN_M = 300.0;
constexpr double HEIGHT_MAX_M = 600.0;

double FSAPI height_text_callback(ELEMENT_STRING* element)
{
    const double result = element->source_var[0].var_value;
    const int32_t units = to_int32(read_var(display_units_var));
    const double height_m = release_height_m();
    const double shown = units == UNITS_METRES ? height_m : height_m * FEET_PER_METRE;
    format_fixed(element->string, element->max_string_length + 1, shown, 4, 0, true);
    return result;
}

uint32_t FSAPI height_up(PIXPOINT*, uint32_t mouse_flags)
{
    if (!(release_height_m() >= HEIGHT_MAX_M))
        set_release_height_m(release_height_m() + HEIGHT_STEP_M);
    return mouse_flags;
}

uint32_t FSAPI height_down(PIXPOINT*, uint32_t mouse_flags)
{
    if (release_height_m() > HEIGHT_MIN_M)
        set_release_height_m(release_height_m() - HEIGHT_STEP_M);
    return mouse_flags;
}

}  // namespace

static_assert(inside(SETUP_HEIGHT_TEXT, SETUP_SIZE));
constinit ELEMENT_STRING height_text = string_element(&setup_gauge,
                                                      {
                                                          .place = SETUP_HEIGHT_TEXT,
                                                          .fg_color = 0x00404040,
                                                          .bg_color = 0x00BDBDBD,
                                                          .max_string_length = 4,
                                                      },
                                                      height_text_callback);

ELEMENT_HEADER* setup_background_next[] = {&height_text.header, nullptr};

constinit ELEMENT_STATIC_IMAGE setup_background =
    gauge_background(0x1300, &setup_gauge, setup_background_next);

ELEMENT_HEADER* setup_elements[] = {&setup_background.header, nullptr};

// Repeat events step too while the button is held.
static_assert(inside(SETUP_UP_AREA, SETUP_SIZE) && inside(SETUP_DOWN_AREA, SETUP_SIZE));
constinit MOUSERECT setup_mouse_areas[] = {
    mouse_parent(),
    mouse_child(SETUP_UP_AREA, CURSOR_UPARROW, MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT, height_up),
    mouse_child(SETUP_DOWN_AREA, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE | MOUSE_DOWN_REPEAT,
                height_down),
    mouse_end_parent(),
    mouse_end_of_list(),
};

constinit GAUGEHDR setup_gauge = standard_gauge({
    .gauge_name = "setup",
    .elements_list = setup_elements,
    .size_x_mm = SETUP_SIZE_X_MM,
    .mouse_rect = setup_mouse_areas,
});
