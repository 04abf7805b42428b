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

#include "benchmarks/panel_frame.h"
#include "module/number_text.h"

namespace {

using namespace panel_frame;

// TARNWICK_MODULE times another build of the module, say an older one, with this very
// benchmark.
Module& module()
{
    const char* path = std::getenv("TARNWICK_MODULE");
    return panel_frame::module(path != nullptr && *path != '\0' ? path : TARNWICK_MODULE_PATH);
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
        const double* v = flight()[phase][k];  // in the order of FLIGHT_TOKENS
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
