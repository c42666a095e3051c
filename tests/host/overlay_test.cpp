// The overlay as the host's composition and layer windows see it: strokes and markers in frame coordinates,
// the event's result and out flags, and the balance of suites and paths.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/params.h"
#include "host_fixture.h"
#include "overlay/overlay.h"
#include "overlay/overlay_json.h"
#include "params/param_text.h"

using pilo::FaultMode;
using pilo::OverlayItem;
using pilo::OverlayPoint;
using pilo::OverlaySession;
using pilo::OverlayView;

namespace {

constexpr int kW = 200;
constexpr int kH = 100;
const double kDiagonal = std::sqrt(double(kW) * kW + double(kH) * kH);
const double kMargin = kDiagonal * 0.04 + 8.0;
constexpr double kTol = 1e-3;
constexpr float kVertexSize = 5.0f;

using Kind = OverlayItem::Kind;

// Item shapes in drawing order: a stroke's point count (negative when closed), 0 for a vertex marker.
std::vector<int> Shape(const pilo::OverlayRecording& rec)
{
    std::vector<int> out;
    for (const auto& item : rec.items) {
        const int n = static_cast<int>(item.points.size());
        out.push_back(item.kind == Kind::Vertex ? 0 : (item.closed ? -n : n));
    }
    return out;
}

bool Near(const OverlayPoint& p, double x, double y, double tol = kTol)
{
    return std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol;
}

::testing::AssertionResult At(const OverlayPoint& p, double x, double y, double tol = kTol)
{
    if (Near(p, x, y, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is not (" << x << ", " << y << ")";
}

double Distance(const OverlayPoint& a, const OverlayPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

class OverlayTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host->SetLayerSize(kW, kH);
        session = std::make_unique<OverlaySession>(*host);
        session->SetVertexSize(kVertexSize);
        // Axis up from the middle of the layer.
        Set({{"Gradient Center", "100,50"}, {"Gradient Rotation", "0"}});
    }

    void Set(const std::string& name, const std::string& value)
    {
        const int index = host->params().Find(name);
        ASSERT_GE(index, 0) << name;
        host->params().SetValue(index, pilo::ParseParamValue(host->params().at(index), value));
    }

    void Set(const std::vector<std::pair<const char*, const char*>>& values)
    {
        for (const auto& [name, value] : values) Set(name, value);
    }

    // A draw event in the layer window; the event must succeed and be reported handled.
    const pilo::OverlayRecording& Draw()
    {
        const pilo::OverlayEventResult result = session->Draw();
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.out_flags, PF_EO_HANDLED_EVENT);
        return session->recording();
    }

    std::vector<std::string> CoordinateCalls()
    {
        std::vector<std::string> calls;
        for (const auto& call : host->faults().StopRecording())
            if (call.site == "cb:layer_to_comp" || call.site == "cb:source_to_frame") calls.push_back(call.site);
        return calls;
    }

    std::unique_ptr<OverlaySession> session;
};

// ---- which events are drawn ----

TEST_F(OverlayTest, OnlyDrawEventsOfCompAndLayerWindowsAreHandled)
{
    struct Case {
        PF_EventType type;
        PF_WindowType window;
    };
    const Case ignored[] = {
        {PF_Event_NEW_CONTEXT, PF_Window_COMP},   {PF_Event_ACTIVATE, PF_Window_LAYER},
        {PF_Event_DO_CLICK, PF_Window_COMP},      {PF_Event_DRAG, PF_Window_LAYER},
        {PF_Event_DEACTIVATE, PF_Window_COMP},    {PF_Event_CLOSE_CONTEXT, PF_Window_LAYER},
        {PF_Event_IDLE, PF_Window_COMP},          {PF_Event_ADJUST_CURSOR, PF_Window_LAYER},
        {PF_Event_KEYDOWN, PF_Window_COMP},       {PF_Event_MOUSE_EXITED, PF_Window_LAYER},
        {PF_Event_DRAW, PF_Window_EFFECT},        {PF_Event_DRAW, PF_Window_NONE},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(testing::Message() << "event " << c.type << " window " << c.window);
        session->SetWindow(c.window);
        const auto result = session->Send(c.type, PF_EO_UPDATE_NOW);
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.out_flags, PF_EO_UPDATE_NOW);
        EXPECT_TRUE(session->recording().items.empty());
    }
    EXPECT_EQ(host->balance().Acquired(pilo::kSuite), 0);

