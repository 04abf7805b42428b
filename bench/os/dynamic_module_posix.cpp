#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>

#include "bench/os/dynamic_module.h"

namespace tarnwick {

DynamicModule::~DynamicModule()
{
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool DynamicModule::open(const std::string& path, std::string& error)
{
    // A path without a slash would make dlopen search the library path instead.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot load " + path;
        return false;
    }
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        error = "cannot find the load address of " + path;
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    resource_handle_ = static_cast<uintptr_t>(map->l_addr);
    return true;
}

void* DynamicModule::data_symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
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
