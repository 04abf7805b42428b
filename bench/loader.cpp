#include "bench/loader.h"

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
    if (import->panels.import_id != PANELS_IMPORT_ID) {
        throw LoadError("the module " + path + "'s ImportTable has no panel services entry");
    }
    import->panels.services = services;
    for (GAUGEHDR* header : linkage_->gauge_table) {
        if (header == nullptr) {
            break;
        }
        gauges_.push_back(header);
    }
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

std::string_view gauge_name(const GAUGEHDR* header)
{
    return header != nullptr && header->gauge_name != nullptr ? std::string_view(header->gauge_name)
                                                               : std::string_view();
}

}  // namespace tarnwick::bench
