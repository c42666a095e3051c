// The walk along the gradient, after the shape field: raw position t -> folded (repeat), eased (falloff),
// looked-up (ramp) and edge-smoothed gradient colour. Each step is one small pure function.
//
// The choices that stay fixed for a whole render (shape, repeat mode) are template arguments: the pixel
// workers pick one instance per render, so the per-pixel path has no switch on them and the compiler sees
// the whole pixel at once. RepeatPosition takes the repeat mode as an argument (for SeamValue, once per
// render) and dispatches to the same instances, as do the functions of gradient/dispatch_for_tests.h;
// every formula exists once.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "common/numeric.h"
#include "common/params.h"
#include "gradient/grad_info.h"
#include "gradient/shape_field.h"

// Straight gradient colour and opacity before compositing; V is double for one pixel, Lanes2 for a pair.
template <class V = double>
struct GradientColorIn {
    V red, green, blue, alpha;
};
using GradientColor = GradientColorIn<>;

// Nearest jump of the folded gradient: distance in units of t and the folded value beyond it.
struct GradientJump {
    bool exists;
    double distance;
    double far_value;
};

namespace shape_detail {

// Stands for "no jump nearby" in the Angular cases.
constexpr double kNoJump = 1e30;

PILO_PER_PIXEL GradientJump CycleJump(double t)
{
    const double fr = t - std::floor(t);
    if (fr < 0.5)
        return {true, fr, 1.0};  // just after a wrap: beyond it lies the end of the previous cycle
    return {true, 1.0 - fr, 0.0};
}

}  // namespace shape_detail

// The repeat mode a render folds by: Mirror and Constant, anything else being Cycle.
constexpr int RepeatOf(int repeat)
{
    return repeat == REPEAT_MIRROR || repeat == REPEAT_CONSTANT ? repeat : REPEAT_CYCLE;
}

// Repeat mode (a RepeatOf value): t folded into [0, 1]. Constant also for a pixel pair.
template <int Repeat, class V>
PILO_PER_PIXEL V RepeatPositionOf(V t)
{
    if constexpr (Repeat == REPEAT_MIRROR) {
        double k = t - 2.0 * std::trunc(t / 2.0);
        if (k < 0)
            k += 2.0;
        return k > 1.0 ? 2.0 - k : k;
    } else if constexpr (Repeat == REPEAT_CONSTANT) {
        return Clamp01(t);
    } else {
        double p = t - std::trunc(t);
        if (p < 0)
            p += 1.0;
        return p;
    }
}

double RepeatPosition(double t, int repeat);

// Falloff curve, then clamped to [0, 1] (a NaN stays NaN; RampIndex copes with it). InRange: p is known to lie
// within [0, 1], where clamping the Linear curve leaves it as it is.
template <bool InRange = false, class V>
PILO_PER_PIXEL V ApplyFalloff(V p, int falloff)
{
    V q;
    // Linear (and any value outside 2..4) first: one test on the common path.
    if (static_cast<unsigned>(falloff) - FALLOFF_SMOOTH_IN_OUT > FALLOFF_SMOOTH_OUT - FALLOFF_SMOOTH_IN_OUT) {
        if constexpr (InRange)
            return p;
        else
            return Clamp01(p);
    }
    switch (falloff) {
    case FALLOFF_SMOOTH_IN_OUT:
        q = p * p * (3.0 - 2.0 * p);
        break;
    case FALLOFF_SMOOTH_IN:
        q = p * p * (2.0 - p);
        break;
    case FALLOFF_SMOOTH_OUT:
        q = p * ((1.0 - p) * p + 1.0);
        break;
    default:
        q = p;
        break;
    }
    return Clamp01(q);
}

// Lower ramp index for pos = q × 1024: always within 0..1023, whatever pos is (NaN, ±inf included).
PILO_PER_PIXEL int RampIndex(double pos)
{
    // Compared in double first: NaN, infinities and huge values never reach the conversion.
    if (pos >= 0.0 && pos < RAMP_STEPS - 1)
        return static_cast<int>(pos);
    return pos >= RAMP_STEPS - 1 ? RAMP_STEPS - 1 : 0;
}

// Column k of the lookup row for ramp index i.
PILO_PER_PIXEL double RampEntry(const GradInfo& info, int i, int k)
{
    return info.ramp_steps[i][k];
}

// The position RampIndex truncates, for lanes: pos inside [0, 1023), 1023 from there up, 0 below and for NaN.
// InRange: pos is known to lie within [0, 1024], where only the top needs holding at 1023.
template <bool InRange, class V>
PILO_PER_PIXEL V RampKept(V pos)
{
    if constexpr (InRange)
        return Select(pos < double(RAMP_STEPS - 1), pos, V(double(RAMP_STEPS - 1)));
    else
        return Select(pos >= 0.0 && pos < double(RAMP_STEPS - 1), pos,
                      Select(pos >= double(RAMP_STEPS - 1), V(double(RAMP_STEPS - 1)), V(0.0)));
}

