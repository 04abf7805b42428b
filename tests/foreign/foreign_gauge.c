/* A gauge module as a third party writes one: in C, from the host's published layout
 * alone (none of this project's declarations), one gauge "OilPSI". Built in variants:
 *
 *   (none)              a static background with an icon and a string below it; the
 *                       header's element list is one pointer, followed in memory by a
 *                       pointer to a needle that is no part of the list
 *   FOREIGN_NEEDLES     the background with two needles below it, on two host variables
 *   FOREIGN_CALL=OFF    the runnable gauge, whose update routine calls the service-table
 *                       slot at byte offset OFF (at 32 bits) with three arguments
 *   FOREIGN_CRASH=N     the runnable gauge, crashing by a write to an address near zero:
 *                       1 in its install routine, 2 in its gauge callback's service 6,
 *                       3 in its icon's update callback once token 137 reads over 50,
 *                       4 in its mouse function, 5 in a thread of its own started by the
 *                       update routine, while the update routine calls a slot the
 *                       host does not serve
 *   FOREIGN_NAMED       the runnable gauge named with a line break and a terminal's
 *                       escape sequence
 *   FOREIGN_EMPTY       no gauge in the gauge table
 *   FOREIGN_WILD=N      the runnable gauge with a pointer into nowhere: 1 its element
 *                       list, 2 its background's next list, 3 the list's first element,
 *                       4 its name, 5 its mouse list, 6 the element it hands the update
 *                       service names a gauge header there, 7 its update routine calls
 *                       the slot just past the host's table
 *   FOREIGN_FROM_INIT, FOREIGN_FROM_DEINIT, FOREIGN_FROM_UNLOAD
 *                       the runnable gauge, whose module_init (Linkage's init routine),
 *                       module_deinit, or unload-time work (a library destructor, or
 *                       DllMain's process detach) calls a service the host serves (the
 *                       element list's query, kill or erase) and then, with
 *                       FOREIGN_CALL, that slot instead of the update routine
 *
 * It imports no sound library and reads no clock. */
#include <stdint.h>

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

/* The published offsets are at 32 bits with 4-byte packing; at 64 bits the fields keep
 * their order at their natural alignment. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 4)
#define AT_32(check) _Static_assert(check, #check)
#else
#define AT_32(check)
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
    uint32_t element_type; /* static image 0, needle 1, string 2, icon 4 */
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

/* A needle's own fields are not in the published notes; its header says what it is. */
typedef struct {
    ELEMENT_HEADER header;
    MODULE_VAR source_var;
    uint32_t rest[40];
} ELEMENT_NEEDLE;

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
    void* mouse_rect;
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
    ROUTINE module_init;
    ROUTINE module_deinit;
    uint32_t flags, module_priority, module_version;
    GAUGEHDR* gauge_table[2];
} GAUGESLINKAGE;

/* The service table: the six-field block, then slots from byte 24 on. */
typedef struct {
    uint32_t module_id;
    void* module_init;
    void* module_deinit;
    uint32_t flags, module_priority, module_version;
    void* slots[80];
} PANELS;

typedef struct {
    uint32_t panels_id;
    PANELS* panels;
    uint32_t end_id;
    void* end;
} GAUGESIMPORT;

AT_32(sizeof(MODULE_VAR) == 28);
AT_32(sizeof(ELEMENT_HEADER) == 60);
AT_32(sizeof(ELEMENT_STATIC_IMAGE) == 96);
AT_32(sizeof(ELEMENT_ICON) == 140);
AT_32(sizeof(ELEMENT_STRING) == 324);
AT_32(sizeof(GAUGEHDR) == 252);

#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(pop)
#endif

EXPORT GAUGESIMPORT ImportTable = {0x0F, 0, 0, 0};

/* The slot at byte offset `offset` (at 32 bits) of the host's table. */
static void* slot(uint32_t offset)
{
    return ImportTable.panels->slots[(offset - 24) / 4];
}

/* An address no system maps: the first page. */
#define NOWHERE ((void*)(uintptr_t)16)

#ifdef FOREIGN_CRASH
static void crash_here(void)
{
    *(volatile int*)NOWHERE = 1;
}
#define CRASH_AT(place)           \
    if (FOREIGN_CRASH == (place)) \
    crash_here()
