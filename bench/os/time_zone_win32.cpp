#include <stdlib.h>
#include <time.h>

#include "bench/os/time_zone.h"

namespace tarnwick {

// Windows has no IANA zone database of its own, so the Windows bench knows UTC only.
// Nothing it writes depends on the zone: the module reads UTC.
bool time_zone_exists(std::string_view name)
{
    return name == "UTC";
}

void set_time_zone(std::string_view /*name*/)
{
    _putenv_s("TZ", "UTC0");
    _tzset();
}

}  // namespace tarnwick
