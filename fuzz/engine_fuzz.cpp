// The gradient engine and the pixel workers on arbitrary input: any parameter values and render settings
// through BuildGradInfo, then ComputeOutput and the 8, 16 and 32-bit workers at arbitrary pixel positions over
// arbitrary source pixels, the source read from a small world at an arbitrary origin as a smart render places
// it. The sanitizers are the oracle (no out-of-range conversion, no overflow, no read outside the ramp or
// the source world), with the workers' output ranges on top, and the 8-bit flat-region tables giving what
// the full computation gives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_values.h"
#include "gradient/composite.h"
#include "gradient/grad_info.h"
#include "render/dispatch_for_tests.h"
#include "render/pixel_workers.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "engine_fuzz: %s\n", what);
    std::abort();
}

PF_InData AnyInData(FuzzedDataProvider& in)
{
    PF_InData in_data{};
    in_data.current_time = fuzz::AnyLong(in, -6000, 6000);
    in_data.time_step = fuzz::AnyLong(in, 0, 100);
    in_data.time_scale = in.ConsumeBool() ? 600u : in.ConsumeIntegral<A_u_long>();
    in_data.output_origin_x = fuzz::AnyLong(in, -64, 64);
    in_data.output_origin_y = fuzz::AnyLong(in, -64, 64);
    in_data.downsample_x = PF_RationalScale{fuzz::AnyLong(in, 1, 4), static_cast<A_u_long>(fuzz::AnyLong(in, 1, 8))};
    in_data.downsample_y = PF_RationalScale{fuzz::AnyLong(in, 1, 4), static_cast<A_u_long>(fuzz::AnyLong(in, 1, 8))};
    in_data.width = fuzz::AnyLong(in, 1, 4096);
    in_data.height = fuzz::AnyLong(in, 1, 4096);
    return in_data;
}

// A source pixel as one of the three depths delivers it, on the engine's 0..1 scale.
struct Source {
    double red, green, blue, alpha;
};

Source AnySource(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const PF_Pixel p = fuzz::AnyColor(in);
        return {p.red / 255.0, p.green / 255.0, p.blue / 255.0, p.alpha / 255.0};
    }
    case 1: {
        auto channel = [&] { return in.ConsumeIntegralInRange<A_u_short>(0, 32768) * (1.0 / 32768.0); };
        return {channel(), channel(), channel(), channel()};
    }
    default: {
        // Float worlds deliver any float, NaN and infinities included.
        auto channel = [&] {
            const uint32_t bits = in.ConsumeIntegral<uint32_t>();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return in.ConsumeBool() ? static_cast<double>(f) : in.ConsumeFloatingPointInRange<double>(-0.5, 1.5);
        };
        return {channel(), channel(), channel(), channel()};
    }
    }
}

// A few pixels of each depth behind padded rows, as a host's input world.
template <class Pixel>
struct SourceWorld {
    static constexpr A_long kWidth = 5, kHeight = 4, kRowPixels = 7;
    Pixel pixels[kHeight * kRowPixels];
    PF_LayerDef def{};

    explicit SourceWorld(FuzzedDataProvider& in)
    {
        in.ConsumeData(pixels, sizeof pixels);
        def.data = pixels;
        def.rowbytes = static_cast<A_long>(kRowPixels * sizeof(Pixel));
        def.width = kWidth;
        def.height = kHeight;
    }
};

template <class Pixel>
void PlaceSource(FuzzedDataProvider& in, SourceWorld<Pixel>& world, GradInfo& info)
{
    info.has_source_world = in.ConsumeBool();
    info.source_world = &world.def;
    info.source_origin_x = fuzz::AnyLong(in, -6, 6);
    info.source_origin_y = fuzz::AnyLong(in, -6, 6);
    // The smart render never reports more than the world holds.
    info.source_width = in.ConsumeIntegralInRange<int32_t>(0, world.kWidth);
    info.source_height = in.ConsumeIntegralInRange<int32_t>(0, world.kHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);

    PF_ParamDef values[PARAM_COUNT] = {};
    PF_ParamDef* params[PARAM_COUNT] = {};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        values[i].param_type = fuzz::ParamTypeOf(i);
        if (i >= PARAM_GEOMETRY) fuzz::FillValue(in, i, values[i]);
        params[i] = &values[i];
    }
    PF_InData in_data = AnyInData(in);

    // Far too large for the stack, as in a render.
    auto info = std::make_unique<GradInfo>();
    BuildGradInfo(&in_data, params, *info);
    // What a smart render adds on top: the output buffer's place in the layer.
    info->dither_offset_x = fuzz::AnyLong(in, -4096, 4096);
    info->dither_offset_y = fuzz::AnyLong(in, -4096, 4096);
    info->center_x -= info->dither_offset_x;
    info->center_y -= info->dither_offset_y;
    // As an 8-bit render does before iterating; checked below against the full computation.
    PrepareFlatRegions8(*info);

    SourceWorld<PF_Pixel> world8(in);
    SourceWorld<PF_Pixel16> world16(in);
    SourceWorld<PF_PixelFloat> world32(in);

    const int pixels = in.ConsumeIntegralInRange<int>(1, 16);
    for (int i = 0; i < pixels && in.remaining_bytes() > 0; ++i) {
        const int x = fuzz::AnyLong(in, -8, 4104);
        const int y = fuzz::AnyLong(in, -8, 4104);
        const Source s = AnySource(in);
        const ComputedPixel c = ComputeOutput(s.red, s.green, s.blue, s.alpha, x, y, info.get());
        (void)c;
        const double noise = DitherNoise(x, y, *info, in.ConsumeIntegral<uint32_t>());
        if (!(noise >= 0.0 && noise <= 1.0)) Fail("dither noise outside [0, 1]");

        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            PlaceSource(in, world8, *info);
            PF_Pixel src = fuzz::AnyColor(in), out{}, full{};
            FillFunc8(info.get(), x, y, &src, &out);
            const int32_t tables = info->has_flat_regions;
            info->has_flat_regions = 0;
            FillFunc8(info.get(), x, y, &src, &full);
            info->has_flat_regions = tables;
            if (std::memcmp(&out, &full, sizeof out) != 0) Fail("flat-region tables differ from the full computation");
            break;
        }
        case 1: {
            PlaceSource(in, world16, *info);
            // In-range 16-bit channels, as a host's 16-bit world holds them.
            auto channel = [&] { return in.ConsumeIntegralInRange<A_u_short>(0, PF_MAX_CHAN16); };
            PF_Pixel16 src{channel(), channel(), channel(), channel()}, out{};
            FillFunc16(info.get(), x, y, &src, &out);
            if (out.alpha > PF_MAX_CHAN16 || out.red > PF_MAX_CHAN16 || out.green > PF_MAX_CHAN16 ||
                out.blue > PF_MAX_CHAN16)
                Fail("16-bit output above full scale");
            break;
        }
        default: {
            PlaceSource(in, world32, *info);
            PF_PixelFloat src{}, out{};
            in.ConsumeData(&src, sizeof src);
            FillFunc32(info.get(), x, y, &src, &out);
            break;
        }
        }
    }
    return 0;
}
