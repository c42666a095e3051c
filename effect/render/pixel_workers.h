// Painting one output world: the iterate suite and pixel worker for its depth, and the conversions of
// the computed colour to each depth.
#pragma once

#include <cstdint>

#include "gradient/grad_info.h"
#include "hostapi.h"

// Seeds of the two independent noise lanes of the 8-bit output dither (XOR-ed into dither_seed).
constexpr uint32_t DITHER_LANE_ALPHA = 0x27220A95u;
constexpr uint32_t DITHER_LANE_COLOR = 0x517CC1B7u;

// Paints every pixel of dst. src is the world whose pixels the iterate suite pairs with dst's; info is
// the iteration's refcon: this fills its flat-region fields for the output's depth (PrepareFlatRegions8)
// before iterating, and nothing may change it until this returns. Raises a missing iterate suite.
PF_Err IteratePixels(PF_InData* in_data, GradInfo& info, PF_LayerDef* src, PF_LayerDef* dst);

// Fills info's flat-region tables when an 8-bit render of it can use them (has_flat_regions says so);
// IteratePixels does this for every 8-bit render. The tables give exactly what the full computation gives.
void PrepareFlatRegions8(GradInfo& info);

// The pixel functions the host's iterate suites call; refcon is the render's GradInfo.
PF_Err FillFunc8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
PF_Err FillFunc16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);
PF_Err FillFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out);

// A 0..1 value as an output channel. Not-a-number gives 0 at 8 and 16 bits; float keeps every value.
A_u_char Channel8FromDouble(double v);
// Dithered: noise n in [0, 1] takes the place of the rounding offset.
A_u_char Channel8FromDoubleDithered(double v, double n);
A_u_short Channel16FromDouble(double v);
PF_FpShort ChannelFloatFromDouble(double v);

// A computed pixel (transparent black already applied) stored at each depth, undithered: every channel
// exactly as the channel functions above convert it.
void StorePixel8(const ComputedPixel& c, PF_Pixel* out);
void StorePixel16(const ComputedPixel& c, PF_Pixel16* out);
void StorePixelFloat(const ComputedPixel& c, PF_PixelFloat* out);
