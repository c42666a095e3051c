// A computed pixel as an output pixel of each depth: the channel conversions, one function each, and the
// whole-pixel stores built on them.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numeric.h"
#include "gradient/grad_info.h"
#include "hostapi.h"

// Seeds of the two independent noise lanes of the 8-bit output dither (XOR-ed into dither_seed).
constexpr uint32_t DITHER_LANE_ALPHA = 0x27220A95u;
constexpr uint32_t DITHER_LANE_COLOR = 0x517CC1B7u;

// A 0..1 value as an output channel. Not-a-number gives 0 at 8 and 16 bits; float keeps every value.
A_u_char Channel8FromDouble(double v);
// Dithered: noise n in [0, 1] takes the place of the rounding offset.
A_u_char Channel8FromDoubleDithered(double v, double n);
A_u_short Channel16FromDouble(double v);
PF_FpShort ChannelFloatFromDouble(double v);

#if defined(__SSE2__)
// Channel8FromDouble of both lanes, as 32-bit integers in the low two: lane for lane the same operations.
PILO_PER_PIXEL __m128i Channels8FromDoubles(__m128d v)
{
    v = _mm_and_pd(_mm_cmpge_pd(v, _mm_setzero_pd()), v);  // negative or NaN: 0
    v = _mm_min_pd(v, _mm_set1_pd(1.0));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(255.0)), _mm_set1_pd(0.5)));
}
#endif

// A computed pixel (transparent black already applied) stored at each depth, undithered: every channel
// exactly as the channel functions above convert it. The four channels side by side, two to a register where
// the processor has SSE2 (every x86-64 does); lane for lane the same operations as the channel functions.
PILO_PER_PIXEL void StorePixel8(const ComputedPixel& c, PF_Pixel* out)
{
#if defined(__SSE2__)
    const __m128i argb = _mm_unpacklo_epi64(Channels8FromDoubles(_mm_set_pd(c.red, c.alpha)),
                                            Channels8FromDoubles(_mm_set_pd(c.blue, c.green)));
    const __m128i words = _mm_packs_epi32(argb, argb);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(out, &bytes, sizeof bytes);  // alpha, red, green, blue in memory order
#else
    out->alpha = Channel8FromDouble(c.alpha);
    out->red = Channel8FromDouble(c.red);
    out->green = Channel8FromDouble(c.green);
    out->blue = Channel8FromDouble(c.blue);
#endif
}

PILO_PER_PIXEL void StorePixel16(const ComputedPixel& c, PF_Pixel16* out)
{
    out->alpha = Channel16FromDouble(c.alpha);
    out->red = Channel16FromDouble(c.red);
    out->green = Channel16FromDouble(c.green);
    out->blue = Channel16FromDouble(c.blue);
}

PILO_PER_PIXEL void StorePixelFloat(const ComputedPixel& c, PF_PixelFloat* out)
{
#if defined(__SSE2__)
    const __m128d ar = _mm_set_pd(c.red, c.alpha);
    const __m128d gb = _mm_set_pd(c.blue, c.green);
    const __m128d limit = _mm_set1_pd(FLT_MAX);
    const __m128d sign = _mm_set1_pd(-0.0);
    // |v| <= FLT_MAX in all four lanes (false for NaN): the plain rounding, as ChannelFloatFromDouble does.
    const __m128d in_range = _mm_and_pd(_mm_cmple_pd(_mm_andnot_pd(sign, ar), limit),
                                        _mm_cmple_pd(_mm_andnot_pd(sign, gb), limit));
    if (_mm_movemask_pd(in_range) == 3) {
        static_assert(sizeof(PF_PixelFloat) == 4 * sizeof(float));
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_movelh_ps(_mm_cvtpd_ps(ar), _mm_cvtpd_ps(gb)));
        return;
    }
#endif
    out->alpha = ChannelFloatFromDouble(c.alpha);
    out->red = ChannelFloatFromDouble(c.red);
    out->green = ChannelFloatFromDouble(c.green);
    out->blue = ChannelFloatFromDouble(c.blue);
}
