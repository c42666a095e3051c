// How a row worker paints: a run of columns at a time, in two stages. Stage 1 fills a gradient run with each
// column's gradient colour and alpha; stage 2 composites that run over the source run into the output. Where a
// Linear gradient gives every column the same position in all rows of a block, stage 1 runs once for the block
// and stage 2 on every row. V is the widest lanes the render uses (lane_io.h); every pixel gets exactly the
// bits of the one-pixel path (painters.h).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "render/lane_io.h"
#include "render/painters.h"
#include "render/row_task.h"

// Columns per run: the stage buffers of one run stay in the first-level cache.
constexpr A_long RUN_COLUMNS = 64;

// Stage 1's result for one run: each column's position t and gradient colour.
struct GradientRun {
    alignas(32) double t[RUN_COLUMNS];
    alignas(32) double red[RUN_COLUMNS];
    alignas(32) double green[RUN_COLUMNS];
    alignas(32) double blue[RUN_COLUMNS];
    alignas(32) double alpha[RUN_COLUMNS];
};

// Runs side by side that a block of shared positions paints row under row: four, 256 columns, so that each row's
// read and write of the strip spans several cache lines while the strip's gradient runs stay in the first-level
// cache.
constexpr A_long STRIP_RUNS = 4;

// Of the runs of a strip that cover their pixels whole (CoverRun): each column's 8-bit colour bytes, the alpha
// byte 0, run after run.
struct CoveredStrip {
    alignas(32) PF_Pixel bytes[STRIP_RUNS * RUN_COLUMNS];
};

template <class V>
PILO_PER_PIXEL void StoreGradient(const GradientColorIn<V>& g, A_long k, GradientRun& run)
{
    StoreLanes(g.red, run.red + k);
    StoreLanes(g.green, run.green + k);
    StoreLanes(g.blue, run.blue + k);
    StoreLanes(g.alpha, run.alpha + k);
}

template <class V>
PILO_PER_PIXEL GradientColorIn<V> LoadGradient(const GradientRun& run, A_long k)
{
    return {LoadLanes<V>(run.red + k), LoadLanes<V>(run.green + k), LoadLanes<V>(run.blue + k),
            LoadLanes<V>(run.alpha + k)};
}

// Whether a render's gradient colour follows from its position t alone: the sample's rate is read only to
// smooth a jump, and a Linear gradient's rate is the same everywhere (LinearField).
constexpr bool ColourFollowsT(int shape, int repeat)
{
    return shape == GEOMETRY_LINEAR || !HasJumps(shape, repeat);
}

// Whether lanes compute a render's gradient colour from t: Constant repeat, no jump.
constexpr bool HasLaneColour(int shape, int repeat)
{
    return repeat == REPEAT_CONSTANT && !HasJumps(shape, repeat);
}

// The colours beyond either end of a render whose ends are flat; nothing read elsewhere.
template <int Shape, int Repeat>
PILO_PER_PIXEL FlatEnds FlatEndsIfAny(const GradInfo& info)
{
    if constexpr (HasFlatEnds(Shape, Repeat))
        return FlatEndsOf<Shape, Repeat>(info);
    else
        return FlatEnds{};
}

// The gradient colour at position t of a render whose colour follows from t. Beyond the ends of a render
// whose ends are flat, the end colour (ends: FlatEndsIfAny, the same bits); in lanes, where every lane lies
// within [0, 1], the steps that change nothing there are skipped (the same bits).
template <int Shape, int Repeat, class V>
PILO_PER_PIXEL GradientColorIn<V> GradientColorOfT(V t, const FlatEnds& ends, const GradInfo& info)
{
    static_assert(ColourFollowsT(Shape, Repeat));
    const ShapeSampleIn<V> sample{t, V(info.inv_size)};
    if constexpr (LANES<V> > 1) {
        if (AllLanes(t >= 0.0 && t <= 1.0)) return GradientColorOfSample<Shape, Repeat, true>(sample, info);
    }
    if constexpr (HasFlatEnds(Shape, Repeat)) {
        const auto below = t < 0.0;
        if (AllLanes(below || t > 1.0)) {
            const auto end = [&](double b, double a) { return Select(below, V(b), V(a)); };
            return {end(ends.below.red, ends.above.red), end(ends.below.green, ends.above.green),
                    end(ends.below.blue, ends.above.blue), end(ends.below.alpha, ends.above.alpha)};
        }
    }
    return GradientColorOfSample<Shape, Repeat>(sample, info);
}