    for (PF_WindowType window : {PF_Window_COMP, PF_Window_LAYER}) {
        session->SetWindow(window);
        const auto result = session->Send(PF_Event_DRAW, PF_EO_UPDATE_NOW);
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.out_flags, PF_EO_HANDLED_EVENT);
        EXPECT_FALSE(session->recording().items.empty());
    }
}

TEST_F(OverlayTest, EventWithoutRecordOrContextIsIgnored)
{
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_EVENT, out, nullptr), PF_Err_NONE);

    PF_EventExtra extra{};
    extra.e_type = PF_Event_DRAW;
    extra.evt_out_flags = PF_EO_ALWAYS_UPDATE;
    EXPECT_EQ(host->Send(PF_Cmd_EVENT, out, &extra), PF_Err_NONE);  // no contextH
    PF_Context* no_context = nullptr;
    extra.contextH = &no_context;
    EXPECT_EQ(host->Send(PF_Cmd_EVENT, out, &extra), PF_Err_NONE);  // contextH to nothing
    EXPECT_EQ(extra.evt_out_flags, PF_EO_ALWAYS_UPDATE);
    EXPECT_EQ(host->balance().Acquired(pilo::kSuite), 0);
}

TEST_F(OverlayTest, HandledWithoutDrawingInPremiereOrWithoutDrawingReference)
{
    host->SetApplId(('P' << 24) | ('r' << 16) | ('M' << 8) | 'r');
    EXPECT_TRUE(Draw().items.empty());
    host->SetApplId(('P' << 24) | ('r' << 16) | ('M' << 8) | 'x');
    EXPECT_FALSE(Draw().items.empty());

    host->faults().Clear();
    host->faults().FailCall("cb:PF_GetDrawingReference", 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    host->faults().FailCall("cb:PF_GetDrawingReference", 2, PF_Err_NONE, FaultMode::NoResult);
    EXPECT_TRUE(Draw().items.empty());
    EXPECT_TRUE(Draw().items.empty());
    EXPECT_FALSE(Draw().items.empty());
}

// ---- the drawing plan ----

struct DrawingPlanCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> params;
    std::vector<int> shape;  // see Shape()
};

const DrawingPlanCase kDrawingPlanCases[] = {
    {"linear", {{"Gradient Geometry", "Linear"}}, {2, 2, 2, 3, 0, 0}},
    {"linear_two_points", {{"Gradient Geometry", "Linear"}, {"Coord Mode", "Two Points"}}, {2, 2, 2, 3, 0, 0}},
    // Level 0 has radius 0 and draws nothing.
    {"ellipse", {{"Gradient Geometry", "Ellipse"}}, {-96, 2, 3, 0, 0}},
    {"rectangle", {{"Gradient Geometry", "Rectangle"}}, {-4, 2, 3, 0, 0}},
    {"polygon_5", {{"Gradient Geometry", "Polygon"}, {"Form Points", "5"}}, {-5, 2, 3, 0, 0}},
    {"polygon_64", {{"Gradient Geometry", "Polygon"}, {"Form Points", "64"}}, {-64, 2, 3, 0, 0}},
    // Two lines, no axis mark, no arrowhead, only the centre marker.
    {"polygon_2", {{"Gradient Geometry", "Polygon"}, {"Form Points", "2"}}, {2, 2, 0}},
    {"angular", {{"Gradient Geometry", "Angular"}}, {2, 2, 97, 3, 0, 0}},
    {"angular_2", {{"Gradient Geometry", "Angular"}, {"Form Divisions", "2"}}, {2, 2, 49, 3, 0, 0}},
    {"angular_96_7", {{"Gradient Geometry", "Angular"}, {"Form Divisions", "13.714285714285714"}},
     {2, 2, 9, 3, 0, 0}},
    {"angular_5", {{"Gradient Geometry", "Angular"}, {"Form Divisions", "5"}}, {2, 2, 21, 3, 0, 0}},
    {"angular_96", {{"Gradient Geometry", "Angular"}, {"Form Divisions", "96"}}, {2, 2, 2, 3, 0, 0}},
    {"angular_512", {{"Gradient Geometry", "Angular"}, {"Form Divisions", "512"}}, {2, 2, 2, 3, 0, 0}},
};

// Each case on an instance of its own; the tear-down checks its balance sheet.
class DrawingPlanTest : public OverlayTest, public ::testing::WithParamInterface<DrawingPlanCase> {};

