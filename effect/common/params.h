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
    // Colour stops between Start Color and End Color, each as colour, opacity and position.
    PARAM_STOPS_TOPIC,
    PARAM_STOP_COUNT,
    PARAM_STOP_2_COLOR,
    PARAM_STOP_2_OPACITY,
    PARAM_STOP_2_POSITION,
    PARAM_STOP_7_POSITION = PARAM_STOP_2_POSITION + 15,
    PARAM_STOPS_TOPIC_END,
    PARAM_COUNT
};
static_assert(PARAM_POINTS_LIVE == 32, "parameter indices are fixed");
static_assert(PARAM_STOPS_TOPIC == 33 && PARAM_STOP_COUNT == 34 && PARAM_STOPS_TOPIC_END == 53 && PARAM_COUNT == 54,
              "the colour stops follow every earlier control");

// Stop Count: Start Color, the inner stops Stop 2 .. Stop (count - 1), End Color.
inline constexpr int kMinStopCount = 2;
inline constexpr int kMaxStopCount = 8;
inline constexpr int kFirstInnerStop = 2;
inline constexpr int kLastInnerStop = kMaxStopCount - 1;

// The stops in use for a Stop Count value; any value outside 2..8 is taken as its nearer end.
constexpr int StopCountOf(A_long value)
{
    return value < kMinStopCount ? kMinStopCount : (value > kMaxStopCount ? kMaxStopCount : static_cast<int>(value));
}

// The controls of inner stop k (2..7).
constexpr PF_ParamIndex StopColorParam(int k)
{
    return PARAM_STOP_2_COLOR + 3 * (k - kFirstInnerStop);
}
constexpr PF_ParamIndex StopOpacityParam(int k)
{
    return StopColorParam(k) + 1;
}
constexpr PF_ParamIndex StopPositionParam(int k)
{
    return StopColorParam(k) + 2;
}
static_assert(StopPositionParam(kLastInnerStop) == PARAM_STOP_7_POSITION);

// Two-point mode: the Linear gradient placed by "Gradient Start" and "Gradient End" instead of centre,
// rotation and size. Placement, the controls shown and the mode switch all follow this one rule.
constexpr bool IsTwoPointMode(A_long geometry, A_long coord_mode)
{
    return geometry == GEOMETRY_LINEAR && coord_mode == COORD_MODE_TWO_POINTS;
}