// Stage 1, positions: t of columns x0 up to x0 + n of a row (its terms: place_row) into t.
template <class V, int Shape>
PILO_PER_PIXEL void FillPositions(const GradInfo& info, A_long x0, A_long n, const PixelRow& place_row, double* t)
{
    A_long k = 0;
    if constexpr (LANES<V> > 1 && HasPairField(Shape)) {
        for (; k + LANES<V> <= n; k += LANES<V>)
            StoreLanes(ShapeFieldAt<Shape>(ColumnsFrom<V>(x0 + k), place_row, info).t, t + k);
    }
    for (; k < n; ++k) t[k] = ShapeFieldAt<Shape>(static_cast<double>(x0 + k), place_row, info).t;
}

// Stage 1, colours, for the lanes of positions t from column k: where stage 2 paints the pixels beyond the
// ends from tables (paints_flat_regions: StoreIfFlatRegion), lanes that all lie there are left unwritten.
template <int Shape, int Repeat, class V>
PILO_PER_PIXEL void FillColoursAt(const GradInfo& info, const FlatEnds& ends, bool paints_flat_regions, V t, A_long k,
                                  GradientRun& run)
{
    if constexpr (HasFlatEnds(Shape, Repeat)) {
        if (paints_flat_regions && AllLanes(t < 0.0 || t > 1.0)) return;
    }
    StoreGradient(GradientColorOfT<Shape, Repeat>(t, ends, info), k, run);
}

// Stage 1, colours: the gradient colours of the n positions in run.t.
template <class V, int Shape, int Repeat>
PILO_PER_PIXEL void FillColours(const GradInfo& info, const FlatEnds& ends, bool paints_flat_regions, A_long n,
                                GradientRun& run)
{
    A_long k = 0;
    if constexpr (LANES<V> > 1 && HasLaneColour(Shape, Repeat)) {
        for (; k + LANES<V> <= n; k += LANES<V>)
            FillColoursAt<Shape, Repeat>(info, ends, paints_flat_regions, LoadLanes<V>(run.t + k), k, run);
    }
    for (; k < n; ++k) FillColoursAt<Shape, Repeat>(info, ends, paints_flat_regions, run.t[k], k, run);
}

// Stage 1 for columns x0 up to x0 + n of a row: positions, then colours, each in a pass of its own (the
// processor overlaps the long chains of many positions, an Ellipse's square root and division, in a short
// loop); a shape whose colour needs more than t (the rate of a jump's smoothing) column by column from its
// whole sample.
template <class V, int Shape, int Repeat>
PILO_PER_PIXEL void FillGradientRun(const GradInfo& info, const FlatEnds& ends, bool paints_flat_regions, A_long x0,
                                    A_long n, const PixelRow& place_row, GradientRun& run)
{
    if constexpr (ColourFollowsT(Shape, Repeat)) {
        FillPositions<V, Shape>(info, x0, n, place_row, run.t);
        FillColours<V, Shape, Repeat>(info, ends, paints_flat_regions, n, run);
    } else {
        for (A_long k = 0; k < n; ++k) {
            const ShapeSample sample = ShapeFieldAt<Shape>(static_cast<double>(x0 + k), place_row, info);
            StoreGradient(GradientColorOfSample<Shape, Repeat>(sample, info), k, run);
        }
    }
}

// Whether a gradient alpha (lanes of them) covers its pixel whole: CompositeOf's coverage is exactly 1.
template <class V>
PILO_PER_PIXEL auto CoversWhole(const GradInfo& info, V alpha)
{
    return info.blend_opacity * alpha == 1.0;
}

