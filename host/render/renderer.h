// Drives the effect through one frame the way a host does: the smart pre-render and render pair for a
// request rectangle (or the whole layer), the plain render command, or a whole frame as tiles.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "core/host.h"
#include "render/world.h"

namespace pilo {

// The layer's size at the host's current downsampling: truncate(size × num ÷ den + 0.5), at least 1.
struct LayerSize {
    A_long width = 0, height = 0;
};
LayerSize LayerSizeAt(const PF_InData& in_data);
LayerSize LayerSizeOf(const Host& host);

// Host behaviour for one frame.
struct RenderOptions {
    int depth = 8;            // bits per channel of the output and of the input handed to the effect
    A_long row_padding = 0;   // extra bytes per row of every world the host makes
    // Where the input layer has pixels, in layer coordinates; checkout_layer clips requests to it.
    // Unset: the whole layer.
    std::optional<PF_LRect> input_bounds;
    // The input world handed out is this much narrower and shorter than the rectangle reported for it.
    A_long input_shrink_x = 0, input_shrink_y = 0;
    // Time of the frame in ticks of the host's time scale; unset: the host's current time. Frames of
    // different times can so be rendered at once.
    std::optional<A_long> current_time;
    // For a host that renders from and into buffers it keeps from frame to frame: the layer world itself is
    // handed out as the input when a checkout asks for all of it at its depth (it is then not compared with
    // a copy afterwards), and checkout_output hands out `output_world` when its size and depth fit the
    // output rectangle. Both stay the caller's; their guard bands are checked as usual.
    bool lend_layer = false;
    World* output_world = nullptr;
};

// What one smart render did.
struct SmartRenderResult {
    PF_Err pre_render_err = PF_Err_NONE;
    PF_Err render_err = PF_Err_NONE;   // not sent (PF_Err_NONE) when the pre-render failed
    bool rendered = false;              // PF_Cmd_SMART_RENDER was sent
    PF_PreRenderOutput pre_render{};    // as the effect left it; pre_render_data is cleared once freed
    bool had_pre_render_data = false;
    bool input_requested = false;       // checkout_layer was called
    PF_RenderRequest input_request{};   // what it asked for
    PF_LRect output_rect{};             // layer rectangle of the output world
    std::optional<World> output;        // the world handed out by checkout_output, if any
    bool wrote_output_world = false;    // RenderOptions::output_world was handed out instead
};

struct LegacyRenderResult {
    PF_Err err = PF_Err_NONE;
    World output;
};

// A render command that failed, with the effect's code.
struct RenderError : std::runtime_error {
    RenderError(const std::string& what, PF_Err code)
        : std::runtime_error(what + " (error " + std::to_string(code) + ")"), code(code)
    {
    }
    PF_Err code;
};

class Renderer {
public:
    // `layer` holds the input layer's pixels at the current downsampled size, at any depth.
    Renderer(Host& host, const World& layer, RenderOptions options = {});

    const RenderOptions& options() const { return options_; }
    LayerSize layer_size() const { return size_; }

    // PF_Cmd_SMART_PRE_RENDER then PF_Cmd_SMART_RENDER for one request; frees the pre-render data.
    SmartRenderResult Smart(const PF_LRect& request);
    SmartRenderResult SmartWhole() { return Smart(PF_LRect{0, 0, size_.width, size_.height}); }
    // PF_Cmd_RENDER with the input layer as params[0] and an output world of the layer's size.
    LegacyRenderResult Legacy();
    // The frame as smart renders of tile_w × tile_h requests, assembled; throws RenderError on failure.
    World Tiled(A_long tile_w, A_long tile_h);
    // The whole frame by the smart path; throws RenderError on failure.
    World Frame();

private:
    void RunSmart(const PF_LRect& request, SmartRenderResult& result);
    PF_InData InData() const;
    ParamSnapshot Params() const;

    Host& host_;
    const World& layer_;
    RenderOptions options_;
    LayerSize size_;
};

}  // namespace pilo
