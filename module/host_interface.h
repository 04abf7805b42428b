// The host's panel interface: the records the host reads from the module, the records
// it writes into, its service table and the shapes of the routines both sides call.
// One declaration file for the module and for every substitute host.
//
// The host reads these records at fixed byte offsets laid out for 32-bit pointers with
// 4-byte packing (a double inside a record is aligned to 4). Later hosts only append
// fields, so each record is declared to its full size: the fields marked "host" are
// written by the host at run time and left 0 in the module's image. The 64-bit builds,
// test legs only, keep the same field order with pointer-sized fields grown and every
// field at its natural alignment.
// host_interface_layout.h proves every offset at 32 bits.
#pragma once

#include <stdint.h>

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

HOST_RECORDS_BEGIN

struct GAUGEHDR;
struct ELEMENT_HEADER;
struct ELEMENT_ICON;
struct ELEMENT_STRING;
struct MODULE_VAR;

typedef uint32_t COLORREF;
// An opaque handle the host keeps in a record (device contexts, fonts, bitmaps, ...).
typedef void* HOST_HANDLE;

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

// A host variable named by its token. lookup_var fills var_value.
struct MODULE_VAR {
    uint32_t id;        // image: the token
    void* var_ptr;      // host
    uint32_t var_type;  // host
    double var_value;   // host: the value read by the last lookup_var
    double var_old;     // host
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
typedef void(FSAPI* GAUGE_CALLBACK)(struct GAUGEHDR* gauge, int32_t service_id,
                                    uintptr_t extra_data);
// A source variable's own callback; the module sets none.
typedef void* SOURCE_VAR_CALLBACK;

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

// The element kinds of the host; this module uses static images, strings and icons.
enum {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_NEEDLE = 1,
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_SLIDER = 3,
    ELEMENT_TYPE_ICON = 4,
    ELEMENT_TYPE_MOVING_IMAGE = 5,
    ELEMENT_TYPE_SPRITE = 6,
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

enum { FONT_NAME_SIZE = 32 };

// The first part of every element record.
struct ELEMENT_HEADER {
    uint32_t element_type;
    int32_t resource_id;  // bitmap id; -1 for none
    struct PIXPOINT position;
    struct PIXPOINT previous_position;        // host
    struct PIXPOINT ofs;                      // host
    struct GAUGEHDR* gauge_header;            // the element's own gauge
    struct ELEMENT_HEADER* previous_element;  // host
    struct ELEMENT_HEADER** next_element;     // null-terminated list, or null
    void* failure_systems;
    uint32_t image_flags;
    uint32_t aircraft_special_instrumentation;
    uint32_t reserved;
};

struct ELEMENT_STATIC_IMAGE {
    struct ELEMENT_HEADER header;
    HOST_HANDLE image_data[4];  // host, from here to the end
    HOST_HANDLE save_buffer;
    HOST_HANDLE device_context;
    HOST_HANDLE bitmap;
    uint32_t reserved[2];
};

struct ELEMENT_ICON {
    struct ELEMENT_HEADER header;
    struct MODULE_VAR source_var;
    SOURCE_VAR_CALLBACK source_var_cb;
    uint32_t switch_type;
    uint32_t switch_count;  // host
    double scale;
    int32_t offset;
    uint32_t num_icons;       // pictures resource_id .. resource_id + num_icons - 1
    uint32_t cur_icon;        // host
    uint32_t dst_icon;        // host
    HOST_HANDLE picon_data;   // host
    HOST_HANDLE save_buffer;  // host
    ICON_UPDATE_CALLBACK update_cb;
    uint32_t reserved;
};

struct ELEMENT_STRING {
    struct ELEMENT_HEADER header;
    struct MODULE_VAR source_var[3];
    double save_var[3];  // host
    SOURCE_VAR_CALLBACK source_var_cb[3];
    void* source_fn;
    char* string;              // host: max_string_length + 1 bytes
    char* string_old;          // host
    struct PIXPOINT img_size;  // width, height
    HOST_HANDLE string_data;   // host
    HOST_HANDLE save_buffer;   // host
    COLORREF fg_color;
    COLORREF bg_color;
    COLORREF hilite_color;
    HOST_HANDLE drawing[7];  // host: device context, fonts, bitmaps, brushes
    char font_name[FONT_NAME_SIZE];
    int32_t font_weight;
    uint8_t font_charset;
    uint32_t draw_text_flags;
    uint16_t max_string_length;
    uint16_t char_width;       // host
    uint16_t selection_start;  // host
    uint16_t selection_end;    // host
    void* highlight_list;
    uint32_t save_global_seq;  // host
    int32_t char_height;
    STRING_UPDATE_CALLBACK update_cb;
    uint32_t use_user_color;  // host
    COLORREF user_color;      // host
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
    void* api_data;  // host
};

// ---- gauge header, linkage and import table ---------------------------------------

enum { GAUGE_HEADER_VERSION = 800 };

// Room for this module's four gauges and the null that ends the table; a host reads
// the table up to the first null.
enum { GAUGE_TABLE_SIZE = 5 };

struct GAUGEHDR {
    uint32_t gauge_header_version;
    const char* gauge_name;
    // The host reads one element pointer here, the first element, and finds the others
    // through each element's next_element list.
    struct ELEMENT_HEADER** elements_list;
    QUERY_ROUTINE query_routine;
    INSTALL_ROUTINE install_routine;
    INITIALIZE_ROUTINE initialize_routine;
    UPDATE_ROUTINE update_routine;
    GENERATE_ROUTINE generate_routine;
    DRAW_ROUTINE draw_routine;
    KILL_ROUTINE kill_routine;
    uint32_t reserved1;
    uint32_t size_x_mm;
    uint32_t size_y_mm;
    float x_adjust;  // host
    float y_adjust;  // host
    uint32_t reserved2;
    uint32_t reserved3;
    struct PIXPOINT position;  // host
    uint32_t reserved4;
    struct MOUSERECT* mouse_rect;
    GAUGE_CALLBACK gauge_callback;
    uintptr_t user_data;
    char* parameters;  // host
    char* usage;
    uint32_t reserved5;
    uint32_t reserved6;
    struct PIXPOINT size;    // host
    double user_area[10];    // host
    uint32_t flags;          // host
    uint32_t reserved7[13];  // and fields of later hosts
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

// An entry of the service table that this module never calls; its arguments are the
// host's business.
typedef void(FSAPI* PANEL_SERVICE)(void);

enum { PANELS_LATER_SERVICES = 45 };

// The host's service table, as long as its published whole. It opens with the same block
// as GAUGESLINKAGE.
struct PANELS {
    uint32_t module_id;
    PANEL_SERVICE module_init;
    PANEL_SERVICE module_deinit;
    uint32_t flags;
    uint32_t module_priority;
    uint32_t module_version;
    PANEL_SERVICE unused_services[18];
    void(FSAPI* element_list_query)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_install)(struct ELEMENT_HEADER* element, int32_t value);
    void(FSAPI* element_list_initialize)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_update)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_generate)(struct ELEMENT_HEADER* element, int32_t value);
    void(FSAPI* element_list_plot)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_erase)(struct ELEMENT_HEADER* element);
    void(FSAPI* element_list_kill)(struct ELEMENT_HEADER* element);
    PANEL_SERVICE mouse_list_install;
    PANEL_SERVICE mouse_list_register;
    PANEL_SERVICE mouse_list_unregister;
    PANEL_SERVICE panel_window_toggle;
    int32_t(FSAPI* trigger_key_event)(uint32_t event_id, int32_t value);
    PANEL_SERVICE register_var_by_name;
    PANEL_SERVICE initialize_var;
    PANEL_SERVICE initialize_var_by_name;
    void(FSAPI* lookup_var)(struct MODULE_VAR* var);
    // From unregister_var_by_name (164) to is_master (340), as later revisions name them.
    PANEL_SERVICE later_services[PANELS_LATER_SERVICES];
};

enum { PANELS_IMPORT_ID = 0x0000000F };

struct GAUGESIMPORT {
    uint32_t panels_id;
    struct PANELS* panels;  // host
    uint32_t end_id;
    void* end;
};

HOST_RECORDS_END

#ifdef __cplusplus
}
#endif

#include "module/host_interface_layout.h"
