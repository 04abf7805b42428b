#include "module/host_vars.h"

#include "module/host_tokens.h"

constinit MODULE_VAR units_var = {.id = DISPLAY_UNITS};
constinit MODULE_VAR token65_var = {.id = VERTICAL_SPEED};
constinit MODULE_VAR altitude_var = {.id = PLANE_ALTITUDE};
constinit MODULE_VAR speed_var = {.id = AIRSPEED};
constinit MODULE_VAR ground_altitude_var = {.id = GROUND_ALTITUDE};
constinit MODULE_VAR ref_speed_var = {.id = AMBIENT_WIND_VEL};
constinit MODULE_VAR token128_var = {.id = ENGINE1_THROTTLE_LEVER_POS};
constinit MODULE_VAR token130_var = {.id = ENGINE1_MIXTURE_LEVER_POS};
constinit MODULE_VAR token135_var = {.id = ENGINE1_N1_RPM};
constinit MODULE_VAR token782_var = {.id = ELEVATOR_DEFLECTION};
constinit MODULE_VAR token128_stop_var = {.id = ENGINE1_THROTTLE_LEVER_POS};
constinit MODULE_VAR token130_stop_var = {.id = ENGINE1_MIXTURE_LEVER_POS};
constinit MODULE_VAR start_gate_var = {.id = AIRCRAFT_ON_GROUND};
