/* A gauge of one's own for the bench, in C from the host's published layout: one gauge
 * "ALT" with a background, the altitude as text (followed by the unit its parameters
 * give), and a lamp that a left click turns on and off, each click sending a key event.
 *
 * Natively (the bench's own builds):  cc -shared -fPIC -O2 -o own_gauge.so own_gauge.c
 * For Windows (32-bit, as the host):  i686-w64-mingw32-gcc -shared -O2 -o own_gauge.gau own_gauge.c
 * Run:  tarnwick-bench run own_gauge.tws --module ./own_gauge.so
 * docs/own-gauge.md says why each part is as it is. */
#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32) && !defined(_WIN64)
#define FSAPI __stdcall
#else
#define FSAPI
#endif
#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

/* The host reads the records at 32 bits packed to 4 bytes; a 64-bit build keeps the
 * fields' order at their natural alignment, which is how the 64-bit bench reads them. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 4)
#endif

typedef struct {
    int32_t x, y;
} PIXPOINT;

typedef struct {
    uint32_t id;
    void* var_ptr;
    uint32_t var_type;
    double var_value;
    double var_old;
} MODULE_VAR;

struct GAUGEHDR;

typedef struct ELEMENT_HEADER {
    uint32_t element_type; /* static image 0, string 2, icon 4 */
    int32_t resource_id;
    PIXPOINT position, previous_position, ofs;
    struct GAUGEHDR* gauge_header;
    struct ELEMENT_HEADER* previous_element;
    struct ELEMENT_HEADER** next_element;
    void* failure_systems;
    uint32_t image_flags, aircraft_special_instrumentation, reserved;
} ELEMENT_HEADER;

typedef struct {
    ELEMENT_HEADER header;
    void* host_fields[7];
    uint32_t reserved[2];
} ELEMENT_STATIC_IMAGE;

typedef struct ELEMENT_ICON {
    ELEMENT_HEADER header;
    MODULE_VAR source_var;
    void* source_var_cb;
    uint32_t switch_type, switch_count;
    double scale;
    int32_t offset;
    uint32_t num_icons, cur_icon, dst_icon;
    void* picon_data;
    void* save_buffer;
    double(FSAPI* update_cb)(struct ELEMENT_ICON*);
    uint32_t reserved;
} ELEMENT_ICON;

typedef struct ELEMENT_STRING {
    ELEMENT_HEADER header;
    MODULE_VAR source_var[3];
    double save_var[3];
    void* source_var_cb[3];
    void* source_fn;
    char* string;
    char* string_old;
    PIXPOINT img_size;
    void* string_data;
    void* save_buffer;
    uint32_t fg_color, bg_color, hilite_color;
    void* drawing[7];
    char font_name[32];
    int32_t font_weight;
    uint8_t font_charset;
    uint32_t draw_text_flags;
    uint16_t max_string_length, char_width, selection_start, selection_end;
    void* highlight_list;
    uint32_t save_global_seq;
    int32_t char_height;
    double(FSAPI* update_cb)(struct ELEMENT_STRING*);
    uint32_t use_user_color, user_color;
} ELEMENT_STRING;

typedef struct {
    uint32_t rect_type; /* end 0, parent 1, child 2, end of parent 3 */
    int32_t x, y, width, height;
    int32_t cursor;
    uint32_t help_id, flags, event_id;
    uint32_t(FSAPI* function)(PIXPOINT*, uint32_t);
    void* api_data;
} MOUSERECT;

typedef void(FSAPI* ROUTINE)(void);
typedef void(FSAPI* VALUE_ROUTINE)(int32_t);

typedef struct GAUGEHDR {
    uint32_t gauge_header_version;
    const char* gauge_name;
    ELEMENT_HEADER** elements_list;
    ROUTINE query;
    VALUE_ROUTINE install;
    ROUTINE initialize, update;
    VALUE_ROUTINE generate;
    ROUTINE draw, kill;
    uint32_t reserved1, size_x_mm, size_y_mm;
    float x_adjust, y_adjust;
    uint32_t reserved2, reserved3;
    PIXPOINT position;
    uint32_t reserved4;
    MOUSERECT* mouse_rect;
    void* gauge_callback;
    uintptr_t user_data;
    char* parameters;
    char* usage;
    uint32_t reserved5, reserved6;
    PIXPOINT size;
    double user_area[10];
    uint32_t flags;
    uint32_t reserved7[13];
} GAUGEHDR;

typedef struct {
    uint32_t module_id;
    void* module_init;
    void* module_deinit;
    uint32_t flags, module_priority, module_version;
    GAUGEHDR* gauge_table[2];
} GAUGESLINKAGE;

typedef struct {
    uint32_t module_id;
    void* module_init;
    void* module_deinit;
    uint32_t flags, module_priority, module_version;
    void* slots[80]; /* from byte 24 on, at 32 bits */
} PANELS;

typedef struct {
    uint32_t panels_id;
    PANELS* panels;
    uint32_t end_id;
    void* end;
} GAUGESIMPORT;

