// The resource directory a native or web module carries (platform/native_resources.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

// The resource `id` of `type` in the directory `descriptor`; empty when it has none or
// the directory does not hold together.
std::optional<std::span<const std::byte>> find_in_resource_directory(
    std::span<const std::byte> descriptor, uint32_t id, const char* type);

}  // namespace tarnwick
