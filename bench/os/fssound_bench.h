// The bench's substitute FSSound.dll: it exports the sound library's operations by the
// same export numbers as the real one and hands every call to the host's registered
// module imports, which the bench connects by the one named export,
// fssound_bench_connect.
#pragma once

#include <stdint.h>

#include "bench/os/module_imports.h"

#ifdef __cplusplus
extern "C" {
#endif

// Every call goes to the sound library of whatever table *imports names at that moment,
// so a host registered later is reached too; a null table disconnects.
typedef void (*fssound_bench_connect_function)(const struct module_imports* const* imports);
#define FSSOUND_BENCH_CONNECT "fssound_bench_connect"

#ifdef __cplusplus
}
#endif
