// Loading the module the way the host does: by its two exported records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/failure.h"
#include "bench/os/dynamic_module.h"
#include "module/host_interface.h"

namespace tarnwick::bench {

// The module could not be loaded or is not a gauge module.
class LoadError : public Failure {
public:
    using Failure::Failure;
};

class LoadedModule {
public:
    // Loads the file (its load-time initialisation runs now), hands it `services`
    // through ImportTable, reads Linkage and then calls its init routine, as the host
    // does before it creates any gauge. Throws LoadError.
    LoadedModule(const std::string& path, PANELS* services);
    // Calls the deinit routine, if `unload` has not, and unloads the file.
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    // The module's end while the run can still stop and report it: the deinit routine,
    // then the file unloaded (its unload-time work runs now). Nothing of the module is
    // used afterwards.
    void unload();

    uintptr_t resource_handle() const { return file_.resource_handle(); }
    // The first header of the gauge table with this name, or null.
    GAUGEHDR* find_gauge(std::string_view name) const;
    // The names of the gauge table, in its order, each once.
    std::vector<std::string_view> gauge_names() const;

private:
    DynamicModule file_;
    const GAUGESLINKAGE* linkage_ = nullptr;
    std::vector<GAUGEHDR*> gauges_;  // the gauge table of Linkage, up to its first null
};

// The gauge's name as its header gives it; empty if it has none.
std::string_view gauge_name(const GAUGEHDR* header);

}  // namespace tarnwick::bench
