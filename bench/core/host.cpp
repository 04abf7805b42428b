#include "bench/core/host.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "bench/core/loader.h"
#include "bench/core/panel_services.h"
#include "bench/os/crash_report.h"
#include "bench/os/readable_memory.h"

namespace tarnwick::bench {

namespace {

Host* current_host = nullptr;

// The PANELS functions: plain functions in the host's calling convention. The
// element-list services differ only in the name they are traced under.
constexpr char query_name[] = "query";
constexpr char install_name[] = "install";
constexpr char initialize_name[] = "initialize";
constexpr char update_name[] = "update";
constexpr char generate_name[] = "generate";
constexpr char plot_name[] = "plot";
constexpr char erase_name[] = "erase";
constexpr char kill_name[] = "kill";

template <const char* Name>
void FSAPI element_list_service(ELEMENT_HEADER* element)
{
    if (Host* host = Host::current()) {
        host->element_service(Name, element, std::nullopt);
    }
}

template <const char* Name>
void FSAPI element_list_value_service(ELEMENT_HEADER* element, int32_t value)
{
    if (Host* host = Host::current()) {
        host->element_service(Name, element, value);
    }
}

int32_t FSAPI trigger_key_event(uint32_t event_id, int32_t value)
{
    Host* host = Host::current();
    return host != nullptr ? host->trigger_key_event(event_id, value) : 0;
}

void FSAPI lookup_var(MODULE_VAR* var)
{
    if (Host* host = Host::current()) {
        host->lookup_var(var);
    }
}

// A slot of the table the bench does not serve: the run stops here.
void unserved_service(uint32_t offset)
{
    if (Host* host = Host::current()) {
        host->unserved_service(offset);
    }
}

constexpr PANELS make_panel_services()
{
    return with_traps<unserved_service>(PANELS{
        .element_list_query = element_list_service<query_name>,
        .element_list_install = element_list_value_service<install_name>,
        .element_list_initialize = element_list_service<initialize_name>,
        .element_list_update = element_list_service<update_name>,
        .element_list_generate = element_list_value_service<generate_name>,
        .element_list_plot = element_list_service<plot_name>,
        .element_list_erase = element_list_service<erase_name>,
        .element_list_kill = element_list_service<kill_name>,
        .trigger_key_event = trigger_key_event,
        .lookup_var = lookup_var,
    });
}

// The table, and traps in the slots just past its end: a module that counts one slot
// too far is stopped by name like one that calls a slot the bench does not serve.
struct ServiceTable {
    PANELS table;
    PANEL_SERVICE beyond[16];
};

constexpr ServiceTable make_service_table()
{
    ServiceTable services{make_panel_services(), {}};
    panel_slots::fill<unserved_service, panel_service_names.size() * 4>(
        services.beyond, std::make_index_sequence<std::size(services.beyond)>());
    return services;
}

// Made by the compiler: no code runs before main to set it up.
constinit ServiceTable panel_services = make_service_table();

// Behind each text buffer; a callback that writes past its buffer changes them.
constexpr std::size_t guard_size = 16;
constexpr char guard_byte = static_cast<char>(0xA5);

// The longest gauge name read to check it can be read.
constexpr std::size_t max_name_bytes = 4096;

// A bound on the walks over module records, against lists that loop or never end.
constexpr std::size_t max_records = 4096;

bool holds(const PIXBOX& box, int32_t x, int32_t y)
{
    const int64_t left = box.x;
    const int64_t top = box.y;
    return left <= x && x < left + box.width && top <= y && y < top + box.height;
}

// The text in a buffer of `capacity` bytes: up to its first zero, or all of it.
std::string_view text_of(const std::vector<char>& buffer, std::size_t capacity)
{
    const char* end = static_cast<const char*>(std::memchr(buffer.data(), '\0', capacity));
    return std::string_view(
        buffer.data(), end != nullptr ? static_cast<std::size_t>(end - buffer.data()) : capacity);
}

bool is_whole_gauge(const PIXBOX& box)
{
    return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
}

// Walks the gauge's element tree, depth first, as the host does: each element, then its
// own next list in order. The header's element list is one pointer, to the gauge's first
// element; the rest hang in the next lists below it. `visit` gets the element, its
// 1-based number in the walk, the number of the element whose next list holds it (0 for
// the first) and its 1-based place in that list. An element reached again is passed
// over. False when the tree holds more than max_records elements: the walk stops there.
// The levels it is inside are kept on the heap, so that a chain as deep as the bound
// needs no deeper stack than a flat list (a page's worker has a small one).
template <class Visit>
bool walk_elements(const GAUGEHDR* header, Visit visit)
{
    if (header == nullptr || header->elements_list == nullptr ||
        header->elements_list[0] == nullptr) {
        return true;
    }
    struct Level {
        ELEMENT_HEADER* const* list;
        std::size_t read;    // the entries of the list read so far
        std::size_t parent;  // the number of the element the list belongs to
    };
    std::vector<Level> levels;
    std::unordered_set<const ELEMENT_HEADER*> seen;
    std::size_t count = 0;
    const auto enter = [&](ELEMENT_HEADER* element, std::size_t parent, std::size_t place) {
        if (!seen.insert(element).second) {
            return true;
        }
        if (count == max_records) {
            return false;
        }
        const std::size_t number = ++count;
        visit(element, number, parent, place);
        if (element->next_element != nullptr) {
            levels.push_back(Level{element->next_element, 0, number});
        }
        return true;
    };
    if (!enter(header->elements_list[0], 0, 1)) {
        return false;
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        ELEMENT_HEADER* const element = level.list[level.read];
        if (element == nullptr) {
            levels.pop_back();
            continue;
        }
        const std::size_t place = ++level.read;
        if (!enter(element, level.parent, place)) {
            return false;
        }
    }
    return true;
}

std::string_view kind_name(uint32_t type)
{
    switch (type) {
    case ELEMENT_TYPE_NEEDLE:
        return "needle";
    case ELEMENT_TYPE_SLIDER:
        return "slider";
    case ELEMENT_TYPE_MOVING_IMAGE:
        return "moving image";
    case ELEMENT_TYPE_SPRITE:
        return "sprite";
    default:
        return {};
    }
}

// "at ADDRESS, which cannot be read": how a pointer into nowhere is named.
std::string unreadable(const void* address)
{
    return "at " + address_text(address) + ", which cannot be read";
}

const char* routine_text(Routine routine)
{
    switch (routine) {
    case Routine::query:
        return "query routine";
    case Routine::install:
        return "install routine";
    case Routine::initialize:
        return "initialize routine";
    case Routine::update:
        return "update routine";
    case Routine::generate:
        return "generate routine";
    case Routine::draw:
        return "draw routine";
    case Routine::kill:
        return "kill routine";
    }
    return "routine";
}

bool runs(uint32_t type)
{
    return type == ELEMENT_TYPE_STATIC_IMAGE || type == ELEMENT_TYPE_ICON ||
           type == ELEMENT_TYPE_STRING;
}

}  // namespace

std::string shown_gauge(const GAUGEHDR* header)
{
    return escape_text(gauge_name(header));
}

std::string wild_record(const GAUGEHDR* header)
{
    const std::string gauge = "the gauge '" + shown_gauge(header) + "': its";
    ELEMENT_HEADER* const* top = header->elements_list;
    if (top != nullptr && !readable(top, sizeof *top)) {
        return gauge + " element list is " + unreadable(top);
    }
    // The elements depth first, as the host walks them, each checked before it is read:
    // a next list being read, the element that owns it and how far it has been read.
    struct Open {
        ELEMENT_HEADER* const* list;
        std::size_t owner;
        std::size_t read;
    };
    std::vector<Open> open;
    if (top != nullptr) {
        open.push_back({top, 0, 0});
    }
    std::unordered_set<const ELEMENT_HEADER*> seen;
    std::size_t count = 0;
    while (!open.empty()) {
        Open& list = open.back();
        if (list.owner != 0 && !readable(list.list + list.read, sizeof *list.list)) {
            return gauge + " element " + std::to_string(list.owner) + " has a next list " +
                   (list.read == 0 ? "" : "whose entry " + std::to_string(list.read + 1) + " is ") +
                   unreadable(list.list + list.read);
        }
        // The header's list is one pointer, read once; a next list ends at its null.
        if (list.owner == 0 && list.read > 0) {
            open.pop_back();
            continue;
        }
        ELEMENT_HEADER* const element = list.list[list.read];
        const std::size_t owner = list.owner;
        const std::size_t place = ++list.read;
        if (element == nullptr) {
            open.pop_back();
            continue;
        }
        if (!seen.insert(element).second) {
            continue;
        }
        const std::size_t number = ++count;
        const std::string named =
            gauge + " element " + std::to_string(number) + " (" +
            (owner == 0 ? std::string("its first element")
                        : "number " + std::to_string(place) + " in the next list of element " +
                              std::to_string(owner)) +
            ") is ";
        if (!readable(element, sizeof(ELEMENT_HEADER)) ||
            !readable(element, element_record_size(element->element_type))) {
            return named + unreadable(element);
        }
        if (element->next_element != nullptr) {
            open.push_back({element->next_element, number, 0});
        }
    }
    const MOUSERECT* rows = header->mouse_rect;
    for (std::size_t i = 0; rows != nullptr; ++i) {
        if (!readable(rows + i, sizeof *rows)) {
            return gauge + " mouse list " +
                   (i == 0 ? "is " : "has its row " + std::to_string(i + 1) + " ") +
                   unreadable(rows + i);
        }
        if (rows[i].rect_type == MOUSE_RECT_EOL) {
            break;
        }
    }
    return {};
}

std::vector<ELEMENT_HEADER*> element_tree(const GAUGEHDR* header)
{
    std::vector<ELEMENT_HEADER*> elements;
    walk_elements(header, [&](ELEMENT_HEADER* element, std::size_t, std::size_t, std::size_t) {
        elements.push_back(element);
    });
    return elements;
}

std::string unrun_element(const GAUGEHDR* header)
{
    std::string refusal;
    const bool whole = walk_elements(header, [&](ELEMENT_HEADER* element, std::size_t number,
                                                 std::size_t parent, std::size_t place) {
        const uint32_t type = element->element_type;
        if (!refusal.empty() || runs(type)) {
            return;
        }
        const std::string_view kind = kind_name(type);
        refusal = "the gauge '" + shown_gauge(header) + "' has " +
                  (kind.empty() ? "an element of type " + std::to_string(type)
                                : "a " + std::string(kind) + " element") +
                  ", element " + std::to_string(number) + " of its tree, " +
                  (parent == 0 ? std::string("its first element")
                               : "number " + std::to_string(place) +
                                     " in the next list of element " + std::to_string(parent)) +
                  " (the bench runs static images, icons and strings)";
    });
    // Past the bound the rest of the tree would be neither run nor checked: refused
    // rather than run with holes.
    if (!whole && refusal.empty()) {
        refusal = "the gauge '" + std::string(gauge_name(header)) + "' has more than " +
                  std::to_string(max_records) +
                  " elements in its tree, the most the bench walks (counted depth first)";
    }
    return refusal;
}

Host::Host(Trace& trace, WallClock& clock, SoundLibrary& sounds, bool trace_services)
    : trace_(trace),
      clock_(clock),
      sounds_(sounds),
      trace_services_(trace_services),
      previous_(current_host)
{
    current_host = this;
    sounds_.on_play([this](uint32_t handle, uint32_t resource_id, int32_t volume) {
        for (HostObserver* observer : observers_) {
            observer->sound_played(handle, resource_id, volume);
        }
    });
}

Host::~Host()
{
    current_host = previous_;
    sounds_.on_play(nullptr);
}

void Host::move_clock(int64_t ms)
{
    clock_.move(ms);
    for (HostObserver* observer : observers_) {
        observer->time_passed(ms);
    }
}

Host* Host::current()
{
    return current_host;
}

PANELS* Host::services()
{
    return &panel_services.table;
}

double Host::var(uint32_t token) const
{
    const auto found = vars_.find(token);
    return found == vars_.end() ? 0.0 : found->second;
}

void Host::set_parameters(const GAUGEHDR* header, std::string text)
{
    parameters_[header] = std::move(text);
}

void Host::fill_parameters(GAUGEHDR* header)
{
    // One empty text for every gauge no script gave any.
    static char no_parameters[1] = "";
    const auto found = parameters_.find(header);
    header->parameters = found != parameters_.end() ? found->second.data() : no_parameters;
}

void Host::fill_var(MODULE_VAR& var)
{
    double& value = vars_[var.id];
    var.var_ptr = &value;
    var.var_type = host_var_type_double;
    var.var_value = value;
}

std::vector<Host::Instance>::iterator Host::first_instance(const GAUGEHDR* header)
{
    return std::find_if(panel_.begin(), panel_.end(),
                        [header](const Instance& instance) { return instance.header == header; });
}

bool Host::on_panel(const GAUGEHDR* header) const
{
    return std::any_of(panel_.begin(), panel_.end(),
                       [header](const Instance& instance) { return instance.header == header; });
}

void Host::install(GAUGEHDR* header)
{
    // Before the module hears of the gauge: a record the host cannot read, or a kind the
    // bench would pass over, is refused.
    if (const std::string wild = wild_record(header); !wild.empty()) {
        throw Failure(wild);
    }
    if (const std::string refusal = unrun_element(header); !refusal.empty()) {
        throw Failure(refusal);
    }
    Instance instance{header, gauge_name(header), shown_gauge(header), element_tree(header), {}};
    for (ELEMENT_HEADER* element : instance.tree) {
        instance.elements.push_back(Element{element, {}, std::nullopt});
    }
    warn_unserved(header, instance.tree);
    records_.add_gauge(header, instance.tree);
    panel_.push_back(std::move(instance));
    const auto position = static_cast<int32_t>(panel_.size());
    run_callback(header, PANEL_SERVICE_PRE_INSTALL, 0);
    run_routine(header, Routine::install, position);
    run_callback(header, PANEL_SERVICE_POST_INSTALL, resource_handle_);
    run_callback(header, PANEL_SERVICE_PRE_INITIALIZE, 0);
    run_routine(header, Routine::initialize, 0);
    run_callback(header, PANEL_SERVICE_POST_INITIALIZE, 0);
    records_.verify();
}

void Host::warn_unserved(const GAUGEHDR* header, const std::vector<ELEMENT_HEADER*>& tree)
{
    if (!warn_) {
        return;
    }
    const std::string gauge = "the gauge '" + shown_gauge(header) + "': its ";
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto* icon = reinterpret_cast<const ELEMENT_ICON*>(tree[i]);
        if (icon->header.element_type == ELEMENT_TYPE_ICON && icon->update_cb == nullptr &&
            warned_.insert(icon).second) {
            warn_(gauge + "element " + std::to_string(i + 1) +
                  " is an icon with no update callback: the bench never changes its picture, "
                  "and no icon line tells of it");
        }
    }
    const MOUSERECT* areas = header->mouse_rect;
    for (std::size_t i = 0; areas != nullptr && areas[i].rect_type != MOUSE_RECT_EOL; ++i) {
        const MOUSERECT& area = areas[i];
        if (area.rect_type == MOUSE_RECT_CHILD && area.mouse_function == nullptr &&
            area.event_id != 0 && warned_.insert(&area).second) {
            warn_(gauge + "mouse area " + std::to_string(i + 1) + " sends the key event " +
                  std::to_string(area.event_id) +
                  " without a mouse function: the bench calls only mouse functions, and a "
                  "click there does nothing");
        }
    }
}

