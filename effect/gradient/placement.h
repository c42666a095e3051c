// Where the gradient sits: centre, axis angle, size, offset and aspect, from the placement controls and the
// time. The render and the overlay read the same controls; where they are defined to differ, both results
// are kept here side by side, each named for its reader.
#pragma once

#include "hostapi.h"

// Lower limits of the aspect: the render's (applied when its per-render constants are derived) and the
// overlay's.
inline constexpr double kMinRenderAspect = 1e-9;
inline constexpr double kMinOverlayAspect = 1e-6;

struct GradientPlacement {
    double center_x, center_y;  // pixels, relative to the origin given
    double angle;               // radians; 0 points up, positive turns clockwise on screen
    // Render: Size × the horizontal downsample factor (Two Points: the distance as delivered), at least 0.01.
    double size;
    // Overlay: Size in full-resolution layer pixels (Two Points: the distance), at least 0.01.
    double layer_size;
    // Render: seconds × Speed + Offset, the seconds taken as 0 when the time scale is 0.
    double offset;
    // Overlay: time × Speed ÷ time scale + Offset, the product formed first, the time scale taken as given.
    double overlay_offset;
    // Render: Form Aspect Ratio ÷ 100, as given (Ellipse and Rectangle use it).
    double aspect;
    // Overlay: Form Aspect Ratio ÷ 100, at least kMinOverlayAspect.
    double overlay_aspect;
    double divisions;  // Form Divisions clamped to 1..512 (Angular)
    A_long points;     // Form Points, 2 when below 3 (Polygon)
};

// Width ÷ height of a pixel as shown, from the host's ratio; 1 (square) where the ratio is not a positive one.
double PixelAspectOf(const PF_RationalScale& pixel_aspect_ratio);

// Reads Geometry, Coord Mode, Center, Start, End, Rotation, Size, Offset, Speed and the Form controls
// Aspect Ratio, Divisions and Points.
// Points are taken minus (origin_x, origin_y); only the render's size uses downsample_x. Distances and angles
// are as shown: horizontal offsets count pixel_aspect (PixelAspectOf) times a column, vertical ones a row.
GradientPlacement PlaceGradient(PF_ParamDef* const* params, A_long current_time, A_u_long time_scale,
                                const PF_RationalScale& downsample_x, double origin_x, double origin_y,
                                double pixel_aspect);
