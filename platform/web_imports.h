// What a web build of the module imports from the program that loads it, beside the
// sound library: a web module has no system clock of its own to read.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The UTC time now: seconds since 1970 and milliseconds 0 to 999.
void web_utc_now(int64_t* seconds, uint16_t* milliseconds);

#ifdef __cplusplus
}
#endif