void Host::remove(GAUGEHDR* header)
{
    run_callback(header, PANEL_SERVICE_PRE_KILL, 0);
    run_routine(header, Routine::kill, 0);
    run_callback(header, PANEL_SERVICE_POST_KILL, 0);
    panel_.erase(first_instance(header));
    records_.verify();
}

void Host::frame()
{
    ++frames_;
    for (HostObserver* observer : observers_) {
        observer->frame_begins();
    }
    for (Instance& instance : panel_) {
        GAUGEHDR* header = instance.header;
        records_.write_host_fields(header, instance.tree, frames_);
        fill_parameters(header);
        run_callback(header, PANEL_SERVICE_PRE_UPDATE, 0);
        run_routine(header, Routine::update, 0);
        update_elements(instance);
        run_callback(header, PANEL_SERVICE_POST_UPDATE, 0);
        run_callback(header, PANEL_SERVICE_PRE_DRAW, 0);
        run_routine(header, Routine::draw, 0);
        run_callback(header, PANEL_SERVICE_POST_DRAW, 0);
    }
    records_.verify();
    for (HostObserver* observer : observers_) {
        observer->frame_ends();
    }
}

void Host::update_elements(Instance& instance)
{
    std::size_t string_number = 0;
    std::size_t element_number = 0;
    for (Element& element : instance.elements) {
        const crash::ModuleCall call(instance.shown.c_str(), "update callback", "element",
                                     static_cast<long>(++element_number));
        if (element.record->element_type == ELEMENT_TYPE_ICON) {
            update_icon(instance, element);
        } else if (element.record->element_type == ELEMENT_TYPE_STRING) {
            update_text(instance, element, ++string_number);
        }
    }
}

