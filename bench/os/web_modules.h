// The resource directories of the web modules loaded so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

// The resource directory of the loaded module whose resource handle this is; empty for
// any other handle.
std::optional<std::span<const std::byte>> loaded_module_resources(uintptr_t resource_handle);

}  // namespace tarnwick
