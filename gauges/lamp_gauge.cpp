// "lamp": the launch state as a coloured lamp; a click on the green lamp toggles the latch.
#include "gauges/gauges.h"
#include "launch/launch_state.h"

namespace {

double FSAPI lamp_state_callback(ELEMENT_ICON*)
{
    return static_cast<double>(lamp_state);
}

uint32_t FSAPI lamp_click(PIXPOINT*, uint32_t mouse_flags)
{
    toggle_lamp_latch();
    return mouse_flags;
}

}  // namespace

ELEMENT_ICON lamp_face = {
    {ELEMENT_TYPE_ICON, 0x1200, {0, 7}, IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE, &lamp_gauge, nullptr, nullptr, 0},
    4,
    {1, 0.0, nullptr},
    lamp_state_callback,
    0,
    0.0,
    0.0,
};

ELEMENT_HEADER* lamp_background_next[] = {&lamp_face.header, nullptr};

ELEMENT_STATIC_IMAGE lamp_background = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0x1200, {0, 0}, IMAGE_USE_TRANSPARENCY, &lamp_gauge, lamp_background_next, nullptr, 0},
};

ELEMENT_HEADER* lamp_elements[] = {&lamp_background.header, nullptr};

MOUSERECT lamp_mouse_areas[] = {
    MOUSE_PARENT_ENTRY,
    MOUSE_CHILD_ENTRY(0, 0, 200, 200, CURSOR_HAND, MOUSE_LEFTSINGLE, lamp_click),
    MOUSE_END_PARENT_ENTRY,
    MOUSE_END_OF_LIST_ENTRY,
};

GAUGEHDR lamp_gauge = GAUGE_HEADER("lamp", lamp_elements, 25, lamp_mouse_areas, nullptr);
