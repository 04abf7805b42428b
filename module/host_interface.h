// The host's panel interface as this module and its bench use it: record kinds, the
// service table and the callback shapes. One declaration file for both sides.
//
// Fields stand in the order the host reads them. Widths are fixed where the host reads
// 32 bits; pointers and resource handles are pointer-sized (32-bit in the shipped module).
#pragma once

#include <stdint.h>

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GAUGEHDR;
struct ELEMENT_HEADER;
struct ELEMENT_ICON;
struct ELEMENT_STRING;
struct MODULE_VAR;

typedef uint32_t COLORREF;

struct PIXPOINT {
    int32_t x;
    int32_t y;
};

struct PIXBOX {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// ---- host variables ---------------------------------------------------------------

// A host variable named by its token; the host fills var_value on lookup_var.
struct MODULE_VAR {
    uint32_t id;
    double var_value;
    void* var_ptr;  // the host's own; the module leaves it null
};

// ---- routines and callbacks the host calls ----------------------------------------

typedef void(FSAPI* QUERY_ROUTINE)(void);
typedef void(FSAPI* INSTALL_ROUTINE)(int32_t value);
typedef void(FSAPI* INITIALIZE_ROUTINE)(void);
typedef void(FSAPI* UPDATE_ROUTINE)(void);
typedef void(FSAPI* GENERATE_ROUTINE)(int32_t value);
typedef void(FSAPI* DRAW_ROUTINE)(void);
typedef void(FSAPI* KILL_ROUTINE)(void);
typedef void(FSAPI* MODULE_INIT)(void);
typedef void(FSAPI* MODULE_DEINIT)(void);

typedef double(FSAPI* ICON_UPDATE_CALLBACK)(struct ELEMENT_ICON* element);
typedef double(FSAPI* STRING_UPDATE_CALLBACK)(struct ELEMENT_STRING* element);
typedef uint32_t(FSAPI* MOUSE_FUNCTION)(struct PIXPOINT* point, uint32_t mouse_flags);
typedef void(FSAPI* GAUGE_CALLBACK)(struct GAUGEHDR* gauge, int32_t service_id, uintptr_t extra_data);

// Service ids the gauge callback receives (before/after each host service on a gauge).
enum {
    PANEL_SERVICE_PRE_QUERY = 0,
    PANEL_SERVICE_POST_QUERY = 1,
    PANEL_SERVICE_PRE_INSTALL = 2,
    PANEL_SERVICE_POST_INSTALL = 3,
    PANEL_SERVICE_PRE_INITIALIZE = 4,
    PANEL_SERVICE_POST_INITIALIZE = 5,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_POST_UPDATE = 7,
    PANEL_SERVICE_PRE_GENERATE = 8,
    PANEL_SERVICE_POST_GENERATE = 9,
    PANEL_SERVICE_PRE_DRAW = 10,
    PANEL_SERVICE_POST_DRAW = 11,
    PANEL_SERVICE_PRE_KILL = 12,
    PANEL_SERVICE_POST_KILL = 13,
};

// ---- elements ---------------------------------------------------------------------

enum {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_ICON = 1,
    ELEMENT_TYPE_STRING = 2,
};

enum {
    IMAGE_USE_TRANSPARENCY = 0x1,  // pure black is not drawn
    IMAGE_USE_ERASE = 0x2,         // the area under the element is restored first
};

// Windows DrawText flags the string elements use.
enum {
    DT_CENTER = 0x01,
    DT_VCENTER = 0x04,
    DT_SINGLELINE = 0x20,
};

enum {
    FW_NORMAL = 400,
    DEFAULT_CHARSET = 1,
};

struct ELEMENT_HEADER {
    uint32_t element_type;
    int32_t resource_id;  // bitmap id; -1 for none
    struct PIXPOINT position;
    uint32_t image_flags;
    struct GAUGEHDR* gauge_header;
    struct ELEMENT_HEADER** next_element;  // null-terminated list, or null
    void* failure;
    uint32_t aircraft_special_instrumentation;
};

struct ELEMENT_STATIC_IMAGE {
    struct ELEMENT_HEADER header;
};

struct ELEMENT_ICON {
    struct ELEMENT_HEADER header;
    uint32_t picture_count;  // pictures resource_id .. resource_id + count - 1
    struct MODULE_VAR source_var;
    ICON_UPDATE_CALLBACK update_cb;
    int32_t switch_type;
    double scale;
    double offset;
};

struct ELEMENT_STRING {
    struct ELEMENT_HEADER header;
    int32_t width;
    int32_t height;
    uint32_t max_string_length;
    struct MODULE_VAR source_var[3];
    COLORREF fg_color;
    COLORREF bg_color;
    COLORREF hilite_color;
    const char* font_face;
    int32_t font_weight;
    uint32_t font_charset;
    uint32_t draw_text_flags;
    STRING_UPDATE_CALLBACK update_cb;
    char* string;  // the host's text buffer: max_string_length + 1 bytes
};

// ---- mouse areas ------------------------------------------------------------------

enum {
    MOUSE_RECT_EOL = 0,
    MOUSE_RECT_PARENT = 1,
    MOUSE_RECT_CHILD = 2,
    MOUSE_RECT_END_PARENT = 3,
};

enum {
    CURSOR_NONE = -1,
    CURSOR_UPARROW = 1,
    CURSOR_DOWNARROW = 2,
    CURSOR_HAND = 5,
};

enum {
    MOUSE_RIGHTSINGLE = 0x80000000u,
    MOUSE_MIDDLESINGLE = 0x40000000u,
    MOUSE_LEFTSINGLE = 0x20000000u,
    MOUSE_LEFTDOUBLE = 0x04000000u,
    MOUSE_LEFTDRAG = 0x00800000u,
    MOUSE_LEFTRELEASE = 0x00080000u,
    MOUSE_DOWN_REPEAT = 0x00200000u,
    MOUSE_WHEEL_UP = 0x00004000u,
    MOUSE_WHEEL_DOWN = 0x00002000u,
};

struct MOUSERECT {
    uint32_t rect_type;
    struct PIXBOX relative_box;
    int32_t cursor;
    uint32_t help_id;
    uint32_t mouse_flags;
    uint32_t event_id;
    MOUSE_FUNCTION mouse_function;
    void* api_data;
};

// ---- gauge header, linkage and import table ---------------------------------------

enum { GAUGE_HEADER_VERSION = 800 };

// Room for this module's four gauges and the null that ends the table; a host reads
// the table up to the first null.
enum { GAUGE_TABLE_SIZE = 5 };

struct GAUGEHDR {
    uint32_t gauge_header_version;
    const char* gauge_name;
    struct ELEMENT_HEADER** elements_list;  // null-terminated
    QUERY_ROUTINE query_routine;
    INSTALL_ROUTINE install_routine;
    INITIALIZE_ROUTINE initialize_routine;
    UPDATE_ROUTINE update_routine;
    GENERATE_ROUTINE generate_routine;
    DRAW_ROUTINE draw_routine;
    KILL_ROUTINE kill_routine;
    uint32_t size_x_mm;
    struct MOUSERECT* mouse_rect;
    GAUGE_CALLBACK gauge_callback;
};

struct GAUGESLINKAGE {
    uint32_t module_id;
    MODULE_INIT module_init;
    MODULE_DEINIT module_deinit;
    uint32_t flags;
    uint32_t module_priority;
    uint32_t module_version;
    struct GAUGEHDR* gauge_table[GAUGE_TABLE_SIZE];  // null-terminated
};

// The host's service table.
struct PANELS {
    void(FSAPI* element_list_query)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_install)(struct ELEMENT_HEADER* element, int32_t value);
    void(FSAPI* element_list_initialize)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_update)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_generate)(struct ELEMENT_HEADER* element, int32_t value);
    void(FSAPI* element_list_plot)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_erase)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_kill)(struct ELEMENT_HEADER* element);
    int32_t(FSAPI* trigger_key_event)(uint32_t event_id, int32_t value);
    void(FSAPI* lookup_var)(struct MODULE_VAR* var);
};

enum { PANELS_IMPORT_ID = 0x0000000F };

struct GAUGESIMPORT_ENTRY {
    uint32_t import_id;
    struct PANELS* services;
};

struct GAUGESIMPORT {
    struct GAUGESIMPORT_ENTRY panels;
    struct GAUGESIMPORT_ENTRY end;
};

#ifdef __cplusplus
}
#endif
