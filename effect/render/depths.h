// What distinguishes one output depth from another for the workers: its pixel, a channel as a double, and the
// store of a computed pixel.
#pragma once

#include <cmath>
#include <type_traits>

#include "render/store.h"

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

// Every 8-bit value read as a double and stored back (Channel8FromDouble: times 255, plus 0.5, truncated) is
// itself: a blend that keeps the source's alpha gives back its alpha byte.
constexpr bool UnitTable8StoresBack()
{
    for (int c = 0; c < 256; ++c)
        if (static_cast<int>(UNIT_TABLE_8.value[c] * 255.0 + 0.5) != c) return false;
    return true;
}
static_assert(UnitTable8StoresBack());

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

// Whether a depth's pixels are 8-bit, the only depth that dithers.
template <class Traits>
inline constexpr bool IS_DEPTH_8 = std::is_same_v<typename Traits::Pixel, PF_Pixel>;
