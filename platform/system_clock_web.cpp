#include "platform/system_clock.h"
#include "platform/web_imports.h"

// The host that loaded the module tells the time: the page's clock, or a scripted one.
utc_reading platform_utc_now(void)
{
    utc_reading now{0, 0};
    web_utc_now(&now.seconds, &now.milliseconds);
    return now;
}
