/*
 * Turns the placement controls and the current time into a centre, angle, size, offset and form
 * values. PlaceGradient first picks one of two ways to locate the gradient, from two points or
 * from centre, rotation and size, then adds the values common to both. Lengths and aspects are
 * limited along the way because later steps divide by them, except the render's aspect, which is
 * limited when its constants are derived.
 */
#include "gradient/placement.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "common/params.h"

namespace {

constexpr double kMinSize = 0.01;

// Lower limit that also catches NaN.
double AtLeast(double v, double limit)
{
    // A comparison with NaN is false, so NaN yields the limit; std::max(v, limit) would return the
    // NaN.
    return v >= limit ? v : limit;
}

// Linear in "Two Points": the gradient runs from Start (t = 0) to End (t = 1), as delivered.
void PlaceByTwoPoints(PF_ParamDef* const* params, double origin_x, double origin_y, double pixel_aspect,
                      GradientPlacement& place)
{
    const double sx = FixedToDouble(params[PARAM_START]->u.td.x_value) - origin_x;
    const double sy = FixedToDouble(params[PARAM_START]->u.td.y_value) - origin_y;
    const double ex = FixedToDouble(params[PARAM_END]->u.td.x_value) - origin_x;
    const double ey = FixedToDouble(params[PARAM_END]->u.td.y_value) - origin_y;
    // The centre stays in plain columns, since ColumnOffset applies the pixel aspect later;
    // scaling it here would count the aspect twice.
    place.center_x = (sx + ex) / 2.0;
    place.center_y = (sy + ey) / 2.0;
    // For a pixel aspect of 2, points 30 columns and 80 rows apart give dx = 60, dy = 80 and a
    // length of 100.
    const double dx = (ex - sx) * pixel_aspect;
    const double dy = ey - sy;
    const double length = std::sqrt(dx * dx + dy * dy);
    place.size = std::max(length, kMinSize);
    place.layer_size = place.size;
    // Rows grow downward, hence -dy for an angle of 0 pointing up. Coinciding points have no
    // direction, and atan2(0, -0.0) would give π, so they take 0.
    place.angle = length >= 1e-9 ? std::atan2(dx, -dy) : 0.0;
}

void PlaceByCenter(PF_ParamDef* const* params, const PF_RationalScale& ds, double origin_x, double origin_y,
                   GradientPlacement& place)
{
    place.center_x = FixedToDouble(params[PARAM_CENTER]->u.td.x_value) - origin_x;
    place.center_y = FixedToDouble(params[PARAM_CENTER]->u.td.y_value) - origin_y;
    place.angle = FixedToDouble(params[PARAM_ROTATION]->u.ad.value) * kDegreesToRadians;
    const double size = params[PARAM_SIZE]->u.fs_d.value;
    // At half resolution (1/2) a Size of 200 becomes 100 for the render, while layer_size stays
    // 200.
    const double downsample = ds.den != 0 ? static_cast<double>(ds.num) / static_cast<double>(ds.den) : 1.0;
    place.size = AtLeast(downsample * size, kMinSize);
    place.layer_size = AtLeast(size, kMinSize);
}

}  // namespace

double PixelAspectOf(const PF_RationalScale& pixel_aspect_ratio)
{
    if (pixel_aspect_ratio.num <= 0 || pixel_aspect_ratio.den == 0) return 1.0;
    return static_cast<double>(pixel_aspect_ratio.num) / static_cast<double>(pixel_aspect_ratio.den);
}

GradientPlacement PlaceGradient(PF_ParamDef* const* params, A_long current_time, A_u_long time_scale,
                                const PF_RationalScale& downsample_x, double origin_x, double origin_y,
                                double pixel_aspect)
{
    GradientPlacement place{};
    if (IsTwoPointMode(params[PARAM_GEOMETRY]->u.pd.value, params[PARAM_COORD_MODE]->u.pd.value))
        PlaceByTwoPoints(params, origin_x, origin_y, pixel_aspect, place);
    else
        PlaceByCenter(params, downsample_x, origin_x, origin_y, place);

    // Speed is gradient units per second.
    const double speed = params[PARAM_SPEED]->u.fs_d.value;
    const double offset = params[PARAM_OFFSET]->u.fs_d.value;
    const double seconds =
        time_scale != 0 ? static_cast<double>(current_time) / static_cast<double>(time_scale) : 0.0;
    // At time 48 with scale 24, Speed 0.5 and Offset 0.25 this gives 2 × 0.5 + 0.25 = 1.25.
    place.offset = seconds * speed + offset;
    place.overlay_offset = static_cast<double>(current_time) * speed / static_cast<double>(time_scale) + offset;

    place.aspect = params[PARAM_ASPECT]->u.fs_d.value / 100.0;
    place.overlay_aspect = AtLeast(place.aspect, kMinOverlayAspect);
    // The lower limit goes first so that NaN becomes 1; the angle per division is therefore always
    // finite.
    place.divisions = std::min(AtLeast(params[PARAM_DIVISIONS]->u.fs_d.value, 1.0), 512.0);
    const A_long points = params[PARAM_POINTS]->u.sd.value;
    // The value 2 makes PolygonField draw a band along the axis instead of a polygon.
    place.points = points < 3 ? 2 : points;
    return place;
}
