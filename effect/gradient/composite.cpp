// Compositing: alpha classes, separable and non-separable blend modes, the dither modes, and
// ComputeOutput, which runs the shape field and then this stage for one pixel.
#include "composite.h"

#include <algorithm>
#include <cmath>

namespace {

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double Sat(const BlendColor& c)
{
    return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
}

double Mix(double blended, double source, double k)
{
    return k * blended + (1.0 - k) * source;
}

}  // namespace

double ApplyBlend(double c, double e, int op, double k)
{
    double f;
    switch (op) {
    case BLEND_OP_ADD:
        return Clamp01(c + e * k);
    case BLEND_OP_NEGATIVE_ADD:
        return Clamp01(c - (1.0 - e) * k);
    case BLEND_OP_MULTIPLY:
        f = c * e;
        break;
    case BLEND_OP_SCREEN:
        f = 1.0 - (1.0 - e) * (1.0 - c);
        break;
    case BLEND_OP_OVERLAY:
        f = c < 0.5 ? 2.0 * c * e : 1.0 - 2.0 * (1.0 - c) * (1.0 - e);
        break;
    case BLEND_OP_HARD_LIGHT:
        f = e < 0.5 ? 2.0 * c * e : 1.0 - 2.0 * (1.0 - c) * (1.0 - e);
        break;
    case BLEND_OP_LIGHTEN:
        f = std::max(c, e);
        break;
    case BLEND_OP_DARKEN:
        f = std::min(c, e);
        break;
    case BLEND_OP_DIFFERENCE:
        f = std::fabs(c - e);
        break;
    case BLEND_OP_SOFT_LIGHT:
        if (e <= 0.5) {
            f = c - (1.0 - 2.0 * e) * c * (1.0 - c);
        } else {
            const double d = c <= 0.25 ? ((16.0 * c - 12.0) * c + 4.0) * c : SqrtSingle(c);
            f = c + (2.0 * e - 1.0) * (d - c);
        }
        break;
    case BLEND_OP_LINEAR_LIGHT:
        f = Clamp01(c + 2.0 * e - 1.0);
        break;
    default:  // Normal
        return c * (1.0 - k) + e * k;
    }
    return f * k + c * (1.0 - k);
}

double Lum(const BlendColor& c)
{
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

BlendColor ClipColor(BlendColor c)
{
    const double l = Lum(c);
    const double n = std::min({c.red, c.green, c.blue});
    const double x = std::max({c.red, c.green, c.blue});
    if (n < 0.0) {
        c.red = l + (c.red - l) * l / (l - n);
        c.green = l + (c.green - l) * l / (l - n);
        c.blue = l + (c.blue - l) * l / (l - n);
    }
    if (x > 1.0) {
        c.red = l + (c.red - l) * (1.0 - l) / (x - l);
        c.green = l + (c.green - l) * (1.0 - l) / (x - l);
        c.blue = l + (c.blue - l) * (1.0 - l) / (x - l);
    }
    return c;
}

BlendColor SetLum(const BlendColor& c, double l)
{
    const double d = l - Lum(c);
    return ClipColor({c.red + d, c.green + d, c.blue + d});
}

BlendColor SetSat(const BlendColor& c, double s)
{
    double ch[3] = {c.red, c.green, c.blue};
    // Ties go to the earlier channel for the maximum and the later one for the minimum, so the
    // result never depends on anything but the values.
    int hi = 0;
    for (int i = 1; i < 3; ++i)
        if (ch[i] > ch[hi])
            hi = i;
    int lo = hi == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (i != hi && ch[i] <= ch[lo])
            lo = i;
    const int mid = 3 - hi - lo;
    if (ch[hi] > ch[lo]) {
        ch[mid] = (ch[mid] - ch[lo]) * s / (ch[hi] - ch[lo]);
        ch[hi] = s;
    } else {
        ch[mid] = 0.0;
        ch[hi] = 0.0;
    }
    ch[lo] = 0.0;
    return {ch[0], ch[1], ch[2]};
}

BlendColor BlendNonSeparable(const BlendColor& c, const BlendColor& e, int op)
{
    switch (op) {
    case BLEND_OP_HUE:
        return SetLum(SetSat(e, Sat(c)), Lum(c));
    case BLEND_OP_SATURATION:
        return SetLum(SetSat(c, Sat(e)), Lum(c));
    case BLEND_OP_COLOR:
        return SetLum(e, Lum(c));
    default:  // Luminosity
        return SetLum(c, Lum(e));
    }
}

double DitherNoise(int x, int y, const GradInfo& info, uint32_t seed_xor)
{
    // Unsigned throughout: positions plus offsets and the products wrap by design.
    const uint32_t seed = static_cast<uint32_t>(info.dither_seed) ^ seed_xor;
    const uint32_t px = static_cast<uint32_t>(x) + static_cast<uint32_t>(info.dither_offset_x);
    const uint32_t py = static_cast<uint32_t>(y) + static_cast<uint32_t>(info.dither_offset_y);
    uint32_t u = px * 0x9E3779B1u;
    u ^= seed;
    u = (u ^ (u >> 16)) * 0x045D9F3Bu;
    u = u ^ (u >> 16) ^ (py * 0x9E3779B1u);
    u = (u ^ (u >> 16)) * 0x045D9F3Bu;
    const uint32_t v = (u & 0x7FFFFFFFu) ^ (u >> 16);
    return v / 2147483647.0;
}

ComputedPixel CompositeOver(double src_red, double src_green, double src_blue, double src_alpha,
                            const GradientColor& g, int x, int y, const GradInfo& info)
{
    const double k = info.blend_opacity * g.alpha;  // coverage
    switch (info.blend_kind) {
    case BLEND_KIND_REPLACE:
        return {g.red, g.green, g.blue, src_alpha * k};
    case BLEND_KIND_STENCIL:
        return {src_red, src_green, src_blue, src_alpha * k};
    case BLEND_KIND_SILHOUETTE:
        return {src_red, src_green, src_blue, src_alpha * (1.0 - k)};
    default:
        break;
    }
    switch (info.blend_op) {
    case BLEND_OP_DITHER:
    case BLEND_OP_DITHER_ONLY: {
        const double n = DitherNoise(x, y, info);
        if (k > n)
            return {g.red, g.green, g.blue, src_alpha};
        if (info.blend_op == BLEND_OP_DITHER)
            return {src_red, src_green, src_blue, src_alpha};
        return {0.0, 0.0, 0.0, 0.0};
    }
    case BLEND_OP_HUE:
    case BLEND_OP_SATURATION:
    case BLEND_OP_COLOR:
    case BLEND_OP_LUMINOSITY: {
        const BlendColor b =
            BlendNonSeparable({src_red, src_green, src_blue}, {g.red, g.green, g.blue}, info.blend_op);
        return {Mix(b.red, src_red, k), Mix(b.green, src_green, k), Mix(b.blue, src_blue, k), src_alpha};
    }
    default:
        return {ApplyBlend(src_red, g.red, info.blend_op, k), ApplyBlend(src_green, g.green, info.blend_op, k),
                ApplyBlend(src_blue, g.blue, info.blend_op, k), src_alpha};
    }
}

ComputedPixel ComputeOutput(double src_red, double src_green, double src_blue, double src_alpha, int x, int y,
                            const GradInfo* info)
{
    const GradientColor g = GradientColorAt(x, y, *info);
    return CompositeOver(src_red, src_green, src_blue, src_alpha, g, x, y, *info);
}
