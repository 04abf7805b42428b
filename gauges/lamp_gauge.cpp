// "lamp": the launch state as a coloured lamp; a click on the green lamp toggles the latch.
#include "gauges/gauges.h"
#include "launch/controller.h"

namespace {

double FSAPI lamp_state_callback(ELEMENT_ICON*)
{
    return static_cast<double>(static_cast<uint16_t>(lamp_state()));
}

uint32_t FSAPI lamp_click(PIXPOINT*, uint32_t mouse_flags)
{
    toggle_lamp_latch();
    return mouse_flags;
}

}  // namespace

// Picture k of the face is lamp state k; the off picture is the background itself.
constinit ELEMENT_ICON lamp_face = {
    .header =
        {
            .element_type = ELEMENT_TYPE_ICON,
            .resource_id = 0x1200,
            .position = LAMP_FACE,
            .gauge_header = &lamp_gauge,
            .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE,
        },
    .source_var = ELEMENT_SOURCE_VAR,
    .num_icons = 4,
    .update_cb = lamp_state_callback,
};

ELEMENT_HEADER* lamp_background_next[] = {&lamp_face.header, nullptr};

constinit ELEMENT_STATIC_IMAGE lamp_background =
    gauge_background(0x1200, &lamp_gauge, lamp_background_next);

ELEMENT_HEADER* lamp_elements[] = {&lamp_background.header, nullptr};

static_assert(inside(LAMP_CLICK_AREA, LAMP_SIZE));
constinit MOUSERECT lamp_mouse_areas[] = {
    mouse_parent(),
    mouse_child(LAMP_CLICK_AREA, CURSOR_HAND, MOUSE_LEFTSINGLE, lamp_click),
    mouse_end_parent(),
    mouse_end_of_list(),
};

constinit GAUGEHDR lamp_gauge = standard_gauge({
    .gauge_name = "lamp",
    .elements_list = lamp_elements,
    .size_x_mm = LAMP_SIZE_X_MM,
    .mouse_rect = lamp_mouse_areas,
});