#else
#define CRASH_AT(place)
#endif

#if defined(FOREIGN_CRASH) && FOREIGN_CRASH == 5
#include <pthread.h>
static volatile int go = 0;
static void* crash_in_thread(void* unused)
{
    (void)unused;
    while (!go) {
    }
    crash_here();
    return 0;
}
#endif

extern GAUGEHDR oil_gauge;

#define SLOT_ELEMENT_UPDATE 108
#define SLOT_ELEMENT_PLOT 116
#define SLOT_LOOKUP_VAR 160

#if defined(FOREIGN_WILD) && FOREIGN_WILD == 6
static ELEMENT_HEADER headless = {0, 0x240, {0, 0}, {0}, {0}, NOWHERE};
#define SERVICE_ELEMENT (&headless)
#else
#define SERVICE_ELEMENT oil_gauge.elements_list[0]
#endif

static void element_service(uint32_t offset)
{
    ((void(FSAPI*)(ELEMENT_HEADER*))slot(offset))(SERVICE_ELEMENT);
}

#define SLOT_ELEMENT_QUERY 96
#define SLOT_ELEMENT_KILL 124
#define SLOT_ELEMENT_ERASE 120

static void unserved_call(void)
{
#if defined(FOREIGN_WILD) && FOREIGN_WILD == 7
#define FOREIGN_CALL 344
#endif
#if defined(FOREIGN_CRASH) && FOREIGN_CRASH == 5
#define FOREIGN_CALL 316
    pthread_t thread;
    pthread_create(&thread, 0, crash_in_thread, 0);
    go = 1;
#endif
#ifdef FOREIGN_CALL
    static MODULE_VAR named = {0};
    ((void(FSAPI*)(MODULE_VAR*, uint32_t, const char*))slot(FOREIGN_CALL))(&named, 7, "OIL");
#endif
}

#if defined(FOREIGN_FROM_INIT) || defined(FOREIGN_FROM_DEINIT) || defined(FOREIGN_FROM_UNLOAD)
#define FROM_UPDATE 0
#else
#define FROM_UPDATE 1
#endif

static void FSAPI oil_update(void)
{
    if (FROM_UPDATE) {
        unserved_call();
    }
    element_service(SLOT_ELEMENT_UPDATE);
}

static void FSAPI oil_install(int32_t place)
{
    (void)place;
    CRASH_AT(1);
}

static void FSAPI oil_callback(GAUGEHDR* gauge, int32_t service, uintptr_t extra)
{
    (void)gauge;
    (void)extra;
    if (service == 6) {
        CRASH_AT(2);
    }
}

typedef struct {
    uint32_t rect_type;
    int32_t x, y, width, height;
    int32_t cursor;
    uint32_t help_id, flags;
    uint32_t event_id;
    uint32_t(FSAPI* function)(PIXPOINT*, uint32_t);
    void* api_data;
} MOUSERECT;

static uint32_t FSAPI oil_click(PIXPOINT* point, uint32_t flags)
{
    (void)point;
    (void)flags;
    CRASH_AT(4);
    return 0;
}

/* The whole gauge as one parent, a child that takes a left click, the end. */
static MOUSERECT oil_mouse[] = {
    {1, 0, 0, 0, 0}, {2, 0, 0, 80, 80, 0, 0, 0x20000000u, 0, oil_click}, {3}, {0}};
#ifdef FOREIGN_FROM_INIT
static void FSAPI module_init(void)
{
    element_service(SLOT_ELEMENT_QUERY);
    unserved_call();
}
#define MODULE_INIT module_init
#else
#define MODULE_INIT 0
#endif

#ifdef FOREIGN_FROM_DEINIT
static void FSAPI module_deinit(void)
{
    element_service(SLOT_ELEMENT_KILL);
    unserved_call();
}
#define MODULE_DEINIT module_deinit
#else
#define MODULE_DEINIT 0
#endif

#ifdef FOREIGN_FROM_UNLOAD
static void unloading(void)
{
    element_service(SLOT_ELEMENT_ERASE);
    unserved_call();
}
#ifdef _WIN32
int FSAPI DllMain(void* instance, unsigned long reason, void* reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == 0) { /* process detach */
        unloading();
    }
    return 1;
}
#else
__attribute__((destructor)) static void library_unloaded(void)
{
    unloading();
}
#endif
#endif

