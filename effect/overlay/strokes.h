// Overlay geometry and the stroke primitives that draw it through the host's DrawBot and theme suites.
#pragma once

#include "common/suite_handler.h"
#include "hostapi.h"

// The gradient's geometry as the overlay draws it; rebuilt for every draw event.
struct HudGeo {
    A_long shape;            // PARAM_GEOMETRY value
    double center_x;         // layer coordinates
    double center_y;
    // The unit axis and cross vectors as shown, in layer coordinates: their horizontal parts are in columns, so
    // divided by the pixel aspect (by 1 where pixels are square).
    double axis_x;           // sin(angle) / pixel_aspect
    double axis_y;           // -cos(angle)
    double cross_x;          // cos(angle) / pixel_aspect: the axis turned 90 degrees clockwise on screen
    double cross_y;          // sin(angle)
    double size;             // layer pixels, at least 0.01
    double offset;           // gradient units, speed x time included
    double aspect;           // at least 1e-6
    A_long points;           // 2, or 3 and more
    double division_angle;   // 2 pi / divisions
    double angle;            // radians, 0 up, clockwise positive
    A_long counter_clockwise;
    double diagonal;         // max(16, layer diagonal)
    double pixel_aspect;     // width / height of a pixel as shown; a column is this many rows wide
};

// A point of the window's drawing surface.
struct OverlayFramePoint {
    float x;
    float y;
};

// Longest polyline the overlay strokes; longer ones are cut.
inline constexpr int kOverlayMaxStrokePoints = 97;

// Layer point to frame point: clamped to +-32000, fixed point, layer_to_comp (composition window only),
// then source_to_frame. Every layer-space point the overlay draws goes through here.
OverlayFramePoint OverlayLayerToFrame(const PF_InData* in_data, PF_EventExtra* extra, double x, double y);

PF_Err HudStrokeFrame(AEGP_SuiteHandler& suites, DRAWBOT_DrawRef drawing_ref, const float* xs, const float* ys,
                      int count, bool closed);
PF_Err HudStroke(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites, DRAWBOT_DrawRef drawing_ref,
                 const double* xs, const double* ys, int count, bool closed);
PF_Err HudStrokeLine(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites,
                     DRAWBOT_DrawRef drawing_ref, double anchor_x, double anchor_y, double direction_x,
                     double direction_y);
PF_Err HudStrokeIsoline(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites,
                        DRAWBOT_DrawRef drawing_ref, const HudGeo* geo, double level);