#if defined(PILO_HAS_LANES2)
// RampIndex of each lane of a pair: the two indices, and the same as doubles.
struct RampIndexPair {
    int lane0, lane1;
    Lanes2 value;
};

// InRange: pos is known to lie within [0, 1024], where only the top needs holding at 1023.
template <bool InRange = false>
PILO_PER_PIXEL RampIndexPair RampIndex(Lanes2 pos)
{
    const __m128i i = _mm_cvttpd_epi32(RampKept<InRange>(pos).v);
    return {_mm_cvtsi128_si32(i), _mm_cvtsi128_si32(_mm_srli_si128(i, 4)), Lanes2(_mm_cvtepi32_pd(i))};
}

PILO_PER_PIXEL Lanes2 RampEntry(const GradInfo& info, const RampIndexPair& i, int k)
{
    return Lanes2(_mm_set_pd(info.ramp_steps[i.lane1][k], info.ramp_steps[i.lane0][k]));
}

PILO_PER_PIXEL Lanes2 RampIndexValue(const RampIndexPair& i)
{
    return i.value;
}
#endif

#if defined(PILO_HAS_LANES4)
// RampIndex of each of four lanes, as the pair's.
struct RampIndexQuad {
    __m128i lanes;
    Lanes4 value;
};

template <bool InRange = false>
PILO_PER_PIXEL RampIndexQuad RampIndex(Lanes4 pos)
{
    const __m128i i = _mm256_cvttpd_epi32(RampKept<InRange>(pos).v);
    return {i, Lanes4(_mm256_cvtepi32_pd(i))};
}

// Entry k of each lane's lookup row: the four rows' halves read whole and turned into columns (the compiler
// reads and turns each half once for the eight entries).
PILO_PER_PIXEL Lanes4 RampEntry(const GradInfo& info, const RampIndexQuad& i, int k)
{
    const int half = k / 4 * 4;
    const __m256d r0 = _mm256_loadu_pd(&info.ramp_steps[_mm_extract_epi32(i.lanes, 0)][half]);
    const __m256d r1 = _mm256_loadu_pd(&info.ramp_steps[_mm_extract_epi32(i.lanes, 1)][half]);
    const __m256d r2 = _mm256_loadu_pd(&info.ramp_steps[_mm_extract_epi32(i.lanes, 2)][half]);
    const __m256d r3 = _mm256_loadu_pd(&info.ramp_steps[_mm_extract_epi32(i.lanes, 3)][half]);
    const bool odd = k % 2 != 0;
    const __m256d low = odd ? _mm256_unpackhi_pd(r0, r1) : _mm256_unpacklo_pd(r0, r1);
    const __m256d high = odd ? _mm256_unpackhi_pd(r2, r3) : _mm256_unpacklo_pd(r2, r3);
    return Lanes4(k % 4 < 2 ? _mm256_permute2f128_pd(low, high, 0x20) : _mm256_permute2f128_pd(low, high, 0x31));
}

PILO_PER_PIXEL Lanes4 RampIndexValue(const RampIndexQuad& i)
{
    return i.value;
}
#endif

PILO_PER_PIXEL double RampIndexValue(int i)
{
    return i;
}

// Ramp colour at q in [0, 1], interpolated between neighbouring entries. InRange (pixel pairs only): q is
// known to lie within [0, 1].
template <bool InRange = false, class V>
PILO_PER_PIXEL GradientColorIn<V> LookupRamp(V q, const GradInfo& info)
{
    const V pos = q * double(RAMP_STEPS);
    const auto i = [&] {
        if constexpr (InRange)
            return RampIndex<true>(pos);
        else
            return RampIndex(pos);
    }();
    const V f = pos - RampIndexValue(i);
    const auto step = [&](int k) { return RampEntry(info, i, k); };
    return {step(0) + step(4) * f, step(1) + step(5) * f, step(2) + step(6) * f, step(3) + step(7) * f};
}

// Folded value just before the Angular seam, where t wraps from divisions to 0.
double SeamValue(double divisions, int repeat);

// Whether a shape and repeat mode ever smooth a jump: only Cycle wraps, and Angular has its seam.
constexpr bool HasJumps(int shape, int repeat)
{
    return shape == GEOMETRY_ANGULAR || repeat == REPEAT_CYCLE;
}

