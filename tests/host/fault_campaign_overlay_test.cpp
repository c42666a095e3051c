// The overlay's draw event under the fault campaign, in the composition and the layer window, for one
// representative parameter set per shape. The drawing is what the host records: strokes and vertex markers
// in frame coordinates, in drawing order.
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "common/params.h"
#include "fault_campaign.h"
#include "overlay/overlay.h"

namespace {

using namespace campaign;
using pilo::Host;
using pilo::OverlayItem;

std::string ItemText(const OverlayItem& item)
{
    std::string text = item.kind == OverlayItem::Kind::Vertex ? "vertex" : item.closed ? "closed stroke" : "stroke";
    if (item.shadow) text += " with shadow";
    char point[64];
    for (const pilo::OverlayPoint& p : item.points) {
        std::snprintf(point, sizeof point, " %.9g,%.9g", p.x, p.y);
        text += point;
    }
    return text;
}

Observed RunDraw(Host& h, PF_WindowType window)
{
    pilo::OverlaySession session(h, window);
    // The layer sits off the composition's origin, scaled, in a zoomed and panned window, so that a point
    // that misses a transform shows.
    pilo::OverlayView view;
    view.layer_x = 12;
    view.layer_y = -7;
    view.layer_scale = 1.5;
    view.zoom = 0.75;
    view.pan_x = 30;
    view.pan_y = 20;
    session.SetView(view);
    session.SetVertexSize(6);
    const pilo::OverlayEventResult r = session.Send(PF_Event_DRAW, PF_EO_NEVER_UPDATE);
    Observed o;
    o.result = r.err;
    o.before = {{"evt_out_flags", Hex(PF_EO_NEVER_UPDATE)}, {"items", "0"}};
    o.after = {{"evt_out_flags", Hex(r.out_flags)}, {"items", std::to_string(session.recording().items.size())}};
    for (size_t i = 0; i < session.recording().items.size(); ++i)
        o.after[Fact("item", static_cast<int>(i))] = ItemText(session.recording().items[i]);
    return o;
}

// Strokes and markers the host had recorded before the trace reached `position`.
int ItemsCompleteBefore(const References& refs)
{
    // A stroke is recorded by PF_StrokePath, a marker by PF_FillVertex; a path may hold one figure only here.
    int complete = 0;
    for (size_t i = 0; i < refs.position; ++i)
        if (refs.trace[i].site == "cb:PF_StrokePath" || refs.trace[i].site == "cb:PF_FillVertex") ++complete;
    return complete;
}

int FaultFreeItems(const References& refs)
{
    return std::stoi(refs.fault_free.at("items"));
}

// The drawing keeps the first `kept` items; nothing after them is drawn.
void DrawingStopsAfter(Expectation& e, const References& refs, int kept)
{
    e.Value("items", std::to_string(kept));
    for (int i = kept; i < FaultFreeItems(refs); ++i) e.Set(Fact("item", i), Rule::AsBefore);  // absent
}

// Item `missing` alone is not drawn; every later one moves up.
void DrawingLacks(Expectation& e, const References& refs, int missing)
{
    const int total = FaultFreeItems(refs);
    e.Value("items", std::to_string(total - 1));
    for (int i = missing; i + 1 < total; ++i) e.Value(Fact("item", i), refs.fault_free.at(Fact("item", i + 1)));
    e.Set(Fact("item", total - 1), Rule::AsBefore);
}

// Draw calls that only cut the plan short: the host still sees success and a handled event.
const std::set<std::string> kPlanCalls = {"cb:GetSupplier", "cb:NewPath", "cb:MoveTo", "cb:LineTo", "cb:Close",
                                          "cb:PF_StrokePath", "cb:PF_FillVertex"};
const std::set<std::string> kDrawSuites = {"suite:DRAWBOT Draw Suite", "suite:DRAWBOT Supplier Suite",
                                           "suite:DRAWBOT Path Suite",
                                           "suite:PF Effect Custom UI Overlay Theme Suite"};

Expectation DrawOracle(const FaultPoint& p, Mode mode, const References& refs)
{
    if (mode == Mode::Throw) return Thrown();
    Expectation e;
    if (p.site == "suite:PF Effect Custom UI Suite") return MissingSuite();
    if (kDrawSuites.count(p.site)) {
        // Raised from wherever it is first needed: what was drawn stays, the event is not reported handled.
        e.result = PF_Err_BAD_CALLBACK_PARAM;
        e.Set("evt_out_flags", Rule::AsBefore);
        DrawingStopsAfter(e, refs, ItemsCompleteBefore(refs));
    } else if (p.site == "cb:PF_GetDrawingReference") {
        DrawingStopsAfter(e, refs, 0);  // nothing to draw on, and still handled
    } else if ((p.site == "cb:GetSupplier" || p.site == "cb:NewPath") && mode == Mode::NoResult) {
        // No supplier or path is no failure: that one stroke is missing and the plan goes on.
        DrawingLacks(e, refs, ItemsCompleteBefore(refs));
    } else if (kPlanCalls.count(p.site)) {
        DrawingStopsAfter(e, refs, ItemsCompleteBefore(refs));
    } else if (p.site == "cb:layer_to_comp" || p.site == "cb:source_to_frame" ||
               p.site == "cb:PF_GetPreferredVertexSize") {
        // Ignored codes: a point stays where the callback left it, the arrowhead keeps the default size.
        for (int i = 0; i < FaultFreeItems(refs); ++i) e.Set(Fact("item", i), Rule::Unchecked);
    } else if (p.site != "cb:ReleaseObject") {
        ADD_FAILURE() << "the draw event made an unexpected call: " << p.site;
    }
    return e;
}

struct ShapeCase {
    const char* name;
    std::function<void(Host&)> set;
};

const ShapeCase kShapes[] = {
    {"Linear, two points",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
         HostControls(h).SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
         HostControls(h).SetPoint(PARAM_START, 30, 40);
         HostControls(h).SetPoint(PARAM_END, 170, 95.5);
     }},
    {"Linear, size and angle",
     [](Host& h) {
         HostControls(h).SetPoint(PARAM_CENTER, 100, 60);
         HostControls(h).SetAngle(PARAM_ROTATION, 200);
         HostControls(h).SetFloat(PARAM_SIZE, 80);
         HostControls(h).SetFloat(PARAM_OFFSET, 0.3);
     }},
    {"Ellipse",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
         HostControls(h).SetPoint(PARAM_CENTER, 90, 70);
         HostControls(h).SetAngle(PARAM_ROTATION, 30);
         HostControls(h).SetFloat(PARAM_SIZE, 50);
         HostControls(h).SetFloat(PARAM_ASPECT, 60);
         HostControls(h).SetFloat(PARAM_OFFSET, 0.25);  // both isolines have a radius
     }},
    {"Rectangle",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_RECTANGLE);
         HostControls(h).SetPoint(PARAM_CENTER, 110, 50);
         HostControls(h).SetAngle(PARAM_ROTATION, -15);
         HostControls(h).SetFloat(PARAM_SIZE, 40);
         HostControls(h).SetFloat(PARAM_ASPECT, 150);
     }},
    {"Polygon",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_POLYGON);
         HostControls(h).SetSlider(PARAM_POINTS, 5);
         HostControls(h).SetPoint(PARAM_CENTER, 80, 80);
         HostControls(h).SetFloat(PARAM_SIZE, 45);
     }},
    {"Polygon of two points",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_POLYGON);
         HostControls(h).SetSlider(PARAM_POINTS, 2);
         HostControls(h).SetPoint(PARAM_CENTER, 80, 80);
         HostControls(h).SetAngle(PARAM_ROTATION, 75);
         HostControls(h).SetFloat(PARAM_SIZE, 30);
     }},
    {"Angular",
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_ANGULAR);
         HostControls(h).SetPoint(PARAM_CENTER, 100, 60);
         HostControls(h).SetFloat(PARAM_DIVISIONS, 3);
         HostControls(h).SetPopup(PARAM_DIRECTION, DIRECTION_COUNTER_CLOCKWISE);
         HostControls(h).SetFloat(PARAM_SPEED, 0.5);
     }},
};

TEST(FaultCampaign, DrawEvent)
{
    for (const PF_WindowType window : {PF_Window_COMP, PF_Window_LAYER}) {
        const std::string command =
            std::string("EVENT draw (") + (window == PF_Window_COMP ? "composition" : "layer") + " window)";
        for (const ShapeCase& shape : kShapes) {
            Scenario s;
            s.command = command;
            s.variant = shape.name;
            s.prepare = [&shape](Host& h, bool) {
                h.SetLayerSize(200, 120);
                h.SetTime(1.5);
                shape.set(h);
            };
            s.run = [window](Host& h, bool) { return RunDraw(h, window); };
            s.oracle = DrawOracle;
            campaign::Run(s);
        }
        PrintTally(command);
    }
}

}  // namespace