#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(pop)
#endif

/* The host fills in `panels` when it loads the module. */
EXPORT GAUGESIMPORT ImportTable = {0x0F, 0, 0, 0};

#define SLOT_TRIGGER_KEY_EVENT 144
#define SLOT_LOOKUP_VAR 160
#define PLANE_ALTITUDE 73
#define KEY_TOGGLE_LAMP 65580 /* a key event of the host's: any the panel knows */

static void* slot(uint32_t offset)
{
    return ImportTable.panels->slots[(offset - 24) / 4];
}

static MODULE_VAR altitude = {PLANE_ALTITUDE};
static int lamp_on = 0;

static double FSAPI altitude_text(ELEMENT_STRING* text)
{
    ((void(FSAPI*)(MODULE_VAR*))slot(SLOT_LOOKUP_VAR))(&altitude);
    /* var_ptr points at the host's value; var_value holds a copy of it. */
    const double metres = *(const double*)altitude.var_ptr;
    snprintf(text->string, (size_t)text->max_string_length + 1, "%.0f %s", metres,
             text->header.gauge_header->parameters);
    return metres;
}

static double FSAPI lamp_picture(ELEMENT_ICON* icon)
{
    (void)icon;
    return lamp_on;
}

static uint32_t FSAPI lamp_click(PIXPOINT* point, uint32_t flags)
{
    (void)point;
    (void)flags;
    lamp_on = !lamp_on;
    ((int32_t(FSAPI*)(uint32_t, int32_t))slot(SLOT_TRIGGER_KEY_EVENT))(KEY_TOGGLE_LAMP, lamp_on);
    return 0;
}

extern GAUGEHDR alt_gauge;

static ELEMENT_ICON lamp = {.header = {4, 0x110, {70, 4}, {0}, {0}, &alt_gauge},
                            .source_var = {1},
                            .num_icons = 2,
                            .update_cb = lamp_picture};
static ELEMENT_STRING reading = {.header = {2, -1, {4, 4}, {0}, {0}, &alt_gauge},
                                 .source_var = {{1}},
                                 .img_size = {60, 14},
                                 .fg_color = 0x00FFFF,
                                 .font_name = "Courier New",
                                 .font_weight = 400,
                                 .max_string_length = 12,
                                 .update_cb = altitude_text};
static ELEMENT_HEADER* on_background[] = {&reading.header, &lamp.header, 0};
static ELEMENT_STATIC_IMAGE background = {
    {0, 0x100, {0, 0}, {0}, {0}, &alt_gauge, 0, on_background}};
static ELEMENT_HEADER* first_element = &background.header;

/* The lamp's box takes a left click (flag 0x20000000). */
static MOUSERECT mouse[] = {
    {1, 0, 0, 0, 0}, {2, 70, 4, 12, 12, 0, 0, 0x20000000u, 0, lamp_click}, {3}, {0}};

GAUGEHDR alt_gauge = {
    .gauge_header_version = 800,
    .gauge_name = "ALT",
    .elements_list = &first_element,
    .size_x_mm = 90,
    .mouse_rect = mouse,
};

EXPORT GAUGESLINKAGE Linkage = {0x4F1, 0, 0, 0, 0, 0x800, {&alt_gauge, 0}};

#ifndef _WIN32
/* The bitmaps, natively: one ELF note the bench finds in the loaded module. Each is a
 * DIB without its file header, uncompressed, 8-bit palettized or 24-bit; here 24-bit,
 * two pixels a row, each row padded to 4 bytes. On Windows they are resources of type
 * BITMAP in a resource script instead. */
#define DIB_24(b, g, r)                                                                           \
    {                                                                                             \
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, \
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b, g, r, b, g, r, 0, 0, b, g, r, b, g, r, 0, 0       \
    }
enum { DIB_SIZE = 56 };
struct entry {
    char type[16];
    uint32_t id, language, offset, size;
};
static const struct {
    uint32_t name_size, descriptor_size, type;
    char name[12];
    uint32_t magic, count;
    struct entry entries[3];
    unsigned char bitmaps[3][DIB_SIZE];
} resources __attribute__((section(".note.own_gauge"), used, aligned(4))) = {
    9,
    8 + 3 * sizeof(struct entry) + 3 * DIB_SIZE,
    0x52435352, /* "RSCR" */
    "Tarnwick",
    0x31525754, /* "TWR1" */
    3,
    {{"#2", 0x100, 0x0409, 8 + 3 * sizeof(struct entry), DIB_SIZE},
     {"#2", 0x110, 0x0409, 8 + 3 * sizeof(struct entry) + DIB_SIZE, DIB_SIZE},
     {"#2", 0x111, 0x0409, 8 + 3 * sizeof(struct entry) + 2 * DIB_SIZE, DIB_SIZE}},
    {DIB_24(40, 40, 40), DIB_24(0, 0, 90), DIB_24(0, 0, 255)},
};
#endif