// Stage 2 for LANES<V> pixels from column k of the run: a separable blend, undithered.
template <class Traits, class V, int Op>
PILO_PER_PIXEL void CompositeLanes(const GradInfo& info, const GradientRun& run, A_long k,
                                   const typename Traits::Pixel* in, typename Traits::Pixel* out)
{
    if constexpr (IS_DEPTH_8<Traits>) {
        // A separable blend keeps the source's alpha, which an 8-bit store gives back as its byte
        // (UnitTable8StoresBack): the alpha is copied and tells the transparent pixels, the colour computed.
        const auto channel = [&](A_u_char PF_Pixel::*member) {
            return LanesOf<V>([&](int lane) { return Depth8::ToDouble(in[k + lane].*member); });
        };
        const GradientColorIn<V> g = LoadGradient<V>(run, k);
        if constexpr (Op == BLEND_OP_NORMAL) {
            // Coverage exactly 1: every channel is the gradient's own over any source (CoverRun), none is read.
            if (AllLanes(CoversWhole(info, g.alpha))) {
                StoreLanes8KeepingAlpha(ComputedPixelIn<V>{g.red, g.green, g.blue, V(1.0)}, in + k, out + k);
                return;
            }
        }
        const ComputedPixelIn<V> c = CompositeOf<COMPOSITE_SEPARABLE, Op>(
            channel(&PF_Pixel::red), channel(&PF_Pixel::green), channel(&PF_Pixel::blue), V(1.0), g, 0, 0, info);
        StoreLanes8KeepingAlpha(c, in + k, out + k);
    } else {
        const ComputedPixelIn<V> s = SourceLanes<Traits, V>(in + k);
        const ComputedPixelIn<V> c =
            CompositeOf<COMPOSITE_SEPARABLE, Op>(s.red, s.green, s.blue, s.alpha, LoadGradient<V>(run, k), 0, 0, info);
        StoreLanesAt<Traits>(ShownLanes(c), out + k);
    }
}

// Stage 2: the run's n gradient colours composited over source pixels in into out, for columns x0 up to x0 + n
// of row y. In lanes where the blend is separable and the output undithered, else pixel by pixel. At 8 bits,
// lanes beyond an end of a render with flat-region tables (FlatRegions) take the tables pixel by pixel.
template <class Traits, class V, int Group, int Op, bool FlatRegions>
PILO_PER_PIXEL void CompositeRun(const GradInfo& info, const GradientRun& run, const typename Traits::Pixel* in,
                                 A_long x0, A_long n, A_long y, typename Traits::Pixel* out)
{
    const auto one_pixel = [&](A_long k) __attribute__((always_inline)) {
        if constexpr (FlatRegions) {
            if (StoreIfFlatRegion<Traits, FlatRegions>(info, run.t[k], in[k], out + k)) return;
        }
        CompositePixel<Traits, Group, Op>(info, x0 + k, y, in[k], LoadGradient<double>(run, k), out + k);
    };
    A_long k = 0;
    if constexpr (LANES<V> > 1 && Group == COMPOSITE_SEPARABLE) {
        if (!(IS_DEPTH_8<Traits> && info.dither)) {
            for (; k + LANES<V> <= n; k += LANES<V>) {
                if constexpr (IS_DEPTH_8<Traits> && FlatRegions) {
                    const V t = LoadLanes<V>(run.t + k);
                    if (info.has_flat_regions && !AllLanes(t >= 0.0 && t <= 1.0)) {
                        const auto below = t < 0.0;
                        if (AllLanes(below || t > 1.0)) {  // every lane in a flat region
                            for (A_long j = k; j < k + LANES<V>; ++j)
                                StoreFlatRegion(info.flat_regions[run.t[j] > 1.0 ? 1 : 0], in[j], out + j);
                        } else {
                            for (int lane = 0; lane < LANES<V>; ++lane) one_pixel(k + lane);
                        }
                        continue;
                    }
                }
                CompositeLanes<Traits, V, Op>(info, run, k, in, out);
            }
        }
    }
    for (; k < n; ++k) one_pixel(k);
}

