// What one host frame costs the module, against a host that answers every service at
// once and records nothing: the per-frame step of the launch controller in each phase,
// the telemetry display's eight lines, a frame's number texts alone, and a whole panel
// frame beside its floor, the host's own share of the same work, and beside a module
// that knows every answer, which costs all but the module's own computing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/os/module_imports.h"
#include "module/host_interface.h"
#include "module/number_text.h"

namespace {

int64_t wall_ms = 1022932800000;
double variables[1024];

// ---- The host's service table: every service answers at once. ----------------------

void FSAPI element_service(ELEMENT_HEADER*) {}
void FSAPI element_value_service(ELEMENT_HEADER*, int32_t) {}
int32_t FSAPI trigger_key_event(uint32_t, int32_t)
{
    return 1;
}
void FSAPI lookup_var(MODULE_VAR* var)
{
    var->var_value = variables[var->id % 1024];
}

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

    Module()
    {
        register_module_imports(&bench_imports);
        // TARNWICK_MODULE times another build of the module, say an older one, with
        // this very benchmark.
        const char* path = std::getenv("TARNWICK_MODULE");
        void* library = dlopen(path != nullptr && *path != '\0' ? path : TARNWICK_MODULE_PATH,
                               RTLD_NOW | RTLD_LOCAL);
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

Module& module()
{
    static Module loaded;
    return loaded;
}

// Phases: 0 idle, 1 pull with the margin not met (blinking, tone), 2 release phase.
enum Phase { IDLE = 0, PULL = 1, RELEASE = 2 };

// A flight of FLIGHT_FRAMES frames per phase, so the values the module reads and formats
// change from frame to frame as in a launch.
constexpr int FLIGHT_FRAMES = 512;
constexpr uint32_t FLIGHT_TOKENS[] = {61, 73, 128, 130, 135, 782, 65};
using Flight = double[3][FLIGHT_FRAMES][7];

const Flight& flight()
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

void enter(Module& m, Phase phase)
{
    variables[60] = 1.0;
    variables[343] = 51.3;
    variables[2] = 120.0 * 256.0;
    variables[335] = 2.0;
    host_frame(phase, 0);
    m.click(2);  // stop whatever ran before
    m.lever->update_cb(m.lever);
    if (phase != IDLE)
        m.click(1);
}

// A pull must not run into its time limit: start afresh every 32 s.
void keep_pulling(benchmark::State& state, Module& m, Phase phase, int64_t frame)
{
    if (phase == PULL && frame % 2048 == 0) {
        state.PauseTiming();
        m.click(2);
        m.click(1);
        state.ResumeTiming();
    }
}

void BM_LaunchUpdate(benchmark::State& state)
{
    Module& m = module();
    const auto phase = static_cast<Phase>(state.range(0));
    enter(m, phase);
    int64_t frame = 0;
    for (auto _ : state) {
        host_frame(phase, ++frame);
        benchmark::DoNotOptimize(m.lever->update_cb(m.lever));
        keep_pulling(state, m, phase, frame);
    }
}
BENCHMARK(BM_LaunchUpdate)->Arg(IDLE)->Arg(PULL)->Arg(RELEASE);

void BM_TelemetryLines(benchmark::State& state)
{
    Module& m = module();
    enter(m, PULL);
    int64_t frame = 0;
    for (auto _ : state) {
        host_frame(PULL, ++frame);
        for (ELEMENT_STRING* line : m.lines)
            benchmark::DoNotOptimize(line->update_cb(line));
    }
}
BENCHMARK(BM_TelemetryLines);

// The nine number texts of a panel frame alone, made by the module's formatter from the
// values a frame of the flight shows: the display's eight lines and the setup's LCD.
void BM_NumberTexts(benchmark::State& state)
{
    const auto phase = static_cast<Phase>(state.range(0));
    constexpr int WIDTHS[9] = {8, 8, 8, 8, 8, 8, 8, 8, 4};
    constexpr int DECIMALS[9] = {0, 0, 0, 0, 3, 1, 1, 1, 0};
    double shown[FLIGHT_FRAMES][9];
    for (int k = 0; k < FLIGHT_FRAMES; ++k) {
        const double* v = flight()[phase][k];  // 61, 73, 128, 130, 135, 782, 65
        const double line_values[9] = {v[2],         v[3], v[4],         12.0 + k / 60, v[5],
                                       v[0] * 1.852, v[1], v[6] / 256.0, 1500.0};
        std::memcpy(shown[k], line_values, sizeof line_values);
    }
    char texts[9][16];
    int64_t frame = 0;
    for (auto _ : state) {
        const double* values = shown[frame++ % FLIGHT_FRAMES];
        for (int n = 0; n < 9; ++n)
            format_fixed(texts[n], n < 8 ? 10 : 5, values[n], WIDTHS[n], DECIMALS[n], n == 8);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NumberTexts)->Arg(IDLE)->Arg(PULL)->Arg(RELEASE);

// The host services one panel frame asks for and the texts it leaves, frame by frame
// over one flight, taken down by services that record before they answer.
constexpr size_t LINE_TEXT_BYTES = 10;  // nine characters and the terminating zero
constexpr size_t LCD_TEXT_BYTES = 5;    // the setup's four digits

struct FrameRecord {
    std::vector<MODULE_VAR*> reads;
    std::vector<std::pair<uint32_t, int32_t>> events;
    char texts[8][16];
    // Per element of the panel, in the host's order: where its reads and events end, and
    // the text it left.
    std::vector<size_t> reads_end;
    std::vector<size_t> events_end;
    std::vector<std::array<char, 16>> element_texts;
};
std::vector<FrameRecord>* recording = nullptr;

void FSAPI recording_lookup_var(MODULE_VAR* var)
{
    recording->back().reads.push_back(var);
    lookup_var(var);
}

int32_t FSAPI recording_trigger_key_event(uint32_t event_id, int32_t value)
{
    recording->back().events.emplace_back(event_id, value);
    return trigger_key_event(event_id, value);
}

std::vector<FrameRecord> record_flight(Module& m, Phase phase)
{
    std::vector<FrameRecord> records;
    recording = &records;
    panels.lookup_var = recording_lookup_var;
    panels.trigger_key_event = recording_trigger_key_event;
    for (int64_t frame = 1; frame <= FLIGHT_FRAMES; ++frame) {
        FrameRecord& record = records.emplace_back();
        host_frame(phase, frame);
        for (ELEMENT_HEADER* element : m.panel_elements) {
            Module::update_element(element);
            record.reads_end.push_back(record.reads.size());
            record.events_end.push_back(record.events.size());
            std::array<char, 16>& text = record.element_texts.emplace_back();
            if (element->element_type == ELEMENT_TYPE_STRING)
                std::memcpy(text.data(), reinterpret_cast<ELEMENT_STRING*>(element)->string,
                            text.size());
        }
        for (int n = 0; n < 8; ++n)
            std::memcpy(record.texts[n], m.lines[n]->string, sizeof record.texts[n]);
    }
    panels.lookup_var = lookup_var;
    panels.trigger_key_event = trigger_key_event;
    recording = nullptr;
    return records;
}

void count_services(benchmark::State& state, const std::vector<FrameRecord>& records)
{
    double reads = 0;
    double events = 0;
    for (const FrameRecord& record : records) {
        reads += static_cast<double>(record.reads.size());
        events += static_cast<double>(record.events.size());
    }
    state.counters["reads"] = reads / static_cast<double>(records.size());
    state.counters["events"] = events / static_cast<double>(records.size());
}

// The flight of a phase as the module flies it, recorded before the clock starts.
std::vector<FrameRecord> recorded_flight(benchmark::State& state, Module& m, Phase phase)
{
    enter(m, phase);
    std::vector<FrameRecord> records = record_flight(m, phase);
    count_services(state, records);
    return records;
}

// The whole panel: the switch's step, the lamp, the LCD and the display's eight lines.
void BM_PanelFrame(benchmark::State& state)
{
    Module& m = module();
    const auto phase = static_cast<Phase>(state.range(0));
    enter(m, phase);
    count_services(state, record_flight(m, phase));
    int64_t frame = 0;
    for (auto _ : state) {
        host_frame(phase, ++frame);
        benchmark::DoNotOptimize(m.panel_frame());
        keep_pulling(state, m, phase, frame);
    }
}
BENCHMARK(BM_PanelFrame)->Arg(IDLE)->Arg(PULL)->Arg(RELEASE);

// The host's share of a panel frame with no module at all: the very reads and key events
// of a recorded panel frame through the service table, and the eight lines' texts copied
// into the host's buffers.
void BM_PanelFrameFloor(benchmark::State& state)
{
    Module& m = module();
    const auto phase = static_cast<Phase>(state.range(0));
    const std::vector<FrameRecord> records = recorded_flight(state, m, phase);
    int64_t frame = 0;
    double sum = 0.0;
    for (auto _ : state) {
        host_frame(phase, ++frame);
        const FrameRecord& record = records[static_cast<size_t>((frame - 1) % FLIGHT_FRAMES)];
        for (MODULE_VAR* var : record.reads) {
            panels.lookup_var(var);
            sum += var->var_value;
        }
        for (const auto& [event_id, value] : record.events)
            panels.trigger_key_event(event_id, value);
        for (int n = 0; n < 8; ++n)
            std::memcpy(m.lines[n]->string, record.texts[n], LINE_TEXT_BYTES);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PanelFrameFloor)->Arg(IDLE)->Arg(PULL)->Arg(RELEASE);

// A module that knows every answer beforehand: the host updates copies of the very
// elements, and each callback only makes its element's recorded reads and key events
// through the service table and copies the text it left. What the floor leaves out, the
// host's own element pass and its calls into the module, is in here as in a panel frame;
// a panel frame's cost above this is the module's own computing.
struct ElementShare {
    MODULE_VAR* const* reads;
    MODULE_VAR* const* reads_end;
    const std::pair<uint32_t, int32_t>* events;
    const std::pair<uint32_t, int32_t>* events_end;
    const char* text;
};

// Each frame's shares, element by element, laid out before the clock starts.
std::vector<std::vector<ElementShare>> element_shares(const std::vector<FrameRecord>& records)
{
    std::vector<std::vector<ElementShare>> frames;
    for (const FrameRecord& record : records) {
        std::vector<ElementShare>& shares = frames.emplace_back();
        size_t read = 0;
        size_t event = 0;
        for (size_t e = 0; e < record.reads_end.size(); ++e) {
            shares.push_back({record.reads.data() + read, record.reads.data() + record.reads_end[e],
                              record.events.data() + event,
                              record.events.data() + record.events_end[e],
                              record.element_texts[e].data()});
            read = record.reads_end[e];
            event = record.events_end[e];
        }
    }
    return frames;
}

const ElementShare* next_share = nullptr;

double replay_services(const ElementShare& share)
{
    double sum = 0.0;
    for (MODULE_VAR* const* var = share.reads; var != share.reads_end; ++var) {
        panels.lookup_var(*var);
        sum += (*var)->var_value;
    }
    for (const auto* event = share.events; event != share.events_end; ++event)
        panels.trigger_key_event(event->first, event->second);
    return sum;
}

double FSAPI replay_icon(ELEMENT_ICON*)
{
    return replay_services(*next_share++);
}

double FSAPI replay_string(ELEMENT_STRING* element)
{
    const ElementShare& share = *next_share++;
    const double sum = replay_services(share);
    // the display's lines hold nine characters, the LCD four
    if (element->max_string_length + 1 == LINE_TEXT_BYTES)
        std::memcpy(element->string, share.text, LINE_TEXT_BYTES);
    else
        std::memcpy(element->string, share.text, LCD_TEXT_BYTES);
    return sum;
}

void BM_PanelFrameReplay(benchmark::State& state)
{
    Module& m = module();
    const auto phase = static_cast<Phase>(state.range(0));
    const std::vector<FrameRecord> records = recorded_flight(state, m, phase);
    const std::vector<std::vector<ElementShare>> shares = element_shares(records);

    std::vector<ELEMENT_ICON> icons;
    std::vector<ELEMENT_STRING> strings;
    icons.reserve(m.panel_elements.size());
    strings.reserve(m.panel_elements.size());
    std::vector<ELEMENT_HEADER*> elements;
    for (ELEMENT_HEADER* element : m.panel_elements) {
        if (element->element_type == ELEMENT_TYPE_ICON) {
            ELEMENT_ICON& icon = icons.emplace_back(*reinterpret_cast<ELEMENT_ICON*>(element));
            icon.update_cb = replay_icon;
            elements.push_back(&icon.header);
        } else {
            ELEMENT_STRING& text =
                strings.emplace_back(*reinterpret_cast<ELEMENT_STRING*>(element));
            if (text.max_string_length + 1 != LINE_TEXT_BYTES &&
                text.max_string_length + 1 != LCD_TEXT_BYTES)
                std::abort();
            text.update_cb = replay_string;
            elements.push_back(&text.header);
        }
    }
    int64_t frame = 0;
    for (auto _ : state) {
        host_frame(phase, ++frame);
        next_share = shares[static_cast<size_t>((frame - 1) % FLIGHT_FRAMES)].data();
        benchmark::DoNotOptimize(Module::panel_frame(elements));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PanelFrameReplay)->Arg(IDLE)->Arg(PULL)->Arg(RELEASE);

}  // namespace

BENCHMARK_MAIN();
