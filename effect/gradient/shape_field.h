// Shape fields, the first step of ComputeOutput: pixel position -> raw gradient position t and how fast
// it changes per pixel. One small pure function per shape.
//
// The shape a render evaluates is a template argument: the pixel workers pick one instance per render, so
// the per-pixel path has no switch on it (gradient/walk.h composes the whole first stage).
#pragma once

#include <algorithm>
#include <cmath>

#include "common/lanes.h"
#include "common/numeric.h"
#include "common/params.h"
#include "gradient/grad_info.h"

// Raw gradient position and how fast it changes per pixel (used only to smooth jumps); V is double for one
// pixel, Lanes2 for a pair.
template <class V = double>
struct ShapeSampleIn {
    V t;
    V rate;
};
using ShapeSample = ShapeSampleIn<>;

namespace shape_detail {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTanEighthPi = 0.41421356237309503;

}  // namespace shape_detail

// The shape a render evaluates: the Gradient Geometry value, anything but 2..5 being Linear.
constexpr int ShapeOf(int shape)
{
    return shape >= GEOMETRY_ELLIPSE && shape <= GEOMETRY_ANGULAR ? shape : GEOMETRY_LINEAR;
}

// atan2(dx, -dy) by a fast odd polynomial: 0 up, π/2 right, ±π down, negative on the left.
PILO_PER_PIXEL double DirectionAngle(double dx, double dy)
{
    using namespace shape_detail;
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    if (ax + ay < 1e-300)
        return 0.0;
    const double c = ay < ax ? ay / ax : ax / ay;
    // Above tan(π/8) the series converges slowly; atan(c) = π/4 - atan((1 - c) / (1 + c)).
    const bool reflected = c > kTanEighthPi;
    const double z = reflected ? (1.0 - c) / (1.0 + c) : c;
    const double z2 = z * z;
    double p = z * (1.0 + z2 * (-0.3333333333333333 + z2 * (0.2 + z2 * (-0.14285714285714285 + z2 / 9.0))));
    if (reflected)
        p = kQuarterPi - p;
    if (ax > ay)
        p = kHalfPi - p;  // p is now the angle from the vertical axis
    if (dy > 0)
        p = kPi - p;
    return dx >= 0 ? p : -p;
}

// One field per shape. u, v are the axis and cross coordinates; dx, dy the offset from the centre.
template <class V>
PILO_PER_PIXEL ShapeSampleIn<V> LinearField(V u, const GradInfo& info)
{
    return {u / info.size + 0.5 - info.offset, info.inv_size};
}

template <class V>
PILO_PER_PIXEL ShapeSampleIn<V> EllipseField(V u, V v, const GradInfo& info)
{
    const double a = info.min_aspect;
    // Dividing by 1 gives back the dividend exactly, so a round ellipse skips those divisions.
    const bool round = a == 1.0;
    const V va = round ? v : v / a;
    const V rho = SqrtSingleOfSquares(u * u + va * va);
    const V t = rho / info.size - info.offset;
    // Near the centre the rate's division would be by (almost) 0; the cross rate stands in.
    return {t, Select(rho > 1e-9, (SqrtSingleOfSquares(u * u + (round ? va * va : va * va / (a * a))) / rho) / info.size,
                      V(info.cross_rate))};
}

PILO_PER_PIXEL ShapeSample RectangleField(double u, double v, const GradInfo& info)
{
    const double a = info.min_aspect;
    const double au = std::fabs(u);
    const double av = std::fabs(v);
    if (a * au >= av)
        return {au / info.size - info.offset, info.inv_size};
    return {(av / a) / info.size - info.offset, info.cross_rate};
}

PILO_PER_PIXEL ShapeSample PolygonField(double dx, double dy, double v, const GradInfo& info)
{
    if (info.points <= 2)  // a band along the axis
        return {std::fabs(v) / info.size - info.offset, info.inv_size};
    const double r = SqrtSingle(dx * dx + dy * dy);
    const double sector = 2.0 * info.half_sector;
    double m = std::fmod(DirectionAngle(dx, dy) - info.angle, sector);
    if (m < 0)
        m += sector;
    m -= info.half_sector;
    return {(r * std::cos(m) / info.cos_half_sector) / info.size - info.offset, info.polygon_rate};
}

PILO_PER_PIXEL ShapeSample AngularField(double dx, double dy, const GradInfo& info)
{
    using namespace shape_detail;
    const double r = SqrtSingle(dx * dx + dy * dy);
    double phi = DirectionAngle(dx, dy) - info.angle;
    if (info.counter_clockwise == 1)
        phi = -phi;
    phi = phi - info.offset_angle;
    double m = std::fmod(phi, kTwoPi);
    if (m < 0)
        m += kTwoPi;
    return {m / info.division_angle, 1.0 / (std::max(r, 1.0) * info.division_angle)};
}

