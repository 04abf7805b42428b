// The module's host variable records; its key events are in module/key_events.h.
#pragma once

#include "module/host_interface.h"

// Host variables, each named after its token's host name (module/host_tokens.h) and
// refreshed with lookup_var immediately before it is read. The two engine levers have
// two records each, the telemetry's and the release test's (`_release_var`), so a read
// of one never refreshes the other.
extern MODULE_VAR display_units_var;
extern MODULE_VAR vertical_speed_var;
extern MODULE_VAR plane_altitude_var;
extern MODULE_VAR airspeed_var;
extern MODULE_VAR ground_altitude_var;
extern MODULE_VAR ambient_wind_vel_var;
extern MODULE_VAR engine1_throttle_lever_pos_var;
extern MODULE_VAR engine1_mixture_lever_pos_var;
extern MODULE_VAR engine1_n1_rpm_var;
extern MODULE_VAR elevator_deflection_var;
extern MODULE_VAR engine1_throttle_lever_pos_release_var;
extern MODULE_VAR engine1_mixture_lever_pos_release_var;
extern MODULE_VAR aircraft_on_ground_var;
