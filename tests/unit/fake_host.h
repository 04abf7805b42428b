// A recording fake host for the module's unit tests: loads a fresh copy of the module,
// answers its services and writes down, as short text lines, everything it does.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/os/module_imports.h"
#include "launch/lamp_pictures.h"
#include "module/host_interface.h"

// The lamp icon's value that shows `picture`.
constexpr double lamp_value(lamp_picture picture)
{
    return static_cast<double>(picture);
}

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    static FakeHost* current;

    // Script-side state.
    std::map<uint32_t, double> vars;
    int64_t wall_ms = 1022932800000;  // 2002-06-01T12:00:00Z
    int32_t load_result = 1;
    std::deque<int32_t> play_results;  // front is the next play's result; empty: 1
    std::vector<std::string> log;
    // Which of the module's variable records each token was read through.
    std::map<uint32_t, std::set<const MODULE_VAR*>> read_records;

    void set(uint32_t token, double value) { vars[token] = value; }
    void wait(int64_t ms) { wall_ms += ms; }

    GAUGESLINKAGE& linkage() { return *linkage_; }
    GAUGEHDR& gauge(int index) { return *linkage_->gauge_table[index]; }
    GAUGEHDR& gauge(const std::string& name);
    ELEMENT_HEADER& background(const std::string& name) { return *gauge(name).elements_list[0]; }

    // One controller step: the switch lever's picture callback. Returns the picture.
    double frame();
    double lamp();
    std::string setup_text();
    std::vector<std::string> display_texts();
    uint32_t click(const std::string& gauge_name, int area, uint32_t flags = MOUSE_LEFTSINGLE);
    void callback(const std::string& gauge_name, int32_t service, uintptr_t extra = 0);

    // The log lines since the last take(), then forgets them.
    std::vector<std::string> take();
    // Only the key event lines of take().
    std::vector<std::string> take_events();

    // Host side of the services.
    PANELS panels{};
    void record(std::string line) { log.push_back(std::move(line)); }
    std::map<uint32_t, uint32_t> handle_resource;
    uint32_t next_handle = 100;

private:
    module_imports imports_{};
    void* library_ = nullptr;
    GAUGESLINKAGE* linkage_ = nullptr;
    char text_buffers_[16][32]{};
};

std::string hex_id(uint32_t id);
