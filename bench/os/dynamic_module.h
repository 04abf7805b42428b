// A module file loaded by the platform's dynamic loader, as a host loads a gauge module.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

class DynamicModule {
public:
    DynamicModule() = default;
    DynamicModule(const DynamicModule&) = delete;
    DynamicModule& operator=(const DynamicModule&) = delete;
    ~DynamicModule();

    // Loads the file, running its load-time initialisation. False with `error` set if it
    // cannot be loaded.
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return handle_ != nullptr; }
    // Unloads the file, running its unload-time work; nothing of it may be used after.
    void close();
    // The address of the exported data record `name`, or null.
    void* data_symbol(const char* name) const;
    // What the platform hands the module as its resource handle: the Windows module
    // handle, or a native module's load address.
    uintptr_t resource_handle() const { return resource_handle_; }

private:
    // Sets resource_handle_ for the module just loaded (dl builds); false with `error`
    // set if it has none it can be given.
    bool find_resource_handle(const std::string& path, std::string& error);

    void* handle_ = nullptr;
    uintptr_t resource_handle_ = 0;
};

// The module built beside the running program.
std::string default_module_path();

}  // namespace tarnwick
