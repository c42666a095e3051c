// Small numeric helpers shared by the whole effect: angle constants, clamping and mixing, the
// single-precision root, 16.16 fixed point, and the attribute of per-pixel code.
#pragma once

#include <cmath>
#include <limits>
#include <numbers>

#include "pf_types.h"

// The per-pixel steps are small and run once per pixel; inlined whatever the compiler's size budget says,
// so that each worker instance is one straight function.
#define PILO_PER_PIXEL [[gnu::always_inline]] inline

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2.0;
inline constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
inline constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;
static_assert(kTwoPi == 6.283185307179586 && kHalfPi == 1.5707963267948966);
static_assert(kDegreesToRadians == 0.017453292519943295 && kRadiansToDegrees == 57.29577951308232);

// if_true or if_false by a condition; the pixel-pair type of common/lanes.h has one per lane, so that the
// per-pixel formulas written with it serve one pixel and two alike.
PILO_PER_PIXEL double Select(bool condition, double if_true, double if_false)
{
    return condition ? if_true : if_false;
}

PILO_PER_PIXEL double Abs(double v)
{
    return std::fabs(v);
}

// v within [0, 1]; a NaN stays NaN. (common/lanes.h has it for a pixel pair.)
PILO_PER_PIXEL double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// w parts of a and (1 - w) parts of b.
PILO_PER_PIXEL double Mix(double a, double b, double w)
{
    return a * w + b * (1.0 - w);
}

static_assert(std::numeric_limits<float>::is_iec559, "single-precision roots need IEEE floats");

// Square root taken in single precision (correctly rounded) and widened back; 0 below 1e-300.
PILO_PER_PIXEL double SqrtSingle(double v)
{
    if (v < 1e-300)
        return 0.0;
    // From here up a double rounds to +inf as a float; spelled out so that the conversion below
    // only ever sees values a float can hold.
    if (v >= 0x1.ffffffp+127)
        return std::numeric_limits<double>::infinity();
    return static_cast<double>(std::sqrt(static_cast<float>(v)));
}

// SqrtSingle of a sum of squares: never negative (+0, positive, +inf or NaN). The same function for one value;
// common/lanes.h has a shorter one for a pixel pair.
PILO_PER_PIXEL double SqrtSingleOfSquares(double v)
{
    return SqrtSingle(v);
}

// Point and angle values are signed 16.16 fixed point.
inline constexpr double kFixedOne = 65536.0;

constexpr double FixedToDouble(PF_Fixed value)
{
    return value / kFixedOne;
}

// A computed point or angle stored back: the nearest fixed-point value, halves rounded upwards. Values beyond
// the 16.16 range become its nearest end and NaN becomes 0, so the integer conversion is always defined.
inline PF_Fixed RoundToFixed(double value)
{
    const double scaled = std::floor(value * kFixedOne + 0.5);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<PF_Fixed>(scaled);
}
