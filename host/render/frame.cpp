// The smart-render callbacks: checkout_layer at pre-render; checkout_layer_pixels, checkin_layer_pixels
// and checkout_output at render.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/frame.h"

#include "core/gate.h"

namespace pilo {

namespace {

// The innermost frame on this thread, set by the FrameContext constructor and put back by its
// destructor. The callbacks get no frame argument and find theirs here, so on a thread without a
// frame they fail with PF_Err_BAD_CALLBACK_PARAM.
thread_local FrameContext* tl_frame = nullptr;

// The frame a smart-render callback works on, once the gate let the call in; null when no frame of the
// named host is being rendered on this thread.
FrameContext* EnterFrame(const char* site, PF_ProgPtr effect_ref, HostCall& call)
{
    // Tested before the gate: without a frame the call is not entered and `call` stays as the
    // caller made it.
    if (!tl_frame) return nullptr;
    call = EnterCall(site, effect_ref);
    return call ? tl_frame : nullptr;
}

PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b)
{
    return PF_LRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

// The length from `from` to `to` less `shrink`, held between 0 and 1 << 20 (1048576). 0 to 100
// with a shrink of 10 gives 90; an edge pair in reverse order, such as 20 to 10 from Intersect on
// rectangles that do not meet, gives 0. The subtraction is done in 64 bits so that extreme edges
// cannot overflow.
A_long Extent(A_long from, A_long to, A_long shrink = 0)
{
    return std::max<A_long>(0, static_cast<A_long>(std::clamp<int64_t>(int64_t{to} - from - shrink, 0, 1 << 20)));
}

// Names a checkout both in messages and in the balance; Acquire and Release have to use the same
// text for an id.
std::string LayerKey(A_long id)
{
    return "input layer, checkout id " + std::to_string(id);
}

// The time arguments are ignored: the frame has one layer, whatever time is asked for.
PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id, const PF_RenderRequest* req,
                     A_long, A_long, A_u_long, PF_CheckoutResult* result)
{
    HostCall call;
    FrameContext* frame = EnterFrame("cb:checkout_layer", effect_ref, call);
    if (!frame) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    return frame->CheckoutLayer(index, checkout_id, req, result);
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels)
{
    HostCall call;
    FrameContext* frame = EnterFrame("cb:checkout_layer_pixels", effect_ref, call);
    if (!frame) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Erred()) return call.fault.code;
    // No result: success without a world, still a checkout the effect has to return.
    return frame->CheckoutLayerPixels(checkout_id, call.Refused() ? nullptr : pixels);
}

PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id)
{
    HostCall call;
    FrameContext* frame = EnterFrame("cb:checkin_layer_pixels", effect_ref, call);
    if (!frame) return PF_Err_BAD_CALLBACK_PARAM;
    // The check-in runs before the gate's result is formed, so the count goes down even when the
    // call is made to report an error.
    return call.Result(frame->CheckinLayerPixels(checkout_id));
}

PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output)
{
    HostCall call;
    FrameContext* frame = EnterFrame("cb:checkout_output", effect_ref, call);
    if (!frame) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    return frame->CheckoutOutput(output);
}

PF_PreRenderCallbacks kPreRenderCallbacks = {CheckoutLayer};
// Filled by position, so the order has to follow the members of PF_SmartRenderCallbacks. The
// tables are shared by all frames, which works because each callback looks up its frame through
// tl_frame.
PF_SmartRenderCallbacks kSmartRenderCallbacks = {CheckoutLayerPixels, CheckinLayerPixels, CheckoutOutput};

}  // namespace

// Remembers the frame that was current before replacing it, so frames can nest on a thread; they
// have to be destroyed on that thread in reverse order. The host, the layer and the options are
// kept by reference and must outlive the frame.
FrameContext::FrameContext(Host& host, const World& layer, const RenderOptions& options, LayerSize size)
    : host_(host), layer_(layer), options_(options), size_(size), previous_(tl_frame)
{
    tl_frame = this;
}

FrameContext::~FrameContext()
{
    tl_frame = previous_;
    // A full check-in erases its entry, so what is left here was never fully returned; its guard
    // bands get their check now.
    for (auto& [id, checkout] : inputs_)
        if (checkout.world && !checkout.world->GuardsIntact())
            host_.balance().Fault("input world guard bands overwritten (" + LayerKey(id) + ")");
}

FrameContext* FrameContext::Current()
{
    return tl_frame;
}

PF_PreRenderCallbacks* FrameContext::pre_render_callbacks()
{
    return &kPreRenderCallbacks;
}

