#include <windows.h>

#include "platform/system_clock.h"

// GetSystemTime is UTC: no zone, no daylight-saving step, no time_t range limit.
utc_reading platform_utc_now(void)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    const int64_t days = days_from_civil(now.wYear, now.wMonth, now.wDay);
    const int64_t seconds = days * 86400 + now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
    return utc_reading{seconds, now.wMilliseconds};
}
