// The records the 32-bit host reads, at the offsets it reads them: 4-byte pointers,
// doubles aligned to 8 inside records. Compiled into the 32-bit module only; emits no code.
#include <cstddef>

#include "launch/sounds.h"
#include "module/host_interface.h"

static_assert(sizeof(void*) == 4, "this layout is the 32-bit host's");

#define AT(record, field, offset) static_assert(offsetof(record, field) == (offset), #record "." #field)

AT(MODULE_VAR, id, 0);
AT(MODULE_VAR, var_value, 8);
AT(MODULE_VAR, var_ptr, 16);
static_assert(sizeof(MODULE_VAR) == 24);

AT(ELEMENT_HEADER, element_type, 0);
AT(ELEMENT_HEADER, resource_id, 4);
AT(ELEMENT_HEADER, position, 8);
AT(ELEMENT_HEADER, image_flags, 16);
AT(ELEMENT_HEADER, gauge_header, 20);
AT(ELEMENT_HEADER, next_element, 24);
AT(ELEMENT_HEADER, failure, 28);
AT(ELEMENT_HEADER, aircraft_special_instrumentation, 32);
static_assert(sizeof(ELEMENT_HEADER) == 36);

AT(ELEMENT_STATIC_IMAGE, header, 0);
static_assert(sizeof(ELEMENT_STATIC_IMAGE) == 36);

AT(ELEMENT_ICON, picture_count, 36);
AT(ELEMENT_ICON, source_var, 40);
AT(ELEMENT_ICON, update_cb, 64);
AT(ELEMENT_ICON, switch_type, 68);
AT(ELEMENT_ICON, scale, 72);
AT(ELEMENT_ICON, offset, 80);
static_assert(sizeof(ELEMENT_ICON) == 88);

AT(ELEMENT_STRING, width, 36);
AT(ELEMENT_STRING, height, 40);
AT(ELEMENT_STRING, max_string_length, 44);
AT(ELEMENT_STRING, source_var, 48);
AT(ELEMENT_STRING, fg_color, 120);
AT(ELEMENT_STRING, bg_color, 124);
AT(ELEMENT_STRING, hilite_color, 128);
AT(ELEMENT_STRING, font_face, 132);
AT(ELEMENT_STRING, font_weight, 136);
AT(ELEMENT_STRING, font_charset, 140);
AT(ELEMENT_STRING, draw_text_flags, 144);
AT(ELEMENT_STRING, update_cb, 148);
AT(ELEMENT_STRING, string, 152);
static_assert(sizeof(ELEMENT_STRING) == 160);

AT(MOUSERECT, rect_type, 0);
AT(MOUSERECT, relative_box, 4);
AT(MOUSERECT, cursor, 20);
AT(MOUSERECT, help_id, 24);
AT(MOUSERECT, mouse_flags, 28);
AT(MOUSERECT, event_id, 32);
AT(MOUSERECT, mouse_function, 36);
AT(MOUSERECT, api_data, 40);
static_assert(sizeof(MOUSERECT) == 44);

AT(GAUGEHDR, gauge_header_version, 0);
AT(GAUGEHDR, gauge_name, 4);
AT(GAUGEHDR, elements_list, 8);
AT(GAUGEHDR, query_routine, 12);
AT(GAUGEHDR, install_routine, 16);
AT(GAUGEHDR, initialize_routine, 20);
AT(GAUGEHDR, update_routine, 24);
AT(GAUGEHDR, generate_routine, 28);
AT(GAUGEHDR, draw_routine, 32);
AT(GAUGEHDR, kill_routine, 36);
AT(GAUGEHDR, size_x_mm, 40);
AT(GAUGEHDR, mouse_rect, 44);
AT(GAUGEHDR, gauge_callback, 48);
static_assert(sizeof(GAUGEHDR) == 52);

AT(GAUGESLINKAGE, module_id, 0);
AT(GAUGESLINKAGE, module_init, 4);
AT(GAUGESLINKAGE, module_deinit, 8);
AT(GAUGESLINKAGE, flags, 12);
AT(GAUGESLINKAGE, module_priority, 16);
AT(GAUGESLINKAGE, module_version, 20);
AT(GAUGESLINKAGE, gauge_table, 24);

AT(PANELS, element_list_query, 0);
AT(PANELS, element_list_install, 4);
AT(PANELS, element_list_initialize, 8);
AT(PANELS, element_list_update, 12);
AT(PANELS, element_list_generate, 16);
AT(PANELS, element_list_plot, 20);
AT(PANELS, element_list_erase, 24);
AT(PANELS, element_list_kill, 28);
AT(PANELS, trigger_key_event, 32);
AT(PANELS, lookup_var, 36);

AT(GAUGESIMPORT, panels.import_id, 0);
AT(GAUGESIMPORT, panels.services, 4);
AT(GAUGESIMPORT, end, 8);
static_assert(sizeof(GAUGESIMPORT) == 16);

// The sound library writes the handle through &handle and reads the record's fields by
// value; the layout is the module's own but stays 32-bit wide throughout.
AT(sound_record, loaded, 0);
AT(sound_record, handle, 4);
AT(sound_record, resource_id, 8);
AT(sound_record, module_handle, 12);
static_assert(sizeof(sound_record) == 16);
