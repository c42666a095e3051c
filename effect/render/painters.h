// How the pixel and row workers of each depth paint: the templates behind every worker instance. Each shape's
// instances are compiled in a file of their own (workers_<shape>.cpp), so that they build side by side.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "gradient/composite.h"
#include "render/pixel_workers.h"
#include "render/shape_workers.h"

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
inline constexpr UnitTable8 UNIT_TABLE_8 = MakeUnitTable8();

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
    // A channel that is no finite number reads as the nearer end of 0..1 (not-a-number as 0), so that every blend
    // gives a finite result and an opaque Normal gradient covers it; finite values are read as they are.
    static double ToDouble(PF_FpShort c) { return std::isfinite(c) ? static_cast<double>(c) : c > 0 ? 1.0 : 0.0; }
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

// The gradient colours beyond either end of a render whose ends are flat (HasFlatEnds): the colour every
// position t < 0, and every t > 1, gets.
struct FlatEnds {
    GradientColor below, above;
};

template <int Shape, int Repeat>
FlatEnds FlatEndsOf(const GradInfo& info)
{
    static_assert(HasFlatEnds(Shape, Repeat));
    return {GradientColorOfSample<Shape, Repeat>(ShapeSample{-1.0, info.inv_size}, info),
            GradientColorOfSample<Shape, Repeat>(ShapeSample{2.0, info.inv_size}, info)};
}

// Compositing whose flat regions 8-bit tables can serve: a separable blend, so that each output channel
// there depends on the same source channel alone (and the output alpha is the source alpha). Dither makes the
// conversion depend on the position; not then.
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

template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintPixel(const GradInfo& info, A_long x, A_long y, const typename Traits::Pixel* in,
                               typename Traits::Pixel* out)
{
    // Copied before out is written: the iterator's input and output may be the same pixel.
    const typename Traits::Pixel src = SourcePixel(info, x, y, in);
    PaintSample<Traits, Shape, Repeat, Group, Op>(info, x, y, src, ShapeFieldOf<Shape>(x, y, info), out);
}

#if defined(PILO_HAS_LANES2)
// Renders whose pixels the row worker paints two at a time: a shape with a pair field, no jumps to smooth, a
// separable blend (BlendChannel serves a pair). At 8 bits only where both lie inside the gradient.
constexpr bool HasPairPath(int shape, int repeat, int group)
{
    return HasPairField(shape) && !HasJumps(shape, repeat) && repeat == REPEAT_CONSTANT &&
           group == COMPOSITE_SEPARABLE;
}

// One source channel of a pixel pair as doubles, each lane as Traits converts one channel.
template <class Traits, class Channel>
PILO_PER_PIXEL Lanes2 ChannelPair(Channel lane0, Channel lane1)
{
    return Lanes2(_mm_set_pd(Traits::ToDouble(lane1), Traits::ToDouble(lane0)));
}

// The pair's computed channels with alpha not above 0 made transparent black (+0 in every channel), lane by
// lane, as the worker does for one pixel.
PILO_PER_PIXEL ComputedPixelIn<Lanes2> ShownPair(const ComputedPixelIn<Lanes2>& c)
{
    const __m128d shown = _mm_cmpgt_pd(c.alpha.v, _mm_setzero_pd());
    const auto keep = [&](Lanes2 v) { return Lanes2(_mm_and_pd(shown, v.v)); };
    return {keep(c.red), keep(c.green), keep(c.blue), keep(c.alpha)};
}

PILO_PER_PIXEL ComputedPixel Lane0(const ComputedPixelIn<Lanes2>& c)
{
    return {Lane0(c.red), Lane0(c.green), Lane0(c.blue), Lane0(c.alpha)};
}

PILO_PER_PIXEL ComputedPixel Lane1(const ComputedPixelIn<Lanes2>& c)
{
    return {Lane1(c.red), Lane1(c.green), Lane1(c.blue), Lane1(c.alpha)};
}