static void FSAPI oil_draw(void)
{
    element_service(SLOT_ELEMENT_PLOT);
}

#ifdef FOREIGN_NEEDLES
static ELEMENT_NEEDLE pressure_needle = {{1, 0x210, {40, 40}, {0}, {0}, &oil_gauge}, {137}};
static ELEMENT_NEEDLE temperature_needle = {{1, 0x211, {40, 60}, {0}, {0}, &oil_gauge}, {138}};
static ELEMENT_HEADER* needles[] = {&pressure_needle.header, &temperature_needle.header, 0};
#define BELOW_BACKGROUND needles
#else
static MODULE_VAR oil_pressure = {137};

static double FSAPI pressure_icon(ELEMENT_ICON* icon)
{
    (void)icon;
    ((void(FSAPI*)(MODULE_VAR*))slot(SLOT_LOOKUP_VAR))(&oil_pressure);
    if (oil_pressure.var_value > 50.0) {
        CRASH_AT(3);
    }
    return oil_pressure.var_value > 50.0 ? 1.0 : 0.0;
}

static double FSAPI pressure_text(ELEMENT_STRING* text)
{
    const char word[] = "PSI";
    for (unsigned i = 0; i < sizeof word; ++i) {
        text->string[i] = word[i];
    }
    return 3.0;
}

static ELEMENT_ICON lamp = {.header = {4, 0x220, {10, 10}, {0}, {0}, &oil_gauge},
                            .source_var = {1},
                            .num_icons = 2,
                            .update_cb = pressure_icon};
static ELEMENT_STRING label = {.header = {2, -1, {10, 50}, {0}, {0}, &oil_gauge},
                               .source_var = {{1}},
                               .img_size = {40, 12},
                               .fg_color = 0xFFFFFF,
                               .font_name = "Arial",
                               .font_weight = 400,
                               .max_string_length = 5,
                               .update_cb = pressure_text};
static ELEMENT_HEADER* lamp_and_label[] = {&lamp.header, &label.header, 0};
#define BELOW_BACKGROUND lamp_and_label
#endif

#if defined(FOREIGN_WILD) && FOREIGN_WILD == 2
#undef BELOW_BACKGROUND
#define BELOW_BACKGROUND NOWHERE
#endif
static ELEMENT_STATIC_IMAGE background = {
    {0, 0x200, {0, 0}, {0}, {0}, &oil_gauge, 0, BELOW_BACKGROUND}};

/* As the usual header macros make it: one pointer to the first element. What follows it
 * in memory is not the host's business. */
static ELEMENT_NEEDLE stray = {{1, 0x230, {0, 0}, {0}, {0}, &oil_gauge}, {1}};
static struct {
    ELEMENT_HEADER* first;
    ELEMENT_HEADER* not_in_the_list;
} element_list = {&background.header, &stray.header};

#ifndef FOREIGN_WILD
#define FOREIGN_WILD 0
#endif
static ELEMENT_HEADER* wild_first = NOWHERE;
GAUGEHDR oil_gauge = {
    .gauge_header_version = 800,
#ifdef FOREIGN_NAMED
    .gauge_name = "Oil\ntarnwick-bench: forged\x1b[2J",
#else
    .gauge_name = FOREIGN_WILD == 4 ? NOWHERE : "OilPSI",
#endif
    .elements_list = FOREIGN_WILD == 1   ? NOWHERE
                     : FOREIGN_WILD == 3 ? &wild_first
                                         : &element_list.first,
    .install = oil_install,
    .update = oil_update,
    .draw = oil_draw,
    .size_x_mm = 80,
    .mouse_rect = FOREIGN_WILD == 5 ? NOWHERE : oil_mouse,
    .gauge_callback = oil_callback,
};

#ifdef FOREIGN_EMPTY
EXPORT GAUGESLINKAGE Linkage = {0x4F1, 0, 0, 0, 0, 0x800, {0, &oil_gauge}};
#else
EXPORT GAUGESLINKAGE Linkage = {0x4F1, MODULE_INIT, MODULE_DEINIT, 0, 0, 0x800, {&oil_gauge, 0}};
#endif
