// The panel-frame harness the frame benchmarks share, natively (frame_benchmark.cpp) and
// in WebAssembly (web_frame_benchmark.cpp): a host that answers the module's services at once
// and records nothing, the module loaded with dlopen, and a flight's values per phase.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench/core/panel_services.h"
#include "bench/os/module_imports.h"
#include "module/host_interface.h"
#include "module/host_tokens.h"

namespace panel_frame {

inline int64_t wall_ms = 1022932800000;
inline double variables[1024];

// ---- The host's service table (bench/core/panel_services.h): the module's services answer
// at once, and every other slot is a trap. -----------------------------------------------

inline void FSAPI element_service(ELEMENT_HEADER*) {}
inline void FSAPI element_value_service(ELEMENT_HEADER*, int32_t) {}
inline int32_t FSAPI trigger_key_event(uint32_t, int32_t)
{
    return 1;
}
inline void FSAPI lookup_var(MODULE_VAR* var)
{
    var->var_value = variables[var->id % 1024];
}

// The module calls no other slot; were it to, the timing would mean nothing.
inline void unserved_service(uint32_t offset)
{
    const std::string_view name = tarnwick::bench::panel_service_name(offset);
    std::fprintf(stderr, "the module called the host service %.*s, which no benchmark serves\n",
                 static_cast<int>(name.size()), name.data());
    std::exit(1);
}

// Built as the bench builds its table, with the same traps; the services answer and
// record nothing, where the bench's trace every call: a timing of the module's own work.
inline PANELS panels = tarnwick::bench::with_traps<unserved_service>(PANELS{
    .element_list_query = element_service,
    .element_list_install = element_value_service,
    .element_list_initialize = element_service,
    .element_list_update = element_service,
    .element_list_generate = element_value_service,
    .element_list_plot = element_service,
    .element_list_erase = element_service,
    .element_list_kill = element_service,
    .trigger_key_event = trigger_key_event,
    .lookup_var = lookup_var,
});

// The module's clock and sound library: a fixed clock and a library that always plays.
inline const module_imports bench_imports = {
    .context = nullptr,
    .utc_now =
        [](void*, int64_t* seconds, int64_t* nanoseconds) {
            *seconds = wall_ms / 1000;
            *nanoseconds = wall_ms % 1000 * 1000000;
            return true;
        },
    .sound_load =
        [](void*, uint32_t* handle, uint32_t, uintptr_t) {
            *handle = 1;
            return int32_t{1};
        },
    .sound_play = [](void*, uint32_t, int32_t) { return int32_t{1}; },
    .sound_set_volume = [](void*, uint32_t, int32_t) { return int32_t{0}; },
    .sound_free = [](void*, uint32_t*) { return int32_t{0}; },
};

// ---- end of the service table ----------------------------------------------------------

struct Module {
    GAUGESLINKAGE* linkage = nullptr;
    ELEMENT_ICON* lever = nullptr;
    ELEMENT_STRING* lines[8] = {};
    // The icons and strings of the four gauges, in the order the host updates them.
    std::vector<ELEMENT_HEADER*> panel_elements;
    char buffers[16][16] = {};

    explicit Module(const char* path)
    {
        register_module_imports(&bench_imports);
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::exit(1);
        }
        static_cast<GAUGESIMPORT*>(dlsym(library, "ImportTable"))->panels = &panels;
        linkage = static_cast<GAUGESLINKAGE*>(dlsym(library, "Linkage"));
        lever = reinterpret_cast<ELEMENT_ICON*>(
            linkage->gauge_table[0]->elements_list[0]->next_element[0]);
        for (int n = 0; n < 8; ++n)
            lines[n] = reinterpret_cast<ELEMENT_STRING*>(
                linkage->gauge_table[3]->elements_list[0]->next_element[n]);
        for (int g = 0; linkage->gauge_table[g] != nullptr; ++g)
            add_elements(linkage->gauge_table[g]->elements_list);
        size_t strings = 0;
        for (ELEMENT_HEADER* element : panel_elements)
            if (element->element_type == ELEMENT_TYPE_STRING)
                reinterpret_cast<ELEMENT_STRING*>(element)->string = buffers[strings++];
        GAUGEHDR* switch_gauge = linkage->gauge_table[0];
        switch_gauge->gauge_callback(switch_gauge, PANEL_SERVICE_POST_INSTALL, 1);
    }

