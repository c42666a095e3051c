// Run-time dispatch for tests, benchmarks and fuzzers: the pixel functions below pick the worker for the render's
// shape, repeat mode and compositing from their refcon (the render's GradInfo), pixel by pixel. Not for
// per-pixel code: IteratePixels hands the iterate suite the worker PixelWorker8 / 16 / Float picked once.
// Everything of gradient/dispatch_for_tests.h comes with it.
#pragma once

#include "gradient/dispatch_for_tests.h"
#include "render/pixel_workers.h"

// The render's worker for pixel (x, y); nothing at all without a refcon.
PF_Err FillFunc8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
PF_Err FillFunc16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);
PF_Err FillFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out);
