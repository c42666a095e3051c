// Pixels in vector lanes: V is double for one pixel, Lanes2 for two (SSE2), Lanes4 for four (AVX2, in the files
// built for it alone). Columns, loads and stores of doubles, source channels and the stores of computed pixels
// at each depth: each lane gets exactly the bits the one-pixel path gives its pixel.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/lanes.h"
#include "gradient/grad_info.h"
#include "render/depths.h"

#if defined(PILO_HAS_LANES4)
#include <immintrin.h>
#endif

template <class V>
inline constexpr int LANES = 1;
#if defined(PILO_HAS_LANES2)
template <>
inline constexpr int LANES<Lanes2> = 2;
#endif
#if defined(PILO_HAS_LANES4)
template <>
inline constexpr int LANES<Lanes4> = 4;
#endif

// A one-pixel comparison holds in its only lane.
PILO_PER_PIXEL bool AllLanes(bool holds)
{
    return holds;
}

// The lanes holding lane(0), lane(1), ...
template <class V, class F>
PILO_PER_PIXEL V LanesOf(F&& lane)
{
    if constexpr (LANES<V> == 1) {
        return lane(0);
#if defined(PILO_HAS_LANES2)
    } else if constexpr (LANES<V> == 2) {
        return Lanes2(_mm_set_pd(lane(1), lane(0)));
#endif
#if defined(PILO_HAS_LANES4)
    } else {
        return Lanes4(_mm256_set_pd(lane(3), lane(2), lane(1), lane(0)));
#endif
    }
}

// Columns x, x + 1, ... as doubles.
template <class V>
PILO_PER_PIXEL V ColumnsFrom(A_long x)
{
    return LanesOf<V>([&](int lane) { return static_cast<double>(x + lane); });
}

template <class V>
PILO_PER_PIXEL V LoadLanes(const double* from)
{
    if constexpr (LANES<V> == 1) {
        return *from;
#if defined(PILO_HAS_LANES2)
    } else if constexpr (LANES<V> == 2) {
        return Lanes2(_mm_loadu_pd(from));
#endif
#if defined(PILO_HAS_LANES4)
    } else {
        return Lanes4(_mm256_loadu_pd(from));
#endif
    }
}

PILO_PER_PIXEL void StoreLanes(double v, double* to)
{
    *to = v;
}
#if defined(PILO_HAS_LANES2)
PILO_PER_PIXEL void StoreLanes(Lanes2 v, double* to)
{
    _mm_storeu_pd(to, v.v);
}
#endif
#if defined(PILO_HAS_LANES4)
PILO_PER_PIXEL void StoreLanes(Lanes4 v, double* to)
{
    _mm256_storeu_pd(to, v.v);
}
#endif

template <class V>
PILO_PER_PIXEL double LaneOf(V v, int lane)
{
    double lanes[LANES<V>];
    StoreLanes(v, lanes);
    return lanes[lane];
}

// The channels of LANES<V> source pixels, each as Traits converts one channel.
template <class Traits, class V>
PILO_PER_PIXEL ComputedPixelIn<V> SourceLanes(const typename Traits::Pixel* in)
{
#if defined(PILO_HAS_LANES4)
    if constexpr (LANES<V> == 4 && std::is_same_v<typename Traits::Pixel, PF_PixelFloat>) {
        // Four float pixels turned into four channels, each read as Depth32 reads one: widened to double, a value
        // that is no finite number taken as the nearer end of 0..1 (not-a-number as 0).
        static_assert(sizeof(PF_PixelFloat) == 4 * sizeof(float) && offsetof(PF_PixelFloat, alpha) == 0);
        const auto* from = reinterpret_cast<const float*>(in);
        __m128 a = _mm_loadu_ps(from), r = _mm_loadu_ps(from + 4);
        __m128 g = _mm_loadu_ps(from + 8), b = _mm_loadu_ps(from + 12);
        _MM_TRANSPOSE4_PS(a, r, g, b);  // now one channel each
        const auto channel = [](__m128 c) {
            const Lanes4 v(_mm256_cvtps_pd(c));
            const Lanes4 end = Select(v > 0.0, Lanes4(1.0), Lanes4(0.0));
            return Select(Abs(v) < std::numeric_limits<double>::infinity(), v, end);
        };
        return {channel(r), channel(g), channel(b), channel(a)};
    }
#endif
    const auto lanes = [&](auto member) {
        return LanesOf<V>([&](int lane) { return Traits::ToDouble(in[lane].*member); });
    };
    using Pixel = typename Traits::Pixel;
    return {lanes(&Pixel::red), lanes(&Pixel::green), lanes(&Pixel::blue), lanes(&Pixel::alpha)};
}

