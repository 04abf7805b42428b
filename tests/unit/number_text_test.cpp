#include "module/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string format(double value, int width, int decimals, bool zero_pad, size_t capacity = 10)
{
    char text[64];
    std::memset(text, 'X', sizeof text);
    format_fixed(text, capacity, value, width, decimals, zero_pad);
    EXPECT_EQ(text[capacity], 'X') << "wrote past the capacity";
    return text;
}

TEST(ToInt32, TruncatesTowardZeroAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {302.9, 302},
        {-302.1, -302},
        {-0.9, 0},
        {0.0, 0},
        {-0.0, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {1e300, INT32_MAX},
        {inf, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {-inf, INT32_MIN},
        {std::nan(""), 0},
        {-std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_int32(c.in), c.out) << c.in;
}

TEST(FormatFixed, MatchesTheFixedConversionsTheGaugesUse)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int width, decimals;
        bool zero_pad;
        const char* text;
    } cases[] = {
        {450.0, 4, 0, true, "0450"},
        {1500.0000000000002, 4, 0, true, "1500"},
        {1033.3333333333335, 4, 0, true, "1033"},
        {123.56, 8, 0, false, "     124"},
        {-7.4, 8, 0, false, "      -7"},
        {0.5, 8, 3, false, "   0.500"},
        {111.12, 8, 1, false, "   111.1"},
        {-12.34, 8, 1, false, "   -12.3"},
        // ties go to even, as the exact value decides
        {0.5, 8, 0, false, "       0"},
        {1.5, 8, 0, false, "       2"},
        {2.5, 8, 0, false, "       2"},
        {0.25, 8, 1, false, "     0.2"},
        {0.35, 8, 1, false, "     0.3"},  // 0.35 is a little below 0.35
        {-0.0, 8, 0, false, "      -0"},
        {-0.4, 8, 0, false, "      -0"},
        {-0.0, 4, 0, true, "-000"},
        {std::nan(""), 8, 1, false, "     nan"},
        {-std::nan(""), 8, 1, false, "     nan"},
        {inf, 8, 0, false, "     inf"},
        {-inf, 8, 3, false, "    -inf"},
        {inf, 4, 0, true, " inf"},
        // nine characters still fit, ten do not
        {12345.678, 8, 3, false, "12345.678"},
        {-1234.5678, 8, 3, false, "-1234.568"},
        {123456.0, 8, 3, false, "#########"},
        {-12345.0, 8, 3, false, "-########"},
        {1e300, 8, 1, false, "#########"},
        {-1e300, 8, 0, false, "-########"},
        {999999999.4, 8, 0, false, "999999999"},
        {999999999.5, 8, 0, false, "#########"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.value, c.width, c.decimals, c.zero_pad), c.text) << c.value;
}

TEST(FormatFixed, SmallCapacityOverflowsInsteadOfTruncating)
{
    EXPECT_EQ(format(12345.0, 4, 0, true, 5), "####");
    EXPECT_EQ(format(-123.0, 4, 0, true, 5), "-123");
    EXPECT_EQ(format(-1234.0, 4, 0, true, 5), "-###");
}

// The C library's printf on this platform is exact; the module's own path must agree with
// it digit for digit wherever the text fits, over a wide spread of values.
TEST(FormatFixed, AgreesWithTheCLibraryOnFittingValues)
{
    std::mt19937_64 random(20021201);
    std::uniform_real_distribution<double> exponent(-12.0, 9.0);
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        double value = std::pow(10.0, exponent(random));
        if (random() & 1)
            value = -value;
        const int decimals = static_cast<int>(random() % 4);
        char expected[400];
        std::snprintf(expected, sizeof expected, "%8.*f", decimals, value);
        if (std::strlen(expected) > 9)
            continue;
        ASSERT_EQ(format(value, 8, decimals, false), expected) << value;
        ++compared;
    }
    EXPECT_GT(compared, 100000);
}

// The reference: the C++ library's exact, correctly rounded fixed conversion, laid out by
// the same padding and overflow rules.
std::string reference(double value, int width, int decimals, bool zero_pad, size_t capacity)
{
    const size_t length = std::min(capacity - 1, size_t{NUMBER_TEXT_MAX});
    const bool finite = std::isfinite(value);
    const bool negative = std::signbit(value) && !std::isnan(value);
    std::string digits;
    if (std::isnan(value)) {
        digits = "nan";
    } else if (std::isinf(value)) {
        digits = "inf";
    } else {
        char body[400];
        const auto result = std::to_chars(body, body + sizeof body, std::fabs(value),
                                          std::chars_format::fixed, decimals);
        EXPECT_EQ(result.ec, std::errc{});
        digits.assign(body, result.ptr);
    }
    const size_t body_length = digits.size() + (negative ? 1 : 0);
    const size_t field = std::max(static_cast<size_t>(std::max(width, 0)), body_length);
    if (field > length) {
        std::string text(length, '#');
        if (negative && length > 0)
            text[0] = '-';
        return text;
    }
    const std::string sign = negative ? "-" : "";
    if (zero_pad && finite)
        return sign + std::string(field - body_length, '0') + digits;
    return std::string(field - body_length, ' ') + sign + digits;
}

double from_bits(uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Each value, steps ulps either side, and all of either sign.
std::vector<double> with_neighbours(const std::vector<double>& values, int steps)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> all;
    for (double value : values) {
        all.push_back(value);
        double below = value;
        double above = value;
        for (int step = 0; step < steps; ++step) {
            below = std::nextafter(below, -inf);
            above = std::nextafter(above, inf);
            all.insert(all.end(), {below, above});
        }
    }
    const size_t count = all.size();
    for (size_t i = 0; i < count; ++i)
        all.push_back(-all[i]);
    return all;
}

