// How the Windows bench prepares a module it loads, kept free of <windows.h> so that
// code which sees the host's own record declarations can use it.
#pragma once

#include <cstdint>

#include "platform/fssound_bench.h"

namespace tarnwick {

// The UTC instant the module's GetSystemTime reads; false hands it the system's clock.
using ScriptedClock = bool (*)(int64_t& seconds, int64_t& nanoseconds);

// Replaces GetSystemTime in the module's import address table by a reader of `clock`,
// and connects the bench's FSSound.dll, already loaded for the module, to `sounds`.
// Complains on standard error about what it could not do.
void prepare_module(void* module_base, ScriptedClock clock, const fssound_bench_library* sounds);

// Standard input, output and error byte for byte: "\n" stays "\n", ^Z ends nothing.
void use_binary_stdio();

}  // namespace tarnwick