TEST_P(DrawingPlanTest, PerShape)
{
    Set({{"Gradient Size", "30"}});
    Set(GetParam().params);
    EXPECT_EQ(Shape(Draw()), GetParam().shape);
    for (const auto& item : session->recording().items) EXPECT_TRUE(item.shadow);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DrawingPlanTest, ::testing::ValuesIn(kDrawingPlanCases),
                         [](const ::testing::TestParamInfo<DrawingPlanCase>& info) { return info.param.name; });

TEST_F(OverlayTest, LinearTwoPointsRunsFromStartToEnd)
{
    Set({{"Coord Mode", "Two Points"}, {"Gradient Start", "40,50"}, {"Gradient End", "160,50"}});
    const auto& rec = Draw();
    ASSERT_EQ(Shape(rec), (std::vector<int>{2, 2, 2, 3, 0, 0}));
    // Isolines are vertical lines through Start and End, spanning the layer plus the margin, top to bottom.
    EXPECT_TRUE(At(rec.items[0].points[0], 40, -kMargin));
    EXPECT_TRUE(At(rec.items[0].points[1], 40, kH + kMargin));
    EXPECT_TRUE(At(rec.items[1].points[0], 160, -kMargin));
    EXPECT_TRUE(At(rec.items[1].points[1], 160, kH + kMargin));
    EXPECT_TRUE(At(rec.items[2].points[0], 40, 50));
    EXPECT_TRUE(At(rec.items[2].points[1], 160, 50));
    // The arrowhead: an open V of 2.6 x 1.3 vertex sizes pointing along the axis, tip at End.
    const auto& head = rec.items[3].points;
    EXPECT_FALSE(rec.items[3].closed);
    EXPECT_TRUE(At(head[0], 160 - 2.6 * kVertexSize, 50 + 1.3 * kVertexSize));
    EXPECT_TRUE(At(head[1], 160, 50));
    EXPECT_TRUE(At(head[2], 160 - 2.6 * kVertexSize, 50 - 1.3 * kVertexSize));
    // Markers at Start and at the midpoint.
    EXPECT_TRUE(At(rec.items[4].points[0], 40, 50));
    EXPECT_TRUE(At(rec.items[5].points[0], 100, 50));
}

TEST_F(OverlayTest, InnerColourStopsHaveIsolinesOfTheirOwn)
{
    // Stops 2 to 4 in use at 25 %, 50 % and 50 % again; Stop 5, beyond the count, at 75 %.
    Set({{"Coord Mode", "Two Points"}, {"Gradient Start", "40,50"}, {"Gradient End", "160,50"}, {"Stop Count", "5"},
         {"Stop 2 Position", "25"}, {"Stop 3 Position", "50"}, {"Stop 4 Position", "50"}, {"Stop 5 Position", "75"}});
    const auto& rec = Draw();
    // The start and end isolines, one per distinct inner position, then the axis mark, arrowhead and markers.
    ASSERT_EQ(Shape(rec), (std::vector<int>{2, 2, 2, 2, 2, 3, 0, 0}));
    EXPECT_TRUE(At(rec.items[2].points[0], 70, -kMargin));
    EXPECT_TRUE(At(rec.items[2].points[1], 70, kH + kMargin));
    EXPECT_TRUE(At(rec.items[3].points[0], 100, -kMargin));
    EXPECT_TRUE(At(rec.items[4].points[0], 40, 50));
    EXPECT_TRUE(At(rec.items[4].points[1], 160, 50));

    // A radial shape: a stop halfway is the ellipse at half the size; stops at 0 % and 100 % lie on the start
    // and end isolines and add none.
    Set({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "40"}, {"Stop Count", "5"}, {"Stop 2 Position", "0"},
         {"Stop 3 Position", "50"}, {"Stop 4 Position", "100"}});
    const auto& radial = Draw();
    ASSERT_EQ(Shape(radial), (std::vector<int>{-96, -96, 2, 3, 0, 0}));
    EXPECT_TRUE(At(radial.items[0].points[0], 100, 10));  // level 1: C + 40 u, axis up
    EXPECT_TRUE(At(radial.items[1].points[0], 100, 30));  // Stop 3: C + 20 u

    // Two stops: the overlay as it always was.
    Set("Stop Count", "2");
    EXPECT_EQ(Shape(Draw()), (std::vector<int>{-96, 2, 3, 0, 0}));
}

TEST_F(OverlayTest, TwoPointsOnlyPlacesTheLinearShape)
{
    // Start and End are ignored by every other shape: the ellipse stays around the centre.
    Set({{"Gradient Geometry", "Ellipse"}, {"Coord Mode", "Two Points"}, {"Gradient Start", "10,10"},
         {"Gradient End", "20,10"}, {"Gradient Size", "30"}});
    const auto vertices = Draw().Vertices();
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_TRUE(At(vertices[1], 100, 50));
    EXPECT_TRUE(At(session->recording().items[0].points[0], 100, 20));  // C + r*u, axis up
}