void Host::update_icon(Instance& instance, Element& element)
{
    auto* icon = reinterpret_cast<ELEMENT_ICON*>(element.record);
    fill_var(icon->source_var);
    if (icon->update_cb == nullptr) {
        return;
    }
    const double value = icon->update_cb(icon);
    element.icon_value = value;
    // The picture the host now shows, as the host would note it.
    icon->cur_icon = value >= 0.0 && value < static_cast<double>(icon->num_icons)
                         ? static_cast<uint32_t>(value)
                         : 0;
    trace_.icon(instance.name, value);
    for (HostObserver* observer : observers_) {
        observer->icon(instance.name, value);
    }
}

void Host::update_text(Instance& instance, Element& element, std::size_t number)
{
    auto* text = reinterpret_cast<ELEMENT_STRING*>(element.record);
    const std::size_t capacity = std::size_t{text->max_string_length} + 1;
    std::vector<char>& buffer = element.text;
    if (buffer.empty()) {
        buffer.assign(capacity + guard_size, guard_byte);
        buffer[0] = '\0';
    }
    text->string = buffer.data();
    for (MODULE_VAR& source : text->source_var) {
        fill_var(source);
    }
    if (text->update_cb == nullptr) {
        return;
    }
    const double value = text->update_cb(text);
    trace_.text(instance.name, number, text_of(buffer, capacity), value);
    for (HostObserver* observer : observers_) {
        observer->text(instance.name, number, value);
    }
    const auto guards = buffer.begin() + static_cast<std::ptrdiff_t>(capacity);
    if (std::any_of(guards, buffer.end(), [](char c) { return c != guard_byte; })) {
        trace_.overflow(instance.name, number);
        std::fill(guards, buffer.end(), guard_byte);
    }
}

