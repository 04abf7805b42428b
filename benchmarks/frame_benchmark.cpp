// What one host frame costs the module: the per-frame step of the launch controller in
// each phase, and the telemetry display's eight lines, against a host that answers
// every service at once and records nothing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "module/host_interface.h"
#include "platform/module_imports.h"

namespace {

int64_t wall_ms = 1022932800000;
double variables[1024];

void FSAPI element_service(ELEMENT_HEADER*) {}
void FSAPI element_value_service(ELEMENT_HEADER*, int32_t) {}
int32_t FSAPI trigger_key_event(uint32_t, int32_t) { return 1; }
void FSAPI lookup_var(MODULE_VAR* var) { var->var_value = variables[var->id % 1024]; }

PANELS panels = {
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
};

// The module's clock and sound library: a fixed clock and a library that always plays.
const module_imports bench_imports = {
    .context = nullptr,
    .utc_now = [](void*, int64_t* seconds, int64_t* nanoseconds) {
        *seconds = wall_ms / 1000;
        *nanoseconds = wall_ms % 1000 * 1000000;
        return true;
    },
    .sound_load = [](void*, uint32_t* handle, uint32_t, uintptr_t) {
        *handle = 1;
        return int32_t{1};
    },
    .sound_play = [](void*, uint32_t, int32_t) { return int32_t{1}; },
    .sound_set_volume = [](void*, uint32_t, int32_t) { return int32_t{0}; },
    .sound_free = [](void*, uint32_t*) { return int32_t{0}; },
};

struct Module {
    GAUGESLINKAGE* linkage = nullptr;
    ELEMENT_ICON* lever = nullptr;
    ELEMENT_STRING* lines[8] = {};
    char buffers[8][16] = {};

    Module()
    {
        register_module_imports(&bench_imports);
        void* library = dlopen(TARNWICK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::exit(1);
        }
        static_cast<GAUGESIMPORT*>(dlsym(library, "ImportTable"))->panels = &panels;
        linkage = static_cast<GAUGESLINKAGE*>(dlsym(library, "Linkage"));
        lever = reinterpret_cast<ELEMENT_ICON*>(linkage->gauge_table[0]->elements_list[0]->next_element[0]);
        for (int n = 0; n < 8; ++n) {
            lines[n] = reinterpret_cast<ELEMENT_STRING*>(linkage->gauge_table[3]->elements_list[0]->next_element[n]);
            lines[n]->string = buffers[n];
        }
        GAUGEHDR* switch_gauge = linkage->gauge_table[0];
        switch_gauge->gauge_callback(switch_gauge, PANEL_SERVICE_POST_INSTALL, 1);
    }

    void click(int area)
    {
        MOUSERECT& rect = linkage->gauge_table[0]->mouse_rect[area];
        PIXPOINT point{0, 0};
        rect.mouse_function(&point, MOUSE_LEFTSINGLE);
    }
};

Module& module()
{
    static Module loaded;
    return loaded;
}

// Phases: 0 idle, 1 pull with the margin not met (blinking, tone), 2 release phase.
void BM_LaunchUpdate(benchmark::State& state)
{
    Module& m = module();
    variables[60] = 1.0;
    variables[61] = 30.0;
    variables[343] = 50.0;
    variables[128] = 1.0;
    variables[130] = 1.0;
    variables[73] = state.range(0) == 2 ? 10000.0 : 0.0;
    m.click(2);  // stop whatever ran before
    m.lever->update_cb(m.lever);
    if (state.range(0) > 0)
        m.click(1);
    int64_t frames = 0;
    for (auto _ : state) {
        wall_ms += 16;
        benchmark::DoNotOptimize(m.lever->update_cb(m.lever));
        // a pull must not run into its time limit: start afresh every 32 s
        if (state.range(0) == 1 && ++frames % 2048 == 0) {
            state.PauseTiming();
            m.click(2);
            m.click(1);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LaunchUpdate)->Arg(0)->Arg(1)->Arg(2);

void BM_TelemetryLines(benchmark::State& state)
{
    Module& m = module();
    variables[128] = 123.56;
    variables[61] = 60.0;
    variables[73] = -12.34;
    for (auto _ : state)
        for (ELEMENT_STRING* line : m.lines)
            benchmark::DoNotOptimize(line->update_cb(line));
}
BENCHMARK(BM_TelemetryLines);

}  // namespace


BENCHMARK_MAIN();
