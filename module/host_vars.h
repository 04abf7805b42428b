// The module's host variable records; its key events are in module/key_events.h.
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
