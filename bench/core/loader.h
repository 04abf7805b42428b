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
    // Loads the file (its load-time initialisation runs now) and hands it `services`
    // through ImportTable. Throws LoadError.
    LoadedModule(const std::string& path, PANELS* services);

    uintptr_t resource_handle() const { return file_.resource_handle(); }
    // The first header of the gauge table with this name, or null.
    GAUGEHDR* find_gauge(std::string_view name) const;
    // The names of the gauge table, in its order, each once.
    std::vector<std::string_view> gauge_names() const;

private:
    DynamicModule file_;
    std::vector<GAUGEHDR*> gauges_;  // the gauge table of Linkage, up to its first null
};

// The gauge's name as its header gives it; empty if it has none.
std::string_view gauge_name(const GAUGEHDR* header);

}  // namespace tarnwick::bench
