// A host's view of a loaded module's resources, found through the module's resource
// handle (the Windows module handle, or the load address of a native module).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

// type is "SOUND" for the sounds and "#2" for bitmaps (numeric resource type 2, a DIB
// without its file header). Empty when the module has no such resource.
std::optional<std::span<const std::byte>> find_module_resource(uintptr_t module_handle, uint32_t id,
                                                               const char* type);

}  // namespace tarnwick
