// The flat regions of an 8-bit render: where the gradient holds its end colour beyond either end and the blend
// treats each channel on its own, every output channel there is a table lookup by the same source channel.
#pragma once

#include "gradient/composite.h"
#include "render/depths.h"

// The gradient colours beyond either end of a render whose ends are flat (HasFlatEnds): the colour every
// position t < 0, and every t > 1, gets.
struct FlatEnds {
    GradientColor below, above;
};

template <int Shape, int Repeat>
PILO_PER_PIXEL FlatEnds FlatEndsOf(const GradInfo& info)
{
    static_assert(HasFlatEnds(Shape, Repeat));
    return {GradientColorOfSample<Shape, Repeat>(ShapeSample{-1.0, info.inv_size}, info),
            GradientColorOfSample<Shape, Repeat>(ShapeSample{2.0, info.inv_size}, info)};
}

// Compositing whose flat regions 8-bit tables can serve: a separable blend, so that each output channel
// there depends on the same source channel alone (and the output alpha is the source alpha).
constexpr bool HasFlatRegionTables(int group)
{
    return group == COMPOSITE_SEPARABLE;
}

// Renders whose flat regions 8-bit tables can serve: the gradient is also flat beyond its ends.
constexpr bool HasFlatRegions(int shape, int repeat, int group)
{
    return HasFlatEnds(shape, repeat) && HasFlatRegionTables(group);
}

// The flat region's channels for an 8-bit source pixel; transparent black where its alpha is 0, as the
// worker makes any pixel whose computed alpha is not above 0.
PILO_PER_PIXEL void StoreFlatRegion(const FlatRegion8& region, const PF_Pixel& src, PF_Pixel* out)
{
    if (src.alpha == 0) {
        *out = PF_Pixel{};
        return;
    }
    *out = PF_Pixel{region.alpha[src.alpha], region.red[src.red], region.green[src.green], region.blue[src.blue]};
}

// At 8 bits, where the render has flat-region tables (FlatRegions: HasFlatRegions of its choices) and position t
// lies beyond an end, the table's pixel for source pixel src into out; whether it did.
template <class Traits, bool FlatRegions>
PILO_PER_PIXEL bool StoreIfFlatRegion(const GradInfo& info, double t, const typename Traits::Pixel& src,
                               typename Traits::Pixel* out)
{
    if constexpr (IS_DEPTH_8<Traits> && FlatRegions) {
        // Not-a-number takes the full path.
        if (info.has_flat_regions && (t < 0.0 || t > 1.0)) {
            StoreFlatRegion(info.flat_regions[t > 1.0 ? 1 : 0], src, out);
            return true;
        }
    }
    return false;
}

// Fills info's flat-region tables for an 8-bit render with compositing Group / Op whose gradient colours
// beyond its ends are ends (FlatEndsOf), with the worker's own steps: that colour composited over a source
// pixel whose channels all hold the table index, then converted as the worker converts.
template <int Group, int Op>
void FillFlatRegions(GradInfo& info, const FlatEnds& ends)
{
    for (int end = 0; end < 2; ++end) {
        const GradientColor& g = end == 0 ? ends.below : ends.above;
        FlatRegion8& region = info.flat_regions[end];
        for (int v = 0; v < 256; ++v) {
            const double c = Depth8::ToDouble(static_cast<A_u_char>(v));
            const ComputedPixel p = CompositeOf<Group, Op>(c, c, c, c, g, 0, 0, info);
            region.red[v] = Channel8FromDouble(p.red);
            region.green[v] = Channel8FromDouble(p.green);
            region.blue[v] = Channel8FromDouble(p.blue);
            region.alpha[v] = Channel8FromDouble(p.alpha);
        }
    }
}