TEST_F(OverlayTest, CoincidentStartAndEndPointUp)
{
    Set({{"Coord Mode", "Two Points"}, {"Gradient Start", "70,30"}, {"Gradient End", "70,30"}});
    const auto& rec = Draw();
    ASSERT_EQ(Shape(rec), (std::vector<int>{2, 2, 2, 3, 0, 0}));
    // Size 0.01, angle 0: horizontal isolines 0.01 apart and an axis mark pointing up.
    EXPECT_TRUE(At(rec.items[0].points[0], -kMargin, 30.005));
    EXPECT_TRUE(At(rec.items[0].points[1], kW + kMargin, 30.005));
    const auto& axis = rec.items[2].points;
    EXPECT_NEAR(axis[0].x, 70, kTol);
    EXPECT_LT(axis[1].y, axis[0].y);
    EXPECT_TRUE(At(rec.items[3].points[1], 70, 29.995));
}

TEST_F(OverlayTest, ClippedLinesKeepTheirParameterOrder)
{
    struct Case {
        const char* rotation;
        const char* center;
        OverlayPoint first, second;
    };
    const Case cases[] = {
        // Axis right: vertical isolines from the top to the bottom of the expanded layer.
        {"90", "100,50", {85, -kMargin}, {85, kH + kMargin}},
        // Axis left: the same line traced bottom to top, since t grows upward now.
        {"270", "100,50", {115, kH + kMargin}, {115, -kMargin}},
        // Axis up, far below the layer: the line misses the expanded rectangle and spans only -m..m.
        {"0", "100,1000", {100 - kMargin, 1015}, {100 + kMargin, 1015}},
        // A tilted line crossing the layer: clipped at the expanded rectangle, at least m each side.
        {"45", "100,50", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Set({{"Gradient Size", "30"}, {"Gradient Rotation", c.rotation}, {"Gradient Center", c.center}});
        const auto& line = Draw().items[0].points;
        ASSERT_EQ(line.size(), 2u);
        if (std::string(c.rotation) == "45") {
            // Direction (cos, sin) of 45 degrees: the first point is up-left, both on the expanded border.
            EXPECT_LT(line[0].x, line[1].x);
            EXPECT_LT(line[0].y, line[1].y);
            for (const auto& p : line) {
                const bool on_border = std::fabs(p.x + kMargin) < kTol || std::fabs(p.x - kW - kMargin) < kTol ||
                                       std::fabs(p.y + kMargin) < kTol || std::fabs(p.y - kH - kMargin) < kTol;
                EXPECT_TRUE(on_border) << p.x << ", " << p.y;
            }
            continue;
        }
        EXPECT_TRUE(At(line[0], c.first.x, c.first.y));
        EXPECT_TRUE(At(line[1], c.second.x, c.second.y));
    }
}

TEST_F(OverlayTest, RadialIsolinesStartOnTheAxis)
{
    Set({{"Gradient Size", "20"}, {"Gradient Rotation", "90"}, {"Form Aspect Ratio", "50"}});
    // Ellipse: 96 points, the first at C + r*u; the cross radius is aspect x r.
    Set("Gradient Geometry", "Ellipse");
    auto items = Draw().items;
    ASSERT_EQ(items[0].points.size(), 96u);
    EXPECT_TRUE(At(items[0].points[0], 120, 50));
    EXPECT_TRUE(At(items[0].points[24], 100, 60));
    EXPECT_TRUE(At(items[0].points[48], 80, 50));

    Set("Gradient Geometry", "Rectangle");
    items = Draw().items;
    const OverlayPoint corners[4] = {{120, 60}, {120, 40}, {80, 40}, {80, 60}};
    ASSERT_EQ(items[0].points.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(At(items[0].points[i], corners[i].x, corners[i].y)) << i;

    // Polygon: vertex 0 on the axis, circumradius r whatever the aspect ratio.
    Set({{"Gradient Geometry", "Polygon"}, {"Form Points", "3"}});
    items = Draw().items;
    ASSERT_EQ(items[0].points.size(), 3u);
    EXPECT_TRUE(At(items[0].points[0], 120, 50));
    for (const auto& p : items[0].points) EXPECT_NEAR(Distance(p, {100, 50}), 20, kTol);
    // Axis mark from the centre to the vertex on the axis, both markers at the centre.
    EXPECT_TRUE(At(items[1].points[0], 100, 50));
    EXPECT_TRUE(At(items[1].points[1], 120, 50));
    EXPECT_TRUE(At(items[3].points[0], 100, 50));
    EXPECT_TRUE(At(items[4].points[0], 100, 50));
}

TEST_F(OverlayTest, PolygonWithTwoPointsDrawsParallelLines)
{
    Set({{"Gradient Geometry", "Polygon"}, {"Form Points", "2"}, {"Gradient Size", "30"},
         {"Form Aspect Ratio", "300"}});
    const auto& rec = Draw();
    ASSERT_EQ(Shape(rec), (std::vector<int>{2, 2, 0}));
    // Axis up: lines at x = 100 +- 30, traced bottom to top.
    EXPECT_TRUE(At(rec.items[0].points[0], 130, kH + kMargin));
    EXPECT_TRUE(At(rec.items[0].points[1], 130, -kMargin));
    EXPECT_TRUE(At(rec.items[1].points[0], 70, kH + kMargin));
    EXPECT_TRUE(At(rec.items[2].points[0], 100, 50));
}

TEST_F(OverlayTest, OffsetMovesIsolinesAndAxisMark)
{
    struct Case {
        const char* name;
        const char* offset;
        const char* speed;
        double seconds;
        std::vector<int> shape;
        double first_radius;      // of the first stroke, 0 when none
        double axis_from, axis_to;  // distances from the centre along the axis
    };
    const Case cases[] = {
        // Level 0 has a negative radius and is skipped; the axis mark starts at the centre.
        {"offset -0.5", "-0.5", "0", 0, {-96, 2, 3, 0, 0}, 10, 0, 10},
        // Speed x time: offset 3 puts level 0 at 3 sizes.
        {"speed 2 at 1.5 s", "0", "2", 1.5, {-96, -96, 2, 3, 0, 0}, 60, 60, 80},
        {"speed -1 at 0.25 s", "0.5", "-1", 0.25, {-96, -96, 2, 3, 0, 0}, 5, 5, 25},
        // Both radii negative: no isoline; the axis mark collapses to the centre, so no arrowhead,
        // but both markers.
        {"offset -1.5", "-1.5", "0", 0, {2, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "20"}, {"Gradient Offset", c.offset},
             {"Gradient Speed", c.speed}});
        host->SetTime(c.seconds);
        const auto& rec = Draw();
        ASSERT_EQ(Shape(rec), c.shape);
        if (c.first_radius > 0) {
            EXPECT_TRUE(At(rec.items[0].points[0], 100, 50 - c.first_radius));
        }
        const auto& axis = rec.items[c.first_radius > 0 ? c.shape.size() - 4 : 0].points;
        EXPECT_TRUE(At(axis[0], 100, 50 - c.axis_from));
        EXPECT_TRUE(At(axis[1], 100, 50 - c.axis_to));
        ASSERT_EQ(rec.Vertices().size(), 2u);
        EXPECT_TRUE(At(rec.Vertices()[0], 100, 50 - c.axis_from));
        EXPECT_TRUE(At(rec.Vertices()[1], 100, 50));
    }
}

TEST_F(OverlayTest, LinearOffsetShiftsAlongTheAxis)
{
    Set({{"Gradient Size", "40"}, {"Gradient Rotation", "90"}, {"Gradient Offset", "-0.5"}});
    const auto& rec = Draw();
    // Levels at t = -40 and 0; the axis mark between them; the start marker at t = -40.
    EXPECT_NEAR(rec.items[0].points[0].x, 60, kTol);
    EXPECT_NEAR(rec.items[1].points[0].x, 100, kTol);
    EXPECT_TRUE(At(rec.items[2].points[0], 60, 50));
    EXPECT_TRUE(At(rec.items[2].points[1], 100, 50));
    EXPECT_TRUE(At(rec.Vertices()[0], 60, 50));
}

TEST_F(OverlayTest, AngularArcAndRays)
{
    const double radius = kDiagonal * 0.125;
    // One division: both rays point up, to the top of the expanded layer; the arc is a full circle that
    // starts and ends on the axis, the start marker at its start.
    Set("Gradient Geometry", "Angular");
    auto rec = Draw();
    EXPECT_TRUE(At(rec.items[0].points[0], 100, 50));
    EXPECT_TRUE(At(rec.items[0].points[1], 100, -kMargin));
    const auto arc = rec.items[2].points;
    ASSERT_EQ(arc.size(), 97u);
    EXPECT_TRUE(At(arc.front(), 100, 50 - radius));
    EXPECT_TRUE(At(arc.back(), 100, 50 - radius));
    EXPECT_TRUE(At(arc[24], 100 + radius, 50));  // clockwise
    EXPECT_TRUE(At(rec.items[3].points[1], arc.back().x, arc.back().y));
    EXPECT_TRUE(At(rec.Vertices()[0], 100, 50 - radius));

    // Four divisions counter-clockwise: the level-1 ray points left, the arc runs anticlockwise to it.
    Set({{"Form Divisions", "4"}, {"Form Direction", "Counter-clockwise"}});
    rec = Draw();
    EXPECT_TRUE(At(rec.items[1].points[1], -kMargin, 50));
    const auto ccw = rec.items[2].points;
    ASSERT_EQ(ccw.size(), 25u);
    for (const auto& p : ccw) EXPECT_LE(p.x, 100 + kTol);
    EXPECT_TRUE(At(ccw.back(), 100 - radius, 50));
    const auto& head = rec.items[3].points;
    EXPECT_TRUE(At(head[1], 100 - radius, 50));
    // The V opens back along the arc: its arms lie above the tip, where the arc came from.
    EXPECT_LT(head[0].y, head[1].y);
    EXPECT_LT(head[2].y, head[1].y);
}

TEST_F(OverlayTest, AngularRayPointingAwayFromTheLayer)
{
    struct Case {
        int width, height;
        double length;
    };
    const Case cases[] = {
        {200, 100, kDiagonal * 0.125},                 // diagonal / 8 beats the margin
        {40, 30, std::sqrt(40.0 * 40 + 30 * 30) * 0.04 + 8},  // the margin beats diagonal / 8
    };
    for (const Case& c : cases) {
        host->SetLayerSize(c.width, c.height);
        Set({{"Gradient Geometry", "Angular"}, {"Gradient Center", "-100,10"}, {"Gradient Rotation", "270"}});
        const auto& ray = Draw().items[0].points;
        EXPECT_TRUE(At(ray[0], -100, 10));
        EXPECT_TRUE(At(ray[1], -100 - c.length, 10)) << c.width;
    }
}

TEST_F(OverlayTest, ArrowheadKeepsItsScreenSize)
{
    struct Case {
        float host_size;
        bool fail;
        double zoom;
        double expected;  // vertex size used
    };
    const Case cases[] = {{6, false, 1, 6}, {6, false, 3, 6}, {1, false, 1, 2}, {6, true, 1, 4}};
    Set({{"Gradient Rotation", "90"}, {"Gradient Size", "40"}});
    session->SetWindow(PF_Window_COMP);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.host_size << " zoom " << c.zoom << (c.fail ? " failing" : ""));
        session->SetVertexSize(c.host_size);
        OverlayView view;
        view.zoom = c.zoom;
        session->SetView(view);
        host->faults().Clear();
        if (c.fail) host->faults().FailCall("cb:PF_GetPreferredVertexSize", 0, PF_Err_OUT_OF_MEMORY);
        const auto& head = Draw().items[3].points;
        const double tip_x = 120 * c.zoom;
        EXPECT_TRUE(At(head[1], tip_x, 50 * c.zoom));
        EXPECT_TRUE(At(head[0], tip_x - 2.6 * c.expected, 50 * c.zoom + 1.3 * c.expected, 1e-3 * c.zoom));
        EXPECT_TRUE(At(head[2], tip_x - 2.6 * c.expected, 50 * c.zoom - 1.3 * c.expected, 1e-3 * c.zoom));
    }
}

