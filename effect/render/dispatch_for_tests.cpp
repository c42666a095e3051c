/*
 * Paints one pixel at any of the three depths through one shared template, which asks that depth's
 * picker for a worker and calls it at once with the same arguments.
 */
#include "render/dispatch_for_tests.h"

namespace {

template <class Worker, class Pixel>
PF_Err FillWith(Worker (*pick)(const GradInfo&), void* refcon, A_long x, A_long y, Pixel* in, Pixel* out)
{
    // Tested first because pick takes the GradInfo by reference.
    if (!refcon) return PF_Err_NONE;
    return pick(*static_cast<const GradInfo*>(refcon))(refcon, x, y, in, out);
}

}  // namespace

PF_Err FillFunc8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    return FillWith(PixelWorker8, refcon, x, y, in, out);
}

PF_Err FillFunc16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out)
{
    return FillWith(PixelWorker16, refcon, x, y, in, out);
}

PF_Err FillFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out)
{
    return FillWith(PixelWorkerFloat, refcon, x, y, in, out);
}
