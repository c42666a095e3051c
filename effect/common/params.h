// Parameter indices. The order is the host's parameter array; it never changes.
#pragma once

#include <cmath>

#include "pf_types.h"

enum {
    PARAM_INPUT = 0,
    PARAM_GRADIENT_TOPIC,
    PARAM_GEOMETRY,
    PARAM_COORD_MODE,
    PARAM_CENTER,
    PARAM_START,
    PARAM_END,
    PARAM_ROTATION,
    PARAM_SIZE,
    PARAM_OFFSET,
    PARAM_SPEED,
    PARAM_ASPECT,
    PARAM_POINTS,
    PARAM_DIVISIONS,
    PARAM_DIRECTION,
    PARAM_REPEAT,
    PARAM_GRADIENT_TOPIC_END,
    PARAM_COLOR_TOPIC,
    PARAM_START_COLOR,
    PARAM_START_OPACITY,
    PARAM_END_COLOR,
    PARAM_END_OPACITY,
    PARAM_SWAP,
    PARAM_FALLOFF,
    PARAM_INTERPOLATION,
    PARAM_BLEND_MODE,
    PARAM_BLEND_OPACITY,
    PARAM_COLOR_TOPIC_END,
    PARAM_RENDERING_TOPIC,
    PARAM_DITHER,
    PARAM_DITHER_SEED,
    PARAM_RENDERING_TOPIC_END,
    PARAM_POINTS_LIVE,
    PARAM_COUNT
};
static_assert(PARAM_POINTS_LIVE == 32 && PARAM_COUNT == 33, "parameter indices are fixed");

// Popup values used across subsystems.
enum { GEOMETRY_LINEAR = 1, GEOMETRY_ELLIPSE, GEOMETRY_RECTANGLE, GEOMETRY_POLYGON, GEOMETRY_ANGULAR };
enum { COORD_MODE_SIZE_ANGLE = 1, COORD_MODE_TWO_POINTS = 2 };
enum { REPEAT_CYCLE = 1, REPEAT_MIRROR, REPEAT_CONSTANT };
enum { FALLOFF_LINEAR = 1, FALLOFF_SMOOTH_IN_OUT, FALLOFF_SMOOTH_IN, FALLOFF_SMOOTH_OUT };
enum {
    INTERP_RGB = 1,
    INTERP_LINEAR_RGB,
    INTERP_LAB,
    INTERP_HCL,
    INTERP_HSV_CW,
    INTERP_HSV_CCW,
    INTERP_OKLAB,
    INTERP_OKLCH
};
enum { DIRECTION_CLOCKWISE = 1, DIRECTION_COUNTER_CLOCKWISE = 2 };

// Two-point mode: the Linear gradient placed by "Gradient Start" and "Gradient End" instead of centre,
// rotation and size. Placement, the controls shown and the mode switch all follow this one rule.
constexpr bool IsTwoPointMode(A_long geometry, A_long coord_mode)
{
    return geometry == GEOMETRY_LINEAR && coord_mode == COORD_MODE_TWO_POINTS;
}

// Point and angle values are signed 16.16 fixed point.
constexpr double FixedToDouble(PF_Fixed value)
{
    return value / 65536.0;
}

// A computed point or angle stored back: the nearest fixed-point value, halves rounded upwards. Values beyond
// the 16.16 range become its nearest end and NaN becomes 0, so the integer conversion is always defined.
inline PF_Fixed RoundToFixed(double value)
{
    const double scaled = std::floor(value * 65536.0 + 0.5);
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<PF_Fixed>(scaled);
}
