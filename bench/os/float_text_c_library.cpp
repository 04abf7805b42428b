// Doubles as text through the C library, for a C++ library without floating-point
// charconv. The web build's C library prints and reads doubles exactly (correctly
// rounded both ways), so "%.17g" and strtod give the bytes and values charconv gives.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/os/float_text.h"

namespace tarnwick {

std::size_t format_general_17(double value, char (&out)[float_text_room])
{
    const int length = std::snprintf(out, float_text_room, "%.17g", value);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::optional<double> parse_double_text(std::string_view digits, bool hex)
{
    // strtod would skip white space and read a sign; charconv reads neither.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-' ||
        std::string_view(" \t\n\v\f\r").find(digits[0]) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string copy = (hex ? "0x" : "") + std::string(digits);
    char* stop = nullptr;
    const double value = std::strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tarnwick
