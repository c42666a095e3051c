#include "frame_renderer.h"

#include <cstring>
#include <stdexcept>

#include "pixels.h"
#include "render/renderer.h"

namespace pilo::embed {

namespace {

// Frames of any size a host hands over, within what 16-bit extents and the worlds' byte counts hold.
constexpr A_long kMaxExtent = 65535;

// convert(y) for every row of a frame, on the host's iteration threads: the programs call with one frame at a
// time from one thread, so the conversions would otherwise leave the other cores idle. On this thread alone
// when the iteration cannot start.
template <class Convert>
void ConvertRows(Host& host, A_long height, Convert&& convert) noexcept
{
    try {
        host.iteration().ForEachRow(0, height, 0, height, [&](A_long y) {
            convert(y);
            return PF_Err(PF_Err_NONE);
        });
        return;
    } catch (...) {
    }
    for (A_long y = 0; y < height; ++y) convert(y);
}

// The world this thread keeps for ScratchLayer between frames, handed on by its pointer.
std::unique_ptr<World>& ThreadsLayer()
{
    thread_local std::unique_ptr<World> kept;
    return kept;
}

}  // namespace

ScratchLayer::ScratchLayer(A_long width, A_long height)
{
    std::unique_ptr<World>& kept = ThreadsLayer();
    if (kept && kept->width() == width && kept->height() == height) {
        world_ = std::move(kept);
        return;
    }
    kept.reset();  // a world of another size goes before the new one is made
    world_ = std::make_unique<World>(width, height, 8);
}

ScratchLayer::~ScratchLayer()
{
    std::unique_ptr<World>& kept = ThreadsLayer();
    if (!kept) kept = std::move(world_);
}

FrameRenderer::FrameRenderer(const Host& set_up) : host_(set_up.NewInstance())
{
    // The programs that hand over frames (ffmpeg, GStreamer, melt and the editors) decode, scale and encode on
    // the other cores, or render other frames there: a thread for every 4 ms of a pass, where a waking thread
    // and the frame's rows moved between caches (a pass over a frame is bound by memory) cost about as much
    // processor time as a millisecond of work would save.
    host_->iteration().SetWorkPerThread(4'000'000);
}

void FrameRenderer::SetLayer(A_long width, A_long height, PF_RationalScale downsample_x, PF_RationalScale downsample_y)
{
    if (width < 1 || height < 1 || width > kMaxExtent || height > kMaxExtent)
        throw std::invalid_argument("a layer of " + std::to_string(width) + "x" + std::to_string(height) +
                                    " cannot be rendered");
    host_->SetLayerSize(width, height);
    host_->SetDownsample(downsample_x, downsample_y);
    const LayerSize frame = LayerSizeOf(*host_);
    if (frame.width > kMaxExtent || frame.height > kMaxExtent)
        throw std::invalid_argument("a frame of " + std::to_string(frame.width) + "x" +
                                    std::to_string(frame.height) + " cannot be rendered");
    frame_width_ = frame.width;
    frame_height_ = frame.height;
}


FrameOutcome FrameRenderer::Render(double seconds, const uint32_t* in, uint32_t* out) noexcept
{
    FrameOutcome outcome;
    const size_t count = static_cast<size_t>(frame_width_) * static_cast<size_t>(frame_height_);
    const size_t width = static_cast<size_t>(frame_width_);
    const bool apart = out != in;
    std::string failure;
    // The effect renders over a layer where it lies, each pixel read before it is written. Into out itself when
    // it is not in, so that each pixel goes through memory as few times as it can: converted there, rendered
    // there, converted back there. Over the thread's scratch world when out is in, so that a frame that fails
    // leaves in untouched.
    std::optional<ScratchLayer> scratch;
    std::optional<World> over_out;
    World* layer = nullptr;
    try {
        if (frame_width_ < 1) throw std::logic_error("no layer size was set");
        if (apart) {
            over_out.emplace(World::Over(reinterpret_cast<std::byte*>(out), frame_width_, frame_height_, 8,
                                         frame_width_ * 4));
            layer = &*over_out;
        } else {
            scratch.emplace(frame_width_, frame_height_);
            layer = &**scratch;
        }
        ConvertRows(*host_, frame_height_, [&](A_long y) { RgbaToArgb(in + width * y, layer->row(y), width); });
        host_->SetTime(seconds);
        World output = World::Over(layer->row(0), frame_width_, frame_height_, 8, layer->def()->rowbytes);
        RenderOptions options;
        options.lend_layer = true;
        options.output_world = &output;
        const SmartRenderResult result = Renderer(*host_, *layer, options).SmartWhole();
        outcome.rendered =
            result.pre_render_err == PF_Err_NONE && result.render_err == PF_Err_NONE && result.wrote_output_world;
        if (!outcome.rendered) failure = "the effect could not render the frame";
    } catch (const std::exception& e) {
        outcome.rendered = false;
        try {
            failure = std::string("rendering the frame failed: ") + e.what();
        } catch (...) {
        }
    } catch (...) {
        outcome.rendered = false;
    }
    if (outcome.rendered && apart)
        ConvertRows(*host_, frame_height_, [&](A_long y) { ArgbToRgbaInPlace(out + width * y, width); });
    else if (outcome.rendered)
        ConvertRows(*host_, frame_height_, [&](A_long y) { ArgbToRgba(layer->row(y), out + width * y, width); });
    else if (apart)  // the frame passes unchanged
        std::memcpy(out, in, count * 4);
    // The books are a check kept beside the work: without memory for the words, the frame still counts.
    try {
        BalanceSheet& balance = host_->balance();
        if (!outcome.rendered || !balance.Clean())
            outcome.problem = (outcome.rendered ? std::string()
                                                : (failure.empty() ? "rendering the frame failed" : failure) +
                                                      "; it passes unchanged, as does any later frame that fails. ") +
                              balance.Report();
        balance.Reset();
    } catch (...) {
    }
    return outcome;
}

}  // namespace pilo::embed
