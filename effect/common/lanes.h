// Two doubles side by side in one SSE2 register, one per pixel, for the 8-bit row worker's pixel pairs.
//
// The per-pixel steps that a pair runs through are templates over their number type: double for one pixel,
// Lanes2 for two. Every packed operation here (add, subtract, multiply, divide, compare, the conversions) is
// the IEEE operation the scalar code performs, lane by lane, so a pair gives each pixel exactly the bits it
// gets alone; no fused multiply-add is ever formed (-ffp-contract=off). A branch of the scalar code becomes
// Select: both sides computed, the lane's own side kept.
#pragma once

#include "common/numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#define PILO_HAS_LANES2 1

struct Lanes2 {
    __m128d v;
    Lanes2() = default;
    explicit Lanes2(__m128d value) : v(value) {}
    Lanes2(double value) : v(_mm_set1_pd(value)) {}  // NOLINT: a constant in a formula stands for both lanes
};

// Per-lane truth of a comparison: all ones or all zeros.
struct Mask2 {
    __m128d m;
};

PILO_PER_PIXEL Lanes2 operator+(Lanes2 a, Lanes2 b) { return Lanes2(_mm_add_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes2 operator-(Lanes2 a, Lanes2 b) { return Lanes2(_mm_sub_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes2 operator*(Lanes2 a, Lanes2 b) { return Lanes2(_mm_mul_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes2 operator/(Lanes2 a, Lanes2 b) { return Lanes2(_mm_div_pd(a.v, b.v)); }
PILO_PER_PIXEL Mask2 operator<(Lanes2 a, Lanes2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
PILO_PER_PIXEL Mask2 operator>(Lanes2 a, Lanes2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
PILO_PER_PIXEL Mask2 operator<=(Lanes2 a, Lanes2 b) { return {_mm_cmple_pd(a.v, b.v)}; }
PILO_PER_PIXEL Mask2 operator>=(Lanes2 a, Lanes2 b) { return {_mm_cmpge_pd(a.v, b.v)}; }
PILO_PER_PIXEL Mask2 operator==(Lanes2 a, Lanes2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
PILO_PER_PIXEL Mask2 operator&&(Mask2 a, Mask2 b) { return {_mm_and_pd(a.m, b.m)}; }
PILO_PER_PIXEL Mask2 operator||(Mask2 a, Mask2 b) { return {_mm_or_pd(a.m, b.m)}; }

// |v|: the sign bit cleared, as fabs does.
PILO_PER_PIXEL Lanes2 Abs(Lanes2 a) { return Lanes2(_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)); }

// Whether the comparison held in both lanes.
PILO_PER_PIXEL bool AllLanes(Mask2 m) { return _mm_movemask_pd(m.m) == 3; }

// if_true where the mask is set, if_false elsewhere.
PILO_PER_PIXEL Lanes2 Select(Mask2 mask, Lanes2 if_true, Lanes2 if_false)
{
    return Lanes2(_mm_or_pd(_mm_and_pd(mask.m, if_true.v), _mm_andnot_pd(mask.m, if_false.v)));
}

// Clamp01 lane by lane: within [0, 1], a NaN staying NaN.
PILO_PER_PIXEL Lanes2 Clamp01(Lanes2 v)
{
    return Select(v < 0.0, 0.0, Select(v > 1.0, 1.0, v));
}

// Square root taken in single precision and widened back, as SqrtSingle does for one value: 0 below 1e-300,
// +inf from 0x1.ffffffp+127 up.
PILO_PER_PIXEL Lanes2 SqrtSingle(Lanes2 v)
{
    // The float conversion only matters in the lanes kept below; elsewhere its result is thrown away.
    const __m128 single = _mm_cvtpd_ps(v.v);
    const Lanes2 root(_mm_cvtps_pd(_mm_sqrt_ps(single)));
    return Select(v < 1e-300, 0.0, Select(v >= 0x1.ffffffp+127, std::numeric_limits<double>::infinity(), root));
}

// SqrtSingle of a sum of squares (no lane negative or -0): the conversion to single precision already gives
// 0 below 1e-300 and +inf from 0x1.ffffffp+127 up (the packed conversion is defined for every value), so
// the root alone gives SqrtSingle's bits.
PILO_PER_PIXEL Lanes2 SqrtSingleOfSquares(Lanes2 v)
{
    return Lanes2(_mm_cvtps_pd(_mm_sqrt_ps(_mm_cvtpd_ps(v.v))));
}

// Lane 0 and lane 1.
PILO_PER_PIXEL double Lane0(Lanes2 a) { return _mm_cvtsd_f64(a.v); }
PILO_PER_PIXEL double Lane1(Lanes2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }

#endif

#if defined(__AVX2__)
#include <immintrin.h>

// Four doubles side by side in one AVX register, one per pixel: the same operations as Lanes2, lane by lane,
// for the row workers compiled for processors that have AVX2 (and chosen at run time only on those). Fused
// multiply-adds stay off there too: the files are built without them.
#define PILO_HAS_LANES4 1

struct Lanes4 {
    __m256d v;
    Lanes4() = default;
    explicit Lanes4(__m256d value) : v(value) {}
    Lanes4(double value) : v(_mm256_set1_pd(value)) {}  // NOLINT: a constant in a formula stands for every lane
};

struct Mask4 {
    __m256d m;
};

PILO_PER_PIXEL Lanes4 operator+(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_add_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes4 operator-(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_sub_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes4 operator*(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_mul_pd(a.v, b.v)); }
PILO_PER_PIXEL Lanes4 operator/(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_div_pd(a.v, b.v)); }
PILO_PER_PIXEL Mask4 operator<(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OS)}; }
PILO_PER_PIXEL Mask4 operator>(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OS)}; }
PILO_PER_PIXEL Mask4 operator<=(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OS)}; }
PILO_PER_PIXEL Mask4 operator>=(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OS)}; }
PILO_PER_PIXEL Mask4 operator==(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
PILO_PER_PIXEL Mask4 operator&&(Mask4 a, Mask4 b) { return {_mm256_and_pd(a.m, b.m)}; }
PILO_PER_PIXEL Mask4 operator||(Mask4 a, Mask4 b) { return {_mm256_or_pd(a.m, b.m)}; }

PILO_PER_PIXEL Lanes4 Abs(Lanes4 a) { return Lanes4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)); }

