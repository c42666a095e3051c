// The host's composition and layer windows as the effect's overlay sees them: custom-UI events, the coordinate
// callbacks, and a drawing surface that records every path and vertex in frame coordinates.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi.h"

namespace pilo {

class Host;
class BalanceSheet;

struct OverlayPoint {
    double x = 0;
    double y = 0;
};

// One drawing operation, in the window's frame coordinates.
struct OverlayItem {
    enum class Kind { Stroke, Vertex };
    Kind kind = Kind::Stroke;
    std::vector<OverlayPoint> points;  // a vertex has exactly one
    bool closed = false;
    bool shadow = false;
};

// What the effect drew during one draw event, in drawing order.
struct OverlayRecording {
    PF_WindowType window = PF_Window_LAYER;
    float vertex_size = 0;  // the theme's vertex size, which is also the marker size
    std::vector<OverlayItem> items;

    std::vector<OverlayItem> Strokes() const;
    std::vector<OverlayPoint> Vertices() const;
};

// Where the layer sits in the composition, and how the window shows its source (the layer in the layer
// window, the composition in the composition window).
struct OverlayView {
    double layer_x = 0;  // composition position of the layer's top-left corner
    double layer_y = 0;
    double layer_scale = 1;
    double zoom = 1;  // window pixels per source pixel
    double pan_x = 0;  // window position of the source's origin
    double pan_y = 0;

    OverlayPoint LayerToComp(OverlayPoint p) const;
    OverlayPoint CompToLayer(OverlayPoint p) const;
    OverlayPoint SourceToFrame(OverlayPoint p) const;
    OverlayPoint FrameToSource(OverlayPoint p) const;
};

// The drawing surface of one window: hands out the drawing reference, its supplier and paths, and records what
// the effect strokes and fills. Paths are counted on the balance sheet until released.
class OverlayCanvas {
public:
    explicit OverlayCanvas(BalanceSheet& balance);
    ~OverlayCanvas();
    OverlayCanvas(const OverlayCanvas&) = delete;
    OverlayCanvas& operator=(const OverlayCanvas&) = delete;

    void Begin(PF_WindowType window);
    DRAWBOT_DrawRef reference() { return reinterpret_cast<DRAWBOT_DrawRef>(this); }
    float vertex_size() const { return vertex_size_; }
    void set_vertex_size(float size) { vertex_size_ = size; }
    const OverlayRecording& recording() const { return recording_; }

    // DrawBot and overlay-theme operations; a foreign or stale reference is reported as a fault.
    PF_Err GetSupplier(DRAWBOT_DrawRef ref, DRAWBOT_SupplierRef* supplier);
    PF_Err NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
    PF_Err ReleaseObject(DRAWBOT_ObjectRef object);
    PF_Err MoveTo(DRAWBOT_PathRef path, float x, float y);
    PF_Err LineTo(DRAWBOT_PathRef path, float x, float y);
    PF_Err Close(DRAWBOT_PathRef path);
    PF_Err StrokePath(DRAWBOT_DrawRef ref, DRAWBOT_PathRef path, bool shadow);
    PF_Err FillVertex(DRAWBOT_DrawRef ref, const A_FloatPoint* center, bool shadow);

private:
    struct Figure {
        std::vector<OverlayPoint> points;
        bool closed = false;
    };
    struct Path {
        std::string key;
        std::vector<Figure> figures;
    };
    Path* Find(DRAWBOT_PathRef path);
    bool Mine(DRAWBOT_DrawRef ref);
    DRAWBOT_SupplierRef supplier() { return reinterpret_cast<DRAWBOT_SupplierRef>(&supplier_tag_); }

    BalanceSheet& balance_;
    char supplier_tag_ = 0;
    float vertex_size_ = 5.0f;
    int next_path_ = 1;
    std::map<DRAWBOT_PathRef, std::unique_ptr<Path>> paths_;
    OverlayRecording recording_;
};

struct OverlayEventResult {
    PF_Err err = PF_Err_NONE;
    PF_EventOutFlags out_flags = PF_EO_NONE;
};

// Sends custom-UI events to the effect as one composition or layer window of the host would.
class OverlaySession {
public:
    explicit OverlaySession(Host& host, PF_WindowType window = PF_Window_LAYER);
    OverlaySession(const OverlaySession&) = delete;
    OverlaySession& operator=(const OverlaySession&) = delete;

    void SetWindow(PF_WindowType window) { window_ = window; }
    PF_WindowType window() const { return window_; }
    // Throws std::invalid_argument for a scale or zoom that is not positive and finite.
    void SetView(const OverlayView& view);
    const OverlayView& view() const { return view_; }
    // The theme's preferred vertex size, in frame pixels.
    void SetVertexSize(float size) { canvas_.set_vertex_size(size); }

    // One event at the host's current time and parameter values, at full resolution (the window's zoom,
    // not the render's downsampling, scales the drawing). `flags_before` is what the host puts in
    // evt_out_flags before the call. The recording is cleared first.
    OverlayEventResult Send(PF_EventType type, PF_EventOutFlags flags_before = PF_EO_NONE);
    OverlayEventResult Draw() { return Send(PF_Event_DRAW); }
    const OverlayRecording& recording() const { return canvas_.recording(); }

private:
    static PF_Err LayerToCompCallback(void* refcon, PF_ContextH context, A_long time, A_long scale,
                                      PF_FixedPoint* pt);
    static PF_Err CompToLayerCallback(void* refcon, PF_ContextH context, A_long time, A_long scale,
                                      PF_FixedPoint* pt);
    static PF_Err SourceToFrameCallback(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
    static PF_Err FrameToSourceCallback(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
    template <class Transform>
    PF_Err Map(const char* site, PF_ContextH context, PF_FixedPoint* pt, Transform transform);

    Host& host_;
    PF_WindowType window_;
    OverlayView view_;
    OverlayCanvas canvas_;
    PF_Context context_{};
    PF_Context* context_ptr_ = &context_;
};

// The canvas and context of the event running on this thread, for the suite functions, which get no context
// of their own. Null outside an event.
struct ActiveOverlay {
    OverlayCanvas* canvas = nullptr;
    PF_ContextH context = nullptr;
};
ActiveOverlay CurrentOverlay();

}  // namespace pilo
