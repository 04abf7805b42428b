// The launch controller: the per-frame step, the lever's two click operations, and the
// few readings of the launch state that the other gauges show or change.
#pragma once

#include <stdint.h>

#include "launch/lamp_pictures.h"
#include "module/host_interface.h"

// The lever's picture is its position less one.
enum class lever_position : int32_t {
    down = 1,
    up = 2,
};

// The switch lever's icon callback: advances the launch by one frame and returns the
// lever's picture.
double FSAPI launch_update(ELEMENT_ICON* element);
uint32_t FSAPI start_launch(PIXPOINT* point, uint32_t mouse_flags);
uint32_t FSAPI stop_launch(PIXPOINT* point, uint32_t mouse_flags);

lamp_picture lamp_state(void);
uint32_t launch_seconds(void);
double release_height_m(void);
void set_release_height_m(double height_m);
// A click on the lamp: toggles the latch while the lamp is green.
void toggle_lamp_latch(void);
// The pair of key events that ends a release; the switch gauge sends it before it is
// installed too.
void send_end_pair(void);
