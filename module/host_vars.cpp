#include "module/host_vars.h"

MODULE_VAR units_var = {335, 0.0, nullptr};
MODULE_VAR token65_var = {65, 0.0, nullptr};
MODULE_VAR altitude_var = {73, 0.0, nullptr};
MODULE_VAR speed_var = {61, 0.0, nullptr};
MODULE_VAR ground_altitude_var = {2, 0.0, nullptr};
MODULE_VAR ref_speed_var = {343, 0.0, nullptr};
MODULE_VAR token128_var = {128, 0.0, nullptr};
MODULE_VAR token130_var = {130, 0.0, nullptr};
MODULE_VAR token135_var = {135, 0.0, nullptr};
MODULE_VAR token782_var = {782, 0.0, nullptr};
MODULE_VAR token128_stop_var = {128, 0.0, nullptr};
MODULE_VAR token130_stop_var = {130, 0.0, nullptr};
MODULE_VAR start_gate_var = {60, 0.0, nullptr};
