#include "render/pixel_workers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/suite_handler.h"
#include "gradient/composite.h"

// Every comparison is made in double before a conversion, so NaN and out-of-range values never reach
// a cast whose result would be undefined.

A_u_char Channel8FromDouble(double v)
{
    if (!(v >= 0)) return 0;  // negative or NaN
    if (v > 1) v = 1;
    return static_cast<A_u_char>(v * 255.0 + 0.5);
}

A_u_char Channel8FromDoubleDithered(double v, double n)
{
    double s = v * 255.0 + n;
    if (!(s >= 0)) return 0;
    if (s > 255) s = 255;
    return static_cast<A_u_char>(s);
}

A_u_short Channel16FromDouble(double v)
{
    if (!(v >= 0)) return 0;
    if (v > 1) v = 1;
    return static_cast<A_u_short>(v * 32768.0 + 0.5);
}

PF_FpShort ChannelFloatFromDouble(double v)
{
    // Round to nearest; past the largest float that rounding gives infinity (halfway rounds up, as
    // the largest float's significand is odd).
    constexpr double overflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (std::fabs(v) <= FLT_MAX) return static_cast<PF_FpShort>(v);  // every value a render makes
    if (std::isnan(v)) return std::numeric_limits<PF_FpShort>::quiet_NaN();
    if (v >= overflow) return std::numeric_limits<PF_FpShort>::infinity();
    if (v <= -overflow) return -std::numeric_limits<PF_FpShort>::infinity();
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<PF_FpShort>(v);
}

