// Shape field, repeat, falloff, ramp lookup and jump smoothing.
#include "shape_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "params.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTanEighthPi = 0.41421356237309503;

// Stands for "no jump nearby" in the Angular cases.
constexpr double kNoJump = 1e30;

static_assert(std::numeric_limits<float>::is_iec559, "single-precision roots need IEEE floats");

GradientJump CycleJump(double t)
{
    const double fr = t - std::floor(t);
    if (fr < 0.5)
        return {true, fr, 1.0};  // just after a wrap: beyond it lies the end of the previous cycle
    return {true, 1.0 - fr, 0.0};
}

double Mix(double own, double far, double w)
{
    return own * w + far * (1.0 - w);
}

}  // namespace

double SqrtSingle(double v)
{
    if (v < 1e-300)
        return 0.0;
    // From here up a double rounds to +inf as a float; spelled out so that the conversion below
    // only ever sees values a float can hold.
    if (v >= 0x1.ffffffp+127)
        return std::numeric_limits<double>::infinity();
    return static_cast<double>(std::sqrt(static_cast<float>(v)));
}

double DirectionAngle(double dx, double dy)
{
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

ShapeSample LinearField(double u, const GradInfo& info)
{
    return {u / info.size + 0.5 - info.offset, info.inv_size};
}

ShapeSample EllipseField(double u, double v, const GradInfo& info)
{
    const double a = info.min_aspect;
    const double va = v / a;
    const double rho = SqrtSingle(u * u + va * va);
    const double t = rho / info.size - info.offset;
    if (rho > 1e-9)
        return {t, (SqrtSingle(u * u + va * va / (a * a)) / rho) / info.size};
    return {t, info.cross_rate};
}

ShapeSample RectangleField(double u, double v, const GradInfo& info)
{
    const double a = info.min_aspect;
    const double au = std::fabs(u);
    const double av = std::fabs(v);
    if (a * au >= av)
        return {au / info.size - info.offset, info.inv_size};
    return {(av / a) / info.size - info.offset, info.cross_rate};
}

ShapeSample PolygonField(double dx, double dy, double v, const GradInfo& info)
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

ShapeSample AngularField(double dx, double dy, const GradInfo& info)
{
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

ShapeSample ShapeFieldAt(int x, int y, const GradInfo& info)
{
    const double dx = static_cast<double>(x) + 0.5 - info.center_x;
    const double dy = static_cast<double>(y) + 0.5 - info.center_y;
    const double u = dx * info.sin_angle - dy * info.cos_angle;
    const double v = dx * info.cos_angle + dy * info.sin_angle;
    switch (info.shape) {
    case GEOMETRY_ELLIPSE:
        return EllipseField(u, v, info);
    case GEOMETRY_RECTANGLE:
        return RectangleField(u, v, info);
    case GEOMETRY_POLYGON:
        return PolygonField(dx, dy, v, info);
    case GEOMETRY_ANGULAR:
        return AngularField(dx, dy, info);
    default:
        return LinearField(u, info);
    }
}

double RepeatPosition(double t, int repeat)
{
    switch (repeat) {
    case REPEAT_MIRROR: {
        double k = t - 2.0 * std::trunc(t / 2.0);
        if (k < 0)
            k += 2.0;
        return k > 1.0 ? 2.0 - k : k;
    }
    case REPEAT_CONSTANT:
        return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    default: {
        double p = t - std::trunc(t);
        if (p < 0)
            p += 1.0;
        return p;
    }
    }
}

double ApplyFalloff(double p, int falloff)
{
    double q;
    switch (falloff) {
    case FALLOFF_SMOOTH_IN_OUT:
        q = p * p * (3.0 - 2.0 * p);
        break;
    case FALLOFF_SMOOTH_IN:
        q = p * p * (2.0 - p);
        break;
    case FALLOFF_SMOOTH_OUT:
        q = p * ((1.0 - p) * p + 1.0);
        break;
    default:
        q = p;
        break;
    }
    return q < 0.0 ? 0.0 : (q > 1.0 ? 1.0 : q);
}

int RampIndex(double pos)
{
    // Compared in double first: NaN, infinities and huge values never reach the conversion.
    if (pos >= 0.0 && pos < RAMP_STEPS - 1)
        return static_cast<int>(pos);
    return pos >= RAMP_STEPS - 1 ? RAMP_STEPS - 1 : 0;
}

GradientColor LookupRamp(double q, const GradInfo& info)
{
    const double pos = q * RAMP_STEPS;
    const int i = RampIndex(pos);
    const double f = pos - i;
    return {info.ramp_red[i] + (info.ramp_red[i + 1] - info.ramp_red[i]) * f,
            info.ramp_green[i] + (info.ramp_green[i + 1] - info.ramp_green[i]) * f,
            info.ramp_blue[i] + (info.ramp_blue[i + 1] - info.ramp_blue[i]) * f,
            info.ramp_alpha[i] + (info.ramp_alpha[i + 1] - info.ramp_alpha[i]) * f};
}

double SeamValue(double divisions, int repeat)
{
    if (repeat == REPEAT_MIRROR || repeat == REPEAT_CONSTANT)
        return RepeatPosition(divisions, repeat);
    return divisions - std::ceil(divisions) + 1.0;  // where the last, possibly partial, cycle ends
}

GradientJump NearestJump(double t, const GradInfo& info)
{
    const bool cycle = info.repeat != REPEAT_MIRROR && info.repeat != REPEAT_CONSTANT;
    if (info.shape != GEOMETRY_ANGULAR) {
        if (!cycle)
            return {false, kNoJump, 0.0};
        return CycleJump(t);
    }
    GradientJump jump{true, kNoJump, 0.0};
    if (cycle) {
        // Only wraps strictly inside the turn; the one at t = 0 / divisions is the seam below.
        const double n = std::floor(t + 0.5);
        if (n > 0.0 && info.divisions > n)
            jump = CycleJump(t);
    }
    const double e = info.divisions - t;
    const double s = std::min(t, e);
    if (jump.distance > s) {
        if (t < e)
            jump = {true, t, info.seam_value};  // just after the start direction
        else
            jump = {true, e, 0.0};  // just before the wrap
    }
    return jump;
}

GradientColor SmoothJump(const GradientColor& own, const ShapeSample& sample, const GradInfo& info)
{
    const GradientJump jump = NearestJump(sample.t, info);
    const double half_rate = 0.5 * sample.rate;
    if (!jump.exists || !(half_rate > 1e-12) || !(jump.distance < half_rate))
        return own;
    const GradientColor far = LookupRamp(ApplyFalloff(jump.far_value, info.falloff), info);
    const double w = jump.distance / sample.rate + 0.5;
    return {Mix(own.red, far.red, w), Mix(own.green, far.green, w), Mix(own.blue, far.blue, w),
            Mix(own.alpha, far.alpha, w)};
}

GradientColor GradientColorAt(int x, int y, const GradInfo& info)
{
    const ShapeSample sample = ShapeFieldAt(x, y, info);
    const double p = RepeatPosition(sample.t, info.repeat);
    const double q = ApplyFalloff(p, info.falloff);
    return SmoothJump(LookupRamp(q, info), sample, info);
}
