// Parameter indices. The order is the host's parameter array; it never changes.
#pragma once

#include "common/popups.h"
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

// Two-point mode: the Linear gradient placed by "Gradient Start" and "Gradient End" instead of centre,
// rotation and size. Placement, the controls shown and the mode switch all follow this one rule.
constexpr bool IsTwoPointMode(A_long geometry, A_long coord_mode)
{
    return geometry == GEOMETRY_LINEAR && coord_mode == COORD_MODE_TWO_POINTS;
}