namespace {

// c / 255.0 for every 8-bit value, computed once at compile time: the same values without a division per
// channel.
struct UnitTable8 {
    double value[256];
};
constexpr UnitTable8 MakeUnitTable8()
{
    UnitTable8 table{};
    for (int c = 0; c < 256; ++c) table.value[c] = c / 255.0;
    return table;
}
constexpr UnitTable8 UNIT_TABLE_8 = MakeUnitTable8();

// What distinguishes one depth from another for the worker.
struct Depth8 {
    using Pixel = PF_Pixel;
    static double ToDouble(A_u_char c) { return UNIT_TABLE_8.value[c]; }
    static void Store(const ComputedPixel& c, Pixel* out) { StorePixel8(c, out); }
};

struct Depth16 {
    using Pixel = PF_Pixel16;
    static double ToDouble(A_u_short c) { return c * (1.0 / 32768.0); }
    static void Store(const ComputedPixel& c, Pixel* out) { StorePixel16(c, out); }
};

struct Depth32 {
    using Pixel = PF_PixelFloat;
    static double ToDouble(PF_FpShort c) { return c; }
    static void Store(const ComputedPixel& c, Pixel* out) { StorePixelFloat(c, out); }
};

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

// Renders whose flat regions 8-bit tables can serve: the gradient is flat beyond its ends and the blend
// is separable, so that each output channel there depends on the same source channel alone (and the
// output alpha is the source alpha). Dither makes the conversion depend on the position; not then.
constexpr bool HasFlatRegions(int shape, int repeat, int group)
{
    return HasFlatEnds(shape, repeat) && group == COMPOSITE_SEPARABLE;
}

// The flat region's channels for an 8-bit source pixel; transparent black where its alpha is 0, as the
// worker makes any pixel whose computed alpha is not above 0.
PILO_PER_PIXEL void StoreFlat(const FlatRegion8& region, const PF_Pixel& src, PF_Pixel* out)
{
    if (src.alpha == 0) {
        *out = PF_Pixel{};
        return;
    }
    *out = PF_Pixel{region.alpha[src.alpha], region.red[src.red], region.green[src.green], region.blue[src.blue]};
}

// One pixel for one depth and one render's shape, repeat mode and compositing: ComputeOutput with those
// choices made at compile time, then the conversion to the output depth. in is the iterator's input pixel
// (null: transparent black).
template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintSample(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel& src,
                                const ShapeSample& sample, typename Traits::Pixel* out)
{
    if constexpr (std::is_same_v<typename Traits::Pixel, PF_Pixel> && HasFlatRegions(Shape, Repeat, Group)) {
        // Not-a-number takes the full path.
        if (info.has_flat_regions && (sample.t < 0.0 || sample.t > 1.0)) {
            StoreFlat(info.flat_regions[sample.t > 1.0 ? 1 : 0], src, out);
            return;
        }
    }
    const GradientColor g = GradientColorOfSample<Shape, Repeat>(sample, info);
    ComputedPixel c = CompositeOf<Group, Op>(Traits::ToDouble(src.red), Traits::ToDouble(src.green),
                                             Traits::ToDouble(src.blue), Traits::ToDouble(src.alpha), g, x, y, info);
    if (!(c.alpha > 0)) c = ComputedPixel{0, 0, 0, 0};
    if constexpr (std::is_same_v<typename Traits::Pixel, PF_Pixel>) {
        if (info.dither) {
            const double alpha_noise = HashNoise(x, y, info, DITHER_LANE_ALPHA);
            const double color_noise = HashNoise(x, y, info, DITHER_LANE_COLOR);
            out->alpha = Channel8FromDoubleDithered(c.alpha, alpha_noise);
            out->red = Channel8FromDoubleDithered(c.red, color_noise);
            out->green = Channel8FromDoubleDithered(c.green, color_noise);
            out->blue = Channel8FromDoubleDithered(c.blue, color_noise);
            return;
        }
    }
    Traits::Store(c, out);
}

template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintPixel(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel* in,
                               typename Traits::Pixel* out)
{
    // Copied before out is written: the iterator's input and output may be the same pixel.
    const typename Traits::Pixel src = SourcePixel(info, x, y, in);
    PaintSample<Traits, Shape, Repeat, Group, Op>(info, x, y, src, ShapeFieldOf<Shape>(x, y, info), out);
}

#if defined(PILO_HAS_LANES2)
// Renders whose 8-bit pixels the row worker paints two at a time where both lie inside the gradient: a shape
// with a pair field, no jumps to smooth, a separable blend (BlendChannel serves a pair).
constexpr bool HasPairPath(int shape, int repeat, int group)
{
    return HasPairField(shape) && !HasJumps(shape, repeat) && repeat == REPEAT_CONSTANT &&
           group == COMPOSITE_SEPARABLE;
}

PILO_PER_PIXEL Lanes2 UnitPair8(A_u_char lane0, A_u_char lane1)
{
    return Lanes2(_mm_set_pd(UNIT_TABLE_8.value[lane1], UNIT_TABLE_8.value[lane0]));
}

// Pixels x and x + 1 of row y (src0, src1 their source pixels), PaintPixel's steps with both pixels in the
// lanes of one register: each lane gets exactly its own pixel's bits. Pixels beyond the ends or not a number
// in t take PaintSample one at a time, with the t and rate the pair computed for them. Undithered only.
template <int Shape, int Repeat, int Op>
PILO_PER_PIXEL void PaintPair8(const GradInfo& info, A_long x, A_long y, const PF_Pixel& src0, const PF_Pixel& src1,
                               PF_Pixel* out)
{
    const ShapeSampleIn<Lanes2> sample =
        ShapeFieldAt<Shape>(Lanes2(_mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x))), y, info);
    if (!AllLanes(sample.t >= 0.0 && sample.t <= 1.0)) {
        PaintSample<Depth8, Shape, Repeat, COMPOSITE_SEPARABLE, Op>(info, x, y, src0,
                                                                    {Lane0(sample.t), Lane0(sample.rate)}, out);
        PaintSample<Depth8, Shape, Repeat, COMPOSITE_SEPARABLE, Op>(info, x + 1, y, src1,
                                                                    {Lane1(sample.t), Lane1(sample.rate)}, out + 1);
        return;
    }
    const GradientColorIn<Lanes2> g = GradientColorOfSample<Shape, Repeat>(sample, info);
    const ComputedPixelIn<Lanes2> c = CompositeOf<COMPOSITE_SEPARABLE, Op>(
        UnitPair8(src0.red, src1.red), UnitPair8(src0.green, src1.green), UnitPair8(src0.blue, src1.blue),
        UnitPair8(src0.alpha, src1.alpha), g, x, y, info);
    // Alpha not above 0: transparent black (+0 in every channel), lane by lane.
    const __m128d shown = _mm_cmpgt_pd(c.alpha.v, _mm_setzero_pd());
    const auto channel = [&](Lanes2 v) { return Channels8FromDoubles(_mm_and_pd(shown, v.v)); };
    const __m128i ar = _mm_unpacklo_epi32(channel(c.alpha), channel(c.red));     // a0 r0 a1 r1
    const __m128i gb = _mm_unpacklo_epi32(channel(c.green), channel(c.blue));    // g0 b0 g1 b1
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(ar, gb), _mm_unpackhi_epi64(ar, gb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}
#else
constexpr bool HasPairPath(int, int, int)
{
    return false;
}
#endif