// A pair (transparent black applied) stored as out[0] and out[1], each lane exactly as the worker stores one
// pixel of that depth, undithered.
PILO_PER_PIXEL void StorePair(const ComputedPixelIn<Lanes2>& c, PF_Pixel* out)
{
    const __m128i ar = _mm_unpacklo_epi32(Channels8FromDoubles(c.alpha.v), Channels8FromDoubles(c.red.v));  // a0 r0 a1 r1
    const __m128i gb = _mm_unpacklo_epi32(Channels8FromDoubles(c.green.v), Channels8FromDoubles(c.blue.v));  // g0 b0 g1 b1
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(ar, gb), _mm_unpackhi_epi64(ar, gb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

PILO_PER_PIXEL void StorePair(const ComputedPixelIn<Lanes2>& c, PF_PixelFloat* out)
{
    const __m128d limit = _mm_set1_pd(FLT_MAX);
    const auto fits = [&](Lanes2 v) { return _mm_cmple_pd(Abs(v).v, limit); };  // false for NaN
    if (_mm_movemask_pd(_mm_and_pd(_mm_and_pd(fits(c.alpha), fits(c.red)), _mm_and_pd(fits(c.green), fits(c.blue)))) ==
        3) {
        // Every value a float can hold: the plain rounding, as ChannelFloatFromDouble does.
        static_assert(sizeof(PF_PixelFloat) == 4 * sizeof(float));
        const __m128 ar = _mm_unpacklo_ps(_mm_cvtpd_ps(c.alpha.v), _mm_cvtpd_ps(c.red.v));   // a0 r0 a1 r1
        const __m128 gb = _mm_unpacklo_ps(_mm_cvtpd_ps(c.green.v), _mm_cvtpd_ps(c.blue.v));  // g0 b0 g1 b1
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_movelh_ps(ar, gb));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 1), _mm_movehl_ps(gb, ar));
        return;
    }
    StorePixelFloat(Lane0(c), out);
    StorePixelFloat(Lane1(c), out + 1);
}

// Columns x and x + 1 as doubles.
PILO_PER_PIXEL Lanes2 PairColumns(A_long x)
{
    return Lanes2(_mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x)));
}

