#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "common/params.h"
#include "render/pixel_workers.h"

namespace {

// Both smart commands name the input layer by this checkout id.
constexpr A_long INPUT_CHECKOUT_ID = 0;

void DeletePreRenderData(void* pre_render_data)
{
    delete static_cast<PF_LRect*>(pre_render_data);
}

A_long CheckoutTimeStep(const PF_InData* in_data)
{
    return in_data->time_step < 1 ? 1 : in_data->time_step;
}

A_long Saturated(int64_t v)
{
    return static_cast<A_long>(std::clamp<int64_t>(v, std::numeric_limits<A_long>::min(),
                                                   std::numeric_limits<A_long>::max()));
}

// A layer dimension at the current downsampling, at least 1.
A_long DownsampledSize(A_long size, const PF_RationalScale& scale)
{
    const double den = scale.den < 1 ? 1.0 : static_cast<double>(scale.den);
    const double v = std::trunc(static_cast<double>(size) * scale.num / den + 0.5);
    if (!(v >= 1)) return 1;
    return v >= static_cast<double>(std::numeric_limits<A_long>::max()) ? std::numeric_limits<A_long>::max()
                                                                         : static_cast<A_long>(v);
}

// The parameters BuildGradInfo reads: every value from Geometry to Dither Seed, not the topics or the button,
// and the colour stops' controls.
bool ReadByBuildGradInfo(int index)
{
    if (index >= PARAM_STOP_COUNT && index <= PARAM_STOP_7_POSITION) return true;
    if (index < PARAM_GEOMETRY || index > PARAM_DITHER_SEED) return false;
    return index != PARAM_GRADIENT_TOPIC_END && index != PARAM_COLOR_TOPIC && index != PARAM_SWAP &&
           index != PARAM_COLOR_TOPIC_END && index != PARAM_RENDERING_TOPIC;
}

// IteratePixels with an error raised below it (a missing iterate suite) turned into the result.
PF_Err PaintOutput(PF_InData* in_data, GradInfo& info, PF_LayerDef* src, PF_LayerDef* dst)
{
    try {
        return IteratePixels(in_data, info, src, dst);
    } catch (PF_Err raised) {
        return raised;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

// Moves the description to the output world's origin in the layer and points it at the input.
void PlaceBuffers(const PF_SmartRenderInput& input, PF_Err input_err, PF_LayerDef* input_world, GradInfo& info)
{
    const PF_LRect& request = input.output_request.rect;
    const A_long ox = std::max<A_long>(request.left, 0);
    const A_long oy = std::max<A_long>(request.top, 0);
    info.center_x -= ox;
    info.center_y -= oy;
    info.dither_offset_x = ox;
    info.dither_offset_y = oy;
    info.has_source_world = 1;
    info.source_world = input_world;
    const auto* rect = static_cast<const PF_LRect*>(input.pre_render_data);
    if (input_err != PF_Err_NONE || !input_world || !rect) return;  // every source pixel transparent black
    info.source_origin_x = Saturated(int64_t{rect->left} - ox);
    info.source_origin_y = Saturated(int64_t{rect->top} - oy);
    info.source_width = Saturated(std::max<int64_t>(0, std::min<int64_t>(input_world->width,
                                                                          int64_t{rect->right} - rect->left)));
    info.source_height = Saturated(std::max<int64_t>(0, std::min<int64_t>(input_world->height,
                                                                           int64_t{rect->bottom} - rect->top)));
}

}  // namespace

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_PreRenderExtra* extra)
{
    const A_long width = DownsampledSize(in_data->width, in_data->downsample_x);
    const A_long height = DownsampledSize(in_data->height, in_data->downsample_y);
    const PF_RenderRequest& request = extra->input->output_request;
    PF_PreRenderOutput& out = *extra->output;

    // The gradient never grows the layer.
    out.result_rect = PF_LRect{std::max<A_long>(request.rect.left, 0), std::max<A_long>(request.rect.top, 0),
                               std::min(request.rect.right, width), std::min(request.rect.bottom, height)};
    out.max_result_rect = PF_LRect{0, 0, width, height};
    out.solid = false;

    PF_RenderRequest input_request = request;
    input_request.rect = out.result_rect;
    PF_CheckoutResult checkout{};
    // Not looked at: a failed checkout leaves an empty rectangle, and the render an empty source.
    extra->cb->checkout_layer(in_data->effect_ref, PARAM_INPUT, INPUT_CHECKOUT_ID, &input_request,
                              in_data->current_time, CheckoutTimeStep(in_data), in_data->time_scale, &checkout);

    // Without the rectangle the render could not place the layer's pixels and would paint over nothing while
    // reporting success: the frame fails instead.
    auto* rect = new (std::nothrow) PF_LRect(checkout.result_rect);
    if (!rect) return PF_Err_OUT_OF_MEMORY;
    out.pre_render_data = rect;
    out.delete_pre_render_data_func = DeletePreRenderData;
    return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra)
{
    PF_SmartRenderCallbacks& cb = *extra->cb;
    const PF_ProgPtr effect_ref = in_data->effect_ref;

    PF_LayerDef* input_world = nullptr;
    const PF_Err input_err = cb.checkout_layer_pixels(effect_ref, INPUT_CHECKOUT_ID, &input_world);

    PF_LayerDef* output_world = nullptr;
    const PF_Err output_err = cb.checkout_output(effect_ref, &output_world);
    if (output_err != PF_Err_NONE || !output_world) {
        if (input_err == PF_Err_NONE) cb.checkin_layer_pixels(effect_ref, INPUT_CHECKOUT_ID);
        return output_err;
    }

    PF_ParamDef slots[PARAM_COUNT] = {};
    PF_ParamDef* table[PARAM_COUNT] = {};
    PF_Err result = PF_Err_NONE;
    for (int i = PARAM_GEOMETRY; i < PARAM_COUNT; ++i) {
        const PF_Err err = in_data->inter.checkout_param(effect_ref, i, in_data->current_time,
                                                         CheckoutTimeStep(in_data), in_data->time_scale, &slots[i]);
        if (err == PF_Err_NONE)
            table[i] = &slots[i];
        else if (result == PF_Err_NONE && ReadByBuildGradInfo(i))
            result = err;  // the description cannot be built without it
    }

    std::unique_ptr<GradInfo> info;
    if (result == PF_Err_NONE) {
        info.reset(new (std::nothrow) GradInfo());
        if (info) {
            BuildGradInfo(in_data, table, *info);
            PlaceBuffers(*extra->input, input_err, input_world, *info);
        } else {
            result = PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
    }

    // The description holds copies of every value; the parameters go back before painting.
    for (int i = PARAM_GEOMETRY; i < PARAM_COUNT; ++i)
        if (table[i]) in_data->inter.checkin_param(effect_ref, table[i]);

    // The output doubles as the iterator's source: the workers read the input through source_world.
    if (info) result = PaintOutput(in_data, *info, output_world, output_world);

    if (input_err == PF_Err_NONE) cb.checkin_layer_pixels(effect_ref, INPUT_CHECKOUT_ID);
    return result;
}

PF_Err Render(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    std::unique_ptr<GradInfo> info(new (std::nothrow) GradInfo());
    if (!info) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    BuildGradInfo(in_data, params, *info);
    return PaintOutput(in_data, *info, &params[PARAM_INPUT]->u.ld, output);
}
