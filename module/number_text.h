// Number to integer and number to text, the same on every build of the module.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Truncation toward zero; NaN gives 0, values beyond the 32-bit range the nearest end.
int32_t to_int32(double value);

// The longest text format_fixed writes, without its terminating zero: every text element
// of the module holds nine characters at most.
constexpr size_t NUMBER_TEXT_MAX = 9;

// Formats value like printf's "%<width>.<decimals>f" (or "%0<width>.<decimals>f" with
// zero_pad) into text, which holds capacity bytes including the terminating zero; the
// digits are those of the exact binary value rounded to decimals places, ties to even.
// decimals runs from 0 to 3 (others are taken as the nearer end). NaN shows as "nan"
// whatever its sign. A text longer than capacity - 1 or NUMBER_TEXT_MAX characters shows
// as '#' in every place ('-' then '#' for a negative value), which no number can be
// mistaken for.
void format_fixed(char* text, size_t capacity, double value, int width, int decimals,
                  bool zero_pad);