// ---- windows and coordinate callbacks ----

TEST_F(OverlayTest, CompositionWindowMapsThroughLayerPlacementAndZoom)
{
    OverlayView view;
    view.layer_x = 10;
    view.layer_y = 20;
    view.layer_scale = 2;
    view.zoom = 0.5;
    view.pan_x = 3;
    view.pan_y = 4;
    session->SetView(view);
    Set({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "10"}});

    session->SetWindow(PF_Window_COMP);
    host->faults().StartRecording();
    auto rec = Draw();
    auto calls = CoordinateCalls();
    // Centre (100, 50) -> composition (210, 120) -> frame (108, 64).
    EXPECT_EQ(rec.window, PF_Window_COMP);
    EXPECT_TRUE(At(rec.Vertices().back(), 108, 64));
    ASSERT_EQ(calls.size() % 2, 0u);
    ASSERT_FALSE(calls.empty());
    for (size_t i = 0; i < calls.size(); i += 2) {
        EXPECT_EQ(calls[i], "cb:layer_to_comp");
        EXPECT_EQ(calls[i + 1], "cb:source_to_frame");
    }
    // 96 ellipse points, axis mark 2, F T B, centre.
    EXPECT_EQ(calls.size(), 2u * (96 + 2 + 3 + 1));

    // The layer window shows the layer itself: only source_to_frame.
    session->SetWindow(PF_Window_LAYER);
    host->faults().StartRecording();
    rec = Draw();
    calls = CoordinateCalls();
    EXPECT_EQ(rec.window, PF_Window_LAYER);
    EXPECT_TRUE(At(rec.Vertices().back(), 3 + 50, 4 + 25));
    EXPECT_EQ(calls, std::vector<std::string>(96 + 2 + 3 + 1, "cb:source_to_frame"));
}

