// The display's lines, top to bottom: what each shows, the same in a pilot's words, the
// host variable it reads (none for the launch's seconds, the module's own count), the
// unit it is shown in and its decimals. The display's `lines` in gauges/geometry.json is
// their number: the display gauge asserts the two agree, and the page names the lines
// from this table.
#pragma once

#include <stdint.h>

#include "module/host_tokens.h"

struct DisplayLine {
    const char* shows;
    const char* label;  // the same in a pilot's words
    uint32_t token;     // 0: no host variable
    const char* unit;
    int decimals;
};

inline constexpr DisplayLine display_lines[] = {
    {"engine 1 throttle lever", "Winch throttle", ENGINE1_THROTTLE_LEVER_POS, "0 to 16384", 0},
    {"engine 1 mixture lever", "Winch fuel (mixture)", ENGINE1_MIXTURE_LEVER_POS, "0 to 16384", 0},
    {"engine 1 N1", "Winch engine speed", ENGINE1_N1_RPM, "16384 = 100 %", 0},
    {"seconds since the launch started", "Time since the launch started", 0, "s", 0},
    {"elevator deflection", "Elevator", ELEVATOR_DEFLECTION, "rad", 3},
    {"airspeed", "Airspeed", AIRSPEED, "km/h", 1},
    {"altitude", "Altitude above sea level", PLANE_ALTITUDE, "m", 1},
    {"vertical speed", "Rate of climb", VERTICAL_SPEED, "m/s", 1},
};

inline constexpr int display_line_count =
    static_cast<int>(sizeof display_lines / sizeof display_lines[0]);
