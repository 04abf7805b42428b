// WebAssembly's memory is one range from 0: what lies below its size can be read.
#include <cstdint>

#include "bench/os/readable_memory.h"

namespace tarnwick {

bool readable(const void* address, std::size_t size)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t memory_size = __builtin_wasm_memory_size(0) * 65536;
    return address != nullptr && at <= memory_size && size <= memory_size - at;
}

}  // namespace tarnwick
