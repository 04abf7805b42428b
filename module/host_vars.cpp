#include "module/host_vars.h"

#include "module/host_tokens.h"

constinit MODULE_VAR display_units_var = {.id = DISPLAY_UNITS};
constinit MODULE_VAR vertical_speed_var = {.id = VERTICAL_SPEED};
constinit MODULE_VAR plane_altitude_var = {.id = PLANE_ALTITUDE};
constinit MODULE_VAR airspeed_var = {.id = AIRSPEED};
constinit MODULE_VAR ground_altitude_var = {.id = GROUND_ALTITUDE};
constinit MODULE_VAR ambient_wind_vel_var = {.id = AMBIENT_WIND_VEL};
constinit MODULE_VAR engine1_throttle_lever_pos_var = {.id = ENGINE1_THROTTLE_LEVER_POS};
constinit MODULE_VAR engine1_mixture_lever_pos_var = {.id = ENGINE1_MIXTURE_LEVER_POS};
constinit MODULE_VAR engine1_n1_rpm_var = {.id = ENGINE1_N1_RPM};
constinit MODULE_VAR elevator_deflection_var = {.id = ELEVATOR_DEFLECTION};
constinit MODULE_VAR engine1_throttle_lever_pos_release_var = {.id = ENGINE1_THROTTLE_LEVER_POS};
constinit MODULE_VAR engine1_mixture_lever_pos_release_var = {.id = ENGINE1_MIXTURE_LEVER_POS};
constinit MODULE_VAR aircraft_on_ground_var = {.id = AIRCRAFT_ON_GROUND};
