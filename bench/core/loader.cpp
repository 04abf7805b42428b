#include "bench/core/loader.h"

#include <algorithm>
#include <utility>

namespace tarnwick::bench {

LoadedModule::LoadedModule(const std::string& path, PANELS* services)
{
    std::string error;
    if (!file_.open(path, error)) {
        throw LoadError("cannot load the module " + path + ": " + error);
    }
    linkage_ = static_cast<GAUGESLINKAGE*>(file_.data_symbol("Linkage"));
    if (linkage_ == nullptr) {
        throw LoadError("the module " + path + " exports no Linkage");
    }
    auto* import = static_cast<GAUGESIMPORT*>(file_.data_symbol("ImportTable"));
    if (import == nullptr) {
        throw LoadError("the module " + path + " exports no ImportTable");
    }
    if (import->panels_id != PANELS_IMPORT_ID) {
        throw LoadError("the module " + path + "'s ImportTable has no panel services entry");
    }
    import->panels = services;
    // The gauge table runs up to its first null, however long the module made it.
    constexpr std::size_t max_gauges = 1024;
    GAUGEHDR* const* table = linkage_->gauge_table;
    for (std::size_t i = 0; i < max_gauges && table[i] != nullptr; ++i) {
        gauges_.push_back(table[i]);
    }
    if (linkage_->module_init != nullptr) {
        linkage_->module_init();
    }
}

LoadedModule::~LoadedModule()
{
    unload();
}

void LoadedModule::unload()
{
    if (linkage_ == nullptr) {
        return;
    }
    const GAUGESLINKAGE* const linkage = std::exchange(linkage_, nullptr);
    gauges_.clear();
    if (linkage->module_deinit != nullptr) {
        linkage->module_deinit();
    }
    file_.close();
}

GAUGEHDR* LoadedModule::find_gauge(std::string_view name) const
{
    for (GAUGEHDR* header : gauges_) {
        if (gauge_name(header) == name) {
            return header;
        }
    }
    return nullptr;
}

std::vector<std::string_view> LoadedModule::gauge_names() const
{
    std::vector<std::string_view> names;
    for (const GAUGEHDR* header : gauges_) {
        const std::string_view name = gauge_name(header);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

std::string_view gauge_name(const GAUGEHDR* header)
{
    return header != nullptr && header->gauge_name != nullptr ? std::string_view(header->gauge_name)
                                                              : std::string_view();
}

}  // namespace tarnwick::bench
