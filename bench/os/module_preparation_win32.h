// How the Windows bench prepares a module it loads, kept free of <windows.h> so that
// code which sees the host's own record declarations can use it.
#pragma once

#include <cstdint>

#include "bench/os/module_imports.h"

namespace tarnwick {

// Replaces GetSystemTime in the module's import address table by a reader of the clock
// of whatever table *imports names at the time of the call, and connects the bench's
// FSSound.dll, already loaded for the module, to the same table. Complains on standard
// error about what it could not do of that, and says nothing of a clock or a sound
// library the module does not import.
void prepare_module(void* module_base, const module_imports* const* imports);

}  // namespace tarnwick
