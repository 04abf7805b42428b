#include "module/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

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
        {302.9, 302},           {-302.1, -302},         {-0.9, 0},
        {0.0, 0},               {-0.0, 0},              {2147483646.9, 2147483646},
        {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MAX}, {1e300, INT32_MAX},
        {inf, INT32_MAX},       {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN},
        {-inf, INT32_MIN},      {std::nan(""), 0},      {-std::nan(""), 0},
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

}  // namespace