// Whether a render's runs may cover their pixels whole (CoverRun): a Normal blend at 8 bits, undithered.
template <class Traits, int Group, int Op>
PILO_PER_PIXEL bool MayCover(const GradInfo& info)
{
    return IS_DEPTH_8<Traits> && Group == COMPOSITE_SEPARABLE && Op == BLEND_OP_NORMAL && !info.dither;
}

// Whether every one of a run's n columns (their colours all filled, flat ends included) covers its pixel
// whole (CoversWhole), and if so each column's colour bytes into covered (aligned as CoveredStrip's runs). A
// Normal blend of coverage exactly 1 gives each channel the gradient's own over every source: c * (1 - 1) + e * 1
// is e for any c in 0..1. Each output pixel is then the column's colour bytes with the source's alpha byte
// (UnitTable8StoresBack), transparent black where that is 0 (StoreCoveredRun).
template <class V>
PILO_PER_PIXEL bool CoverRun(const GradInfo& info, A_long n, const GradientRun& run, PF_Pixel* covered)
{
    const auto cover = [&](const auto& g, A_long k) __attribute__((always_inline)) {
        using W = std::remove_cvref_t<decltype(g.alpha)>;
        if (!AllLanes(CoversWhole(info, g.alpha))) return false;
        StoreLanesAt<Depth8>(ComputedPixelIn<W>{g.red, g.green, g.blue, W(0.0)}, covered + k);
        return true;
    };
    A_long k = 0;
    for (; k + LANES<V> <= n; k += LANES<V>)
        if (!cover(LoadGradient<V>(run, k), k)) return false;
    for (; k < n; ++k)
        if (!cover(LoadGradient<double>(run, k), k)) return false;
    return true;
}

// Stage 2 of runs that cover their pixels whole (CoverRun; covered aligned as CoveredStrip's runs): the column's
// colour bytes with the source's alpha byte, transparent black where that is 0. Each group of pixels is read
// before it is written (in may be out).
PILO_PER_PIXEL void StoreCoveredRun(const PF_Pixel* covered, const PF_Pixel* in, A_long n, PF_Pixel* out)
{
    constexpr uint32_t kAlpha = std::bit_cast<uint32_t>(PF_Pixel{0xFF, 0, 0, 0});
    A_long k = 0;
#if defined(__AVX2__)
    for (; k + 8 <= n; k += 8) {
        const __m256i alpha = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k)),
                                               _mm256_set1_epi32(static_cast<int>(kAlpha)));
        const __m256i pixels =
            _mm256_or_si256(alpha, _mm256_load_si256(reinterpret_cast<const __m256i*>(covered + k)));
        const __m256i shown = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_andnot_si256(shown, pixels));
    }
#endif
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i alpha = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)),
                                            _mm_set1_epi32(static_cast<int>(kAlpha)));
        const __m128i pixels = _mm_or_si128(alpha, _mm_load_si128(reinterpret_cast<const __m128i*>(covered + k)));
        const __m128i shown = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_andnot_si128(shown, pixels));
    }
#endif
    for (; k < n; ++k) {
        const PF_Pixel& c = covered[k];
        out[k] = in[k].alpha == 0 ? PF_Pixel{} : PF_Pixel{in[k].alpha, c.red, c.green, c.blue};
    }
}

// Whether stage 2 paints the pixels beyond the ends from the flat-region tables (StoreIfFlatRegion).
template <class Traits, int Shape, int Repeat, int Group>
PILO_PER_PIXEL bool PaintsFlatRegions(const GradInfo& info)
{
    return IS_DEPTH_8<Traits> && HasFlatRegions(Shape, Repeat, Group) && info.has_flat_regions;
}

// Rows first up to end of the task's output: the rows one call of a row worker paints.
struct RowBlock {
    A_long first, end;
};

PILO_PER_PIXEL RowBlock RowBlockOf(const RowTask& task, A_long i)
{
    const A_long rows = std::max<A_long>(task.rows_per_call, 1);
    const int64_t first = int64_t{i} * rows;
    return {static_cast<A_long>(std::min<int64_t>(first, task.dst->height)),
            static_cast<A_long>(std::min<int64_t>(task.dst->height, first + rows))};
}

