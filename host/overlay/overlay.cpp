/*
 * Sends custom-UI events to the effect and records what it draws in response. OverlaySession::Send
 * clears the recording, makes its canvas and context current for the thread, and calls the host.
 * During that call CurrentOverlay gives access to the canvas, while the coordinate callbacks
 * return to the session through refcon and apply its view. Paths are known by their address and
 * stay on the balance sheet from NewPath to ReleaseObject, even across events; strokes and
 * vertices are copied into the recording, which lasts until the next Send.
 */
#include "overlay/overlay.h"

#include <cmath>
#include <stdexcept>

#include "core/gate.h"
#include "core/host.h"
#include "params/param_text.h"

namespace pilo {

namespace {

// Per thread, so events on different threads do not see each other's canvas. Only
// ActiveOverlayScope writes it.
thread_local ActiveOverlay tl_active_overlay;

// Makes a canvas and its context the active ones of this thread for one event.
class ActiveOverlayScope {
public:
    // Keeps the previous pair instead of assuming null, so an event sent from inside another one
    // gives the outer canvas back when it ends.
    ActiveOverlayScope(OverlayCanvas* canvas, PF_ContextH context) : previous_(tl_active_overlay)
    {
        tl_active_overlay = {canvas, context};
    }
    ~ActiveOverlayScope() { tl_active_overlay = previous_; }
    ActiveOverlayScope(const ActiveOverlayScope&) = delete;
    ActiveOverlayScope& operator=(const ActiveOverlayScope&) = delete;

private:
    ActiveOverlay previous_;
};

// Custom-UI events see the layer at full resolution, whatever resolution frames are rendered at.
class FullResolutionScope {
public:
    explicit FullResolutionScope(Host& host) : host_(host)
    {
        // The current factors are read before they are overwritten; the destructor puts them back,
        // also when the event throws.
        const PF_InData in = host.MakeInData();
        x_ = in.downsample_x;
        y_ = in.downsample_y;
        host.SetDownsample(PF_RationalScale{1, 1}, PF_RationalScale{1, 1});
    }
    ~FullResolutionScope() { host_.SetDownsample(x_, y_); }
    FullResolutionScope(const FullResolutionScope&) = delete;
    FullResolutionScope& operator=(const FullResolutionScope&) = delete;

private:
    Host& host_;
    PF_RationalScale x_{}, y_{};
};

// Guards the values that the inverse view transforms divide by; zero, negatives, infinities and
// NaN all fail.
bool PositiveFinite(double v)
{
    return std::isfinite(v) && v > 0;
}

}  // namespace

ActiveOverlay CurrentOverlay()
{
    return tl_active_overlay;
}

// ---- recording ----

std::vector<OverlayItem> OverlayRecording::Strokes() const
{
    std::vector<OverlayItem> strokes;
    for (const auto& item : items)
        if (item.kind == OverlayItem::Kind::Stroke) strokes.push_back(item);
    return strokes;
}

std::vector<OverlayPoint> OverlayRecording::Vertices() const
{
    // front() relies on FillVertex storing exactly one point in each vertex item.
    std::vector<OverlayPoint> vertices;
    for (const auto& item : items)
        if (item.kind == OverlayItem::Kind::Vertex) vertices.push_back(item.points.front());
    return vertices;
}

// ---- view ----

OverlayPoint OverlayView::LayerToComp(OverlayPoint p) const
{
    // With layer_x 100 and layer_scale 2, x = 30 maps to 160; CompToLayer takes it back as (160 -
    // 100) / 2 = 30.
    return {layer_x + p.x * layer_scale, layer_y + p.y * layer_scale};
}

OverlayPoint OverlayView::CompToLayer(OverlayPoint p) const
{
    return {(p.x - layer_x) / layer_scale, (p.y - layer_y) / layer_scale};
}

OverlayPoint OverlayView::SourceToFrame(OverlayPoint p) const
{
    // With pan_x 10 and zoom 0.5, x = 200 lands at 110 in the window.
    return {pan_x + p.x * zoom, pan_y + p.y * zoom};
}

OverlayPoint OverlayView::FrameToSource(OverlayPoint p) const
{
    return {(p.x - pan_x) / zoom, (p.y - pan_y) / zoom};
}

// ---- canvas ----

OverlayCanvas::OverlayCanvas(BalanceSheet& balance) : balance_(balance) {}

// Paths the effect never released stay outstanding on the balance sheet; only their memory goes here.
OverlayCanvas::~OverlayCanvas() = default;

// Starts an empty recording but keeps live paths. The vertex size is copied now, so a later change
// shows up only in the next recording.
void OverlayCanvas::Begin(PF_WindowType window)
{
    recording_ = OverlayRecording{};
    recording_.window = window;
    recording_.vertex_size = vertex_size_;
}

// The drawing reference is this canvas's own address, so a reference from another canvas fails the
// comparison.
bool OverlayCanvas::Mine(DRAWBOT_DrawRef ref)
{
    if (ref == reference()) return true;
    balance_.Fault("drawing call with a foreign drawing reference");
    return false;
}

OverlayCanvas::Path* OverlayCanvas::Find(DRAWBOT_PathRef path)
{
    // The reference is looked up as a key and not dereferenced, so a released path yields null and
    // a fault.
    auto it = paths_.find(path);
    if (it != paths_.end()) return it->second.get();
    balance_.Fault("path call on an object that is not a live path");
    return nullptr;
}

PF_Err OverlayCanvas::GetSupplier(DRAWBOT_DrawRef ref, DRAWBOT_SupplierRef* out)
{
    if (!out || !Mine(ref)) return PF_Err_BAD_CALLBACK_PARAM;
    *out = supplier();
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::NewPath(DRAWBOT_SupplierRef from, DRAWBOT_PathRef* out)
{
    if (!out) return PF_Err_BAD_CALLBACK_PARAM;
    if (from != supplier()) {
        balance_.Fault("NewPath with a foreign supplier");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto path = std::make_unique<Path>();
    // Numbers keep counting up across events, so a key stays distinct even if a new path gets the
    // address of a released one.
    path->key = "path " + std::to_string(next_path_++);
    // Taken before the move empties the pointer. The Path itself stays where it is on the heap, so
    // the address remains its valid key.
    const auto ref = reinterpret_cast<DRAWBOT_PathRef>(path.get());
    balance_.Acquire(kDrawbotPath, path->key);
    paths_.emplace(ref, std::move(path));
    *out = ref;
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::ReleaseObject(DRAWBOT_ObjectRef object)
{
    auto it = paths_.find(object);
    if (it == paths_.end()) {
        balance_.Fault("ReleaseObject of an object that is not a live path");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The key belongs to the path, so the release must come before erase destroys it.
    balance_.Release(kDrawbotPath, it->second->key);
    paths_.erase(it);
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::MoveTo(DRAWBOT_PathRef ref, float x, float y)
{
    Path* path = Find(ref);
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    // Begins a new open figure; earlier figures of the path stay as they are.
    path->figures.push_back(Figure{{OverlayPoint{x, y}}, false});
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::LineTo(DRAWBOT_PathRef ref, float x, float y)
{
    Path* path = Find(ref);
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    // A line with no current point starts a figure there.
    if (path->figures.empty() || path->figures.back().closed) path->figures.push_back(Figure{});
    path->figures.back().points.push_back(OverlayPoint{x, y});
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::Close(DRAWBOT_PathRef ref)
{
    Path* path = Find(ref);
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    // Only sets a flag and repeats no point. After it, LineTo opens a new figure, and closing an
    // empty path succeeds without effect.
    if (!path->figures.empty()) path->figures.back().closed = true;
    return PF_Err_NONE;
}

// Records one item per figure. The points are copied, so the effect may release or extend the path
// afterwards without changing the recording.
PF_Err OverlayCanvas::StrokePath(DRAWBOT_DrawRef ref, DRAWBOT_PathRef path_ref, bool shadow)
{
    if (!Mine(ref)) return PF_Err_BAD_CALLBACK_PARAM;
    Path* path = Find(path_ref);
    if (!path) return PF_Err_BAD_CALLBACK_PARAM;
    for (const Figure& figure : path->figures) {
        if (figure.points.empty()) continue;
        recording_.items.push_back({OverlayItem::Kind::Stroke, figure.points, figure.closed, shadow});
    }
    return PF_Err_NONE;
}

PF_Err OverlayCanvas::FillVertex(DRAWBOT_DrawRef ref, const A_FloatPoint* center, bool shadow)
{
    if (!center || !Mine(ref)) return PF_Err_BAD_CALLBACK_PARAM;
    recording_.items.push_back({OverlayItem::Kind::Vertex, {OverlayPoint{center->x, center->y}}, false, shadow});
    return PF_Err_NONE;
}

// ---- session ----

OverlaySession::OverlaySession(Host& host, PF_WindowType window)
    : host_(host), window_(window), canvas_(host.balance())
{
    context_.magic = 0x50494C4F;  // 'PILO'
}

void OverlaySession::SetView(const OverlayView& view)
{
    // Checks come before the assignment, so a rejected view leaves the old one in force.
    if (!PositiveFinite(view.layer_scale) || !PositiveFinite(view.zoom))
        throw std::invalid_argument("layer scale and window zoom must be positive");
    if (!std::isfinite(view.layer_x) || !std::isfinite(view.layer_y) || !std::isfinite(view.pan_x) ||
        !std::isfinite(view.pan_y))
        throw std::invalid_argument("layer position and window pan must be finite");
    view_ = view;
}

// Runs one event from start to end. The window is read at this point, so SetWindow takes effect
// with the next event.
OverlayEventResult OverlaySession::Send(PF_EventType type, PF_EventOutFlags flags_before)
{
    context_.w_type = window_;
    canvas_.Begin(window_);
    PF_EventExtra extra{};
    // The address of a member, hence the same handle for each event of this session; Map compares
    // against it.
    extra.contextH = &context_ptr_;
    extra.e_type = type;
    extra.evt_out_flags = flags_before;
    extra.cbs.refcon = this;
    extra.cbs.layer_to_comp = LayerToCompCallback;
    extra.cbs.comp_to_layer = CompToLayerCallback;
    extra.cbs.source_to_frame = SourceToFrameCallback;
    extra.cbs.frame_to_source = FrameToSourceCallback;

    // Both scopes must surround host_.Send. They unwind in reverse order: downsampling is restored
    // first, then the previous overlay.
    ActiveOverlayScope scope(&canvas_, extra.contextH);
    FullResolutionScope full_resolution(host_);
    PF_OutData out{};
    OverlayEventResult result;
    result.err = host_.Send(PF_Cmd_EVENT, out, &extra);
    // Read after the call to pick up the effect's changes; if it made none, flags_before comes
    // back.
    result.out_flags = extra.evt_out_flags;
    return result;
}

// Shared body of the four coordinate callbacks: checks the point and context, passes the gate,
// then transforms the point in place.
template <class Transform>
PF_Err OverlaySession::Map(const char* site, PF_ContextH context, PF_FixedPoint* pt, Transform transform)
{
    if (!pt) return PF_Err_BAD_CALLBACK_PARAM;
    if (context != &context_ptr_) {
        host_.balance().Fault(std::string(site) + " with a foreign context");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A failing callback leaves the point as it was; a no-result fault leaves it working.
    const HostCall call = EnterCall(site, host_);
    if (call.Erred()) return call.fault.code;
    // The point is 16.16 fixed point. With layer_x 100 and layer_scale 2, layer_to_comp reads
    // 688128 as 10.5, maps it to 121 and stores 7929856.
    const OverlayPoint p = transform(OverlayPoint{FixedToDouble(pt->x), FixedToDouble(pt->y)});
    pt->x = RoundToFixed(p.x);
    pt->y = RoundToFixed(p.y);
    return PF_Err_NONE;
}

// refcon is the session that Send stored. The two A_long arguments are ignored, since the view
// does not vary with time.
PF_Err OverlaySession::LayerToCompCallback(void* refcon, PF_ContextH context, A_long, A_long, PF_FixedPoint* pt)
{
    auto* self = static_cast<OverlaySession*>(refcon);
    return self->Map("cb:layer_to_comp", context, pt, [self](OverlayPoint p) { return self->view_.LayerToComp(p); });
}

PF_Err OverlaySession::CompToLayerCallback(void* refcon, PF_ContextH context, A_long, A_long, PF_FixedPoint* pt)
{
    auto* self = static_cast<OverlaySession*>(refcon);
    return self->Map("cb:comp_to_layer", context, pt, [self](OverlayPoint p) { return self->view_.CompToLayer(p); });
}

// The frame callbacks differ from the layer ones only in signature and in using pan and zoom
// instead of layer position and scale.
PF_Err OverlaySession::SourceToFrameCallback(void* refcon, PF_ContextH context, PF_FixedPoint* pt)
{
    auto* self = static_cast<OverlaySession*>(refcon);
    return self->Map("cb:source_to_frame", context, pt,
                     [self](OverlayPoint p) { return self->view_.SourceToFrame(p); });
}

PF_Err OverlaySession::FrameToSourceCallback(void* refcon, PF_ContextH context, PF_FixedPoint* pt)
{
    auto* self = static_cast<OverlaySession*>(refcon);
    return self->Map("cb:frame_to_source", context, pt,
                     [self](OverlayPoint p) { return self->view_.FrameToSource(p); });
}

}  // namespace pilo