// The pixel function the iterate suites call, for the same choices.
template <class Traits, int Shape, int Repeat, int Group, int Op>
PF_Err FillPixel(void* refcon, A_long x, A_long y, typename Traits::Pixel* in, typename Traits::Pixel* out)
{
    if (!refcon) return PF_Err_NONE;
    PaintPixel<Traits, Shape, Repeat, Group, Op>(*static_cast<const GradInfo*>(refcon), x, y, in, out);
    return PF_Err_NONE;
}

// Row i of the task's output, pixel by pixel as the iterate suite would pair them: the input is the task's
// src pixel at the same position, transparent black beyond src. One call per row lets the compiler keep
// what does not change along the row out of the loop; every pixel is computed exactly as FillPixel does.
template <class Traits, int Shape, int Repeat, int Group, int Op>
PF_Err FillRow(void* refcon, A_long, A_long y, A_long)
{
    using Pixel = typename Traits::Pixel;
    if (!refcon) return PF_Err_NONE;
    const RowTask& task = *static_cast<const RowTask*>(refcon);
    const GradInfo& info = *task.info;
    auto* out = reinterpret_cast<std::byte*>(task.dst->data) + static_cast<std::ptrdiff_t>(task.dst->rowbytes) * y;
    const A_long width = task.dst->width;
    // Each pixel's input as the iterate suite pairs them (the task's src pixel at the same position), or the
    // workers' own source world's.
    SourceRow<Pixel> source{nullptr, 0, 0};
    if (info.has_source_world) {
        source = SourceRowOf<Pixel>(info, y);
    } else if (task.src && y < task.src->height) {
        source.pixels = reinterpret_cast<const Pixel*>(static_cast<const std::byte*>(task.src->data) +
                                                       static_cast<std::ptrdiff_t>(task.src->rowbytes) * y);
        source.end = std::min(task.src->width, width);
    }
    // Painted a run at a time into a buffer of the stack and copied out: a store into the world's bytes
    // could alias anything, so what the loop reads from info would be read again after every pixel; the
    // buffer cannot, and the row-invariant terms stay in registers.
    constexpr A_long kRun = 64;
    Pixel run[kRun];
    for (A_long x0 = 0; x0 < width; x0 += kRun) {
        const A_long n = std::min(kRun, width - x0);
        A_long k = 0;
        if constexpr (std::is_same_v<Pixel, PF_Pixel> && HasPairPath(Shape, Repeat, Group)) {
            if (!info.dither) {
                for (; k + 1 < n; k += 2) {
                    const A_long x = x0 + k;
                    PaintPair8<Shape, Repeat, Op>(info, x, y, source.At(x), source.At(x + 1), run + k);
                }
            }
        }
        for (; k < n; ++k) {
            const A_long x = x0 + k;
            PaintSample<Traits, Shape, Repeat, Group, Op>(info, x, y, source.At(x), ShapeFieldOf<Shape>(x, y, info),
                                                          run + k);
        }
        std::memcpy(out + sizeof(Pixel) * static_cast<size_t>(x0), run, sizeof(Pixel) * static_cast<size_t>(n));
    }
    return PF_Err_NONE;
}

template <class Traits>
using WorkerOf = PF_Err (*)(void*, A_long, A_long, typename Traits::Pixel*, typename Traits::Pixel*);

// The worker instance for info's shape, repeat mode and compositing.
template <class Traits>
WorkerOf<Traits> SelectWorker(const GradInfo& info)
{
    return WithShapeAndRepeat(info.shape, info.repeat, [&]<int Shape, int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() -> WorkerOf<Traits> {
            return &FillPixel<Traits, Shape, Repeat, Group, Op>;
        });
    });
}