// Where a fixed conversion goes wrong first: the special values, and the powers of ten
// and the values that round up to one (9.5, 99.95, ...), which change a text's length at
// every width limit.
std::vector<double> landmark_values()
{
    constexpr double max = std::numeric_limits<double>::max();
    std::vector<double> values = {
        0.0,
        std::numeric_limits<double>::denorm_min(),
        from_bits(0x000FFFFFFFFFFFFF),
        std::numeric_limits<double>::min(),
        max,
        std::numeric_limits<double>::infinity(),
        // NaN payloads, quiet and signalling
        from_bits(0x7FF8000000000000),
        from_bits(0x7FF8000000000001),
        from_bits(0x7FF0000000000001),
        from_bits(0x7FFFFFFFFFFFFFFF),
        from_bits(0x7FF4000000000000),
    };
    for (int p = -6; p <= 11; ++p) {
        values.push_back(std::pow(10.0, p));
        for (int d = 0; d <= 3; ++d)
            values.push_back(std::pow(10.0, p) - 0.5 * std::pow(10.0, -d));
    }
    return with_neighbours(values, 3);
}

// Ties at every decimal place: odd multiples of 2^-(d+1) lie exactly halfway between two
// d-decimal texts. Small ones, and ones beside each power of ten.
std::vector<double> tie_values(int per_place)
{
    std::vector<double> values;
    for (int d = 0; d <= 3; ++d) {
        const double unit = std::ldexp(1.0, -(d + 1));
        for (int64_t k = 0; k < per_place; ++k)
            values.push_back(static_cast<double>(2 * k + 1) * unit);
        for (int p = 1; p <= 10; ++p) {
            const auto centre = static_cast<int64_t>(std::pow(10.0, p) / unit / 2);
            for (int64_t k = centre - 8; k <= centre + 8; ++k)
                values.push_back(static_cast<double>(2 * k + 1) * unit);
        }
    }
    return with_neighbours(values, 1);
}

// Decimal near-ties such as 0.35 or 2.675, a little off the half in binary, and random
// subnormals.
std::vector<double> near_tie_values()
{
    std::vector<double> values;
    for (int d = 0; d <= 3; ++d)
        for (int64_t k = 5; k < 200000; k += 10)
            values.push_back(static_cast<double>(k) / std::pow(10.0, d + 1));
    std::mt19937_64 random(1975);
    for (int i = 0; i < 2000; ++i)
        values.push_back(from_bits(random() & 0x000FFFFFFFFFFFFF));
    return with_neighbours(values, 1);
}

// Every double drawn alike by its bits, and a spread over the magnitudes that fit.
std::vector<double> random_values()
{
    std::mt19937_64 random(20021201);
    std::uniform_real_distribution<double> exponent(-5.0, 10.0);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i)
        values.push_back(from_bits(random()));
    for (int i = 0; i < 1000000; ++i)
        values.push_back((random() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)));
    return values;
}

struct Shape {
    int width;
    int decimals;
    bool zero_pad;
    size_t capacity;
};

void expect_reference(const std::vector<double>& values, const Shape& shape)
{
    SCOPED_TRACE("width " + std::to_string(shape.width) + " decimals " +
                 std::to_string(shape.decimals) + (shape.zero_pad ? " zero pad" : "") +
                 " capacity " + std::to_string(shape.capacity));
    int mismatches = 0;
    for (double value : values) {
        char text[24];
        std::memset(text, 'X', sizeof text);
        format_fixed(text, shape.capacity, value, shape.width, shape.decimals, shape.zero_pad);
        const std::string expected =
            reference(value, shape.width, shape.decimals, shape.zero_pad, shape.capacity);
        const bool intact =
            std::all_of(text + shape.capacity, text + sizeof text, [](char c) { return c == 'X'; });
        if (std::strlen(text) >= shape.capacity || text != expected || !intact) {
            ADD_FAILURE() << "value bits " << std::hex << std::bit_cast<uint64_t>(value) << " ("
                          << value << "): \"" << std::string(text, strnlen(text, shape.capacity))
                          << "\", expected \"" << expected << "\"";
            if (++mismatches == 10)
                return;
        }
    }
}

// The texts the gauges use: "%8.0f", "%8.1f", "%8.3f" in nine characters and "%04.0f" in
// four, and "%8.2f" for the decimal count between.
constexpr Shape MODULE_SHAPES[] = {
    {8, 0, false, 10}, {8, 1, false, 10}, {8, 2, false, 10}, {8, 3, false, 10}, {4, 0, true, 5},
};

TEST(FormatFixed, IsTheExactConversionAtEveryEdge)
{
    std::vector<double> values = landmark_values();
    for (const auto& more : {tie_values(4000), near_tie_values()})
        values.insert(values.end(), more.begin(), more.end());
    for (const Shape& shape : MODULE_SHAPES)
        expect_reference(values, shape);

    // Every other width and capacity around them, also with zeros; a larger capacity
    // still holds nine characters at most.
    values = landmark_values();
    const std::vector<double> ties = tie_values(100);
    values.insert(values.end(), ties.begin(), ties.end());
    for (int width : {0, 1, 4, 8, 9, 10})
        for (int decimals = 0; decimals <= 3; ++decimals)
            for (bool zero_pad : {false, true})
                for (size_t capacity : {1, 2, 5, 9, 10, 16})
                    expect_reference(values, Shape{width, decimals, zero_pad, capacity});
}

TEST(FormatFixed, IsTheExactConversionOnALargeSample)
{
    const std::vector<double> values = random_values();
    for (const Shape& shape : MODULE_SHAPES)
        expect_reference(values, shape);
}

}  // namespace
