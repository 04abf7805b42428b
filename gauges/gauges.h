// The four gauge headers, listed in Linkage in this order, and the small builders their
// records share.
#pragma once

#include "gauges/geometry.h"
#include "module/host_interface.h"
#include "module/host_tokens.h"

extern "C" GAUGESLINKAGE Linkage;

extern GAUGEHDR switch_gauge;
extern GAUGEHDR lamp_gauge;
extern GAUGEHDR setup_gauge;
extern GAUGEHDR display_gauge;

// The seven standard routines every header shares.
void FSAPI gauge_query(void);
void FSAPI gauge_install(int32_t value);
void FSAPI gauge_initialize(void);
void FSAPI gauge_update(void);
void FSAPI gauge_generate(int32_t value);
void FSAPI gauge_draw(void);
void FSAPI gauge_kill(void);

// A gauge's own header fields completed with what every header shares: the version and
// the seven standard routines.
constexpr GAUGEHDR standard_gauge(GAUGEHDR header)
{
    header.gauge_header_version = GAUGE_HEADER_VERSION;
    header.query_routine = gauge_query;
    header.install_routine = gauge_install;
    header.initialize_routine = gauge_initialize;
    header.update_routine = gauge_update;
    header.generate_routine = gauge_generate;
    header.draw_routine = gauge_draw;
    header.kill_routine = gauge_kill;
    return header;
}

// Every icon and text names the host's tick counter as its source; its value plays no
// part in what the gauges show.
constexpr MODULE_VAR ELEMENT_SOURCE_VAR = {.id = TICK18};

// A gauge's background: its first bitmap at the gauge's origin, black transparent, with
// the gauge's other elements below it.
constexpr ELEMENT_STATIC_IMAGE gauge_background(int32_t resource_id, GAUGEHDR* gauge,
                                                ELEMENT_HEADER** next)
{
    return ELEMENT_STATIC_IMAGE{
        .header =
            {
                .element_type = ELEMENT_TYPE_STATIC_IMAGE,
                .resource_id = resource_id,
                .position = {0, 0},
                .gauge_header = gauge,
                .next_element = next,
                .image_flags = IMAGE_USE_TRANSPARENCY,
            },
    };
}

// Whether `box` lies within a gauge of `size` pixels.
constexpr bool inside(PIXBOX box, PIXPOINT size)
{
    return box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0 &&
           box.x + box.width <= size.x && box.y + box.height <= size.y;
}

// What sets one text of the module apart; the rest is the same for every text.
struct string_box {
    PIXBOX place;       // position and size in the gauge
    COLORREF fg_color;  // the text, and its highlight
    COLORREF bg_color;
    uint16_t max_string_length;
};

// A text of the gauge: one line centred in its box, erased before each draw, in the
// seven-segment font the records name.
constexpr ELEMENT_STRING string_element(GAUGEHDR* gauge, string_box box,
                                        STRING_UPDATE_CALLBACK callback)
{
    return ELEMENT_STRING{
        .header =
            {
                .element_type = ELEMENT_TYPE_STRING,
                .resource_id = -1,
                .position = {box.place.x, box.place.y},
                .gauge_header = gauge,
                .image_flags = IMAGE_USE_ERASE,
            },
        .source_var = {ELEMENT_SOURCE_VAR},
        .img_size = {box.place.width, box.place.height},
        .fg_color = box.fg_color,
        .bg_color = box.bg_color,
        .hilite_color = box.fg_color,
        .font_name = "Quartz",
        .font_weight = FW_NORMAL,
        .font_charset = DEFAULT_CHARSET,
        .draw_text_flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
        .max_string_length = box.max_string_length,
        .update_cb = callback,
    };
}

// Mouse list rows. The parent box of 0, 0, 0, 0 is the whole gauge.
constexpr MOUSERECT mouse_parent(void)
{
    return MOUSERECT{
        .rect_type = MOUSE_RECT_PARENT, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}

constexpr MOUSERECT mouse_child(PIXBOX box, int32_t cursor, uint32_t mouse_flags,
                                MOUSE_FUNCTION function)
{
    return MOUSERECT{
        .rect_type = MOUSE_RECT_CHILD,
        .relative_box = box,
        .cursor = cursor,
        .mouse_flags = mouse_flags,
        .mouse_function = function,
    };
}

constexpr MOUSERECT mouse_end_parent(void)
{
    return MOUSERECT{
        .rect_type = MOUSE_RECT_END_PARENT, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}

constexpr MOUSERECT mouse_end_of_list(void)
{
    return MOUSERECT{
        .rect_type = MOUSE_RECT_EOL, .relative_box = {0, 0, 0, 0}, .cursor = CURSOR_NONE};
}
