#include "bench/os/resource_directory.h"

#include <cstring>

#include "platform/native_resources.h"

namespace tarnwick {

namespace {

bool type_matches(const char (&entry_type)[16], const char* wanted)
{
    const std::size_t length = std::strlen(wanted);
    if (length > sizeof entry_type || std::memcmp(entry_type, wanted, length) != 0) {
        return false;
    }
    for (std::size_t i = length; i < sizeof entry_type; ++i) {
        if (entry_type[i] != '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::span<const std::byte>> find_in_resource_directory(
    std::span<const std::byte> descriptor, uint32_t id, const char* type)
{
    if (descriptor.size() < sizeof(native_resource_directory)) {
        return std::nullopt;
    }
    native_resource_directory directory{};
    std::memcpy(&directory, descriptor.data(), sizeof directory);
    const std::size_t room = (descriptor.size() - sizeof directory) / sizeof(native_resource_entry);
    if (directory.magic != TARNWICK_RESOURCE_MAGIC || directory.count > room) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < directory.count; ++i) {
        native_resource_entry entry{};
        std::memcpy(&entry, descriptor.data() + sizeof directory + i * sizeof entry, sizeof entry);
        if (entry.id != id || !type_matches(entry.type, type)) {
            continue;
        }
        if (entry.offset > descriptor.size() || entry.size > descriptor.size() - entry.offset) {
            return std::nullopt;
        }
        return descriptor.subspan(entry.offset, entry.size);
    }
    return std::nullopt;
}

}  // namespace tarnwick
