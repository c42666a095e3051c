#include "render/store.h"

#include <cmath>
#include <limits>

// Every comparison is made in double before a conversion, so NaN and out-of-range values never reach
// a cast whose result would be undefined.

A_u_char Channel8FromDouble(double v)
{
    if (!(v >= 0)) return 0;  // negative or NaN
    if (v > 1) v = 1;
    return static_cast<A_u_char>(v * 255.0 + 0.5);
}

A_u_char Channel8FromDoubleDithered(double v, double n)
{
    double s = v * 255.0 + n;
    if (!(s >= 0)) return 0;
    if (s > 255) s = 255;
    return static_cast<A_u_char>(s);
}

A_u_short Channel16FromDouble(double v)
{
    if (!(v >= 0)) return 0;
    if (v > 1) v = 1;
    return static_cast<A_u_short>(v * 32768.0 + 0.5);
}

PF_FpShort ChannelFloatFromDouble(double v)
{
    // Round to nearest; past the largest float that rounding gives infinity (halfway rounds up, as
    // the largest float's significand is odd).
    constexpr double overflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (std::fabs(v) <= FLT_MAX) return static_cast<PF_FpShort>(v);  // every value a render makes
    if (std::isnan(v)) return std::numeric_limits<PF_FpShort>::quiet_NaN();
    if (v >= overflow) return std::numeric_limits<PF_FpShort>::infinity();
    if (v <= -overflow) return -std::numeric_limits<PF_FpShort>::infinity();
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<PF_FpShort>(v);
}

