// Stroke primitives against a minimal suite table: polylines longer than any parameter can produce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/params.h"
#include "overlay/strokes.h"

namespace {

// One stroked path as the fakes record it: the vertices in drawing order and whether Close was
// called on it.
struct Figure {
    std::vector<std::pair<float, float>> points;
    bool closed = false;
};
// What the fake suites saw; reset by each test.
std::vector<Figure> g_stroked;
// The single path under construction. NewPath empties it, MoveTo, LineTo and Close fill it
// whatever path handle they get, and StrokePath copies it, so two paths built at the same time
// would mix here.
Figure g_path;
int g_live_paths = 0;
// Its address serves as supplier, path and draw reference alike. The fakes ignore the handles they
// are passed, so it only has to be non-null.
char g_object;

A_Err GetSupplier(DRAWBOT_DrawRef, DRAWBOT_SupplierRef* out)
{
    *out = reinterpret_cast<DRAWBOT_SupplierRef>(&g_object);
    return 0;
}
A_Err NewPath(DRAWBOT_SupplierRef, DRAWBOT_PathRef* out)
{
    g_path = {};
    ++g_live_paths;
    *out = reinterpret_cast<DRAWBOT_PathRef>(&g_object);
    return 0;
}
// Counts down for an object of any kind, while only NewPath counts up, so a released supplier
// would also upset the balance that TearDown checks.
A_Err ReleaseObject(DRAWBOT_ObjectRef)
{
    --g_live_paths;
    return 0;
}
A_Err MoveTo(DRAWBOT_PathRef, float x, float y)
{
    // Assigning drops earlier points: a figure holds one subpath, starting at its latest MoveTo.
    g_path.points = {{x, y}};
    return 0;
}
A_Err LineTo(DRAWBOT_PathRef, float x, float y)
{
    g_path.points.emplace_back(x, y);
    return 0;
}
A_Err Close(DRAWBOT_PathRef)
{
    g_path.closed = true;
    return 0;
}
PF_Err StrokePath(const DRAWBOT_DrawRef, const DRAWBOT_PathRef, PF_Boolean)
{
    // Stored by value, because the next NewPath clears g_path.
    g_stroked.push_back(g_path);
    return 0;
}
PF_Err PreferredVertexSize(A_FpShort* size)
{
    *size = 4;
    return 0;
}
PF_Err FillVertex(const DRAWBOT_DrawRef, const A_FloatPoint*, PF_Boolean)
{
    return 0;
}

// These tables are filled by position, so the functions must stay in the order in which the suite
// structs declare their members.
const DRAWBOT_DrawbotSuite1 kDraw = {GetSupplier};
const DRAWBOT_SupplierSuite1 kSupplier = {NewPath, ReleaseObject};
const DRAWBOT_PathSuite1 kPath = {MoveTo, LineTo, Close};
const PF_EffectCustomUIOverlayThemeSuite1 kTheme = {PreferredVertexSize, StrokePath, FillVertex};

// A name outside these four yields a null suite and error 1.
SPErr Acquire(const char* name, A_long, const void** suite)
{
    *suite = nullptr;
    if (!std::strcmp(name, kDRAWBOT_DrawSuite)) *suite = &kDraw;
    if (!std::strcmp(name, kDRAWBOT_SupplierSuite)) *suite = &kSupplier;
    if (!std::strcmp(name, kDRAWBOT_PathSuite)) *suite = &kPath;
    if (!std::strcmp(name, kPFEffectCustomUIOverlayThemeSuite)) *suite = &kTheme;
    return *suite ? 0 : 1;
}
SPErr Release(const char*, A_long)
{
    return 0;
}

class HudStrokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_stroked.clear();
        g_live_paths = 0;
        in_data.width = 200;
        in_data.height = 100;
        in_data.time_scale = 600;
        in_data.pica_basicP = &basic;
        // contextH is a handle, a pointer to a pointer, so it needs context_ptr as a member that
        // lives as long as the test.
        extra.contextH = &context_ptr;
        extra.e_type = PF_Event_DRAW;
        context.w_type = PF_Window_LAYER;
    }
    // Every path made during a test must have been released by its end.
    void TearDown() override { EXPECT_EQ(g_live_paths, 0); }

    SPBasicSuite basic = {Acquire, Release};
    PF_InData in_data{};
    PF_Context context{};
    PF_Context* context_ptr = &context;
    PF_EventExtra extra{};
    DRAWBOT_DrawRef ref = reinterpret_cast<DRAWBOT_DrawRef>(&g_object);
};

