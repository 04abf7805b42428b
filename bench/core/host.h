// The panel: the gauges on it, frames, clicks, and the host services the module calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/core/gauge_picture.h"
#include "bench/core/gauge_routine.h"
#include "bench/core/host_observer.h"
#include "bench/core/module_records.h"
#include "bench/core/sound_library.h"
#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"
#include "module/host_interface.h"

namespace tarnwick::bench {

class Host {
public:
    Host(Trace& trace, WallClock& clock, SoundLibrary& sounds, bool trace_services);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host the module's calls reach: the one constructed last and still alive. The
    // module calls its services with no context, so they find the host here.
    static Host* current();

    // The service table to hand the module, as long as the host's published one: the
    // services the bench serves at their places, and in every other slot a trap that
    // traces the call as unexpected and stops the run (unserved_service).
    static PANELS* services();

    // The module's resource handle, given with service 3.
    void set_resource_handle(uintptr_t handle) { resource_handle_ = handle; }
    uintptr_t resource_handle() const { return resource_handle_; }

    void set_var(uint32_t token, double value) { vars_[token] = value; }
    // The text the gauge's header's `parameters` points at whenever the module is called
    // for it; empty until set.
    void set_parameters(const GAUGEHDR* header, std::string text);
    double var(uint32_t token) const;

    bool on_panel(const GAUGEHDR* header) const;
    // Each call into the module below ends with a check of the module's records; a
    // faulty record throws RecordError.
    void install(GAUGEHDR* header);
    // Takes the first instance of the gauge off the panel; it must be there.
    void remove(GAUGEHDR* header);
    void frame();
    // A mouse event on the first instance of the gauge; it must be on the panel.
    // False when the point lies in no mouse area of the gauge.
    bool click(GAUGEHDR* header, int32_t x, int32_t y, uint32_t flags);
    // The mouse area a click at (x, y) of the gauge goes to, with its 1-based number in
    // the gauge's list; null when the point is in none.
    const MOUSERECT* mouse_area(const GAUGEHDR* header, int32_t x, int32_t y,
                                std::size_t& number) const;
    void call(GAUGEHDR* header, Routine routine, int32_t value);
    void callback(GAUGEHDR* header, int32_t service, uintptr_t extra);
    // The gauges on the panel in order, with what their callbacks last chose.
    std::vector<GaugePicture> pictures() const;

    // Observers hear of frames, pictures, texts, key events, the clock's moves and the
    // sounds played, in the order they are added.
    void add_observer(HostObserver* observer) { observers_.push_back(observer); }

    const WallClock& wall_clock() const { return clock_; }
    // The script moves the wall clock by `ms`, and the observers hear of it.
    void move_clock(int64_t ms);

    // The services of the PANELS table.
    void element_service(std::string_view routine, ELEMENT_HEADER* element,
                         std::optional<int32_t> value);
    int32_t trigger_key_event(uint32_t event_id, int32_t value);
    void lookup_var(MODULE_VAR* var);
    // A call of the slot at this byte offset (at 32 bits), which the bench does not
    // serve: traced, then the run stops by the stop handler, never returning.
    [[noreturn]] void unserved_service(uint32_t offset);
    // Stops the run inside a call of the module with this message, never returning.
    [[noreturn]] void stop(const std::string& what);
    // How the run stops inside a call of the module, where no exception may pass (the
    // module's frames need not unwind): `stop` ends the run and the process. Without
    // one, or with one that returns, a Failure is thrown.
    void on_stop(std::function<void(const std::string&)> stop) { stop_ = std::move(stop); }
    // Where the host tells the script's author of what it passes over (an icon with no
    // callback, a mouse area that only names a key event), once for each.
    void on_warn(std::function<void(const std::string&)> warn) { warn_ = std::move(warn); }

private:
    struct Element {
        ELEMENT_HEADER* record;
        // A string element's text buffer with its guard bytes behind it.
        std::vector<char> text;
        // What an icon's callback last returned, once it has been called.
        std::optional<double> icon_value;
    };
    struct Instance {
        GAUGEHDR* header;
        std::string_view name;
        // The name as messages show it (escaped: a module's name is any bytes).
        std::string shown;
        // The element tree in update order, walked once at installation.
        std::vector<ELEMENT_HEADER*> tree;
        std::vector<Element> elements;
    };

    // The variable record's value, where it lies and its type, as the host gives them.
    void fill_var(MODULE_VAR& var);
    // The header's parameters, as `set_parameters` left them.
    void fill_parameters(GAUGEHDR* header);
    void run_routine(GAUGEHDR* header, Routine routine, int32_t value);
    void run_callback(GAUGEHDR* header, int32_t service, uintptr_t extra);
    // Tells of what in the gauge's records the bench passes over, once each.
    void warn_unserved(const GAUGEHDR* header, const std::vector<ELEMENT_HEADER*>& tree);
    void update_elements(Instance& instance);
    void update_icon(Instance& instance, Element& element);
    void update_text(Instance& instance, Element& element, std::size_t number);
    std::vector<Instance>::iterator first_instance(const GAUGEHDR* header);

    Trace& trace_;
    WallClock& clock_;
    SoundLibrary& sounds_;
    bool trace_services_;
    uintptr_t resource_handle_ = 0;
    // A node's value stays where it is while the map grows: var_ptr points at it.
    std::unordered_map<uint32_t, double> vars_;
    std::map<const GAUGEHDR*, std::string> parameters_;
    std::vector<Instance> panel_;
    std::vector<HostObserver*> observers_;
    ModuleRecords records_;
    uint64_t frames_ = 0;
    std::function<void(const std::string&)> stop_;
    std::function<void(const std::string&)> warn_;
    // The records already warned of.
    std::unordered_set<const void*> warned_;
    Host* previous_;
};

// The gauge's name as messages show it: escaped as the trace escapes texts, so that no
// byte of the module's reaches the terminal as a control or forges a line.
std::string shown_gauge(const GAUGEHDR* header);
// The first of the gauge's records (its element list, an element, a next list, its mouse
// list) that the host cannot read where the module's pointer leads, named with where it
// hangs; empty when every record can be read.
std::string wild_record(const GAUGEHDR* header);
// The gauge's elements in update order, read as the host reads them: the header's one
// pointer to the first element, then each element's next list, depth first; at most the
// first 4096 (a larger tree is refused at installation, unrun_element).
std::vector<ELEMENT_HEADER*> element_tree(const GAUGEHDR* header);
// Why the bench will not run the gauge: its first element of a kind the bench does not
// run, named with its place in the tree, or a tree too large to walk whole; empty when
// the bench runs every element.
std::string unrun_element(const GAUGEHDR* header);

}  // namespace tarnwick::bench
