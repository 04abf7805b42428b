// Doubles as text: the one way the bench spells a double in full and reads one back.
// Two builds of it print and read the same bytes: one with the C++ library's charconv,
// one with the C library's correctly rounded printf and strtod for a C++ library
// without floating-point charconv.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwick {

// Room for any double at 17 significant digits: sign, 17 digits, point, exponent.
constexpr std::size_t float_text_room = 32;

// The value as printf's "%.17g" spells it ("inf", "-inf", "nan" included) in `out`;
// the count of characters written.
std::size_t format_general_17(double value, char (&out)[float_text_room]);

// All of `digits` read as an unsigned decimal number (digits, point, exponent, or inf
// and nan), or as a hexadecimal one without its "0x" when `hex`: empty when any of it
// is left over. A value beyond the range of doubles reads as strtod reads it.
std::optional<double> parse_double_text(std::string_view digits, bool hex);

}  // namespace tarnwick