PF_SmartRenderCallbacks* FrameContext::smart_render_callbacks()
{
    return &kSmartRenderCallbacks;
}

// Counts checkouts, not ids: one id held twice and another held once give 3.
int FrameContext::held_inputs() const
{
    int held = 0;
    for (const auto& [id, checkout] : inputs_) held += checkout.count;
    return held;
}

// Answers the pre-render request with the part of the layer that exists. For a 100 × 50 layer and
// a request from (-10, 0) to (40, 80), the result runs from (0, 0) to (40, 50), while the maximum
// stays the full bounds.
PF_Err FrameContext::CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                                   PF_CheckoutResult* result)
{
    // Only parameter 0, the input layer, can be checked out.
    if (index != 0 || !req || !result) return PF_Err_BAD_CALLBACK_PARAM;
    input_request = *req;
    const PF_LRect bounds = options_.input_bounds.value_or(PF_LRect{0, 0, size_.width, size_.height});
    const PF_LRect clipped = Intersect(req->rect, bounds);
    // CheckoutLayerPixels builds its world from this rectangle and refuses an id that has none.
    // Using an id again replaces its rectangle.
    reported_[id] = clipped;
    result->result_rect = clipped;
    result->max_result_rect = bounds;
    result->par = PF_RationalScale{1, 1};
    result->solid = 0;
    result->ref_width = size_.width;
    result->ref_height = size_.height;
    return PF_Err_NONE;
}

// Hands out the pixels for an id reported at pre-render. Further checkouts of a held id raise its
// count and get the same world.
PF_Err FrameContext::CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels)
{
    auto reported = reported_.find(id);
    if (reported == reported_.end()) return PF_Err_BAD_CALLBACK_PARAM;  // never requested at pre-render
    InputCheckout& checkout = inputs_[id];
    // Counted before the test for a null `pixels`, so a checkout that hands out no world still has
    // to be returned.
    ++checkout.count;
    host_.balance().Acquire(kLayerCheckout, LayerKey(id));
    if (!pixels) return PF_Err_NONE;
    if (!checkout.world && !checkout.lent) {
        if (CanLendLayer(reported->second))
            checkout.lent = &layer_;
        else
            checkout.world = std::make_unique<World>(MakeInputWorld(reported->second));
    }
    *pixels = checkout.lent ? const_cast<World*>(checkout.lent)->def() : checkout.world->def();
    return PF_Err_NONE;
}

// The layer can stand in for a copy only if the copy would have the same rectangle, depth and
// origin; a shrink or a partial request needs a world of its own.
bool FrameContext::CanLendLayer(const PF_LRect& r) const
{
    return options_.lend_layer && r.left == 0 && r.top == 0 && r.right == layer_.width() &&
           r.bottom == layer_.height() && layer_.depth() == options_.depth && options_.input_shrink_x == 0 &&
           options_.input_shrink_y == 0 && layer_.def()->origin_x == 0 && layer_.def()->origin_y == 0;
}

World FrameContext::MakeInputWorld(const PF_LRect& r) const
{
    // The shrink is taken off the right and bottom edges only, as the origin stays at the
    // rectangle's left and top.
    World world(Extent(r.left, r.right, options_.input_shrink_x), Extent(r.top, r.bottom, options_.input_shrink_y),
                options_.depth, options_.row_padding);
    world.def()->origin_x = r.left;
    world.def()->origin_y = r.top;
    // The world starts transparent black: only the layer's own pixels are written.
    for (A_long y = 0; y < world.height(); ++y) FillInputRow(r, world.width(), y, world.row(y), false);
    return world;
}

// Used both to make an input world and to check it later, so both follow the same rules for edges
// and depth.
void FrameContext::FillInputRow(const PF_LRect& r, A_long width, A_long y, std::byte* out, bool clear) const
{
    const size_t bytes = static_cast<size_t>(BytesPerPixel(options_.depth));
    if (clear) std::memset(out, 0, bytes * static_cast<size_t>(width));
    // The layer's pixels where it has them; transparent black elsewhere.
    const A_long left = std::max<A_long>(r.left, 0);
    // With r.left = -5, a width of 20 and a layer 10 wide, left is 0 and right is min(15, 10) =
    // 10: ten pixels go to positions 5 to 14, and the five on either side stay as they were.
    const A_long right = static_cast<A_long>(std::min<int64_t>(int64_t{r.left} + width, layer_.width()));
    const int64_t ly = int64_t{r.top} + y;
    // Has to return before the offset and length below are computed, as left - right would be a
    // negative count for a rectangle beside the layer.
    if (ly < 0 || ly >= layer_.height() || left >= right) return;
    std::byte* first = out + bytes * static_cast<size_t>(left - r.left);
    if (layer_.depth() == options_.depth)
        std::memcpy(first, layer_.row(static_cast<A_long>(ly)) + bytes * static_cast<size_t>(left),
                    bytes * static_cast<size_t>(right - left));
    else
        ConvertPixels(layer_, left, static_cast<A_long>(ly), right - left, options_.depth, first);
}

