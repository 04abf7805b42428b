#include "bench/model/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarnwick::bench {
namespace {

// How many doubles lie between a and b.
int64_t ulps_apart(double a, double b)
{
    const auto ordered = [](double x) {
        const auto bits = std::bit_cast<int64_t>(x);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    const int64_t difference = ordered(a) - ordered(b);
    return difference < 0 ? -difference : difference;
}

// Angles over several turns either way, denser near the quadrant edges the reduction
// has to get right.
std::vector<double> angles()
{
    std::vector<double> all;
    for (int i = -4000; i <= 4000; ++i) {
        all.push_back(i * 0.0031);
    }
    for (int quadrant = -8; quadrant <= 8; ++quadrant) {
        const double edge = quadrant * (M_PI / 4);
        for (int k = -20; k <= 20; ++k) {
            all.push_back(std::nextafter(edge, edge + k) + k * 1e-12);
        }
    }
    for (const double tiny : {1e-300, 1e-20, 1e-9, 4e-8, 3e-5}) {
        all.push_back(tiny);
        all.push_back(-tiny);
    }
    return all;
}

TEST(PortableMath, SineAndCosineAreWithinAUnitInTheLastPlaceOfTheLibrarys)
{
    for (const double x : angles()) {
        const portable::SinCos both = portable::sincos(x);
        EXPECT_LE(ulps_apart(both.sin, std::sin(x)), 1) << x;
        // Where the cosine passes zero a relative measure means nothing: absolute there.
        if (std::fabs(std::cos(x)) > 1e-3) {
            EXPECT_LE(ulps_apart(both.cos, std::cos(x)), 1) << x;
        } else {
            EXPECT_NEAR(both.cos, std::cos(x), 1e-18) << x;
        }
        EXPECT_EQ(portable::sin(x), both.sin);
        EXPECT_EQ(portable::cos(x), both.cos);
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(portable::sin(0.0)), 0u);
    EXPECT_EQ(portable::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(portable::sin(INFINITY)));
}

TEST(PortableMath, ArcTangentIsWithinAUnitInTheLastPlaceInEveryQuadrant)
{
    std::vector<double> sides = {0.0, 1e-12, 0.03, 0.5, 0.9999, 1.0, 1.0001, 7.0, 1200.0, 1e9};
    for (int i = 1; i <= 400; ++i) {
        sides.push_back(i * 3.7);
    }
    for (const double a : sides) {
        for (const double b : sides) {
            for (const double y : {a, -a}) {
                for (const double x : {b, -b}) {
                    EXPECT_LE(ulps_apart(portable::atan2(y, x), std::atan2(y, x)), 1)
                        << y << ", " << x;
                }
            }
        }
    }
    for (int i = -1000; i <= 1000; ++i) {
        const double x = i / 1000.0;
        EXPECT_LE(ulps_apart(portable::asin(x), std::asin(x)), 2) << x;
    }
    EXPECT_EQ(portable::atan2(1.0, 1.0), M_PI / 4);
    EXPECT_EQ(portable::atan2(0.0, 1200.0), 0.0);
    EXPECT_EQ(portable::hypot(3.0, 4.0), 5.0);
}

TEST(PortableMath, PowerNearOneAgreesWithTheLibrarysToThirteenDigits)
{
    // Over the standard atmosphere's range of temperature ratios (the field from 0 to
    // 3000 m and somewhat beyond) and its exponent, and a few others either side of 1.
    for (int i = 0; i <= 500; ++i) {
        const double x = 0.5 + i * 0.003;
        for (const double e : {4.2558797, 0.5, -1.0, 2.0}) {
            const double exact = std::pow(x, e);
            EXPECT_LE(std::abs(portable::pow_near_one(x, e) - exact), 1e-13 * exact)
                << x << " ^ " << e;
        }
    }
    EXPECT_EQ(portable::pow_near_one(1.0, 4.2558797), 1.0);
}

}  // namespace
}  // namespace tarnwick::bench
