#include "bench/os/module_resources.h"
#include "bench/os/resource_directory.h"
#include "bench/os/web_modules.h"

namespace tarnwick {

// Only a handle that a loaded module's directory answers to is read: a script may hand
// the module any number as its handle.
std::optional<std::span<const std::byte>> find_module_resource(uintptr_t module_handle, uint32_t id,
                                                               const char* type)
{
    const auto resources = loaded_module_resources(module_handle);
    if (!resources || type == nullptr) {
        return std::nullopt;
    }
    return find_in_resource_directory(*resources, id, type);
}

}  // namespace tarnwick
