// "switch": the launch lever. Its picture callback is the controller's per-frame step,
// so a launch runs exactly while a "switch" gauge is on the panel.
#include "gauges/gauges.h"
#include "launch/launch_state.h"
#include "launch/sounds.h"


ELEMENT_ICON switch_lever = {
    {ELEMENT_TYPE_ICON, 0x1001, {0, 7}, IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE, &switch_gauge, nullptr, nullptr, 0},
    2,
    {1, 0.0, nullptr},
    launch_update,
    0,
    0.0,
    0.0,
};

ELEMENT_HEADER* switch_background_next[] = {&switch_lever.header, nullptr};

ELEMENT_STATIC_IMAGE switch_background = {
    {ELEMENT_TYPE_STATIC_IMAGE, 0x1000, {0, 0}, IMAGE_USE_TRANSPARENCY, &switch_gauge, switch_background_next, nullptr, 0},
};

ELEMENT_HEADER* switch_elements[] = {&switch_background.header, nullptr};

MOUSERECT switch_mouse_areas[] = {
    MOUSE_PARENT_ENTRY,
    MOUSE_CHILD_ENTRY(0, 0, 37, 37, CURSOR_UPARROW, MOUSE_LEFTSINGLE, start_launch),
    MOUSE_CHILD_ENTRY(0, 37, 37, 37, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, stop_launch),
    MOUSE_END_PARENT_ENTRY,
    MOUSE_END_OF_LIST_ENTRY,
};

GAUGEHDR switch_gauge = GAUGE_HEADER("switch", switch_elements, 100, switch_mouse_areas, switch_gauge_callback);
