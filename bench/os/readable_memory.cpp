#include "bench/os/readable_memory.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace tarnwick {

bool readable_string(const char* text, std::size_t limit)
{
    // Memory is readable or not a page at a time, and no page is smaller than this: a
    // byte is checked where a page may begin, the others are read as they come.
    constexpr std::uintptr_t smallest_page = 4096;
    for (std::size_t i = 0; i < limit; ++i) {
        const bool page_start = reinterpret_cast<std::uintptr_t>(text + i) % smallest_page == 0;
        if ((i == 0 || page_start) && !readable(text + i, 1)) {
            return false;
        }
        if (text[i] == '\0') {
            return true;
        }
    }
    return false;
}

std::string address_text(const void* address)
{
    std::array<char, 2 * sizeof(void*)> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                   reinterpret_cast<std::uintptr_t>(address), 16)
                         .ptr;
    return "0x" + std::string(digits.data(), end);
}

}  // namespace tarnwick