// Row y of the task's source as the row worker reads it: each pixel's input as the iterate suite pairs them
// (the task's src pixel at the same position), or the workers' own source world's.
template <class Pixel>
PILO_PER_PIXEL SourceRow<Pixel> TaskSourceRow(const RowTask& task, A_long y)
{
    const GradInfo& info = *task.info;
    if (info.has_source_world) return SourceRowOf<Pixel>(info, y);
    if (!task.src || y >= task.src->height) return {nullptr, 0, 0};
    return {reinterpret_cast<const Pixel*>(static_cast<const std::byte*>(task.src->data) +
                                           static_cast<std::ptrdiff_t>(task.src->rowbytes) * y),
            0, std::min(task.src->width, task.dst->width)};
}

// The source pixels of columns x0 up to x0 + n of a row: where the source row holds them all, the row itself;
// otherwise copied into local with transparent black where it has none.
template <class Pixel>
PILO_PER_PIXEL const Pixel* RunSource(const SourceRow<Pixel>& source, A_long x0, A_long n, Pixel* local)
{
    if (x0 >= source.first && x0 + n <= source.end) return source.pixels + (x0 - source.first);
    for (A_long k = 0; k < n; ++k) local[k] = source.At(x0 + k);
    return local;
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

template <class Pixel>
PILO_PER_PIXEL Pixel* OutputRow(const RowTask& task, A_long y)
{
    return reinterpret_cast<Pixel*>(static_cast<std::byte*>(task.dst->data) +
                                    static_cast<std::ptrdiff_t>(task.dst->rowbytes) * y);
}

// Columns of a run whose positions a block cannot share (DifferingColumns) that are painted pixel by pixel after
// stage 2 rather than the whole run through both stages on every row.
constexpr int MAX_DIFFERING_COLUMNS = 16;

// Stage 2 of one run of row y, straight into the output. The output may be the source itself (an iterate
// suite's input and output may be one world): each pixel, and each group of lanes, is read before it is written.
// A run that covers its pixels whole (covered: CoverRun's bytes, so 8 bits; else null) is stored from them. The
// columns of differing (bit k for column k; at most MAX_DIFFERING_COLUMNS) are then painted over pixel by pixel
// from their own positions in row y, as the pixel worker paints them, from their sources kept before stage 2.
template <class Traits, class V, int Shape, int Repeat, int Group, int Op>
PILO_PER_PIXEL void PaintRun(const RowTask& task, const GradientRun& gradient, const PF_Pixel* covered,
                             uint64_t differing, A_long x0, A_long n, A_long y)
{
    using Pixel = typename Traits::Pixel;
    const GradInfo& info = *task.info;
    Pixel local[RUN_COLUMNS];  // the run's source pixels where the source row holds only some
    const Pixel* in = RunSource(TaskSourceRow<Pixel>(task, y), x0, n, local);
    Pixel* out = OutputRow<Pixel>(task, y) + x0;
    Pixel kept[MAX_DIFFERING_COLUMNS];
    int kept_count = 0;
    for (uint64_t m = differing; m != 0 && kept_count < MAX_DIFFERING_COLUMNS; m &= m - 1)
        kept[kept_count++] = in[std::countr_zero(m)];
    if constexpr (IS_DEPTH_8<Traits>) {
        if (covered) StoreCoveredRun(covered, in, n, out);
    }
    if (!IS_DEPTH_8<Traits> || !covered)
        CompositeRun<Traits, V, Group, Op, HasFlatRegions(Shape, Repeat, Group)>(info, gradient, in, x0, n, y, out);
    if (kept_count == 0) return;
    const PixelRow place_row = PixelRowOf(y, info);
    int j = 0;
    for (uint64_t m = differing; m != 0 && j < kept_count; m &= m - 1) {
        const A_long k = std::countr_zero(m);
        PaintSample<Traits, Shape, Repeat, Group, Op>(
            info, x0 + k, y, kept[j++], ShapeFieldAt<Shape>(static_cast<double>(x0 + k), place_row, info), out + k);
    }
}

// The block row by row, each run of each row through both stages.
template <class Traits, class V, int Shape, int Repeat, int Group, int Op>
void PaintRowByRow(const RowTask& task, RowBlock block)
{
    const GradInfo& info = *task.info;
    const FlatEnds ends = FlatEndsIfAny<Shape, Repeat>(info);
    const bool paints_flat_regions = PaintsFlatRegions<Traits, Shape, Repeat, Group>(info);
    GradientRun gradient;
    for (A_long y = block.first; y < block.end; ++y) {
        const PixelRow place_row = PixelRowOf(y, info);
        for (A_long x0 = 0; x0 < task.dst->width; x0 += RUN_COLUMNS) {
            const A_long n = std::min(RUN_COLUMNS, task.dst->width - x0);
            FillGradientRun<V, Shape, Repeat>(info, ends, paints_flat_regions, x0, n, place_row, gradient);
            PaintRun<Traits, V, Shape, Repeat, Group, Op>(task, gradient, nullptr, 0, x0, n, y);
        }
    }
}

// The columns of n (bit k for column k) that do not have one position, a number other than zero, in a block's
// first and last rows (first_t, last_t). A Linear t is monotonic in the row (PixelRowOf, AxisCoordinate,
// LinearField: each step one rounded, monotonic operation), so a column that has is at the same number in every
// row between; zero is left out as its sign could differ between, not a number as it equals nothing.
PILO_PER_PIXEL uint64_t DifferingColumns(const double* first_t, const double* last_t, A_long n)
{
    static_assert(RUN_COLUMNS <= 64);
    uint64_t differing = 0;
    for (A_long k = 0; k < n; ++k) {
        uint64_t first, last;
        std::memcpy(&first, first_t + k, sizeof first);
        std::memcpy(&last, last_t + k, sizeof last);
        const bool one = (first == last) & (first_t[k] == first_t[k]) & (first_t[k] != 0.0);
        differing |= uint64_t{!one} << k;
    }
    return differing;
}

// Whether a Linear gradient runs across the rows, so nearly that its positions may well be the same in all
// rows of a block: where they prove to be (DifferingColumns), stage 1 runs once per block. Only a guess at what pays.
PILO_PER_PIXEL bool RowsMayShareT(const GradInfo& info)
{
    return std::fabs(info.cos_angle * info.inv_size) < 0x1p-50;
}

// Stage 2 of row y over a strip of columns x0 up to x0 + n whose runs all cover their pixels whole, in one pass.
PILO_PER_PIXEL void PaintCoveredStrip(const RowTask& task, const CoveredStrip& covered, A_long x0, A_long n, A_long y)
{
    PF_Pixel local[STRIP_RUNS * RUN_COLUMNS];  // the strip's source pixels where the source row holds only some
    const PF_Pixel* in = RunSource(TaskSourceRow<PF_Pixel>(task, y), x0, n, local);
    StoreCoveredRun(covered.bytes, in, n, OutputRow<PF_Pixel>(task, y) + x0);
}

// The block a strip of runs at a time, row under row: stage 1 once for each run whose positions are the same in
// all the block's rows but in a few columns (painted pixel by pixel on every row), else on every row.
template <class Traits, class V, int Shape, int Repeat, int Group, int Op>
void PaintRunByRun(const RowTask& task, RowBlock block)
{
    using Pixel = typename Traits::Pixel;
    constexpr A_long kFetchAhead = 4;  // rows; going down a column of strips the processor does not fetch by itself
    const GradInfo& info = *task.info;
    const FlatEnds ends = FlatEndsIfAny<Shape, Repeat>(info);
    const bool paints_flat_regions = PaintsFlatRegions<Traits, Shape, Repeat, Group>(info);
    const A_long width = task.dst->width;
    GradientRun gradient[STRIP_RUNS];
    CoveredStrip cover{};  // zeroed, though only the covered runs' bytes are read
    uint64_t differing[STRIP_RUNS];
    bool shared[STRIP_RUNS], covered[STRIP_RUNS];
    const bool may_cover = MayCover<Traits, Group, Op>(info);
    alignas(32) double last_t[RUN_COLUMNS];
    for (A_long strip = 0; strip < width; strip += STRIP_RUNS * RUN_COLUMNS) {
        const A_long strip_end = std::min(width, strip + STRIP_RUNS * RUN_COLUMNS);
        bool strip_covered = true;  // every run, and no column that differs
        for (A_long r = 0, x0 = strip; x0 < strip_end; ++r, x0 += RUN_COLUMNS) {
            const A_long n = std::min(RUN_COLUMNS, strip_end - x0);
            FillPositions<V, Shape>(info, x0, n, PixelRowOf(block.first, info), gradient[r].t);
            FillPositions<V, Shape>(info, x0, n, PixelRowOf(block.end - 1, info), last_t);
            differing[r] = DifferingColumns(gradient[r].t, last_t, n);
            shared[r] = std::popcount(differing[r]) <= MAX_DIFFERING_COLUMNS;
            // Where the run may cover its pixels, the flat ends' colours too.
            if (shared[r])
                FillColours<V, Shape, Repeat>(info, ends, paints_flat_regions && !may_cover, n, gradient[r]);
            covered[r] = shared[r] && may_cover && CoverRun<V>(info, n, gradient[r], cover.bytes + r * RUN_COLUMNS);
            strip_covered = strip_covered && covered[r] && differing[r] == 0;
        }
        for (A_long y = block.first; y < block.end; ++y) {
            // Down this strip; from its last rows on, the first rows of the next strip, which would otherwise
            // start every strip of the block from memory.
            const bool down = y + kFetchAhead < block.end;
            const A_long ahead = down ? y + kFetchAhead : block.first + (y + kFetchAhead - block.end);
            const A_long fetch_x = down ? strip : strip_end;
            const A_long fetch_n = std::min(width, fetch_x + STRIP_RUNS * RUN_COLUMNS) - fetch_x;
            if (ahead < block.end && fetch_n > 0) {
                FetchRun(TaskSourceRow<Pixel>(task, ahead), fetch_x, fetch_n);
                FetchRun(SourceRow<Pixel>{OutputRow<Pixel>(task, ahead), 0, width}, fetch_x, fetch_n);
            }
            if constexpr (IS_DEPTH_8<Traits>) {
                if (strip_covered) {
                    PaintCoveredStrip(task, cover, strip, strip_end - strip, y);
                    continue;
                }
            }
            for (A_long r = 0, x0 = strip; x0 < strip_end; ++r, x0 += RUN_COLUMNS) {
                const A_long n = std::min(RUN_COLUMNS, strip_end - x0);
                if (shared[r]) {
                    const PF_Pixel* bytes = covered[r] ? cover.bytes + r * RUN_COLUMNS : nullptr;
                    PaintRun<Traits, V, Shape, Repeat, Group, Op>(task, gradient[r], bytes, differing[r], x0, n, y);
                    continue;
                }
                FillGradientRun<V, Shape, Repeat>(info, ends, paints_flat_regions, x0, n, PixelRowOf(y, info),
                                                  gradient[r]);
                PaintRun<Traits, V, Shape, Repeat, Group, Op>(task, gradient[r], nullptr, 0, x0, n, y);
            }
        }
    }
}

// Rows i × rows_per_call up to (i + 1) × rows_per_call of the task's output, every pixel exactly as PixelWorker
// paints it with the iterate suite's input: the task's src pixel at the same position, transparent black
// beyond src.
template <class Traits, class V, int Shape, int Repeat, int Group, int Op>
PF_Err RowWorker(void* refcon, A_long, A_long i, A_long)
{
    if (!refcon) return PF_Err_NONE;
    const RowTask& task = *static_cast<const RowTask*>(refcon);
    const RowBlock block = RowBlockOf(task, i);
    if (block.first >= block.end) return PF_Err_NONE;
    if constexpr (Shape == GEOMETRY_LINEAR) {
        if (RowsMayShareT(*task.info)) {
            PaintRunByRun<Traits, V, Shape, Repeat, Group, Op>(task, block);
            return PF_Err_NONE;
        }
    }
    PaintRowByRow<Traits, V, Shape, Repeat, Group, Op>(task, block);
    return PF_Err_NONE;
}
