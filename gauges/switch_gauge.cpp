// "switch": the launch lever. Its picture callback is the controller's per-frame step,
// so a launch runs exactly while a "switch" gauge is on the panel.
#include "gauges/gauges.h"
#include "launch/controller.h"
#include "launch/sounds.h"

namespace {

// The host calls it around the gauge's installation and removal: the end pair before
// installing, the sounds loaded once the module's resource handle is known, and freed
// before removal.
void FSAPI switch_gauge_callback(GAUGEHDR*, int32_t service_id, uintptr_t extra_data)
{
    switch (service_id) {
    case PANEL_SERVICE_PRE_INSTALL:
        send_end_pair();
        break;
    case PANEL_SERVICE_POST_INSTALL:
        load_launch_sounds(extra_data);
        break;
    case PANEL_SERVICE_PRE_KILL:
        free_launch_sounds();
        break;
    default:
        break;
    }
}

}  // namespace

constinit ELEMENT_ICON switch_lever = {
    .header =
        {
            .element_type = ELEMENT_TYPE_ICON,
            .resource_id = 0x1001,
            .position = SWITCH_LEVER,
            .gauge_header = &switch_gauge,
            .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE,
        },
    .source_var = ELEMENT_SOURCE_VAR,
    .num_icons = 2,
    .update_cb = launch_update,
};

ELEMENT_HEADER* switch_background_next[] = {&switch_lever.header, nullptr};

constinit ELEMENT_STATIC_IMAGE switch_background =
    gauge_background(0x1000, &switch_gauge, switch_background_next);

ELEMENT_HEADER* switch_elements[] = {&switch_background.header, nullptr};

// The upper half of the lever starts a launch, the lower half aborts it.
constinit MOUSERECT switch_mouse_areas[] = {
    mouse_parent(),
    mouse_child(SWITCH_START_AREA, CURSOR_UPARROW, MOUSE_LEFTSINGLE, start_launch),
    mouse_child(SWITCH_STOP_AREA, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, stop_launch),
    mouse_end_parent(),
    mouse_end_of_list(),
};

constinit GAUGEHDR switch_gauge = standard_gauge({
    .gauge_name = "switch",
    .elements_list = switch_elements,
    .size_x_mm = SWITCH_SIZE_X_MM,
    .mouse_rect = switch_mouse_areas,
    .gauge_callback = switch_gauge_callback,
});
