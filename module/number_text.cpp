#include "module/number_text.h"

#include "platform/bit_cast.h"

int32_t to_int32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// A double is sign, 11 exponent bits and 52 fraction bits: a finite value is
// significand * 2^(biased exponent - 1075), the significand carrying the implicit 1 of
// a normal number.
constexpr int FRACTION_BITS = 52;
constexpr uint64_t FRACTION_MASK = (uint64_t{1} << FRACTION_BITS) - 1;
constexpr uint32_t EXPONENT_MASK = 0x7FF;
constexpr uint32_t EXPONENT_OFFSET = 1075;
// From 2^30 on a value has ten integer digits, which never fit.
constexpr uint32_t FIRST_UNFIT_EXPONENT = 1023 + 30;
constexpr uint32_t TEN_DIGITS = 1000000000;
constexpr int MAX_DECIMALS = 3;

void fill_overflow(char* text, size_t length, bool negative)
{
    for (size_t i = 0; i < length; ++i)
        text[i] = '#';
    if (negative && length > 0)
        text[0] = '-';
    text[length] = '\0';
}

// |value| * scale rounded to an integer, ties to even, for a finite value below 2^30 and
// a scale of at most 1000. The product of the significand (below 2^53) and the scale
// (below 2^10) fits in 64 bits, and the exponent is at most -23, so the shifted-out bits
// alone decide the rounding.
uint64_t scaled_magnitude(uint64_t bits, uint32_t scale)
{
    const uint32_t biased = static_cast<uint32_t>(bits >> FRACTION_BITS) & EXPONENT_MASK;
    const uint64_t significand =
        (bits & FRACTION_MASK) | (biased != 0 ? uint64_t{1} << FRACTION_BITS : 0);
    const uint32_t shift = EXPONENT_OFFSET - (biased != 0 ? biased : 1);
    // The product stays below 2^63, at most the half of 2^64: it rounds to 0.
    if (shift >= 64)
        return 0;
    const uint64_t product = significand * scale;
    const uint64_t quotient = product >> shift;
    const uint64_t rest = product & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    // Above the half rounds up; at the half only an odd quotient does.
    return quotient + (rest + (quotient & 1) > half ? 1 : 0);
}

// Decimal digits of value, at least minimum of them.
size_t digit_count(uint32_t value, size_t minimum)
{
    size_t count = 1;
    for (uint32_t limit = 10; count < 9 && value >= limit; limit *= 10)
        ++count;
    return count > minimum ? count : minimum;
}

// Writes the body's sign and padding in front of it: text[0, body_start) is the room.
void pad_front(char* text, char* body_start, bool negative, bool zero_pad)
{
    if (zero_pad) {
        // zeros go between the sign and the digits
        char* out = text;
        if (negative)
            *out++ = '-';
        while (out < body_start)
            *out++ = '0';
    } else {
        char* out = text;
        char* const spaces_end = body_start - (negative ? 1 : 0);
        while (out < spaces_end)
            *out++ = ' ';
        if (negative)
            *out = '-';
    }
}

// "inf", "-inf" or "nan" (whatever its sign), right-aligned in min_width, never zero-padded.
void format_not_finite(char* text, size_t length, size_t min_width, uint64_t bits)
{
    const bool nan = (bits & FRACTION_MASK) != 0;
    const bool minus = (bits >> 63) != 0 && !nan;
    const size_t body = 3 + (minus ? 1 : 0);
    const size_t field = min_width > body ? min_width : body;
    if (field > length) {
        fill_overflow(text, length, minus);
        return;
    }
    char* p = text + field;
    *p = '\0';
    *--p = nan ? 'n' : 'f';
    *--p = nan ? 'a' : 'n';
    *--p = nan ? 'n' : 'i';
    pad_front(text, p, minus, false);
}

}  // namespace

// The text is written in place from its right end, so nothing is built twice.
void format_fixed(char* text, size_t capacity, double value, int width, int decimals, bool zero_pad)
{
    if (capacity == 0)
        return;
    const size_t length = capacity - 1 < NUMBER_TEXT_MAX ? capacity - 1 : NUMBER_TEXT_MAX;
    const size_t places = decimals < 0              ? 0
                          : decimals > MAX_DECIMALS ? MAX_DECIMALS
                                                    : static_cast<size_t>(decimals);
    const size_t min_width = width > 0 ? static_cast<size_t>(width) : 0;

    const uint64_t bits = bit_cast<uint64_t>(value);
    const uint32_t biased = static_cast<uint32_t>(bits >> FRACTION_BITS) & EXPONENT_MASK;
    const bool negative = (bits >> 63) != 0;

    if (biased == EXPONENT_MASK) {
        format_not_finite(text, length, min_width, bits);
        return;
    }
    if (biased >= FIRST_UNFIT_EXPONENT) {
        fill_overflow(text, length, negative);
        return;
    }
    uint32_t scale = 1;
    for (size_t i = 0; i < places; ++i)
        scale *= 10;
    const uint64_t scaled = scaled_magnitude(bits, scale);
    if (scaled >= TEN_DIGITS) {
        fill_overflow(text, length, negative);
        return;
    }
    uint32_t rest = static_cast<uint32_t>(scaled);
    const size_t digits = digit_count(rest, places + 1);
    const size_t body = digits + (places > 0 ? 1 : 0) + (negative ? 1 : 0);
    const size_t field = min_width > body ? min_width : body;
    if (field > length) {
        fill_overflow(text, length, negative);
        return;
    }

    char* p = text + field;
    *p = '\0';
    for (size_t i = 0; i < places; ++i) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (places > 0)
        *--p = '.';
    for (size_t i = places; i < digits; ++i) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    pad_front(text, p, negative, zero_pad);
}