    void add_elements(ELEMENT_HEADER** list)
    {
        for (; list != nullptr && *list != nullptr; ++list) {
            const uint32_t type = (*list)->element_type;
            if (type == ELEMENT_TYPE_ICON || type == ELEMENT_TYPE_STRING)
                panel_elements.push_back(*list);
            add_elements((*list)->next_element);
        }
    }

    void click(int area)
    {
        MOUSERECT& rect = linkage->gauge_table[0]->mouse_rect[area];
        PIXPOINT point{0, 0};
        rect.mouse_function(&point, MOUSE_LEFTSINGLE);
    }

    // One element as the host updates it: the source variable it names, then its callback.
    static double update_element(ELEMENT_HEADER* element)
    {
        if (element->element_type == ELEMENT_TYPE_ICON) {
            auto* icon = reinterpret_cast<ELEMENT_ICON*>(element);
            icon->source_var.var_value = variables[icon->source_var.id % 1024];
            return icon->update_cb(icon);
        }
        auto* text = reinterpret_cast<ELEMENT_STRING*>(element);
        text->source_var[0].var_value = variables[text->source_var[0].id % 1024];
        return text->update_cb(text);
    }

    // Every element of every gauge, in the host's order.
    static double panel_frame(const std::vector<ELEMENT_HEADER*>& elements)
    {
        double sum = 0.0;
        for (ELEMENT_HEADER* element : elements)
            sum += update_element(element);
        return sum;
    }
    double panel_frame() { return panel_frame(panel_elements); }
};

// The module at `path`, loaded once.
inline Module& module(const char* path)
{
    static Module loaded(path);
    return loaded;
}

// Phases: 0 idle, 1 pull with the margin not met (blinking, tone), 2 release phase.
enum Phase { IDLE = 0, PULL = 1, RELEASE = 2 };

// A flight of FLIGHT_FRAMES frames per phase, so the values the module reads and formats
// change from frame to frame as in a launch.
constexpr int FLIGHT_FRAMES = 512;
constexpr uint32_t FLIGHT_TOKENS[] = {AIRSPEED,
                                      PLANE_ALTITUDE,
                                      ENGINE1_THROTTLE_LEVER_POS,
                                      ENGINE1_MIXTURE_LEVER_POS,
                                      ENGINE1_N1_RPM,
                                      ELEVATOR_DEFLECTION,
                                      VERTICAL_SPEED};
using Flight = double[3][FLIGHT_FRAMES][7];

inline const Flight& flight()
{
    static Flight values;
    static const bool made = [] {
        for (int k = 0; k < FLIGHT_FRAMES; ++k) {
            const double at_rest[7] = {0.0, 120.0, 0.0, 1200.0, 0.0, 1.0, 0.0};
            // speed below the reference's margin, climbing below the release height
            const double pull[7] = {40.0 + 0.01 * k,          120.0 + 0.4 * k,  5000.0 + 3.7 * k,
                                    1200.0 - 0.9 * k,         1500.0 + 2.3 * k, 1.4 + 0.0013 * k,
                                    256.0 * (10.0 + 0.07 * k)};
            // above the release height, the cable still on
            const double release[7] = {58.0 - 0.01 * k,          600.0 + 0.1 * k, 4000.0 - 7.0 * k,
                                       300.0 - 0.5 * k,          500.0 - 1.5 * k, 1.2 - 0.0003 * k,
                                       256.0 * (20.0 - 0.03 * k)};
            for (int i = 0; i < 7; ++i) {
                values[IDLE][k][i] = at_rest[i];
                values[PULL][k][i] = pull[i];
                values[RELEASE][k][i] = release[i];
            }
        }
        return true;
    }();
    (void)made;
    return values;
}

// The host's own work before each frame, the same in a panel frame and in its floor: the
// clock moves on and the flight's values change.
inline void host_frame(Phase phase, int64_t frame)
{
    wall_ms += 16;
    const double* values = flight()[phase][frame % FLIGHT_FRAMES];
    for (int i = 0; i < 7; ++i)
        variables[FLIGHT_TOKENS[i]] = values[i];
}

inline void enter(Module& m, Phase phase)
{
    variables[AIRCRAFT_ON_GROUND] = 1.0;
    variables[AMBIENT_WIND_VEL] = 51.3;
    variables[GROUND_ALTITUDE] = 120.0 * 256.0;
    variables[DISPLAY_UNITS] = 2.0;
    host_frame(phase, 0);
    m.click(2);  // stop whatever ran before
    m.lever->update_cb(m.lever);
    if (phase != IDLE)
        m.click(1);
}

}  // namespace panel_frame