std::vector<GaugePicture> Host::pictures() const
{
    std::vector<GaugePicture> pictures;
    for (const Instance& instance : panel_) {
        GaugePicture picture{instance.header, {}, {}};
        for (const Element& element : instance.elements) {
            if (element.icon_value) {
                picture.icon_values[element.record] = *element.icon_value;
            }
            if (!element.text.empty()) {
                const auto* text = reinterpret_cast<const ELEMENT_STRING*>(element.record);
                picture.texts[element.record] =
                    std::string(text_of(element.text, std::size_t{text->max_string_length} + 1));
            }
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

const MOUSERECT* Host::mouse_area(const GAUGEHDR* header, int32_t x, int32_t y,
                                  std::size_t& number) const
{
    const MOUSERECT* areas = header->mouse_rect;
    if (areas == nullptr) {
        return nullptr;
    }
    // The boxes of the parents the walk is inside; a child must lie in the innermost.
    std::vector<PIXBOX> parents;
    for (std::size_t i = 0; i < max_records && areas[i].rect_type != MOUSE_RECT_EOL; ++i) {
        const MOUSERECT& area = areas[i];
        if (area.rect_type == MOUSE_RECT_PARENT) {
            parents.push_back(area.relative_box);
        } else if (area.rect_type == MOUSE_RECT_END_PARENT) {
            if (!parents.empty()) {
                parents.pop_back();
            }
        } else if (area.rect_type == MOUSE_RECT_CHILD) {
            const bool in_parent =
                parents.empty() || is_whole_gauge(parents.back()) || holds(parents.back(), x, y);
            if (in_parent && holds(area.relative_box, x, y)) {
                number = i + 1;
                return &area;
            }
        }
    }
    return nullptr;
}

bool Host::click(GAUGEHDR* header, int32_t x, int32_t y, uint32_t flags)
{
    std::size_t number = 0;
    const MOUSERECT* area = mouse_area(header, x, y, number);
    if (area != nullptr && (area->mouse_flags & flags) != 0 && area->mouse_function != nullptr) {
        PIXPOINT point{x, y};
        fill_parameters(header);
        const std::string shown = shown_gauge(header);
        const crash::ModuleCall call(shown.c_str(), "mouse function", "mouse area",
                                     static_cast<long>(number));
        const uint32_t result = area->mouse_function(&point, flags);
        trace_.mouse(gauge_name(header), number, flags, result);
        records_.verify();
    }
    return area != nullptr;
}

void Host::call(GAUGEHDR* header, Routine routine, int32_t value)
{
    run_routine(header, routine, value);
    records_.verify();
}

void Host::callback(GAUGEHDR* header, int32_t service, uintptr_t extra)
{
    run_callback(header, service, extra);
    records_.verify();
}

void Host::run_routine(GAUGEHDR* header, Routine routine, int32_t value)
{
    fill_parameters(header);
    const std::string shown = shown_gauge(header);
    const crash::ModuleCall call(shown.c_str(), routine_text(routine));
    switch (routine) {
    case Routine::query:
        if (header->query_routine != nullptr) {
            header->query_routine();
        }
        break;
    case Routine::install:
        if (header->install_routine != nullptr) {
            header->install_routine(value);
        }
        break;
    case Routine::initialize:
        if (header->initialize_routine != nullptr) {
            header->initialize_routine();
        }
        break;
    case Routine::update:
        if (header->update_routine != nullptr) {
            header->update_routine();
        }
        break;
    case Routine::generate:
        if (header->generate_routine != nullptr) {
            header->generate_routine(value);
        }
        break;
    case Routine::draw:
        if (header->draw_routine != nullptr) {
            header->draw_routine();
        }
        break;
    case Routine::kill:
        if (header->kill_routine != nullptr) {
            header->kill_routine();
        }
        break;
    }
}

void Host::run_callback(GAUGEHDR* header, int32_t service, uintptr_t extra)
{
    if (header->gauge_callback != nullptr) {
        fill_parameters(header);
        const std::string shown = shown_gauge(header);
        const crash::ModuleCall call(shown.c_str(), "gauge callback", "service", service);
        header->gauge_callback(header, service, extra);
    }
}

void Host::element_service(std::string_view routine, ELEMENT_HEADER* element,
                           std::optional<int32_t> value)
{
    if (!trace_services_) {
        return;
    }
    // The element and its gauge are read to name them: a pointer into nowhere stops the
    // run by name instead.
    if (element != nullptr && !readable(element, sizeof *element)) {
        stop("the module called the host service element_list_" + std::string(routine) +
             " with an element " + unreadable(element));
    }
    const GAUGEHDR* header = element != nullptr ? element->gauge_header : nullptr;
    if (header != nullptr && !readable(header, sizeof *header)) {
        stop("the module called the host service element_list_" + std::string(routine) +
             " with an element whose gauge header is " + unreadable(header));
    }
    if (header != nullptr && header->gauge_name != nullptr &&
        !readable_string(header->gauge_name, max_name_bytes)) {
        stop("the module called the host service element_list_" + std::string(routine) +
             " with an element whose gauge's name is " + unreadable(header->gauge_name));
    }
    if (header != nullptr) {
        if (const std::string wild = wild_record(header); !wild.empty()) {
            stop("the module called the host service element_list_" + std::string(routine) +
                 " with an element of a gauge whose records it cannot read: " + wild);
        }
    }
    const auto elements = element_tree(header);
    const auto found = std::find(elements.begin(), elements.end(), element);
    // 0: the element is not in the tree of the gauge it names.
    const std::size_t index =
        found != elements.end() ? static_cast<std::size_t>(found - elements.begin()) + 1 : 0;
    trace_.service(routine, gauge_name(header), index, value);
}

int32_t Host::trigger_key_event(uint32_t event_id, int32_t value)
{
    trace_.event(event_id, value);
    for (HostObserver* observer : observers_) {
        observer->key_event(event_id, value);
    }
    return 1;
}

void Host::lookup_var(MODULE_VAR* var)
{
    if (var == nullptr) {
        return;
    }
    write_var_host_fields(*var, frames_);
    fill_var(*var);
    trace_.read(var->id);
}

void Host::unserved_service(uint32_t offset)
{
    trace_.unexpected_service(offset);
    const std::string_view name = panel_service_name(offset);
    stop(name.empty() ? "the module called the slot at offset " + std::to_string(offset) +
                            ", past the end of the host's service table"
                      : "the module called the host service " + std::string(name) + " (offset " +
                            std::to_string(offset) + "), which the bench does not serve");
}

void Host::stop(const std::string& what)
{
    if (stop_) {
        stop_(what);
    }
    throw Failure(what);
}

}  // namespace tarnwick::bench