PILO_PER_PIXEL bool AllLanes(Mask4 m) { return _mm256_movemask_pd(m.m) == 15; }

PILO_PER_PIXEL Lanes4 Select(Mask4 mask, Lanes4 if_true, Lanes4 if_false)
{
    return Lanes4(_mm256_blendv_pd(if_false.v, if_true.v, mask.m));
}

PILO_PER_PIXEL Lanes4 Clamp01(Lanes4 v)
{
    return Select(v < 0.0, 0.0, Select(v > 1.0, 1.0, v));
}

PILO_PER_PIXEL Lanes4 SqrtSingle(Lanes4 v)
{
    const Lanes4 root(_mm256_cvtps_pd(_mm_sqrt_ps(_mm256_cvtpd_ps(v.v))));
    return Select(v < 1e-300, 0.0, Select(v >= 0x1.ffffffp+127, std::numeric_limits<double>::infinity(), root));
}

// base[index] for each lane's 32-bit index, in one gather (every lane read: the mask is all ones).
PILO_PER_PIXEL Lanes4 GatherLanes4(const double* base, __m128i index)
{
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return Lanes4(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index, all, 8));
}

PILO_PER_PIXEL Lanes4 SqrtSingleOfSquares(Lanes4 v)
{
    return Lanes4(_mm256_cvtps_pd(_mm_sqrt_ps(_mm256_cvtpd_ps(v.v))));
}

#endif
