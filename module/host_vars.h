// The module's vocabulary towards the aircraft: host variable records and key event ids.
#pragma once

#include "module/host_interface.h"

// Host variables, each refreshed with lookup_var immediately before it is read. Tokens
// 128 and 130 have two records each: the telemetry's and the release test's, so a read
// of one never refreshes the other.
extern MODULE_VAR units_var;            // 335
extern MODULE_VAR token65_var;          // 65
extern MODULE_VAR altitude_var;         // 73
extern MODULE_VAR speed_var;            // 61
extern MODULE_VAR ground_altitude_var;  // 2
extern MODULE_VAR ref_speed_var;        // 343
extern MODULE_VAR token128_var;         // 128
extern MODULE_VAR token130_var;         // 130
extern MODULE_VAR token135_var;         // 135
extern MODULE_VAR token782_var;         // 782
extern MODULE_VAR token128_stop_var;    // 128
extern MODULE_VAR token130_stop_var;    // 130
extern MODULE_VAR start_gate_var;       // 60

// Key events; their meaning inside the host is the host's.
enum : uint32_t {
    KEY_EVENT_65596 = 65596,
    KEY_EVENT_65602 = 65602,
    KEY_EVENT_65604 = 65604,
    KEY_EVENT_65694 = 65694,
    KEY_EVENT_65695 = 65695,
    KEY_EVENT_65696 = 65696,
    KEY_EVENT_65706 = 65706,
    KEY_EVENT_65777 = 65777,
    KEY_EVENT_65778 = 65778,
    KEY_EVENT_65907 = 65907,
    KEY_EVENT_66065 = 66065,
    KEY_EVENT_66224 = 66224,
    KEY_EVENT_66276 = 66276,
    KEY_EVENT_66277 = 66277,
    KEY_EVENT_66278 = 66278,
    KEY_EVENT_66279 = 66279,
    KEY_EVENT_66531 = 66531,
};