// The row worker instance for info's shape, repeat mode and compositing.
template <class Traits>
PF_IterateGenericFunc SelectRowWorker(const GradInfo& info)
{
    return WithShapeAndRepeat(info.shape, info.repeat, [&]<int Shape, int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() -> PF_IterateGenericFunc {
            return &FillRow<Traits, Shape, Repeat, Group, Op>;
        });
    });
}

// Fills info's flat-region tables for an 8-bit render of Shape, Repeat and compositing Group / Op, with
// the worker's own steps: the gradient colour at a position beyond each end, composited over a source
// pixel whose channels all hold the table index, then converted as the worker converts.
template <int Shape, int Repeat, int Group, int Op>
void FillFlatRegions(GradInfo& info)
{
    for (int end = 0; end < 2; ++end) {
        const ShapeSample beyond{end == 0 ? -1.0 : 2.0, info.inv_size};
        const GradientColor g = GradientColorOfSample<Shape, Repeat>(beyond, info);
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

}  // namespace

void PrepareFlatRegions8(GradInfo& info)
{
    info.has_flat_regions = 0;
    if (info.dither) return;
    WithShapeAndRepeat(info.shape, info.repeat, [&]<int Shape, int Repeat>() {
        WithComposite(info, [&]<int Group, int Op>() {
            if constexpr (HasFlatRegions(Shape, Repeat, Group)) {
                FillFlatRegions<Shape, Repeat, Group, Op>(info);
                info.has_flat_regions = 1;
            }
        });
    });
}

namespace {

// The output's pixel format; ARGB32 when the world suite is missing or the query fails. The world suite has a
// handler of its own, so it goes back before the iterate suite is taken.
PF_PixelFormat OutputPixelFormat(const SPBasicSuite* basic, const PF_LayerDef* dst)
{
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    AEGP_SuiteHandler suites(basic);
    const PF_WorldSuite2* world_suite = suites.TryWorldSuite2();
    if (!world_suite) return format;
    PF_PixelFormat queried = PF_PixelFormat_ARGB32;
    // A failed query may leave anything in its result; it is not trusted to pick the pixel size.
    if (world_suite->PF_GetPixelFormat && world_suite->PF_GetPixelFormat(dst, &queried) == PF_Err_NONE)
        format = queried;
    return format;
}

}  // namespace

PF_IteratePixel8Func PixelWorker8(const GradInfo& info)
{
    return SelectWorker<Depth8>(info);
}

PF_IterateGenericFunc RowWorker8(const GradInfo& info)
{
    return SelectRowWorker<Depth8>(info);
}

PF_IteratePixel16Func PixelWorker16(const GradInfo& info)
{
    return SelectWorker<Depth16>(info);
}

PF_IteratePixelFloatFunc PixelWorkerFloat(const GradInfo& info)
{
    return SelectWorker<Depth32>(info);
}

PF_Err IteratePixels(PF_InData* in_data, GradInfo& info, PF_LayerDef* src, PF_LayerDef* dst)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const A_long rows = dst ? dst->height : 0;
    const PF_PixelFormat format = OutputPixelFormat(in_data->pica_basicP, dst);
    if (format == PF_PixelFormat_ARGB64 || format == PF_PixelFormat_ARGB128)
        info.has_flat_regions = 0;
    else
        PrepareFlatRegions8(info);
    switch (format) {
    case PF_PixelFormat_ARGB64:
        return suites.Iterate16Suite2()->iterate(in_data, 0, rows, src, nullptr, &info, PixelWorker16(info), dst);
    case PF_PixelFormat_ARGB128:
        return suites.IterateFloatSuite1()->iterate(in_data, 0, rows, src, nullptr, &info, PixelWorkerFloat(info),
                                                    dst);
    default: {
        const PF_Iterate8Suite2* iterate8 = suites.Iterate8Suite2();
        if (!iterate8->iterate_generic || !dst)
            return iterate8->iterate(in_data, 0, rows, src, nullptr, &info, PixelWorker8(info), dst);
        // The workers read a source world of their own; the iterator's input is then never looked at.
        RowTask task{&info, info.has_source_world ? nullptr : src, dst};
        return iterate8->iterate_generic(rows, &task, RowWorker8(info));
    }
    }
}
