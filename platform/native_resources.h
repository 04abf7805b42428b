// How a native (ELF) build of the module carries its resources: one ELF note in a loaded
// segment, so a host finds them in memory from the module's load address, the way a
// Windows host finds a module's resources from its module handle.
//
// Note owner "Tarnwick", note type TARNWICK_RESOURCE_NOTE_TYPE. The descriptor starts
// with a native_resource_directory, followed by `count` native_resource_entry records;
// each entry's data lies `offset` bytes from the start of the descriptor.
#pragma once

#include <stdint.h>

#define TARNWICK_RESOURCE_NOTE_OWNER "Tarnwick"
enum { TARNWICK_RESOURCE_NOTE_TYPE = 0x52435352 };  // "RSCR"

struct native_resource_directory {
    uint32_t magic;  // TARNWICK_RESOURCE_MAGIC
    uint32_t count;
};
enum { TARNWICK_RESOURCE_MAGIC = 0x31525754 };  // "TWR1"

struct native_resource_entry {
    char type[16];  // "#2" for bitmaps (numeric type 2), "SOUND" for sounds, "#16" for the
                    // version block (a web module's); NUL-padded
    uint32_t id;
    uint32_t language;  // 0x0409
    uint32_t offset;    // from the start of the descriptor
    uint32_t size;
};

// A web module has no notes: it exports the same descriptor, with the version block as
// the resource compiler compiles it, as a constant record under the first name and its
// size in bytes, a uint32_t, under the second.
#define TARNWICK_WEB_RESOURCES_SYMBOL "tarnwick_resources"
#define TARNWICK_WEB_RESOURCES_SIZE_SYMBOL "tarnwick_resources_size"
