#include "tests/unit/fake_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "bench/core/panel_services.h"
#include "bench/os/module_imports.h"

#include <gtest/gtest.h>

#ifndef TARNWICK_MODULE_PATH
#error "TARNWICK_MODULE_PATH must name the built module"
#endif

FakeHost* FakeHost::current = nullptr;

std::string hex_id(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

namespace {

int element_index(ELEMENT_HEADER* element)
{
    // the module only ever passes the "switch" background, element 1 of its gauge
    GAUGEHDR* gauge = element->gauge_header;
    return gauge->elements_list[0] == element ? 1 : 0;
}

std::string element_name(ELEMENT_HEADER* element)
{
    return std::string(element->gauge_header->gauge_name) + " " +
           std::to_string(element_index(element));
}

// The element-list services: each writes down "service NAME ELEMENT", with the value
// after it for those that take one.
template <const char* Name, typename... Value>
void FSAPI element_service(ELEMENT_HEADER* e, Value... value)
{
    std::string line = std::string("service ") + Name + " " + element_name(e);
    ((line += " " + std::to_string(value)), ...);
    FakeHost::current->record(line);
}
constexpr char query_service[] = "query";
constexpr char install_service[] = "install";
constexpr char initialize_service[] = "initialize";
constexpr char update_service[] = "update";
constexpr char generate_service[] = "generate";
constexpr char plot_service[] = "plot";
constexpr char erase_service[] = "erase";
constexpr char kill_service[] = "kill";

int32_t FSAPI trigger_key_event(uint32_t id, int32_t value)
{
    FakeHost::current->record("event " + std::to_string(id) + " " + std::to_string(value));
    return 1;
}

void FSAPI lookup_var(MODULE_VAR* var)
{
    FakeHost::current->record("read " + std::to_string(var->id));
    FakeHost::current->read_records[var->id].insert(var);
    auto found = FakeHost::current->vars.find(var->id);
    var->var_value = found == FakeHost::current->vars.end() ? 0.0 : found->second;
}

// The module never calls another slot; a trap must not return into it, so the test
// program ends here, naming the slot.
void unserved_service(uint32_t offset)
{
    std::fprintf(stderr,
                 "the module called the host service %s, which the fake host does not serve\n",
                 std::string(tarnwick::bench::panel_service_name(offset)).c_str());
    std::abort();
}

FakeHost& host_of(void* context)
{
    return *static_cast<FakeHost*>(context);
}

// The module, loaded into this process, takes its clock and its sound library from here.
const module_imports fake_imports = {
    .context = nullptr,
    .utc_now =
        [](void* context, int64_t* seconds, int64_t* nanoseconds) {
            const int64_t ms = host_of(context).wall_ms;
            *seconds = ms / 1000;
            *nanoseconds = ms % 1000 * 1000000;
            return true;
        },
    .sound_load =
        [](void* context, uint32_t* handle, uint32_t resource_id, uintptr_t) {
            FakeHost& host = host_of(context);
            const int32_t result = host.load_result;
            *handle = result == 1 ? host.next_handle++ : 0;
            if (result == 1)
                host.handle_resource[*handle] = resource_id;
            host.record("sound load " + hex_id(resource_id) + " -> " + std::to_string(result));
            return result;
        },
    .sound_play =
        [](void* context, uint32_t handle, int32_t) {
            FakeHost& host = host_of(context);
            int32_t result = 1;
            if (!host.play_results.empty()) {
                result = host.play_results.front();
                host.play_results.pop_front();
            }
            host.record("sound play " + hex_id(host.handle_resource[handle]) + " -> " +
                        std::to_string(result));
            return result;
        },
    .sound_set_volume =
        [](void* context, uint32_t handle, int32_t volume) {
            FakeHost& host = host_of(context);
            host.record("sound volume " + hex_id(host.handle_resource[handle]) + " " +
                        std::to_string(volume));
            return int32_t{0};
        },
    .sound_free =
        [](void* context, uint32_t* handle) {
            FakeHost& host = host_of(context);
            host.record("sound free " + hex_id(host.handle_resource[*handle]));
            return int32_t{0};
        },
};

}  // namespace

FakeHost::FakeHost()
{
    // a second host would share the one loaded copy of the module, and its state
    if (current != nullptr)
        throw std::logic_error("one FakeHost at a time");
    current = this;
    imports_ = fake_imports;
    imports_.context = this;
    register_module_imports(&imports_);
    // Built as the bench builds its table, with the same traps; the services are these
    // short recorders rather than the bench's Host, which would bring a trace, a clock, a
    // sound library and its record checks into every unit test of the module.
    panels = tarnwick::bench::with_traps<unserved_service>(PANELS{
        .element_list_query = element_service<query_service>,
        .element_list_install = element_service<install_service, int32_t>,
        .element_list_initialize = element_service<initialize_service>,
        .element_list_update = element_service<update_service>,
        .element_list_generate = element_service<generate_service, int32_t>,
        .element_list_plot = element_service<plot_service>,
        .element_list_erase = element_service<erase_service>,
        .element_list_kill = element_service<kill_service>,
        .trigger_key_event = trigger_key_event,
        .lookup_var = lookup_var,
    });
    // A fresh copy of the module for every host: its state starts as at load.
    library_ = dlopen(TARNWICK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr)
        throw std::runtime_error(dlerror());
    auto* import = static_cast<GAUGESIMPORT*>(dlsym(library_, "ImportTable"));
    linkage_ = static_cast<GAUGESLINKAGE*>(dlsym(library_, "Linkage"));
    if (import == nullptr || linkage_ == nullptr)
        throw std::runtime_error("module without ImportTable or Linkage");
    import->panels = &panels;
    int buffer = 0;
    for (int g = 0; linkage_->gauge_table[g] != nullptr; ++g)
        for (ELEMENT_HEADER** list = linkage_->gauge_table[g]->elements_list[0]->next_element;
             list && *list; ++list)
            if ((*list)->element_type == ELEMENT_TYPE_STRING)
                reinterpret_cast<ELEMENT_STRING*>(*list)->string = text_buffers_[buffer++];
}

FakeHost::~FakeHost()
{
    dlclose(library_);
    register_module_imports(nullptr);
    current = nullptr;
}

GAUGEHDR& FakeHost::gauge(const std::string& name)
{
    for (int g = 0; linkage_->gauge_table[g] != nullptr; ++g)
        if (name == linkage_->gauge_table[g]->gauge_name)
            return *linkage_->gauge_table[g];
    throw std::runtime_error("no gauge " + name);
}

double FakeHost::frame()
{
    auto* lever = reinterpret_cast<ELEMENT_ICON*>(background("switch").next_element[0]);
    return lever->update_cb(lever);
}

double FakeHost::lamp()
{
    auto* face = reinterpret_cast<ELEMENT_ICON*>(background("lamp").next_element[0]);
    return face->update_cb(face);
}

namespace {

// Runs a string element's callback over a buffer filled with a marker, and fails the
// test if the callback wrote past the max_string_length + 1 bytes it was given.
std::string run_text_callback(ELEMENT_STRING* element)
{
    std::memset(element->string, 0x55, 32);
    element->update_cb(element);
    for (size_t i = element->max_string_length + 1; i < 32; ++i)
        if (static_cast<unsigned char>(element->string[i]) != 0x55)
            ADD_FAILURE() << "text callback wrote past its buffer: " << element->string;
    return element->string;
}

}  // namespace

std::string FakeHost::setup_text()
{
    return run_text_callback(
        reinterpret_cast<ELEMENT_STRING*>(background("setup").next_element[0]));
}

std::vector<std::string> FakeHost::display_texts()
{
    std::vector<std::string> texts;
    for (ELEMENT_HEADER** list = background("display").next_element; *list; ++list) {
        texts.push_back(run_text_callback(reinterpret_cast<ELEMENT_STRING*>(*list)));
    }
    return texts;
}

uint32_t FakeHost::click(const std::string& gauge_name, int area, uint32_t flags)
{
    MOUSERECT& rect = gauge(gauge_name).mouse_rect[area - 1];
    PIXPOINT point{rect.relative_box.x, rect.relative_box.y};
    return rect.mouse_function(&point, flags);
}

void FakeHost::callback(const std::string& gauge_name, int32_t service, uintptr_t extra)
{
    GAUGEHDR& header = gauge(gauge_name);
    header.gauge_callback(&header, service, extra);
}

std::vector<std::string> FakeHost::take()
{
    std::vector<std::string> lines;
    lines.swap(log);
    return lines;
}

std::vector<std::string> FakeHost::take_events()
{
    std::vector<std::string> events;
    for (std::string& line : take())
        if (line.rfind("event ", 0) == 0)
            events.push_back(line.substr(6));
    return events;
}
