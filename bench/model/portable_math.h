// Trigonometry for the flight model that gives the same bits on every platform: built
// only from + - * / and sqrt, which IEEE double rounds the same way everywhere, where the
// C library's sin, cos and atan2 differ between builds in their last digits. Accurate to
// about one unit in the last place over the model's angles (|x| up to a few turns).
#pragma once

#include <cmath>
#include <cstdint>

namespace tarnwick::bench::portable {

namespace detail {

// pi/2 in three parts, the first two with trailing zero bits, so that k times them is
// exact for the small k of a reduction.
constexpr double pio2_1 = 0x1.921fb54400000p+0;
constexpr double pio2_2 = 0x1.0b4611a600000p-34;
constexpr double pio2_3 = 0x1.3198a2e037073p-69;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// pi/2 and pi as a double and what it leaves out.
constexpr double pio2_hi = 0x1.921fb54442d18p+0;
constexpr double pio2_lo = 0x1.1a62633145c07p-54;
constexpr double pi_hi = 0x1.921fb54442d18p+1;
constexpr double pi_lo = 0x1.1a62633145c07p-53;

// Taylor series on |r| <= pi/4, to the first term below 1e-19.
inline double sin_near_zero(double r)
{
    const double z = r * r;
    const double tail =
        -1.0 / 6 +
        z * (1.0 / 120 + z * (-1.0 / 5040 +
                              z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                       z * (1.0 / 6227020800 +
                                                            z * (-1.0 / 1307674368000 +
                                                                 z * (1.0 / 355687428096000)))))));
    return r + r * z * tail;
}

inline double cos_near_zero(double r)
{
    const double z = r * r;
    const double tail =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                                                                    z * (1.0 / 20922789888000))))));
    return (1.0 - 0.5 * z) + z * z * tail;
}

// atan(i/8) for i = 0..8 as a double and what it leaves out.
constexpr double atan_hi[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};
constexpr double atan_lo[9] = {
    0.0,
    -0x1.cd37686760c17p-59,
    0x1.8ab6e3cf7afbdp-57,
    -0x1.c63aae6f6e918p-56,
    0x1.a2b7f222f65e2p-56,
    -0x1.928df287a668fp-58,
    0x1.2419a87f2a458p-56,
    -0x1.8c34d25aadef6p-56,
    0x1.1a62633145c07p-55,
};

// atan(x) for 0 <= x <= 1: from the nearest eighth c, atan(x) = atan(c) + atan(t) with
// t = (x - c) / (1 + x c), |t| <= 1/16, where the Taylor series is short. Below 1/8 the
// series runs from 0, so that t is exact where it is all of the result.
inline double atan_unit(double x)
{
    const int i = x < 0.125 ? 0 : static_cast<int>(x * 8.0 + 0.5);
    const double c = i / 8.0;
    const double t = (x - c) / (1.0 + x * c);
    const double z = t * t;
    const double tail =
        -1.0 / 3 +
        z * (1.0 / 5 +
             z * (-1.0 / 7 +
                  z * (1.0 / 9 +
                       z * (-1.0 / 11 +
                            z * (1.0 / 13 + z * (-1.0 / 15 + z * (1.0 / 17 + z * (-1.0 / 19))))))));
    return atan_hi[i] + (atan_lo[i] + (t + t * z * tail));
}

}  // namespace detail

struct SinCos {
    double sin;
    double cos;
};

// Both at once: one reduction by pi/2, then the pair for the quadrant.
inline SinCos sincos(double x)
{
    // Beyond this the reduction would lose the angle; the model never comes near it.
    if (!(std::fabs(x) < 1e9)) {
        return {x - x, x - x};
    }
    const auto quadrant = static_cast<int64_t>(x * detail::two_over_pi + (x < 0.0 ? -0.5 : 0.5));
    const auto k = static_cast<double>(quadrant);
    const double r = ((x - k * detail::pio2_1) - k * detail::pio2_2) - k * detail::pio2_3;
    const double s = detail::sin_near_zero(r);
    const double c = detail::cos_near_zero(r);
    switch (quadrant & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

inline double sin(double x)
{
    return sincos(x).sin;
}
inline double cos(double x)
{
    return sincos(x).cos;
}

inline double atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    const bool behind = std::signbit(x);
    double angle = 0.0;
    // The quarter and half turns' lost digits go in before the sum that rounds once.
    if (ay <= ax) {
        const double a = ay == 0.0 ? 0.0 : detail::atan_unit(ay / ax);
        angle = behind ? detail::pi_hi - (a - detail::pi_lo) : a;
    } else {
        const double a = detail::atan_unit(ax / ay);
        angle = behind ? detail::pio2_hi + (a + detail::pio2_lo)
                       : detail::pio2_hi - (a - detail::pio2_lo);
    }
    return std::copysign(angle, y);
}

// For -1 <= x <= 1.
inline double asin(double x)
{
    return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

inline double hypot(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// x to the power e, for x from 0.5 to 2 and a modest e (the standard atmosphere's
// density ratio): e ln x by the series of ln((1 + y) / (1 - y)), then its exponential by
// Taylor's series, both summed until a term no longer moves the sum.
inline double pow_near_one(double x, double e)
{
    const double y = (x - 1.0) / (x + 1.0);
    const double y2 = y * y;
    double ln = 0.0;
    double power = y;
    for (int n = 1; n < 200; n += 2) {
        const double next = ln + power / n;
        if (next == ln) {
            break;
        }
        ln = next;
        power *= y2;
    }
    const double z = 2.0 * ln * e;
    double sum = 1.0;
    double term = 1.0;
    for (int n = 1; n < 200; ++n) {
        term *= z / n;
        const double next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    return sum;
}

}  // namespace tarnwick::bench::portable
