// Where the host reads and writes each field: the published offsets and sizes at 32-bit
// pointer size, checked by every 32-bit build. Other builds only keep the field order.
#pragma once

#include <stddef.h>

#define HOST_LAYOUT_IS_32 (sizeof(void*) == 4)
#define HOST_OFFSET(record, field, offset)                                   \
    static_assert(!HOST_LAYOUT_IS_32 || offsetof(record, field) == (offset), \
                  #record "." #field " offset")
#define HOST_FIELD(record, field, offset, size)                                \
    HOST_OFFSET(record, field, offset);                                        \
    static_assert(!HOST_LAYOUT_IS_32 || sizeof(((record*)0)->field) == (size), \
                  #record "." #field " size")
#define HOST_SIZE(record, size) \
    static_assert(!HOST_LAYOUT_IS_32 || sizeof(record) == (size), #record " size")

HOST_FIELD(MODULE_VAR, id, 0, 4);
HOST_FIELD(MODULE_VAR, var_ptr, 4, 4);
HOST_FIELD(MODULE_VAR, var_type, 8, 4);
HOST_FIELD(MODULE_VAR, var_value, 12, 8);
HOST_FIELD(MODULE_VAR, var_old, 20, 8);
HOST_SIZE(MODULE_VAR, 28);

HOST_FIELD(ELEMENT_HEADER, element_type, 0, 4);
HOST_FIELD(ELEMENT_HEADER, resource_id, 4, 4);
HOST_FIELD(ELEMENT_HEADER, position, 8, 8);
HOST_FIELD(ELEMENT_HEADER, previous_position, 16, 8);
HOST_FIELD(ELEMENT_HEADER, ofs, 24, 8);
HOST_FIELD(ELEMENT_HEADER, gauge_header, 32, 4);
HOST_FIELD(ELEMENT_HEADER, previous_element, 36, 4);
HOST_FIELD(ELEMENT_HEADER, next_element, 40, 4);
HOST_FIELD(ELEMENT_HEADER, failure_systems, 44, 4);
HOST_FIELD(ELEMENT_HEADER, image_flags, 48, 4);
HOST_FIELD(ELEMENT_HEADER, aircraft_special_instrumentation, 52, 4);
HOST_FIELD(ELEMENT_HEADER, reserved, 56, 4);
HOST_SIZE(ELEMENT_HEADER, 60);

HOST_FIELD(ELEMENT_STATIC_IMAGE, header, 0, 60);
HOST_FIELD(ELEMENT_STATIC_IMAGE, image_data, 60, 16);
HOST_SIZE(ELEMENT_STATIC_IMAGE, 96);

HOST_FIELD(ELEMENT_ICON, header, 0, 60);
HOST_FIELD(ELEMENT_ICON, source_var, 60, 28);
HOST_FIELD(ELEMENT_ICON, source_var_cb, 88, 4);
HOST_FIELD(ELEMENT_ICON, switch_type, 92, 4);
HOST_FIELD(ELEMENT_ICON, switch_count, 96, 4);
HOST_FIELD(ELEMENT_ICON, scale, 100, 8);
HOST_FIELD(ELEMENT_ICON, offset, 108, 4);
HOST_FIELD(ELEMENT_ICON, num_icons, 112, 4);
HOST_FIELD(ELEMENT_ICON, cur_icon, 116, 4);
HOST_FIELD(ELEMENT_ICON, dst_icon, 120, 4);
HOST_FIELD(ELEMENT_ICON, picon_data, 124, 4);
HOST_FIELD(ELEMENT_ICON, save_buffer, 128, 4);
HOST_FIELD(ELEMENT_ICON, update_cb, 132, 4);
HOST_FIELD(ELEMENT_ICON, reserved, 136, 4);
HOST_SIZE(ELEMENT_ICON, 140);

HOST_FIELD(ELEMENT_STRING, header, 0, 60);
HOST_FIELD(ELEMENT_STRING, source_var, 60, 84);
HOST_FIELD(ELEMENT_STRING, save_var, 144, 24);
HOST_FIELD(ELEMENT_STRING, source_var_cb, 168, 12);
HOST_FIELD(ELEMENT_STRING, source_fn, 180, 4);
HOST_FIELD(ELEMENT_STRING, string, 184, 4);
HOST_FIELD(ELEMENT_STRING, string_old, 188, 4);
HOST_FIELD(ELEMENT_STRING, img_size, 192, 8);
HOST_FIELD(ELEMENT_STRING, string_data, 200, 4);
HOST_FIELD(ELEMENT_STRING, save_buffer, 204, 4);
HOST_FIELD(ELEMENT_STRING, fg_color, 208, 4);
HOST_FIELD(ELEMENT_STRING, bg_color, 212, 4);
HOST_FIELD(ELEMENT_STRING, hilite_color, 216, 4);
HOST_FIELD(ELEMENT_STRING, drawing, 220, 28);
HOST_FIELD(ELEMENT_STRING, font_name, 248, 32);
HOST_FIELD(ELEMENT_STRING, font_weight, 280, 4);
HOST_FIELD(ELEMENT_STRING, font_charset, 284, 1);
HOST_FIELD(ELEMENT_STRING, draw_text_flags, 288, 4);
HOST_FIELD(ELEMENT_STRING, max_string_length, 292, 2);
HOST_FIELD(ELEMENT_STRING, char_width, 294, 2);
HOST_FIELD(ELEMENT_STRING, selection_start, 296, 2);
HOST_FIELD(ELEMENT_STRING, selection_end, 298, 2);
HOST_FIELD(ELEMENT_STRING, highlight_list, 300, 4);
HOST_FIELD(ELEMENT_STRING, save_global_seq, 304, 4);
HOST_FIELD(ELEMENT_STRING, char_height, 308, 4);
HOST_FIELD(ELEMENT_STRING, update_cb, 312, 4);
HOST_FIELD(ELEMENT_STRING, use_user_color, 316, 4);
HOST_FIELD(ELEMENT_STRING, user_color, 320, 4);
HOST_SIZE(ELEMENT_STRING, 324);

HOST_FIELD(MOUSERECT, rect_type, 0, 4);
HOST_FIELD(MOUSERECT, relative_box, 4, 16);
HOST_FIELD(MOUSERECT, cursor, 20, 4);
HOST_FIELD(MOUSERECT, help_id, 24, 4);
HOST_FIELD(MOUSERECT, mouse_flags, 28, 4);
HOST_FIELD(MOUSERECT, event_id, 32, 4);
HOST_FIELD(MOUSERECT, mouse_function, 36, 4);
HOST_FIELD(MOUSERECT, api_data, 40, 4);
HOST_SIZE(MOUSERECT, 44);

HOST_FIELD(GAUGEHDR, gauge_header_version, 0, 4);
HOST_FIELD(GAUGEHDR, gauge_name, 4, 4);
HOST_FIELD(GAUGEHDR, elements_list, 8, 4);
HOST_FIELD(GAUGEHDR, query_routine, 12, 4);
HOST_FIELD(GAUGEHDR, install_routine, 16, 4);
HOST_FIELD(GAUGEHDR, initialize_routine, 20, 4);
HOST_FIELD(GAUGEHDR, update_routine, 24, 4);
HOST_FIELD(GAUGEHDR, generate_routine, 28, 4);
HOST_FIELD(GAUGEHDR, draw_routine, 32, 4);
HOST_FIELD(GAUGEHDR, kill_routine, 36, 4);
HOST_FIELD(GAUGEHDR, reserved1, 40, 4);
HOST_FIELD(GAUGEHDR, size_x_mm, 44, 4);
HOST_FIELD(GAUGEHDR, size_y_mm, 48, 4);
HOST_FIELD(GAUGEHDR, x_adjust, 52, 4);
HOST_FIELD(GAUGEHDR, y_adjust, 56, 4);
HOST_OFFSET(GAUGEHDR, reserved2, 60);
HOST_FIELD(GAUGEHDR, position, 68, 8);
HOST_FIELD(GAUGEHDR, reserved4, 76, 4);
HOST_FIELD(GAUGEHDR, mouse_rect, 80, 4);
HOST_FIELD(GAUGEHDR, gauge_callback, 84, 4);
HOST_FIELD(GAUGEHDR, user_data, 88, 4);
HOST_FIELD(GAUGEHDR, parameters, 92, 4);
HOST_FIELD(GAUGEHDR, usage, 96, 4);
HOST_OFFSET(GAUGEHDR, reserved5, 100);
HOST_FIELD(GAUGEHDR, size, 108, 8);
HOST_FIELD(GAUGEHDR, user_area, 116, 80);
HOST_FIELD(GAUGEHDR, flags, 196, 4);
HOST_FIELD(GAUGEHDR, reserved7, 200, 52);
HOST_SIZE(GAUGEHDR, 252);

HOST_FIELD(GAUGESIMPORT, panels_id, 0, 4);
HOST_FIELD(GAUGESIMPORT, panels, 4, 4);
HOST_FIELD(GAUGESIMPORT, end_id, 8, 4);
HOST_FIELD(GAUGESIMPORT, end, 12, 4);
HOST_SIZE(GAUGESIMPORT, 16);

HOST_FIELD(GAUGESLINKAGE, module_id, 0, 4);
HOST_FIELD(GAUGESLINKAGE, module_init, 4, 4);
HOST_FIELD(GAUGESLINKAGE, module_deinit, 8, 4);
HOST_FIELD(GAUGESLINKAGE, flags, 12, 4);
HOST_FIELD(GAUGESLINKAGE, module_priority, 16, 4);
HOST_FIELD(GAUGESLINKAGE, module_version, 20, 4);
HOST_OFFSET(GAUGESLINKAGE, gauge_table, 24);

HOST_OFFSET(PANELS, module_id, 0);
HOST_OFFSET(PANELS, module_version, 20);
HOST_FIELD(PANELS, unused_services, 24, 72);
HOST_OFFSET(PANELS, element_list_query, 96);
HOST_OFFSET(PANELS, element_list_install, 100);
HOST_OFFSET(PANELS, element_list_initialize, 104);
HOST_OFFSET(PANELS, element_list_update, 108);
HOST_OFFSET(PANELS, element_list_generate, 112);
HOST_OFFSET(PANELS, element_list_plot, 116);
HOST_OFFSET(PANELS, element_list_erase, 120);
HOST_OFFSET(PANELS, element_list_kill, 124);
HOST_OFFSET(PANELS, mouse_list_install, 128);
HOST_OFFSET(PANELS, mouse_list_register, 132);
HOST_OFFSET(PANELS, mouse_list_unregister, 136);
HOST_OFFSET(PANELS, panel_window_toggle, 140);
HOST_OFFSET(PANELS, trigger_key_event, 144);
HOST_OFFSET(PANELS, register_var_by_name, 148);
HOST_OFFSET(PANELS, initialize_var, 152);
HOST_OFFSET(PANELS, initialize_var_by_name, 156);
HOST_OFFSET(PANELS, lookup_var, 160);
HOST_FIELD(PANELS, later_services, 164, 180);
HOST_SIZE(PANELS, 344);

#undef HOST_SIZE
#undef HOST_FIELD
#undef HOST_OFFSET
#undef HOST_LAYOUT_IS_32
