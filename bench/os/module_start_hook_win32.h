// A Windows host's one chance to adjust a module before any of the module's own code
// runs: the loader has mapped it and bound its imports, but has not yet started its C++
// run-time start-up, its load-time initialiser or DllMain.
#pragma once

namespace tarnwick {

using ModuleStartHook = void (*)(void* module_base);

// Every later DynamicModule::open calls `hook` with the module's base address at that
// moment; a load during which the loader gives no such moment fails.
void set_module_start_hook(ModuleStartHook hook);

}  // namespace tarnwick
