// The system's UTC time of day, the one reading the launch clock takes.
#pragma once

#include <stdint.h>

struct utc_reading {
    int64_t seconds;        // since 1970-01-01 00:00:00 UTC
    uint16_t milliseconds;  // 0 to 999
};

struct utc_reading platform_utc_now(void);

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before it).
// Plain integer arithmetic, so no C-library time conversion and no 2038 limit.
static inline int64_t days_from_civil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = (unsigned)(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + (int64_t)day_of_era - 719468;
}