TEST_F(HudStrokeTest, LongPolylinesAreCutTo97Points)
{
    double xs[120], ys[120];
    for (int i = 0; i < 120; ++i) {
        xs[i] = i;
        // Halves are exact in float, so the last point kept, index 96, can be compared for
        // equality with (96, -48).
        ys[i] = -i * 0.5;
    }
    AEGP_SuiteHandler suites(&basic);
    EXPECT_EQ(HudStroke(&in_data, &extra, suites, ref, xs, ys, 120, true), PF_Err_NONE);
    ASSERT_EQ(g_stroked.size(), 1u);
    const auto& points = g_stroked[0].points;
    ASSERT_EQ(points.size(), 97u);
    EXPECT_EQ(points.back(), std::make_pair(96.0f, -48.0f));
    EXPECT_TRUE(g_stroked[0].closed);

    // Fewer than two points draw nothing.
    EXPECT_EQ(HudStroke(&in_data, &extra, suites, ref, xs, ys, 1, false), PF_Err_NONE);
    // Still the one figure from the first call, as the list is not cleared in between.
    EXPECT_EQ(g_stroked.size(), 1u);
}

TEST_F(HudStrokeTest, PolygonBeyond97PointsKeepsItsFirst97Vertices)
{
    HudGeo geo = {};
    geo.shape = GEOMETRY_POLYGON;
    geo.center_x = 100;
    geo.center_y = 50;
    // With axis (0, -1) and cross (1, 0), vertex 0 is straight above the centre at (100, 40) and
    // the angle grows clockwise on screen. Vertex 96 is at 288 degrees, about (90.5, 46.9).
    geo.axis_y = -1;
    geo.cross_x = 1;
    geo.size = 10;
    geo.aspect = 1;
    geo.pixel_aspect = 1;
    geo.points = 120;
    AEGP_SuiteHandler suites(&basic);
    EXPECT_EQ(HudStrokeIsoline(&in_data, &extra, suites, ref, &geo, 1.0), PF_Err_NONE);
    ASSERT_EQ(g_stroked.size(), 1u);
    const auto& points = g_stroked[0].points;
    ASSERT_EQ(points.size(), 97u);
    // Vertices of a 120-gon: vertex 96 sits at 96/120 of a turn.
    const double theta = 96 * 6.283185307179586 / 120;
    EXPECT_NEAR(points.back().first, 100 + 10 * std::sin(theta), 1e-3);
    EXPECT_NEAR(points.back().second, 50 - 10 * std::cos(theta), 1e-3);
}

TEST_F(HudStrokeTest, NonFiniteCoordinatesBecomeTheOrigin)
{
    const double xs[2] = {NAN, INFINITY};
    const double ys[2] = {-INFINITY, 5};
    AEGP_SuiteHandler suites(&basic);
    EXPECT_EQ(HudStroke(&in_data, &extra, suites, ref, xs, ys, 2, false), PF_Err_NONE);
    ASSERT_EQ(g_stroked.size(), 1u);
    // Only NaN turns into 0. An infinity is limited to 32000 with its sign kept, and the finite 5
    // passes unchanged.
    EXPECT_EQ(g_stroked[0].points[0], std::make_pair(0.0f, -32000.0f));
    EXPECT_EQ(g_stroked[0].points[1], std::make_pair(32000.0f, 5.0f));
}

}  // namespace
