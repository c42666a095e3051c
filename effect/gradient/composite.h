// Second stage of a pixel: the gradient colour composited over the source pixel.
//
// As in walk.h, the per-pixel steps are inline and what a render fixes (the compositing group,
// and for separable modes the operation) can be a template argument; the functions of
// gradient/dispatch_for_tests.h take the choice at run time and dispatch to the same instances.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/numeric.h"
#include "gradient/grad_info.h"
#include "gradient/walk.h"

// Straight colour without alpha, for the non-separable blend modes.
struct BlendColor {
    double red, green, blue;
};

// Luma with the weights 0.299, 0.587, 0.114.
double Lum(const BlendColor& c);
// Brings a colour whose luma is in range back into [0, 1] along the line to its grey.
BlendColor ClipColor(BlendColor c);
BlendColor SetLum(const BlendColor& c, double l);
BlendColor SetSat(const BlendColor& c, double s);

// Hue, Saturation, Color or Luminosity of gradient e over source c, before mixing by coverage.
BlendColor BlendNonSeparable(const BlendColor& c, const BlendColor& e, int op);

// One channel of the separable operation Op: c source, e gradient, k coverage. Op values outside
// 1..11 are Normal. Written with Select, so that it serves a pixel pair as well.
template <int Op, class V>
PILO_PER_PIXEL V BlendChannel(V c, V e, V k)
{
    V f;
    if constexpr (Op == BLEND_OP_ADD) {
        return Clamp01(c + e * k);
    } else if constexpr (Op == BLEND_OP_NEGATIVE_ADD) {
        return Clamp01(c - (1.0 - e) * k);
    } else if constexpr (Op == BLEND_OP_MULTIPLY) {
        f = c * e;
    } else if constexpr (Op == BLEND_OP_SCREEN) {
        f = 1.0 - (1.0 - e) * (1.0 - c);
    } else if constexpr (Op == BLEND_OP_OVERLAY) {
        f = Select(c < 0.5, 2.0 * c * e, 1.0 - 2.0 * (1.0 - c) * (1.0 - e));
    } else if constexpr (Op == BLEND_OP_HARD_LIGHT) {
        f = Select(e < 0.5, 2.0 * c * e, 1.0 - 2.0 * (1.0 - c) * (1.0 - e));
    } else if constexpr (Op == BLEND_OP_LIGHTEN) {
        f = Select(c < e, e, c);  // std::max(c, e)
    } else if constexpr (Op == BLEND_OP_DARKEN) {
        f = Select(e < c, e, c);  // std::min(c, e)
    } else if constexpr (Op == BLEND_OP_DIFFERENCE) {
        f = Abs(c - e);
    } else if constexpr (Op == BLEND_OP_SOFT_LIGHT) {
        const V d = Select(c <= 0.25, ((16.0 * c - 12.0) * c + 4.0) * c, SqrtSingle(c));
        f = Select(e <= 0.5, c - (1.0 - 2.0 * e) * c * (1.0 - c), c + (2.0 * e - 1.0) * (d - c));
    } else if constexpr (Op == BLEND_OP_LINEAR_LIGHT) {
        f = Clamp01(c + 2.0 * e - 1.0);
    } else {  // Normal
        return c * (1.0 - k) + e * k;
    }
    return f * k + c * (1.0 - k);
}

// Calls f.template operator()<Op>() with a separable operation (BLEND_OP_NORMAL for any value outside
// 1..11) as a constant.
template <class F>
decltype(auto) WithSeparableOp(int op, F&& f)
{
    switch (op) {
    case BLEND_OP_ADD:
        return f.template operator()<BLEND_OP_ADD>();
    case BLEND_OP_NEGATIVE_ADD:
        return f.template operator()<BLEND_OP_NEGATIVE_ADD>();
    case BLEND_OP_MULTIPLY:
        return f.template operator()<BLEND_OP_MULTIPLY>();
    case BLEND_OP_SCREEN:
        return f.template operator()<BLEND_OP_SCREEN>();
    case BLEND_OP_OVERLAY:
        return f.template operator()<BLEND_OP_OVERLAY>();
    case BLEND_OP_HARD_LIGHT:
        return f.template operator()<BLEND_OP_HARD_LIGHT>();
    case BLEND_OP_LIGHTEN:
        return f.template operator()<BLEND_OP_LIGHTEN>();
    case BLEND_OP_DARKEN:
        return f.template operator()<BLEND_OP_DARKEN>();
    case BLEND_OP_DIFFERENCE:
        return f.template operator()<BLEND_OP_DIFFERENCE>();
    case BLEND_OP_SOFT_LIGHT:
        return f.template operator()<BLEND_OP_SOFT_LIGHT>();
    case BLEND_OP_LINEAR_LIGHT:
        return f.template operator()<BLEND_OP_LINEAR_LIGHT>();
    default:
        return f.template operator()<BLEND_OP_NORMAL>();
    }
}

