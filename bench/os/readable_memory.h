// Whether the module's records may be read where its pointers lead: a pointer into
// nowhere is refused by name before the host reads through it, instead of a crash.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

// Whether the `size` bytes at `address` can all be read now (a null address cannot).
bool readable(const void* address, std::size_t size);

// Whether a zero-terminated string starts at `text` and can be read to its zero, within
// `limit` bytes.
bool readable_string(const char* text, std::size_t limit);

// An address as a message names it: 0x and lower-case hex digits.
std::string address_text(const void* address);

}  // namespace tarnwick