// Rebuilds each row from the layer and compares it, so the layer must not change between checkout
// and check-in. Only the pixels are compared, not the row padding.
bool FrameContext::InputUnchanged(const World& world, const PF_LRect& r) const
{
    const A_long width = Extent(r.left, r.right, options_.input_shrink_x);
    const A_long height = Extent(r.top, r.bottom, options_.input_shrink_y);
    // With another size or depth, the byte count below would not fit the world's rows.
    if (world.depth() != options_.depth || world.width() != width || world.height() != height) return false;
    if (width == 0 || height == 0) return true;  // no pixel to compare (and no row buffer to fill)
    // A row at a time against the row the host made it from, without making a second world.
    const size_t bytes = static_cast<size_t>(world.pixel_bytes()) * static_cast<size_t>(width);
    std::vector<std::byte> made(bytes);
    for (A_long y = 0; y < height; ++y) {
        // Cleared each time because the buffer is reused; otherwise a row outside the layer would
        // still hold the pixels of the row before.
        FillInputRow(r, width, y, made.data(), true);
        if (std::memcmp(made.data(), world.row(y), bytes) != 0) return false;
    }
    return true;
}

PF_Err FrameContext::CheckinLayerPixels(A_long id)
{
    auto it = inputs_.find(id);
    // Covers an id never checked out as well as one returned too often, since the last check-in
    // erases the entry.
    if (it == inputs_.end() || it->second.count == 0) {
        host_.balance().Fault("checkin of a layer that was not checked out (" + LayerKey(id) + ")");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host_.balance().Release(kLayerCheckout, LayerKey(id));
    // The checks wait for the last check-in, as the world is shared by every checkout of the id.
    // They have to come before the erase, which frees it. A lent layer gets only the guard check:
    // there is no copy whose pixels could be compared.
    if (--it->second.count == 0) {
        if (it->second.lent && !it->second.lent->GuardsIntact())
            host_.balance().Fault("input world guard bands overwritten (" + LayerKey(id) + ")");
        if (it->second.world && !it->second.world->GuardsIntact())
            host_.balance().Fault("input world guard bands overwritten (" + LayerKey(id) + ")");
        // The input is the host's: the effect only reads it.
        if (it->second.world && !InputUnchanged(*it->second.world, reported_.at(id)))
            host_.balance().Fault("input world pixels written (" + LayerKey(id) + ")");
        // Gone at check-in, so a late read shows up under AddressSanitizer.
        inputs_.erase(it);
    }
    return PF_Err_NONE;
}

// SetOutputRect has to come first: size and origin come from output_rect_, which starts as zeros
// and would give an empty world.
PF_Err FrameContext::CheckoutOutput(PF_EffectWorld** out)
{
    if (!out) return PF_Err_BAD_CALLBACK_PARAM;
    World* lend = options_.output_world;
    // The caller's world is used only if depth and size match exactly and the frame has not made
    // its own; once `output` exists, later calls keep returning that one.
    if (lend && !output && lend->depth() == options_.depth &&
        lend->width() == Extent(output_rect_.left, output_rect_.right) &&
        lend->height() == Extent(output_rect_.top, output_rect_.bottom)) {
        // The origin is written into the caller's world, so it changes even though the size was
        // already right.
        lend->def()->origin_x = output_rect_.left;
        lend->def()->origin_y = output_rect_.top;
        lent_output = true;
        *out = lend->def();
        return PF_Err_NONE;
    }
    // Made on the first call only, so repeated checkouts share one world and what was drawn is
    // kept.
    if (!output) {
        output.emplace(Extent(output_rect_.left, output_rect_.right), Extent(output_rect_.top, output_rect_.bottom),
                       options_.depth, options_.row_padding);
        output->def()->origin_x = output_rect_.left;
        output->def()->origin_y = output_rect_.top;
    }
    *out = output->def();
    return PF_Err_NONE;
}

}  // namespace pilo