// Computed pixels with alpha not above 0 made transparent black (+0 in every channel), lane by lane.
template <class V>
PILO_PER_PIXEL ComputedPixelIn<V> ShownLanes(const ComputedPixelIn<V>& c)
{
    const auto shown = c.alpha > V(0.0);
    const auto keep = [&](V v) { return Select(shown, v, V(0.0)); };
    return {keep(c.red), keep(c.green), keep(c.blue), keep(c.alpha)};
}

#if defined(PILO_HAS_LANES2)
// Two 8-bit pixels: each lane exactly as StorePixel8 stores one.
PILO_PER_PIXEL void StoreLanes8(const ComputedPixelIn<Lanes2>& c, PF_Pixel* out)
{
    // a0 r0 a1 r1 and g0 b0 g1 b1
    const __m128i ar = _mm_unpacklo_epi32(Channels8FromDoubles(c.alpha.v), Channels8FromDoubles(c.red.v));
    const __m128i gb = _mm_unpacklo_epi32(Channels8FromDoubles(c.green.v), Channels8FromDoubles(c.blue.v));
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(ar, gb), _mm_unpackhi_epi64(ar, gb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Two 8-bit pixels of a blend that keeps the source's alpha: red, green and blue each as StorePixel8 stores
// them, the alpha byte of src's pixels, and transparent black where that byte is 0 (the computed alpha is then
// 0 and not above it).
PILO_PER_PIXEL void StoreLanes8KeepingAlpha(const ComputedPixelIn<Lanes2>& c, const PF_Pixel* src, PF_Pixel* out)
{
    const __m128i alpha = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), _mm_set1_epi32(0xFF));
    // a0 r0 a1 r1 and g0 b0 g1 b1
    const __m128i ar = _mm_unpacklo_epi32(alpha, Channels8FromDoubles(c.red.v));
    const __m128i gb = _mm_unpacklo_epi32(Channels8FromDoubles(c.green.v), Channels8FromDoubles(c.blue.v));
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(ar, gb), _mm_unpackhi_epi64(ar, gb));
    const __m128i pixels = _mm_packus_epi16(words, words);
    const __m128i shown = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_andnot_si128(shown, pixels));
}

// Two float pixels where every value fits a float: the plain rounding, as ChannelFloatFromDouble does.
PILO_PER_PIXEL bool StoreLanesFloat(const ComputedPixelIn<Lanes2>& c, PF_PixelFloat* out)
{
    const __m128d limit = _mm_set1_pd(FLT_MAX);
    const auto fits = [&](Lanes2 v) { return _mm_cmple_pd(Abs(v).v, limit); };  // false for NaN
    const __m128d all = _mm_and_pd(_mm_and_pd(fits(c.alpha), fits(c.red)), _mm_and_pd(fits(c.green), fits(c.blue)));
    if (_mm_movemask_pd(all) != 3) return false;
    static_assert(sizeof(PF_PixelFloat) == 4 * sizeof(float));
    const __m128 ar = _mm_unpacklo_ps(_mm_cvtpd_ps(c.alpha.v), _mm_cvtpd_ps(c.red.v));   // a0 r0 a1 r1
    const __m128 gb = _mm_unpacklo_ps(_mm_cvtpd_ps(c.green.v), _mm_cvtpd_ps(c.blue.v));  // g0 b0 g1 b1
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_movelh_ps(ar, gb));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 1), _mm_movehl_ps(gb, ar));
    return true;
}
#endif

