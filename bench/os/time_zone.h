// The process's local time zone, named by its IANA name.
#pragma once

#include <string_view>

namespace tarnwick {

// Whether `name` is a zone the system knows (a plain relative name, no "..").
bool time_zone_exists(std::string_view name);
// Local time of the process from now on is in that zone.
void set_time_zone(std::string_view name);

}  // namespace tarnwick
