/*
 * Sends an effect its render commands and collects what came of them. Smart runs one request: the
 * effect says in the pre-render what it will produce, that rectangle is cut to the request, and
 * the render command follows with the same parameter snapshot. Frame and Tiled build on Smart,
 * paste its outputs into a fresh world and turn an effect error into RenderError; Legacy sends the
 * single render command on a converted copy of the layer. Data handed over in the pre-render goes
 * back through its deleter after errors and exceptions too, and guard bytes are checked once a
 * render command returns.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "render/frame.h"

namespace pilo {

namespace {

// The product is taken in double, so it cannot overflow A_long, and a denominator below 1 counts
// as 1. A width of 1921 at 1/2 gives trunc(960.5 + 0.5) = 961.
A_long ScaledSize(A_long size, const PF_RationalScale& scale)
{
    const double den = scale.den < 1 ? 1.0 : static_cast<double>(scale.den);
    const double v = std::trunc(static_cast<double>(size) * scale.num / den + 0.5);
    // Strong downsampling must not make a layer vanish: size 1 at 1/4 gives trunc(0.75) = 0, which
    // becomes 1.
    if (!(v >= 1)) return 1;
    return v > std::numeric_limits<A_long>::max() ? std::numeric_limits<A_long>::max() : static_cast<A_long>(v);
}

// Frees pre-render data through the effect's deleter when the host fails before it could keep its books on it.
void DeleteHandedOver(SmartRenderResult& result)
{
    if (result.pre_render.pre_render_data && result.pre_render.delete_pre_render_data_func)
        result.pre_render.delete_pre_render_data_func(result.pre_render.pre_render_data);
    result.pre_render.pre_render_data = nullptr;
}

// The pre-render data the effect handed over: freed through its deleter exactly once.
class PreRenderData {
public:
    PreRenderData(Host& host, SmartRenderResult& result) : host_(host), result_(result)
    {
        if (!result_.pre_render.pre_render_data) return;
        result_.had_pre_render_data = true;
        // A constructor that throws gets no destructor call, so a failing Acquire has to free the
        // data right here.
        try {
            host_.balance().Acquire(kPreRenderData, "frame");
        } catch (...) {
            DeleteHandedOver(result_);  // our own books failed: the effect's data is still ours to free
            throw;
        }
        if (!result_.pre_render.delete_pre_render_data_func)
            host_.balance().Fault("pre-render data handed over without a deleter");
    }
    // Without a deleter there is no Release, so the Acquire stays unmatched beside the fault the
    // constructor recorded. The pointer is cleared either way, because the result outlives the
    // data.
    ~PreRenderData()
    {
        if (!result_.pre_render.pre_render_data) return;
        if (result_.pre_render.delete_pre_render_data_func) {
            result_.pre_render.delete_pre_render_data_func(result_.pre_render.pre_render_data);
            host_.balance().Release(kPreRenderData, "frame");
        }
        result_.pre_render.pre_render_data = nullptr;
    }
    PreRenderData(const PreRenderData&) = delete;
    PreRenderData& operator=(const PreRenderData&) = delete;

private:
    Host& host_;
    SmartRenderResult& result_;
};

void CheckGuards(Host& host, const World& world, const char* what)
{
    if (!world.GuardsIntact()) host.balance().Fault(std::string(what) + " guard bands overwritten");
}

PF_RenderRequest MakeRequest(const PF_LRect& rect)
{
    PF_RenderRequest request{};
    request.rect = rect;
    request.field = 0;
    request.channel_mask = 0xF;  // alpha, red, green, blue
    request.preserve_rgb_of_zero_alpha = 0;
    return request;
}

}  // namespace

LayerSize LayerSizeAt(const PF_InData& in_data)
{
    return {ScaledSize(in_data.width, in_data.downsample_x), ScaledSize(in_data.height, in_data.downsample_y)};
}

LayerSize LayerSizeOf(const Host& host)
{
    return LayerSizeAt(host.MakeInData());
}

// The layer size is taken from the host once, here; the host and the layer are held by reference
// and must outlive the renderer.
Renderer::Renderer(Host& host, const World& layer, RenderOptions options)
    : host_(host), layer_(layer), options_(std::move(options)), size_(LayerSizeOf(host))
{
    CheckDepth(options_.depth);
    if (layer.width() != size_.width || layer.height() != size_.height)
        throw std::invalid_argument("the input layer is " + std::to_string(layer.width()) + "x" +
                                    std::to_string(layer.height()) + ", the layer at this downsampling is " +
                                    std::to_string(size_.width) + "x" + std::to_string(size_.height));
}

PF_InData Renderer::InData() const
{
    PF_InData in = host_.MakeInData();
    if (options_.current_time) in.current_time = *options_.current_time;
    return in;
}

// The snapshot is taken at the time InData reports, so an overridden current_time moves the
// parameters along with the frame.
ParamSnapshot Renderer::Params() const
{
    const PF_InData in = InData();
    return host_.Snapshot(host_.TicksToSeconds(in.current_time, in.time_scale));
}

SmartRenderResult Renderer::Smart(const PF_LRect& request)
{
    // Filled by reference because RunSmart's PreRenderData still clears the data pointer in it
    // while leaving scope.
    SmartRenderResult result;
    RunSmart(request, result);
    return result;
}

// The frame's resources, the pre-render data among them, are gone when this returns.
void Renderer::RunSmart(const PF_LRect& request, SmartRenderResult& result)
{
    // Declared before the snapshot and the pre-render data, so it is destroyed after both.
    FrameContext frame(host_, layer_, options_, size_);
    const PF_RenderRequest output_request = MakeRequest(request);
    ParamSnapshot snapshot = Params();

    PF_PreRenderInput pre_input{output_request, static_cast<A_short>(options_.depth)};
    PF_PreRenderExtra pre_extra{&pre_input, &result.pre_render, frame.pre_render_callbacks()};
    {
        PF_InData in = InData();
        PF_OutData out{};
        try {
            result.pre_render_err = host_.Call(PF_Cmd_SMART_PRE_RENDER, in, out, snapshot.data(), nullptr, &pre_extra);
        } catch (...) {
            DeleteHandedOver(result);  // the host's own work after the command failed
            throw;
        }
    }
    if (frame.input_request) {
        result.input_requested = true;
        result.input_request = *frame.input_request;
    }
    // Taken over before the error check: a pre-render that fails may still have handed over data,
    // and that is freed on the early return as well.
    PreRenderData pre_render_data(host_, result);
    if (result.pre_render_err != PF_Err_NONE) return;

    // The host renders what it asked for and the effect said it would produce.
    const PF_LRect& said = result.pre_render.result_rect;
    // A request of columns 64 to 128 against a promised 0 to 100 leaves 64 to 100. Rectangles that
    // do not meet give left >= right or top >= bottom.
    result.output_rect = PF_LRect{std::max(said.left, request.left), std::max(said.top, request.top),
                                  std::min(said.right, request.right), std::min(said.bottom, request.bottom)};
    // Has to precede the render command, during which the effect may check out the output of this
    // size.
    frame.SetOutputRect(result.output_rect);

    PF_SmartRenderInput input{output_request, static_cast<A_short>(options_.depth), result.pre_render.pre_render_data};
    PF_SmartRenderExtra extra{&input, frame.smart_render_callbacks()};
    PF_InData in = InData();
    in.output_origin_x = 0;
    in.output_origin_y = 0;
    PF_OutData out{};
    result.render_err = host_.Call(PF_Cmd_SMART_RENDER, in, out, snapshot.data(), nullptr, &extra);
    result.rendered = true;
    // The guards are checked whatever error the effect returned. The world then moves into the
    // result, since the frame is destroyed on return.
    if (frame.output) {
        CheckGuards(host_, *frame.output, "output world");
        result.output = std::move(frame.output);
    }
    if (frame.lent_output) {
        CheckGuards(host_, *options_.output_world, "output world");
        result.wrote_output_world = true;
    }
}

LegacyRenderResult Renderer::Legacy()
{
    World input = ConvertWorld(layer_, options_.depth, options_.row_padding);
    LegacyRenderResult result{PF_Err_NONE, World(size_.width, size_.height, options_.depth, options_.row_padding)};
    ParamSnapshot snapshot = Params();
    // Parameter 0 gets a copy of the descriptor, not of the pixels, so `input` has to stay alive
    // through the call.
    snapshot.values.at(0).u.ld = *input.def();
    PF_InData in = InData();
    PF_OutData out{};
    result.err = host_.Call(PF_Cmd_RENDER, in, out, snapshot.data(), result.output.def(), nullptr);
    CheckGuards(host_, input, "input world");
    // The effect was given only the converted copy, so converting the layer again yields the
    // pixels that copy held before the command.
    if (!input.SamePixels(ConvertWorld(layer_, options_.depth, options_.row_padding)))
        host_.balance().Fault("input world pixels written");
    CheckGuards(host_, result.output, "output world");
    return result;
}

World Renderer::Tiled(A_long tile_w, A_long tile_h)
{
    if (tile_w < 1 || tile_h < 1) throw std::invalid_argument("tiles must be at least 1x1");
    World frame(size_.width, size_.height, options_.depth);
    for (A_long top = 0; top < size_.height; top += tile_h) {
        for (A_long left = 0; left < size_.width; left += tile_w) {
            // Tiles at the right and bottom edges are cut to the layer: a width of 100 with tiles
            // of 64 gives 0 to 64 and 64 to 100.
            const PF_LRect rect{left, top, std::min(left + tile_w, size_.width), std::min(top + tile_h, size_.height)};
            SmartRenderResult tile = Smart(rect);
            if (tile.pre_render_err != PF_Err_NONE)
                throw RenderError("the effect's pre-render failed", tile.pre_render_err);
            if (tile.render_err != PF_Err_NONE) throw RenderError("the effect's render failed", tile.render_err);
            // Placed by the output rectangle rather than the tile's, as the effect may promise
            // less than was asked; what no output covers stays transparent black.
            if (tile.output) frame.Paste(*tile.output, tile.output_rect.left, tile.output_rect.top);
        }
    }
    return frame;
}

World Renderer::Frame()
{
    SmartRenderResult result = SmartWhole();
    if (result.pre_render_err != PF_Err_NONE)
        throw RenderError("the effect's pre-render failed", result.pre_render_err);
    if (result.render_err != PF_Err_NONE) throw RenderError("the effect's render failed", result.render_err);
    World frame(size_.width, size_.height, options_.depth);
    if (result.output) frame.Paste(*result.output, result.output_rect.left, result.output_rect.top);
    return frame;
}

}  // namespace pilo