// How a render composites, fixed for all its pixels.
enum {
    COMPOSITE_ALPHA_CLASS,    // "None", "Stencil Alpha", "Silhouette Alpha"
    COMPOSITE_SEPARABLE,      // per-channel operations, Normal included
    COMPOSITE_NON_SEPARABLE,  // Hue, Saturation, Color, Luminosity
    COMPOSITE_DITHER,         // "Dither", "Dither Only"
};

constexpr int CompositeGroupOf(int blend_kind, int blend_op)
{
    if (blend_kind == BLEND_KIND_REPLACE || blend_kind == BLEND_KIND_STENCIL || blend_kind == BLEND_KIND_SILHOUETTE)
        return COMPOSITE_ALPHA_CLASS;
    if (blend_op == BLEND_OP_DITHER || blend_op == BLEND_OP_DITHER_ONLY)
        return COMPOSITE_DITHER;
    if (blend_op >= BLEND_OP_HUE && blend_op <= BLEND_OP_LUMINOSITY)
        return COMPOSITE_NON_SEPARABLE;
    return COMPOSITE_SEPARABLE;
}

// Position-and-seed hash noise in [0, 1], the seed being dither_seed XOR seed_xor.
PILO_PER_PIXEL double DitherNoise(int x, int y, const GradInfo& info, uint32_t seed_xor = 0)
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

// Composites gradient colour g over the source pixel at (x, y), for a render of compositing Group and,
// within COMPOSITE_SEPARABLE, operation Op.
// For a pixel pair (V Lanes2): a separable operation that BlendChannel computes for a pair.
template <int Group, int Op = BLEND_OP_NORMAL, class V>
PILO_PER_PIXEL ComputedPixelIn<V> CompositeOf(V src_red, V src_green, V src_blue, V src_alpha,
                                              const GradientColorIn<V>& g, int x, int y, const GradInfo& info)
{
    const V k = info.blend_opacity * g.alpha;  // coverage
    if constexpr (Group == COMPOSITE_ALPHA_CLASS) {
        switch (info.blend_kind) {
        case BLEND_KIND_REPLACE:
            return {g.red, g.green, g.blue, src_alpha * k};
        case BLEND_KIND_STENCIL:
            return {src_red, src_green, src_blue, src_alpha * k};
        default:  // BLEND_KIND_SILHOUETTE
            return {src_red, src_green, src_blue, src_alpha * (1.0 - k)};
        }
    } else if constexpr (Group == COMPOSITE_DITHER) {
        const double n = DitherNoise(x, y, info);
        if (k > n)
            return {g.red, g.green, g.blue, src_alpha};
        if (info.blend_op == BLEND_OP_DITHER)
            return {src_red, src_green, src_blue, src_alpha};
        return {0.0, 0.0, 0.0, 0.0};
    } else if constexpr (Group == COMPOSITE_NON_SEPARABLE) {
        const BlendColor b =
            BlendNonSeparable({src_red, src_green, src_blue}, {g.red, g.green, g.blue}, info.blend_op);
        return {Mix(b.red, src_red, k), Mix(b.green, src_green, k), Mix(b.blue, src_blue, k), src_alpha};
    } else {
        return {BlendChannel<Op>(src_red, g.red, k), BlendChannel<Op>(src_green, g.green, k),
                BlendChannel<Op>(src_blue, g.blue, k), src_alpha};
    }
}

// Calls f.template operator()<Group, Op>() with info's compositing as constants.
template <class F>
decltype(auto) WithComposite(const GradInfo& info, F&& f)
{
    switch (CompositeGroupOf(info.blend_kind, info.blend_op)) {
    case COMPOSITE_ALPHA_CLASS:
        return f.template operator()<COMPOSITE_ALPHA_CLASS, BLEND_OP_NORMAL>();
    case COMPOSITE_NON_SEPARABLE:
        return f.template operator()<COMPOSITE_NON_SEPARABLE, BLEND_OP_NORMAL>();
    case COMPOSITE_DITHER:
        return f.template operator()<COMPOSITE_DITHER, BLEND_OP_NORMAL>();
    default:
        return WithSeparableOp(info.blend_op,
                               [&]<int Op>() -> decltype(auto) { return f.template operator()<COMPOSITE_SEPARABLE, Op>(); });
    }
}
