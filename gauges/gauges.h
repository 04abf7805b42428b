// The four gauge headers, listed in Linkage in this order.
#pragma once

#include "module/host_interface.h"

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

// The fields every gauge header shares; name, elements, size, mouse list and callback
// are the gauge's own.
#define GAUGE_HEADER(name, elements, size_mm, mouse_areas, callback)                                         \
    {                                                                                                         \
        GAUGE_HEADER_VERSION, name, elements, gauge_query, gauge_install, gauge_initialize, gauge_update,    \
            gauge_generate, gauge_draw, gauge_kill, size_mm, mouse_areas, callback                            \
    }

// Mouse list entries.
#define MOUSE_PARENT_ENTRY {MOUSE_RECT_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr}
#define MOUSE_END_PARENT_ENTRY {MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr}
#define MOUSE_END_OF_LIST_ENTRY {MOUSE_RECT_EOL, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr}
#define MOUSE_CHILD_ENTRY(x, y, w, h, cursor, flags, function) \
    {MOUSE_RECT_CHILD, {x, y, w, h}, cursor, 0, flags, 0, function, nullptr}
