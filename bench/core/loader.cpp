#include "bench/core/loader.h"

#include <algorithm>
#include <utility>

#include "bench/os/readable_memory.h"

namespace tarnwick::bench {

namespace {

// The longest name a gauge may have, as far as a name is checked to be readable.
constexpr std::size_t max_name_bytes = 4096;

}  // namespace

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
        // Every name is read to find a gauge: each header and name is checked first.
        if (!readable(table[i], sizeof(GAUGEHDR))) {
            throw LoadError("the module " + path + "'s gauge table has its entry " +
                            std::to_string(i + 1) + " at " + address_text(table[i]) +
                            ", which cannot be read");
        }
        const char* name = table[i]->gauge_name;
        if (name != nullptr && !readable_string(name, max_name_bytes)) {
            throw LoadError("the module " + path + "'s gauge " + std::to_string(i + 1) +
                            " has its name at " + address_text(name) + ", which cannot be read");
        }
        gauges_.push_back(table[i]);
    }
    if (gauges_.empty()) {
        throw LoadError(
            "the module " + path +
            " has no gauges: the first entry of Linkage's gauge table is null. A module "
            "built for 64 bits lays its records out at their natural alignment (8-byte "
            "pointers); one packed at the published 32-bit layout is read there as zeros");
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