TEST_F(OverlayTest, EventsSeeTheLayerAtFullResolution)
{
    // Rendering at half resolution does not shrink the overlay: the window's zoom does that.
    host->SetDownsample(PF_RationalScale{1, 2}, PF_RationalScale{1, 2});
    Set({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "10"}, {"Gradient Center", "120,60"}});
    EXPECT_TRUE(At(Draw().Vertices().back(), 120, 60));
    EXPECT_EQ(host->MakeInData().downsample_x.den, 2u);
    EXPECT_EQ(host->MakeInData().downsample_y.den, 2u);
}

TEST_F(OverlayTest, CoordinateCallbackFailuresAreIgnored)
{
    OverlayView view;
    view.zoom = 2;
    session->SetView(view);
    Set({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "10"}});
    host->faults().FailCall("cb:source_to_frame", 0, PF_Err_INTERNAL_STRUCT_DAMAGED);
    // The points stay as the failing callback left them: untransformed.
    const auto& rec = Draw();
    EXPECT_EQ(Shape(rec), (std::vector<int>{-96, 2, 3, 0, 0}));
    EXPECT_TRUE(At(rec.Vertices().back(), 100, 50));
}

TEST_F(OverlayTest, CoordinatesAreClampedBeforeFixedPoint)
{
    // A square of half-side 10000 around x = 30000: its right corners lie at x = 40000.
    Set({{"Gradient Geometry", "Rectangle"}, {"Gradient Size", "10000"}, {"Gradient Center", "30000,50"}});
    auto rec = Draw();
    ASSERT_EQ(Shape(rec), (std::vector<int>{-4, 2, 3, 0, 0}));
    const OverlayPoint corners[4] = {{32000, -9950}, {20000, -9950}, {20000, 10050}, {32000, 10050}};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(At(rec.items[0].points[i], corners[i].x, corners[i].y)) << i;

    // Clamped in layer space, before the window transforms.
    OverlayView view;
    view.zoom = 0.5;
    session->SetView(view);
    session->SetWindow(PF_Window_COMP);
    rec = Draw();
    EXPECT_TRUE(At(rec.items[0].points[0], 16000, -4975));
    EXPECT_TRUE(At(rec.Vertices().back(), 15000, 25));
}

