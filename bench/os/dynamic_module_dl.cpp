// Loading a module with the dl functions, shared by the POSIX and web builds; each says
// in its own file what the module's resource handle is.
#include <dlfcn.h>

#include "bench/os/dynamic_module.h"

namespace tarnwick {

DynamicModule::~DynamicModule()
{
    close();
}

void DynamicModule::close()
{
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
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
        // A message is one line: emscripten's loader adds the JavaScript error on lines
        // of its own.
        std::size_t line_end = 0;
        while ((line_end = error.find('\n')) != std::string::npos) {
            error.replace(line_end, 1, line_end + 1 < error.size() ? ": " : "");
        }
        return false;
    }
    if (!find_resource_handle(path, error)) {
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

void* DynamicModule::data_symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace tarnwick