template <int Shape, int Repeat>
PILO_PER_PIXEL GradientJump NearestJumpOf(double t, const GradInfo& info)
{
    using namespace shape_detail;
    constexpr bool cycle = Repeat == REPEAT_CYCLE;
    if constexpr (Shape != GEOMETRY_ANGULAR) {
        if constexpr (!cycle)
            return {false, kNoJump, 0.0};
        else
            return CycleJump(t);
    } else {
        GradientJump jump{true, kNoJump, 0.0};
        if constexpr (cycle) {
            // Only wraps strictly inside the turn; the one at t = 0 / divisions is the seam below.
            const double n = std::floor(t + 0.5);
            if (n > 0.0 && info.divisions > n)
                jump = CycleJump(t);
        }
        const double e = info.divisions - t;
        const double s = std::min(t, e);
        if (jump.distance > s) {
            if (t < e)
                jump = {true, t, info.seam_value};  // just after the start direction
            else
                jump = {true, e, 0.0};  // just before the wrap
        }
        return jump;
    }
}

// Blends a colour within half a pixel of a jump with the colour beyond it (one-pixel box filter).
template <int Shape, int Repeat, class V>
PILO_PER_PIXEL GradientColorIn<V> SmoothJumpOf(const GradientColorIn<V>& own, const ShapeSampleIn<V>& sample,
                                             const GradInfo& info)
{
    if constexpr (!HasJumps(Shape, Repeat)) {
        return own;
    } else {
        const GradientJump jump = NearestJumpOf<Shape, Repeat>(sample.t, info);
        const double half_rate = 0.5 * sample.rate;
        if (!jump.exists || !(half_rate > 1e-12) || !(jump.distance < half_rate))
            return own;
        const GradientColor far = LookupRamp(ApplyFalloff(jump.far_value, info.falloff), info);
        const double w = jump.distance / sample.rate + 0.5;
        return {Mix(own.red, far.red, w), Mix(own.green, far.green, w), Mix(own.blue, far.blue, w),
                Mix(own.alpha, far.alpha, w)};
    }
}

// The first stage from the shape field's sample on, for a render of Shape and Repeat (for a pixel pair: a
// repeat mode without jumps, Constant). InRange (pixel pairs of Constant repeat only): t is known to lie
// within [0, 1], where the Constant fold and the Linear falloff's clamp leave it as it is and every falloff
// gives a value within [0, 1]; the steps that would change nothing are skipped, the bits are the same.
template <int Shape, int Repeat, bool InRange = false, class V>
PILO_PER_PIXEL GradientColorIn<V> GradientColorOfSample(const ShapeSampleIn<V>& sample, const GradInfo& info)
{
    static_assert(!InRange || (Repeat == REPEAT_CONSTANT && !HasJumps(Shape, Repeat)));
    if constexpr (InRange) {
        return LookupRamp<true>(ApplyFalloff<true>(sample.t, info.falloff), info);
    } else {
        const V p = RepeatPositionOf<Repeat>(sample.t);
        const V q = ApplyFalloff(p, info.falloff);
        return SmoothJumpOf<Shape, Repeat>(LookupRamp(q, info), sample, info);
    }
}

// The whole first stage for pixel (x, y), for a render of Shape and Repeat.
template <int Shape, int Repeat>
PILO_PER_PIXEL GradientColor GradientColorOf(int x, int y, const GradInfo& info)
{
    return GradientColorOfSample<Shape, Repeat>(ShapeFieldOf<Shape>(x, y, info), info);
}

// Whether every pixel beyond either end of the gradient (t < 0 or t > 1) gets the same colour: Constant
// repeat holds the end colours there, and only Angular has a jump (its seam) to smooth.
constexpr bool HasFlatEnds(int shape, int repeat)
{
    return repeat == REPEAT_CONSTANT && shape != GEOMETRY_ANGULAR;
}

// Calls f.template operator()<Repeat>() with the repeat mode a render evaluates (RepeatOf) as a constant.
template <class F>
decltype(auto) WithRepeat(int repeat, F&& f)
{
    switch (RepeatOf(repeat)) {
    case REPEAT_MIRROR:
        return f.template operator()<REPEAT_MIRROR>();
    case REPEAT_CONSTANT:
        return f.template operator()<REPEAT_CONSTANT>();
    default:
        return f.template operator()<REPEAT_CYCLE>();
    }
}

// Calls f.template operator()<Shape, Repeat>() with info's shape and repeat mode as constants.
template <class F>
decltype(auto) WithShapeAndRepeat(int shape, int repeat, F&& f)
{
    return WithShape(shape, [&]<int S>() -> decltype(auto) {
        return WithRepeat(repeat, [&]<int R>() -> decltype(auto) { return f.template operator()<S, R>(); });
    });
}
