#include "module/number_text.h"

#include <bit>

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
    const uint64_t significand = (bits & FRACTION_MASK) | (biased != 0 ? uint64_t{1} << FRACTION_BITS : 0);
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

}  // namespace

void format_fixed(char* text, size_t capacity, double value, int width, int decimals, bool zero_pad)
{
    if (capacity == 0)
        return;
    const size_t length = capacity - 1 < NUMBER_TEXT_MAX ? capacity - 1 : NUMBER_TEXT_MAX;
    const int places = decimals < 0 ? 0 : decimals > MAX_DECIMALS ? MAX_DECIMALS : decimals;

    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint32_t biased = static_cast<uint32_t>(bits >> FRACTION_BITS) & EXPONENT_MASK;
    bool negative = (bits >> 63) != 0;

    // The text without sign and padding, built backwards from the end of digits.
    char digits[16];
    char* const end = digits + sizeof digits;
    char* start = end;
    const bool finite = biased != EXPONENT_MASK;
    if (!finite) {
        const bool nan = (bits & FRACTION_MASK) != 0;
        negative = negative && !nan;
        *--start = nan ? 'n' : 'f';
        *--start = nan ? 'a' : 'n';
        *--start = nan ? 'n' : 'i';
    } else {
        if (biased >= FIRST_UNFIT_EXPONENT) {
            fill_overflow(text, length, negative);
            return;
        }
        uint32_t scale = 1;
        for (int i = 0; i < places; ++i)
            scale *= 10;
        const uint64_t scaled = scaled_magnitude(bits, scale);
        if (scaled >= TEN_DIGITS) {
            fill_overflow(text, length, negative);
            return;
        }
        uint32_t rest = static_cast<uint32_t>(scaled);
        for (int i = 0; i < places; ++i) {
            *--start = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        if (places > 0)
            *--start = '.';
        do {
            *--start = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
    }

    const size_t digit_count = static_cast<size_t>(end - start);
    const size_t body_length = digit_count + (negative ? 1 : 0);
    const size_t field = width > 0 && static_cast<size_t>(width) > body_length ? static_cast<size_t>(width) : body_length;
    if (field > length) {
        fill_overflow(text, length, negative);
        return;
    }

    size_t out = 0;
    const size_t pad = field - body_length;
    if (zero_pad && finite) {
        // zeros go between the sign and the digits
        if (negative)
            text[out++] = '-';
        for (size_t i = 0; i < pad; ++i)
            text[out++] = '0';
    } else {
        for (size_t i = 0; i < pad; ++i)
            text[out++] = ' ';
        if (negative)
            text[out++] = '-';
    }
    while (start < end)
        text[out++] = *start++;
    text[out] = '\0';
}
