// The host's service table as every host of ours hands it over (the bench, the unit
// tests' fake host, the frame benchmarks): as long as the host's published table, the
// slots the host serves filled in, and in every other a trap for that slot.
//
// Each slot is __stdcall, so a trap that returned into the module as if it took no
// arguments would leave the module's stack off by whatever it pushed: a trap never
// returns. Header-only, so the benchmarks (native and WebAssembly) need no bench library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <utility>

#include "module/host_interface.h"

namespace tarnwick::bench {

// Every slot of the published table, by byte offset at 32 bits divided by 4.
inline constexpr std::array<std::string_view, 86> panel_service_names = {
    "module_id", "module_init", "module_deinit", "flags", "module_priority", "module_version",
    // 24
    "reserved1", "reserved2", "reserved3", "reserved4", "reserved5",
    "is_panel_window_visible_ident", "tooltip_units_getset", "reserved7", "reserved8", "reserved9",
    "reserved10", "reserved11", "reserved12", "reserved13", "reserved14", "reserved15",
    "reserved16", "reserved17",
    // 96
    "element_list_query", "element_list_install", "element_list_initialize", "element_list_update",
    "element_list_generate", "element_list_plot", "element_list_erase", "element_list_kill",
    "mouse_list_install", "mouse_list_register", "mouse_list_unregister", "panel_window_toggle",
    "trigger_key_event", "register_var_by_name", "initialize_var", "initialize_var_by_name",
    "lookup_var",
    // 164
    "unregister_var_by_name", "unregister_all_named_vars", "reserved18", "reserved19",
    "panel_window_close_ident", "panel_window_open_ident", "panel_window_toggle_hud_color",
    "panel_window_toggle_hud_units", "radio_stack_popup", "radio_stack_autoclose",
    "check_named_variable", "register_named_variable", "get_named_variable_value",
    "get_named_variable_typed_value", "set_named_variable_value", "set_named_variable_typed_value",
    "reserved26", "reserved27", "get_name_of_named_variable", "reserved29",
    "panel_resource_string_get", "panel_window_toggle_menu_id", "reserved30", "reserved31",
    "element_use_color", "set_gauge_flags", "get_gauge_flags", "gauge_calculator_code_precompile",
    "execute_calculator_code", "format_calculator_string", "reserved32", "reserved33",
    "get_units_enum", "get_aircraft_var_enum", "aircraft_varget", "panel_register_c_callback",
    "panel_get_registered_c_callback", "panel_get_aircraft_c_callback", "send_key_event",
    "register_key_event_handler", "unregister_key_event_handler", "reserved34", "reserved35",
    "process_shared_event_out", "is_master"};

static_assert(panel_service_names.size() * 4 == 344, "the published table is 344 bytes");

// The published name of the slot at this byte offset (at 32 bits); empty past the table
// or between slots.
constexpr std::string_view panel_service_name(uint32_t offset)
{
    return offset % 4 == 0 && offset / 4 < panel_service_names.size()
               ? panel_service_names[offset / 4]
               : std::string_view();
}

// What a trap does with the offset of its slot. It should end the run; if it returns,
// the trap aborts rather than return into the module.
using UnservedService = void (*)(uint32_t offset);

namespace panel_slots {

template <UnservedService Unserved, uint32_t Offset>
void FSAPI trap(void)
{
    Unserved(Offset);
    std::abort();
}

template <UnservedService Unserved, uint32_t Offset>
constexpr void fill(PANEL_SERVICE& slot)
{
    if (slot == nullptr) {
        slot = trap<Unserved, Offset>;
    }
}

template <UnservedService Unserved, uint32_t First, std::size_t Size, std::size_t... Index>
constexpr void fill(PANEL_SERVICE (&slots)[Size], std::index_sequence<Index...>)
{
    (fill<Unserved, First + 4 * Index>(slots[Index]), ...);
}

}  // namespace panel_slots

// `served` with a trap in each of its empty untyped slots. The typed slots (the
// element-list services, trigger_key_event, lookup_var) are the module's own calls, which
// every host of ours serves.
template <UnservedService Unserved>
constexpr PANELS with_traps(PANELS served)
{
    using panel_slots::fill;
    fill<Unserved, 4>(served.module_init);
    fill<Unserved, 8>(served.module_deinit);
    fill<Unserved, 24>(
        served.unused_services,
        std::make_index_sequence<std::extent_v<decltype(PANELS::unused_services)>>());
    fill<Unserved, 128>(served.mouse_list_install);
    fill<Unserved, 132>(served.mouse_list_register);
    fill<Unserved, 136>(served.mouse_list_unregister);
    fill<Unserved, 140>(served.panel_window_toggle);
    fill<Unserved, 148>(served.register_var_by_name);
    fill<Unserved, 152>(served.initialize_var);
    fill<Unserved, 156>(served.initialize_var_by_name);
    fill<Unserved, 164>(
        served.later_services,
        std::make_index_sequence<std::extent_v<decltype(PANELS::later_services)>>());
    return served;
}

}  // namespace tarnwick::bench
