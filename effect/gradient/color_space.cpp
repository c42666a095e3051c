// sRGB transfer, Lab (D65), HCL, HSV, Oklab and OkLCh, and the colour ramp in each of the eight spaces.
#include "gradient/color_space.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "common/params.h"

namespace {

// Below this Oklab chroma a colour has no hue of its own: 8-bit greys stay under 4e-8, the least
// coloured other 8-bit colour is about 1.06e-3.
constexpr double kOklchAchromatic = 1e-4;

// Cube root with a straight line near zero, where the root would be too steep. The pieces meet at
// 0.008856452, where both give about 0.2069.
double LabF(double t)
{
    return t > 0.008856452 ? std::cbrt(t) : 7.787037 * t + 0.137931;
}

// Undoes LabF; its threshold is LabF's value at the join, so both functions switch branch at the
// same colour.
double LabFInverse(double u)
{
    return u > 0.2068966 ? u * u * u : (u - 0.137931) / 7.787037;
}

struct LabColor {
    double L, a, b;
};

LabColor ToLab(const RgbColor& c)
{
    LabColor lab;
    SrgbToLab(c.red, c.green, c.blue, &lab.L, &lab.a, &lab.b);
    return lab;
}

RgbColor LabEntry(double L, double a, double b)
{
    RgbColor c;
    LabToSrgb(L, a, b, &c.red, &c.green, &c.blue);
    return c;
}

// A path through Oklab or OkLCh can leave the sRGB gamut, so the channels are clamped.
RgbColor OklabEntry(double L, double a, double b)
{
    return SrgbEncodeClamped(OklabToLinearSrgb({L, a, b}));
}

// Each space as a plan made once from a segment's two colours and the colour at u along it (0 at the first
// colour, 1 at the second). Every rule that depends on the colours (hue direction, grey ends, chroma) is
// decided by the segment's own two.

// Lightness and chroma straight from start to end, the hue along its arc, back through `entry`.
template <class Path>
RgbColor PolarAt(const Path& p, double u, RgbColor (*entry)(double, double, double))
{
    const double c = Lerp(p.c_start, p.c_end, u);
    const double h = p.hue_start + u * p.hue_step;
    return entry(Lerp(p.l_start, p.l_end, u), c * std::cos(h), c * std::sin(h));
}

struct RgbPlan {
    RgbColor s, e;
};
RgbPlan PlanRgb(const RgbColor& s, const RgbColor& e)
{
    return {s, e};
}
RgbColor At(const RgbPlan& p, double u)
{
    return {Lerp(p.s.red, p.e.red, u), Lerp(p.s.green, p.e.green, u), Lerp(p.s.blue, p.e.blue, u)};
}

struct LinearRgbPlan {
    RgbColor ls, le;
};
LinearRgbPlan PlanLinearRgb(const RgbColor& s, const RgbColor& e)
{
    return {SrgbDecode(s), SrgbDecode(e)};
}
RgbColor At(const LinearRgbPlan& p, double u)
{
    return {SrgbEncode(Lerp(p.ls.red, p.le.red, u)), SrgbEncode(Lerp(p.ls.green, p.le.green, u)),
            SrgbEncode(Lerp(p.ls.blue, p.le.blue, u))};
}

struct LabPlan {
    LabColor ls, le;
};
LabPlan PlanLab(const RgbColor& s, const RgbColor& e)
{
    return {ToLab(s), ToLab(e)};
}
RgbColor At(const LabPlan& p, double u)
{
    return LabEntry(Lerp(p.ls.L, p.le.L, u), Lerp(p.ls.a, p.le.a, u), Lerp(p.ls.b, p.le.b, u));
}

struct HclPlan {
    double l_start, l_end, c_start, c_end, hue_start, hue_step;
};
HclPlan PlanHcl(const RgbColor& s, const RgbColor& e)
{
    const LabColor ls = ToLab(s);
    const LabColor le = ToLab(e);
    const double cs = std::sqrt(ls.a * ls.a + ls.b * ls.b);
    const double ce = std::sqrt(le.a * le.a + le.b * le.b);
    // An achromatic end has no hue of its own: it takes the other end's, so only chroma changes.
    const double he = std::atan2(le.b, le.a);
    const double hs = cs < 1e-6 ? he : std::atan2(ls.b, ls.a);
    const double he_used = ce < 1e-6 ? hs : he;
    const double delta = std::remainder(he_used - hs, kTwoPi);  // the shorter arc
    return {ls.L, le.L, cs, ce, hs, delta};
}
RgbColor At(const HclPlan& p, double u)
{
    return PolarAt(p, u, LabEntry);
}

struct OklabPlan {
    OklabColor ls, le;
};
OklabPlan PlanOklab(const RgbColor& s, const RgbColor& e)
{
    return {LinearSrgbToOklab(SrgbDecode(s)), LinearSrgbToOklab(SrgbDecode(e))};
}
RgbColor At(const OklabPlan& p, double u)
{
    return OklabEntry(Lerp(p.ls.L, p.le.L, u), Lerp(p.ls.a, p.le.a, u), Lerp(p.ls.b, p.le.b, u));
}

OklchPath PlanOklch(const RgbColor& s, const RgbColor& e)
{
    return PlanOklchPath(LinearSrgbToOklab(SrgbDecode(s)), LinearSrgbToOklab(SrgbDecode(e)));
}
RgbColor At(const OklchPath& p, double u)
{
    return PolarAt(p, u, OklabEntry);
}

struct HsvPlan {
    HsvColor hs, he;
    double h0, m;
};
template <bool kCounterClockwise>
HsvPlan PlanHsv(const RgbColor& s, const RgbColor& e)
{
    const HsvColor hs = RgbToHsv(s);
    const HsvColor he = RgbToHsv(e);
    // A grey end takes the other end's hue.
    const double h0 = hs.saturation < 1e-9 ? he.hue : hs.hue;
    const double h1 = he.saturation < 1e-9 ? h0 : he.hue;
    return {hs, he, h0, HsvHueStep(h0, h1, kCounterClockwise)};
}
RgbColor At(const HsvPlan& p, double u)
{
    return HsvToRgb(p.h0 + u * p.m, Lerp(p.hs.saturation, p.he.saturation, u), Lerp(p.hs.value, p.he.value, u));
}

// The stops by position, ties in control order (a stable insertion sort of at most eight).
RampStops OrderedStops(const RampStops& stops)
{
    RampStops ordered = stops;
    for (int i = 1; i < ordered.count; ++i) {
        const RampStop stop = ordered.stop[i];
        int j = i;
        for (; j > 0 && ordered.stop[j - 1].position > stop.position; --j)
            ordered.stop[j] = ordered.stop[j - 1];
        ordered.stop[j] = stop;
    }
    return ordered;
}

// Pairs of neighbours at different positions, in order; the first starts at 0 and the last ends at 1.
struct RampSegments {
    int count;
    const RampStop* from[kMaxStopCount - 1];
    const RampStop* to[kMaxStopCount - 1];
};

RampSegments SegmentsOf(const RampStops& ordered)
{
    RampSegments segments{};
    for (int i = 0; i + 1 < ordered.count; ++i) {
        if (!(ordered.stop[i].position < ordered.stop[i + 1].position)) continue;
        segments.from[segments.count] = &ordered.stop[i];
        segments.to[segments.count] = &ordered.stop[i + 1];
        ++segments.count;
    }
    return segments;
}

template <class Plan>
void FillSegments(const RampSegments& segments, Plan (*plan_of)(const RgbColor&, const RgbColor&), GradInfo& info)
{
    Plan plans[kMaxStopCount - 1];
    for (int s = 0; s < segments.count; ++s)
        plans[s] = plan_of(segments.from[s]->color, segments.to[s]->color);
    int s = 0;
    for (int i = 0; i <= RAMP_STEPS; ++i) {
        const double k = RampFraction(i);
        while (s + 1 < segments.count && segments.from[s + 1]->position <= k)
            ++s;
        const double pa = segments.from[s]->position;
        const double pb = segments.to[s]->position;
        const double u = (k - pa) / (pb - pa);
        const RgbColor c = At(plans[s], u);
        info.ramp_red[i] = c.red;
        info.ramp_green[i] = c.green;
        info.ramp_blue[i] = c.blue;
        // Opacity is always interpolated linearly, whatever the colour space.
        info.ramp_alpha[i] = Lerp(segments.from[s]->opacity, segments.to[s]->opacity, u);
    }
}

}  // namespace

