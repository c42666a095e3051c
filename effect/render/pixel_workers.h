// Painting one output world: the iterate suite and the pixel and row workers for its depth.
#pragma once

#include "gradient/grad_info.h"
#include "hostapi.h"
#include "render/row_task.h"
#include "render/store.h"

// Paints every pixel of dst. src is the world whose pixels the iterate suite pairs with dst's; info is
// the iteration's refcon: this fills its flat-region fields for the output's depth (PrepareFlatRegions8)
// before iterating, and nothing may change it until this returns. Raises a missing iterate suite of the
// output's depth. Output is painted a row per call through the Iterate8 suite's iterate_generic, the same
// pixels as the depth's per-pixel iterate gives: at 8 bits wherever the host has iterate_generic, deeper where
// the render reads its own source world (has_source_world) and the host hands that suite out too. Otherwise a
// pixel per call through iterate.
PF_Err IteratePixels(PF_InData* in_data, GradInfo& info, PF_LayerDef* src, PF_LayerDef* dst);

// Fills info's flat-region tables when an 8-bit render of it can use them (has_flat_regions says so);
// IteratePixels does this for every 8-bit render. The tables give exactly what the full computation gives.
void PrepareFlatRegions8(GradInfo& info);

// The pixel function IteratePixels hands the iterate suite for info's shape, repeat mode and compositing, at
// each depth; its refcon is info.
PF_IteratePixel8Func PixelWorker8(const GradInfo& info);
PF_IteratePixel16Func PixelWorker16(const GradInfo& info);
PF_IteratePixelFloatFunc PixelWorkerFloat(const GradInfo& info);

// The widest vector lanes of this processor the row workers use: 4 where it has AVX2, else 2. Every width paints
// the same bits.
int32_t WidestLanes();

// The function IteratePixels hands iterate_generic for a render of info at each depth: iteration i paints the
// rows of dst from i × rows_per_call up to (i + 1) × rows_per_call, as many as there are, in info.lanes lanes.
PF_IterateGenericFunc RowWorker8(const GradInfo& info);
PF_IterateGenericFunc RowWorker16(const GradInfo& info);
PF_IterateGenericFunc RowWorkerFloat(const GradInfo& info);