// Pixels x and x + 1 of row y (src0, src1 their source pixels; t their positions, the t of ShapeFieldAt of
// PairColumns), PaintPixel's steps with both pixels in the lanes of one register: each lane gets exactly its own
// pixel's bits. Undithered only. At 8 bits, pixels beyond the ends or not a number in t take PaintSample one at a
// time, with the t the pair computed for them: the flat-region tables serve them with less work. Deeper, a pair
// beyond the ends takes its gradient colours from ends (FlatEndsOf). These renders smooth no jump, so the
// sample's rate is never read: a pair carries its t alone.
template <class Traits, int Shape, int Repeat, int Op>
PILO_PER_PIXEL void PaintPair(const GradInfo& info, const FlatEnds& ends, Lanes2 t, A_long x, A_long y,
                              const typename Traits::Pixel& src0, const typename Traits::Pixel& src1,
                              typename Traits::Pixel* out)
{
    static_assert(!HasJumps(Shape, Repeat));
    const ShapeSampleIn<Lanes2> sample{t, Lanes2(0.0)};
    GradientColorIn<Lanes2> g;
    if (AllLanes(sample.t >= 0.0 && sample.t <= 1.0)) {
        g = GradientColorOfSample<Shape, Repeat, true>(sample, info);
    } else if constexpr (std::is_same_v<typename Traits::Pixel, PF_Pixel>) {
        PaintSample<Traits, Shape, Repeat, COMPOSITE_SEPARABLE, Op>(info, x, y, src0, {Lane0(t), 0.0}, out);
        PaintSample<Traits, Shape, Repeat, COMPOSITE_SEPARABLE, Op>(info, x + 1, y, src1, {Lane1(t), 0.0}, out + 1);
        return;
    } else {
        const Mask2 below = sample.t < 0.0;
        if (AllLanes(below || sample.t > 1.0)) {
            const auto end = [&](double b, double a) { return Select(below, b, a); };
            g = {end(ends.below.red, ends.above.red), end(ends.below.green, ends.above.green),
                 end(ends.below.blue, ends.above.blue), end(ends.below.alpha, ends.above.alpha)};
        } else {
            g = GradientColorOfSample<Shape, Repeat>(sample, info);
        }
    }
    const ComputedPixelIn<Lanes2> c = CompositeOf<COMPOSITE_SEPARABLE, Op>(
        ChannelPair<Traits>(src0.red, src1.red), ChannelPair<Traits>(src0.green, src1.green),
        ChannelPair<Traits>(src0.blue, src1.blue), ChannelPair<Traits>(src0.alpha, src1.alpha), g, x, y, info);
    StorePair(ShownPair(c), out);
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

// Row y of the task's source as the row worker reads it: each pixel's input as the iterate suite pairs them
// (the task's src pixel at the same position), or the workers' own source world's.
template <class Pixel>
SourceRow<Pixel> TaskSourceRow(const RowTask& task, A_long y)
{
    const GradInfo& info = *task.info;
    if (info.has_source_world) return SourceRowOf<Pixel>(info, y);
    if (!task.src || y >= task.src->height) return {nullptr, 0, 0};
    return {reinterpret_cast<const Pixel*>(static_cast<const std::byte*>(task.src->data) +
                                           static_cast<std::ptrdiff_t>(task.src->rowbytes) * y),
            0, std::min(task.src->width, task.dst->width)};
}

#if defined(PILO_HAS_LANES2)
// Whether two doubles are the same bits.
PILO_PER_PIXEL bool SameBits(Lanes2 a, const double* b)
{
    const __m128i equal = _mm_cmpeq_epi8(_mm_castpd_si128(a.v), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return _mm_movemask_epi8(equal) == 0xFFFF;
}
#endif

template <class Pixel>
PILO_PER_PIXEL bool SamePixel(const Pixel& a, const Pixel& b)
{
    return std::memcmp(&a, &b, sizeof(Pixel)) == 0;
}

// Where the row worker of a depth paints pixel pairs: 8-bit output, and float output in Normal mode. Elsewhere a
// pixel at a time: every pair path is the whole pixel inlined once more per blend mode, and the sanitizer builds
// of this file grow with each.
template <class Traits, int Op>
constexpr bool PairsAtDepth(int shape, int repeat, int group)
{
    if (!HasPairPath(shape, repeat, group)) return false;
    if constexpr (std::is_same_v<typename Traits::Pixel, PF_Pixel>)
        return true;
    else
        return std::is_same_v<typename Traits::Pixel, PF_PixelFloat> && Op == BLEND_OP_NORMAL;
}

// Whether the row worker paints this render's pixels two at a time: the pair path at this depth, undithered
// (only 8-bit output is dithered).
template <class Traits, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL bool PaintsPairs(const GradInfo& info)
{
    if constexpr (PairsAtDepth<Traits, Op>(Shape, Repeat, Group))
        return !(std::is_same_v<typename Traits::Pixel, PF_Pixel> && info.dither);
    else
        return false;
}

// Asks the processor to fetch columns x0 up to x0 + n of a row (those it has) into its cache.
template <class Pixel>
PILO_PER_PIXEL void FetchRun(const SourceRow<Pixel>& row, A_long x0, A_long n)
{
    const int64_t first = std::max<int64_t>(x0, row.first);
    const int64_t end = std::min<int64_t>(int64_t{x0} + n, row.end);
    if (first >= end) return;
    const auto* from = reinterpret_cast<const char*>(row.pixels + (first - row.first));
    const auto* to = reinterpret_cast<const char*>(row.pixels + (end - row.first));
    for (const char* p = from; p < to; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(to - 1);
}

// The source pixels of columns x0 up to x0 + n of a row: where the source row holds them all, the row itself;
// otherwise copied into local with transparent black where it has none. Either way read without asking where
// each pixel lies.
template <class Pixel>
PILO_PER_PIXEL const Pixel* RunSource(const SourceRow<Pixel>& source, A_long x0, A_long n, Pixel* local)
{
    if (x0 >= source.first && x0 + n <= source.end) return source.pixels + (x0 - source.first);
    for (A_long k = 0; k < n; ++k) local[k] = source.At(x0 + k);
    return local;
}

// Pixels x0 up to x0 + n of row y (place_row: its terms, PixelRowOf; in: their source pixels) into run: two at a
// time by pair_step(x, k, src0, src1), for pixels x and x + 1 into run + k, where the pair path serves the
// render, one at a time otherwise.
template <class Traits, int Shape, int Repeat, int Group, int Op, class PairStep>
PILO_PER_PIXEL void PaintRun(const GradInfo& info, const typename Traits::Pixel* in, A_long x0, A_long n, A_long y,
                             const PixelRow& place_row, typename Traits::Pixel* run, PairStep&& pair_step)
{
    A_long k = 0;
#if defined(PILO_HAS_LANES2)
    if (PaintsPairs<Traits, Shape, Repeat, Group, Op>(info)) {
        for (; k + 1 < n; k += 2) pair_step(x0 + k, k, in[k], in[k + 1]);
    }
#endif
    for (; k < n; ++k) {
        const A_long x = x0 + k;
        PaintSample<Traits, Shape, Repeat, Group, Op>(info, x, y, in[k],
                                                      ShapeFieldAt<Shape>(static_cast<double>(x), place_row, info), run + k);
    }
}

#if defined(PILO_HAS_LANES2)
// Whether each of n columns (column_u: their terms of u, ColumnAxisTerm) has one Linear t, the same number other
// than zero, in rows first and last, which is then every row's between them; the pairs' t into t.
PILO_PER_PIXEL bool OneLinearTInRows(const double* column_u, A_long n, const PixelRow& first, const PixelRow& last,
                                     const GradInfo& info, double* t)
{
    const __m128d zero = _mm_setzero_pd();
    __m128i changes = _mm_setzero_si128();
    __m128d unusable = zero;
    A_long c = 0;
    for (; c + 1 < n; c += 2) {
        const Lanes2 u(_mm_load_pd(column_u + c));
        const __m128d t_first = LinearField(AxisCoordinate(u, first), info).t.v;
        const __m128d t_last = LinearField(AxisCoordinate(u, last), info).t.v;
        _mm_store_pd(t + c, t_first);
        changes = _mm_or_si128(changes, _mm_castpd_si128(_mm_xor_pd(t_first, t_last)));
        unusable = _mm_or_pd(unusable, _mm_or_pd(_mm_cmpunord_pd(t_first, t_first), _mm_cmpeq_pd(t_first, zero)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(changes, _mm_setzero_si128())) != 0xFFFF || _mm_movemask_pd(unusable) != 0)
        return false;
    if (c < n) {
        const double t_first = LinearField(AxisCoordinate(column_u[c], first), info).t;
        const double t_last = LinearField(AxisCoordinate(column_u[c], last), info).t;
        if (!(t_first == t_last) || t_first == 0.0) return false;
    }
    return true;
}
#endif

// Rows i × rows_per_call up to (i + 1) × rows_per_call of the task's output, pixel by pixel as the iterate suite
// would pair them: the input is the task's src pixel at the same position, transparent black beyond src. One
// call per block of rows lets the compiler keep what does not change along a row out of the loop; every pixel
// is computed exactly as FillPixel does.
template <class Traits, int Shape, int Repeat, int Group, int Op>
PF_Err FillRows(void* refcon, A_long, A_long i, A_long)
{
    using Pixel = typename Traits::Pixel;
    if (!refcon) return PF_Err_NONE;
    const RowTask& task = *static_cast<const RowTask*>(refcon);
    const GradInfo& info = *task.info;
    const A_long width = task.dst->width;
    const A_long block = std::max<A_long>(task.rows_per_call, 1);
    const int64_t top = int64_t{i} * block;
    const auto bottom = static_cast<A_long>(std::min<int64_t>(task.dst->height, top + block));
    const auto out_row = [&](A_long y) {
        return static_cast<std::byte*>(task.dst->data) + static_cast<std::ptrdiff_t>(task.dst->rowbytes) * y;
    };
    // Painted a run at a time into a buffer of the stack and copied out: a store into the world's bytes
    // could alias anything, so what the loop reads from info would be read again after every pixel; the
    // buffer cannot, and the row-invariant terms stay in registers.
    constexpr A_long kRun = 64;
    constexpr A_long kFetchAhead = 4;  // rows
    Pixel run[kRun];
    Pixel local_source[kRun];  // a run's source pixels where the source row holds only some
    // Pixels x0 up to x0 + n of output row y from a buffer (run, or a kept-row strip).
    const auto copy_out = [&](A_long y, A_long x0, A_long n, const Pixel* from) {
        std::byte* const to = out_row(y) + sizeof(Pixel) * static_cast<size_t>(x0);
        if (n == kRun)
            std::memcpy(to, from, sizeof run);  // a copy of known size, without a call
        else
            std::memcpy(to, from, sizeof(Pixel) * static_cast<size_t>(n));
    };
    FlatEnds ends{};
    if constexpr (PairsAtDepth<Traits, Op>(Shape, Repeat, Group) && !std::is_same_v<Pixel, PF_Pixel>) ends = FlatEndsOf<Shape, Repeat>(info);
#if defined(PILO_HAS_LANES2)
    if constexpr (Shape == GEOMETRY_LINEAR && PairsAtDepth<Traits, Op>(Shape, Repeat, Group) && std::is_same_v<Pixel, PF_Pixel>) {
        // A pair's pixels depend on their t and source pixels alone (no dither, no jump to smooth), and a
        // Linear t on the axis coordinate u alone. A Linear gradient that runs across the rows, where t changes
        // by less than about 4 units in the last place of 1 from one row to the next, gives the pixels below
        // each other the same t, mostly from the same u. The block is painted a run of columns at a time, row
        // under row: a run whose source pixels and u are all the bits of the run above keeps the run above, still
        // in the buffer; otherwise pairs whose source and u, or t, are the bits of the pair above keep the pair
        // above, without the rest of the computation.
        if (std::fabs(info.cos_angle * info.inv_size) < 0x1p-50 && !info.dither) {
            // Wider runs than elsewhere: fewer, longer reads down each column of runs.
            constexpr A_long kStrip = 256;
            Pixel strip[kStrip];
            Pixel strip_source[kStrip];            // a run's source pixels where the source row holds only some
            alignas(16) double column_u[kStrip];   // the columns' terms of u
            alignas(16) double row_u[kStrip];      // this row's u
            alignas(16) double above_u[kStrip]{};  // the row above's
            alignas(16) double above_t[kStrip];    // t of the pairs last painted
            alignas(16) double block_t[kStrip];    // the columns' t, where it is the same in all the block's rows
            Pixel above_source[kStrip];            // the row above's source pixels
            for (A_long x0 = 0; x0 < width; x0 += kStrip) {
                const A_long n = std::min(kStrip, width - x0);
                const size_t run_bytes = sizeof(Pixel) * static_cast<size_t>(n);
                // u is the column's term less the row's: the column's is computed once for the whole block.
                A_long pairs_end = 0;
                for (Lanes2 columns = PairColumns(x0); pairs_end + 1 < n; pairs_end += 2, columns = columns + 2.0)
                    _mm_store_pd(column_u + pairs_end, ColumnAxisTerm(ColumnOffset(columns, info), info).v);
                if (pairs_end < n)
                    column_u[pairs_end] = ColumnAxisTerm(ColumnOffset(static_cast<double>(x0 + pairs_end), info), info);
                // The row's term of u is monotonic in the row, u in that term and a Linear t in u, each step one
                // rounded operation: where every column's t is the same number in the block's first and last rows,
                // it is in every row between, and the rows differ by their source pixels alone. Not a number and
                // zero (whose sign could differ between) are left to the row by row path.
                const bool one_t = OneLinearTInRows(column_u, n, PixelRowOf(static_cast<A_long>(top), info),
                                                    PixelRowOf(bottom - 1, info), info, block_t);
                for (A_long y = static_cast<A_long>(top); y < bottom; ++y) {
                    const bool below = y > top;
                    const PixelRow place_row = PixelRowOf(y, info);
                    // Going down a column of runs, the processor does not fetch the rows ahead by itself.
                    if (y + kFetchAhead < bottom) {
                        FetchRun(TaskSourceRow<Pixel>(task, y + kFetchAhead), x0, n);
                        FetchRun(SourceRow<Pixel>{reinterpret_cast<const Pixel*>(out_row(y + kFetchAhead)), 0, width}, x0, n);
                    }
                    const Pixel* const in = RunSource(TaskSourceRow<Pixel>(task, y), x0, n, strip_source);
                    const bool same_sources = below && std::memcmp(in, above_source, run_bytes) == 0;
                    // Whether this row's u are all the bits of the row above's; rows sharing one t need none.
                    bool same_u = one_t;
                    if (!one_t) {
                        __m128i u_changes = _mm_setzero_si128();
                        for (A_long c = 0; c < pairs_end; c += 2) {
                            const Lanes2 u = AxisCoordinate(Lanes2(_mm_load_pd(column_u + c)), place_row);
                            _mm_store_pd(row_u + c, u.v);
                            u_changes =
                                _mm_or_si128(u_changes, _mm_castpd_si128(_mm_xor_pd(u.v, _mm_load_pd(above_u + c))));
                        }
                        same_u = _mm_movemask_epi8(_mm_cmpeq_epi8(u_changes, _mm_setzero_si128())) == 0xFFFF;
                        if (pairs_end < n) {
                            row_u[pairs_end] = AxisCoordinate(column_u[pairs_end], place_row);
                            same_u = same_u && std::memcmp(row_u + pairs_end, above_u + pairs_end, sizeof(double)) == 0;
                        }
                    }
                    if (same_sources && same_u) {
                        copy_out(y, x0, n, strip);  // the run above
                        continue;
                    }
                    const auto same_pair_source = [&](A_long k, const Pixel& src0, const Pixel& src1) {
                        return below && SamePixel(src0, above_source[k]) && SamePixel(src1, above_source[k + 1]);
                    };
                    if (one_t) {
                        PaintRun<Traits, Shape, Repeat, Group, Op>(
                            info, in, x0, n, y, place_row, strip,
                            [&](A_long x, A_long k, const Pixel& src0, const Pixel& src1) __attribute__((always_inline)) {
                                if (same_pair_source(k, src0, src1)) return;
                                PaintPair<Traits, Shape, Repeat, Op>(info, ends, Lanes2(_mm_load_pd(block_t + k)), x, y,
                                                                     src0, src1, strip + k);
                            });
                    } else {
                        PaintRun<Traits, Shape, Repeat, Group, Op>(
                            info, in, x0, n, y, place_row, strip,
                            [&](A_long x, A_long k, const Pixel& src0, const Pixel& src1) __attribute__((always_inline)) {
                                const Lanes2 u(_mm_load_pd(row_u + k));
                                const bool same_source = same_sources || same_pair_source(k, src0, src1);
                                if (same_source && SameBits(u, above_u + k)) return;
                                const ShapeSampleIn<Lanes2> sample = LinearField(u, info);
                                if (same_source && SameBits(sample.t, above_t + k)) return;
                                PaintPair<Traits, Shape, Repeat, Op>(info, ends, sample.t, x, y, src0, src1, strip + k);
                                _mm_store_pd(above_t + k, sample.t.v);
                            });
                        std::memcpy(above_u, row_u, sizeof(double) * static_cast<size_t>(n));
                    }
                    copy_out(y, x0, n, strip);
                    if (!same_sources) std::memcpy(above_source, in, run_bytes);
                }
            }
            return PF_Err_NONE;
        }
    }
#endif
    for (A_long y = static_cast<A_long>(top); y < bottom; ++y) {
        const SourceRow<Pixel> source = TaskSourceRow<Pixel>(task, y);
        const PixelRow place_row = PixelRowOf(y, info);
        for (A_long x0 = 0; x0 < width; x0 += kRun) {
            const A_long n = std::min(kRun, width - x0);
#if defined(PILO_HAS_LANES2)
            // The pairs' positions first, in a loop of their own: a position is a long chain (for an Ellipse a
            // square root and a division), and the processor overlaps many of them in a short loop, where with the
            // painting of each pair in between it overlaps hardly two.
            alignas(16) double run_t[kRun];
            if constexpr (PairsAtDepth<Traits, Op>(Shape, Repeat, Group)) {
                if (PaintsPairs<Traits, Shape, Repeat, Group, Op>(info)) {
                    Lanes2 columns = PairColumns(x0);
                    for (A_long k = 0; k + 1 < n; k += 2, columns = columns + 2.0)
                        _mm_store_pd(run_t + k, ShapeFieldAt<Shape>(columns, place_row, info).t.v);
                }
            }
#endif
            const auto pair_step = [&](A_long x, A_long k, const Pixel& src0, const Pixel& src1) __attribute__((always_inline)) {
#if defined(PILO_HAS_LANES2)
                if constexpr (PairsAtDepth<Traits, Op>(Shape, Repeat, Group))
                    PaintPair<Traits, Shape, Repeat, Op>(info, ends, Lanes2(_mm_load_pd(run_t + k)), x, y, src0, src1,
                                                         run + k);
#endif
            };
            PaintRun<Traits, Shape, Repeat, Group, Op>(info, RunSource(source, x0, n, local_source), x0, n, y, place_row,
                                                       run, pair_step);
            copy_out(y, x0, n, run);
        }
    }
    return PF_Err_NONE;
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

template <int Shape>
ShapeWorkers WorkersOfShape(const GradInfo& info)
{
    return WithRepeat(info.repeat, [&]<int Repeat>() {
        return WithComposite(info, [&]<int Group, int Op>() {
            return ShapeWorkers{&FillPixel<Depth8, Shape, Repeat, Group, Op>,
                                &FillPixel<Depth16, Shape, Repeat, Group, Op>,
                                &FillPixel<Depth32, Shape, Repeat, Group, Op>,
                                &FillRows<Depth8, Shape, Repeat, Group, Op>,
                                &FillRows<Depth16, Shape, Repeat, Group, Op>,
                                &FillRows<Depth32, Shape, Repeat, Group, Op>};
        });
    });
}
