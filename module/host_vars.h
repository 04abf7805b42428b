// The module's host variable records; its key events are in module/key_events.h.
#pragma once

#include "module/host_interface.h"

// Host variables (module/host_tokens.h names their tokens), each refreshed with
// lookup_var immediately before it is read. The two engine levers have two records
// each: the telemetry's and the release test's, so a read of one never refreshes the
// other.
extern MODULE_VAR units_var;            // DISPLAY_UNITS
extern MODULE_VAR token65_var;          // VERTICAL_SPEED
extern MODULE_VAR altitude_var;         // PLANE_ALTITUDE
extern MODULE_VAR speed_var;            // AIRSPEED
extern MODULE_VAR ground_altitude_var;  // GROUND_ALTITUDE
extern MODULE_VAR ref_speed_var;        // AMBIENT_WIND_VEL
extern MODULE_VAR token128_var;         // ENGINE1_THROTTLE_LEVER_POS
extern MODULE_VAR token130_var;         // ENGINE1_MIXTURE_LEVER_POS
extern MODULE_VAR token135_var;         // ENGINE1_N1_RPM
extern MODULE_VAR token782_var;         // ELEVATOR_DEFLECTION
extern MODULE_VAR token128_stop_var;    // ENGINE1_THROTTLE_LEVER_POS
extern MODULE_VAR token130_stop_var;    // ENGINE1_MIXTURE_LEVER_POS
extern MODULE_VAR start_gate_var;       // AIRCRAFT_ON_GROUND
