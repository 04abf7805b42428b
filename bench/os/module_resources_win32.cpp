#include <windows.h>

#include "bench/os/module_resources.h"

namespace tarnwick {

namespace {

// Only the base of a module loaded in this process is a usable handle; anything else a
// script hands the module would make the resource functions read wild memory.
bool is_loaded_module(uintptr_t handle)
{
    HMODULE found = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    return GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(handle), &found) != 0 &&
           reinterpret_cast<uintptr_t>(found) == handle;
}

}  // namespace

std::optional<std::span<const std::byte>> find_module_resource(uintptr_t module_handle, uint32_t id,
                                                               const char* type)
{
    // Resource ids are 16-bit; a larger one would be taken for a name's address.
    if (module_handle == 0 || type == nullptr || id == 0 || id > 0xFFFF ||
        !is_loaded_module(module_handle)) {
        return std::nullopt;
    }
    HMODULE module = reinterpret_cast<HMODULE>(module_handle);
    // "#2" names the numeric type 2 (bitmaps), as FindResource reads it.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (resource == nullptr) {
        return std::nullopt;
    }
    HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return std::nullopt;
    }
    return std::span<const std::byte>(static_cast<const std::byte*>(data), size);
}

}  // namespace tarnwick
