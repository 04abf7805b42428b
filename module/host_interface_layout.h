// Where the host reads and writes each field: the published offsets and sizes at 32-bit
// pointer size, checked by every 32-bit build. Other builds only keep the field order.
#pragma once

#include <stddef.h>

// The list, once: FIELD(record, field, offset, size) for a field, OFFSET(record, field,
// offset) for one whose size is not given, SIZE(record, size) for a record. The checks
// below expand it; a substitute host reads it too, to name a byte of a record by its
// published offset whatever its own build's layout.
#define HOST_LAYOUT(FIELD, OFFSET, SIZE)                           \
    FIELD(MODULE_VAR, id, 0, 4)                                    \
    FIELD(MODULE_VAR, var_ptr, 4, 4)                               \
    FIELD(MODULE_VAR, var_type, 8, 4)                              \
    FIELD(MODULE_VAR, var_value, 12, 8)                            \
    FIELD(MODULE_VAR, var_old, 20, 8)                              \
    SIZE(MODULE_VAR, 28)                                           \
    FIELD(ELEMENT_HEADER, element_type, 0, 4)                      \
    FIELD(ELEMENT_HEADER, resource_id, 4, 4)                       \
    FIELD(ELEMENT_HEADER, position, 8, 8)                          \
    FIELD(ELEMENT_HEADER, previous_position, 16, 8)                \
    FIELD(ELEMENT_HEADER, ofs, 24, 8)                              \
    FIELD(ELEMENT_HEADER, gauge_header, 32, 4)                     \
    FIELD(ELEMENT_HEADER, previous_element, 36, 4)                 \
    FIELD(ELEMENT_HEADER, next_element, 40, 4)                     \
    FIELD(ELEMENT_HEADER, failure_systems, 44, 4)                  \
    FIELD(ELEMENT_HEADER, image_flags, 48, 4)                      \
    FIELD(ELEMENT_HEADER, aircraft_special_instrumentation, 52, 4) \
    FIELD(ELEMENT_HEADER, reserved, 56, 4)                         \
    SIZE(ELEMENT_HEADER, 60)                                       \
    FIELD(ELEMENT_STATIC_IMAGE, header, 0, 60)                     \
    FIELD(ELEMENT_STATIC_IMAGE, image_data, 60, 16)                \
    SIZE(ELEMENT_STATIC_IMAGE, 96)                                 \
    FIELD(ELEMENT_ICON, header, 0, 60)                             \
    FIELD(ELEMENT_ICON, source_var, 60, 28)                        \
    FIELD(ELEMENT_ICON, source_var_cb, 88, 4)                      \
    FIELD(ELEMENT_ICON, switch_type, 92, 4)                        \
    FIELD(ELEMENT_ICON, switch_count, 96, 4)                       \
    FIELD(ELEMENT_ICON, scale, 100, 8)                             \
    FIELD(ELEMENT_ICON, offset, 108, 4)                            \
    FIELD(ELEMENT_ICON, num_icons, 112, 4)                         \
    FIELD(ELEMENT_ICON, cur_icon, 116, 4)                          \
    FIELD(ELEMENT_ICON, dst_icon, 120, 4)                          \
    FIELD(ELEMENT_ICON, picon_data, 124, 4)                        \
    FIELD(ELEMENT_ICON, save_buffer, 128, 4)                       \
    FIELD(ELEMENT_ICON, update_cb, 132, 4)                         \
    FIELD(ELEMENT_ICON, reserved, 136, 4)                          \
    SIZE(ELEMENT_ICON, 140)                                        \
    FIELD(ELEMENT_STRING, header, 0, 60)                           \
    FIELD(ELEMENT_STRING, source_var, 60, 84)                      \
    FIELD(ELEMENT_STRING, save_var, 144, 24)                       \
    FIELD(ELEMENT_STRING, source_var_cb, 168, 12)                  \
    FIELD(ELEMENT_STRING, source_fn, 180, 4)                       \
    FIELD(ELEMENT_STRING, string, 184, 4)                          \
    FIELD(ELEMENT_STRING, string_old, 188, 4)                      \
    FIELD(ELEMENT_STRING, img_size, 192, 8)                        \
    FIELD(ELEMENT_STRING, string_data, 200, 4)                     \
    FIELD(ELEMENT_STRING, save_buffer, 204, 4)                     \
    FIELD(ELEMENT_STRING, fg_color, 208, 4)                        \
    FIELD(ELEMENT_STRING, bg_color, 212, 4)                        \
    FIELD(ELEMENT_STRING, hilite_color, 216, 4)                    \
    FIELD(ELEMENT_STRING, drawing, 220, 28)                        \
    FIELD(ELEMENT_STRING, font_name, 248, 32)                      \
    FIELD(ELEMENT_STRING, font_weight, 280, 4)                     \
    FIELD(ELEMENT_STRING, font_charset, 284, 1)                    \
    FIELD(ELEMENT_STRING, draw_text_flags, 288, 4)                 \
    FIELD(ELEMENT_STRING, max_string_length, 292, 2)               \
    FIELD(ELEMENT_STRING, char_width, 294, 2)                      \
    FIELD(ELEMENT_STRING, selection_start, 296, 2)                 \
    FIELD(ELEMENT_STRING, selection_end, 298, 2)                   \
    FIELD(ELEMENT_STRING, highlight_list, 300, 4)                  \
    FIELD(ELEMENT_STRING, save_global_seq, 304, 4)                 \
    FIELD(ELEMENT_STRING, char_height, 308, 4)                     \
    FIELD(ELEMENT_STRING, update_cb, 312, 4)                       \
    FIELD(ELEMENT_STRING, use_user_color, 316, 4)                  \
    FIELD(ELEMENT_STRING, user_color, 320, 4)                      \
    SIZE(ELEMENT_STRING, 324)                                      \
    FIELD(MOUSERECT, rect_type, 0, 4)                              \
    FIELD(MOUSERECT, relative_box, 4, 16)                          \
    FIELD(MOUSERECT, cursor, 20, 4)                                \
    FIELD(MOUSERECT, help_id, 24, 4)                               \
    FIELD(MOUSERECT, mouse_flags, 28, 4)                           \
    FIELD(MOUSERECT, event_id, 32, 4)                              \
    FIELD(MOUSERECT, mouse_function, 36, 4)                        \
    FIELD(MOUSERECT, api_data, 40, 4)                              \
    SIZE(MOUSERECT, 44)                                            \
    FIELD(GAUGEHDR, gauge_header_version, 0, 4)                    \
    FIELD(GAUGEHDR, gauge_name, 4, 4)                              \
    FIELD(GAUGEHDR, elements_list, 8, 4)                           \
    FIELD(GAUGEHDR, query_routine, 12, 4)                          \
    FIELD(GAUGEHDR, install_routine, 16, 4)                        \
    FIELD(GAUGEHDR, initialize_routine, 20, 4)                     \
    FIELD(GAUGEHDR, update_routine, 24, 4)                         \
    FIELD(GAUGEHDR, generate_routine, 28, 4)                       \
    FIELD(GAUGEHDR, draw_routine, 32, 4)                           \
    FIELD(GAUGEHDR, kill_routine, 36, 4)                           \
    FIELD(GAUGEHDR, reserved1, 40, 4)                              \
    FIELD(GAUGEHDR, size_x_mm, 44, 4)                              \
    FIELD(GAUGEHDR, size_y_mm, 48, 4)                              \
    FIELD(GAUGEHDR, x_adjust, 52, 4)                               \
    FIELD(GAUGEHDR, y_adjust, 56, 4)                               \
    OFFSET(GAUGEHDR, reserved2, 60)                                \
    FIELD(GAUGEHDR, position, 68, 8)                               \
    FIELD(GAUGEHDR, reserved4, 76, 4)                              \
    FIELD(GAUGEHDR, mouse_rect, 80, 4)                             \
    FIELD(GAUGEHDR, gauge_callback, 84, 4)                         \
    FIELD(GAUGEHDR, user_data, 88, 4)                              \
    FIELD(GAUGEHDR, parameters, 92, 4)                             \
    FIELD(GAUGEHDR, usage, 96, 4)                                  \
    OFFSET(GAUGEHDR, reserved5, 100)                               \
    FIELD(GAUGEHDR, size, 108, 8)                                  \
    FIELD(GAUGEHDR, user_area, 116, 80)                            \
    FIELD(GAUGEHDR, flags, 196, 4)                                 \
    FIELD(GAUGEHDR, reserved7, 200, 52)                            \
    SIZE(GAUGEHDR, 252)                                            \
    FIELD(GAUGESIMPORT, panels_id, 0, 4)                           \
    FIELD(GAUGESIMPORT, panels, 4, 4)                              \
    FIELD(GAUGESIMPORT, end_id, 8, 4)                              \
    FIELD(GAUGESIMPORT, end, 12, 4)                                \
    SIZE(GAUGESIMPORT, 16)                                         \
    FIELD(GAUGESLINKAGE, module_id, 0, 4)                          \
    FIELD(GAUGESLINKAGE, module_init, 4, 4)                        \
    FIELD(GAUGESLINKAGE, module_deinit, 8, 4)                      \
    FIELD(GAUGESLINKAGE, flags, 12, 4)                             \
    FIELD(GAUGESLINKAGE, module_priority, 16, 4)                   \
    FIELD(GAUGESLINKAGE, module_version, 20, 4)                    \
    OFFSET(GAUGESLINKAGE, gauge_table, 24)                         \
    OFFSET(PANELS, module_id, 0)                                   \
    OFFSET(PANELS, module_version, 20)                             \
    FIELD(PANELS, unused_services, 24, 72)                         \
    OFFSET(PANELS, element_list_query, 96)                         \
    OFFSET(PANELS, element_list_install, 100)                      \
    OFFSET(PANELS, element_list_initialize, 104)                   \
    OFFSET(PANELS, element_list_update, 108)                       \
    OFFSET(PANELS, element_list_generate, 112)                     \
    OFFSET(PANELS, element_list_plot, 116)                         \
    OFFSET(PANELS, element_list_erase, 120)                        \
    OFFSET(PANELS, element_list_kill, 124)                         \
    OFFSET(PANELS, mouse_list_install, 128)                        \
    OFFSET(PANELS, mouse_list_register, 132)                       \
    OFFSET(PANELS, mouse_list_unregister, 136)                     \
    OFFSET(PANELS, panel_window_toggle, 140)                       \
    OFFSET(PANELS, trigger_key_event, 144)                         \
    OFFSET(PANELS, register_var_by_name, 148)                      \
    OFFSET(PANELS, initialize_var, 152)                            \
    OFFSET(PANELS, initialize_var_by_name, 156)                    \
    OFFSET(PANELS, lookup_var, 160)                                \
    FIELD(PANELS, later_services, 164, 180)                        \
    SIZE(PANELS, 344)

#define HOST_LAYOUT_IS_32 (sizeof(void*) == 4)
#define HOST_OFFSET(record, field, offset)                                   \
    static_assert(!HOST_LAYOUT_IS_32 || offsetof(record, field) == (offset), \
                  #record "." #field " offset");
#define HOST_FIELD(record, field, offset, size)                                \
    HOST_OFFSET(record, field, offset)                                         \
    static_assert(!HOST_LAYOUT_IS_32 || sizeof(((record*)0)->field) == (size), \
                  #record "." #field " size");
#define HOST_SIZE(record, size) \
    static_assert(!HOST_LAYOUT_IS_32 || sizeof(record) == (size), #record " size");

HOST_LAYOUT(HOST_FIELD, HOST_OFFSET, HOST_SIZE)

#undef HOST_SIZE
#undef HOST_FIELD
#undef HOST_OFFSET
#undef HOST_LAYOUT_IS_32
