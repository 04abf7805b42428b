#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>

#include "bench/os/dynamic_module.h"

namespace tarnwick {

// A native module's resource handle is its load address.
bool DynamicModule::find_resource_handle(const std::string& path, std::string& error)
{
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        error = "cannot find the load address of " + path;
        return false;
    }
    resource_handle_ = static_cast<uintptr_t>(map->l_addr);
    return true;
}

std::string default_module_path()
{
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    std::string directory = ".";
    if (length > 0) {
        directory.assign(buffer.data(), static_cast<std::size_t>(length));
        directory.erase(directory.rfind('/'));
    }
    return directory + "/tarnwick.so";
}

}  // namespace tarnwick