// Whether ShapeFieldAt evaluates Shape for a pixel pair (Lanes2) as well as for one pixel.
constexpr bool HasPairField(int shape)
{
    return shape == GEOMETRY_LINEAR || shape == GEOMETRY_ELLIPSE;
}

// Where the centre of the pixel in column x (as a double: one column, or two for a pair) and row y lies: its
// offset from the gradient's centre, and its axis and cross coordinates.
template <class V>
struct PixelPlaceIn {
    V dx;
    double dy;
    V u, v;
};

// The terms of PixelPlaceAt that depend on the row alone, for a row worker to compute once per row.
struct PixelRow {
    double dy, dy_sin, dy_cos;
};

PILO_PER_PIXEL PixelRow PixelRowOf(int y, const GradInfo& info)
{
    const double dy = static_cast<double>(y) + 0.5 - info.center_y;
    return {dy, dy * info.sin_angle, dy * info.cos_angle};
}

// The axis coordinate u of PixelPlaceAt from its two terms: the column's (ColumnAxisTerm) and the row's. The row
// worker of a Linear gradient relies on u, and LinearField's t, being monotonic in the row (PixelRowOf).
template <class V>
PILO_PER_PIXEL V AxisCoordinate(V column_term, const PixelRow& row)
{
    return column_term - row.dy_cos;
}

// The term of the axis coordinate that depends on the column alone, dx × sin.
template <class V>
PILO_PER_PIXEL V ColumnAxisTerm(V dx, const GradInfo& info)
{
    return dx * info.sin_angle;
}

// The offset of column x (as a double: one column, or two for a pair) from the gradient's centre, as shown: in
// rows, the columns times the pixel aspect (times 1, the same bits, where pixels are square).
template <class V>
PILO_PER_PIXEL V ColumnOffset(V x, const GradInfo& info)
{
    return (x + 0.5 - info.center_x) * info.pixel_aspect;
}

template <class V>
PILO_PER_PIXEL PixelPlaceIn<V> PixelPlaceAt(V x, const PixelRow& row, const GradInfo& info)
{
    const V dx = ColumnOffset(x, info);
    return {dx, row.dy, AxisCoordinate(ColumnAxisTerm(dx, info), row), dx * info.cos_angle + row.dy_sin};
}

template <class V>
PILO_PER_PIXEL PixelPlaceIn<V> PixelPlaceAt(V x, int y, const GradInfo& info)
{
    return PixelPlaceAt(x, PixelRowOf(y, info), info);
}

// The field of Shape (a ShapeOf value) at the centre of the pixel in column x (as a double: one column, or
// two for a pair of a shape HasPairField allows) and row y (or its terms). Linear's depends on the axis
// coordinate u alone.
template <int Shape, class V, class Row>
PILO_PER_PIXEL ShapeSampleIn<V> ShapeFieldAt(V x, Row y, const GradInfo& info)
{
    const auto [dx, dy, u, v] = PixelPlaceAt(x, y, info);
    if constexpr (Shape == GEOMETRY_ELLIPSE)
        return EllipseField(u, v, info);
    else if constexpr (Shape == GEOMETRY_RECTANGLE)
        return RectangleField(u, v, info);
    else if constexpr (Shape == GEOMETRY_POLYGON)
        return PolygonField(dx, dy, v, info);
    else if constexpr (Shape == GEOMETRY_ANGULAR)
        return AngularField(dx, dy, info);
    else
        return LinearField(u, info);
}

// The field of Shape (a ShapeOf value) at the centre of pixel (x, y).
template <int Shape>
PILO_PER_PIXEL ShapeSample ShapeFieldOf(int x, int y, const GradInfo& info)
{
    return ShapeFieldAt<Shape>(static_cast<double>(x), y, info);
}

// Calls f.template operator()<Shape>() with the shape a render evaluates (ShapeOf) as a constant.
template <class F>
decltype(auto) WithShape(int shape, F&& f)
{
    switch (ShapeOf(shape)) {
    case GEOMETRY_ELLIPSE:
        return f.template operator()<GEOMETRY_ELLIPSE>();
    case GEOMETRY_RECTANGLE:
        return f.template operator()<GEOMETRY_RECTANGLE>();
    case GEOMETRY_POLYGON:
        return f.template operator()<GEOMETRY_POLYGON>();
    case GEOMETRY_ANGULAR:
        return f.template operator()<GEOMETRY_ANGULAR>();
    default:
        return f.template operator()<GEOMETRY_LINEAR>();
    }
}
