// The launch state: module-wide, statically allocated, idle at load.
#pragma once

#include <stdint.h>

#include "module/host_interface.h"

enum : uint16_t {
    LAMP_OFF = 0,
    LAMP_YELLOW = 1,
    LAMP_RED = 2,
    LAMP_GREEN = 3,
};

enum : int32_t {
    SWITCH_DOWN = 1,
    SWITCH_UP = 2,
};

extern uint16_t lamp_state;
extern int32_t switch_position;
extern int32_t launch_active;       // pull phase, and release phase until reported done
extern int32_t release_active;      // release phase and release tail
extern int32_t blink_on;
extern int32_t release_sound_done;  // since the lamp last turned green
extern int32_t lamp_latch;
extern uint32_t launch_seconds;
extern uint32_t release_start_second;
extern float ground_altitude_m;
extern double release_height_m;
extern int32_t blink_stamp;
extern int32_t burst_stamp;
extern int32_t second_stamp;

double FSAPI launch_update(ELEMENT_ICON* element);
uint32_t FSAPI start_launch(PIXPOINT* point, uint32_t mouse_flags);
uint32_t FSAPI stop_launch(PIXPOINT* point, uint32_t mouse_flags);
// The state side of a click on the lamp.
void toggle_lamp_latch(void);
