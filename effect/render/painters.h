// The one-pixel path: how a pixel worker paints one pixel of any depth, shape, repeat mode and compositing.
// The row workers (row_stages.h) paint the same bits, a run of pixels at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "gradient/composite.h"
#include "render/depths.h"
#include "render/flat_regions.h"

// The source pixels along one output row: column x has pixels[x - first] for first <= x < end, transparent
// black elsewhere.
template <class Pixel>
struct SourceRow {
    const Pixel* pixels;
    int64_t first, end;

    [[gnu::always_inline]] Pixel At(A_long x) const { return x >= first && x < end ? pixels[x - first] : Pixel{}; }
};

// Row y of source_world at the same layer position as output row y: the columns where it has readable pixels.
template <class Pixel>
[[gnu::always_inline]] inline SourceRow<Pixel> SourceRowOf(const GradInfo& info, A_long y)
{
    const int64_t sy = int64_t{y} - info.source_origin_y;
    const int64_t width = std::max<int32_t>(info.source_width, 0);
    if (sy < 0 || sy >= std::max<int32_t>(info.source_height, 0) || width == 0) return {nullptr, 0, 0};
    const auto* row = static_cast<const std::byte*>(info.source_world->data) +
                      static_cast<std::ptrdiff_t>(info.source_world->rowbytes) * static_cast<std::ptrdiff_t>(sy);
    return {reinterpret_cast<const Pixel*>(row), info.source_origin_x, info.source_origin_x + width};
}

// The source pixel of output pixel (x, y): the iterator's, or the one of source_world at the same
// layer position, transparent black outside its readable extent.
template <class Pixel>
[[gnu::always_inline]] inline Pixel SourcePixel(const GradInfo& info, A_long x, A_long y, const Pixel* in)
{
    if (!info.has_source_world) return in ? *in : Pixel{};
    return SourceRowOf<Pixel>(info, y).At(x);
}

// The second stage of one pixel (x, y): gradient colour g composited over source pixel src for compositing
// Group / Op, a computed alpha not above 0 made transparent black, then the conversion to the output depth,
// dithered where the render asks for it at 8 bits.
template <class Traits, int Group, int Op>
PILO_PER_PIXEL void CompositePixel(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel& src,
                                   const GradientColor& g, typename Traits::Pixel* out)
{
    ComputedPixel c = CompositeOf<Group, Op>(Traits::ToDouble(src.red), Traits::ToDouble(src.green),
                                             Traits::ToDouble(src.blue), Traits::ToDouble(src.alpha), g, x, y, info);
    if (!(c.alpha > 0)) c = ComputedPixel{0, 0, 0, 0};
    if constexpr (IS_DEPTH_8<Traits>) {
        if (info.dither) {
            const double alpha_noise = DitherNoise(x, y, info, DITHER_LANE_ALPHA);
            const double color_noise = DitherNoise(x, y, info, DITHER_LANE_COLOR);
            out->alpha = Channel8FromDoubleDithered(c.alpha, alpha_noise);
            out->red = Channel8FromDoubleDithered(c.red, color_noise);
            out->green = Channel8FromDoubleDithered(c.green, color_noise);
            out->blue = Channel8FromDoubleDithered(c.blue, color_noise);
            return;
        }
    }
    Traits::Store(c, out);
}

// One pixel for one depth and one render's shape, repeat mode and compositing: its gradient colour at the
// sample, then CompositePixel. At 8 bits, pixels in a flat region take its table (the same bits).
template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintSample(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel& src,
                                const ShapeSample& sample, typename Traits::Pixel* out)
{
    if (StoreIfFlatRegion<Traits, HasFlatRegions(Shape, Repeat, Group)>(info, sample.t, src, out)) return;
    CompositePixel<Traits, Group, Op>(info, x, y, src, GradientColorOfSample<Shape, Repeat>(sample, info), out);
}

// in is the iterator's input pixel (null: transparent black).
template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintPixel(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel* in,
                               typename Traits::Pixel* out)
{
    // Copied before out is written: the iterator's input and output may be the same pixel.
    const typename Traits::Pixel src = SourcePixel(info, x, y, in);
    PaintSample<Traits, Shape, Repeat, Group, Op>(info, x, y, src, ShapeFieldOf<Shape>(x, y, info), out);
}

// The pixel function the iterate suites call, for the same choices.
template <class Traits, int Shape, int Repeat, int Group, int Op>
PF_Err PixelWorker(void* refcon, A_long x, A_long y, typename Traits::Pixel* in, typename Traits::Pixel* out)
{
    if (!refcon) return PF_Err_NONE;
    PaintPixel<Traits, Shape, Repeat, Group, Op>(*static_cast<const GradInfo*>(refcon), x, y, in, out);
    return PF_Err_NONE;
}
