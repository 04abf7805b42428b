// Doubles as text through the C++ library's charconv, which does not depend on the C
// library's printf (a Windows C library's differs).
#include <charconv>
#include <cstdlib>
#include <string>

#include "bench/os/float_text.h"

namespace tarnwick {

std::size_t format_general_17(double value, char (&out)[float_text_room])
{
    const auto result =
        std::to_chars(out, out + float_text_room, value, std::chars_format::general, 17);
    return static_cast<std::size_t>(result.ptr - out);
}

std::optional<double> parse_double_text(std::string_view digits, bool hex)
{
    double value = 0;
    const char* const end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ptr != end) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Infinity or zero, as strtod gives it: the text has been read whole, so strtod
        // reads all of it the same way.
        const std::string copy = (hex ? "0x" : "") + std::string(digits);
        return std::strtod(copy.c_str(), nullptr);
    }
    if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tarnwick
