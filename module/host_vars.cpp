#include "module/host_vars.h"

constinit MODULE_VAR units_var = {.id = 335};
constinit MODULE_VAR token65_var = {.id = 65};
constinit MODULE_VAR altitude_var = {.id = 73};
constinit MODULE_VAR speed_var = {.id = 61};
constinit MODULE_VAR ground_altitude_var = {.id = 2};
constinit MODULE_VAR ref_speed_var = {.id = 343};
constinit MODULE_VAR token128_var = {.id = 128};
constinit MODULE_VAR token130_var = {.id = 130};
constinit MODULE_VAR token135_var = {.id = 135};
constinit MODULE_VAR token782_var = {.id = 782};
constinit MODULE_VAR token128_stop_var = {.id = 128};
constinit MODULE_VAR token130_stop_var = {.id = 130};
constinit MODULE_VAR start_gate_var = {.id = 60};
