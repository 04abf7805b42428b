#include "module/number_text.h"

#include <charconv>
#include <cmath>

int32_t to_int32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

void fill_overflow(char* text, size_t capacity, bool negative)
{
    const size_t length = capacity - 1;
    for (size_t i = 0; i < length; ++i)
        text[i] = '#';
    if (negative && length > 0)
        text[0] = '-';
    text[length] = '\0';
}

}  // namespace

void format_fixed(char* text, size_t capacity, double value, int width, int decimals, bool zero_pad)
{
    if (capacity == 0)
        return;

    // The digits come from the C++ library's exact, correctly rounded conversion (ties
    // to even, as printf), never from a C runtime's printf, whose rounding and spelling
    // of NaN and infinity differ between platforms.
    char body[48];
    size_t body_length = 0;
    const bool negative = std::signbit(value) && !std::isnan(value);
    bool finite = true;
    if (std::isnan(value)) {
        body[0] = 'n', body[1] = 'a', body[2] = 'n';
        body_length = 3;
        finite = false;
    } else if (std::isinf(value)) {
        size_t i = 0;
        if (negative)
            body[i++] = '-';
        body[i++] = 'i', body[i++] = 'n', body[i++] = 'f';
        body_length = i;
        finite = false;
    } else {
        const auto result = std::to_chars(body, body + sizeof body, value, std::chars_format::fixed, decimals);
        if (result.ec != std::errc{}) {
            fill_overflow(text, capacity, negative);
            return;
        }
        body_length = static_cast<size_t>(result.ptr - body);
    }

    const size_t field = width > 0 && static_cast<size_t>(width) > body_length ? static_cast<size_t>(width) : body_length;
    if (field > capacity - 1) {
        fill_overflow(text, capacity, negative);
        return;
    }

    const size_t pad = field - body_length;
    size_t out = 0;
    size_t in = 0;
    if (zero_pad && finite) {
        // zeros go between the sign and the digits
        if (negative)
            text[out++] = body[in++];
        for (size_t i = 0; i < pad; ++i)
            text[out++] = '0';
    } else {
        for (size_t i = 0; i < pad; ++i)
            text[out++] = ' ';
    }
    while (in < body_length)
        text[out++] = body[in++];
    text[out] = '\0';
}
