// The key events the module sends, by the host's published names; their meaning inside
// the host is the host's. Shared with every substitute host, whose trace prints the
// numbers.
#pragma once

#include <stdint.h>

enum : uint32_t {
    KEY_THROTTLE_FULL = 65596,
    KEY_THROTTLE_DECR = 65602,
    KEY_THROTTLE_CUT = 65604,
    KEY_ELEVATOR_SET = 65694,
    KEY_AILERON_SET = 65695,
    KEY_RUDDER_SET = 65696,
    KEY_ELEVATOR_TRIM_SET = 65706,
    KEY_MIXTURE_DECR = 65777,
    KEY_MIXTURE_LEAN = 65778,
    KEY_PANEL_2 = 65907,
    KEY_SPOILERS_OFF = 66065,
    KEY_ENGINE_AUTO_START = 66224,
    KEY_AILERON_TRIM_LEFT = 66276,
    KEY_AILERON_TRIM_RIGHT = 66277,
    KEY_RUDDER_TRIM_LEFT = 66278,
    KEY_RUDDER_TRIM_RIGHT = 66279,
    KEY_ENGINE_AUTO_SHUTDOWN = 66531,
};
