// A web module is a side module that the program loads with dlopen
// (dynamic_module_dl.cpp).
#include <dlfcn.h>
#include <emscripten.h>

#include <cstdlib>
#include <vector>

#include "bench/os/dynamic_module.h"
#include "bench/os/web_modules.h"
#include "platform/native_resources.h"

namespace tarnwick {

namespace {

std::vector<std::span<const std::byte>>& loaded_resources()
{
    static std::vector<std::span<const std::byte>> loaded;
    return loaded;
}

}  // namespace

// A web module's resource handle is the address of the resource directory it exports.
bool DynamicModule::find_resource_handle(const std::string&, std::string&)
{
    const auto* resources =
        static_cast<const std::byte*>(dlsym(handle_, TARNWICK_WEB_RESOURCES_SYMBOL));
    const auto* size =
        static_cast<const uint32_t*>(dlsym(handle_, TARNWICK_WEB_RESOURCES_SIZE_SYMBOL));
    if (resources != nullptr && size != nullptr) {
        resource_handle_ = reinterpret_cast<uintptr_t>(resources);
        loaded_resources().emplace_back(resources, *size);
    }
    return true;
}

std::optional<std::span<const std::byte>> loaded_module_resources(uintptr_t resource_handle)
{
    for (const auto& resources : loaded_resources()) {
        if (reinterpret_cast<uintptr_t>(resources.data()) == resource_handle) {
            return resources;
        }
    }
    return std::nullopt;
}

// The folder the program's script was loaded from (under node), or the page's own.
EM_JS(char*, web_program_directory, (),
      { return allocateUTF8(typeof scriptDirectory == "string" ? scriptDirectory : ""); });

std::string default_module_path()
{
    char* directory = web_program_directory();
    std::string path = directory != nullptr ? directory : "";
    std::free(directory);
    if (path.empty()) {
        path = "./";
    } else if (path.back() != '/') {
        path += '/';
    }
    return path + "tarnwick.wasm";
}

}  // namespace tarnwick
