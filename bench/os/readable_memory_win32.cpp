// The system's map of the address space: committed pages that may be read.
#include <windows.h>

#include <cstdint>

#include "bench/os/readable_memory.h"

namespace tarnwick {

bool readable(const void* address, std::size_t size)
{
    if (address == nullptr) {
        return false;
    }
    constexpr DWORD readable_protection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                          PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                          PAGE_EXECUTE_WRITECOPY;
    auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t end = at + size;
    if (end < at) {
        return false;
    }
    for (;;) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0 ||
            region.State != MEM_COMMIT || (region.Protect & readable_protection) == 0 ||
            (region.Protect & PAGE_GUARD) != 0) {
            return false;
        }
        const std::uintptr_t next =
            reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next >= end || next <= at) {
            break;
        }
        at = next;
    }
    return true;
}

}  // namespace tarnwick