// Values at or below 0.04045, negative ones included, take the linear branch, so pow never gets a
// negative base. Example: 0.5 decodes to about 0.214.
double SrgbDecode(double x)
{
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// Negative light is cut to 0, but values above 1 pass through and encode above 1;
// SrgbEncodeClamped limits those.
double SrgbEncode(double v)
{
    if (v < 0.0)
        v = 0.0;
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

RgbColor SrgbDecode(const RgbColor& c)
{
    return {SrgbDecode(c.red), SrgbDecode(c.green), SrgbDecode(c.blue)};
}

RgbColor SrgbEncodeClamped(const RgbColor& linear)
{
    return {Clamp01(SrgbEncode(linear.red)), Clamp01(SrgbEncode(linear.green)), Clamp01(SrgbEncode(linear.blue))};
}

void SrgbToLab(double r, double g, double b, double* L, double* a, double* b_out)
{
    const double lr = SrgbDecode(r);
    const double lg = SrgbDecode(g);
    const double lb = SrgbDecode(b);
    // x and z are divided by the D65 white point, whose y is 1, so white gives about 1 in all
    // three and comes out near L = 100 with a and b near 0.
    const double x = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
    const double y = 0.2126729 * lr + 0.7151522 * lg + 0.072175 * lb;
    const double z = (0.0193339 * lr + 0.119192 * lg + 0.9503041 * lb) / 1.08883;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    *L = 116.0 * fy - 16.0;
    *a = 500.0 * (fx - fy);
    *b_out = 200.0 * (fy - fz);
}

void LabToSrgb(double L, double a, double b, double* r, double* g, double* b_out)
{
    const double fy = (L + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    const double x = 0.95047 * LabFInverse(fx);
    const double y = LabFInverse(fy);
    const double z = 1.08883 * LabFInverse(fz);
    const double lr = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double lg = -0.969266 * x + 1.8760108 * y + 0.041556 * z;
    const double lb = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    const RgbColor c = SrgbEncodeClamped({lr, lg, lb});
    *r = c.red;
    *g = c.green;
    *b_out = c.blue;
}

// Expects linear light, so callers decode first. The rows of the first matrix sum to about 1, so
// white gives l, m and s near 1 and from them L near 1 with a and b near 0.
OklabColor LinearSrgbToOklab(const RgbColor& c)
{
    // std::cbrt keeps the sign of the cone response.
    const double l = std::cbrt(0.4122214708 * c.red + 0.5363325363 * c.green + 0.0514459929 * c.blue);
    const double m = std::cbrt(0.2119034982 * c.red + 0.6806995451 * c.green + 0.1073969566 * c.blue);
    const double s = std::cbrt(0.0883024619 * c.red + 0.2817188376 * c.green + 0.6299787005 * c.blue);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

RgbColor OklabToLinearSrgb(const OklabColor& c)
{
    const double l1 = c.L + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m1 = c.L - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s1 = c.L - 0.0894841775 * c.a - 1.2914855480 * c.b;
    // Cubing undoes the cube root and keeps the sign, so a colour outside the gamut can leave here
    // with negative channels for the caller to clamp.
    const double l = l1 * l1 * l1;
    const double m = m1 * m1 * m1;
    const double s = s1 * s1 * s1;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// Plans the path in polar form. A grey end borrows the other end's hue, so the hue stays put while
// chroma changes; with two grey ends the step is 0.
OklchPath PlanOklchPath(const OklabColor& start, const OklabColor& end)
{
    const double cs = std::sqrt(start.a * start.a + start.b * start.b);
    const double ce = std::sqrt(end.a * end.a + end.b * end.b);
    const bool grey_start = cs < kOklchAchromatic;
    const bool grey_end = ce < kOklchAchromatic;
    const double he = std::atan2(end.b, end.a);
    const double hs = grey_start ? he : std::atan2(start.b, start.a);
    const double he_used = grey_end ? hs : he;
    // The shorter arc; half a turn exactly goes the positive way.
    double step = std::remainder(he_used - hs, kTwoPi);
    if (step <= -kPi)
        step += kTwoPi;
    // Grey chroma is set to exactly 0 so that rounding noise does not tint the ramp.
    return {start.L, end.L, grey_start ? 0.0 : cs, grey_end ? 0.0 : ce, hs, step};
}

// Hue is a fraction of a turn. Example: (1, 0.5, 0) has v = 1 and d = 1, and the red branch gives
// 0.5 / 6 = 0.083, or 30 degrees. The + 6.0 there keeps a negative difference from giving a
// negative hue.
HsvColor RgbToHsv(const RgbColor& c)
{
    const double v = std::max({c.red, c.green, c.blue});
    const double d = v - std::min({c.red, c.green, c.blue});
    const double s = v > 1e-9 ? d / v : 0.0;
    double h;
    if (d < 1e-9)
        h = 0.0;
    else if (v == c.red)
        h = std::fmod((c.green - c.blue) / d + 6.0, 6.0) / 6.0;
    else if (v == c.green)
        h = ((c.blue - c.red) / d + 2.0) / 6.0;
    else
        h = ((c.red - c.green) / d + 4.0) / 6.0;
    return {h, s, v};
}

RgbColor HsvToRgb(double h, double s, double v)
{
    if (s < 1e-9)
        return {v, v, v};
    // The ramp's hues go as low as -1, and fmod of a negative number would be negative; adding 2
    // keeps its argument positive.
    h = std::fmod(h + 2.0, 1.0);
    double o = std::fmod(6.0 * h, 6.0);
    if (o < 0)
        o += 6.0;
    // The range test also sends a NaN to sector 0, since converting NaN to int is undefined.
    const int n = o >= 0.0 && o < 6.0 ? static_cast<int>(o) % 6 : 0;
    const double f = o - n;
    // p is the lowest channel, while t rises and q falls across the sector. Example: h = 1/12
    // gives sector 0 with f = 0.5, so full saturation and value give (1, 0.5, 0).
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (n) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

double HsvHueStep(double h0, double h1, bool counter_clockwise)
{
    // fmod keeps the sign of its argument, so a negative difference is lifted by one turn: from
    // 0.9 to 0.1 it is -0.8, giving +0.2 clockwise and -0.8 counter-clockwise.
    double m = std::fmod(h1 - h0, 1.0);
    if (m < 0)
        m += 1.0;
    // Two colours of one hue can get hues a rounding step apart (e.g. (0, 81, 255) and (0, 27, 85));
    // that is no step at all, not nearly a whole turn.
    if (m < 1e-9 || 1.0 - m < 1e-9)
        m = 0.0;
    return counter_clockwise ? m - 1.0 : m;
}

void FillColorRamp(const RampStops& stops, int interpolation, GradInfo& info)
{
    const RampStops ordered = OrderedStops(stops);
    const RampSegments segments = SegmentsOf(ordered);
    switch (interpolation) {
    case INTERP_LINEAR_RGB:
        FillSegments(segments, PlanLinearRgb, info);
        break;
    case INTERP_LAB:
        FillSegments(segments, PlanLab, info);
        break;
    case INTERP_HCL:
        FillSegments(segments, PlanHcl, info);
        break;
    case INTERP_HSV_CW:
        FillSegments(segments, PlanHsv<false>, info);
        break;
    case INTERP_HSV_CCW:
        FillSegments(segments, PlanHsv<true>, info);
        break;
    case INTERP_OKLAB:
        FillSegments(segments, PlanOklab, info);
        break;
    case INTERP_OKLCH:
        FillSegments(segments, PlanOklch, info);
        break;
    default:
        FillSegments(segments, PlanRgb, info);
        break;
    }
    // What lies beyond the end is End Color as given, also where other stops share its position.
    const RampStop& end = ordered.stop[ordered.count - 1];
    if (ordered.stop[ordered.count - 2].position == end.position) {
        info.ramp_red[RAMP_STEPS] = end.color.red;
        info.ramp_green[RAMP_STEPS] = end.color.green;
        info.ramp_blue[RAMP_STEPS] = end.color.blue;
        info.ramp_alpha[RAMP_STEPS] = end.opacity;
    }
}
