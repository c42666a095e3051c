// "PF World Suite" (pixel-format query) and the three iterate suites.
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "core/gate.h"
#include "core/host.h"
#include "core/roles.h"
#include "render/world.h"

namespace pilo {

namespace {

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format)
{
    // Outside a command there is no host to record the call, and the query still answers.
    const HostCall call = EnterCall("cb:PF_GetPixelFormat");
    if (call.Refused()) return call.fault.code;
    if (!format) return PF_Err_BAD_CALLBACK_PARAM;
    const World* known = World::Find(world);
    if (!known) {
        *format = PF_PixelFormat_INVALID;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *format = known->format();
    return PF_Err_NONE;
}

// Calls pix_fn once for every pixel of dst (or of `area` within it), pairing it with the pixel of src at
// the same position; where src has none (smaller, or absent) the function gets a transparent-black copy.
template <class Pixel, class PixelFunc>
PF_Err Iterate(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
               const PF_LRect* area, void* refcon, PixelFunc pix_fn, PF_EffectWorld* dst)
{
    const HostCall call = in_data ? EnterCall("cb:iterate", in_data->effect_ref) : EnterCall("cb:iterate");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    if (!pix_fn || !dst) return PF_Err_BAD_CALLBACK_PARAM;
    // Only worlds the host made, and only pixel types that fit inside them.
    const World* dst_world = World::Find(dst);
    if (!dst_world || dst_world->pixel_bytes() < static_cast<int>(sizeof(Pixel))) return PF_Err_BAD_CALLBACK_PARAM;
    const World* src_world = src ? World::Find(src) : nullptr;
    if (src && (!src_world || src_world->pixel_bytes() < static_cast<int>(sizeof(Pixel))))
        return PF_Err_BAD_CALLBACK_PARAM;

    PF_LRect rect{0, 0, dst->width, dst->height};
    if (area) {
        rect.left = std::max(rect.left, area->left);
        rect.top = std::max(rect.top, area->top);
        rect.right = std::min(rect.right, area->right);
        rect.bottom = std::min(rect.bottom, area->bottom);
    }
    if (rect.left >= rect.right) return PF_Err_NONE;

    auto* dst_data = static_cast<std::byte*>(dst->data);
    auto* src_data = src ? static_cast<std::byte*>(src->data) : nullptr;
    return host->iteration().ForEachRow(rect.top, rect.bottom, progress_base, progress_final, [&](A_long y) {
        // Read once per row: the pixel function gets no chance to change them, and the loop stays tight.
        const PixelFunc fn = pix_fn;
        void* const context = refcon;
        const A_long left = rect.left, right = rect.right;
        Pixel* out_row = reinterpret_cast<Pixel*>(dst_data + static_cast<std::ptrdiff_t>(dst->rowbytes) * y);
        Pixel* in_row = (src && y < src->height)
                            ? reinterpret_cast<Pixel*>(src_data + static_cast<std::ptrdiff_t>(src->rowbytes) * y)
                            : nullptr;
        const A_long in_width = in_row ? src->width : 0;
        for (A_long x = left; x < right; ++x) {
            Pixel blank{};
            Pixel* in = x < in_width ? in_row + x : &blank;
            if (const PF_Err err = fn(context, x, y, in, out_row + x); err != PF_Err_NONE) return err;
        }
        return PF_Err(PF_Err_NONE);
    });
}

// Calls fn_func for every i in [0, iterations) on the iteration's threads, as rows of a frame are handed out,
// with progress in iterations; PF_Iterations_ONCE_PER_PROCESSOR: once for each thread the iteration has.
PF_Err IterateGeneric(A_long iterations, void* refcon, PF_IterateGenericFunc fn_func)
{
    const HostCall call = EnterCall("cb:iterate_generic");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    if (!fn_func || iterations < PF_Iterations_ONCE_PER_PROCESSOR) return PF_Err_BAD_CALLBACK_PARAM;
    PixelIteration& iteration = call.host->iteration();
    const A_long count = iterations == PF_Iterations_ONCE_PER_PROCESSOR ? iteration.concurrency() : iterations;
    return iteration.ForEachRow(0, count, 0, count,
                                [&](A_long i, A_long thread_index) { return fn_func(refcon, thread_index, i, count); });
}

const PF_WorldSuite2 kWorldSuite2 = {GetPixelFormat};
const PF_Iterate8Suite2 kIterate8Suite2 = {Iterate<PF_Pixel, PF_IteratePixel8Func>, IterateGeneric};
const PF_iterate16Suite2 kIterate16Suite2 = {Iterate<PF_Pixel16, PF_IteratePixel16Func>};
const PF_iterateFloatSuite1 kIterateFloatSuite1 = {Iterate<PF_PixelFloat, PF_IteratePixelFloatFunc>};

}  // namespace

void RegisterRenderSuites(Host& host)
{
    host.suites().Register(kPFWorldSuite, kPFWorldSuiteVersion2, &kWorldSuite2);
    host.suites().Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, &kIterate8Suite2);
    host.suites().Register(kPFIterate16Suite, kPFIterate16SuiteVersion2, &kIterate16Suite2);
    host.suites().Register(kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, &kIterateFloatSuite1);
}

}  // namespace pilo
