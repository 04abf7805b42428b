// A Windows build of the module takes GetSystemTime from KERNEL32 and its sounds from
// FSSound.dll. Before the module's own start-up runs, every module the bench loads gets
// GetSystemTime pointed at the registered clock and the bench's FSSound.dll connected to
// the registered sound library; the module file is not changed.
#include "bench/os/module_imports.h"
#include "bench/os/module_preparation_win32.h"
#include "bench/os/module_start_hook_win32.h"

namespace {

const module_imports* registered = nullptr;

void on_module_start(void* module_base)
{
    tarnwick::prepare_module(module_base, &registered);
}

}  // namespace

const module_imports* register_module_imports(const module_imports* imports)
{
    const module_imports* previous = registered;
    registered = imports;
    tarnwick::set_module_start_hook(on_module_start);
    return previous;
}
