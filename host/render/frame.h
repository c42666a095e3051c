// What the host knows about the frame being rendered on this thread, and the smart-render callbacks
// that read and change it.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "render/renderer.h"

namespace pilo {

class FrameContext {
public:
    FrameContext(Host& host, const World& layer, const RenderOptions& options, LayerSize size);
    ~FrameContext();
    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;

    // The frame whose commands run on this thread, or null.
    static FrameContext* Current();

    PF_PreRenderCallbacks* pre_render_callbacks();
    PF_SmartRenderCallbacks* smart_render_callbacks();

    // Set after pre-render: the rectangle of the output world checkout_output will make.
    void SetOutputRect(const PF_LRect& rect) { output_rect_ = rect; }
    // Layer checkouts still held; guard bands are checked at every check-in.
    int held_inputs() const;

    std::optional<PF_RenderRequest> input_request;
    std::optional<World> output;
    bool lent_output = false;  // RenderOptions::output_world was handed out
    PF_LRect output_rect() const { return output_rect_; }

    // Callback bodies.
    PF_Err CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req, PF_CheckoutResult* result);
    PF_Err CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels);
    PF_Err CheckinLayerPixels(A_long id);
    PF_Err CheckoutOutput(PF_EffectWorld** output);

private:
    World MakeInputWorld(const PF_LRect& rect) const;
    // Row y of the input world made for rectangle r, `width` pixels wide, written to out (cleared first when
    // asked; a new world already is).
    void FillInputRow(const PF_LRect& r, A_long width, A_long y, std::byte* out, bool clear) const;
    // Whether the world handed out for rectangle r still holds exactly what MakeInputWorld made.
    bool InputUnchanged(const World& world, const PF_LRect& r) const;
    bool CanLendLayer(const PF_LRect& rect) const;
    struct InputCheckout {
        std::unique_ptr<World> world;
        const World* lent = nullptr;  // the layer itself, lent instead of a copy
        int count = 0;
    };
    Host& host_;
    const World& layer_;
    const RenderOptions& options_;
    LayerSize size_;
    FrameContext* previous_;
    std::map<A_long, PF_LRect> reported_;        // checkout id -> rectangle told at pre-render
    std::map<A_long, InputCheckout> inputs_;     // checkout id -> world handed out
    PF_LRect output_rect_{};
};

}  // namespace pilo