TEST_F(OverlayTest, NonFiniteParametersStillDrawFinitePoints)
{
    const auto set_float = [&](int index, double value) {
        PF_ParamDef def = host->params().at(index).def;
        def.u.fs_d.value = value;
        host->params().SetValue(index, def);
    };
    const double nan = std::nan("");
    const double inf = INFINITY;
    const double values[][4] = {{nan, nan, nan, nan}, {inf, -inf, inf, inf}, {1e300, 1e300, -1e300, 1e300}};
    for (const char* shape : {"Linear", "Ellipse", "Rectangle", "Polygon", "Angular"}) {
        for (const auto& v : values) {
            SCOPED_TRACE(testing::Message() << shape << " " << v[0]);
            Set("Gradient Geometry", shape);
            set_float(PARAM_SIZE, v[0]);
            set_float(PARAM_OFFSET, v[1]);
            set_float(PARAM_ASPECT, v[2]);
            set_float(PARAM_DIVISIONS, v[3]);
            for (const auto& item : Draw().items)
                for (const auto& p : item.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

// ---- failures ----

TEST_F(OverlayTest, FailedIsolineStopsTheWholePlan)
{
    for (const char* shape : {"Linear", "Ellipse", "Angular", "Polygon"}) {
        SCOPED_TRACE(shape);
        Set({{"Gradient Geometry", shape}, {"Form Points", "2"}});
        host->faults().Clear();
        host->faults().FailCall("cb:PF_StrokePath", 1, PF_Err_OUT_OF_MEMORY);
        EXPECT_TRUE(Draw().items.empty());
        EXPECT_EQ(host->balance().Outstanding(pilo::kDrawbotPath), 0);
    }
    // A failing second isoline: the first stays, nothing after it.
    Set("Gradient Geometry", "Linear");
    host->faults().Clear();
    host->faults().FailCall("cb:LineTo", 2, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(Shape(Draw()), (std::vector<int>{2}));
}

TEST_F(OverlayTest, StrokeFailuresCutThePlanShort)
{
    struct Case {
        const char* site;
        int nth;
        FaultMode mode;
        std::vector<int> shape;
    };
    // Linear draws: isoline 0, isoline 1, axis mark, arrowhead, start marker, centre marker.
    const std::vector<int> all = {2, 2, 2, 3, 0, 0};
    const Case cases[] = {
        {"cb:PF_StrokePath", 3, FaultMode::ErrorCode, {2, 2}},     // axis mark: no arrowhead, no markers
        {"cb:NewPath", 3, FaultMode::ErrorCode, {2, 2}},
        {"cb:MoveTo", 3, FaultMode::ErrorCode, {2, 2}},
        {"cb:PF_StrokePath", 4, FaultMode::ErrorCode, {2, 2, 2}},  // arrowhead: no markers
        {"cb:PF_FillVertex", 1, FaultMode::ErrorCode, {2, 2, 2, 3}},  // start marker: no centre marker
        {"cb:PF_FillVertex", 2, FaultMode::ErrorCode, {2, 2, 2, 3, 0}},  // centre marker: ignored
        // A null supplier or path skips that stroke without failing it.
        {"cb:GetSupplier", 1, FaultMode::NoResult, {2, 2, 3, 0, 0}},
        {"cb:NewPath", 3, FaultMode::NoResult, {2, 2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.site << " #" << c.nth);
        host->faults().Clear();
        host->faults().FailCall(c.site, c.nth, PF_Err_OUT_OF_MEMORY, c.mode);
        EXPECT_EQ(Shape(Draw()), c.shape);
        EXPECT_EQ(host->balance().Outstanding(pilo::kDrawbotPath), 0);
    }
    host->faults().Clear();
    EXPECT_EQ(Shape(Draw()), all);
}

TEST_F(OverlayTest, FailedCloseAbandonsTheClosedPath)
{
    Set({{"Gradient Geometry", "Rectangle"}, {"Gradient Size", "10"}});
    host->faults().FailCall("cb:Close", 1, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(Draw().items.empty());
    EXPECT_EQ(host->balance().Acquired(pilo::kDrawbotPath), 1);
}

TEST_F(OverlayTest, MissingSuiteFailsTheEventAndReleasesEverything)
{
    for (const char* suite : {kPFEffectCustomUISuite, kPFEffectCustomUIOverlayThemeSuite, kDRAWBOT_DrawSuite,
                              kDRAWBOT_SupplierSuite, kDRAWBOT_PathSuite}) {
        SCOPED_TRACE(suite);
        host->faults().Clear();
        host->faults().WithholdSuite(suite);
        const auto result = session->Send(PF_Event_DRAW, PF_EO_UPDATE_NOW);
        EXPECT_EQ(result.err, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(result.out_flags, PF_EO_UPDATE_NOW);
        EXPECT_TRUE(session->recording().items.empty());
        EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
    }
}

// ---- output ----

TEST_F(OverlayTest, JsonListsStrokesAndVertices)
{
    Set({{"Coord Mode", "Two Points"}, {"Gradient Start", "40.5,50"}, {"Gradient End", "160,50"}});
    session->SetWindow(PF_Window_COMP);
    Draw();
    const std::string text = pilo::OverlayJson(session->recording());
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["window"], "comp");
    // One object per stroke: two isolines, the axis mark and the arrowhead.
    ASSERT_EQ(json["strokes"].size(), 4u) << text;
    EXPECT_EQ(json["strokes"][0]["points"][0][0], 40.5);
    EXPECT_EQ(json["strokes"][0]["closed"], false);
    EXPECT_EQ(json["vertices"], nlohmann::json::parse("[[40.5, 50], [100.25, 50]]")) << text;
    // Coordinates are floats: written as the float's shortest decimal, not the double's 17 digits.
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]\\.[0-9]{10}"))) << text;
}