#if defined(PILO_HAS_LANES4)
// Channel8FromDouble of four lanes, as 32-bit integers: lane for lane the operations of Channels8FromDoubles.
PILO_PER_PIXEL __m128i Channels8FromLanes4(__m256d v)
{
    v = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GE_OS), v);  // negative or NaN: 0
    v = _mm256_min_pd(v, _mm256_set1_pd(1.0));
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5)));
}

PILO_PER_PIXEL void StoreLanes8(const ComputedPixelIn<Lanes4>& c, PF_Pixel* out)
{
    const __m128i ar = _mm_packs_epi32(Channels8FromLanes4(c.alpha.v), Channels8FromLanes4(c.red.v));
    const __m128i gb = _mm_packs_epi32(Channels8FromLanes4(c.green.v), Channels8FromLanes4(c.blue.v));
    const __m128i planes = _mm_packus_epi16(ar, gb);  // a0..a3 r0..r3 g0..g3 b0..b3
    const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i pixels = _mm_shuffle_epi8(planes, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

PILO_PER_PIXEL void StoreLanes8KeepingAlpha(const ComputedPixelIn<Lanes4>& c, const PF_Pixel* src, PF_Pixel* out)
{
    const __m128i alpha = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), _mm_set1_epi32(0xFF));
    const __m128i ar = _mm_packs_epi32(alpha, Channels8FromLanes4(c.red.v));
    const __m128i gb = _mm_packs_epi32(Channels8FromLanes4(c.green.v), Channels8FromLanes4(c.blue.v));
    const __m128i planes = _mm_packus_epi16(ar, gb);  // a0..a3 r0..r3 g0..g3 b0..b3
    const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i pixels = _mm_shuffle_epi8(planes, order);
    const __m128i shown = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_andnot_si128(shown, pixels));
}

PILO_PER_PIXEL bool StoreLanesFloat(const ComputedPixelIn<Lanes4>& c, PF_PixelFloat* out)
{
    const __m256d limit = _mm256_set1_pd(FLT_MAX);
    const auto fits = [&](Lanes4 v) { return _mm256_cmp_pd(Abs(v).v, limit, _CMP_LE_OS); };  // false for NaN
    if (_mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(fits(c.alpha), fits(c.red)),
                                         _mm256_and_pd(fits(c.green), fits(c.blue)))) != 15)
        return false;
    __m128 a = _mm256_cvtpd_ps(c.alpha.v), r = _mm256_cvtpd_ps(c.red.v);
    __m128 g = _mm256_cvtpd_ps(c.green.v), b = _mm256_cvtpd_ps(c.blue.v);
    _MM_TRANSPOSE4_PS(a, r, g, b);  // now one pixel each
    auto* to = reinterpret_cast<float*>(out);
    _mm_storeu_ps(to, a);
    _mm_storeu_ps(to + 4, r);
    _mm_storeu_ps(to + 8, g);
    _mm_storeu_ps(to + 12, b);
    return true;
}
#endif

// LANES<V> computed pixels (transparent black applied) stored at the depth, undithered, each lane exactly as
// Traits stores one pixel.
template <class Traits, class V>
PILO_PER_PIXEL void StoreLanesAt(const ComputedPixelIn<V>& c, typename Traits::Pixel* out)
{
    if constexpr (LANES<V> == 1) {
        Traits::Store(c, out);
        return;
    } else {
        if constexpr (IS_DEPTH_8<Traits>) {
            StoreLanes8(c, out);
            return;
        } else if constexpr (std::is_same_v<typename Traits::Pixel, PF_PixelFloat>) {
            if (StoreLanesFloat(c, out)) return;
        }
        for (int lane = 0; lane < LANES<V>; ++lane)
            Traits::Store({LaneOf(c.red, lane), LaneOf(c.green, lane), LaneOf(c.blue, lane), LaneOf(c.alpha, lane)},
                          out + lane);
    }
}
